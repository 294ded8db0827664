#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace lm
{

// Readers of stored numbers. Stored state comes from files and hosts that we do
// not control, so every number read from it is kept inside what the caller can
// use: no infinities, no NaN, no float overflow and no out-of-range int.
// Attribute names are compared exactly; tags of child elements ignoring case.
class GuardedXml
{
public:
    // The attribute read as a double: missing or non-finite gives the default,
    // a text without a number gives 0.
    static double readDouble (const juce::XmlElement& element, const juce::Identifier& name, double defaultValue);

    // As readDouble, then brought into float range so that a huge stored value
    // never turns into an infinity.
    static float readFloat (const juce::XmlElement& element, const juce::Identifier& name, float defaultValue);

    // What readDouble and readFloat make of an attribute's text that is there.
    static double doubleFromText (const juce::String& text, double defaultValue);
    static float floatFromText (const juce::String& text, float defaultValue);

    // The leading whole number of the attribute (0 when there is none), clamped
    // to [minimum, maximum]; missing gives the default.
    static int readInt (const juce::XmlElement& element, const juce::Identifier& name,
                        int defaultValue, int minimum, int maximum);

    // On when the attribute read as a float is 0.5 or more; missing or
    // non-finite gives the default.
    static bool readBool (const juce::XmlElement& element, const juce::Identifier& name, bool defaultValue);

    // A double brought into the float range; NaN and infinities pass unchanged.
    static float toFloat (double value) noexcept;

    // Parses XML that came from outside (a host chunk, a preset file, the
    // settings file). Text that is not UTF-8 is refused: JUCE's string and XML
    // code steps through UTF-8 by its lead bytes without checking what follows,
    // so a broken sequence makes it read past the text or copy a range that
    // ends before it starts. A character reference must name a Unicode
    // character, so the parsed strings are UTF-8 as well. A document declaring
    // a DTD is refused: JUCE expands its entities without limit, so a few
    // nested definitions would grow to gigabytes. So is one nested deeper than
    // maxNestingDepth, which JUCE's recursive parser would follow until the
    // stack runs out. Null for those and for malformed text.
    static std::unique_ptr<juce::XmlElement> parseUntrustedDocument (const juce::String& text);

    // The same for raw bytes, checked as UTF-8 before they become a string.
    static std::unique_ptr<juce::XmlElement> parseUntrustedBytes (const void* data, size_t size);

    // UTF-8 as RFC 3629 defines it: no overlong forms, no surrogates, nothing
    // beyond U+10FFFF, no sequence cut short. A zero byte counts as a character.
    static bool isValidUtf8 (const void* data, size_t size) noexcept;

    // Far beyond any document this system writes.
    static constexpr int maxNestingDepth = 256;

    // True when the element is not null and its tag equals the given tag ignoring case.
    static bool hasTagIgnoringCase (const juce::XmlElement* element, juce::StringRef tag);

    // The first child whose tag equals the given tag ignoring case, or null.
    static juce::XmlElement* findChildIgnoringCase (const juce::XmlElement* element, juce::StringRef tag);

private:
    static bool isSafeToParse (const juce::String& text) noexcept;

    static juce::int64 readLeadingWholeNumber (const juce::String& text) noexcept;
};

} // namespace lm

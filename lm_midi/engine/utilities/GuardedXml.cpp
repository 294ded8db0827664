#include "../../lm_midi.h"

#include <cstring>

namespace lm
{

namespace guarded_xml
{
    using Pointer = juce::String::CharPointerType;

    // The element's value of the attribute, or null when it has none. One
    // walk of the attributes, where hasAttribute and getStringAttribute take
    // two: for a missing name JUCE hands back one shared empty string, whose
    // address tells it from an attribute that is present but empty.
    const juce::String* findAttribute (const juce::XmlElement& element, const juce::Identifier& name)
    {
        static const juce::XmlElement withoutAttributes ("none");
        const auto* missing = &withoutAttributes.getStringAttribute ("none");
        const auto* value = &element.getStringAttribute (name);
        return value != missing ? value : nullptr;
    }

    bool startsWith (Pointer p, const char* prefix) noexcept
    {
        return p.compareUpTo (juce::CharPointer_ASCII (prefix), (int) std::strlen (prefix)) == 0;
    }

    // Just past the first `end` from p on, or the end of the text.
    Pointer skipPast (Pointer p, const char* end) noexcept
    {
        const auto index = p.indexOf (juce::CharPointer_ASCII (end));

        if (index < 0)
            return p.findTerminatingNull();

        return p + (index + (int) std::strlen (end));
    }

    constexpr juce::uint32 maxCodePoint = 0x10ffff;

    // A code point that UTF-8 can hold, other than 0 (which would end a string).
    bool isUnicodeCharacter (juce::uint32 c) noexcept
    {
        return c != 0 && c <= maxCodePoint && ! (c >= 0xd800 && c <= 0xdfff);
    }

    // The length of the UTF-8 sequence at p (of which `left` bytes are there),
    // or 0 when it is not one.
    size_t utf8SequenceLength (const juce::uint8* p, size_t left) noexcept
    {
        const auto lead = p[0];

        if (lead < 0x80)
            return 1;

        // The second byte's range rules out overlong forms (E0, F0),
        // surrogates (ED) and code points beyond U+10FFFF (F4).
        size_t length;
        juce::uint8 low = 0x80, high = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)       { length = 2; }
        else if (lead == 0xe0)                  { length = 3; low = 0xa0; }
        else if (lead == 0xed)                  { length = 3; high = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef)  { length = 3; }
        else if (lead == 0xf0)                  { length = 4; low = 0x90; }
        else if (lead == 0xf4)                  { length = 4; high = 0x8f; }
        else if (lead >= 0xf1 && lead <= 0xf3)  { length = 4; }
        else                                    { return 0; }

        if (left < length || p[1] < low || p[1] > high)
            return 0;

        for (size_t i = 2; i < length; ++i)
            if ((p[i] & 0xc0) != 0x80)
                return 0;

        return length;
    }

    // p at an ampersand: true for a reference that JUCE's reader takes exactly
    // as written. It would run an unknown name on to the next semicolon and
    // let a malformed number swallow the characters after it, markup included.
    bool isExactReference (Pointer p) noexcept
    {
        ++p;

        for (const auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), (int) std::strlen (name)) == 0)
                return true;

        if (*p != '#')
            return false;

        ++p;
        const bool hex = *p == 'x' || *p == 'X';

        if (hex)
            ++p;

        int digits = 0;
        juce::uint32 value = 0;

        for (;; ++p)
        {
            const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue (*p)
                                   : (juce::CharacterFunctions::isDigit (*p) ? (int) (*p - '0') : -1);

            if (digit < 0)
                break;

            ++digits;

            // Beyond the largest code point it can only stay beyond: stop
            // growing, so the value never wraps.
            if (value <= maxCodePoint)
                value = value * (hex ? 16u : 10u) + (juce::uint32) digit;
        }

        // JUCE reads at most 8 hex or 12 decimal digits into an int; a
        // Unicode character keeps its string UTF-8 and its number in range.
        return digits > 0 && digits <= (hex ? 8 : 12) && *p == ';' && isUnicodeCharacter (value);
    }

    // Inside a quoted value only the closing quote, '<' and '&' mean anything.
    // All three are ASCII, which valid UTF-8 (the walk only sees checked text)
    // never uses inside a longer sequence, so the bytes up to the next of them
    // are passed over without being decoded.
    Pointer skipQuotedText (Pointer p, juce::juce_wchar quote) noexcept
    {
        const char stops[] = { '<', '&', (char) quote, 0 };
        const auto* bytes = p.getAddress();
        return Pointer (bytes + std::strcspn (bytes, stops));
    }

    // p at the '<' of a start tag: moves p past its '>' and tells whether it
    // closed itself. False for a '<' inside the tag (other than a comment or
    // instruction, which JUCE skips there) or an inexact reference.
    bool skipStartTag (Pointer& p, bool& selfClosing) noexcept
    {
        ++p;
        juce::juce_wchar quote = 0, previous = 0;

        while (! p.isEmpty())
        {
            if (quote != 0)
            {
                p = skipQuotedText (p, quote);

                if (p.isEmpty())
                    break;
            }

            const auto c = *p;

            if (c == '&' && ! isExactReference (p))
                return false;

            if (quote != 0)
            {
                if (c == '<')
                    return false;

                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                selfClosing = previous == '/';
                ++p;
                return true;
            }
            else if (c == '<')
            {
                if (startsWith (p, "<!--"))
                    p = skipPast (p + 4, "-->");
                else if (p[1] == '?')
                    p = skipPast (p + 2, "?>");
                else
                    return false;

                previous = ' ';
                continue;
            }

            previous = c;
            ++p;
        }

        return true;
    }
} // namespace guarded_xml

double GuardedXml::readDouble (const juce::XmlElement& element, const juce::Identifier& name, double defaultValue)
{
    const auto* text = guarded_xml::findAttribute (element, name);

    return text == nullptr ? defaultValue : doubleFromText (*text, defaultValue);
}

double GuardedXml::doubleFromText (const juce::String& text, double defaultValue)
{
    const auto value = text.getDoubleValue();
    return std::isfinite (value) ? value : defaultValue;
}

float GuardedXml::readFloat (const juce::XmlElement& element, const juce::Identifier& name, float defaultValue)
{
    return toFloat (readDouble (element, name, (double) defaultValue));
}

float GuardedXml::floatFromText (const juce::String& text, float defaultValue)
{
    return toFloat (doubleFromText (text, (double) defaultValue));
}

int GuardedXml::readInt (const juce::XmlElement& element, const juce::Identifier& name,
                         int defaultValue, int minimum, int maximum)
{
    const auto* text = guarded_xml::findAttribute (element, name);

    if (text == nullptr)
        return defaultValue;

    const auto value = readLeadingWholeNumber (*text);
    return (int) juce::jlimit ((juce::int64) minimum, (juce::int64) maximum, value);
}

bool GuardedXml::readBool (const juce::XmlElement& element, const juce::Identifier& name, bool defaultValue)
{
    const auto* text = guarded_xml::findAttribute (element, name);

    if (text == nullptr)
        return defaultValue;

    const auto value = text->getDoubleValue();

    if (! std::isfinite (value))
        return defaultValue;

    return toFloat (value) >= 0.5f;
}

float GuardedXml::toFloat (double value) noexcept
{
    // Converting a finite double beyond the float range is undefined behaviour.
    constexpr auto limit = (double) std::numeric_limits<float>::max();

    if (std::isfinite (value))
        return (float) juce::jlimit (-limit, limit, value);

    return (float) value;
}

bool GuardedXml::hasTagIgnoringCase (const juce::XmlElement* element, juce::StringRef tag)
{
    return element != nullptr && element->getTagName().equalsIgnoreCase (tag);
}

juce::XmlElement* GuardedXml::findChildIgnoringCase (const juce::XmlElement* element, juce::StringRef tag)
{
    if (element == nullptr)
        return nullptr;

    // XmlElement::getChildByName also ignores case but asserts on a mismatch,
    // which stored state written by other versions may well have.
    for (auto* child : element->getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;

    return nullptr;
}

juce::int64 GuardedXml::readLeadingWholeNumber (const juce::String& text) noexcept
{
    // Saturates instead of overflowing, so any run of digits gives a defined
    // value that the caller then clamps.
    constexpr auto limit = std::numeric_limits<juce::int64>::max() / 10 - 9;

    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';

    if (negative)
        ++p;

    juce::int64 value = 0;

    for (; *p >= '0' && *p <= '9'; ++p)
        if (value < limit)
            value = value * 10 + (juce::int64) (*p - '0');

    return negative ? -value : value;
}

bool GuardedXml::isValidUtf8 (const void* data, size_t size) noexcept
{
    const auto* p = static_cast<const juce::uint8*> (data);

    for (size_t i = 0; i < size;)
    {
        const auto length = guarded_xml::utf8SequenceLength (p + i, size - i);

        if (length == 0)
            return false;

        i += length;
    }

    return true;
}

std::unique_ptr<juce::XmlElement> GuardedXml::parseUntrustedBytes (const void* data, size_t size)
{
    if (data == nullptr || size == 0 || size > (size_t) std::numeric_limits<int>::max() || ! isValidUtf8 (data, size))
        return {};

    return parseUntrustedDocument (juce::String::fromUTF8 (static_cast<const char*> (data), (int) size));
}

std::unique_ptr<juce::XmlElement> GuardedXml::parseUntrustedDocument (const juce::String& text)
{
    // Checked first: the markup walk below steps through the text as JUCE does.
    const auto* bytes = text.toRawUTF8();

    if (text.isEmpty() || ! isValidUtf8 (bytes, std::strlen (bytes)) || ! isSafeToParse (text))
        return {};

    // JUCE's parser closes every element still open at an end tag whose '>'
    // never comes, so a text cut off inside an end tag would read as a shorter,
    // complete document. A whole document ends with the '>' of its root.
    if (! text.trimEnd().endsWithChar ('>'))
        return {};

    juce::XmlDocument document (text);
    return document.getDocumentElement();
}

bool GuardedXml::isSafeToParse (const juce::String& text) noexcept
{
    // Follows the markup as juce::XmlDocument reads it: closing tags inside
    // comments, CDATA, processing instructions or quoted values, and "/>" in
    // plain text, close nothing there, so they must not offset real nesting.
    // Where the two readings could part (malformed tags, references that JUCE
    // would run past), the text is refused or counted deeper, never shallower.
    using namespace guarded_xml;

    int depth = 0;
    auto p = text.getCharPointer();

    while (! p.isEmpty())
    {
        const auto c = *p;

        if (c == '&')
        {
            if (! isExactReference (p))
                return false;

            ++p;
        }
        else if (c != '<')
        {
            ++p;
        }
        else if (startsWith (p, "<!--"))
        {
            p = skipPast (p + 4, "-->");
        }
        else if (startsWith (p, "<![CDATA["))
        {
            p = skipPast (p + 9, "]]>");
        }
        else if (p[1] == '?')
        {
            p = skipPast (p + 2, "?>");
        }
        else if (p[1] == '!')
        {
            // A DOCTYPE (JUCE expands its entities without limit) or a
            // declaration JUCE does not read.
            return false;
        }
        else if (p[1] == '/')
        {
            depth = juce::jmax (0, depth - 1);
            p = skipPast (p + 2, ">");
        }
        else
        {
            if (++depth > maxNestingDepth)
                return false;

            bool selfClosing = false;

            if (! skipStartTag (p, selfClosing))
                return false;

            if (selfClosing)
                --depth;
        }
    }

    return true;
}

} // namespace lm

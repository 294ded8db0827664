/*
 * Reads attributes of stored XML state so that missing, malformed or out-of-range text never
 * yields an undefined or unbounded value. An absent attribute gives the caller's default, and a
 * number that parses to a non-finite value gives it too. Whole numbers go through a saturating
 * digit scanner and are then clamped to the caller's range, and doubles are clamped before being
 * narrowed to float. Tag and child lookups ignore case and treat a null element as matching
 * nothing.
 */
#include "../lm_midi.h"

namespace lm
{

double GuardedXml::readDouble (const juce::XmlElement& element, const juce::Identifier& name, double defaultValue)
{
    if (! element.hasAttribute (name))
        return defaultValue;

    const auto value = element.getStringAttribute (name).getDoubleValue();
    // A non-finite parse falls back to the default, just as a missing attribute does.
    return std::isfinite (value) ? value : defaultValue;
}

float GuardedXml::readFloat (const juce::XmlElement& element, const juce::Identifier& name, float defaultValue)
{
    // readDouble returns a finite value or the widened default, so toFloat only has to clamp the
    // range.
    return toFloat (readDouble (element, name, (double) defaultValue));
}

int GuardedXml::readInt (const juce::XmlElement& element, const juce::Identifier& name,
                         int defaultValue, int minimum, int maximum)
{
    if (! element.hasAttribute (name))
        return defaultValue;

    // A present attribute never gives the default. For example, "300abc" with the range 0..127
    // reads 300 and clamps to 127, and text with no leading digits reads 0 before clamping.
    const auto value = readLeadingWholeNumber (element.getStringAttribute (name));
    return (int) juce::jlimit ((juce::int64) minimum, (juce::int64) maximum, value);
}

bool GuardedXml::readBool (const juce::XmlElement& element, const juce::Identifier& name, bool defaultValue)
{
    if (! element.hasAttribute (name))
        return defaultValue;

    const auto value = element.getStringAttribute (name).getDoubleValue();

    if (! std::isfinite (value))
        return defaultValue;

    // The threshold is 0.5: "1" and "0.5" read true, while "0.4" and "-1" read false.
    return toFloat (value) >= 0.5f;
}

float GuardedXml::toFloat (double value) noexcept
{
    // Converting a finite double beyond the float range is undefined behaviour.
    constexpr auto limit = (double) std::numeric_limits<float>::max();

    if (std::isfinite (value))
        return (float) juce::jlimit (-limit, limit, value);

    // Infinities and NaN convert to float without undefined behaviour, so they pass through
    // unchanged.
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
    // Only a minus sign is taken as a sign. Leading whitespace has already been skipped.
    const bool negative = *p == '-';

    if (negative)
        ++p;

    juce::int64 value = 0;

    // Once value reaches limit, later digits are still scanned but dropped, so value * 10 + 9
    // never passes the int64 maximum. A 25-digit string therefore ends close to limit, which
    // readInt then clamps.
    for (; *p >= '0' && *p <= '9'; ++p)
        if (value < limit)
            value = value * 10 + (juce::int64) (*p - '0');

    return negative ? -value : value;
}

} // namespace lm

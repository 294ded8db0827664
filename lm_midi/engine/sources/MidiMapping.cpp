#include "../../lm_midi.h"

namespace lm
{

const juce::String MidiMapping::XML_NAME ("MidiMapping");
const juce::String MidiMapping::SLOTS_NAME ("Slots");

void MidiMapping::loadDefault()
{
    // Built aside and assigned in one step, so the list is never seen half filled.
    juce::Array<MappingSlot> fresh;
    fresh.ensureStorageAllocated (DEFAULT_SLOT_COUNT);

    for (int i = 0; i < DEFAULT_SLOT_COUNT; ++i)
        fresh.add ({ MappingSlot::SINGLE, i, 0, true });

    slots.swapWith (fresh);
}

void MidiMapping::toXml (juce::XmlElement& parent) const
{
    auto* slotsElement = parent.createNewChildElement (SLOTS_NAME);

    for (const auto& slot : slots)
    {
        auto* slotElement = slotsElement->createNewChildElement (MappingSlot::tagForType (slot.type));
        slotElement->createNewChildElement (MappingSlot::TRIGGER_TAG)->addTextElement (juce::String (slot.midiTrigger));
        slotElement->createNewChildElement (MappingSlot::INDEX_SHIFT_TAG)->addTextElement (juce::String (slot.indexShift));
        slotElement->createNewChildElement (MappingSlot::ENABLED_TAG)->addTextElement (slot.enabled ? "1" : "0");
    }
}

void MidiMapping::fromXml (const juce::XmlElement* element)
{
    const auto* slotsElement = GuardedXml::findChildIgnoringCase (element, SLOTS_NAME);

    if (slotsElement == nullptr)
        return;

    juce::Array<MappingSlot> fresh;
    int visited = 0;

    // Every child counts toward the limit, also one that yields no slot.
    for (const auto* child : slotsElement->getChildIterator())
    {
        if (visited++ >= MAX_SLOTS_READ)
            break;

        MappingSlot slot;

        if (readSlot (*child, slot))
            fresh.add (slot);
    }

    slots.swapWith (fresh);
}

int MidiMapping::size() const noexcept
{
    return slots.size();
}

const MappingSlot* MidiMapping::getSlot (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, slots.size()) ? &slots.getReference (index) : nullptr;
}

MappingSlot* MidiMapping::getSlot (int index) noexcept
{
    return juce::isPositiveAndBelow (index, slots.size()) ? &slots.getReference (index) : nullptr;
}

bool MidiMapping::readSlot (const juce::XmlElement& element, MappingSlot& slot)
{
    const auto* trigger = GuardedXml::findChildIgnoringCase (&element, MappingSlot::TRIGGER_TAG);
    const auto* shift = GuardedXml::findChildIgnoringCase (&element, MappingSlot::INDEX_SHIFT_TAG);
    const auto* enabled = GuardedXml::findChildIgnoringCase (&element, MappingSlot::ENABLED_TAG);

    if (trigger == nullptr || shift == nullptr || enabled == nullptr)
        return false;

    slot.type = MappingSlot::typeForTag (element.getTagName());
    slot.midiTrigger = readNumber (*trigger);
    slot.indexShift = readNumber (*shift);
    slot.enabled = readNumber (*enabled) != 0;
    return true;
}

int MidiMapping::readNumber (const juce::XmlElement& element)
{
    return trailingInt (element.getAllSubText());
}

int MidiMapping::trailingInt (const juce::String& text) noexcept
{
    // The digits at the end of the text, negative when a minus sign stands right
    // before them, 0 when the text does not end in a digit: what
    // juce::String::getTrailingIntValue gives for numbers that fit an int. That
    // function overflows a signed int on long digit runs, and stored files may
    // hold any text, so values beyond the int range saturate here instead.
    constexpr juce::int64 beyond = (juce::int64) std::numeric_limits<int>::max() + 1;

    const auto* bytes = text.toRawUTF8();
    auto pos = text.getNumBytesAsUTF8();

    juce::int64 value = 0;
    juce::int64 weight = 1;
    bool saturated = false;
    bool negative = false;

    // Bytes of multi-byte UTF-8 characters are never digits or a minus sign,
    // so walking bytes backwards finds the same digits as walking characters.
    while (pos > 0)
    {
        const auto c = bytes[--pos];

        if (c < '0' || c > '9')
        {
            negative = (c == '-');
            break;
        }

        const auto digit = (juce::int64) (c - '0');

        if (digit != 0 && ! saturated)
        {
            if (weight >= beyond)
                saturated = true;
            else
                value += digit * weight;

            saturated = saturated || value >= beyond;
        }

        if (weight < beyond)
            weight *= 10;
    }

    if (saturated)
        return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();

    const auto signedValue = negative ? -value : value;
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(),
                               signedValue);
}

} // namespace lm

/*
 * Maps the three slot kinds to and from the element tags MidiMapping writes and reads slots under,
 * defines the child tags holding each slot's fields, and compares slots field by field.
 */
#include "../../lm_midi.h"

namespace lm
{

const juce::String MappingSlot::SINGLE_TAG ("Single");
const juce::String MappingSlot::SCALE_TAG ("Scale");
const juce::String MappingSlot::MIXED_TAG ("Mixed");
const juce::String MappingSlot::TRIGGER_TAG ("MidiTrigger");
const juce::String MappingSlot::INDEX_SHIFT_TAG ("IndexShift");
const juce::String MappingSlot::ENABLED_TAG ("Enabled");

const juce::String& MappingSlot::tagForType (int kind)
{
    if (kind == SCALE)
        return SCALE_TAG;

    if (kind == MIXED)
        return MIXED_TAG;

    return SINGLE_TAG;
}

int MappingSlot::typeForTag (const juce::String& tag)
{
    // Kind tags are matched exactly: "scale" is not a scale slot.
    if (tag == SCALE_TAG)
        return SCALE;

    if (tag == MIXED_TAG)
        return MIXED;

    return SINGLE;
}

// The raw type number is compared, so a slot of an unknown kind, say 5, written as Single and read
// back as 0, no longer equals the original.
bool MappingSlot::operator== (const MappingSlot& other) const noexcept
{
    return type == other.type
        && midiTrigger == other.midiTrigger
        && indexShift == other.indexShift
        && enabled == other.enabled;
}

bool MappingSlot::operator!= (const MappingSlot& other) const noexcept
{
    return ! operator== (other);
}

} // namespace lm

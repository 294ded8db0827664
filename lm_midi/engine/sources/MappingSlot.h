#pragma once

#include <juce_core/juce_core.h>

namespace lm
{

// One pad's binding in combined mode: slot i belongs to pad i.
struct MappingSlot
{
    static constexpr int SINGLE = 0;
    static constexpr int SCALE = 1;
    static constexpr int MIXED = 2;

    static const juce::String SINGLE_TAG;
    static const juce::String SCALE_TAG;
    static const juce::String MIXED_TAG;
    static const juce::String TRIGGER_TAG;
    static const juce::String INDEX_SHIFT_TAG;
    static const juce::String ENABLED_TAG;

    int type = SINGLE;
    int midiTrigger = 0;
    int indexShift = 0;
    bool enabled = true;

    // The element tag of a kind; an unknown kind is written as a single slot.
    static const juce::String& tagForType (int kind);

    // The kind of an element tag, compared exactly; an unknown tag is a single slot.
    static int typeForTag (const juce::String& tag);

    bool operator== (const MappingSlot& other) const noexcept;
    bool operator!= (const MappingSlot& other) const noexcept;
};

} // namespace lm

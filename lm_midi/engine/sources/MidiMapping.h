#pragma once

#include <juce_core/juce_core.h>
#include "MappingSlot.h"

namespace lm
{

// The binding of pads to trigger notes in combined mode.
// Edited on the message thread only; a rebuild assigns the whole slot list in
// one step, and the engine hands the finished mapping to the audio thread.
class MidiMapping
{
public:
    static const juce::String XML_NAME;
    static const juce::String SLOTS_NAME;

    static constexpr int DEFAULT_SLOT_COUNT = 120;
    static constexpr int MAX_SLOTS_READ = 120;

    juce::Array<MappingSlot> slots;

    void loadDefault();

    // Appends a new slots element to the parent (an existing one is left alone).
    void toXml (juce::XmlElement& parent) const;

    // Replaces the slots with those of the element's first slots child; without
    // such a child (or with a null element) nothing changes.
    void fromXml (const juce::XmlElement* element);

    // Stored mappings may hold fewer slots than there are pads: look slots up
    // through these, never by indexing `slots` with a pad number.
    int size() const noexcept;
    const MappingSlot* getSlot (int index) const noexcept;
    MappingSlot* getSlot (int index) noexcept;

    // The trailing whole number of a text, as juce::String::getTrailingIntValue
    // reads it, but saturating at the int limits instead of overflowing.
    static int trailingInt (const juce::String& text) noexcept;

private:
    static bool readSlot (const juce::XmlElement& element, MappingSlot& slot);
    static int readNumber (const juce::XmlElement& element);
};

} // namespace lm

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace gui_support
{

// What a plug-in's state chunk holds, read as the plug-in wrote it: the root,
// the combined source's "Preset" with its parameters, and one "State" per pad
// inside "States".
class StoredChunk
{
public:
    explicit StoredChunk (const juce::MemoryBlock& chunk);

    // A value of the root or of one of its children (the combined source's
    // parameters); -1 when absent.
    double value (const juce::String& attribute) const;

    // A pad's "State" element; null when absent.
    const juce::XmlElement* pad (int index) const;

    // A pad's name, and one of its values (-1 when absent).
    juce::String padLabel (int index) const;
    double padValue (int index, const juce::String& attribute) const;

    // The trigger note of a binding slot; -1 when absent.
    int slotTrigger (int index) const;

private:
    std::unique_ptr<juce::XmlElement> root;
};

} // namespace gui_support

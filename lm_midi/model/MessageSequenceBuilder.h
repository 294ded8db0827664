#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace lm
{

// Builds the juce::MidiMessageSequence that adding the same messages one by
// one with addEvent builds: in the order of their time stamps, equal stamps
// in the order they were added. addEvent looks back from the end for each
// message's place and moves everything after it, so messages far out of
// stamp order (the tracks of a file gathered one after another, each running
// from the start) cost it time quadratic in their number: a file of two
// tracks of notes held the message thread for minutes. Here they are sorted
// once. Stamps are numbers, never NaN.
class MessageSequenceBuilder
{
public:
    void reserve (size_t count);
    void add (const juce::MidiMessage& message);

    // The sequence, unpaired; the builder is left empty.
    juce::MidiMessageSequence build();

private:
    std::vector<juce::MidiMessage> messages;
};

} // namespace lm

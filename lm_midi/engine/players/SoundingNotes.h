#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "MidiBufferAppender.h"

#include <array>

namespace lm
{

// Which notes the engine's output has sounding, per channel and note number,
// and the gate that keeps that output a strict alternation of note-on and
// note-off for every pair: receivers that count note-ons per pitch (many
// synthesisers and note trackers do) would otherwise keep a note held.
//
// A note-on of a pair that is sounding goes out after a note-off of the pair
// at the same sample; a note-off of a pair that is not sounding is not sent.
// Both players write their output through one table, so the rule holds for
// the output as a whole.
//
// Audio thread only. A fixed table: nothing here allocates or searches.
class SoundingNotes
{
public:
    // Adds the event to the output as the rule allows. Returns false only for
    // a note-off that was not sent; any other event goes out unchanged.
    bool add (MidiBufferAppender& out, const juce::uint8* data, int numBytes, int samplePosition);
    bool add (MidiBufferAppender& out, const juce::MidiMessage& message, int samplePosition);

    bool isSounding (int channel, int noteNumber) const noexcept;
    int getNumSounding() const noexcept { return numSounding; }

private:
    static constexpr int numPairs = 16 * 128;

    std::array<bool, numPairs> sounding {};
    int numSounding = 0;
};

} // namespace lm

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
// Each pair also remembers which sender its sounding note-on came from. A
// note-off a sender gives for a note of its own ends the pair only while that
// note is what sounds: once the other player has started the pair again, the
// earlier note has been cut short already, and its own note-off must not end
// the note that took its place. A note-off given for no sender in particular
// (owed ones, a flush) ends whatever sounds.
//
// Audio thread only. A fixed table: nothing here allocates or searches.
class SoundingNotes
{
public:
    // Who an event comes from: anySender, or a number join() gave.
    using Sender = juce::uint8;
    static constexpr Sender anySender = 0;

    // A sender number of its own for each player writing through this table;
    // called as the player is made, before any block.
    Sender join() noexcept;

    // Adds the event to the output as the rule allows. Returns false only for
    // a note-off that was not sent; any other event goes out unchanged.
    bool add (MidiBufferAppender& out, const juce::uint8* data, int numBytes, int samplePosition,
              Sender sender = anySender);
    bool add (MidiBufferAppender& out, const juce::MidiMessage& message, int samplePosition);

    bool isSounding (int channel, int noteNumber) const noexcept;
    int getNumSounding() const noexcept { return numSounding; }

private:
    static constexpr int numPairs = 16 * 128;

    std::array<bool, numPairs> sounding {};
    std::array<Sender, numPairs> startedBy {};
    int numSounding = 0;
    Sender numSenders = 0;
};

} // namespace lm

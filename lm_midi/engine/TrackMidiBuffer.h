#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "../model/TrackMidiMessage.h"

namespace lm
{

// A MIDI buffer that refuses a second copy of the same note event at one sample.
class TrackMidiBuffer : public juce::MidiBuffer
{
public:
    // Adds the message unless an event at the same sample already has its
    // channel, note number and kind (both note-ons with a velocity above 0, or
    // both note-offs); velocities are not compared. Allocates nothing while the
    // buffer has room.
    void addEventIfNotAlreadyThere (TrackMidiMessage message, int samplePosition);

private:
    enum class NoteKind { noteOn, noteOff, other };

    static NoteKind kindOf (const juce::uint8* data, int numBytes) noexcept;
    static int channelOf (const juce::uint8* data, int numBytes) noexcept;
    static int noteByteOf (const juce::uint8* data, int numBytes) noexcept;

    bool holdsEquivalentAt (const juce::MidiMessage& message, int samplePosition) const noexcept;
};

} // namespace lm

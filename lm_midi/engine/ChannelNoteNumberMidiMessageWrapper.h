#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace lm
{

// A MIDI message compared only by what identifies a sounding note: its channel
// and its note number. Velocity, kind and time stamp are ignored, so a note-off
// finds the entry its note-on left.
struct ChannelNoteNumberMidiMessageWrapper
{
    juce::MidiMessage message;

    // The second byte; 0 for a message that has none.
    static int noteByteOf (const juce::MidiMessage& m) noexcept
    {
        return m.getRawDataSize() > 1 ? (int) m.getRawData()[1] : 0;
    }

    bool operator== (const ChannelNoteNumberMidiMessageWrapper& other) const noexcept
    {
        return message.getChannel() == other.message.getChannel()
            && noteByteOf (message) == noteByteOf (other.message);
    }

    bool operator!= (const ChannelNoteNumberMidiMessageWrapper& other) const noexcept
    {
        return ! operator== (other);
    }
};

} // namespace lm

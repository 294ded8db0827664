#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace lm
{

// A MIDI message compared only by what identifies a sounding note: its channel
// and its note number. Velocity, kind and time stamp are ignored, so a note-off
// finds the entry its note-on left.
//
// The note-off bookkeeping searches lists of these on every message a block
// sends, so the identity is worked out once, when the wrapper is made, and a
// comparison is one integer compare.
struct ChannelNoteNumberMidiMessageWrapper
{
    ChannelNoteNumberMidiMessageWrapper() = default;

    ChannelNoteNumberMidiMessageWrapper (const juce::MidiMessage& m)
        : message (m), identity (identityOf (m))
    {
    }

    juce::MidiMessage message;

    // The second byte; 0 for a message that has none.
    static int noteByteOf (const juce::MidiMessage& m) noexcept
    {
        return m.getRawDataSize() > 1 ? (int) m.getRawData()[1] : 0;
    }

    bool operator== (const ChannelNoteNumberMidiMessageWrapper& other) const noexcept
    {
        return identity == other.identity;
    }

    bool operator!= (const ChannelNoteNumberMidiMessageWrapper& other) const noexcept
    {
        return ! operator== (other);
    }

private:
    static int identityOf (const juce::MidiMessage& m) noexcept
    {
        return m.getChannel() * 256 + noteByteOf (m);
    }

    int identity = identityOf (juce::MidiMessage());
};

} // namespace lm

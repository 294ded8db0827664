#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "ChannelNoteNumberMidiMessageWrapper.h"

namespace lm
{

// The note-offs one MIDI stream still owes: one entry per sounding (channel,
// note number) pair, in the order the pairs started. It is fed every message
// that goes out and sends nothing itself; its owner emits and clears the list.
//
// Audio thread only. The list has room for every pair from the start, so
// feeding it never allocates.
class NoteOffManager
{
public:
    NoteOffManager();

    // Brings the list up to date with one message that was, or is about to be, sent.
    void manage (juce::MidiMessage& message);

    // Every (channel, note number) pair there can be.
    static constexpr int maxPendingNoteOffs = 16 * 128;

    // A minimum size above what is reserved keeps removals from shrinking the
    // storage, which would reallocate on the audio thread.
    juce::Array<ChannelNoteNumberMidiMessageWrapper, juce::DummyCriticalSection, 2 * maxPendingNoteOffs> pendingNoteOffs;

private:
    static juce::MidiMessage noteOffFor (const juce::MidiMessage& message) noexcept;

    JUCE_LEAK_DETECTOR (NoteOffManager)
};

} // namespace lm

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "NoteOffManager.h"
#include "RangedMidiBuffer.h"

namespace lm
{

// One player's note bookkeeping; touched only by that player on the audio thread.
//
// rangedBuffers is a fixed pool: the ranges of the current block are its first
// numRangedBuffers entries, so starting a block or a range never allocates.
struct MidiBufferProcessor
{
    MidiBufferProcessor()
    {
        rangedBuffers.resize (maxRangedBuffers);
        heldNotes.ensureStorageAllocated (maxHeldNotes);
    }

    // Render ranges one block can hold; more note-ons in one block reuse the last.
    static constexpr int maxRangedBuffers = 128;

    // A host that never releases its keys cannot make the list grow past this.
    static constexpr int maxHeldNotes = 4096;

    juce::Array<RangedMidiBuffer> rangedBuffers;
    int numRangedBuffers = 0;
    NoteOffManager noteOffManager;
    // The input keys held down, in the order they were pressed, each as
    // (channel - 1) * 128 + note number: a note-off releases only a key held
    // here. A minimum size above what is reserved: removing never shrinks the
    // storage.
    juce::Array<int, juce::DummyCriticalSection, 2 * maxHeldNotes> heldNotes;
    int lastNoteOnSample = -1;
};

} // namespace lm

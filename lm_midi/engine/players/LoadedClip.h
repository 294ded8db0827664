#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "../../model/IndexedNoteSequence.h"
#include "../../model/NoteSequence.h"
#include "ClipWindowIndex.h"

#include <limits>
#include <memory>
#include <vector>

namespace lm
{

// The clip a player plays, as handed to the audio thread.
//
// Built whole on the message thread and published; the audio thread then
// reads the clip and never changes it, apart from the filter flags of its own
// notes. Those flags belong to this clip alone: the notes get their own
// TrackFilterProperties (and MidiProperties) objects, so what the audio thread
// writes there never meets the flags of the source's notes, which the message
// thread filters. The clip also carries the index that finds the notes of a
// window and the scratch storage one block needs, sized to its note count, so
// that finding and collecting the notes of a block never allocates.
class LoadedClip
{
public:
    // A frozen note's note-on: no note-off of the clip ends it.
    static constexpr int heldNoteOff = std::numeric_limits<int>::max();

    // A note message one render produced, before the render's buffers take it:
    // 0 the note-offs, 1 the note-ons, 2 the note-offs that follow the note-ons;
    // `note` is the clip position of the note it belongs to, `order` where
    // that note stands in the order the render's notes were found in. A
    // note-on also carries its note's own note-off: its status (a note-off's,
    // or a note-on's for one of velocity 0) and velocity, and its sample,
    // counted from the render's window like `sample` (heldNoteOff: it has none).
    struct RenderedEvent
    {
        int sample;
        juce::uint8 bytes[3];
        juce::uint8 size;
        juce::uint8 buffer;
        int note;
        std::uint64_t order;
        int noteOffSample = heldNoteOff;
        juce::uint8 noteOffStatus = 0x80;
        juce::uint8 noteOffVelocity = 0;
    };

    // Message thread: a complete copy of the sequence with room for its blocks.
    explicit LoadedClip (const IndexedNoteSequence& source);

    // The same, also making messageThreadCopy (a copyDeep of source, for the
    // message thread's readers) in the same pass over the notes.
    LoadedClip (const IndexedNoteSequence& source, IndexedNoteSequence& messageThreadCopy);

    // Message thread: destination := the notes, clip properties, bucket width and
    // bucket index of source, every note with its own filter and properties
    // objects (notes that shared one still share one copy).
    static void copyDeep (const IndexedNoteSequence& source, IndexedNoteSequence& destination);

    short getTicksPerQuarterNote() const noexcept { return ticksPerQuarterNote; }
    int getNumNotes() const noexcept { return clip.sequence.notes.size(); }

    // Never changed after construction (apart from the flags said above).
    IndexedNoteSequence clip;

    // Finds the notes of a render window in clip.
    std::unique_ptr<ClipWindowIndex> windowIndex;

    // Audio-thread scratch: the notes of one render (room for two windows) with
    // their clipped place, the note number each sounds with, and the messages
    // they produced with the order they are added in.
    std::vector<ClipWindowIndex::Found> windowNotes;
    std::vector<int> windowNoteNumbers;
    std::vector<RenderedEvent> renderedEvents;
    std::vector<int> renderedOrder;

private:
    void prepare();

    short ticksPerQuarterNote;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoadedClip)
};

} // namespace lm

/*
 * Checks how lm::SingleMidiState keeps a MIDI file, its serialised text with a byte count, and the
 * notes imported from them. loadMidiFile rebuilds midiFile from the text only when midiFile holds
 * no events. getEditMidi returns the state's own notes, importing from midiFile first when they
 * are empty and text is present. The state remembers content that yielded no notes, keyed by path,
 * text and count, so it is not imported again. toDefault clears that memory, and reloadSourceNotes
 * rereads midiFile whatever notes are present.
 */
#include "PadSourceTestSupport.h"

namespace single_midi_state_tests
{

using namespace pad_test;

namespace
{

// Notes 60, 62 and 64, each one beat long, start at beats 0, 2 and 4 of an eight-beat file; tests
// swap this file in to see whether a fresh import happened.
juce::MidiFile threeNoteFile()
{
    return fileOf (8, { { 60, 0, 1 }, { 62, 2, 3 }, { 64, 4, 5 } });
}

} // namespace

TEST (SingleMidiState, a_new_state_is_empty_and_returns_its_empty_notes)
{
    lm::SingleMidiState state;

    EXPECT_TRUE (state.midiPath.isEmpty());
    EXPECT_TRUE (state.midiBinaryDataString.isEmpty());
    EXPECT_EQ (state.midiBinaryDataSize, 0);
    EXPECT_EQ (state.midiFile.getNumTracks(), 0);
    EXPECT_EQ (state.tagName, "State");
    // With nothing imported yet, the edit pointer is the address of the state's own notes member.
    EXPECT_EQ (state.getEditMidi(), &state.notes);
    EXPECT_TRUE (state.notes.sequence.notes.isEmpty());
    EXPECT_EQ (state.notes.bucketBeats, 0.125);
}

TEST (SingleMidiState, load_midi_file_does_not_replace_a_file_that_holds_events)
{
    lm::SingleMidiState state;
    // midiFile already holds events, so the text loaded next must not replace it;
    // reloadSourceNotes then shows which file survived.
    state.midiFile = threeNoteFile();

    int size = 0;
    state.midiBinaryDataString = textOf (fileOf (4, { { 40, 0, 1 } }), size);
    state.midiBinaryDataSize = size;
    state.loadMidiFile();

    state.reloadSourceNotes();
    ASSERT_EQ (state.notes.sequence.notes.size(), 3);
    EXPECT_EQ (state.notes.sequence.notes[0].noteNumber, 60);
}

TEST (SingleMidiState, load_midi_file_rebuilds_an_empty_file_from_the_text)
{
    lm::SingleMidiState state;
    // textOf writes the serialised file into the string and its byte count straight into
    // midiBinaryDataSize.
    state.midiBinaryDataString = textOf (threeNoteFile(), state.midiBinaryDataSize);
    state.loadMidiFile();

    EXPECT_EQ (state.getEditMidi()->sequence.notes.size(), 3);
    EXPECT_EQ (state.getEditMidi()->sequence.properties->lengthBeats, 8.0);
}

TEST (SingleMidiState, a_count_the_text_cannot_back_gives_an_empty_file)
{
    lm::SingleMidiState state;
    // A short text paired with a count far beyond its length: the load leaves midiFile without
    // tracks and the notes empty.
    state.midiBinaryDataString = "77 84 104";
    state.midiBinaryDataSize = 2147483647;
    state.loadMidiFile();

    EXPECT_EQ (state.midiFile.getNumTracks(), 0);
    EXPECT_TRUE (state.getEditMidi()->sequence.notes.isEmpty());
}

TEST (SingleMidiState, edit_midi_with_notes_is_returned_without_rebuilding)
{
    // stateOf yields a state whose notes already come from the three-note file, so the file
    // swapped in next must not show through getEditMidi.
    auto state = stateOf (threeNoteFile(), "/songs/three.mid");

    // Another file in midiFile must not show while the notes are there.
    state->midiFile = fileOf (4, { { 40, 0, 1 } });

    EXPECT_EQ (state->getEditMidi()->sequence.notes.size(), 3);
}

TEST (SingleMidiState, edit_midi_with_text_but_no_notes_imports_from_the_file)
{
    lm::SingleMidiState state;
    state.midiFile = threeNoteFile();
    // Text and count describe the file, but the notes are still empty, so getEditMidi has to
    // import them.
    state.midiBinaryDataString = textOf (state.midiFile, state.midiBinaryDataSize);

    ASSERT_TRUE (state.notes.sequence.notes.isEmpty());
    EXPECT_EQ (state.getEditMidi()->sequence.notes.size(), 3);
}

TEST (SingleMidiState, content_known_to_hold_no_notes_is_not_imported_again_on_every_tick)
{
    lm::SingleMidiState state;
    state.midiPath = "/songs/tempo.mid";
    state.midiFile = tempoOnlyFile();
    state.midiBinaryDataString = textOf (state.midiFile, state.midiBinaryDataSize);

    // The tempo-only file yields no notes, and the state now remembers that this path, text and
    // count hold none.
    EXPECT_TRUE (state.getEditMidi()->sequence.notes.isEmpty());

    // Had the notes been imported again, this file's notes would now show.
    state.midiFile = threeNoteFile();
    EXPECT_TRUE (state.getEditMidi()->sequence.notes.isEmpty());

    // A new path, text or count means new content: import again.
    state.midiPath = "/songs/other.mid";
    EXPECT_EQ (state.getEditMidi()->sequence.notes.size(), 3);
}

TEST (SingleMidiState, a_changed_text_or_count_ends_the_no_notes_memory)
{
    // The same check runs twice, once replacing the text and once only raising the count by one,
    // so either change alone ends the memory.
    for (const bool changeText : { true, false })
    {
        SCOPED_TRACE (changeText ? "text" : "count");
        lm::SingleMidiState state;
        state.midiFile = tempoOnlyFile();
        state.midiBinaryDataString = textOf (state.midiFile, state.midiBinaryDataSize);
        ASSERT_TRUE (state.getEditMidi()->sequence.notes.isEmpty());

        state.midiFile = threeNoteFile();

        if (changeText)
            state.midiBinaryDataString = textOf (state.midiFile, state.midiBinaryDataSize);
        else
            state.midiBinaryDataSize += 1;

        EXPECT_EQ (state.getEditMidi()->sequence.notes.size(), 3);
    }
}

TEST (SingleMidiState, to_default_empties_everything_but_the_tag_and_forgets_past_imports)
{
    lm::SingleMidiState state;
    state.midiFile = tempoOnlyFile();
    state.midiBinaryDataString = textOf (state.midiFile, state.midiBinaryDataSize);
    // A temporary file is set only so that toDefault can be seen to clear it.
    state.tempMidiFile = juce::File ("/tmp/somewhere.mid");
    ASSERT_TRUE (state.getEditMidi()->sequence.notes.isEmpty());
    const auto oldText = state.midiBinaryDataString;
    const auto oldSize = state.midiBinaryDataSize;

    state.toDefault();

    EXPECT_TRUE (state.midiPath.isEmpty());
    EXPECT_TRUE (state.midiBinaryDataString.isEmpty());
    EXPECT_EQ (state.midiBinaryDataSize, 0);
    EXPECT_EQ (state.midiFile.getNumTracks(), 0);
    EXPECT_EQ (state.tempMidiFile, juce::File());
    EXPECT_EQ (state.tagName, "State");

    // The same content again, now with notes in the file, is imported afresh.
    state.midiFile = threeNoteFile();
    // Restoring the old text and count shows that toDefault forgot the empty import; had it been
    // remembered, no notes would be imported here.
    state.midiBinaryDataString = oldText;
    state.midiBinaryDataSize = oldSize;
    EXPECT_EQ (state.getEditMidi()->sequence.notes.size(), 3);
}

TEST (SingleMidiState, reload_source_notes_follows_the_file)
{
    auto state = stateOf (threeNoteFile(), "/songs/three.mid");
    state->midiFile = fileOf (4, { { 40, 0, 1 } });
    // Unlike getEditMidi, reloadSourceNotes rereads midiFile although notes are already present.
    state->reloadSourceNotes();

    ASSERT_EQ (state->notes.sequence.notes.size(), 1);
    EXPECT_EQ (state->notes.sequence.notes[0].noteNumber, 40);
}

} // namespace single_midi_state_tests

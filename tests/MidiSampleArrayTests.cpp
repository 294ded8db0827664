/*
 * Tests for lm::MidiSampleArray, the bank of 128 pads that caches one shared MIDI state per file
 * path. The PadBank fixture gives each test a default mapping, a new bank and its own folder.
 * Helpers write small clips to that folder and read back a pad's or a state's note numbers. The
 * tests load paths with applyMidiPath, restore pads from "State" XML with setSliceWithXml, and
 * copy, exchange and purge pads. They check which cache entry each pad points at, when a path is
 * read again from disk, and how many change broadcasts the bank sends. Broadcasts are only counted
 * after deliverChanges has dispatched what the pads and the bank queued.
 */
#include <gtest/gtest.h>

#include <lm_midi/lm_midi.h>

#include "TestSupport.h"

#include <climits>
#include <cstdlib>
#include <functional>
#include <vector>

namespace midi_sample_array_tests
{

namespace
{

// Tick resolution of every written clip: a note at 0.5 beats lands on tick 0.5 * 480 = 240.
constexpr int ticksPerQuarter = 480;

// One note of a test clip, with its start and end in beats and its key number.
struct NoteSpec
{
    int noteNumber;
    double startBeats;
    double endBeats;
};

// Builds a one-track file of note-on/note-off pairs on channel 1 at velocity 100, with times
// converted from beats to ticks.
juce::MidiFile midiFileOf (const std::vector<NoteSpec>& notes)
{
    juce::MidiMessageSequence track;

    for (const auto& n : notes)
    {
        // For { 60, 0.5, 1.0 } this adds a note-on at tick 240 and a note-off at tick 480.
        track.addEvent (juce::MidiMessage::noteOn (1, n.noteNumber, (juce::uint8) 100), n.startBeats * ticksPerQuarter);
        track.addEvent (juce::MidiMessage::noteOff (1, n.noteNumber), n.endBeats * ticksPerQuarter);
    }

    // Links each note-on to its note-off in the sequence before the track goes into the file.
    track.updateMatchedPairs();
    return testing_support::makeMidiFile (ticksPerQuarter, { track });
}

// Overwrites any file of that name, so a test can change a clip's content on disk under the same
// path. A failed write is recorded as a test failure, but the file is still returned.
juce::File writeMidi (const juce::File& folder, const juce::String& name, const std::vector<NoteSpec>& notes)
{
    const auto file = folder.getChildFile (name);
    const auto bytes = testing_support::bytesOf (midiFileOf (notes));
    EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    return file;
}

// Key numbers of the pad's edit MIDI, in the order the note sequence holds them.
juce::Array<int> noteNumbersOf (lm::MidiSamplerSource& pad)
{
    juce::Array<int> numbers;

    for (const auto& note : pad.getEditMidi()->sequence.notes)
        numbers.add (note.noteNumber);

    return numbers;
}

// The same as the pad overload, read straight from a state, for states that no pad holds.
juce::Array<int> noteNumbersOf (lm::SingleMidiState& state)
{
    juce::Array<int> numbers;

    for (const auto& note : state.getEditMidi()->sequence.notes)
        numbers.add (note.noteNumber);

    return numbers;
}

// Temporary copies written for files whose name starts with the stem.
int countTempCopies (const juce::String& stem)
{
    // Only files directly in the temporary folder that match stem*.mid are counted. Tests compare
    // the count before and after a load to see whether a copy was added.
    return lm::ProductFolders::getTemporaryFolder().getNumberOfChildFiles (juce::File::findFiles, stem + "*.mid");
}

// A "State" element that names a file and carries its content as text.
juce::XmlElement stateElementFor (const juce::File& file)
{
    int size = 0;
    // The reader's result is turned into text, and its byte count is written into size.
    const auto text = lm::MidiFunctions::binaryDataStringFromMidiFile (lm::MidiFileReader::read (file), size);

    juce::XmlElement element ("State");
    // These are the three attributes a stored pad carries for its file. A later test deletes the
    // file after building the element and relies on the text alone.
    element.setAttribute ("singleMidiPath", file.getFullPathName());
    element.setAttribute ("singleMidiBinaryDataString", text);
    element.setAttribute ("singleMidiBinaryDataSize", size);
    return element;
}

// Counts change callbacks, so a test can compare that count with the broadcasts it expects.
class ChangeCounter : public juce::ChangeListener
{
public:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

class PadBank : public ::testing::Test
{
protected:
    // The mapping is loaded before the bank is built from it. The folder is named after the
    // current test, so no two tests share clip files.
    void SetUp() override
    {
        mapping.loadDefault();
        bank = std::make_unique<lm::MidiSampleArray> (mapping);
        folder = testing_support::freshFolder ("padbank_" + juce::String (::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }

    // There is no bounds check here, so it is only valid for indices 0 to 127.
    lm::MidiSamplerSource& pad (int index) { return *bank->pads[index]; }

    // Passing no given state makes the bank read the path or reuse its cached state.
    void load (int index, const juce::File& file) { bank->applyMidiPath (index, file.getFullPathName(), nullptr); }

    // Delivers what the pads and then the bank have queued, as the message loop would.
    void deliverChanges()
    {
        // The a_pad_changes case expects a pad's message to reach the listener through the bank.
        // So the pads are dispatched first, and the bank after them in the same call.
        for (auto* p : bank->pads)
            p->dispatchPendingMessages();

        bank->dispatchPendingMessages();
    }

    // Must outlive the bank, which is constructed from it in SetUp.
    lm::MidiMapping mapping;
    std::unique_ptr<lm::MidiSampleArray> bank;
    juce::File folder;
};

} // namespace

//==============================================================================
TEST_F (PadBank, a_new_bank_holds_128_single_pads_and_an_empty_cache)
{
    // A new bank has exactly 128 pads, and each one starts in single mode.
    ASSERT_EQ (bank->pads.size(), 128);

    for (auto* p : bank->pads)
        EXPECT_TRUE (p->isSingle());

    EXPECT_EQ (bank->getNumCachedStates(), 0);
    // Indices just outside the bank on either side give no pad rather than an error.
    EXPECT_EQ (bank->getPad (-1), nullptr);
    EXPECT_EQ (bank->getPad (128), nullptr);
}

TEST_F (PadBank, one_path_loaded_into_two_pads_is_read_once_and_shared)
{
    // The clip holds one note: key 60, from 0.5 to 1 beat.
    const auto file = writeMidi (folder, "sharedclip.mid", { { 60, 0.5, 1.0 } });
    const auto copiesBefore = countTempCopies ("sharedclip");

    load (3, file);
    load (7, file);

    // The second load of the same path adds no entry. Both pads point at the one cached state.
    EXPECT_EQ (bank->getNumCachedStates(), 1);
    EXPECT_EQ (pad (3).midiState, pad (7).midiState);
    EXPECT_EQ (pad (3).midiState, bank->getCachedState (file.getFullPathName()));
    // Only one temporary copy is written, even though two pads took the path.
    EXPECT_EQ (countTempCopies ("sharedclip"), copiesBefore + 1);

    EXPECT_EQ (noteNumbersOf (pad (7)), juce::Array<int> ({ 60 }));
    // A loaded pad's label is the file name, extension included.
    EXPECT_EQ (pad (3).labelName, "sharedclip.mid");
    EXPECT_EQ (pad (7).labelName, "sharedclip.mid");
    EXPECT_EQ (pad (7).getMidiFilePath(), file.getFullPathName());
    // Each load marks the pad's slices as needing a rebuild.
    EXPECT_TRUE (pad (7).needsSliceUpdate);
}

TEST_F (PadBank, a_loaded_state_carries_the_file_as_text_and_a_temporary_copy)
{
    const auto file = writeMidi (folder, "textclip.mid", { { 62, 0.0, 2.0 } });
    load (0, file);

    const auto& state = *pad (0).midiState;
    // The text and byte count stored in the state must decode back into a MIDI file with the same
    // track count as the one that was read.
    const auto rebuilt = lm::MidiFunctions::midiFileFromBinaryDataString (state.midiBinaryDataString, state.midiBinaryDataSize);
    EXPECT_GT (state.midiBinaryDataSize, 0);
    EXPECT_EQ (rebuilt.getNumTracks(), state.midiFile.getNumTracks());

    EXPECT_TRUE (state.tempMidiFile.existsAsFile());
    // The temporary copy's name starts with the clip's stem and lies in the temporary folder.
    EXPECT_TRUE (state.tempMidiFile.getFileName().startsWith ("textclip"));
    EXPECT_TRUE (state.tempMidiFile.isAChildOf (lm::ProductFolders::getTemporaryFolder()));
}

// The cache is keyed by path alone, so content changed on disk stays unseen while an entry for
// that path exists.
TEST_F (PadBank, a_file_edited_on_disk_is_not_read_again_until_its_entry_is_purged)
{
    const auto file = writeMidi (folder, "edited.mid", { { 60, 0.0, 1.0 } });
    const auto other = writeMidi (folder, "other.mid", { { 50, 0.0, 1.0 } });
    load (3, file);

    // Key 70 replaces key 60 on disk. Pad 5 still gets 60 from the cache.
    writeMidi (folder, "edited.mid", { { 70, 0.0, 1.0 } });
    load (5, file);
    EXPECT_EQ (noteNumbersOf (pad (5)), juce::Array<int> ({ 60 }));

    // Both pads that held the path move to another file, so purging can drop its entry.
    load (3, other);
    load (5, other);
    bank->purgeUnusedMidiStates();
    EXPECT_EQ (bank->getCachedState (file.getFullPathName()), nullptr);

    // With the entry gone, this load reads the file again and sees key 70.
    load (9, file);
    EXPECT_EQ (noteNumbersOf (pad (9)), juce::Array<int> ({ 70 }));
}

// A path that holds no readable MIDI file. The name also names the test instance, and the expected
// label is the path's file name.
struct UnreadablePathCase
{
    const char* name;
    std::function<juce::String (const juce::File& folder)> makePath;
    const char* expectedLabel;
};

class PadBankUnreadablePath : public PadBank, public ::testing::WithParamInterface<UnreadablePathCase> {};

TEST_P (PadBankUnreadablePath, a_path_without_a_midi_file_caches_a_state_without_notes)
{
    const auto path = GetParam().makePath (folder);
    // The pad index 4 lies inside the bank, so the state is both cached and bound.
    bank->applyMidiPath (4, path, nullptr);

    const auto cached = bank->getCachedState (path);
    ASSERT_NE (cached, nullptr);
    EXPECT_EQ (pad (4).midiState, cached);
    EXPECT_EQ (cached->midiPath, path);
    // A path that cannot be read still yields a cached state, just without notes.
    EXPECT_TRUE (noteNumbersOf (pad (4)).isEmpty());
    EXPECT_EQ (pad (4).labelName, GetParam().expectedLabel);
    // With no notes, the pad's selection is note 127, as in the no_notes slice case.
    EXPECT_EQ (pad (4).lastInputOnMidiMessage.getNoteNumber(), 127);
}

// The cases cover a missing file, a directory named like a clip, a text file, and a relative path.
// The last lambda names each instance by its case name.
INSTANTIATE_TEST_SUITE_P (
    PadBank, PadBankUnreadablePath,
    ::testing::Values (
        UnreadablePathCase { "missing", [] (const juce::File& f) { return f.getChildFile ("nothing.mid").getFullPathName(); }, "nothing.mid" },
        UnreadablePathCase { "folder", [] (const juce::File& f) { auto d = f.getChildFile ("sub.mid"); d.createDirectory(); return d.getFullPathName(); }, "sub.mid" },
        UnreadablePathCase { "not_midi", [] (const juce::File& f) { auto d = f.getChildFile ("junk.mid"); d.replaceWithText ("not a MIDI file"); return d.getFullPathName(); }, "junk.mid" },
        UnreadablePathCase { "relative", [] (const juce::File&) { return juce::String ("clips/relative.mid"); }, "relative.mid" }),
    [] (const auto& info) { return std::string (info.param.name); });

// The first load caches an empty state for a path that does not exist yet.
TEST_F (PadBank, a_missing_file_created_later_stays_empty_until_its_entry_is_purged)
{
    const auto file = folder.getChildFile ("later.mid");
    load (2, file);

    // Creating the file afterwards changes nothing: the second load reuses the empty entry.
    writeMidi (folder, "later.mid", { { 65, 0.0, 1.0 } });
    load (2, file);
    EXPECT_TRUE (noteNumbersOf (pad (2)).isEmpty());

    // Pad 2 leaves the path, so purging removes the entry. The next load then finds the file that
    // now exists.
    load (2, writeMidi (folder, "elsewhere.mid", { { 40, 0.0, 1.0 } }));
    bank->purgeUnusedMidiStates();
    load (2, file);
    EXPECT_EQ (noteNumbersOf (pad (2)), juce::Array<int> ({ 65 }));
}

TEST_F (PadBank, a_temporary_copy_that_cannot_be_written_leaves_no_copy_but_a_loaded_state)
{
    // The clip holds one note: key 61, from 0 to 1 beat.
    const auto file = writeMidi (folder, "nocopy.mid", { { 61, 0.0, 1.0 } });

    // The temporary folder would have to lie below a plain file.
    const auto blocker = folder.getChildFile ("blocker");
    // Making "blocker" a plain file means no folder can be created beneath it.
    blocker.replaceWithText ("x");
    // The old value is kept so it can be restored right after the load, before any expectation
    // runs.
    const juce::String previousCache (std::getenv ("XDG_CACHE_HOME"));
    ::setenv ("XDG_CACHE_HOME", blocker.getChildFile ("cache").getFullPathName().toRawUTF8(), 1);

    // This load runs while the temporary folder cannot be created.
    load (1, file);

    ::setenv ("XDG_CACHE_HOME", previousCache.toRawUTF8(), 1);

    const auto& state = *pad (1).midiState;
    // A default-constructed File means no temporary copy was recorded. The text and the notes are
    // still there.
    EXPECT_EQ (state.tempMidiFile, juce::File());
    EXPECT_GT (state.midiBinaryDataSize, 0);
    EXPECT_EQ (noteNumbersOf (pad (1)), juce::Array<int> ({ 61 }));
}

//==============================================================================
struct FirstSliceCase
{
    const char* name;
    std::vector<NoteSpec> notes;
    int expectedNote;
};

class PadBankFirstSlice : public PadBank, public ::testing::WithParamInterface<FirstSliceCase> {};

TEST_P (PadBankFirstSlice, loading_a_file_selects_the_first_note_whose_slice_holds_a_note)
{
    // Every case writes the same file name into its own folder.
    const auto file = writeMidi (folder, "slices.mid", GetParam().notes);

    // Slices of the default 4 beats.
    pad (6).updateSlicer();
    // The slicer must already be set up when the file loads, or no slice could be chosen.
    load (6, file);

    const auto expected = GetParam().expectedNote;
    // All three last-input messages carry the same selected note.
    EXPECT_EQ (pad (6).lastInputOnMidiMessage.getNoteNumber(), expected);
    EXPECT_EQ (pad (6).lastInputOnMidiMessageTemp.getNoteNumber(), expected);
    EXPECT_EQ (pad (6).lastInputMidiMessage.getNoteNumber(), expected);
    // The selection is stored as a note-on on channel 1 at velocity 100.
    EXPECT_TRUE (pad (6).lastInputOnMidiMessage.load().isNoteOn());
    EXPECT_EQ (pad (6).lastInputOnMidiMessage.load().getVelocity(), 100);
    EXPECT_EQ (pad (6).lastInputOnMidiMessage.load().getChannel(), 1);
    EXPECT_TRUE (pad (6).needsSliceUpdate);
}

// With 4-beat slices, a note at 0.5 lies in [0, 4) and selects 1, and 9.0 lies in [8, 12) and
// selects 3. In the second case the note at 13 is ignored, because the earlier note at 4.5 already
// selects 2.
INSTANTIATE_TEST_SUITE_P (
    PadBank, PadBankFirstSlice,
    ::testing::Values (
        // Without a shift note 0 selects no slice; note k the k-th slice.
        FirstSliceCase { "first_slice", { { 60, 0.5, 1.0 } }, 1 },
        FirstSliceCase { "second_slice", { { 60, 4.5, 5.0 }, { 61, 13.0, 13.5 } }, 2 },
        FirstSliceCase { "third_slice", { { 60, 9.0, 9.5 } }, 3 },
        // A note that starts on a slice's end plays in the next slice only.
        FirstSliceCase { "a_note_on_the_first_slices_end_selects_the_second", { { 60, 4.0, 4.5 } }, 2 },
        FirstSliceCase { "a_note_on_the_second_slices_end_selects_the_third", { { 60, 8.0, 8.5 } }, 3 },
        FirstSliceCase { "no_notes", {}, 127 }),
    [] (const auto& info) { return std::string (info.param.name); });

// Each index here lies outside 0 to 127, including the two extremes of int.
TEST_F (PadBank, a_pad_index_outside_the_bank_binds_nothing_but_caches_the_state)
{
    const auto file = writeMidi (folder, "outside.mid", { { 60, 0.0, 1.0 } });

    for (int index : { -1, 128, 1000, INT_MIN, INT_MAX })
    {
        bank->applyMidiPath (index, file.getFullPathName(), nullptr);

        // Even though the index binds no pad, the state is read and cached under its path.
        const auto cached = bank->getCachedState (file.getFullPathName());
        ASSERT_NE (cached, nullptr) << index;
        EXPECT_EQ (noteNumbersOf (*cached), juce::Array<int> ({ 60 }));

        // No pad may end up holding the state.
        for (auto* p : bank->pads)
            EXPECT_NE (p->midiState, cached) << index;
    }

    // Five loads of one path leave a single entry.
    EXPECT_EQ (bank->getNumCachedStates(), 1);
}

TEST_F (PadBank, a_given_state_is_cached_under_its_own_path_unless_that_path_is_cached)
{
    // A state handed in directly, with only a path set and no file read.
    auto given = std::make_shared<lm::SingleMidiState>();
    given->midiPath = "/nowhere/given.mid";

    // The path argument is empty, so the state's own midiPath becomes its key.
    bank->applyMidiPath (8, {}, given);
    EXPECT_EQ (bank->getCachedState ("/nowhere/given.mid"), given);
    EXPECT_EQ (pad (8).midiState, given);

    auto second = std::make_shared<lm::SingleMidiState>();
    second->midiPath = "/nowhere/given.mid";
    // A second given state for an already cached path is dropped, and pad 9 gets the cached one.
    bank->applyMidiPath (9, {}, second);
    EXPECT_EQ (pad (9).midiState, given);

    // A stored pad keeps the selection its state restored.
    EXPECT_EQ (pad (9).lastInputOnMidiMessage.getNoteNumber(), 1);
}

//==============================================================================
TEST_F (PadBank, an_applied_stored_pad_keeps_its_stored_label_selection_and_settings)
{
    // The notes 60 at 0.5 and 64 at 9 fall in the first and third 4-beat slices.
    const auto file = writeMidi (folder, "stored.mid", { { 60, 0.5, 1.0 }, { 64, 9.0, 10.0 } });
    load (2, file);
    pad (2).labelName = "My riff";
    pad (2).lastInputOnMidiMessage.setNoteNumber (3);
    pad (2).singleSliceSize->setValue (2.0f);
    pad (2).singleTransposeSemitones->setValue (-7.0f);

    juce::XmlElement stored ("State");
    // toXmlElement writes the pad's path, label, selection and settings into the element that
    // setSliceWithXml then reads.
    pad (2).toXmlElement (stored);
    bank->setSliceWithXml (10, stored);

    EXPECT_EQ (pad (10).labelName, "My riff");
    EXPECT_EQ (pad (10).lastInputOnMidiMessage.getNoteNumber(), 3);
    EXPECT_EQ (pad (10).singleSliceSize->getValue(), 2.0f);
    EXPECT_EQ (pad (10).singleTransposeSemitones->getValue(), -7.0f);
    // The stored path is already cached, so pad 10 shares pad 2's state and the count stays at 1.
    EXPECT_EQ (pad (10).midiState, pad (2).midiState);
    EXPECT_EQ (bank->getNumCachedStates(), 1);
}

TEST_F (PadBank, an_applied_stored_pad_of_an_uncached_path_is_cached_with_its_stored_content)
{
    const auto file = writeMidi (folder, "restored.mid", { { 66, 0.0, 1.0 } });
    // The element carries the file's content as text. The file is deleted before the restore, so
    // only that text can supply the notes.
    auto stored = stateElementFor (file);
    stored.setAttribute ("labelName", "Kept");
    file.deleteFile();

    bank->setSliceWithXml (12, stored);

    EXPECT_EQ (bank->getCachedState (file.getFullPathName()), pad (12).midiState);
    EXPECT_EQ (noteNumbersOf (pad (12)), juce::Array<int> ({ 66 }));
    // A stored labelName takes the place of the file name.
    EXPECT_EQ (pad (12).labelName, "Kept");
}

TEST_F (PadBank, copy_replace_gives_the_target_the_settings_label_and_file_state_of_the_source)
{
    const auto file = writeMidi (folder, "copied.mid", { { 60, 0.5, 1.0 } });
    load (2, file);
    pad (2).labelName = "Source label";
    pad (2).singleSliceSize->setValue (8.0f);
    pad (2).singleTransposeSemitones->setValue (12.0f);
    // Freeze is a boolean parameter set through its float value, so the check below accepts any
    // value of at least 0.5.
    pad (2).freezeModeEnabled->setValue (1.0f);
    pad (2).lastInputOnMidiMessage.setNoteNumber (9);
    // The flag is cleared first so the copy can be seen to set it again.
    pad (5).needsSliceUpdate = false;

    // The source is pad 2's object; the target is index 5.
    bank->copyReplace (5, bank->pads[2]);

    EXPECT_EQ (pad (5).midiState, pad (2).midiState);
    EXPECT_EQ (pad (5).labelName, "Source label");
    EXPECT_EQ (pad (5).singleSliceSize->getValue(), 8.0f);
    EXPECT_EQ (pad (5).singleTransposeSemitones->getValue(), 12.0f);
    EXPECT_GE (pad (5).freezeModeEnabled->getValue(), 0.5f);
    EXPECT_EQ (pad (5).lastInputOnMidiMessage.getNoteNumber(), 9);
    EXPECT_TRUE (pad (5).needsSliceUpdate);
    // Copying shares the source's cache entry instead of adding one.
    EXPECT_EQ (bank->getNumCachedStates(), 1);
}

TEST_F (PadBank, copy_replace_from_nothing_changes_nothing)
{
    const auto file = writeMidi (folder, "kept.mid", { { 60, 0.5, 1.0 } });
    load (5, file);
    const auto before = pad (5).midiState;

    // A null source returns without touching pad 5's state or label.
    bank->copyReplace (5, nullptr);

    EXPECT_EQ (pad (5).midiState, before);
    EXPECT_EQ (pad (5).labelName, "kept.mid");
}

//==============================================================================
TEST_F (PadBank, copying_a_pad_over_one_that_shares_a_file_leaves_the_other_sharer_intact)
{
    // Two files with different keys, so their texts differ, which the check below confirms before
    // the copy.
    const auto fileA = writeMidi (folder, "a.mid", { { 60, 0.5, 1.0 } });
    const auto fileB = writeMidi (folder, "b.mid", { { 72, 0.5, 1.0 } });
    load (3, fileA);
    load (7, fileA);
    load (9, fileB);
    const auto textA = pad (7).midiState->midiBinaryDataString;
    const auto textB = pad (9).midiState->midiBinaryDataString;
    ASSERT_NE (textA, textB);

    // Pad 3 gets a new state pointer; the state it shared with pad 7 is not rewritten in place.
    bank->copyReplace (3, bank->pads[9]);

    EXPECT_EQ (pad (3).getMidiFilePath(), fileB.getFullPathName());
    EXPECT_EQ (pad (3).midiState->midiBinaryDataString, textB);
    EXPECT_EQ (noteNumbersOf (pad (3)), juce::Array<int> ({ 72 }));

    EXPECT_EQ (pad (7).getMidiFilePath(), fileA.getFullPathName());
    EXPECT_EQ (pad (7).midiState->midiBinaryDataString, textA);
    EXPECT_EQ (noteNumbersOf (pad (7)), juce::Array<int> ({ 60 }));

    // The cache entry for a.mid still holds a.mid's path, text and notes.
    const auto cachedA = bank->getCachedState (fileA.getFullPathName());
    ASSERT_NE (cachedA, nullptr);
    EXPECT_EQ (cachedA, pad (7).midiState);
    EXPECT_EQ (cachedA->midiPath, fileA.getFullPathName());
    EXPECT_EQ (cachedA->midiBinaryDataString, textA);
    EXPECT_EQ (noteNumbersOf (*cachedA), juce::Array<int> ({ 60 }));
    EXPECT_EQ (bank->getCachedState (fileB.getFullPathName()), pad (3).midiState);
}

// Restoring stored pads over other stored pads must bind each pad to its own file, not to the
// shared empty state.
TEST_F (PadBank, restoring_files_over_empty_pads_fills_only_the_pads_that_name_them)
{
    const auto fileX = writeMidi (folder, "x.mid", { { 64, 0.5, 1.0 } });
    const auto fileY = writeMidi (folder, "y.mid", { { 67, 0.5, 1.0 } });

    // First an all-empty state: every empty pad ends up on the one state cached under "".
    for (int i = 0; i < 128; ++i)
        bank->setSliceWithXml (i, juce::XmlElement ("State"));

    // All 128 empty restores share one state.
    ASSERT_EQ (bank->getNumCachedStates(), 1);
    ASSERT_EQ (pad (0).midiState, pad (127).midiState);

    // Then a state whose first two pads name files.
    bank->setSliceWithXml (0, stateElementFor (fileX));
    bank->setSliceWithXml (1, stateElementFor (fileY));

    // These pads name no file and stay on the empty state.
    for (int i = 2; i < 128; ++i)
        bank->setSliceWithXml (i, juce::XmlElement ("State"));

    EXPECT_EQ (noteNumbersOf (pad (0)), juce::Array<int> ({ 64 }));
    EXPECT_EQ (pad (0).getMidiFilePath(), fileX.getFullPathName());
    EXPECT_EQ (noteNumbersOf (pad (1)), juce::Array<int> ({ 67 }));
    EXPECT_EQ (pad (1).getMidiFilePath(), fileY.getFullPathName());

    for (int i = 2; i < 128; ++i)
    {
        EXPECT_TRUE (noteNumbersOf (pad (i)).isEmpty()) << i;
        EXPECT_EQ (pad (i).getMidiFilePath(), juce::String()) << i;
        // The empty state's byte count is 0.
        EXPECT_EQ (pad (i).midiState->midiBinaryDataSize, 0) << i;
    }

    const auto empty = bank->getCachedState ({});
    ASSERT_NE (empty, nullptr);
    EXPECT_EQ (empty->midiPath, juce::String());
    EXPECT_TRUE (noteNumbersOf (*empty).isEmpty());
    // The three entries are the empty path, x.mid and y.mid.
    EXPECT_EQ (bank->getNumCachedStates(), 3);
}

//==============================================================================
TEST_F (PadBank, purging_when_every_pad_uses_one_path_keeps_exactly_that_entry)
{
    const auto file = writeMidi (folder, "everywhere.mid", { { 60, 0.5, 1.0 } });
    // Pad 0 first caches gone.mid, then loses it to everywhere.mid in the loop, so purging removes
    // that entry.
    bank->applyMidiPath (0, folder.getChildFile ("gone.mid").getFullPathName(), nullptr);

    for (int i = 0; i < 128; ++i)
        load (i, file);

    bank->purgeUnusedMidiStates();

    // Purging keeps only the entry that some pad still holds.
    EXPECT_EQ (bank->getNumCachedStates(), 1);
    EXPECT_EQ (bank->getCachedState (file.getFullPathName()), pad (0).midiState);
}

TEST_F (PadBank, purging_compares_paths_with_letter_case_and_destroys_states_no_pad_holds)
{
    // The two paths differ only in letter case.
    const auto upper = folder.getChildFile ("Case.mid").getFullPathName();
    const auto lower = folder.getChildFile ("case.mid").getFullPathName();
    bank->applyMidiPath (0, upper, nullptr);
    bank->applyMidiPath (1, lower, nullptr);
    ASSERT_EQ (bank->getNumCachedStates(), 2);

    // A weak pointer shows whether the state outlives the purge.
    const std::weak_ptr<lm::SingleMidiState> lowerState = bank->getCachedState (lower);
    // Only pad 1 held the lower-case path, and this moves it away.
    bank->applyMidiPath (1, folder.getChildFile ("elsewhere.mid").getFullPathName(), nullptr);
    bank->purgeUnusedMidiStates();

    EXPECT_NE (bank->getCachedState (upper), nullptr);
    EXPECT_EQ (bank->getCachedState (lower), nullptr);
    // The weak pointer has expired, so the cache held the last owner and purging destroyed the
    // state.
    EXPECT_TRUE (lowerState.expired());
    // The two entries left are the upper-case path and elsewhere.mid.
    EXPECT_EQ (bank->getNumCachedStates(), 2);
}

TEST_F (PadBank, exchanging_two_pads_moves_the_pad_objects_with_everything_they_hold)
{
    const auto file = writeMidi (folder, "moved.mid", { { 60, 0.5, 1.0 } });
    load (2, file);
    pad (2).singleSliceSize->setValue (8.0f);
    // The raw pad pointers are kept so the exchange can be seen to move whole objects.
    auto* first = bank->pads[2];
    auto* second = bank->pads[9];

    ASSERT_TRUE (bank->exchangePads (2, 9));

    EXPECT_EQ (bank->getPad (9), first);
    EXPECT_EQ (bank->getPad (2), second);
    EXPECT_EQ (pad (9).labelName, "moved.mid");
    EXPECT_EQ (pad (9).singleSliceSize->getValue(), 8.0f);
    // Pad 9's old object never had a file, so index 2 now shows an empty path.
    EXPECT_EQ (pad (2).getMidiFilePath(), juce::String());
    // The exchange neither adds nor removes pads.
    EXPECT_EQ (bank->pads.size(), lm::MidiSampleArray::numPads);
}

TEST_F (PadBank, an_exchange_with_a_pad_outside_the_bank_or_with_itself_changes_nothing)
{
    // Compared below by pointer, to show the object at index 0 is never swapped.
    const auto before = bank->pads[0];

    // Each pair has one index outside the bank, or both indices the same.
    for (auto [a, b] : { std::pair { 0, 128 }, std::pair { -1, 0 }, std::pair { 0, 0 }, std::pair { 127, INT_MAX } })
    {
        EXPECT_FALSE (bank->exchangePads (a, b)) << a << " " << b;
        EXPECT_EQ (bank->pads[0], before);
        EXPECT_EQ (bank->pads.size(), lm::MidiSampleArray::numPads);
    }
}

//==============================================================================
struct BroadcastCase
{
    // One action on the bank and how many change callbacks it should cause.
    const char* name;
    std::function<void (lm::MidiSampleArray&, const juce::File&)> act;
    int expectedBroadcasts;
};

class PadBankBroadcast : public PadBank, public ::testing::WithParamInterface<BroadcastCase> {};

// ChangeBroadcaster merges messages still pending into one callback per dispatch. So an expected
// count of 1 means at least one broadcast, and 0 means none.
TEST_P (PadBankBroadcast, the_bank_broadcasts_exactly_when_pads_or_its_cache_change)
{
    const auto file = writeMidi (folder, "broadcast.mid", { { 60, 0.5, 1.0 } });
    ChangeCounter counter;
    // Dispatching before the listener is added flushes what the fixture and writeMidi queued, so
    // only the action is counted.
    deliverChanges();
    bank->addChangeListener (&counter);

    GetParam().act (*bank, file);
    deliverChanges();

    EXPECT_EQ (counter.count, GetParam().expectedBroadcasts);
    // The counter is a local of the test body, so it is removed before it goes out of scope while
    // the bank still exists.
    bank->removeChangeListener (&counter);
}

// Loading outside the bank caches a state but broadcasts nothing. A purge broadcasts even when
// nothing is removed. Invalid copies and exchanges send nothing.
INSTANTIATE_TEST_SUITE_P (
    PadBank, PadBankBroadcast,
    ::testing::Values (
        BroadcastCase { "load_into_a_pad", [] (lm::MidiSampleArray& b, const juce::File& f) { b.applyMidiPath (4, f.getFullPathName(), nullptr); }, 1 },
        BroadcastCase { "load_outside_the_bank", [] (lm::MidiSampleArray& b, const juce::File& f) { b.applyMidiPath (128, f.getFullPathName(), nullptr); }, 0 },
        BroadcastCase { "copy_a_pad", [] (lm::MidiSampleArray& b, const juce::File&) { b.copyReplace (1, b.pads[0]); }, 1 },
        BroadcastCase { "copy_nothing", [] (lm::MidiSampleArray& b, const juce::File&) { b.copyReplace (1, nullptr); }, 0 },
        BroadcastCase { "exchange_two_pads", [] (lm::MidiSampleArray& b, const juce::File&) { b.exchangePads (1, 7); }, 1 },
        BroadcastCase { "exchange_nothing", [] (lm::MidiSampleArray& b, const juce::File&) { b.exchangePads (1, 128); }, 0 },
        BroadcastCase { "apply_a_stored_pad", [] (lm::MidiSampleArray& b, const juce::File&) { b.setSliceWithXml (2, juce::XmlElement ("State")); }, 1 },
        BroadcastCase { "purge_nothing", [] (lm::MidiSampleArray& b, const juce::File&) { b.purgeUnusedMidiStates(); }, 1 },
        BroadcastCase { "a_pad_changes", [] (lm::MidiSampleArray& b, const juce::File&) { b.pads[77]->sendChangeMessage(); }, 1 }),
    [] (const auto& info) { return std::string (info.param.name); });

} // namespace midi_sample_array_tests

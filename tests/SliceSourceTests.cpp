/*
 * Tests a sampler pad that plays a window, or slice, of a loaded MIDI file. The slice size, shift,
 * tempo and bank parameters choose the window, and the selected note and the live input note each
 * pick their own slice. The PadSource fixture binds a file state to the pad through the support
 * helpers, and its setters call updateSlicer so the cached slicer values follow at once instead of
 * at the next timerCallback. Other tests cover the lazily rebuilt processable slice and its
 * temporary cell file, toDefault, rhythm files and parameter listeners, and then
 * AtomicShortMessage and SliceIndexList on their own.
 */
#include "PadSourceTestSupport.h"

#include <array>
#include <atomic>
#include <cstring>
#include <thread>

namespace slice_source_tests
{

using namespace pad_test;

namespace
{

class PadSource : public ::testing::Test
{
protected:
    // Declared before pad because pad is built with a reference to it, and members are constructed
    // in declaration order.
    lm::MidiMapping mapping;
    lm::SingleMidiSamplerSource pad { mapping };

    // Every test that needs notes calls this before selectNote, since slices are cut from whatever
    // state is bound here.
    void load (const juce::MidiFile& file, const juce::String& path = "/songs/song.mid")
    {
        bindState (pad, stateOf (file, path));
    }

    // updateSlicer copies the parameter into the cached atomics such as sliceShift, which
    // otherwise change only on timerCallback.
    void setSize (float size)   { pad.singleSliceSize->setValue (size); pad.updateSlicer(); }
    void setShift (float shift) { pad.singleSliceShift->setValue (shift); pad.updateSlicer(); }
    void setTempo (float tempo) { pad.singleSliceTempo->setValue (tempo); pad.updateSlicer(); }
};

// All three fields must match; the tests mostly call it with channel 1, note 1, velocity 102, the
// value every stored message has after construction.
bool isNoteOn (const juce::MidiMessage& m, int channel, int note, int velocity)
{
    return m.isNoteOn() && m.getChannel() == channel && m.getNoteNumber() == note && m.getVelocity() == velocity;
}

// Keeps sequence order, so comparing with an expected vector also checks the order of the notes.
std::vector<std::pair<double, double>> positionsOf (const lm::NoteSequence& sequence)
{
    std::vector<std::pair<double, double>> result;
    for (const auto& n : sequence.notes)
        result.push_back ({ n.startBeats, n.endBeats });
    return result;
}

// Accepts "temp_" followed by a non-empty run of lowercase hex digits and ".mid": "temp_3fa.mid"
// passes, while "temp_.mid" fails because the digits come out empty and "temp_3FA.mid" fails on
// case.
bool isCellFileName (const juce::String& name)
{
    const auto digits = name.fromFirstOccurrenceOf ("temp_", false, false).upToLastOccurrenceOf (".mid", false, false);
    return name.startsWith ("temp_") && name.endsWith (".mid") && digits.isNotEmpty()
        && digits.containsOnly ("0123456789abcdef");
}

// A 16-beat file: slice 2 (beats 4 to 8) holds a note from beat 5 to 7 and a
// chord sounding at its start; slice 4 (beats 12 to 16) holds nothing.
juce::MidiFile slicedFile()
{
    // Each triple is note, start beat, end beat. With slices of 4 beats, slice 1 holds note 48 and
    // the first beat of 60, and slice 3 holds only note 72 from beat 9 to 10.
    return fileOf (16, { { 48, 0, 1 },
                         { 60, 3, 6 },     // sounding at beat 4
                         { 64, 4, 5 },     // starting at beat 4
                         { 67, 5, 7 },
                         { 72, 9, 10 } });
}

} // namespace

//==============================================================================
TEST_F (PadSource, a_new_pad_has_every_filter_on_and_selects_note_1_everywhere)
{
    // Every track filter starts on.
    for (auto& member : pad.trackFilters.parameters)
        EXPECT_TRUE (member->get());

    // Created off, turned on by the construction.
    for (auto& member : pad.channelFilters.parameters)
        EXPECT_TRUE (member->get());

    // All three stored messages start as the same note-on for note 1, which is why both the
    // selected and the live slice start at index 1.
    for (auto* message : { &pad.lastInputMidiMessage, &pad.lastInputOnMidiMessage, &pad.lastInputOnMidiMessageTemp })
        EXPECT_TRUE (isNoteOn (message->load(), 1, 1, 102));

    // The flag picks the live note's indices when true and the selected note's indices when false;
    // both give the single index 1.
    for (const bool live : { false, true })
    {
        const auto indices = pad.getSelectedSliceIndices (live);
        ASSERT_EQ (indices.size(), 1);
        EXPECT_EQ (indices[0], 1);
    }

    // The flag starts set, so the first getProcessableMidi rebuilds the slice.
    EXPECT_TRUE (pad.needsSliceUpdate);
    EXPECT_FALSE (pad.wholeFileMode);
    EXPECT_TRUE (pad.isSingle());
    EXPECT_FALSE (pad.isMulti() || pad.isMixed() || pad.isScale());
    EXPECT_EQ (pad.getCodeDoc(), &pad.codeDoc);
}

// The cached size reads 1 until the first tick copies the parameter's default of 4, and the shift
// range end moves with it.
TEST_F (PadSource, the_cached_size_follows_the_parameter_only_from_the_first_tick)
{
    EXPECT_EQ (pad.sliceSize.load(), 1.0);
    EXPECT_EQ (pad.singleSliceShift->range.end, 1.0f);

    pad.timerCallback();

    EXPECT_EQ (pad.sliceSize.load(), 4.0);
    EXPECT_EQ (pad.singleSliceShift->range.end, 4.0f);
}

//==============================================================================
struct InputCase
{
    // Used only to name the generated test.
    const char* what;
    juce::MidiMessage message;
    // Whether the message should replace the live note held in lastInputOnMidiMessageTemp.
    bool becomesLive;
};

class SetLastInput : public ::testing::TestWithParam<InputCase> {};

// lastInputMidiMessage takes any message byte for byte, the live note changes only on a note-on
// with velocity above 0, and lastInputOnMidiMessage keeps its default.
TEST_P (SetLastInput, only_a_sounding_note_on_becomes_the_live_note_and_the_selected_note_never_changes)
{
    lm::MidiMapping mapping;
    lm::SingleMidiSamplerSource pad { mapping };
    const auto c = GetParam();

    pad.setLastInputMidiMessage (c.message);

    const auto last = pad.lastInputMidiMessage.load();
    EXPECT_EQ (last.getRawDataSize(), c.message.getRawDataSize());
    EXPECT_EQ (0, memcmp (last.getRawData(), c.message.getRawData(), (size_t) last.getRawDataSize()));

    const auto live = pad.lastInputOnMidiMessageTemp.load();
    // 1 is the note the live message holds from construction.
    EXPECT_EQ (live.getNoteNumber(), c.becomesLive ? c.message.getNoteNumber() : 1);
    EXPECT_TRUE (isNoteOn (pad.lastInputOnMidiMessage.load(), 1, 1, 102));
}

// A note-on with velocity 0 is not counted as a note-on, and the channel 16 case uses status 0x9f.
// The name generator turns spaces and hyphens into underscores so each case yields a valid test
// name: "note-on velocity 0" becomes "note_on_velocity_0".
INSTANTIATE_TEST_SUITE_P (
    PadSource, SetLastInput,
    ::testing::Values (
        InputCase { "note-off", juce::MidiMessage::noteOff (1, 70), false },
        InputCase { "note-on velocity 0", juce::MidiMessage (0x90, 70, 0), false },
        InputCase { "control change", juce::MidiMessage::controllerEvent (1, 70, 5), false },
        InputCase { "note-on velocity 1", juce::MidiMessage (0x90, 70, 1), true },
        InputCase { "note-on channel 16", juce::MidiMessage (0x9f, 71, 127), true }),
    [] (const auto& info) { return juce::String (info.param.what).replaceCharacters (" -", "__").toStdString(); });

//==============================================================================
struct LimitCase
{
    // File length in beats; 0 means no file is bound at all.
    double lengthBeats;
    float size;
    // Expected end of the bank parameter's range.
    float banks;
    // Bank requested before updateSlicer runs.
    float bankSet;
    // Bank the parameter and the cached sliceBank read back afterwards.
    float bankReads;
};

class BankAndShiftLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P (BankAndShiftLimits, follow_the_file_length_and_the_slice_size)
{
    lm::MidiMapping mapping;
    lm::SingleMidiSamplerSource pad { mapping };
    const auto c = GetParam();

    // A zero length leaves the pad without a file, so maxEndBeats must also read 0.
    if (c.lengthBeats > 0)
        bindState (pad, stateOf (fileOf (c.lengthBeats, { { 60, 0, 1 } }), "/songs/long.mid"));

    pad.singleSliceSize->setValue (c.size);
    pad.singleSliceBank->setValue (c.bankSet);
    pad.updateSlicer();

    EXPECT_EQ (pad.maxEndBeats.load(), c.lengthBeats);
    EXPECT_EQ (pad.singleSliceBank->range.end, c.banks);
    // The shift range always ends at the slice size.
    EXPECT_EQ (pad.singleSliceShift->range.end, c.size);
    EXPECT_EQ (pad.singleSliceBank->getValue(), c.bankReads);
    EXPECT_EQ (pad.sliceBank.load(), (int) c.bankReads);
}

// At 16 or 17 beats with size 4 there is one bank, and requests of 3 and 1 both read back 0. At
// 600 beats with size 1 there are 5 banks: 7 reads back 2 and 4 stays 4, every case agreeing with
// a wrap by the bank count.
INSTANTIATE_TEST_SUITE_P (
    PadSource, BankAndShiftLimits,
    ::testing::Values (
        LimitCase { 16, 4, 1, 3, 0 },
        LimitCase { 17, 4, 1, 1, 0 },
        LimitCase { 600, 1, 5, 7, 2 },
        LimitCase { 600, 1, 5, 4, 4 },
        LimitCase { 0, 4, 1, 0, 0 }));

// setValue alone does not call updateSlicer, so the new shift limit and the cached shift appear
// only after timerCallback. The old shift of 3 then reads 1 under the new size of 2.
TEST_F (PadSource, a_smaller_size_brings_the_shift_into_its_new_limit_on_the_next_tick)
{
    load (slicedFile());
    setShift (3);
    ASSERT_EQ (pad.sliceShift.load(), 3.0);

    pad.singleSliceSize->setValue (2);
    pad.timerCallback();

    EXPECT_EQ (pad.singleSliceShift->range.end, 2.0f);
    EXPECT_EQ (pad.singleSliceShift->getValue(), 1.0f);
    EXPECT_EQ (pad.sliceShift.load(), 1.0);
}

// In this four-slice file, notes 61 to 64 pick the slices starting at beats 0, 4, 8 and 12.
TEST_F (PadSource, slices_follow_the_parameters_and_the_notes)
{
    load (slicedFile());

    selectNote (pad, 61);
    EXPECT_EQ (pad.getSlice().start, 0.0);
    EXPECT_EQ (pad.getSlice().end, 4.0);

    // A shift equal to the size wraps to 0.
    setShift (4);
    EXPECT_EQ (pad.getSlice().start, 0.0);

    setShift (1);
    EXPECT_EQ (pad.getSlice().start, 1.0);

    // The live note 64 with shift 1 gets beats 13 to 17, running one beat past the end of the
    // 16-beat file, while the loop size stays 4.
    pad.setLastInputMidiMessage (noteOn (64));
    EXPECT_EQ (pad.getSliceTemp().start, 13.0);
    EXPECT_EQ (pad.getSliceTemp().end, 17.0);
    EXPECT_EQ (pad.getLoopSize(), 4.0);
}

// Note 60 picks no slice here: the live slice is none, the loop size is 0 and the selected slice
// counts as empty, while note 62 gives a slice with notes.
TEST_F (PadSource, loop_size_is_zero_and_the_slice_empty_when_no_slice_is_chosen)
{
    load (slicedFile());
    pad.setLastInputMidiMessage (noteOn (60));
    selectNote (pad, 60);

    EXPECT_TRUE (pad.getSliceTemp().isNone());
    EXPECT_EQ (pad.getLoopSize(), 0.0);
    EXPECT_TRUE (pad.isSliceEmpty());

    selectNote (pad, 62);
    EXPECT_FALSE (pad.isSliceEmpty());
}

//==============================================================================
// Slices of 4 beats of a 12-beat file: note 1 selects [0, 4), 2 [4, 8), 3 [8, 12).
// A slice holds what cutting it takes: a note that starts on its end or ends on
// its start lies in the same 1/8-beat bucket as the edge but is not in it.
struct SliceEdgeCase
{
    const char* name;
    std::vector<NoteOnFile> notes;
    std::array<bool, 3> emptySlices;

    // Lets the test output print the case by its name instead of its raw bytes.
    friend void PrintTo (const SliceEdgeCase& c, std::ostream* os) { *os << c.name; }
};

// Reuses the fixture's load and setters with a parameter per case.
class SliceEdge : public PadSource, public ::testing::WithParamInterface<SliceEdgeCase> {};

TEST_P (SliceEdge, a_slice_counts_as_empty_exactly_when_it_plays_no_note)
{
    const auto& c = GetParam();
    load (fileOf (12.0, c.notes));

    for (int note = 1; note <= 3; ++note)
    {
        selectNote (pad, note);
        // ASSERT stops the loop if the selection lands on the wrong slice, since the emptiness
        // checks would then test another window.
        ASSERT_EQ (pad.getSlice().start, 4.0 * (note - 1));
        EXPECT_EQ (pad.isSliceEmpty(), c.emptySlices[(size_t) note - 1]) << "slice of note " << note;
        // Ties isSliceEmpty to the notes getSelectedMidi actually returns, so the edge rule holds
        // for both.
        EXPECT_EQ (pad.isSliceEmpty(), pad.getSelectedMidi (false).sequence.notes.isEmpty())
            << "slice of note " << note << " disagrees with what it plays";
    }
}

// One tick of the test file, in beats; fileTicks comes from the support header.
constexpr double oneTick = 1.0 / fileTicks;

// Each case names its own edge. In the last one, a note ending exactly at beat 4 and one starting
// at beat 8 leave the middle slice empty.
INSTANTIATE_TEST_SUITE_P (
    PadSource, SliceEdge,
    ::testing::Values (
        SliceEdgeCase { "a_note_starting_at_the_end_is_only_in_the_next_slice", { { 60, 4.0, 4.5 } }, { true, false, true } },
        SliceEdgeCase { "a_note_starting_a_tick_before_the_end_is_in_the_slice", { { 60, 4.0 - oneTick, 4.5 } }, { false, false, true } },
        SliceEdgeCase { "a_note_starting_a_tick_after_the_end_is_not", { { 60, 4.0 + oneTick, 4.5 } }, { true, false, true } },
        SliceEdgeCase { "a_note_ending_at_the_start_is_only_in_the_slice_before", { { 60, 3.5, 4.0 } }, { false, true, true } },
        SliceEdgeCase { "an_empty_slice_between_two_full_ones", { { 60, 3.0, 4.0 }, { 62, 8.0, 9.0 } }, { false, true, false } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (PadSource, a_pad_without_notes_is_empty_in_every_slice)
{
    EXPECT_TRUE (pad.isEmpty());

    // With no file, the slice for note 1 starts at -3.5, before beat 0, and still reports empty
    // and plays nothing.
    setShift (0.5);
    selectNote (pad, 1);
    ASSERT_EQ (pad.getSlice().start, -3.5);
    EXPECT_TRUE (pad.isSliceEmpty());
    EXPECT_TRUE (pad.getSelectedMidi (false).sequence.notes.isEmpty());
}

// Nothing is bound yet, so the name is the empty string.
TEST_F (PadSource, the_file_name_is_the_last_component_of_the_loaded_path)
{
    EXPECT_EQ (pad.getMidiFileName(), "");

    load (slicedFile(), "/songs/My Song.mid");
    EXPECT_EQ (pad.getMidiFileName(), "My Song.mid");
    EXPECT_EQ (pad.getMidiFilePath(), "/songs/My Song.mid");

    // A stored path need not be absolute; only its last component is shown.
    pad.midiState->midiPath = "../../x.mid";
    EXPECT_EQ (pad.getMidiFileName(), "x.mid");
}

//==============================================================================
TEST_F (PadSource, a_tempo_factor_of_2_plays_the_slice_in_half_the_beats_and_restamps_its_messages)
{
    // Note 67 (beats 5 to 7) lies 1 to 3 beats into the slice at 4, and a tempo factor of 2 halves
    // that to 0.5 to 1.5. Both timestamps are the new beat positions times 1024.
    load (slicedFile());
    setTempo (2);
    selectNote (pad, 62);    // beats 4 to 8

    const auto selected = pad.getSelectedMidi (false);
    const auto* note67 = [&]() -> const lm::Note*
    {
        for (const auto& n : selected.sequence.notes)
            if (n.noteNumber == 67)
                return &n;
        return nullptr;
    }();

    ASSERT_NE (note67, nullptr);
    EXPECT_EQ (note67->startBeats, 0.5);
    EXPECT_EQ (note67->endBeats, 1.5);
    EXPECT_EQ (note67->noteOn.message.getTimeStamp(), 512.0);
    EXPECT_EQ (note67->noteOff.message.getTimeStamp(), 1536.0);

    // The clip keeps the file's properties.
    EXPECT_EQ (selected.sequence.properties->lengthBeats, 16.0);
    // The clip carries its own properties object, distinct from the edit MIDI's, with the same
    // length of 16.
    EXPECT_NE (selected.sequence.properties, pad.getEditMidi()->sequence.properties);
}

// The notes sounding at beat 4 are 60 (3 to 6) and 64 (4 to 5); 67 starts later and is dropped.
// Each kept note lasts size 4 over tempo 2, which is 2 beats.
TEST_F (PadSource, freeze_keeps_only_the_chord_at_the_slice_start_held_for_size_over_tempo)
{
    load (slicedFile());
    setTempo (2);
    pad.freezeModeEnabled->setValue (1.0f);
    selectNote (pad, 62);

    const auto selected = pad.getSelectedMidi (false);

    juce::Array<int> numbers;
    for (const auto& n : selected.sequence.notes)
    {
        numbers.add (n.noteNumber);
        EXPECT_EQ (n.startBeats, 0.0);
        EXPECT_EQ (n.endBeats, 2.0);
    }

    numbers.sort();
    EXPECT_EQ (numbers, juce::Array<int> ({ 60, 64 }));
}

// Selected note 61 picks beats 0 to 4 and live note 63 picks beats 8 to 12, so the live clip holds
// only 72, moved from 9 to 10 to 1 to 2.
TEST_F (PadSource, the_live_note_and_the_selected_note_choose_their_own_slices)
{
    load (slicedFile());
    selectNote (pad, 61);
    pad.setLastInputMidiMessage (noteOn (63));    // beats 8 to 12

    const auto live = pad.getProcessableMidiTemp();
    ASSERT_EQ (live->sequence.notes.size(), 1);
    EXPECT_EQ (live->sequence.notes[0].noteNumber, 72);
    EXPECT_EQ (positionsOf (live->sequence), (std::vector<std::pair<double, double>> { { 1.0, 2.0 } }));

    // Beats 0 to 4: the note at 0 and the start of the one from 3 to 6.
    const auto selected = pad.getSelectedMidi (false);
    EXPECT_EQ (positionsOf (selected.sequence), (std::vector<std::pair<double, double>> { { 0.0, 1.0 }, { 3.0, 4.0 } }));
}

//==============================================================================
TEST_F (PadSource, whole_file_mode_returns_the_edit_midi_and_leaves_the_rebuild_flag)
{
    // The cache folder named after the test lets it count the temporary files written while it
    // runs.
    pad_test::ScopedCacheFolder cache (currentTestName());
    load (slicedFile());

    // Both flag values are tried to show that whole file mode leaves the flag as it was.
    for (const bool flag : { true, false })
    {
        pad.wholeFileMode = true;
        pad.needsSliceUpdate = flag;

        EXPECT_EQ (pad.getProcessableMidi(), pad.getEditMidi());
        EXPECT_EQ (pad.needsSliceUpdate, flag);
    }

    EXPECT_TRUE (cache.temporaryFiles().isEmpty());
}

TEST_F (PadSource, a_rebuilt_slice_writes_its_cell_file_only_when_asked_and_once_per_change)
{
    pad_test::ScopedCacheFolder cache (currentTestName());
    load (slicedFile());
    selectNote (pad, 62);

    // The first call rebuilds because loading left the flag set. Slice 4 to 8 holds 60 (cut to the
    // slice), 64 and 67, which makes 3 notes.
    const auto* first = pad.getProcessableMidi();
    EXPECT_EQ (first, &pad.processableMidi);
    EXPECT_EQ (first->sequence.notes.size(), 3);
    EXPECT_FALSE (pad.needsSliceUpdate);
    EXPECT_EQ (pad.cellMidiFile.getNumTracks(), 1);
    EXPECT_TRUE (cache.temporaryFiles().isEmpty()) << "the rebuild itself writes no file";

    // The cell file is written only here, on request, not during the rebuild.
    const auto written = pad.getCellTempFile();
    auto files = cache.temporaryFiles();
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (written, files[0]);
    EXPECT_TRUE (isCellFileName (files[0].getFileName())) << files[0].getFileName();
    EXPECT_EQ ((juce::int64) pad.cellMidiBinaryDataSize, files[0].getSize());

    // The file holds the slice the state stores.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (files[0].loadFileAsData (bytes));
    int size = 0;
    // Reads the written file back and re-encodes it to show it matches the stored binary string;
    // the size output is not checked.
    const auto fromFile = lm::MidiFunctions::binaryDataStringFromMidiFile (lm::MidiFileReader::read (files[0]), size);
    EXPECT_EQ (fromFile, pad.cellMidiBinaryDataString);

    // Asked again, or no change: the same file, no new one.
    EXPECT_EQ (pad.getCellTempFile(), written);
    pad.getProcessableMidi();
    EXPECT_EQ (pad.getCellTempFile(), written);
    EXPECT_EQ (cache.temporaryFiles().size(), 1);

    // A parameter change marks the slice stale: one more file, at the next ask.
    pad.changeListenerCallback (nullptr);
    ASSERT_TRUE (pad.needsSliceUpdate);
    pad.getProcessableMidi();
    EXPECT_EQ (cache.temporaryFiles().size(), 1);

    const auto second = pad.getCellTempFile();
    EXPECT_NE (second, written);
    EXPECT_EQ (cache.temporaryFiles().size(), 2);
}

TEST_F (PadSource, a_change_to_an_empty_slice_keeps_the_last_slice_that_had_notes)
{
    pad_test::ScopedCacheFolder cache (currentTestName());
    load (slicedFile());
    selectNote (pad, 62);
    pad.getProcessableMidi();
    const auto cellText = pad.cellMidiBinaryDataString;
    const auto cellFile = pad.getCellTempFile();

    selectNote (pad, 64);    // beats 12 to 16: no note
    // Set by hand so the next call is forced to rebuild. The empty slice at 12 to 16 then leaves
    // the earlier 3-note slice, its file and its stored string in place, yet clears the flag.
    pad.needsSliceUpdate = true;
    const auto* kept = pad.getProcessableMidi();

    EXPECT_EQ (kept->sequence.notes.size(), 3);
    EXPECT_FALSE (pad.needsSliceUpdate);
    EXPECT_EQ (pad.getCellTempFile(), cellFile);
    EXPECT_EQ (cache.temporaryFiles().size(), 1);
    EXPECT_EQ (pad.cellMidiBinaryDataString, cellText);
}

// A pad with no notes rebuilds to nothing and leaves the flag set, so every later call tries
// again, and no file is written.
TEST_F (PadSource, an_empty_pad_keeps_asking_for_a_rebuild)
{
    pad_test::ScopedCacheFolder cache (currentTestName());

    EXPECT_TRUE (pad.getProcessableMidi()->sequence.notes.isEmpty());
    EXPECT_TRUE (pad.needsSliceUpdate);
    EXPECT_TRUE (cache.temporaryFiles().isEmpty());
}

TEST_F (PadSource, a_cell_file_that_cannot_be_written_loses_neither_the_slice_that_plays_nor_the_stored_slice)
{
    // The temporary folder's parent is a plain file, so nothing can be written.
    pad_test::ScopedCacheFolder cache (currentTestName());
    cache.folder.getChildFile ("Larkmoor").replaceWithText ("in the way");

    load (slicedFile());
    selectNote (pad, 62);
    const auto* slice = pad.getProcessableMidi();

    EXPECT_EQ (slice->sequence.notes.size(), 3);
    EXPECT_FALSE (pad.needsSliceUpdate);
    EXPECT_EQ (pad.cellMidiFile.getNumTracks(), 1);

    // Decoding the stored binary string gives the same three notes, so the slice state survives
    // even though no file could be written.
    lm::IndexedNoteSequence stored;
    stored.fromMidiFile (lm::MidiFunctions::midiFileFromBinaryDataString (pad.cellMidiBinaryDataString,
                                                                           pad.cellMidiBinaryDataSize));
    EXPECT_EQ (stored.sequence.notes.size(), 3);

    // A failed write returns a default juce::File.
    EXPECT_EQ (pad.getCellTempFile(), juce::File());
    EXPECT_EQ (pad.getCellTempFile(), juce::File()) << "a later ask tries again and fails alike";
}

//==============================================================================
TEST_F (PadSource, to_default_resets_everything_but_keeps_the_parameter_objects)
{
    pad_test::ScopedCacheFolder cache (currentTestName());
    // A rhythm file is applied first so the test can check that toDefault clears it.
    const auto rhythm = writeMidi (testing_support::freshFolder ("rhythm").getChildFile ("groove.mid"), slicedFile());
    ASSERT_TRUE (pad.applyRhythmMidiPath (rhythm.getFullPathName()));
    load (slicedFile());

    // These pointers are kept to show that toDefault resets values but keeps the same parameter
    // objects.
    const auto size = pad.singleSliceSize;
    const auto freeze = pad.freezeModeEnabled;
    pad.singleSliceSize->setValue (8);
    pad.rhythmSliceTempo->setValue (3);
    pad.freezeModeEnabled->setValue (1);
    pad.channelFilters.parameters[4]->setValue (0);
    pad.name = "60";
    pad.setLastInputMidiMessage (noteOn (70));
    selectNote (pad, 70);
    pad.getProcessableMidi();
    // Cleared by hand so the later check shows that toDefault itself sets the flag again.
    pad.needsSliceUpdate = false;

    pad.toDefault();

    EXPECT_TRUE (pad.rhythmMidiPath.isEmpty());
    EXPECT_TRUE (pad.rhythmMidiBinaryDataString.isEmpty());
    EXPECT_EQ (pad.rhythmMidiBinaryDataSize, 0);
    EXPECT_EQ (pad.rhythmMidiFile.getNumTracks(), 0);
    EXPECT_TRUE (pad.rhythmMidi.sequence.notes.isEmpty());
    EXPECT_EQ (pad.rhythmTempFile, juce::File());
    EXPECT_TRUE (pad.labelName.isEmpty());
    EXPECT_TRUE (pad.name.isEmpty());
    EXPECT_TRUE (pad.cellMidiBinaryDataString.isEmpty());
    EXPECT_TRUE (pad.processableMidi.sequence.notes.isEmpty());
    EXPECT_TRUE (pad.getMidiFilePath().isEmpty());
    EXPECT_TRUE (pad.isEmpty());

    EXPECT_EQ (pad.singleSliceSize, size);
    EXPECT_EQ (pad.freezeModeEnabled, freeze);
    // Defaults after reset: size 4, rhythm tempo 1, freeze off and the channel filter back on.
    EXPECT_EQ (pad.singleSliceSize->getValue(), 4.0f);
    EXPECT_EQ (pad.rhythmSliceTempo->getValue(), 1.0f);
    EXPECT_FALSE (pad.freezeModeEnabled->get());
    EXPECT_TRUE (pad.channelFilters.parameters[4]->get());

    for (auto* message : { &pad.lastInputMidiMessage, &pad.lastInputOnMidiMessage, &pad.lastInputOnMidiMessageTemp })
        EXPECT_TRUE (isNoteOn (message->load(), 1, 1, 102));

    EXPECT_TRUE (pad.needsSliceUpdate);
}

TEST_F (PadSource, a_rhythm_file_that_does_not_load_is_reported_as_a_failure)
{
    pad_test::ScopedCacheFolder cache (currentTestName());
    const auto folder = testing_support::freshFolder ("rhythm-failures");
    const auto notMidi = folder.getChildFile ("text.mid");
    notMidi.replaceWithText ("not a MIDI file");

    // Covers a missing file, a folder, a text file with a .mid name and a relative path. Each one
    // fails but is still stored as the rhythm path, with no tracks and no notes.
    for (const auto& path : { folder.getChildFile ("missing.mid").getFullPathName(),
                              folder.getFullPathName(),
                              notMidi.getFullPathName(),
                              juce::String ("relative/groove.mid") })
    {
        SCOPED_TRACE (path);
        EXPECT_FALSE (pad.applyRhythmMidiPath (path));
        EXPECT_EQ (pad.rhythmMidiPath, path);
        EXPECT_EQ (pad.rhythmMidiFile.getNumTracks(), 0);
        EXPECT_TRUE (pad.rhythmMidi.sequence.notes.isEmpty());
    }

    // The label still comes from the file name without its extension, even when loading fails.
    EXPECT_FALSE (pad.applyRhythmMidiPath (folder.getChildFile ("missing.mid").getFullPathName()));
    EXPECT_EQ (pad.labelName, "missing");
}

TEST_F (PadSource, a_rhythm_file_is_loaded_labelled_and_copied_to_the_temporary_folder)
{
    pad_test::ScopedCacheFolder cache (currentTestName());
    const auto rhythm = writeMidi (testing_support::freshFolder ("rhythm-ok").getChildFile ("groove.mid"), slicedFile());

    EXPECT_TRUE (pad.applyRhythmMidiPath (rhythm.getFullPathName()));

    EXPECT_EQ (pad.labelName, "groove");
    // All 5 notes of the file are loaded as rhythm.
    EXPECT_EQ (pad.rhythmMidi.sequence.notes.size(), 5);
    EXPECT_GT (pad.rhythmMidiBinaryDataSize, 0);
    EXPECT_TRUE (pad.rhythmTempFile.existsAsFile());
    EXPECT_TRUE (pad.rhythmTempFile.getFileName().startsWith ("chord Midi"));
    EXPECT_EQ (pad.rhythmTempFile.getParentDirectory(), lm::ProductFolders::getTemporaryFolder());

    // The rhythm MIDI is not the pad's file and changes no slice.
    EXPECT_TRUE (pad.isEmpty());
}

// Both pads are bound to one state object; toDefault gives this pad a fresh state and leaves the
// shared one, with its path, data and 5 notes, unchanged for the other pad.
TEST_F (PadSource, to_default_on_a_pad_leaves_the_file_state_it_shared_with_another_pad)
{
    lm::SingleMidiSamplerSource other { mapping };
    const auto shared = stateOf (slicedFile(), "/songs/shared.mid");
    bindState (pad, shared);
    bindState (other, shared);
    const auto text = shared->midiBinaryDataString;

    pad.toDefault();

    EXPECT_EQ (other.midiState, shared);
    EXPECT_EQ (shared->midiPath, "/songs/shared.mid");
    EXPECT_EQ (shared->midiBinaryDataString, text);
    EXPECT_EQ (shared->notes.sequence.notes.size(), 5);
    EXPECT_FALSE (other.isEmpty());

    EXPECT_NE (pad.midiState, shared);
    EXPECT_TRUE (pad.isEmpty());
}

TEST_F (PadSource, a_listened_parameter_marks_the_slice_stale_and_tells_listeners)
{
    // Counts how often the pad broadcasts a change.
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
        int calls = 0;
    } counter;

    pad.addChangeListener (&counter);
    pad.needsSliceUpdate = false;

    pad.singleSliceTempo->setValue (2.0f);
    // Flushes the pending change messages of the parameter and then of the pad, so both hops
    // finish inside the test without a message loop.
    pad.singleSliceTempo->dispatchPendingMessages();
    pad.dispatchPendingMessages();

    EXPECT_TRUE (pad.needsSliceUpdate);
    EXPECT_EQ (counter.calls, 1);

    // Loop X is not listened to.
    pad.needsSliceUpdate = false;
    // Loop X is changed and flushed the same way to show that it leaves the flag cleared.
    pad.singleSliceLoopX->setValue (3.0f);
    pad.singleSliceLoopX->dispatchPendingMessages();
    EXPECT_FALSE (pad.needsSliceUpdate);

    // The counter dies at the end of this body while the pad lives on in the fixture, so it must
    // be removed first.
    pad.removeChangeListener (&counter);
}

TEST_F (PadSource, a_parameter_replaced_by_construction_no_longer_calls_back)
{
    auto old = pad.singleSliceSize;
    // toConstruct builds new parameter objects, and the old one must stop reaching the pad.
    pad.toConstruct();
    ASSERT_NE (pad.singleSliceSize, old);

    pad.needsSliceUpdate = false;
    old->setValue (9.0f);
    old->dispatchPendingMessages();
    EXPECT_FALSE (pad.needsSliceUpdate);
}

//==============================================================================
TEST (AtomicShortMessage, keeps_short_messages_whole_and_ignores_long_ones)
{
    // Holds one MIDI message, which a writer thread stores and a reader thread loads.
    lm::AtomicShortMessage holder (noteOn (1, 102));

    // Messages of one, two and three bytes (clock, program change, controller, note-on) must come
    // back byte for byte.
    for (const auto& m : { juce::MidiMessage (0xf8), juce::MidiMessage::programChange (3, 9),
                           juce::MidiMessage::controllerEvent (2, 7, 99), noteOn (64, 1, 16) })
    {
        holder.store (m);
        const auto back = holder.load();
        ASSERT_EQ (back.getRawDataSize(), m.getRawDataSize());
        EXPECT_EQ (0, memcmp (back.getRawData(), m.getRawData(), (size_t) m.getRawDataSize()));
    }

    EXPECT_EQ (holder.getNoteNumber(), 64);

    const juce::uint8 sysex[] { 0xf0, 1, 2, 3, 0xf7 };
    // A 5-byte sysex is ignored, so the note number stays at 64.
    holder.store (juce::MidiMessage (sysex, 5));
    EXPECT_EQ (holder.getNoteNumber(), 64);

    // A clock message has no data byte, so the note number reads 0.
    holder.store (juce::MidiMessage (0xf8));
    EXPECT_EQ (holder.getNoteNumber(), 0);
}

TEST (AtomicShortMessage, set_note_number_changes_only_note_messages_and_keeps_seven_bits)
{
    lm::AtomicShortMessage holder (noteOn (1, 102));
    // Only the low 7 bits are kept: 200 & 127 is 72, and the velocity is left as it was.
    holder.setNoteNumber (200);
    EXPECT_EQ (holder.getNoteNumber(), 200 & 127);
    EXPECT_EQ (holder.load().getVelocity(), 102);

    // On a controller message setNoteNumber does nothing, and getNoteNumber returns the second
    // byte, the controller number 7.
    holder.store (juce::MidiMessage::controllerEvent (1, 7, 10));
    holder.setNoteNumber (60);
    EXPECT_EQ (holder.getNoteNumber(), 7);
}

TEST (AtomicShortMessage, a_reader_never_sees_a_mix_of_two_messages)
{
    lm::AtomicShortMessage holder (noteOn (10, 20));
    std::atomic<bool> done { false };

    // The writer alternates a note-on (0x90, 10, 20) and a controller on channel 5 (0xb4, 90, 110)
    // 200000 times.
    std::thread writer ([&]
    {
        for (int i = 0; i < 200000; ++i)
            holder.store ((i & 1) != 0 ? noteOn (10, 20) : juce::MidiMessage::controllerEvent (5, 90, 110));
        done = true;
    });

    int mixed = 0;
    while (! done)
    {
        const auto m = holder.load();
        const auto* b = m.getRawData();
        // A load that matches neither whole message counts as torn.
        const bool first = b[0] == 0x90 && b[1] == 10 && b[2] == 20;
        const bool second = b[0] == 0xb4 && b[1] == 90 && b[2] == 110;
        mixed += (first || second) ? 0 : 1;
    }

    writer.join();
    EXPECT_EQ (mixed, 0);
}

TEST (SliceIndexList, holds_at_most_its_capacity_and_adds_each_value_once_on_request)
{
    lm::SliceIndexList list;
    EXPECT_TRUE (list.isEmpty());
    // Reading an empty list at index 0 gives 0.
    EXPECT_EQ (list[0], 0);

    for (int i = 0; i < lm::SliceIndexList::capacity; ++i)
        EXPECT_TRUE (list.add (i));

    EXPECT_FALSE (list.add (999));
    EXPECT_EQ (list.size(), lm::SliceIndexList::capacity);
    // Index 127 holds 127, and an index past the filled entries reads 0.
    EXPECT_EQ (list[127], 127);
    EXPECT_EQ (list[128], 0);

    list.clear();
    // addIfNotAlreadyThere returns true for the duplicate as well, but the list keeps one entry.
    EXPECT_TRUE (list.addIfNotAlreadyThere (5));
    EXPECT_TRUE (list.addIfNotAlreadyThere (5));
    EXPECT_EQ (list.size(), 1);
}

} // namespace slice_source_tests

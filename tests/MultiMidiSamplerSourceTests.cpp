/*
 * Tests a multi-pad MIDI sampler source that lays the pads' slices out on one combined time line,
 * grouped by the trigger note of each mapping slot, and picks a slice range from the live input
 * note. The CombinedSource fixture builds and constructs a source, writes tiny MIDI files into a
 * per-test folder, loads them through the pad bank and sets each pad's slice. Tests then read the
 * laid-out notes through getProcessableMidi and the per-slot ranges through sliceRanges. Other
 * tests cover pad mode input routing, resets, the global parameters, folder creation under the XDG
 * folders, note byte masking, change forwarding and the pad lookup during playback blocks.
 */
#include "PadSourceTestSupport.h"

#include <algorithm>
#include <climits>
#include <tuple>
#include <vector>

namespace multi_midi_sampler_source_tests
{

using namespace pad_test;

namespace
{

using PlacedNote = std::tuple<int, double, double>; // note number, start beat, end beat

// The folder models add every mounted volume; tests must not see the machine's.
struct NoVolumes
{
    // Declared as the fixture's first member, so the volume list is emptied before the folder and
    // source members are built and is restored only after they are gone.
    NoVolumes()  { lm::ProductFolders::setVolumeParents ({}); }
    ~NoVolumes() { lm::ProductFolders::useDefaultVolumeParents(); }
};

// A live combined source as the engine sets it up, with pads loaded from tiny
// files written into a folder of the test.
class CombinedSource : public ::testing::Test
{
protected:
    // Each test gets its own folder named after it, so pad files of different tests never share a
    // path. toConstruct runs before any test touches the pad bank or the mapping.
    void SetUp() override
    {
        folder = testing_support::freshFolder ("combined-" + currentTestName());
        source = std::make_unique<lm::MultiMidiSamplerSource> ("Morvix2");
        source->toConstruct();
    }

    void TearDown() override
    {
        // Destroys the source here, before the fixture's members go, while the volume list is
        // still empty.
        source.reset();
    }

    // A missing pad only records a failure here, so callers pass indices inside the 128-pad bank.
    lm::MidiSamplerSource& pad (int index)
    {
        auto* p = source->padBank.getPad (index);
        EXPECT_NE (p, nullptr);
        return *p;
    }

    // Loads the file into the pad through the pad bank and makes its current
    // slice the first one: [0, size).
    void load (int index, const juce::MidiFile& file, float size = 4.0f, float tempo = 1.0f, float loops = 1.0f)
    {
        // Each pad gets its own file, pad<index>.mid, so two loaded pads never point at one path.
        const auto path = writeMidi (folder.getChildFile ("pad" + juce::String (index) + ".mid"), file).getFullPathName();
        source->padBank.applyMidiPath (index, path, nullptr);
        // The slice is set after the file is applied so the slicer works on the loaded notes.
        setSlice (index, size, tempo, loops);
    }

    // Size is in beats, tempo divides the length and loops repeats it: size 2, tempo 1, loops 2
    // makes a 4-beat member, and size 4 with tempo 2 makes a 2-beat one. needsSliceUpdate is
    // raised last so the next getProcessableMidi rebuilds with all three values in place.
    void setSlice (int index, float size, float tempo, float loops)
    {
        auto& p = pad (index);
        p.singleSliceSize->setValue (size);
        p.singleSliceTempo->setValue (tempo);
        p.singleSliceLoopX->setValue (loops);
        p.updateSlicer();
        selectNote (p, 1);
        p.needsSliceUpdate = true;
    }

    // Every slot triggers on 128 (no note), except the given slot -> trigger pairs.
    void setTriggers (std::initializer_list<std::pair<int, int>> triggers)
    {
        // By default slot n triggers on note n; clearing every slot first means only the listed
        // slots form groups, and 128 lies outside the note range 0..127.
        for (auto& slot : source->mapping.slots)
            slot.midiTrigger = 128;

        // getSlot returns a pointer, so every listed slot must exist in the mapping, which has 120
        // slots by default.
        for (const auto& [slot, trigger] : triggers)
            source->mapping.getSlot (slot)->midiTrigger = trigger;
    }

    // getProcessableMidi rebuilds the time line when a pad flagged needsSliceUpdate, so reading it
    // here also triggers the layout.
    std::vector<PlacedNote> timeLine()
    {
        std::vector<PlacedNote> result;

        for (const auto& note : source->getProcessableMidi()->sequence.notes)
            result.emplace_back (note.noteNumber, note.startBeats, note.endBeats);

        // Sorting by note number, then start, then end makes the expected lists independent of the
        // order the source adds notes.
        std::sort (result.begin(), result.end());
        return result;
    }

    // The ranges as (slot, start, end) for every slot that has one.
    std::vector<std::tuple<int, double, double>> rangesWithGroups() const
    {
        std::vector<std::tuple<int, double, double>> result;

        // sliceRanges is indexed by slot; slots with a none range are left out, so only slots in a
        // group with content appear.
        for (int slot = 0; slot < (int) source->sliceRanges.size(); ++slot)
            if (const auto range = source->sliceRanges[(size_t) slot]; ! range.isNone())
                result.emplace_back (slot, range.start, range.end);

        return result;
    }

    void play (int note)
    {
        // Goes through the same entry point as live input, so in pad mode the note is routed to
        // the edited pad.
        source->setLastInputMidiMessage (noteOn (note));
    }

    NoVolumes noVolumes;
    juce::File folder;
    std::unique_ptr<lm::MultiMidiSamplerSource> source;
};

// Copies the list into a vector so EXPECT_EQ can compare and print it.
std::vector<int> toVector (const lm::SliceIndexList& list)
{
    return { list.begin(), list.end() };
}

bool isNone (lm::SliceRange range)
{
    return range.isNone();
}

} // namespace

//==============================================================================
TEST_F (CombinedSource, a_new_source_is_in_combined_mode_with_the_default_mapping_and_no_ranges)
{
    EXPECT_TRUE (source->isCombinedMode.load());
    EXPECT_EQ (source->stateIndex.load(), 0);
    EXPECT_EQ (source->previewedPadIndex.load(), -1);
    EXPECT_EQ (source->gridSourcePad, -1);
    EXPECT_EQ (source->gridTargetPad, -1);
    EXPECT_EQ (source->globalTabIndex, 0);
    EXPECT_EQ (source->editTabIndex, 0);
    EXPECT_EQ (source->gridLowestVisibleKey, 0);
    EXPECT_EQ (source->presetNameInState, "Untitled");
    EXPECT_EQ (source->mappingPresetNameInState, "Untitled");
    EXPECT_EQ (source->xmlRootTag, "Morvix2");
    EXPECT_EQ (source->editedPadSource, nullptr);
    EXPECT_EQ (source->padBank.pads.size(), 128);

    // The mapping has 120 slots, fewer than the 128 pads, and its last slot triggers on its own
    // index.
    ASSERT_EQ (source->mapping.size(), 120);
    EXPECT_EQ (source->mapping.getSlot (119)->midiTrigger, 119);

    // No layout has run yet, so every slot's range is none.
    for (const auto range : source->sliceRanges)
        EXPECT_TRUE (range.isNone());

    const auto& position = source->lastPositionInfo;
    // Before any host position arrives the source assumes 120 bpm in 4/4, stopped.
    EXPECT_EQ (position.getBpm().orFallback (0.0), 120.0);
    EXPECT_EQ (position.getTimeSignature()->numerator, 4);
    EXPECT_EQ (position.getTimeSignature()->denominator, 4);
    EXPECT_FALSE (position.getIsPlaying());

    EXPECT_TRUE (source->isMulti());
    EXPECT_FALSE (source->isSingle() || source->isMixed() || source->isScale());
    EXPECT_EQ (source->getCodeDoc(), &source->codeDocument);
    EXPECT_TRUE (source->getMidiFilePath().isEmpty());
}

//==============================================================================
TEST_F (CombinedSource, each_trigger_note_is_a_group_and_the_next_group_starts_where_the_last_one_ended)
{
    // Both files use the default 4-beat slice. Pad 0's group takes beats 0..4, so pad 1's group
    // starts at 4 and its note at beat 1..2 lands at 5..6.
    load (0, fileOf (4, { { 60, 0, 1 } }));
    load (1, fileOf (4, { { 62, 1, 2 } }));

    EXPECT_EQ (timeLine(), (std::vector<PlacedNote> { { 60, 0, 1 }, { 62, 5, 6 } }));
    EXPECT_EQ (rangesWithGroups(), (std::vector<std::tuple<int, double, double>> { { 0, 0, 4 }, { 1, 4, 8 } }));
    // The whole length is the sum of both groups: 4 + 4 = 8 beats.
    EXPECT_EQ (source->getEditMidi()->sequence.properties->lengthBeats, 8.0);
    // Each pad is named after the trigger note of its slot, here its own index.
    EXPECT_EQ (pad (0).name, "0");
    EXPECT_EQ (pad (1).name, "1");
}

TEST_F (CombinedSource, slots_on_one_trigger_start_together_and_share_the_range_of_the_longest_member)
{
    // Slots 3 and 7 share trigger 60 and slot 10 alone uses 61.
    setTriggers ({ { 3, 60 }, { 7, 60 }, { 10, 61 } });

    // Pad 3 plays its 2-beat slice twice, pad 7 its 1-beat slice once; the
    // note from beat 2 lies outside pad 3's slice.
    load (3, fileOf (4, { { 48, 0, 1 }, { 50, 2, 3 } }), 2.0f, 1.0f, 2.0f);
    load (7, fileOf (4, { { 72, 0, 0.5 } }), 1.0f);
    load (10, fileOf (4, { { 36, 0, 1 } }));

    // Group 60 lasts as long as its longest member: pad 3 is 2 beats looped twice, so 4 beats,
    // against pad 7's 1 beat. Group 61 therefore starts at 4 and pad 10's note 0..1 becomes 4..5;
    // pad 3's note 48 appears at 0 and again at 2.
    EXPECT_EQ (timeLine(), (std::vector<PlacedNote> { { 36, 4, 5 }, { 48, 0, 1 }, { 48, 2, 3 }, { 72, 0, 0.5 } }));
    EXPECT_EQ (rangesWithGroups(), (std::vector<std::tuple<int, double, double>> { { 3, 0, 4 }, { 7, 0, 4 }, { 10, 4, 8 } }));
    EXPECT_EQ (pad (3).name, "60");
    EXPECT_EQ (pad (7).name, "60");
    EXPECT_EQ (pad (10).name, "61");
}

TEST_F (CombinedSource, a_tempo_factor_of_2_halves_a_members_length_and_its_notes)
{
    load (0, fileOf (4, { { 60, 2, 3 } }), 4.0f, 2.0f);
    load (1, fileOf (4, { { 62, 0, 1 } }));

    // The 4-beat slice at tempo 2 lasts 2 beats, so the note at 2..3 moves to 1..1.5 and pad 1's
    // group starts at beat 2, putting its note 0..1 at 2..3.
    EXPECT_EQ (timeLine(), (std::vector<PlacedNote> { { 60, 1, 1.5 }, { 62, 2, 3 } }));
    EXPECT_EQ (rangesWithGroups(), (std::vector<std::tuple<int, double, double>> { { 0, 0, 2 }, { 1, 2, 6 } }));
}

TEST_F (CombinedSource, an_empty_pad_shares_its_groups_range_but_a_group_of_empty_pads_gets_none)
{
    // Slots 2 and 3 share trigger 30, while slot 1's trigger 20 has only the empty pad 1.
    setTriggers ({ { 0, 10 }, { 1, 20 }, { 2, 30 }, { 3, 30 } });
    load (0, fileOf (4, { { 60, 0, 1 } }));
    load (2, fileOf (4, { { 64, 0, 1 } }));

    // The empty group 20 takes no time, so group 30 starts at 4 where group 10 ended.
    EXPECT_EQ (timeLine(), (std::vector<PlacedNote> { { 60, 0, 1 }, { 64, 4, 5 } }));
    EXPECT_EQ (rangesWithGroups(), (std::vector<std::tuple<int, double, double>> { { 0, 0, 4 }, { 2, 4, 8 }, { 3, 4, 8 } }));
    // A pad in a group with no content gets no name.
    EXPECT_TRUE (pad (1).name.isEmpty());
}

TEST_F (CombinedSource, a_pads_transposition_and_filters_apply_to_its_notes_on_the_time_line)
{
    load (0, fileOf (4, { { 60, 0, 1, 1 }, { 64, 1, 2, 2 } }));
    // 2.7 semitones moves note 60 to 62, so the fraction is dropped rather than rounded.
    pad (0).singleTransposeSemitones->setValue (2.7f);
    // Switching filter parameter 1 off removes the second note; the fourth value of each note is
    // what the filter tests.
    pad (0).channelFilters.parameters[1]->setValue (0.0f);

    EXPECT_EQ (timeLine(), (std::vector<PlacedNote> { { 62, 0, 1 } }));
}

TEST_F (CombinedSource, a_pads_freeze_holds_only_its_own_looped_notes_and_leaves_earlier_members_alone)
{
    // Both slots trigger on note 0, so pads 0 and 1 share one group.
    setTriggers ({ { 0, 0 }, { 1, 0 } });
    load (0, fileOf (4, { { 60, 0, 1 }, { 64, 2, 3 } }));
    load (1, fileOf (4, { { 62, 0, 1 }, { 67, 1, 2 } }), 2.0f, 1.0f, 2.0f);
    pad (1).freezeModeEnabled->setValue (1.0f);

    // Pad 1's chord at its slice start is held over both loops; pad 0, laid
    // out first in the same group, keeps its notes as they are.
    EXPECT_EQ (timeLine(), (std::vector<PlacedNote> { { 60, 0, 1 }, { 62, 0, 4 }, { 64, 2, 3 } }));
    EXPECT_EQ (rangesWithGroups(), (std::vector<std::tuple<int, double, double>> { { 0, 0, 4 }, { 1, 0, 4 } }));
}

TEST_F (CombinedSource, the_combined_freeze_repeats_the_chord_at_each_members_slice_start)
{
    load (0, fileOf (4, { { 60, 0, 1 }, { 64, 2, 3 } }), 4.0f, 1.0f, 2.0f);
    // Freeze is switched on for the whole source here, not for a pad.
    source->freezeModeEnabled->setValue (1.0f);

    // Pad 0's 4-beat slice looped twice gives 8 beats; the chord at its slice start, note 60, is
    // held 4 beats from each loop start, and note 64 is dropped.
    EXPECT_EQ (timeLine(), (std::vector<PlacedNote> { { 60, 0, 4 }, { 60, 4, 8 } }));
    EXPECT_EQ (rangesWithGroups(), (std::vector<std::tuple<int, double, double>> { { 0, 0, 8 } }));
}

TEST_F (CombinedSource, a_mapping_with_fewer_slots_than_pads_lays_out_and_selects_only_its_slots)
{
    load (0, fileOf (4, { { 60, 0, 1 } }));
    load (1, fileOf (4, { { 62, 0, 1 } }));
    load (4, fileOf (4, { { 64, 0, 1 } }));
    // Leaves only slots 0..2; removeRange limits the count to the slots that exist.
    source->mapping.slots.removeRange (3, 1000);

    // Pad 2 has no file and pad 4 has no slot any more, so only pads 0 and 1 form groups.
    EXPECT_EQ (timeLine(), (std::vector<PlacedNote> { { 60, 0, 1 }, { 62, 4, 5 } }));
    EXPECT_EQ (rangesWithGroups(), (std::vector<std::tuple<int, double, double>> { { 0, 0, 4 }, { 1, 4, 8 } }));

    // Note 4 triggers no remaining slot, so nothing is selected and the slice is none.
    play (4);
    EXPECT_TRUE (source->getSelectedSliceIndices (true).isEmpty());
    EXPECT_TRUE (isNone (source->getSlice()));

    // With no slots at all nothing is laid out and every range is gone.
    source->mapping.slots.clear();

    EXPECT_TRUE (timeLine().empty());
    EXPECT_TRUE (rangesWithGroups().empty());
    EXPECT_TRUE (isNone (source->getSlice()));
}

//==============================================================================
struct ShiftCase
{
    // Names the instantiated test case.
    const char* what;
    int slot;
    // Added to the slot's index to give the index whose group the note plays.
    int indexShift;
    int note;
    std::vector<int> indices;
    double start, end;   // -1, -1: no range
};

class CombinedSelection : public CombinedSource,
                          public ::testing::WithParamInterface<ShiftCase> {};

// Pads 0, 1, 2 and 5 give groups at (0, 4), (4, 8), (8, 12) and (12, 16).
TEST_P (CombinedSelection, a_note_plays_the_group_of_its_first_slot_moved_by_the_slots_index_shift)
{
    // Pads 3 and 4 stay empty, so slots 3 and 4 have no group while pad 5's group follows pad 2's.
    const auto c = GetParam();

    for (const auto index : { 0, 1, 2, 5 })
        load (index, fileOf (4, { { 60, 0, 1 } }));

    // The shift only applies when the slot exists in the mapping.
    if (auto* slot = source->mapping.getSlot (c.slot))
        slot->indexShift = c.indexShift;

    // Builds the layout first so sliceRanges exist before the note selects a group.
    source->getProcessableMidi();
    play (c.note);

    EXPECT_EQ (toVector (source->getSelectedSliceIndices (true)), c.indices);

    // The selected range is reported the same way by both getSlice and getSliceTemp.
    for (const auto range : { source->getSlice(), source->getSliceTemp() })
    {
        EXPECT_EQ (range.start, c.start);
        EXPECT_EQ (range.end, c.end);
    }
}

// Traced cases: slot 0 shifted by 5 gives index 5 and pad 5's range 12..16. Slot 2 plus 128 gives
// index 130, which plays slot 2's range 8..12 while the reported index stays 130. Slot 1 plus 127
// gives 128, playing slot 0's range 0..4. Slot 1 plus INT_MAX is reported as 0 with range 0..4.
// Negative indices (-1 and 1 + INT_MIN) give none. Slot 3 is selected but has no range. No slot
// triggers on note 125, so nothing is selected.
INSTANTIATE_TEST_SUITE_P (Shifts, CombinedSelection, ::testing::Values (
    ShiftCase { "no_shift",                      0, 0,       0,   { 0 },           0, 4 },
    ShiftCase { "shift_5_selects_slot_5",        0, 5,       0,   { 5 },           12, 16 },
    ShiftCase { "shift_to_minus_1_gives_none",   0, -1,      0,   { -1 },          -1, -1 },
    ShiftCase { "index_130_wraps_to_slot_2",     2, 128,     2,   { 130 },         8, 12 },
    ShiftCase { "index_128_wraps_to_slot_0",     1, 127,     1,   { 128 },         0, 4 },
    ShiftCase { "shift_past_the_int_limit_wraps",1, INT_MAX, 1,   { 0 },           0, 4 },
    ShiftCase { "shift_to_the_int_minimum",      1, INT_MIN, 1,   { 1 + INT_MIN }, -1, -1 },
    ShiftCase { "slot_without_a_group",          3, 0,       3,   { 3 },           -1, -1 },
    ShiftCase { "note_no_slot_triggers_on",      0, 0,       125, {},              -1, -1 }),
    [] (const auto& info) { return std::string (info.param.what); });

TEST_F (CombinedSource, every_slot_on_the_note_adds_its_shifted_index_once_disabled_slots_included)
{
    // Slots 0, 7 and 9 all trigger on note 7.
    setTriggers ({ { 0, 7 }, { 7, 7 }, { 9, 7 } });
    source->mapping.getSlot (0)->indexShift = 7;
    source->mapping.getSlot (9)->indexShift = 1;
    source->mapping.getSlot (9)->enabled = false;

    // Slot 0 shifted by 7 and slot 7 unshifted both give index 7, which is kept once; disabled
    // slot 9 shifted by 1 still adds 10.
    play (7);

    EXPECT_EQ (toVector (source->getSelectedSliceIndices (false)), (std::vector<int> { 7, 10 }));
}

TEST_F (CombinedSource, before_any_note_the_live_note_1_selects_slot_1s_group_or_none)
{
    load (0, fileOf (4, { { 60, 0, 1 } }));
    // Before any input the live note is 1, so slot 1 is selected even though pad 1 has no group
    // yet.
    source->getProcessableMidi();

    EXPECT_EQ (toVector (source->getSelectedSliceIndices (true)), (std::vector<int> { 1 }));
    EXPECT_TRUE (isNone (source->getSlice()));

    // Once pad 1 has content, the same live note plays its group at 4..8 after the rebuild.
    load (1, fileOf (4, { { 62, 0, 1 } }));
    source->getProcessableMidi();

    EXPECT_EQ (source->getSlice().start, 4.0);
    EXPECT_EQ (source->getSlice().end, 8.0);
}

//==============================================================================
TEST_F (CombinedSource, in_pad_mode_the_edited_pad_records_the_input_and_its_live_note_selects)
{
    // Pad mode with pad 4 as the edited pad; input then goes to that pad.
    source->stateIndex = 4;
    source->isCombinedMode = false;

    play (50);

    // The note-on reaches the pad's recorded message and its temp live note, and the source's own
    // temp live note too. The non-temp live notes of both still hold note 1.
    EXPECT_EQ (pad (4).lastInputMidiMessage.getNoteNumber(), 50);
    EXPECT_EQ (pad (4).lastInputOnMidiMessageTemp.getNoteNumber(), 50);
    EXPECT_EQ (pad (4).lastInputOnMidiMessage.getNoteNumber(), 1);
    EXPECT_EQ (source->lastInputOnMidiMessageTemp.getNoteNumber(), 50);
    EXPECT_EQ (source->lastInputOnMidiMessage.getNoteNumber(), 1);

    // A note-off is recorded but does not become the live note.
    source->setLastInputMidiMessage (juce::MidiMessage::noteOff (1, 70));
    EXPECT_EQ (pad (4).lastInputMidiMessage.getNoteNumber(), 70);
    EXPECT_EQ (pad (4).lastInputOnMidiMessageTemp.getNoteNumber(), 50);

    // The selection follows the edited pad's live note, not the own one.
    source->lastInputOnMidiMessageTemp.store (noteOn (30));
    EXPECT_EQ (toVector (source->getSelectedSliceIndices (true)), (std::vector<int> { 50 }));

    // Back in combined mode the input stays with the source, so pad 4 keeps 50 and the selection
    // follows note 20.
    source->isCombinedMode = true;
    play (20);

    EXPECT_EQ (pad (4).lastInputOnMidiMessageTemp.getNoteNumber(), 50);
    EXPECT_EQ (toVector (source->getSelectedSliceIndices (true)), (std::vector<int> { 20 }));
    // Resolving the edited pad also stores it in editedPadSource, even in combined mode.
    EXPECT_EQ (source->resolveEditedPad(), &pad (4));
    EXPECT_EQ (source->editedPadSource, &pad (4));
}

TEST_F (CombinedSource, a_state_index_outside_the_bank_means_no_edited_pad_and_the_own_notes)
{
    load (0, fileOf (4, { { 60, 0, 1 } }));

    // Indices past the bank's end and negative ones, including INT_MIN, all resolve to no pad.
    for (const auto index : { 200, 128, -1, INT_MIN })
    {
        source->stateIndex = index;
        source->isCombinedMode = false;

        EXPECT_EQ (source->resolveEditedPad(), nullptr);
        EXPECT_EQ (source->editedPadSource, nullptr);

        // With no edited pad the source records the note itself; slot 40 has no group, so the
        // slice is none.
        play (40);

        EXPECT_EQ (source->lastInputOnMidiMessageTemp.getNoteNumber(), 40);
        EXPECT_EQ (toVector (source->getSelectedSliceIndices (true)), (std::vector<int> { 40 }));
        EXPECT_TRUE (isNone (source->getSlice()));

        // Resetting with no edited pad leaves pad 0's notes, as the check after the loop shows.
        source->resetCurrentState();
    }

    // No pad received any of the notes, so every pad keeps live note 1.
    for (auto* p : source->padBank.pads)
        EXPECT_EQ (p->lastInputOnMidiMessageTemp.getNoteNumber(), 1);

    EXPECT_FALSE (pad (0).getEditMidi()->sequence.notes.isEmpty());
}

//==============================================================================
TEST_F (CombinedSource, to_default_resets_the_pads_but_keeps_the_globals_the_mapping_and_the_selection)
{
    load (0, fileOf (4, { { 60, 0, 1 } }));
    load (3, fileOf (4, { { 62, 0, 1 } }));
    source->customSampleRate->setValue (48000.0f);
    source->useChannelSum->setValue (1.0f);
    source->singleSliceTempo->setValue (2.0f);
    source->mapping.getSlot (5)->midiTrigger = 77;
    source->stateIndex = 3;
    source->isCombinedMode = false;
    source->gridLowestVisibleKey = 24;
    source->presetNameInState = "Mine";
    source->trackFilters.parameters[0]->setValue (0.0f);

    // The globals, the mapping, the edited pad index, the mode, the grid key and the preset name
    // are kept; the pads, their cache and the source's track filters are reset.
    source->toDefault();

    EXPECT_TRUE (pad (0).getMidiFilePath().isEmpty());
    EXPECT_TRUE (pad (3).getEditMidi()->sequence.notes.isEmpty());
    EXPECT_EQ (source->padBank.getNumCachedStates(), 0);
    // The track filter switched off above is on again after the reset.
    EXPECT_TRUE (source->trackFilters.parameters[0]->get());

    EXPECT_EQ (source->customSampleRate->getValue(), 48000.0f);
    EXPECT_TRUE (source->useChannelSum->get());
    EXPECT_EQ (source->singleSliceTempo->getValue(), 2.0f);
    EXPECT_EQ (source->mapping.getSlot (5)->midiTrigger, 77);
    EXPECT_EQ (source->stateIndex.load(), 3);
    EXPECT_FALSE (source->isCombinedMode.load());
    EXPECT_EQ (source->gridLowestVisibleKey, 24);
    EXPECT_EQ (source->presetNameInState, "Mine");
}

TEST_F (CombinedSource, resetting_the_current_state_empties_only_the_edited_pad)
{
    // Both pads load one shared file, so they use one cached state under its path.
    const auto file = writeMidi (folder.getChildFile ("shared.mid"), fileOf (4, { { 60, 0, 1 } }));
    source->padBank.applyMidiPath (2, file.getFullPathName(), nullptr);
    source->padBank.applyMidiPath (3, file.getFullPathName(), nullptr);
    source->stateIndex = 2;

    // Only pad 2, the edited pad, is emptied; pad 3 keeps its file and notes and the cache still
    // holds the shared path.
    source->resetCurrentState();

    EXPECT_EQ (source->editedPadSource, &pad (2));
    EXPECT_TRUE (pad (2).getEditMidi()->sequence.notes.isEmpty());
    EXPECT_TRUE (pad (2).getMidiFilePath().isEmpty());
    EXPECT_EQ (pad (3).getMidiFilePath(), file.getFullPathName());
    EXPECT_EQ (pad (3).getEditMidi()->sequence.notes.size(), 1);
    EXPECT_NE (source->padBank.getCachedState (file.getFullPathName()), nullptr);
}

//==============================================================================
struct GlobalCase
{
    const char* identifier;
    const char* name;
    bool isFloat;
    // Bounds and step in real units; an interval of 0 means a continuous range.
    float start, end, interval;
    float defaultValue;
};

TEST_F (CombinedSource, the_ten_global_parameters_have_their_identifiers_names_ranges_and_defaults)
{
    // The bool entries carry no range, and their defaults are written as 0 or 1. Only the pad
    // shift has a step of 1.
    const GlobalCase cases[] = {
        { "customSampleRate",    "Custom Sample Rate",     true,  5.0f, 100000000.0f, 0.0f, 44100.0f },
        { "useCustomSampleRate", "Use Custom Sample Rate", false, 0, 0, 0, 0.0f },
        { "customBaseTempo",     "Custom Base Tempo",      true,  5.0f, 990.0f, 0.0f, 120.0f },
        { "useCustomBaseTempo",  "Use Custom Base Tempo",  false, 0, 0, 0, 0.0f },
        { "useChannelSum",       "Sum to Midi Channel 1",  false, 0, 0, 0, 0.0f },
        { "useInternalSound",    "Use Internal Sound",     false, 0, 0, 0, 1.0f },
        { "TransposePadBinding", "Shift Pads",             true,  -48.0f, 48.0f, 1.0f, 0.0f },
        { "useInputVelocity",    "Use Input Velocity",     false, 0, 0, 0, 1.0f },
        { "useOriginalVelocity", "Use Original Velocity",  false, 0, 0, 0, 0.0f },
        { "showMidiView",        "Show the MidiView",      false, 0, 0, 0, 0.0f },
    };

    const std::vector<juce::AudioProcessorParameterWithID*> parameters {
        source->customSampleRate.get(), source->useCustomSampleRate.get(), source->customBaseTempo.get(),
        source->useCustomBaseTempo.get(), source->useChannelSum.get(), source->useInternalSound.get(),
        source->TransposePadBinding.get(), source->useInputVelocity.get(), source->useOriginalVelocity.get(),
        source->showMidiView.get()
    };

    // Both lists are read by one index, so their counts must match.
    ASSERT_EQ (parameters.size(), std::size (cases));

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto& c = cases[i];
        auto* parameter = parameters[i];
        SCOPED_TRACE (c.identifier);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getParameterID(), c.identifier);
        // A limit of 100 characters lets the full name be compared.
        EXPECT_EQ (parameter->getName (100), c.name);
        EXPECT_TRUE (parameter->getLabel().isEmpty());
        EXPECT_EQ (parameter->getDefaultValue(), c.defaultValue);
        EXPECT_EQ (parameter->getValue(), c.defaultValue);

        // Only the float parameters cast to NonNormalisedParameterFloat; the bools must fail the
        // cast.
        auto* asFloat = dynamic_cast<NonNormalisedParameterFloat*> (parameter);
        EXPECT_EQ (asFloat != nullptr, c.isFloat);

        if (asFloat == nullptr)
            continue;

        EXPECT_EQ (asFloat->range.start, c.start);
        EXPECT_EQ (asFloat->range.end, c.end);
        EXPECT_EQ (asFloat->range.interval, c.interval);

        // No global float wraps: the end reads as the end, beyond it clamps.
        asFloat->setValue (c.end);
        EXPECT_EQ (asFloat->getValue(), c.end);
        asFloat->setValue (c.end * 2.0f);
        EXPECT_EQ (asFloat->getValue(), c.end);
    }
}

//==============================================================================
class ScopedEnvironmentFolder
{
public:
    // Saves the variable's current text and points the variable at the folder until destruction,
    // when the saved text is written back.
    ScopedEnvironmentFolder (const char* variableName, const juce::File& folder)
        : variable (variableName),
          previous (juce::String::fromUTF8 (std::getenv (variableName)))
    {
        ::setenv (variable, folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedEnvironmentFolder() { ::setenv (variable, previous.toRawUTF8(), 1); }

private:
    const char* variable;
    juce::String previous;
};

TEST (CombinedSourceSetUp, constructing_creates_the_product_folders_and_folder_models_under_the_xdg_folders)
{
    const NoVolumes noVolumes;
    const auto root = testing_support::freshFolder ("combined-folders");
    // Pointing both XDG folders into a fresh root makes the construction below write its folders
    // there.
    const ScopedEnvironmentFolder config ("XDG_CONFIG_HOME", root.getChildFile ("config"));
    const ScopedEnvironmentFolder data ("XDG_DATA_HOME", root.getChildFile ("data"));

    const auto storedFavourite = testing_support::freshFolder ("combined-favourite");

    {
        // A favourite the browser stored earlier.
        lm::LMAppProperties settings;
        lm::FavPathListModel stored;
        stored.setFav (storedFavourite.getFullPathName(), true, false);
        auto* file = settings.getGlobalAppProperties().getUserSettings();
        ASSERT_NE (file, nullptr);
        // The list is stored as XML under the key the MIDI model reads.
        file->setValue ("FavMidiDirectory", stored.toXml ("FavMidiDirectory").get());
        file->saveIfNeeded();
    }

    lm::MultiMidiSamplerSource source ("Morvix2");
    source.toConstruct();

    // The default MIDI folder; it must show up among the MIDI favourites.
    const auto midiFolder = root.getChildFile ("data/Larkmoor/Morvix2/LM MIDI");

    for (const auto& folder : { root.getChildFile ("config/Larkmoor/Morvix2"),
                                root.getChildFile ("config/Larkmoor/Morvix2/Presets"),
                                midiFolder,
                                midiFolder.getChildFile ("Factory MIDI"),
                                midiFolder.getChildFile ("User MIDI"),
                                midiFolder.getChildFile ("LM Expansion MIDI"),
                                root.getChildFile ("data/Larkmoor/Morvix2/Factory Instruments") })
        EXPECT_TRUE (folder.isDirectory()) << folder.getFullPathName();

    // The folders listed above are created, but no mapping folder is.
    EXPECT_FALSE (root.getChildFile ("config/Larkmoor/Morvix2/Mapping").exists());

    ASSERT_NE (source.appProperties, nullptr);
    ASSERT_NE (source.midiDirectoryManager, nullptr);
    ASSERT_NE (source.instrumentDirectoryManager, nullptr);
    // Both directory managers share the source's one settings object.
    EXPECT_EQ (source.midiDirectoryManager->appProperties, source.appProperties);
    EXPECT_EQ (source.instrumentDirectoryManager->appProperties, source.appProperties);

    const auto& midiList = *source.midiDirectoryManager->favPathListModel;
    // The MIDI model lists both the stored favourite and the default MIDI folder.
    EXPECT_TRUE (midiList.containsIgnoringCase (storedFavourite.getFullPathName()));
    EXPECT_TRUE (midiList.containsIgnoringCase (midiFolder.getFullPathName()));

    // The instrument model reads its own key and gets no default folders.
    const auto& instrumentList = *source.instrumentDirectoryManager->favPathListModel;
    EXPECT_FALSE (instrumentList.containsIgnoringCase (midiFolder.getFullPathName()));
    EXPECT_FALSE (instrumentList.containsIgnoringCase (storedFavourite.getFullPathName()));
}

//==============================================================================
struct RemaskCase
{
    const char* what;
    std::vector<juce::uint8> bytes;
    std::vector<juce::uint8> expected;
};

class ChordNoteMap : public ::testing::TestWithParam<RemaskCase> {};

TEST_P (ChordNoteMap, only_note_and_poly_aftertouch_messages_get_their_note_byte_masked_to_7_bits)
{
    const auto c = GetParam();
    // chordNoteMap is called on a source that was never constructed with toConstruct.
    lm::MultiMidiSamplerSource source ("Morvix2");

    lm::TrackMidiMessage message { juce::MidiMessage (c.bytes.data(), (int) c.bytes.size()), nullptr, nullptr };
    source.chordNoteMap (message);

    const auto* raw = message.message.getRawData();
    EXPECT_EQ (std::vector<juce::uint8> (raw, raw + message.message.getRawDataSize()), c.expected);
}

// Note on, note off and poly aftertouch have their first data byte masked to 7 bits: 0x85 becomes
// 0x05 and 0xff becomes 0x7f. A note byte already under 0x80 stays, and controller and channel
// pressure messages keep 0x85.
INSTANTIATE_TEST_SUITE_P (Messages, ChordNoteMap, ::testing::Values (
    RemaskCase { "note_on_0x85_becomes_5",  { 0x90, 0x85, 0x64 }, { 0x90, 0x05, 0x64 } },
    RemaskCase { "note_off",                { 0x83, 0xff, 0x00 }, { 0x83, 0x7f, 0x00 } },
    RemaskCase { "poly_aftertouch",         { 0xa2, 0x85, 0x10 }, { 0xa2, 0x05, 0x10 } },
    RemaskCase { "plain_note_unchanged",    { 0x91, 0x3c, 0x64 }, { 0x91, 0x3c, 0x64 } },
    RemaskCase { "controller_unchanged",    { 0xb0, 0x85, 0x10 }, { 0xb0, 0x85, 0x10 } },
    RemaskCase { "channel_pressure",        { 0xd0, 0x85 },       { 0xd0, 0x85 } }),
    [] (const auto& info) { return std::string (info.param.what); });

//==============================================================================
struct CountingListener : public juce::ChangeListener
{
    // Counts the change callbacks it receives.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

TEST_F (CombinedSource, a_pad_bank_change_is_passed_on_without_marking_a_rebuild)
{
    CountingListener engine;
    // The source listens to its pad bank and the counting engine listens to the source.
    source->padBank.addChangeListener (source.get());
    source->addChangeListener (&engine);
    // Cleared first so the check below can show the change did not raise it.
    source->needsSliceUpdate = false;

    source->padBank.sendSynchronousChangeMessage();
    // The bank's change reaches the source at once; this flushes the source's own pending
    // broadcast so the engine receives it now.
    source->dispatchPendingMessages();

    EXPECT_EQ (engine.count, 1);
    EXPECT_FALSE (source->needsSliceUpdate);
    source->removeChangeListener (&engine);
}

TEST_F (CombinedSource, the_edit_midi_is_the_last_built_time_line_and_its_properties_come_as_a_copy)
{
    load (0, fileOf (4, { { 60, 0, 1 } }));
    // The edit MIDI stays empty until a layout is built.
    EXPECT_TRUE (source->getEditMidi()->sequence.notes.isEmpty());

    // Building returns the same sequence object that getEditMidi and getProcessableMidi hand out.
    auto* built = source->getProcessableMidiTemp();
    EXPECT_EQ (built, source->getEditMidi());
    EXPECT_EQ (built, source->getProcessableMidi());

    auto copy = source->getGlobalMidiProperties();
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (copy->lengthBeats, 4.0);

    // Writing to the copy leaves the source's own properties at 4 beats.
    copy->lengthBeats = 99.0;
    EXPECT_EQ (source->getGlobalMidiProps()->lengthBeats, 4.0);
}

struct XmlCase
{
    const char* tag;
    bool valid;
};

TEST_F (CombinedSource, only_the_root_tag_ignoring_case_is_a_valid_state)
{
    // A null element is never a valid state.
    EXPECT_FALSE (source->isValidXmlState (nullptr));

    // The tag must match the root tag ignoring case; another tag or a shorter prefix fails.
    for (const auto& c : { XmlCase { "Morvix2", true }, XmlCase { "MORVIX2", true },
                           XmlCase { "State", false }, XmlCase { "Morvix", false } })
    {
        juce::XmlElement element (c.tag);
        EXPECT_EQ (source->isValidXmlState (&element), c.valid) << c.tag;
    }
}

TEST_F (CombinedSource, a_block_finds_the_edited_pad_in_the_pad_order_it_took_over_not_in_the_live_bank)
{
    // Hands the current pad order to the playback side before pad 3 becomes the edited pad.
    source->publishPlaybackLookup();
    source->stateIndex = 3;
    auto* third = source->padBank.getPad (3);
    auto* ninth = source->padBank.getPad (9);

    // Exchanged on the message thread; the blocks have not been handed the
    // new order yet.
    ASSERT_TRUE (source->padBank.exchangePads (3, 9));
    // Outside a block the lookup uses the live bank, where slot 3 now holds the former pad 9.
    EXPECT_EQ (source->findEditedPad(), ninth) << "outside a block the live bank answers";

    source->beginPlaybackBlock();
    // Inside a block the lookup uses the order published before the exchange, so it still finds
    // the former pad 3.
    EXPECT_EQ (source->findEditedPad(), third);
    source->endPlaybackBlock();

    // The exchange changed the order, so publishing hands it over and reports true.
    EXPECT_TRUE (source->publishPlaybackLookupIfChanged()) << "a new pad order is handed over";
    source->beginPlaybackBlock();
    EXPECT_EQ (source->findEditedPad(), ninth);
    source->stateIndex = 128;
    // An edited index outside the bank finds no pad, inside a block too.
    EXPECT_EQ (source->findEditedPad(), nullptr);
    source->endPlaybackBlock();

    // Nothing changed since the last publish, so it reports false.
    EXPECT_FALSE (source->publishPlaybackLookupIfChanged());
}

} // namespace multi_midi_sampler_source_tests

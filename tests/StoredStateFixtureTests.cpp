// A state chunk written by release 2.0.5, checked in as the host stored it: this
// and every later release must restore every value it holds. A renamed or
// dropped attribute in both the writer and the reader passes every round-trip
// test; it does not pass this one.
#include "FullStateSupport.h"

namespace stored_state_fixture_tests
{

using namespace pad_test;

namespace
{

// The folder path is the MORVIX_FIXTURE_DIR macro, so the disabled writer test and the restoring
// test always reach the same file through fixtureOf205.
const juce::File fixtureFolder { MORVIX_FIXTURE_DIR };

// Never rewritten for a later release: a later release adds its own fixture.
juce::File fixtureOf205() { return fixtureFolder.getChildFile ("state-2.0.5.chunk"); }

// Each test gets its own processor, whose Presets and Mapping folders lie in a fresh folder named
// after the test, so no test sees preset files left by another.
class StoredStateFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The volume parents are emptied before the processor is prepared. TearDown restores the
        // defaults only after the processor is destroyed, so the processor spends its whole life
        // under the emptied setting.
        lm::ProductFolders::setVolumeParents ({});
        folder = testing_support::freshFolder ("fixture-" + currentTestName());
        processor = preparedProcessor (folder.getChildFile ("Presets"), folder.getChildFile ("Mapping"));
    }

    void TearDown() override
    {
        // The processor is released first, in the reverse order of SetUp, so it never runs under
        // the default volume parents.
        processor.reset();
        lm::ProductFolders::useDefaultVolumeParents();
    }

    // These are shortcuts into the combined source and its pad bank. pad dereferences getPad
    // without a check, so its index must name an existing pad.
    lm::MultiMidiSamplerSource& combined() { return *processor->midiProcessor->combinedSource; }
    lm::MidiSamplerSource& pad (int index) { return *combined().padBank.getPad (index); }

    juce::File folder;
    std::unique_ptr<lm::MorvixMixerProcessor> processor;
};

// This unwraps a parameter held by shared_ptr, so each check compares a plain float with the
// expected constant.
template <typename Parameter>
float valueOf (const std::shared_ptr<Parameter>& parameter)
{
    return parameter->getValue();
}

// Switch parameters hold floats: below 0.5 counts as off, and 0.5 or above as on, the same
// threshold the single-switch checks use. Each failure names the group and the index.
void expectAllOff (const lm::AudioParamBoolGroup& group, const char* what)
{
    for (int i = 0; i < group.parameters.size(); ++i)
        EXPECT_LT (group.parameters[i]->getValue(), 0.5f) << what << " " << i;
}

void expectAllOn (const lm::AudioParamBoolGroup& group, const char* what)
{
    for (int i = 0; i < group.parameters.size(); ++i)
        EXPECT_GE (group.parameters[i]->getValue(), 0.5f) << what << " " << i;
}

// textOf also reports a size through its second argument. This wrapper throws the size away and
// keeps only the text, which is compared with the stored binary-data strings.
juce::String textOfFile (const juce::MidiFile& file)
{
    int size = 0;
    return textOf (file, size);
}

} // namespace

// Writes the fixture. Run once, by hand, for the release it is named after
// (--gtest_also_run_disabled_tests); never again afterwards.
TEST_F (StoredStateFixture, DISABLED_write_the_fixture_of_this_release)
{
    // The processor gets the values in full_state::values before its chunk is taken. The restoring
    // test compares against those same constants, so changing them after the fixture exists makes
    // that test fail.
    full_state::configure (*processor);
    const auto chunk = full_state::chunkOf (*processor);
    // The fixture folder is created when absent, so replaceWithData can write even where the
    // folder does not exist yet.
    fixtureFolder.createDirectory();
    ASSERT_TRUE (fixtureOf205().replaceWithData (chunk.getData(), chunk.getSize()));
}

TEST_F (StoredStateFixture, a_state_written_by_release_2_0_5_restores_every_value_it_holds)
{
    namespace v = full_state::values;

    juce::MemoryBlock chunk;
    // The failure message carries the full path, so a missing fixture shows where it was looked
    // for.
    ASSERT_TRUE (fixtureOf205().loadFileAsData (chunk)) << fixtureOf205().getFullPathName();
    // The chunk goes in through setStateInformation, the entry point the host itself uses.
    processor->setStateInformation (chunk.getData(), (int) chunk.getSize());

    // The global parameters, selection and tabs.
    auto& c = combined();
    EXPECT_EQ (valueOf (c.singleSliceTempo), v::combinedSliceTempo);
    EXPECT_EQ (valueOf (c.singleTransposeSemitones), v::combinedTranspose);
    EXPECT_EQ (valueOf (c.customSampleRate), v::customSampleRate);
    EXPECT_GE (valueOf (c.useCustomSampleRate), 0.5f);
    EXPECT_EQ (valueOf (c.customBaseTempo), v::customBaseTempo);
    EXPECT_GE (valueOf (c.useCustomBaseTempo), 0.5f);
    EXPECT_GE (valueOf (c.useChannelSum), 0.5f);
    EXPECT_LT (valueOf (c.useInternalSound), 0.5f);
    EXPECT_LT (valueOf (c.useInputVelocity), 0.5f);
    EXPECT_GE (valueOf (c.useOriginalVelocity), 0.5f);
    EXPECT_GE (valueOf (c.showMidiView), 0.5f);
    EXPECT_GE (valueOf (c.freezeModeEnabled), 0.5f);
    // The edited pad comes back as stateIndex. A non-negative index leaves combined mode and
    // selects that pad, as the next two checks require.
    EXPECT_EQ (c.stateIndex.load(), v::editedPad);
    EXPECT_FALSE (c.isCombinedMode.load());
    EXPECT_EQ (c.editedPadSource, &pad (v::editedPad));
    EXPECT_EQ (c.globalTabIndex, v::globalTabIndex);
    EXPECT_EQ (c.editTabIndex, v::editTabIndex);
    EXPECT_EQ (c.gridLowestVisibleKey, v::gridLowestVisibleKey);
    expectAllOff (c.trackFilters, "combined track");
    expectAllOff (c.channelFilters, "combined channel");
    // For the held messages only the note numbers are compared with v::combinedHeldNotes.
    EXPECT_EQ (c.lastInputMidiMessage.getNoteNumber(), v::combinedHeldNotes[0]);
    EXPECT_EQ (c.lastInputOnMidiMessage.getNoteNumber(), v::combinedHeldNotes[1]);
    EXPECT_EQ (c.lastInputOnMidiMessageTemp.getNoteNumber(), v::combinedHeldNotes[2]);

    // The mapping: every slot off the default slot.
    ASSERT_EQ (c.mapping.size(), 120);

    // Every one of the 120 slots must come back disabled. Its kind, trigger and shift must match
    // the per-index values from v::slotKind, slotTrigger and slotShift, so a failure names the
    // slot.
    for (int i = 0; i < c.mapping.size(); ++i)
    {
        const auto& slot = *c.mapping.getSlot (i);
        EXPECT_EQ (slot.type, v::slotKind (i)) << "slot " << i;
        EXPECT_EQ (slot.midiTrigger, v::slotTrigger (i)) << "slot " << i;
        EXPECT_EQ (slot.indexShift, v::slotShift (i)) << "slot " << i;
        EXPECT_FALSE (slot.enabled) << "slot " << i;
    }

    // Pad 0: every attribute of a pad.
    auto& first = pad (0);
    EXPECT_EQ (valueOf (first.singleSliceBank), v::padBank);
    EXPECT_EQ (valueOf (first.singleSliceSize), v::padSize);
    EXPECT_EQ (valueOf (first.singleSliceShift), v::padShift);
    EXPECT_EQ (valueOf (first.singleSliceTempo), v::padTempo);
    EXPECT_EQ (valueOf (first.singleSliceLoopX), v::padLoops);
    EXPECT_EQ (valueOf (first.pitchSliceBank), v::pitchBank);
    EXPECT_EQ (valueOf (first.pitchSliceSize), v::pitchSize);
    EXPECT_EQ (valueOf (first.pitchSliceShift), v::pitchShift);
    EXPECT_EQ (valueOf (first.pitchSliceTempo), v::pitchTempo);
    EXPECT_EQ (valueOf (first.rhythmSliceBank), v::rhythmBank);
    EXPECT_EQ (valueOf (first.rhythmSliceSize), v::rhythmSize);
    EXPECT_EQ (valueOf (first.rhythmSliceShift), v::rhythmShift);
    EXPECT_EQ (valueOf (first.rhythmSliceTempo), v::rhythmTempo);
    EXPECT_EQ (valueOf (first.singleTransposeSemitones), v::padTranspose);
    EXPECT_GE (valueOf (first.freezeModeEnabled), 0.5f);
    EXPECT_GE (valueOf (first.sustainModeEnabled), 0.5f);
    EXPECT_GE (valueOf (first.padFavEnabled), 0.5f);
    expectAllOff (first.trackFilters, "pad 0 track");
    expectAllOff (first.channelFilters, "pad 0 channel");
    EXPECT_EQ (first.lastInputMidiMessage.getNoteNumber(), v::padHeldNotes[0]);
    EXPECT_EQ (first.lastInputOnMidiMessage.getNoteNumber(), v::padHeldNotes[1]);
    EXPECT_EQ (first.lastInputOnMidiMessageTemp.getNoteNumber(), v::padHeldNotes[2]);
    EXPECT_EQ (first.labelName, v::padLabel());
    // The pad name is expected as the literal "127", not as a constant from full_state::values.
    EXPECT_EQ (first.name, "127");

    // This is an ASSERT rather than an EXPECT because the lines below dereference midiState, so a
    // null must end the test here.
    ASSERT_NE (first.midiState, nullptr);
    EXPECT_EQ (first.midiState->midiPath, v::padPath());
    // The stored binary-data text must equal the text of the song file, and the restored MidiFile
    // must match that file byte for byte.
    EXPECT_EQ (first.midiState->midiBinaryDataString, textOfFile (full_state::songFile()));
    EXPECT_EQ (testing_support::bytesOf (first.midiState->midiFile), testing_support::bytesOf (full_state::songFile()));
    EXPECT_EQ (first.getEditMidi()->sequence.notes.size(), 3);
    EXPECT_EQ (first.rhythmMidiPath, v::rhythmPath());
    // The rhythm and pitch clips are rebuilt here with fileOf, so any change to what fileOf
    // produces also breaks these text comparisons.
    EXPECT_EQ (first.rhythmMidiBinaryDataString, textOfFile (fileOf (4, { { 36, 0, 1 }, { 38, 1, 2 } })));
    EXPECT_EQ (first.rhythmMidiFile.getNumTracks(), 1);
    EXPECT_EQ (first.pitchMidiPath, v::pitchPath());
    EXPECT_EQ (first.pitchMidiBinaryDataString, textOfFile (fileOf (4, { { 72, 1, 2 } })));
    EXPECT_EQ (first.pitchMidiFile.getNumTracks(), 1);
    EXPECT_EQ (first.cellMidiPath, v::cellPath());
    EXPECT_EQ (first.cellMidiBinaryDataString, textOfFile (full_state::cellFile()));
    EXPECT_EQ (first.cellMidiFile.getNumTracks(), 1);

    // Pad 1, the edited pad, with the clip it plays.
    auto& edited = pad (v::editedPad);
    // The edited pad plays the keys file. All of its track filters must be on, unlike those of pad
    // 0 and the combined source.
    EXPECT_EQ (edited.midiState->midiPath, v::playingPadPath());
    EXPECT_EQ (testing_support::bytesOf (edited.midiState->midiFile), testing_support::bytesOf (full_state::keysFile()));
    EXPECT_EQ (valueOf (edited.singleSliceSize), v::playingPadSize);
    EXPECT_EQ (valueOf (edited.singleTransposeSemitones), v::playingPadTranspose);
    EXPECT_EQ (edited.labelName, v::playingPadLabel());
    expectAllOn (edited.trackFilters, "pad 1 track");

    // The pads that held nothing hold nothing.
    for (int i = 2; i < lm::MidiSampleArray::numPads; ++i)
        EXPECT_TRUE (pad (i).isEmpty()) << "pad " << i;
}

} // namespace stored_state_fixture_tests

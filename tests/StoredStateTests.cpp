// The stored state: the "Preset" element the combined source writes under the
// root "Morvix2", restored through the host's path (setStateInformation) into
// processors whose preset folders lie in a folder of the test.
#include "PadSourceTestSupport.h"

#include <functional>

namespace stored_state_tests
{

using namespace pad_test;

namespace
{

// Where two trees differ: tags, attributes (names, values, order) and children.
void collectDifferences (const juce::XmlElement& a, const juce::XmlElement& b, const juce::String& path, juce::StringArray& out)
{
    // Each report line starts with the tag path. Child positions go in brackets, so the root's
    // first child reads "/Morvix2[0]/Preset".
    const auto here = path + "/" + a.getTagName();

    // A differing tag is reported, but the attributes and children are still compared.
    if (a.getTagName() != b.getTagName())
        out.add (here + ": tag " + b.getTagName());

    // Attributes are paired by position up to the larger count, so the same attributes in another
    // order count as different. Past the end of the shorter list, JUCE returns empty strings, so
    // an extra attribute shows against an empty name.
    const auto count = juce::jmax (a.getNumAttributes(), b.getNumAttributes());

    for (int i = 0; i < count; ++i)
    {
        const auto name = a.getAttributeName (i);

        // Only the report cuts values to 40 characters, keeping long binary strings readable. The
        // comparison itself uses the full values.
        if (name != b.getAttributeName (i) || a.getAttributeValue (i) != b.getAttributeValue (i))
            out.add (here + " @" + name + "=\"" + a.getAttributeValue (i).substring (0, 40) + "\" vs @"
                     + b.getAttributeName (i) + "=\"" + b.getAttributeValue (i).substring (0, 40) + "\"");
    }

    // With unequal child counts the children are not paired, because positional pairing would flag
    // every later child.
    if (a.getNumChildElements() != b.getNumChildElements())
    {
        out.add (here + ": " + juce::String (a.getNumChildElements()) + " vs " + juce::String (b.getNumChildElements()) + " children");
        return;
    }

    // Children are compared pairwise by index, and each one's path carries its position.
    for (int i = 0; i < a.getNumChildElements(); ++i)
        collectDifferences (*a.getChildElement (i), *b.getChildElement (i), here + "[" + juce::String (i) + "]", out);
}

// An empty string means equal trees. Tests compare the result with "", so a failure prints every
// difference at once.
juce::String differences (const juce::XmlElement& a, const juce::XmlElement& b)
{
    juce::StringArray out;
    collectDifferences (a, b, {}, out);
    return out.joinIntoString ("\n");
}

// Counts files of any name in the folder and all of its subfolders.
int filesUnder (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, true, "*").size();
}

// Each test gets its own processor. A second processor, donor, exists only after donorState, and
// TearDown destroys it before restoring the volume parents.
class StoredState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lm::ProductFolders::setVolumeParents ({});
        folder = testing_support::freshFolder ("stored-state-" + currentTestName());
        processor = makeProcessor();
    }

    void TearDown() override
    {
        processor.reset();
        donor.reset();
        lm::ProductFolders::useDefaultVolumeParents();
    }

    // Every processor made in one test shares the test folder's Presets and Mapping folders, so
    // donor and processor see the same files.
    std::unique_ptr<lm::MorvixMixerProcessor> makeProcessor()
    {
        return preparedProcessor (folder.getChildFile ("Presets"), folder.getChildFile ("Mapping"));
    }

    static lm::MultiMidiSamplerSource& combined (lm::MorvixMixerProcessor& p) { return *p.midiProcessor->combinedSource; }
    static lm::MidiSamplerSource& pad (lm::MorvixMixerProcessor& p, int index) { return *combined (p).padBank.getPad (index); }

    // Writes pad<index>.mid holding note 60 + index and note 62; pad 3, for example, gets notes 63
    // and 62. The file is assigned to the pad, the slice size is set, and updateSlicer is called
    // so the new size takes effect.
    void loadPad (lm::MorvixMixerProcessor& p, int index, float size)
    {
        const auto file = writeMidi (folder.getChildFile ("pad" + juce::String (index) + ".mid"),
                                     fileOf (8.0, { { 60 + index, 0.0, 0.5 }, { 62, 4.0, 4.5 } }));
        combined (p).padBank.applyMidiPath (index, file.getFullPathName(), nullptr);
        pad (p, index).singleSliceSize->setValue (size);
        pad (p, index).updateSlicer();
    }

    // Every stored value of the "Preset" element off its default, pads 0, 2,
    // 3, 4 and 5 loaded with settings of their own, pad 5 edited.
    void configure (lm::MorvixMixerProcessor& p)
    {
        auto& c = combined (p);

        // Pad 1 is left empty, so the written state also carries an empty pad between loaded ones.
        loadPad (p, 0, 2.0f);
        loadPad (p, 2, 2.0f);
        loadPad (p, 3, 8.0f);
        loadPad (p, 4, 16.0f);
        loadPad (p, 5, 8.0f);
        pad (p, 5).singleTransposeSemitones->setValue (-3.0f);
        pad (p, 5).freezeModeEnabled->setValue (1.0f);
        // Turning off track filter 1 gives pad 5 a filter group that differs from the default.
        pad (p, 5).trackFilters.parameters[1]->setValue (0.0f);
        pad (p, 5).labelName = "Bass";

        c.singleSliceTempo->setValue (2.0f);
        c.singleTransposeSemitones->setValue (7.0f);
        c.customSampleRate->setValue (48000.0f);
        c.useCustomSampleRate->setValue (1.0f);
        c.customBaseTempo->setValue (90.0f);
        c.useCustomBaseTempo->setValue (1.0f);
        c.useChannelSum->setValue (1.0f);
        c.useInternalSound->setValue (0.0f);
        c.useInputVelocity->setValue (0.0f);
        c.useOriginalVelocity->setValue (1.0f);
        c.showMidiView->setValue (1.0f);
        c.globalTabIndex = 2;
        c.editTabIndex = 3;
        c.gridLowestVisibleKey = 36;
        c.freezeModeEnabled->setValue (1.0f);
        // Combined track filters 4 and 99 go off and channel filters 2 and 15 go on; the
        // round-trip test reads back filters 99 and 15.
        c.trackFilters.parameters[4]->setValue (0.0f);
        c.trackFilters.parameters[99]->setValue (0.0f);
        c.channelFilters.parameters[2]->setValue (1.0f);
        c.channelFilters.parameters[15]->setValue (1.0f);
        // Each of the three held messages gets a different note, 40, 41 and 42; the first is a
        // note-off on channel 2.
        c.lastInputMidiMessage.store (juce::MidiMessage::noteOff (2, 40));
        c.lastInputOnMidiMessage.store (noteOn (41));
        c.lastInputOnMidiMessageTemp.store (noteOn (42));

        // Slot 7 moves off the default in trigger, shift and enabled state; the round-trip test
        // reads back the enabled state.
        auto* slot = c.mapping.getSlot (7);
        slot->midiTrigger = 99;
        slot->indexShift = 2;
        slot->enabled = false;

        // The players' reload derives each pad's slice and name, as after any edit.
        p.midiProcessor->setState (5);
        p.midiProcessor->reloadGlobalAsYouWere();
    }

    // The chunk is parsed back into a tree by the preset manager. A failed parse is a non-fatal
    // EXPECT failure that returns null, so callers assert before dereferencing.
    static std::unique_ptr<juce::XmlElement> stateOf (lm::MorvixMixerProcessor& p)
    {
        juce::MemoryBlock bytes;
        p.getStateInformation (bytes);
        auto root = p.presetManager->getXmlFromBinary (bytes.getData(), bytes.getSize());
        EXPECT_NE (root, nullptr);
        return root;
    }

    // This is the reverse of stateOf: the tree is turned into binary by the preset manager and fed
    // through the host's path.
    static void restore (lm::MorvixMixerProcessor& p, const juce::XmlElement& root)
    {
        juce::MemoryBlock bytes;
        p.presetManager->copyXmlToBinary (root, bytes);
        p.setStateInformation (bytes.getData(), (int) bytes.getSize());
    }

    // The state of a configured donor, to be edited by a test.
    std::unique_ptr<juce::XmlElement> donorState()
    {
        // The donor is kept in a member so that a test can later compare the restored processor
        // with the donor's live objects, as the mapping test does.
        donor = makeProcessor();
        configure (*donor);
        return stateOf (*donor);
    }

    // These dereference getChildByName without a check, so the root needs a "Preset" child that
    // holds a "States" child.
    static juce::XmlElement& presetOf (juce::XmlElement& root) { return *root.getChildByName ("Preset"); }
    static juce::XmlElement& statesOf (juce::XmlElement& root) { return *presetOf (root).getChildByName ("States"); }

    juce::File folder;
    std::unique_ptr<lm::MorvixMixerProcessor> processor, donor;
};

} // namespace

//==============================================================================
TEST_F (StoredState, a_state_restored_into_a_fresh_instance_is_written_again_unchanged)
{
    // The state is taken from a configured donor and restored into the fixture's processor, a
    // separate instance.
    const auto written = donorState();
    ASSERT_NE (written, nullptr);

    restore (*processor, *written);
    const auto rewritten = stateOf (*processor);
    ASSERT_NE (rewritten, nullptr);

    // The root holds only the Preset element, and States holds 128 children, one for each pad.
    EXPECT_EQ (written->getNumChildElements(), 1);
    EXPECT_EQ (statesOf (*written).getNumChildElements(), 128);
    // The rewritten tree must match the written one in every tag, attribute, value, attribute
    // order and child.
    EXPECT_EQ (differences (*written, *rewritten), "");

    // The tree alone could hide a value the writer drops and the reader never
    // sets; these are read back from the live objects.
    auto& c = combined (*processor);
    EXPECT_FALSE (c.isCombinedMode.load());
    EXPECT_EQ (c.stateIndex.load(), 5);
    EXPECT_EQ (c.editedPadSource, &pad (*processor, 5));
    EXPECT_EQ (c.customBaseTempo->getValue(), 90.0f);
    EXPECT_LT (c.useInternalSound->getValue(), 0.5f);
    EXPECT_EQ (c.gridLowestVisibleKey, 36);
    EXPECT_LT (c.trackFilters.parameters[99]->getValue(), 0.5f);
    EXPECT_GE (c.channelFilters.parameters[15]->getValue(), 0.5f);
    EXPECT_FALSE (c.mapping.getSlot (7)->enabled);
    EXPECT_EQ (pad (*processor, 5).singleTransposeSemitones->getValue(), -3.0f);
    EXPECT_EQ (pad (*processor, 5).labelName, "Bass");
    EXPECT_FALSE (pad (*processor, 5).isEmpty());
}

TEST_F (StoredState, the_build_name_and_version_are_written_but_a_state_of_the_other_build_loads_the_same)
{
    auto state = donorState();
    auto& preset = presetOf (*state);

    // The build name appears both as a literal and as getBuildName, so a change to either shows up
    // here.
    EXPECT_EQ (preset.getStringAttribute ("name"), "Morvix 2");
    EXPECT_EQ (preset.getStringAttribute ("name"), lm::MultiMidiSamplerSource::getBuildName());
    EXPECT_EQ (preset.getStringAttribute ("version"), "2.0.5");
    // TransposePadBinding must be absent from the stored state; a later test checks that a restore
    // leaves its value alone.
    EXPECT_FALSE (preset.hasAttribute ("TransposePadBinding"));

    // The state is given another build's name and version. The restore must still select pad 5,
    // leave the combined name as it was, and write "Morvix 2" again afterwards.
    preset.setAttribute ("name", "Morvix 2 MFX");
    preset.setAttribute ("version", "1.0");
    const auto nameBefore = combined (*processor).name;

    restore (*processor, *state);

    EXPECT_EQ (combined (*processor).name, nameBefore);
    EXPECT_EQ (combined (*processor).stateIndex.load(), 5);
    EXPECT_EQ (presetOf (*stateOf (*processor)).getStringAttribute ("name"), "Morvix 2");
}

//==============================================================================
struct SelectionCase
{
    const char* name;
    // The attribute name to write; null leaves the state with no selection attribute at all.
    const char* attribute;   // null: no such attribute
    const char* text;
    bool combinedMode;
    int stateIndex;
    // The test compares editedPadSource with whatever padBank.getPad returns for this index,
    // including -1.
    int editedPad;           // -1: none

    friend void PrintTo (const SelectionCase& c, std::ostream* os) { *os << c.name; }
};

class StoredStateSelection : public StoredState, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P (StoredStateSelection, the_stored_state_index_chooses_mode_and_edited_pad)
{
    const auto& c = GetParam();
    auto state = donorState();
    auto& preset = presetOf (*state);
    // stateIndex is removed first, so each case alone decides what the state holds.
    preset.removeAttribute ("stateIndex");

    if (c.attribute != nullptr)
        preset.setAttribute (c.attribute, c.text);

    // Putting the processor on pad 7 before the restore means a case that expects pad 0 proves the
    // restore reset the selection rather than keeping 7.
    processor->midiProcessor->setState (7);
    restore (*processor, *state);

    auto& source = combined (*processor);
    EXPECT_EQ (source.isCombinedMode.load(), c.combinedMode);
    EXPECT_EQ (source.stateIndex.load(), c.stateIndex);
    EXPECT_EQ (source.editedPadSource, source.padBank.getPad (c.editedPad));
}

// In this table, "-1" means combined mode. A missing value or "abc" gives pad 0. A value of 200 is
// kept as the index but edits no pad. The attribute name is matched case-sensitively.
INSTANTIATE_TEST_SUITE_P (
    Table, StoredStateSelection,
    ::testing::Values (
        SelectionCase { "combined_mode", "stateIndex", "-1", true, -1, -1 },
        SelectionCase { "pad_5", "stateIndex", "5", false, 5, 5 },
        SelectionCase { "missing_gives_pad_0", nullptr, nullptr, false, 0, 0 },
        SelectionCase { "not_a_number_gives_pad_0", "stateIndex", "abc", false, 0, 0 },
        SelectionCase { "beyond_the_bank_gives_no_edited_pad", "stateIndex", "200", false, 200, -1 },
        SelectionCase { "name_in_other_letter_case_is_not_read", "stateindex", "5", false, 0, 0 }));

//==============================================================================
struct TagCase
{
    const char* name;
    // These are the tag names given to Preset, to States, to each State child and to the inserted
    // empty child.
    const char* preset;
    const char* states;
    const char* state;
    const char* empty;

    friend void PrintTo (const TagCase& c, std::ostream* os) { *os << c.name; }
};

class StoredStateTags : public StoredState, public ::testing::WithParamInterface<TagCase> {};

// Pad 3 is "Empty" in the state; the pad it lands on was edited before the
// restore, so only the new-preset step can bring it back to its defaults.
TEST_P (StoredStateTags, an_empty_child_leaves_its_pad_at_the_defaults_and_the_next_child_goes_to_the_next_pad)
{
    const auto& c = GetParam();
    auto state = donorState();
    auto& states = statesOf (*state);

    // Only children tagged exactly "State" are renamed, so every pad child carries the case's
    // spelling.
    for (auto* child : states.getChildIterator())
        if (child->getTagName() == "State")
            child->setTagName (c.state);

    // Inserting at index 3 moves the old pad 3 child to index 4, and removing index 4 drops it.
    // That leaves 128 children, with pad 4's child back at index 4.
    states.insertChildElement (new juce::XmlElement (c.empty), 3);
    states.removeChildElement (states.getChildElement (4), true);
    states.setTagName (c.states);
    presetOf (*state).setTagName (c.preset);

    // Loading pad 3 with size 16 before the restore means only a reset could bring its slice size
    // back to the default.
    loadPad (*processor, 3, 16.0f);
    restore (*processor, *state);

    // Pad 2 keeps the donor's 2.0, pad 3 is back at the defaults with no path, and pad 4 gets the
    // donor's 16 and its file. This shows the empty child took exactly one pad position.
    EXPECT_EQ (pad (*processor, 2).singleSliceSize->getValue(), 2.0f);
    EXPECT_FALSE (pad (*processor, 2).isEmpty());
    EXPECT_EQ (pad (*processor, 3).singleSliceSize->getValue(), pad (*processor, 3).singleSliceSize->getDefaultValue());
    EXPECT_TRUE (pad (*processor, 3).getMidiFilePath().isEmpty());
    EXPECT_EQ (pad (*processor, 4).singleSliceSize->getValue(), 16.0f);
    EXPECT_EQ (pad (*processor, 4).getMidiFilePath(), folder.getChildFile ("pad4.mid").getFullPathName());
    EXPECT_EQ (combined (*processor).stateIndex.load(), 5);
}

// Together these cases show that tag names are read in any letter case, unlike the stateIndex
// attribute name.
INSTANTIATE_TEST_SUITE_P (
    Table, StoredStateTags,
    ::testing::Values (
        TagCase { "as_written", "Preset", "States", "State", "Empty" },
        TagCase { "small_letters_and_mixed", "preset", "STATES", "state", "EMPTY" },
        TagCase { "capitals_and_small", "PRESET", "states", "STATE", "empty" }));

TEST_F (StoredState, children_beyond_the_128th_are_ignored)
{
    auto state = donorState();
    auto& states = statesOf (*state);
    // A copy of child 2 is appended as the 129th child, with a label and a size that no pad holds
    // otherwise.
    auto* extra = new juce::XmlElement (*states.getChildElement (2));
    extra->setAttribute ("labelName", "extra");
    extra->setAttribute ("singleSliceSize", 64.0);
    states.addChildElement (extra);

    restore (*processor, *state);

    for (int i = 0; i < lm::MidiSampleArray::numPads; ++i)
    {
        // No pad may take the extra child's label or size.
        EXPECT_NE (pad (*processor, i).labelName, "extra") << i;
        EXPECT_NE (pad (*processor, i).singleSliceSize->getValue(), 64.0f) << i;
    }

    // Pad 0 still gets the donor's 2.0, so the first child still lands on pad 0.
    EXPECT_EQ (pad (*processor, 0).singleSliceSize->getValue(), 2.0f);
}

//==============================================================================
TEST_F (StoredState, the_pad_binding_shift_is_not_stored_and_keeps_its_value_across_a_restore)
{
    const auto state = donorState();
    // The value is set on the receiving processor after the donor state is taken, so only a stored
    // attribute could change it.
    combined (*processor).TransposePadBinding->setValue (5.0f);

    restore (*processor, *state);

    EXPECT_EQ (combined (*processor).TransposePadBinding->getValue(), 5.0f);
}

TEST_F (StoredState, held_messages_keep_channel_and_velocity_and_take_only_the_stored_note_number)
{
    auto state = donorState();
    auto& preset = presetOf (*state);
    // The stored attributes are set to plain note numbers, 64, 65 and 66.
    preset.setAttribute ("lastInputMidiMessage", 64);
    preset.setAttribute ("lastInputOnMidiMessage", 65);
    preset.setAttribute ("lastInputOnMidiMessageTemp", 66);

    auto& c = combined (*processor);
    // The live messages are given distinct channels, velocities and kinds. After the restore only
    // the note numbers may differ, so a note-on on channel 3 with velocity 77 becomes note 64 with
    // the rest unchanged.
    c.lastInputMidiMessage.store (juce::MidiMessage::noteOn (3, 10, (juce::uint8) 77));
    c.lastInputOnMidiMessage.store (juce::MidiMessage::noteOff (4, 11, (juce::uint8) 88));
    c.lastInputOnMidiMessageTemp.store (juce::MidiMessage::noteOn (5, 12, (juce::uint8) 99));

    restore (*processor, *state);

    const auto held = c.lastInputMidiMessage.load();
    const auto selected = c.lastInputOnMidiMessage.load();
    const auto live = c.lastInputOnMidiMessageTemp.load();

    EXPECT_TRUE (held.isNoteOn());
    EXPECT_EQ (held.getChannel(), 3);
    EXPECT_EQ (held.getNoteNumber(), 64);
    EXPECT_EQ (held.getVelocity(), 77);
    EXPECT_TRUE (selected.isNoteOff());
    EXPECT_EQ (selected.getChannel(), 4);
    EXPECT_EQ (selected.getNoteNumber(), 65);
    EXPECT_EQ (selected.getVelocity(), 88);
    EXPECT_EQ (live.getChannel(), 5);
    EXPECT_EQ (live.getNoteNumber(), 66);
    EXPECT_EQ (live.getVelocity(), 99);

    // Missing, each takes note 1, still on its own channel.
    preset.removeAttribute ("lastInputMidiMessage");
    preset.removeAttribute ("lastInputOnMidiMessage");
    preset.removeAttribute ("lastInputOnMidiMessageTemp");
    restore (*processor, *state);

    EXPECT_EQ (c.lastInputMidiMessage.load().getNoteNumber(), 1);
    EXPECT_EQ (c.lastInputOnMidiMessage.load().getNoteNumber(), 1);
    EXPECT_EQ (c.lastInputOnMidiMessageTemp.load().getNoteNumber(), 1);
    EXPECT_EQ (c.lastInputOnMidiMessageTemp.load().getChannel(), 5);
}

//==============================================================================
struct MappingCase
{
    const char* name;
    int slotsBefore;        // 0: an empty mapping at the time of reading
    bool stateHasMapping;   // the state's "MidiMapping" holds the donor's slots
    // The slot count expected after the restore.
    int expectedSize;

    friend void PrintTo (const MappingCase& c, std::ostream* os) { *os << c.name; }
};

class StoredStateMapping : public StoredState, public ::testing::WithParamInterface<MappingCase> {};

TEST_P (StoredStateMapping, an_empty_mapping_gets_the_default_before_the_stored_mapping_replaces_it)
{
    const auto& c = GetParam();
    auto state = donorState();

    // In the cases without a stored mapping, the mapping element is removed by its XML_NAME.
    if (! c.stateHasMapping)
        presetOf (*state).deleteAllChildElementsWithTagName (lm::MidiMapping::XML_NAME);

    auto& mapping = combined (*processor).mapping;
    // The mapping is emptied and then refilled with slotsBefore slots, whose triggers run 100, 101
    // and so on.
    mapping.slots.clearQuick();

    for (int i = 0; i < c.slotsBefore; ++i)
    {
        lm::MappingSlot slot;
        slot.midiTrigger = 100 + i;
        mapping.slots.add (slot);
    }

    // A copy of the slots is taken so that the untouched case can be compared after the restore.
    const auto before = mapping.slots;
    restore (*processor, *state);

    ASSERT_EQ (mapping.size(), c.expectedSize);

    // A stored mapping must equal the donor's slots. Without one, a non-empty mapping stays as it
    // was, and an empty one gets the 120 default slots, where slot i has trigger i.
    if (c.stateHasMapping)
    {
        EXPECT_EQ (mapping.slots, combined (*donor).mapping.slots);
    }
    else if (c.slotsBefore > 0)
    {
        EXPECT_EQ (mapping.slots, before);
    }
    else
    {
        for (int i = 0; i < mapping.size(); ++i)
            EXPECT_EQ (mapping.getSlot (i)->midiTrigger, i);
    }
}

// With no stored mapping, only an empty mapping is replaced: 0 slots become the 120 default slots,
// while 5 slots stay at 5.
INSTANTIATE_TEST_SUITE_P (
    Table, StoredStateMapping,
    ::testing::Values (
        MappingCase { "empty_without_stored_mapping_gets_the_default", 0, false, 120 },
        MappingCase { "empty_with_stored_mapping_gets_the_stored_one", 0, true, 120 },
        MappingCase { "non_empty_without_stored_mapping_stays", 5, false, 5 }));

//==============================================================================
TEST_F (StoredState, writing_the_state_creates_no_file)
{
    // The processor is configured so that the written state holds every kind of stored value.
    configure (*processor);
    const auto scratch = testing_support::scratchFolder();
    const auto before = filesUnder (scratch);

    juce::MemoryBlock bytes;
    processor->getStateInformation (bytes);
    // Calling getStateInformation twice also catches a file that is created only on a repeated
    // write.
    processor->getStateInformation (bytes);

    EXPECT_GT (bytes.getSize(), 9u);
    // The file count under the scratch folder must be the same as before both writes.
    EXPECT_EQ (filesUnder (scratch), before);
}

} // namespace stored_state_tests

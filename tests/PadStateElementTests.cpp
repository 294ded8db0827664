/*
 * Tests how a pad writes its state into an XML element and reads it back. It covers the attribute
 * names and their order, a round trip through text, defaults for missing attributes, and stored
 * values that are non-finite, oversized, misleading or point at real files. Every pad is built on
 * the fixture's one mapping. configure gives a pad a non-default value in every stored attribute,
 * so a value lost in writing or reading shows up. Reading always goes through fromXmlElement with
 * false. Results are checked by writing the pad again and by asking the restored pad for its
 * notes, slices, filters and messages.
 */
#include "PadSourceTestSupport.h"

#include <climits>
#include <cmath>

namespace pad_state_element_tests
{

using namespace pad_test;

namespace
{

// pad is the one written and restored the one read into. Both sit on the same mapping, so they
// differ only by what the XML carried.
class PadStateElement : public ::testing::Test
{
protected:
    lm::MidiMapping mapping;
    lm::SingleMidiSamplerSource pad { mapping };
    lm::SingleMidiSamplerSource restored { mapping };

    // Three notes, the last ending at beat 259, in a file 300 beats long. The round trip expects
    // three edit notes and a maxEndBeats of 300, the file length, not the last note end.
    static juce::MidiFile songFile()
    {
        // 300 beats at size 2: two banks, so a stored bank of 1 stays 1.
        return fileOf (300, { { 60, 0, 1 }, { 62, 2, 3 }, { 64, 258, 259 } });
    }

    // A pad with a value differing from its default in every stored attribute.
    void configure (lm::MidiSamplerSource& source)
    {
        // The path is never opened: stateOf builds the state from the file in memory, so the
        // song's notes exist before any slice parameter is set.
        bindState (source, stateOf (songFile(), "/songs/song.mid"));

        // The slicer is updated after the size, so bank 1 is set once the size-2 slicing exists.
        // It is updated again after all parameters.
        source.singleSliceSize->setValue (2);
        source.updateSlicer();
        source.singleSliceBank->setValue (1);
        source.singleSliceShift->setValue (0.5f);
        source.singleSliceTempo->setValue (1.5f);
        source.singleSliceLoopX->setValue (3);
        source.singleTransposeSemitones->setValue (-5);
        source.pitchSliceBank->setValue (2);
        source.pitchSliceSize->setValue (8);
        source.pitchSliceShift->setValue (1.5f);
        source.pitchSliceTempo->setValue (0.5f);
        source.rhythmSliceBank->setValue (3);
        source.rhythmSliceSize->setValue (16);
        source.rhythmSliceShift->setValue (2.5f);
        source.rhythmSliceTempo->setValue (4);
        source.freezeModeEnabled->setValue (1);
        source.sustainModeEnabled->setValue (1);
        source.padFavEnabled->setValue (1);
        // One member in each filter group is turned off. The round trip checks these two, and a
        // neighbouring channel left alone, after reading.
        source.trackFilters.parameters[3]->setValue (0);
        source.channelFilters.parameters[5]->setValue (0);
        source.updateSlicer();

        // The rhythm, pitch and cell files are stored only as path, text and byte count. The round
        // trip expects the text to be parsed back into rhythmMidiFile, pitchMidiFile and the
        // processable notes.
        source.rhythmMidiPath = "/rhythm/groove.mid";
        source.rhythmMidiBinaryDataString = textOf (fileOf (4, { { 36, 0, 1 } }), source.rhythmMidiBinaryDataSize);
        source.pitchMidiPath = "/pitch/line.mid";
        source.pitchMidiBinaryDataString = textOf (fileOf (4, { { 72, 1, 2 } }), source.pitchMidiBinaryDataSize);
        source.cellMidiPath = "/cell/slice.mid";
        source.cellMidiBinaryDataString = textOf (fileOf (2, { { 62, 0, 1 } }), source.cellMidiBinaryDataSize);

        // A stored message is written as its note number alone, so these three give 70, 64 and 66,
        // as the first test checks.
        source.lastInputMidiMessage.store (juce::MidiMessage::noteOff (1, 70));
        source.lastInputOnMidiMessage.store (noteOn (64));
        source.lastInputOnMidiMessageTemp.store (noteOn (66));
        source.name = "60";
        // Ampersand, quotes and angle brackets must survive being escaped into XML text and read
        // back.
        source.labelName = "Kick & \"snare\" <1>";
    }

    // A fresh element each call, tagged State; fromXmlElement reads this tag in any letter case.
    static juce::XmlElement write (lm::MidiSamplerSource& source)
    {
        juce::XmlElement element ("State");
        source.toXmlElement (element);
        return element;
    }
};

// Kind, channel, number and velocity are checked together, because restored messages are built
// with a fixed channel and velocity.
bool isNoteOn (const juce::MidiMessage& m, int channel, int note, int velocity)
{
    return m.isNoteOn() && m.getChannel() == channel && m.getNoteNumber() == note && m.getVelocity() == velocity;
}

} // namespace

TEST_F (PadStateElement, writes_every_attribute_in_order)
{
    configure (pad);
    const auto element = write (pad);

    juce::StringArray names;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add (element.getAttributeName (i));

    // Order counts here: slice parameters, then path, text and size for each of the four files,
    // then transpose and modes.
    juce::StringArray expected { "singleSliceBank", "singleSliceSize", "singleSliceShift", "singleSliceTempo",
                                 "singleSliceLoopX", "pitchSliceBank", "pitchSliceSize", "pitchSliceShift",
                                 "pitchSliceTempo", "rhythmSliceBank", "rhythmSliceSize", "rhythmSliceShift",
                                 "rhythmSliceTempo", "singleMidiPath", "singleMidiBinaryDataString",
                                 "singleMidiBinaryDataSize", "rhythmMidiPath", "rhythmMidiBinaryDataString",
                                 "rhythmMidiBinaryDataSize", "pitchMidiPath", "pitchMidiBinaryDataString",
                                 "pitchMidiBinaryDataSize", "cellMidiPath", "cellMidiBinaryDataString",
                                 "cellMidiBinaryDataSize", "singleTransposeSemitones", "freezeModeEnabled",
                                 "sustainModeEnabled", "padFavEnabled" };
    // Filter members follow the modes, 100 track members and then 16 channel members, each
    // numbered from zero.
    for (int i = 0; i < 100; ++i)
        expected.add ("track" + juce::String (i));
    for (int i = 0; i < 16; ++i)
        expected.add ("channel" + juce::String (i));
    expected.addArray ({ "lastInputMidiMessage", "lastInputOnMidiMessage", "lastInputOnMidiMessageTemp",
                         "name", "labelName", "IsMixed", "IsSingle", "IsScale" });

    EXPECT_EQ (names, expected);

    // Slice parameters are written as doubles, so bank 1 is the text 1.0.
    EXPECT_EQ (element.getStringAttribute ("singleSliceBank"), "1.0");
    EXPECT_EQ (element.getStringAttribute ("singleMidiPath"), "/songs/song.mid");
    // The stored note-off on note 70 is written as 70, the same form a note-on takes.
    EXPECT_EQ (element.getIntAttribute ("lastInputMidiMessage"), 70);
    EXPECT_EQ (element.getIntAttribute ("lastInputOnMidiMessage"), 64);
    EXPECT_EQ (element.getIntAttribute ("lastInputOnMidiMessageTemp"), 66);
    // A single-file pad writes IsSingle 1 and 0 for the other two kinds.
    EXPECT_EQ (element.getIntAttribute ("IsSingle"), 1);
    EXPECT_EQ (element.getIntAttribute ("IsMixed"), 0);
    EXPECT_EQ (element.getIntAttribute ("IsScale"), 0);
}

TEST_F (PadStateElement, a_round_trip_gives_back_every_attribute)
{
    configure (pad);
    const auto first = write (pad);

    // Through the text form, as a saved state travels.
    const auto parsed = juce::parseXML (first.toString());
    ASSERT_NE (parsed, nullptr);
    // Read into a second pad, so nothing left over in pad can make the comparison pass.
    restored.fromXmlElement (parsed.get(), false);
    const auto second = write (restored);

    ASSERT_EQ (second.getNumAttributes(), first.getNumAttributes());

    // Compared by name rather than by position, so a failure names the attribute that came back
    // changed.
    for (int i = 0; i < first.getNumAttributes(); ++i)
    {
        const auto name = first.getAttributeName (i);
        EXPECT_EQ (second.getStringAttribute (name), first.getAttributeValue (i)) << name;
    }

    // And the restored pad works from what it read.
    EXPECT_EQ (restored.getEditMidi()->sequence.notes.size(), 3);
    // 300 comes from the end-of-track marker, not from the last note end of 259.
    EXPECT_EQ (restored.maxEndBeats.load(), 300.0);
    EXPECT_EQ (restored.sliceBank.load(), 1);
    EXPECT_EQ (restored.rhythmMidiFile.getNumTracks(), 1);
    EXPECT_EQ (restored.pitchMidiFile.getNumTracks(), 1);
    // One note matching the stored cell file's single note 62, not the three song notes.
    ASSERT_EQ (restored.processableMidi.sequence.notes.size(), 1);
    EXPECT_EQ (restored.processableMidi.sequence.notes[0].noteNumber, 62);
    // Channel 6, untouched by configure, must still be on, so the read did not simply switch every
    // channel off.
    EXPECT_FALSE (restored.trackFilters.parameters[3]->get());
    EXPECT_FALSE (restored.channelFilters.parameters[5]->get());
    EXPECT_TRUE (restored.channelFilters.parameters[6]->get());
}

TEST_F (PadStateElement, missing_attributes_take_their_defaults_whatever_the_pad_held)
{
    // A configured pad whose channel members reset has all turned on, so every default checked
    // below is a change the read made.
    configure (restored);
    restored.channelFilters.reset();

    juce::XmlElement element ("State");
    // Right tag, no attributes: every stored value must take its default.
    restored.fromXmlElement (&element, false);

    EXPECT_EQ (restored.labelName, "New");
    EXPECT_EQ (restored.name, "");
    // Without a stored path or text the configured song is dropped as well, leaving the pad empty.
    EXPECT_TRUE (restored.getMidiFilePath().isEmpty());
    EXPECT_TRUE (restored.isEmpty());
    EXPECT_TRUE (restored.rhythmMidiPath.isEmpty());
    EXPECT_EQ (restored.cellMidiBinaryDataSize, 0);
    EXPECT_EQ (restored.singleSliceSize->getValue(), 4.0f);
    EXPECT_EQ (restored.singleSliceTempo->getValue(), 1.0f);
    EXPECT_EQ (restored.pitchSliceSize->getValue(), 4.0f);
    EXPECT_FALSE (restored.freezeModeEnabled->get());

    // Channel members default to off; track members to on.
    for (auto& member : restored.channelFilters.parameters)
        EXPECT_FALSE (member->get());
    for (auto& member : restored.trackFilters.parameters)
        EXPECT_TRUE (member->get());

    // Each stored message defaults to a note-on of note 1 on channel 1 at velocity 102.
    for (auto* message : { &restored.lastInputMidiMessage, &restored.lastInputOnMidiMessage,
                           &restored.lastInputOnMidiMessageTemp })
        EXPECT_TRUE (isNoteOn (message->load(), 1, 1, 102));
}

TEST_F (PadStateElement, a_stored_live_note_of_60_restores_a_note_on_channel_1_velocity_102)
{
    juce::XmlElement element ("State");
    // Only the temp message is stored, as the number 60. It becomes a note-on on channel 1 at
    // velocity 102, while the missing plain note-on keeps the default note 1.
    element.setAttribute ("lastInputOnMidiMessageTemp", 60);
    restored.fromXmlElement (&element, false);

    EXPECT_TRUE (isNoteOn (restored.lastInputOnMidiMessageTemp.load(), 1, 60, 102));
    EXPECT_TRUE (isNoteOn (restored.lastInputOnMidiMessage.load(), 1, 1, 102));

    // The single selected index is 60, the temp note, not the note 1 held by
    // lastInputOnMidiMessage.
    const auto indices = restored.getSelectedSliceIndices (true);
    ASSERT_EQ (indices.size(), 1);
    EXPECT_EQ (indices[0], 60);
}

TEST_F (PadStateElement, the_tag_is_compared_ignoring_case)
{
    for (const auto* tag : { "State", "STATE", "state" })
    {
        SCOPED_TRACE (tag);
        // A fresh pad for each spelling, so a value read in an earlier pass cannot satisfy a later
        // one.
        lm::SingleMidiSamplerSource source { mapping };
        juce::XmlElement element (tag);
        element.setAttribute ("labelName", "read");
        element.setAttribute ("singleMidiPath", "/songs/x.mid");
        source.fromXmlElement (&element, false);

        EXPECT_EQ (source.labelName, "read");
        EXPECT_EQ (source.getMidiFilePath(), "/songs/x.mid");
    }
}

TEST_F (PadStateElement, an_element_of_another_tag_or_none_changes_nothing)
{
    configure (restored);
    const auto before = write (restored);

    juce::XmlElement empty ("Empty");
    empty.setAttribute ("labelName", "not read");
    // A wrong tag, even one carrying attributes, and a null element both leave the pad as it was.
    restored.fromXmlElement (&empty, false);
    restored.fromXmlElement (nullptr, false);

    // false makes attribute order count as well, so the pad must write exactly what it wrote
    // before.
    EXPECT_TRUE (write (restored).isEquivalentTo (&before, false));
}

TEST_F (PadStateElement, the_kind_attributes_are_not_read)
{
    juce::XmlElement element ("State");
    // Kind flags that contradict the pad, one not even a number. The pad stays single and writes
    // its own kind again.
    element.setAttribute ("IsSingle", 0);
    element.setAttribute ("IsMixed", 1);
    element.setAttribute ("IsScale", "yes");
    restored.fromXmlElement (&element, false);

    EXPECT_TRUE (restored.isSingle());
    const auto written = write (restored);
    EXPECT_EQ (written.getIntAttribute ("IsSingle"), 1);
    EXPECT_EQ (written.getIntAttribute ("IsMixed"), 0);
}

//==============================================================================
TEST_F (PadStateElement, non_finite_parameter_texts_read_as_the_defaults)
{
    juce::XmlElement element ("State");
    // Each text reads as a non-finite float (1e999 overflows). Each parameter must fall back to
    // its default rather than stop at an end of its range.
    element.setAttribute ("singleSliceSize", "inf");
    element.setAttribute ("singleSliceTempo", "-inf");
    element.setAttribute ("singleSliceShift", "nan");
    element.setAttribute ("singleSliceBank", "1e999");
    element.setAttribute ("freezeModeEnabled", "inf");
    element.setAttribute ("singleSliceLoopX", "abc");
    restored.fromXmlElement (&element, false);

    EXPECT_EQ (restored.singleSliceSize->getValue(), 4.0f);
    EXPECT_EQ (restored.singleSliceTempo->getValue(), 1.0f);
    EXPECT_EQ (restored.singleSliceShift->getValue(), 0.0f);
    EXPECT_EQ (restored.singleSliceBank->getValue(), 0.0f);
    EXPECT_FALSE (restored.freezeModeEnabled->get());

    // A text without a number reads as 0, which the clamp brings to 1.
    EXPECT_EQ (restored.singleSliceLoopX->getValue(), 1.0f);

    // The slicer sees the default size 4, and the slice it computes starts at a finite beat.
    EXPECT_EQ (restored.sliceSize.load(), 4.0);
    EXPECT_TRUE (std::isfinite (restored.getSlice().start));
}

TEST_F (PadStateElement, a_byte_count_the_text_cannot_back_gives_an_empty_file)
{
    juce::XmlElement element ("State");
    // Three numbers cannot back a claimed size of 2147483647 bytes, so the song file reads as
    // having no tracks.
    element.setAttribute ("singleMidiBinaryDataString", "77 84 104");
    element.setAttribute ("singleMidiBinaryDataSize", "2147483647");
    element.setAttribute ("cellMidiBinaryDataString", "77 84 104");
    // A count beyond int is kept as 2147483647 in the size field, while the cell file still reads
    // empty.
    element.setAttribute ("cellMidiBinaryDataSize", "99999999999");
    // A negative count is stored as 0.
    element.setAttribute ("rhythmMidiBinaryDataSize", "-5");
    restored.fromXmlElement (&element, false);

    EXPECT_EQ (restored.midiState->midiFile.getNumTracks(), 0);
    EXPECT_EQ (restored.cellMidiFile.getNumTracks(), 0);
    EXPECT_EQ (restored.cellMidiBinaryDataSize, 2147483647);
    EXPECT_EQ (restored.rhythmMidiBinaryDataSize, 0);
    // With no file read, the pad is empty and selecting gives no notes.
    EXPECT_TRUE (restored.isEmpty());
    EXPECT_TRUE (restored.getSelectedMidi (false).sequence.notes.isEmpty());
}

TEST_F (PadStateElement, stored_paths_are_kept_but_never_opened)
{
    // A real MIDI file behind the stored path: restoring must not read it.
    const auto real = writeMidi (testing_support::freshFolder ("stored-path").getChildFile ("real.mid"), songFile());

    // An absolute path to a real file and a relative one that climbs upward. Both are kept as text
    // only.
    for (const auto& path : { real.getFullPathName(), juce::String ("../../x") })
    {
        SCOPED_TRACE (path);
        juce::XmlElement element ("State");
        element.setAttribute ("singleMidiPath", path);
        element.setAttribute ("rhythmMidiPath", path);
        element.setAttribute ("cellMidiPath", path);
        restored.fromXmlElement (&element, false);

        EXPECT_EQ (restored.getMidiFilePath(), path);
        EXPECT_EQ (restored.rhythmMidiPath, path);
        EXPECT_EQ (restored.cellMidiPath, path);
        // Nothing is loaded from either path: the pad stays empty and the rhythm and cell files
        // have no tracks.
        EXPECT_TRUE (restored.isEmpty());
        EXPECT_EQ (restored.rhythmMidiFile.getNumTracks(), 0);
        EXPECT_EQ (restored.cellMidiFile.getNumTracks(), 0);
    }
}

TEST_F (PadStateElement, huge_note_numbers_keep_their_lowest_seven_bits)
{
    juce::XmlElement element ("State");
    // 99999999999999 is beyond int and reads as INT_MAX, whose low seven bits give 127. -1 also
    // keeps 127 as its low seven bits.
    element.setAttribute ("lastInputOnMidiMessage", "99999999999999");
    element.setAttribute ("lastInputOnMidiMessageTemp", "-1");
    restored.fromXmlElement (&element, false);

    EXPECT_EQ (restored.lastInputOnMidiMessage.getNoteNumber(), INT_MAX & 127);
    EXPECT_EQ (restored.lastInputOnMidiMessageTemp.getNoteNumber(), 127);
}

TEST_F (PadStateElement, a_pad_without_a_file_plays_its_stored_slice_for_every_note)
{
    juce::XmlElement element ("State");
    int size = 0;
    // Only a two-note cell file is stored, and no song file.
    element.setAttribute ("cellMidiBinaryDataString", textOf (fileOf (2, { { 62, 0, 1 }, { 65, 1, 2 } }), size));
    element.setAttribute ("cellMidiBinaryDataSize", size);
    restored.fromXmlElement (&element, false);

    // Notes across the range, including both ends 0 and 127, each select the same two cell notes.
    for (const int note : { 0, 1, 60, 127 })
    {
        SCOPED_TRACE (note);
        selectNote (restored, note);
        EXPECT_EQ (restored.getSelectedMidi (false).sequence.notes.size(), 2);
    }
}

//==============================================================================
TEST_F (PadStateElement, restoring_a_pad_leaves_the_file_state_it_shared_with_another_pad)
{
    // Both pads hold the very same state object.
    const auto shared = stateOf (songFile(), "/songs/song.mid");
    bindState (pad, shared);
    bindState (restored, shared);
    // Copies taken before the read, to prove the shared state's text and size come through
    // unchanged.
    const auto sharedText = shared->midiBinaryDataString;
    const auto sharedSize = shared->midiBinaryDataSize;

    juce::XmlElement element ("State");
    int size = 0;
    element.setAttribute ("singleMidiPath", "/songs/other.mid");
    element.setAttribute ("singleMidiBinaryDataString", textOf (fileOf (4, { { 40, 0, 1 } }), size));
    element.setAttribute ("singleMidiBinaryDataSize", size);
    // Reading another file into restored must give it a new state rather than overwrite the one
    // pad still holds.
    restored.fromXmlElement (&element, false);

    // The other pad keeps its own file, path, text and notes.
    EXPECT_EQ (pad.midiState, shared);
    EXPECT_EQ (shared->midiPath, "/songs/song.mid");
    EXPECT_EQ (shared->midiBinaryDataString, sharedText);
    EXPECT_EQ (shared->midiBinaryDataSize, sharedSize);
    EXPECT_EQ (shared->notes.sequence.notes.size(), 3);
    EXPECT_EQ (pad.getEditMidi()->sequence.notes[0].noteNumber, 60);

    // The restored pad has the stored file in a state of its own.
    EXPECT_NE (restored.midiState, shared);
    EXPECT_EQ (restored.getMidiFilePath(), "/songs/other.mid");
    ASSERT_EQ (restored.getEditMidi()->sequence.notes.size(), 1);
    EXPECT_EQ (restored.getEditMidi()->sequence.notes[0].noteNumber, 40);
}

} // namespace pad_state_element_tests

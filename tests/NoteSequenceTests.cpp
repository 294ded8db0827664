/*
 * Checks lm::Note and lm::NoteSequence only through what they produce: the raw note-on and
 * note-off bytes, the tick stamps, the shared property and filter objects, and the notes and
 * length left after each sequence call. A Note turns beats into tick stamps with its own
 * MidiProperties, and the tests treat a default one as 1024 ticks per beat, so beat 1.0 stamps at
 * 1024. Copies of a Note share its TrackFilterProperties. Copy-constructing a sequence gives it
 * its own properties, but assigning one shares them. The static filters flag notes in the source
 * and return a separate sequence of the survivors.
 */
#include <gtest/gtest.h>

#include <lm_midi/lm_midi.h>

#include <vector>

namespace note_sequence_tests
{

namespace
{

// Default arguments are evaluated on every call, so each note gets its own MidiProperties unless a
// test passes a shared one in.
lm::Note makeNote (double start, double end, int noteNumber = 60, int channel = 1, float velocity = 0.8f,
                   std::shared_ptr<lm::MidiProperties> properties = std::make_shared<lm::MidiProperties>(),
                   int trackIndex = 0)
{
    // Each note gets a fresh TrackFilterProperties holding its track index, and setFiltered and
    // the track filter write to it.
    auto filter = std::make_shared<lm::TrackFilterProperties>();
    filter->trackIndex = trackIndex;
    return lm::Note (std::move (properties), filter, channel, noteNumber, velocity, start, end);
}

// Copies the message's raw bytes into a vector so a whole message compares against an expected
// byte list in one EXPECT_EQ.
std::vector<juce::uint8> bytesOf (const juce::MidiMessage& m)
{
    return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
}

} // namespace

TEST (NoteTest, MessagesCarryChannelNoteAndVelocityBytes)
{
    // Velocity is scaled by 127 and clamped to 0..127, so 1.5 gives 127, -0.3 gives 0, and 1/127
    // gives 1. Channel 17 goes out on status 0x9f (channel 16), and note number 200 is masked to
    // 200 & 0x7f = 72.
    const struct { int channel; int noteNumber; float velocity; std::vector<juce::uint8> on; } cases[] = {
        { 1, 60, 0.5f, { 0x90, 60, 64 } },      // 63.5 rounds to the even 64
        { 1, 60, 1.5f, { 0x90, 60, 127 } },
        { 1, 60, -0.3f, { 0x90, 60, 0 } },
        { 1, 60, 0.0f, { 0x90, 60, 0 } },
        { 1, 60, 1.0f, { 0x90, 60, 127 } },
        { 1, 60, 1.0f / 127.0f, { 0x90, 60, 1 } },
        { 0, 60, 1.0f, { 0x90, 60, 127 } },     // channel clamped to 1 in the message only
        { 17, 60, 1.0f, { 0x9f, 60, 127 } },
        { 10, 200, 1.0f, { 0x99, 200 & 0x7f, 127 } },
    };

    for (const auto& c : cases)
    {
        const auto note = makeNote (0.0, 1.0, c.noteNumber, c.channel, c.velocity);
        EXPECT_EQ (bytesOf (note.noteOn.message), c.on) << c.channel << " " << c.velocity;
        // The note-off uses status 0x80 with the note-on's channel nibble and the same note byte,
        // and its velocity is always 0.
        EXPECT_EQ (bytesOf (note.noteOff.message),
                   (std::vector<juce::uint8> { (juce::uint8) (0x80 | (c.on[0] & 0x0f)), c.on[1], 0 }));
        // The fields keep the caller's raw values even when the message bytes were clamped.
        EXPECT_EQ (note.channel, c.channel);
        EXPECT_EQ (note.velocity, c.velocity);
    }
}

TEST (NoteTest, StampsUseTheTicksOfTheNotesOwnProperties)
{
    auto props = std::make_shared<lm::MidiProperties>();
    props->ticksPerQuarterNote = 480;
    // At 480 ticks per beat, 1.5 beats is 720 ticks and 2.0010416 beats is 960.499968 ticks, which
    // rounds to 960.
    const auto note = makeNote (1.5, 2.0010416, 60, 1, 1.0f, props);

    EXPECT_EQ (note.noteOn.message.getTimeStamp(), 720.0);
    EXPECT_EQ (note.noteOff.message.getTimeStamp(), 960.0);  // 960.4999 rounds down
    EXPECT_EQ (note.noteOn.properties, props);
    EXPECT_EQ (note.noteOff.filterProperties, note.filterProperties);
}

TEST (NoteTest, StampHalfwayBetweenTicksRoundsToEven)
{
    // 2.5/1024 beats is 2.5 ticks, which rounds to the even 2, and 3.5 ticks rounds to 4.
    EXPECT_EQ (makeNote (2.5 / 1024.0, 3.5 / 1024.0).noteOn.message.getTimeStamp(), 2.0);
    EXPECT_EQ (makeNote (2.5 / 1024.0, 3.5 / 1024.0).noteOff.message.getTimeStamp(), 4.0);
}

TEST (NoteTest, FarAwayNoteKeepsATrueStampInsteadOfAWrappedOne)
{
    // 3.0e6 beats is 3.072e9 ticks, which is past the int32 maximum, so the exact double stamp
    // shows no trip through a 32-bit integer.
    const auto note = makeNote (3.0e6, 3.0e6 + 1.0);
    EXPECT_EQ (note.noteOn.message.getTimeStamp(), 3.0e6 * 1024.0);
    EXPECT_GT (note.noteOff.message.getTimeStamp(), note.noteOn.message.getTimeStamp());
}

TEST (NoteTest, CopiesShareFilterAndProperties)
{
    const auto original = makeNote (0.0, 1.0);
    auto copy = original;
    // Flagging the copy flags the original too, because both hold the same filter object.
    copy.setFiltered (true);

    EXPECT_TRUE (original.filterProperties->noteOnFiltered);
    EXPECT_TRUE (original.filterProperties->noteOffFiltered);
    EXPECT_EQ (copy.properties, original.properties);
}

TEST (NoteSequenceTest, EmptySequenceRendersNothing)
{
    lm::NoteSequence s;
    EXPECT_EQ (s.midi().getNumEvents(), 0);
    EXPECT_TRUE (s.isEmpty());

    s.properties->lengthBeats = 5.0;
    // With no notes and a non-positive length, the length is taken from the last note-off, and
    // with none it becomes 0.
    s.addNotes ({}, 0.0);
    EXPECT_EQ (s.properties->lengthBeats, 0.0);
}

TEST (NoteSequenceTest, ZeroLengthNoteRendersNoteOnBeforeItsNoteOff)
{
    lm::NoteSequence s;
    // A zero-length note at beat 1 gives both events stamp 1024. The note-on must sort first or
    // getIndexOfMatchingKeyUp cannot pair them.
    s.addNotes ({ makeNote (1.0, 1.0) }, 0.0);
    const auto m = s.midi();

    ASSERT_EQ (m.getNumEvents(), 2);
    EXPECT_TRUE (m.getEventPointer (0)->message.isNoteOn());
    EXPECT_TRUE (m.getEventPointer (1)->message.isNoteOff());
    EXPECT_EQ (m.getEventPointer (0)->message.getTimeStamp(), 1024.0);
    EXPECT_EQ (m.getEventPointer (1)->message.getTimeStamp(), 1024.0);
    EXPECT_EQ (m.getIndexOfMatchingKeyUp (0), 1);
}

TEST (NoteSequenceTest, NotesStartingTogetherRenderInSequenceOrder)
{
    lm::NoteSequence s;
    // The 0.5-beat note sorts first at 512. The two notes at beat 1 tie and keep their order in
    // the sequence, so 64 comes before 60.
    s.addNotes ({ makeNote (1.0, 2.0, 64), makeNote (1.0, 2.0, 60), makeNote (0.5, 1.5, 50) }, 4.0);
    const auto m = s.midi();

    std::vector<std::pair<double, int>> order;
    for (const auto* e : m)
        order.push_back ({ e->message.getTimeStamp(), e->message.getNoteNumber() });

    const std::vector<std::pair<double, int>> expected {
        { 512.0, 50 }, { 1024.0, 64 }, { 1024.0, 60 }, { 1536.0, 50 }, { 2048.0, 64 }, { 2048.0, 60 }
    };
    EXPECT_EQ (order, expected);
    EXPECT_FALSE (s.isEmpty());
}

TEST (NoteSequenceTest, LengthComesFromLastNoteOffOnlyWithoutAPositiveLength)
{
    lm::NoteSequence s;
    // The length comes from the latest note-off (2.5), not from the last note added (1.0).
    s.addNotes ({ makeNote (0.0, 2.5), makeNote (0.5, 1.0) }, 0.0);
    EXPECT_EQ (s.properties->lengthBeats, 2.5);

    lm::NoteSequence t;
    t.addNotes ({ makeNote (0.0, 2.5) }, 16.0);
    EXPECT_EQ (t.properties->lengthBeats, 16.0);
}

TEST (NoteSequenceTest, LengthFromNotesCutsPartialTicks)
{
    lm::NoteSequence s;
    s.properties->ticksPerQuarterNote = 480;
    auto props = std::make_shared<lm::MidiProperties>();  // stamps the note in 1024ths
    // The note's end is stamped at 1024 ticks by its own properties. Read back at the sequence's
    // 480 ticks per beat, that gives a length of 1024/480 ≈ 2.133 beats.
    s.addNotes ({ makeNote (0.0, 1.0, 60, 1, 1.0f, props) }, 0.0);
    EXPECT_EQ (s.properties->lengthBeats, 1024.0 / 480.0);
}

TEST (NoteSequenceTest, AddingASequenceToItselfDoublesIt)
{
    lm::NoteSequence s;
    s.addNotes ({ makeNote (0.0, 1.0, 60), makeNote (1.0, 2.0, 62) }, 2.0);
    // Appending the sequence's own note list to itself is expected to add copies of the two
    // original notes.
    s.addNotes (s.notes, 2.0);

    ASSERT_EQ (s.notes.size(), 4);
    EXPECT_EQ (s.notes[2].noteNumber, 60);
    EXPECT_EQ (s.notes[3].noteNumber, 62);
}

TEST (NoteSequenceTest, AppendNotesRepeatsTheSourceAtEachSpacing)
{
    lm::NoteSequence source;
    source.addNotes ({ makeNote (0.0, 1.0) }, 1.0);

    lm::NoteSequence s;
    // Three copies start at 0 + 4i beats (stamps 4096i). The length becomes offset plus count ×
    // spacing: 0 + 3 × 4 = 12. The later test checks the same rule: 2 + 1 × 1 = 3.
    s.appendNotes (source, 0.0, 4.0, 3);

    ASSERT_EQ (s.notes.size(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (s.notes[i].startBeats, 4.0 * i);
        EXPECT_EQ (s.notes[i].endBeats, 4.0 * i + 1.0);
        EXPECT_EQ (s.notes[i].noteOn.message.getTimeStamp(), 4096.0 * i);
    }
    EXPECT_EQ (s.properties->lengthBeats, 12.0);
    EXPECT_EQ (source.notes[0].startBeats, 0.0);  // the source is not moved
    EXPECT_EQ (source.notes[0].noteOn.message.getTimeStamp(), 0.0);
}

TEST (NoteSequenceTest, AppendNotesWithoutPositiveCountDoesNothing)
{
    lm::NoteSequence source;
    source.addNotes ({ makeNote (0.0, 1.0) }, 1.0);

    lm::NoteSequence s;
    s.properties->lengthBeats = 3.0;
    // A count of zero or less changes neither the notes nor the length.
    s.appendNotes (source, 0.0, 4.0, 0);
    s.appendNotes (source, 0.0, 4.0, -2);

    EXPECT_TRUE (s.notes.isEmpty());
    EXPECT_EQ (s.properties->lengthBeats, 3.0);
}

TEST (NoteSequenceTest, AppendNotesWritesNoteNumberIntoMessages)
{
    lm::NoteSequence source;
    source.addNotes ({ makeNote (0.0, 1.0, 60) }, 1.0);
    // appendNotes rewrites both messages from the noteNumber field, so the stale bytes for 60
    // become 67.
    source.notes.getReference (0).noteNumber = 67;  // field changed without the messages

    lm::NoteSequence s;
    s.appendNotes (source, 2.0, 1.0, 1);

    EXPECT_EQ (s.notes[0].noteOn.message.getNoteNumber(), 67);
    EXPECT_EQ (s.notes[0].noteOff.message.getNoteNumber(), 67);
    EXPECT_EQ (s.properties->lengthBeats, 3.0);
}

TEST (NoteSequenceTest, GlueChordNotesHoldsOnlyNotesStartingAtZero)
{
    lm::NoteSequence s;
    s.addNotes ({ makeNote (0.0, 1.0, 60), makeNote (0.0, 0.5, 64), makeNote (0.5, 1.0, 67) }, 4.0);
    // Only the notes starting at beat 0 (60 and 64) are kept, with their ends moved to 2.0 beats
    // (stamp 2048). The note at 0.5 is left out. The result gets its own properties holding a
    // length of 4.
    const auto held = s.glueChordNotes (2.0);

    ASSERT_EQ (held.notes.size(), 2);
    for (const auto& n : held.notes)
    {
        EXPECT_EQ (n.endBeats, 2.0);
        EXPECT_EQ (n.noteOff.message.getTimeStamp(), 2048.0);
    }
    EXPECT_EQ (held.notes[0].noteNumber, 60);
    EXPECT_EQ (held.notes[1].noteNumber, 64);

    EXPECT_EQ (s.notes[0].endBeats, 2.0);  // the source's chord is stretched too
    EXPECT_EQ (s.notes[2].endBeats, 1.0);
    EXPECT_NE (held.properties, s.properties);
    EXPECT_EQ (held.properties->lengthBeats, 4.0);
}

TEST (NoteSequenceTest, ShiftMovesAndRestampsButKeepsLength)
{
    lm::NoteSequence s;
    s.addNotes ({ makeNote (0.5, 1.0) }, 4.0);
    // 0.5 + 1.25 = 1.75 beats is 1792 ticks, and 2.25 beats is 2304 ticks. Shifting leaves the
    // length alone.
    s.shiftNotesBy (1.25);

    EXPECT_EQ (s.notes[0].startBeats, 1.75);
    EXPECT_EQ (s.notes[0].endBeats, 2.25);
    EXPECT_EQ (s.notes[0].noteOn.message.getTimeStamp(), 1792.0);
    EXPECT_EQ (s.notes[0].noteOff.message.getTimeStamp(), 2304.0);
    EXPECT_EQ (s.properties->lengthBeats, 4.0);
}

TEST (NoteSequenceTest, CopyConstructionGivesOwnPropertiesAssignmentShares)
{
    lm::NoteSequence source;
    source.properties->lengthBeats = 8.0;
    source.addNotes ({ makeNote (0.0, 1.0) }, 8.0);

    // Copy-construction gives the sequence its own properties object with the same values, while
    // its notes still share their per-note properties.
    lm::NoteSequence copy (source);
    EXPECT_NE (copy.properties, source.properties);
    EXPECT_EQ (copy.properties->lengthBeats, 8.0);
    EXPECT_EQ (copy.notes[0].properties, source.notes[0].properties);

    lm::NoteSequence assigned;
    assigned = source;
    EXPECT_EQ (assigned.properties, source.properties);

    // Because assignment shares the properties, setting a length through the assigned sequence
    // changes the source's length too.
    assigned.addNotes ({}, 3.0);
    EXPECT_EQ (source.properties->lengthBeats, 3.0);
}

TEST (NoteSequenceTest, ClearingAnAssignedTargetResetsTheSourcesProperties)
{
    lm::NoteSequence source;
    auto& p = *source.properties;
    p.fileTicksPerQuarterNote = 480;
    p.ticksPerQuarterNote = 960;
    p.tempo = 120.0;
    p.timeScale = 2.0;
    p.tracks.add ({ 0, "Bass" });
    p.lengthBeats = 8.0;
    p.timeSignatures.add (juce::MidiMessage::timeSignatureMetaEvent (3, 4));
    p.keySignatures.add (juce::MidiMessage::keySignatureMetaEvent (2, false));
    source.addNotes ({ makeNote (0.0, 1.0) }, 8.0);

    lm::NoteSequence target;
    target = source;
    // Through the shared properties, clear resets the source to 1024 ticks, tempo 80, time scale
    // 1, no tracks and length 0. It keeps the signature lists and empties only the target's own
    // notes.
    target.clear();

    EXPECT_TRUE (target.notes.isEmpty());
    EXPECT_EQ (source.notes.size(), 1);
    EXPECT_EQ (p.fileTicksPerQuarterNote, 1024);
    EXPECT_EQ (p.ticksPerQuarterNote, 1024);
    EXPECT_EQ (p.tempo, 80.0);
    EXPECT_EQ (p.timeScale, 1.0);
    EXPECT_TRUE (p.tracks.isEmpty());
    EXPECT_EQ (p.lengthBeats, 0.0);
    EXPECT_EQ (p.timeSignatures.size(), 1);  // signature lists survive a clear
    EXPECT_EQ (p.keySignatures.size(), 1);
}

TEST (NoteSequenceTest, TrackFilterMarksNotesWithoutAnOnTrackSwitch)
{
    // There are 100 switches with track 3 off. Indices outside 0..99, such as 100, -1 and 100000,
    // have no switch and are flagged.
    auto tracks = lm::FilterSwitches::uniform (100, true);
    tracks.set (3, false);

    const struct { int trackIndex; bool filtered; } cases[] = {
        { 0, false }, { 99, false }, { 3, true }, { 100, true }, { -1, true }, { 100000, true },
    };

    for (const auto& c : cases)
    {
        lm::NoteSequence s;
        s.addNotes ({ makeNote (0.0, 1.0, 60, 1, 1.0f, std::make_shared<lm::MidiProperties>(), c.trackIndex) }, 1.0);
        // Each note starts in the opposite state, which shows the filter sets the flag both ways
        // rather than only adding it.
        s.notes[0].setFiltered (! c.filtered);  // the filter overwrites, in both directions

        lm::NoteSequence::filterMidiTracks (s, tracks);

        EXPECT_EQ (s.notes[0].filterProperties->noteOnFiltered, c.filtered) << c.trackIndex;
        EXPECT_EQ (s.notes[0].filterProperties->noteOffFiltered, c.filtered) << c.trackIndex;
    }
}

TEST (NoteSequenceTest, TransposingOutOfRangeDropsTheNoteAndFlagsTheCallersNote)
{
    // One switch is on, for track 0. 125 + 5 = 130 is above 127, so that note is dropped and
    // flagged in the source, which keeps 125. 60 + 5 becomes 65 in the field and in both messages.
    const lm::FilterSwitches tracks { true };
    const auto channels = lm::FilterSwitches::uniform (16, true);

    lm::NoteSequence s;
    s.addNotes ({ makeNote (0.0, 1.0, 125), makeNote (1.0, 2.0, 60) }, 2.0);

    const auto result = lm::NoteSequence::filterNotes (s, tracks, channels, 5);

    ASSERT_EQ (result.notes.size(), 1);
    EXPECT_EQ (result.notes[0].noteNumber, 65);
    EXPECT_EQ (result.notes[0].noteOn.message.getNoteNumber(), 65);
    EXPECT_EQ (result.notes[0].noteOff.message.getNoteNumber(), 65);
    EXPECT_NE (result.properties, s.properties);

    EXPECT_EQ (s.notes[0].noteNumber, 125);
    EXPECT_EQ (s.notes[0].noteOn.message.getNoteNumber(), 125);
    EXPECT_TRUE (s.notes[0].isFiltered());
    EXPECT_FALSE (s.notes[1].isFiltered());
    EXPECT_EQ (s.notes[1].noteNumber, 60);
}

TEST (NoteSequenceTest, TransposingBelowZeroDropsTheNote)
{
    const lm::FilterSwitches tracks { true };
    const auto channels = lm::FilterSwitches::uniform (16, true);

    lm::NoteSequence s;
    s.addNotes ({ makeNote (0.0, 1.0, 3), makeNote (0.0, 1.0, 4) }, 1.0);
    // 3 - 4 = -1 is dropped, while 4 - 4 = 0 is still in range and kept.
    const auto result = lm::NoteSequence::filterNotes (s, tracks, channels, -4);

    ASSERT_EQ (result.notes.size(), 1);
    EXPECT_EQ (result.notes[0].noteNumber, 0);
    EXPECT_TRUE (s.notes[0].isFiltered());
}

TEST (NoteSequenceTest, ChannelFilterDropsNotesOfSwitchedOffChannels)
{
    // Switch index 9 is channel 10, because switch indices count from channel 1. The channel-10
    // note and the track-1 note are both dropped and flagged.
    auto tracks = lm::FilterSwitches::uniform (2, true);
    tracks.set (1, false);
    auto channels = lm::FilterSwitches::uniform (16, true);
    channels.set (9, false);

    lm::NoteSequence s;
    s.addNotes ({ makeNote (0.0, 1.0, 36, 10), makeNote (0.0, 1.0, 60, 1),
                  makeNote (0.0, 1.0, 62, 1, 1.0f, std::make_shared<lm::MidiProperties>(), 1) }, 1.0);

    const auto result = lm::NoteSequence::filterNotes (s, tracks, channels, 0);

    ASSERT_EQ (result.notes.size(), 1);
    EXPECT_EQ (result.notes[0].noteNumber, 60);
    EXPECT_TRUE (s.notes[0].isFiltered());
    EXPECT_TRUE (s.notes[2].isFiltered());
}

TEST (NoteSequenceTest, ChannelOutsideSixteenUsesTheSwitchOfTheChannelItIsSentOn)
{
    const lm::FilterSwitches tracks { true };
    // Channels 17 and 1000 are sent on channel 16, whose switch is on, so those notes pass and
    // keep their raw channel. Channels 0 and -50 go out on channel 1, which is off.
    auto channels = lm::FilterSwitches::uniform (16, false);
    channels.set (15, true);  // only channel 16 is on

    lm::NoteSequence s;
    s.addNotes ({ makeNote (0.0, 1.0, 60, 17), makeNote (0.0, 1.0, 61, 0),
                  makeNote (0.0, 1.0, 62, 1000), makeNote (0.0, 1.0, 63, -50) }, 1.0);

    const auto result = lm::NoteSequence::filterNotes (s, tracks, channels, 0);

    ASSERT_EQ (result.notes.size(), 2);
    EXPECT_EQ (result.notes[0].noteNumber, 60);
    EXPECT_EQ (result.notes[0].channel, 17);
    EXPECT_EQ (result.notes[1].noteNumber, 62);
}

TEST (NoteSequenceTest, MissingChannelSwitchFiltersTheNote)
{
    const lm::FilterSwitches tracks { true };
    // With no channel switches at all, channel 5 has no switch, so the note is filtered out.
    const lm::FilterSwitches noChannels;

    lm::NoteSequence s;
    s.addNotes ({ makeNote (0.0, 1.0, 60, 5) }, 1.0);

    EXPECT_TRUE (lm::NoteSequence::filterNotes (s, tracks, noChannels, 0).notes.isEmpty());
}

} // namespace note_sequence_tests

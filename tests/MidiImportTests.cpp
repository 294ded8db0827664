/*
 * Checks how lm::IndexedNoteSequence::fromMidiFile turns a Standard MIDI File into a clip. File
 * ticks are rescaled to 1024 clip ticks per quarter note and cut toward zero, and notes are paired
 * from note-ons and note-offs. Tracks without notes get no number, and key and time signatures are
 * merged across tracks. Unreadable, tickless or oversized files leave an empty clip. Most tests
 * build tracks as juce message sequences stamped in file ticks, write them to bytes with the test
 * support helpers and parse them back; others assemble header and track chunks byte by byte. Each
 * import yields notes, clip properties, per-note filter objects and a bucket index whose size
 * follows the clip length.
 */
#include <gtest/gtest.h>

#include <lm_midi/lm_midi.h>

#include "TestSupport.h"

#include <vector>

namespace midi_import_tests
{

namespace
{

using testing_support::bytesOf;
using testing_support::makeMidiFile;
using testing_support::parseMidi;

// The timestamp is a file tick at the rate later passed to import, which rescales it to clip
// ticks.
juce::MidiMessage on (int tick, int note = 60, int velocity = 100, int channel = 1)
{
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity).withTimeStamp (tick);
}

juce::MidiMessage off (int tick, int note = 60, int channel = 1)
{
    // juce's noteOff without a velocity argument carries release velocity 0, which
    // VelocityBytesSurviveTheRoundTrip reads back from the imported note-off.
    return juce::MidiMessage::noteOff (channel, note).withTimeStamp (tick);
}

juce::MidiMessage named (const juce::String& name)
{
    // Meta type 3 is the MIDI track name text event.
    return juce::MidiMessage::textMetaEvent (3, name).withTimeStamp (0);
}

juce::MidiMessage rawMeta (std::vector<juce::uint8> bytes, int tick)
{
    // Builds a message straight from bytes so a meta event can be given exactly as it is stored in
    // a file, stamped at the given file tick.
    return juce::MidiMessage (bytes.data(), (int) bytes.size(), tick);
}

juce::MidiMessageSequence track (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiMessageSequence s;
    // addEvent keeps the sequence in timestamp order, so callers may list messages in any order,
    // as several tests do.
    for (const auto& m : messages)
        s.addEvent (m);
    return s;
}

// Writes the tracks into file bytes and reads them back the way the product
// reads files, then imports the result.
lm::IndexedNoteSequence import (int ticksPerQuarterNote, std::initializer_list<juce::MidiMessageSequence> tracks,
                                double bucketBeats = 0.125)
{
    const auto bytes = bytesOf (makeMidiFile (ticksPerQuarterNote, tracks));
    lm::IndexedNoteSequence indexed;
    // Must be set before fromMidiFile, which builds the bucket index from this width.
    indexed.bucketBeats = bucketBeats;
    indexed.fromMidiFile (parseMidi (bytes.getData(), bytes.getSize()));
    return indexed;
}

// Parses hand-built bytes rather than a written file, for headers and delta times that
// makeMidiFile would not produce; uses the same 0.125-beat buckets as import.
lm::IndexedNoteSequence importBytes (const std::vector<juce::uint8>& bytes)
{
    lm::IndexedNoteSequence indexed;
    indexed.bucketBeats = 0.125;
    indexed.fromMidiFile (parseMidi (bytes.data(), bytes.size()));
    return indexed;
}

// The state every failed or refused import must leave: no notes, tracks or signatures, zero
// length, and ten empty buckets.
void expectEmptyClip (const lm::IndexedNoteSequence& indexed)
{
    const auto& p = *indexed.sequence.properties;
    EXPECT_TRUE (indexed.sequence.notes.isEmpty());
    EXPECT_TRUE (p.tracks.isEmpty());
    EXPECT_TRUE (p.keySignatures.isEmpty());
    EXPECT_TRUE (p.timeSignatures.isEmpty());
    EXPECT_EQ (p.lengthBeats, 0.0);
    // Ten buckets because the length is 0: across these tests the count is length over bucket
    // width plus ten.
    ASSERT_EQ (indexed.buckets.size(), 10);
    for (const auto& b : indexed.buckets)
        EXPECT_TRUE (b.isEmpty());
}

std::vector<juce::uint8> header (juce::uint8 divisionHigh, juce::uint8 divisionLow)
{
    // A 14-byte MThd chunk: header length 6, format 0, one track, then the two division bytes as
    // given.
    return { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, divisionHigh, divisionLow };
}

std::vector<juce::uint8> withTrack (std::vector<juce::uint8> bytes, const std::vector<juce::uint8>& events)
{
    // The length is counted from the events and written big-endian in four bytes after the MTrk
    // tag, so any event list gets a matching chunk size.
    const auto size = (juce::uint32) events.size();
    bytes.insert (bytes.end(), { 'M', 'T', 'r', 'k', (juce::uint8) (size >> 24), (juce::uint8) (size >> 16),
                                 (juce::uint8) (size >> 8), (juce::uint8) size });
    bytes.insert (bytes.end(), events.begin(), events.end());
    return bytes;
}

// The event bytes of a one-note track, reused by tests that supply their own header;
// TruncatedFileKeepsTheTracksReadBeforeTheCut expects this note to last 96 file ticks.
const std::vector<juce::uint8> oneNoteEvents { 0x00, 0x90, 0x3c, 0x40, 0x60, 0x80, 0x3c, 0x00, 0x00, 0xff, 0x2f, 0x00 };

} // namespace

TEST (MidiImportTest, FileTicksBecomeClipTicksCutTowardZero)
{
    // Clip tick = file tick * 1024 / tpq, cut toward zero, and beats = clip ticks / 1024; at tpq 1
    // the ticks 3 and 5 become 3072 and 5120, so beats 3 and 5.
    const struct { int tpq; int onTick; int offTick; double start; double end; } cases[] = {
        { 480, 480, 960, 1.0, 2.0 },
        { 96, 1, 2, 10.0 / 1024.0, 21.0 / 1024.0 },       // 10.67 and 21.33 ticks
        { 1920, 0, 1, 0.0, 0.0 },                          // half a tick: a zero-length note that stays
        { 49, 49, 98, 1.0, 2.0 },                          // 49 * (1024 / 49.0) is 1023.999... in floating point
        { 1, 3, 5, 3.0, 5.0 },
    };

    for (const auto& c : cases)
    {
        const auto indexed = import (c.tpq, { track ({ on (c.onTick), off (c.offTick) }) });
        ASSERT_EQ (indexed.sequence.notes.size(), 1) << c.tpq;
        const auto& note = indexed.sequence.notes[0];

        EXPECT_EQ (note.startBeats, c.start) << c.tpq;
        EXPECT_EQ (note.endBeats, c.end) << c.tpq;
        // Message stamps are in clip ticks, so each equals its beat value times 1024.
        EXPECT_EQ (note.noteOn.message.getTimeStamp(), c.start * 1024.0) << c.tpq;
        EXPECT_EQ (note.noteOff.message.getTimeStamp(), c.end * 1024.0) << c.tpq;
        // The file's own rate is kept for reference, while the clip's rate is 1024 after every
        // import.
        EXPECT_EQ (indexed.sequence.properties->fileTicksPerQuarterNote, c.tpq);
        EXPECT_EQ (indexed.sequence.properties->ticksPerQuarterNote, 1024);
    }
}

TEST (MidiImportTest, NotesSignaturesAndLengthAgreeOnTheSameTick)
{
    // At tpq 49 the note-off and the time signature sit on file tick 49; the test requires note
    // end, signature stamp and length all to read clip tick 1024, not the 1023 that the 1023.999
    // product in the previous test would cut to.
    const auto indexed = import (49, { track ({ rawMeta ({ 0xff, 0x58, 0x04, 3, 2, 24, 8 }, 49),
                                                on (0), off (49) }) });
    const auto& p = *indexed.sequence.properties;

    EXPECT_EQ (indexed.sequence.notes[0].endBeats, 1.0);
    ASSERT_EQ (p.timeSignatures.size(), 1);
    EXPECT_EQ (p.timeSignatures[0].getTimeStamp(), 1024.0);
    EXPECT_EQ (p.lengthBeats, 1.0);
    // The signature stamped exactly on beat 1 applies from that beat.
    EXPECT_EQ (p.getTimeSigAtBeats (1.0), std::make_pair (3, 4));
}

TEST (MidiImportTest, LengthIsTheLastEventCutToWholeTicks)
{
    // Length comes from the last event of any track, not only notes: the controller at file tick
    // 1000 gives 1000 * 1024 / 480 = 2133.33, cut to 2133 clip ticks.
    const auto indexed = import (480, { track ({ on (0), off (100) }),
                                        track ({ juce::MidiMessage::controllerEvent (1, 7, 100).withTimeStamp (1000) }) });
    EXPECT_EQ (indexed.sequence.properties->lengthBeats, 2133.0 / 1024.0);
}

TEST (MidiImportTest, RestruckKeyEndsTheEarlierNoteAndUnendedNoteIsDropped)
{
    // A second note-on for held key 60 closes the first note at its own tick and opens a new one;
    // the note-on of 62 never gets an end and yields no note.
    const auto indexed = import (480, { track ({ on (0, 60), on (480, 60), off (960, 60), on (0, 62) }) });
    const auto& notes = indexed.sequence.notes;

    ASSERT_EQ (notes.size(), 2);
    EXPECT_EQ (notes[0].startBeats, 0.0);
    EXPECT_EQ (notes[0].endBeats, 1.0);
    EXPECT_EQ (notes[1].startBeats, 1.0);
    EXPECT_EQ (notes[1].endBeats, 2.0);
    EXPECT_EQ (notes[0].noteNumber, 60);
    EXPECT_EQ (notes[1].noteNumber, 60);
}

TEST (MidiImportTest, VelocityBytesSurviveTheRoundTrip)
{
    const auto indexed = import (480, { track ({ on (0, 60, 127), off (480, 60), on (0, 61, 1), off (480, 61),
                                                 on (0, 62, 64), off (480, 62) }) });
    const auto& notes = indexed.sequence.notes;
    ASSERT_EQ (notes.size(), 3);

    // Velocity 127 maps to 1.0f, while the messages keep the raw bytes 127, 1 and 64.
    EXPECT_EQ (notes[0].velocity, 1.0f);
    EXPECT_EQ (notes[0].noteOn.message.getVelocity(), 127);
    EXPECT_EQ (notes[1].noteOn.message.getVelocity(), 1);
    EXPECT_EQ (notes[2].noteOn.message.getVelocity(), 64);
    EXPECT_EQ (notes[2].noteOff.message.getVelocity(), 0);
}

TEST (MidiImportTest, NoteOnWithVelocityZeroEndsANoteButNeverStartsOne)
{
    // The zero-velocity note-on at 480 ends note 60; the one at 960 finds no held key 64 and
    // starts nothing, so one note remains.
    const auto indexed = import (480, { track ({ on (0, 60), on (480, 60, 0), on (960, 64, 0) }) });
    ASSERT_EQ (indexed.sequence.notes.size(), 1);
    EXPECT_EQ (indexed.sequence.notes[0].endBeats, 1.0);
}

TEST (MidiImportTest, ChannelComesFromTheStatusByte)
{
    const auto indexed = import (480, { track ({ on (0, 60, 100, 10), off (480, 60, 10),
                                                 on (0, 61, 100, 16), off (480, 61, 16) }) });
    // Channels stay 1-based as juce numbers them, so 10 and 16 come back unchanged.
    EXPECT_EQ (indexed.sequence.notes[0].channel, 10);
    EXPECT_EQ (indexed.sequence.notes[1].channel, 16);
    EXPECT_EQ (indexed.sequence.notes[1].noteOn.message.getChannel(), 16);
}

TEST (MidiImportTest, TracksWithoutNotesUseUpNoTrackNumber)
{
    // Only the second and fourth tracks hold notes; the tempo-only and controller-only tracks are
    // skipped in numbering, so the note tracks become index 0 and 1 with default names Track 1 and
    // Track 2.
    const auto indexed = import (480, { track ({ juce::MidiMessage::tempoMetaEvent (500000).withTimeStamp (0) }),
                                        track ({ on (0, 60), off (480, 60) }),
                                        track ({ juce::MidiMessage::controllerEvent (1, 1, 0).withTimeStamp (0) }),
                                        track ({ on (0, 62), off (480, 62), on (480, 63), off (960, 63) }) });
    const auto& p = *indexed.sequence.properties;

    ASSERT_EQ (p.tracks.size(), 2);
    EXPECT_EQ (p.tracks[0].index, 0);
    EXPECT_EQ (p.tracks[0].name, "Track 1");
    EXPECT_EQ (p.tracks[1].index, 1);
    EXPECT_EQ (p.tracks[1].name, "Track 2");

    const auto& notes = indexed.sequence.notes;
    ASSERT_EQ (notes.size(), 3);
    EXPECT_EQ (notes[0].filterProperties->trackIndex, 0);
    EXPECT_EQ (notes[1].filterProperties->trackIndex, 1);
    EXPECT_EQ (notes[2].filterProperties->trackName, "Track 2");
    // Two notes of the same track still hold distinct filter objects.
    EXPECT_NE (notes[1].filterProperties, notes[2].filterProperties);
}

TEST (MidiImportTest, OnlyNonEmptyAsciiTrackNamesAreTaken)
{
    // A name is taken only if non-empty and all ASCII; a later valid name replaces an earlier one,
    // while a later non-ASCII or empty name leaves the earlier one. With no valid name the default
    // Track 1 stays.
    const struct { std::vector<juce::String> names; const char* expected; } cases[] = {
        { { "Bass" }, "Bass" },
        { { juce::String::fromUTF8 ("B\xc3\xa4ss") }, "Track 1" },
        { { "Lead", "Bass" }, "Bass" },                                // the later one wins
        { { "Bass", juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9") }, "Bass" },
        { { "Bass", "" }, "Bass" },
        { {}, "Track 1" },
    };

    for (const auto& c : cases)
    {
        auto t = track ({ on (0), off (480) });
        for (const auto& name : c.names)
            t.addEvent (named (name));

        const auto indexed = import (480, { t });
        ASSERT_EQ (indexed.sequence.properties->tracks.size(), 1);
        EXPECT_EQ (indexed.sequence.properties->tracks[0].name, c.expected);
        EXPECT_EQ (indexed.sequence.notes[0].filterProperties->trackName, c.expected);
    }
}

TEST (MidiImportTest, TimeSignaturesAreStampedInClipTicks)
{
    // The 6/8 at file tick 2880 is beat 6 at tpq 480, stamped 6 * 1024 = 6144 clip ticks.
    // Signatures from a track with no notes are kept.
    const auto indexed = import (480, { track ({ juce::MidiMessage::timeSignatureMetaEvent (3, 4).withTimeStamp (0),
                                                 juce::MidiMessage::timeSignatureMetaEvent (6, 8).withTimeStamp (2880) }),
                                        track ({ on (0), off (480) }) });
    const auto& p = *indexed.sequence.properties;

    ASSERT_EQ (p.timeSignatures.size(), 2);
    EXPECT_EQ (p.timeSignatures[0].getTimeStamp(), 0.0);
    EXPECT_EQ (p.timeSignatures[1].getTimeStamp(), 6144.0);
    EXPECT_EQ (p.getTimeSigAtBeats (5.9), std::make_pair (3, 4));
    EXPECT_EQ (p.getTimeSigAtBeats (6.0), std::make_pair (6, 8));
}

TEST (MidiImportTest, KeySignaturesOfAllTracksAreMergedByStampEarlierTrackFirst)
{
    // With major mode, sharps counts 1 to 4 read back as G, D, A and E.
    const auto key = [] (int sf, int tick) { return juce::MidiMessage::keySignatureMetaEvent (sf, false).withTimeStamp (tick); };
    const auto indexed = import (480, { track ({ key (1, 0), key (2, 960) }),
                                        track ({ key (3, 480), key (4, 960), on (0), off (480) }) });
    const auto& p = *indexed.sequence.properties;

    std::vector<std::pair<double, juce::String>> got;
    for (const auto& m : p.keySignatures)
        got.push_back ({ m.getTimeStamp(), p.getKeySigFromMidiMessage (m) });

    // File ticks 480 and 960 become clip ticks 1024 and 2048; at 2048 both tracks have a key, and
    // the first track's D comes before the second track's E.
    const std::vector<std::pair<double, juce::String>> expected { { 0.0, "G" }, { 1024.0, "A" }, { 2048.0, "D" }, { 2048.0, "E" } };
    EXPECT_EQ (got, expected);
}

TEST (MidiImportTest, NotesStandTrackByTrackInNoteOnOrder)
{
    // Note 71 starts at tick 0 and note 70 at 480, so 71 comes first though listed later; track
    // 2's note follows all of track 1.
    const auto indexed = import (480, { track ({ on (480, 70), off (960, 70), on (0, 71), off (2000, 71) }),
                                        track ({ on (0, 50), off (480, 50) }) });
    std::vector<int> order;
    for (const auto& n : indexed.sequence.notes)
        order.push_back (n.noteNumber);
    EXPECT_EQ (order, (std::vector<int> { 71, 70, 50 }));
}

TEST (MidiImportTest, NotesAreStampedThroughAPerTrackCopyOfTheProperties)
{
    const auto indexed = import (480, { track ({ on (0, 60), off (480, 60) }), track ({ on (0, 62), off (480, 62) }) });
    const auto& notes = indexed.sequence.notes;

    // Each track's notes point at their own properties object, distinct from the clip's and from
    // the other track's.
    EXPECT_NE (notes[0].properties, indexed.sequence.properties);
    EXPECT_NE (notes[0].properties, notes[1].properties);
    EXPECT_EQ (notes[0].properties->ticksPerQuarterNote, 1024);
}

// A note keeps of the clip's properties only what it reads (the ticks):
// copies of the lists of tracks and signatures in every track's properties
// took gigabytes for a file of many tracks.
TEST (MidiImportTest, NotesPropertiesHoldNoneOfTheClipsListsOfTracksAndSignatures)
{
    const auto indexed = import (480, { track ({ juce::MidiMessage::keySignatureMetaEvent (2, false),
                                                 juce::MidiMessage::timeSignatureMetaEvent (3, 4), on (0, 60), off (480, 60) }),
                                        track ({ on (0, 62), off (960, 62) }) });
    const auto& clip = *indexed.sequence.properties;
    ASSERT_EQ (clip.tracks.size(), 2);
    ASSERT_EQ (clip.keySignatures.size(), 1);
    ASSERT_EQ (clip.timeSignatures.size(), 1);

    for (const auto& note : indexed.sequence.notes)
    {
        EXPECT_TRUE (note.properties->tracks.isEmpty());
        EXPECT_TRUE (note.properties->keySignatures.isEmpty());
        EXPECT_TRUE (note.properties->timeSignatures.isEmpty());
        // The ticks and length still match the clip's, since notes read them.
        EXPECT_EQ (note.properties->ticksPerQuarterNote, clip.ticksPerQuarterNote);
        EXPECT_EQ (note.properties->lengthBeats, clip.lengthBeats);
    }
}

// Within the first clip tick the clip has no length: every track's notes are
// still taken, numbered as in any other file.
TEST (MidiImportTest, TracksOfAClipOfNoLengthKeepTheirNotesAndNumbers)
{
    const auto control = juce::MidiMessage::controllerEvent (1, 7, 100).withTimeStamp (0);
    // At 30000 ticks per quarter, file tick 1 becomes 1024 / 30000 = 0.03 clip ticks, cut to 0, so
    // every note and the clip have zero length. The controller-only middle track takes no number,
    // so the third track is index 1 and holds both its channel 1 and channel 2 notes.
    const auto indexed = import (30000, { track ({ on (0, 60), off (1, 60) }), track ({ control }),
                                          track ({ on (0, 62), off (1, 62), on (0, 64, 100, 2), off (1, 64, 2) }) });
    const auto& clip = *indexed.sequence.properties;

    EXPECT_EQ (clip.lengthBeats, 0.0);
    ASSERT_EQ (clip.tracks.size(), 2);
    EXPECT_EQ (clip.tracks[1].index, 1);
    EXPECT_EQ (clip.tracks[1].name, "Track 2");

    std::vector<std::pair<int, int>> notes;
    for (const auto& n : indexed.sequence.notes)
        notes.push_back ({ n.noteNumber, n.filterProperties->trackIndex });

    EXPECT_EQ (notes, (std::vector<std::pair<int, int>> { { 60, 0 }, { 62, 1 }, { 64, 1 } }));
}

TEST (MidiImportTest, ImportIndexesWithTheSequencesBucketWidth)
{
    // The stray note-off for 70 at file tick 1920 pairs with nothing but still sets the length to
    // 4 beats: 4 / 0.125 + 10 = 42 buckets. The note spans beats 1 to 1.5, so slicing 1 to 2 finds
    // it.
    const auto indexed = import (480, { track ({ on (480), off (720), off (1920, 70) }) }, 0.125);
    EXPECT_EQ (indexed.bucketBeats, 0.125);
    EXPECT_EQ (indexed.buckets.size(), 42);
    EXPECT_EQ (indexed.slice (1.0, 2.0).notes.size(), 1);
}

TEST (MidiImportTest, SecondImportLeavesNothingOfTheFirst)
{
    auto first = track ({ named ("Bass"), juce::MidiMessage::timeSignatureMetaEvent (3, 4).withTimeStamp (0),
                          juce::MidiMessage::keySignatureMetaEvent (2, false).withTimeStamp (0),
                          on (0, 60), off (4800, 60), on (0, 61), off (480, 61) });
    // The first file holds everything the second lacks: two named tracks, signatures, a ten-beat
    // note and tpq 480.
    const auto firstBytes = bytesOf (makeMidiFile (480, { first, first }));
    const auto secondBytes = bytesOf (makeMidiFile (96, { track ({ on (0, 40), off (96, 40) }) }));

    // Default-constructed, so its own bucket width applies; the bucket count below shows it to be
    // 0.05 beats.
    lm::IndexedNoteSequence indexed;
    // Kept to show that import refills the same properties object rather than replacing it, so
    // holders of that pointer see the new clip.
    const auto propertiesObject = indexed.sequence.properties;
    indexed.fromMidiFile (parseMidi (firstBytes.getData(), firstBytes.getSize()));
    // Set by hand between imports; the second import must bring it back to 80.
    indexed.sequence.properties->tempo = 140.0;
    indexed.fromMidiFile (parseMidi (secondBytes.getData(), secondBytes.getSize()));

    const auto& p = *indexed.sequence.properties;
    EXPECT_EQ (indexed.sequence.properties, propertiesObject);  // refilled in place
    ASSERT_EQ (indexed.sequence.notes.size(), 1);
    EXPECT_EQ (indexed.sequence.notes[0].noteNumber, 40);
    ASSERT_EQ (p.tracks.size(), 1);
    EXPECT_EQ (p.tracks[0].name, "Track 1");
    EXPECT_TRUE (p.timeSignatures.isEmpty());
    EXPECT_TRUE (p.keySignatures.isEmpty());
    EXPECT_EQ (p.lengthBeats, 1.0);
    EXPECT_EQ (p.fileTicksPerQuarterNote, 96);
    EXPECT_EQ (p.tempo, 80.0);
    EXPECT_EQ (indexed.buckets.size(), 30);  // 1 beat in 0.05-beat buckets, plus ten
}

TEST (MidiImportTest, NotesOfOneImportDoNotShareAFilterObject)
{
    // Two tracks of three notes: every note, including neighbours in one
    // track, must be switched off on its own.
    const auto indexed = import (480, { track ({ named ("Lead"), on (0, 60), off (480, 60), on (480, 62), off (960, 62),
                                                 on (960, 64), off (1440, 64) }),
                                        track ({ on (0, 40), off (960, 40), on (0, 43), off (960, 43),
                                                 on (960, 47), off (1920, 47) }) });
    const auto& notes = indexed.sequence.notes;
    ASSERT_EQ (notes.size(), 6);

    // Each pass switches one note off through a copy of the array; the copy shares filter objects
    // with the original, so notes[i] sees the switch.
    for (int switchedOff = 0; switchedOff < notes.size(); ++switchedOff)
    {
        auto copies = notes;
        copies.getReference (switchedOff).setFiltered (true);

        for (int i = 0; i < copies.size(); ++i)
        {
            SCOPED_TRACE (juce::String (switchedOff) + " off, note " + juce::String (i));
            EXPECT_EQ (notes[i].isFiltered(), i == switchedOff);

            // The note's messages follow their own note's switch and no other.
            EXPECT_EQ (copies[i].noteOn.filterProperties->noteOnFiltered, i == switchedOff);
            EXPECT_EQ (copies[i].noteOff.filterProperties->noteOffFiltered, i == switchedOff);
        }

        // Switched back on so the next pass starts with every note on; because the object is
        // shared, leaving it set would show up in every later pass.
        copies.getReference (switchedOff).setFiltered (false);
    }

    // Track 1's third note still carries the name Lead; track 2's first note, 40, reports index 1
    // and the default name.
    EXPECT_EQ (notes[2].filterProperties->trackName, "Lead");
    EXPECT_EQ (notes[3].filterProperties->trackIndex, 1);
    EXPECT_EQ (notes[3].filterProperties->trackName, "Track 2");
}

TEST (MidiImportTest, ImportedNotesOutliveTheSequenceAndLaterImportsIntoIt)
{
    const auto firstBytes = bytesOf (makeMidiFile (480, { track ({ named ("Keys"), on (0, 60), off (480, 60),
                                                                   on (480, 62), off (960, 62) }) }));
    const auto secondBytes = bytesOf (makeMidiFile (96, { track ({ on (0, 40), off (96, 40) }) }));

    // Filled from the sequence before it is destroyed; these notes must keep working after it is
    // gone.
    juce::Array<lm::Note> kept;
    lm::Note slicedNote;

    {
        auto indexed = std::make_unique<lm::IndexedNoteSequence>();
        indexed->fromMidiFile (parseMidi (firstBytes.getData(), firstBytes.getSize()));
        kept = indexed->sequence.notes;
        // The first note found between beats 0 and 0.5 is note 60.
        slicedNote = indexed->slice (0.0, 0.5).notes[0];

        // A second import into the same sequence reuses its note storage; the
        // notes kept from the first must not lose their filter objects to it.
        indexed->fromMidiFile (parseMidi (secondBytes.getData(), secondBytes.getSize()));
        ASSERT_EQ (indexed->sequence.notes.size(), 1);
        EXPECT_EQ (indexed->sequence.notes[0].filterProperties->trackName, "Track 1");
    }

    ASSERT_EQ (kept.size(), 2);

    for (const auto& note : kept)
    {
        EXPECT_EQ (note.filterProperties->trackName, "Keys");
        EXPECT_EQ (note.noteOn.filterProperties->trackIndex, 0);
        EXPECT_FALSE (note.noteOff.filterProperties->noteOffFiltered);
    }

    // Dropping all but one note must still leave that one's object intact.
    kept.clear();
    slicedNote.setFiltered (true);
    EXPECT_TRUE (slicedNote.isFiltered());
    EXPECT_EQ (slicedNote.filterProperties->trackName, "Keys");
    EXPECT_EQ (slicedNote.noteNumber, 60);
}

TEST (MidiImportTest, UnreadableOrTracklessFileGivesAnEmptyClip)
{
    const std::vector<std::vector<juce::uint8>> files {
        {},
        { 'n', 'o', 't', ' ', 'M', 'I', 'D', 'I' },
        header (0x01, 0xe0),                          // a header without its tracks
    };

    for (const auto& bytes : files)
    {
        // Starts from a clip with one note, so the check proves the failed import also clears
        // earlier content.
        auto indexed = import (480, { track ({ on (0), off (480) }) });
        indexed.fromMidiFile (parseMidi (bytes.data(), bytes.size()));
        expectEmptyClip (indexed);
    }
}

TEST (MidiImportTest, FileWithoutTicksPerQuarterNoteGivesAnEmptyClip)
{
    // format is what the import stores as fileTicksPerQuarterNote: the two division bytes read as
    // a signed 16-bit value.
    const struct { juce::uint8 high; juce::uint8 low; short format; } divisions[] = {
        { 0xe7, 0x28, (short) (unsigned short) 0xe728 },  // SMPTE 25 fps, 40 subframes
        { 0x00, 0x00, 0 },
    };

    for (const auto& d : divisions)
    {
        auto indexed = import (480, { track ({ juce::MidiMessage::timeSignatureMetaEvent (3, 4).withTimeStamp (0),
                                               on (0), off (480) }) });

        // Two identical byte vectors are built, one for the pointer and one for the size; the
        // first lives until the end of the full expression.
        const auto file = parseMidi (withTrack (header (d.high, d.low), oneNoteEvents).data(),
                                     withTrack (header (d.high, d.low), oneNoteEvents).size());
        // Parsing succeeds with one track, so the empty clip comes from the division alone.
        ASSERT_EQ (file.getNumTracks(), 1);
        indexed.fromMidiFile (file);

        expectEmptyClip (indexed);
        EXPECT_EQ (indexed.sequence.properties->fileTicksPerQuarterNote, d.format);
    }
}

TEST (MidiImportTest, HugeDeltaTimeInATinyFileCannotBlowUpTheIndex)
{
    // One quarter-note tick per beat and a note-off 0x0fffffff ticks later:
    // about 268 million beats from a 37-byte file.
    const auto bytes = withTrack (header (0x00, 0x01),
                                  { 0x00, 0x90, 0x3c, 0x40,
                                    0xff, 0xff, 0xff, 0x7f, 0x80, 0x3c, 0x00,
                                    0x00, 0xff, 0x2f, 0x00 });
    // 14 header bytes, 8 chunk header bytes and 15 event bytes.
    ASSERT_EQ (bytes.size(), 37u);

    const auto indexed = importBytes (bytes);
    const auto& p = *indexed.sequence.properties;

    EXPECT_EQ (p.lengthBeats, 268435455.0);
    ASSERT_EQ (indexed.sequence.notes.size(), 1);
    EXPECT_EQ (indexed.sequence.notes[0].endBeats, 268435455.0);
    EXPECT_EQ (indexed.sequence.notes[0].noteOff.message.getTimeStamp(), 268435455.0 * 1024.0);
    // The length passes maxIndexedBeats, so the bucket count is capped there instead of following
    // the 268 million beats.
    EXPECT_EQ (indexed.buckets.size(), (int) (lm::IndexedNoteSequence::maxIndexedBeats / 0.125) + 10);
    // The note starting at beat 0 is still found through the capped index.
    EXPECT_EQ (indexed.slice (0.0, 1.0).notes.size(), 1);
}

TEST (MidiImportTest, ATinyFileOfLongOverlappingNotesIsRefusedInsteadOfIndexingBillionsOfEntries)
{
    // Every channel and key held for the given beats: 2048 notes in a file of
    // a few kilobytes. Held for 60000 beats they would list 2048 x 480,000
    // entries in the index (about 4 GB); held for a few beats, or as one
    // drone, they are an ordinary clip.
    const auto everyKeyHeldFor = [] (double beats, int channels, int keys)
    {
        // At tpq 96, each channel and key gets one note from tick 0 to beats * 96 file ticks.
        juce::MidiMessageSequence held;

        for (int channel = 1; channel <= channels; ++channel)
            for (int key = 0; key < keys; ++key)
            {
                held.addEvent (on (0, key, 100, channel));
                held.addEvent (off ((int) (beats * 96.0), key, channel));
            }

        return import (96, { held });
    };

    // Only the case with both many notes and long holds is refused; many short notes or one long
    // note import fully.
    const struct { double beats; int channels, keys; bool refused; } cases[] = {
        { 60000.0, 16, 128, true },
        { 4.0, 16, 128, false },
        { 60000.0, 1, 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels * c.keys) + " notes of " + juce::String (c.beats) + " beats");
        const auto indexed = everyKeyHeldFor (c.beats, c.channels, c.keys);

        // A refused import leaves the same empty clip as an unreadable file.
        if (c.refused)
            expectEmptyClip (indexed);
        else
            EXPECT_EQ (indexed.sequence.notes.size(), c.channels * c.keys);
    }
}

TEST (MidiImportTest, TruncatedFileKeepsTheTracksReadBeforeTheCut)
{
    // A valid one-track file at tpq 480, whose header is then edited to promise two tracks.
    auto bytes = withTrack (header (0x01, 0xe0), oneNoteEvents);
    bytes[9] = 1;   // format 1
    bytes[11] = 2;  // announcing a second track that is not there

    // The first track is kept though the file ends before the second.
    const auto indexed = importBytes (bytes);
    ASSERT_EQ (indexed.sequence.notes.size(), 1);
    EXPECT_EQ (indexed.sequence.notes[0].endBeats, 204.0 / 1024.0);  // 96 ticks at 480 is 204.8 clip ticks
}

} // namespace midi_import_tests

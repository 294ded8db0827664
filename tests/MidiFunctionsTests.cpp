/*
 * Tests for lm::MidiFunctions and lm::MidiFileReader. They cover reading MIDI files and bytes,
 * writing MIDI to uniquely named files in a folder, and writing a single sequence or clip with a
 * set resolution, time scale and channel. They also cover turning a file's bytes into decimal text
 * and back. A fixture gives each test its own scratch folder with a "temporary" subfolder and
 * deletes it afterwards. Small helpers build sorted, pair-matched sequences and read written files
 * back, so that stamps and raw bytes can be compared exactly.
 */
#include <gtest/gtest.h>

#include "lm_midi/lm_midi.h"

#include "TestSupport.h"

#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace midi_functions_tests
{

namespace
{

using lm::MidiFunctions::binaryDataStringFromMidiFile;
using lm::MidiFunctions::midiFileFromBinaryDataString;
using lm::MidiFunctions::midiFileFromBytes;
using lm::MidiFunctions::midiToTempFile;

// Each test writes into a folder of its own, so file numbering and "nothing
// was left behind" checks see only this test's files.
class MidiFunctions : public ::testing::Test
{
protected:
    // The scratch name is built from the test's name, so tests never see each other's files. The
    // "temporary" subfolder exists before the body runs, so tests that need a missing or blocked
    // folder build their own paths elsewhere under scratch.
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        scratch = testing_support::freshFolder (juce::String ("midi-functions-") + info->name());
        folder = scratch.getChildFile ("temporary");
        folder.createDirectory();
    }

    void TearDown() override
    {
        // Deletes everything a test made under scratch, including the "blocked" file and any
        // folders a writer created.
        scratch.deleteRecursively();
    }

    juce::Array<juce::File> tempFiles() const
    {
        // Not recursive: it counts only files directly inside the fixture's folder, which is what
        // the "nothing left behind" checks rely on.
        return folder.findChildFiles (juce::File::findFiles, false, "*");
    }

    // A folder that cannot be created, whatever the permissions of the user
    // running the test: a plain file stands where its parent belongs.
    juce::File blockedFolder() const
    {
        const auto inTheWay = scratch.getChildFile ("blocked");
        inTheWay.replaceWithText ("in the way");
        // The returned path never exists, and after this call "blocked" is the only file under
        // scratch, which is why a failed write can be checked by counting exactly one file.
        return inTheWay.getChildFile ("temporary");
    }

    juce::File scratch;
    juce::File folder;
};

// Takes the message by value and returns the copy with its stamp set, so one expression can build
// a message and place it at a tick.
juce::MidiMessage at (juce::MidiMessage message, double ticks)
{
    message.setTimeStamp (ticks);
    return message;
}

juce::MidiMessageSequence sequenceOf (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiMessageSequence sequence;
    for (const auto& m : messages)
        sequence.addEvent (m);
    // addEvent keeps events sorted by stamp, with equal stamps kept in the order added. Matching
    // pairs links each note-on to its note-off, which tests that inspect noteOffObject rely on.
    sequence.updateMatchedPairs();
    return sequence;
}

// One track with a note-on at tick 0 and its note-off one quarter note later. With 96 ticks per
// quarter note the note-off lands at 96, which the reading test checks.
juce::MidiFile oneNoteFile (int ticksPerQuarterNote = 480, int noteNumber = 60)
{
    return testing_support::makeMidiFile (ticksPerQuarterNote,
        { sequenceOf ({ at (juce::MidiMessage::noteOn (1, noteNumber, (juce::uint8) 100), 0),
                        at (juce::MidiMessage::noteOff (1, noteNumber), ticksPerQuarterNote) }) });
}

// Reads the whole file into memory and parses it, so tests compare what actually reached the disk.
juce::MidiFile readBack (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return testing_support::parseMidi (data.getData(), data.getSize());
}

// Stamp and bytes of every event but the end-of-track marker, which the
// writer adds on its own.
std::vector<std::pair<double, std::vector<juce::uint8>>> eventsOf (const juce::MidiMessageSequence& track)
{
    std::vector<std::pair<double, std::vector<juce::uint8>>> events;

    for (const auto* holder : track)
    {
        const auto& m = holder->message;
        // The source sequences hold no end-of-track event, so skipping it lets a written track
        // compare equal to the sequence it came from.
        if (m.isEndOfTrackMetaEvent())
            continue;
        events.push_back ({ m.getTimeStamp(), { m.getRawData(), m.getRawData() + m.getRawDataSize() } });
    }

    return events;
}

// Serialises a file to bytes so two files can be compared byte by byte, which also works for files
// without tracks.
std::vector<juce::uint8> bytesVector (const juce::MidiFile& file)
{
    const auto block = testing_support::bytesOf (file);
    const auto* data = static_cast<const juce::uint8*> (block.getData());
    return { data, data + block.getSize() };
}

juce::String textOfBytes (const std::vector<juce::uint8>& bytes)
{
    juce::StringArray numbers;
    for (auto b : bytes)
        numbers.add (juce::String ((int) b));
    // Builds the expected text for given bytes: one decimal number per byte, single spaces between
    // them, then two extra zeros. For example, {77, 84} becomes "77 84 0 0".
    return numbers.joinIntoString (" ") + " 0 0";
}

// ------------------------------------------------------------------ reading files

TEST_F (MidiFunctions, ReadingSomethingThatIsNotAMidiFileGivesAFileWithoutTracks)
{
    // This folder lies outside the fixture's scratch folder.
    const auto folder = testing_support::freshFolder ("not-midi");
    const auto textFile = folder.getChildFile ("notes.mid");
    const juce::String text ("this is not a standard MIDI file");
    textFile.replaceWithText (text);

    // The cases are a folder, a default juce::File, a path that does not exist, and a text file
    // with a .mid name. All four read as a file with no tracks.
    for (const auto& file : { folder, juce::File(), folder.getChildFile ("missing.mid"), textFile })
    {
        SCOPED_TRACE (file.getFullPathName());
        EXPECT_EQ (lm::MidiFileReader::read (file).getNumTracks(), 0);
    }

    // Covers bytes that are not MIDI, a zero length, and a null pointer with a nonzero length.
    EXPECT_EQ (midiFileFromBytes (text.toRawUTF8(), text.getNumBytesAsUTF8()).getNumTracks(), 0);
    EXPECT_EQ (midiFileFromBytes (text.toRawUTF8(), 0).getNumTracks(), 0);
    EXPECT_EQ (midiFileFromBytes (nullptr, 14).getNumTracks(), 0);
}

TEST_F (MidiFunctions, ReadingAFileMatchesItsNoteOffs)
{
    const auto bytes = testing_support::bytesOf (oneNoteFile (96));
    const auto file = testing_support::freshFolder ("read").getChildFile ("one.mid");
    file.replaceWithData (bytes.getData(), bytes.getSize());

    const auto parsed = lm::MidiFileReader::read (file);
    // Parsing the bytes and serialising them again reproduces the input byte for byte.
    EXPECT_EQ (testing_support::bytesOf (midiFileFromBytes (bytes.getData(), bytes.getSize())), bytes);

    ASSERT_EQ (parsed.getNumTracks(), 1);
    EXPECT_EQ (parsed.getTimeFormat(), 96);
    const auto* track = parsed.getTrack (0);
    ASSERT_TRUE (track->getEventPointer (0)->message.isNoteOn());
    // The reader matches pairs, so the note-on points at its note-off one quarter note (96 ticks)
    // later.
    ASSERT_NE (track->getEventPointer (0)->noteOffObject, nullptr);
    EXPECT_EQ (track->getEventPointer (0)->noteOffObject->message.getTimeStamp(), 96.0);
}

// ------------------------------------------------------------------ temporary files

TEST_F (MidiFunctions, AWrittenTemporaryFileHoldsTheFileAsTypeOne)
{
    // Two tracks at 240 ticks per quarter note: a tempo track, and a note on channel 2 from tick
    // 10 to tick 250.
    const auto source = testing_support::makeMidiFile (240,
        { sequenceOf ({ at (juce::MidiMessage::tempoMetaEvent (500000), 0) }),
          sequenceOf ({ at (juce::MidiMessage::noteOn (2, 64, (juce::uint8) 90), 10),
                        at (juce::MidiMessage::noteOff (2, 64), 250) }) });

    const auto written = midiToTempFile (folder, "take", source);

    ASSERT_TRUE (written.existsAsFile());
    EXPECT_EQ (written.getParentDirectory(), folder);
    EXPECT_EQ (written.getFileName(), "take.mid");

    juce::MemoryBlock data;
    written.loadFileAsData (data);
    // The file holds exactly the bytes the source serialises to, so nothing is re-encoded on the
    // way to disk.
    EXPECT_EQ (data, testing_support::bytesOf (source));

    const auto parsed = readBack (written);
    ASSERT_EQ (parsed.getNumTracks(), 2);
    EXPECT_EQ (parsed.getTimeFormat(), 240);
    EXPECT_EQ (eventsOf (*parsed.getTrack (1)), eventsOf (*source.getTrack (1)));
}

TEST_F (MidiFunctions, WritingTwiceUnderOneNameGivesTwoFilesAndKeepsTheFirst)
{
    // Same name twice. The note numbers 60 and 72 show which content ended up in which file.
    const auto first = midiToTempFile (folder, "chord Midi", oneNoteFile (480, 60));
    const auto second = midiToTempFile (folder, "chord Midi", oneNoteFile (480, 72));

    ASSERT_TRUE (first.existsAsFile());
    ASSERT_TRUE (second.existsAsFile());
    EXPECT_EQ (first.getFileName(), "chord Midi.mid");
    // A taken name gets "(2)" before the extension instead of replacing the file.
    EXPECT_EQ (second.getFileName(), "chord Midi(2).mid");
    EXPECT_EQ (readBack (first).getTrack (0)->getEventPointer (0)->message.getNoteNumber(), 60);
    EXPECT_EQ (readBack (second).getTrack (0)->getEventPointer (0)->message.getNoteNumber(), 72);
}

TEST_F (MidiFunctions, AFileThatIsAlreadyThereIsNeverOverwritten)
{
    const auto existing = folder.getChildFile ("rec-17.mid");
    existing.replaceWithText ("someone else's take");

    // The first-choice name is already taken by a file this code did not write, so the writer
    // moves on to "(2)" and leaves that file's text untouched.
    const auto written = midiToTempFile (folder, "rec-17", oneNoteFile());

    EXPECT_EQ (written.getFileName(), "rec-17(2).mid");
    EXPECT_EQ (existing.loadFileAsString(), "someone else's take");
}

TEST_F (MidiFunctions, CallerNamesAreMadeLegalAndStayInsideTheTemporaryFolder)
{
    // The expected names show that ':', '?', '*' and '/' are removed while dots stay. So "../../x"
    // becomes "....x.mid", one flat name inside the folder, and an empty name becomes ".mid". Each
    // case gives a distinct name, so no "(2)" suffix appears.
    const struct { const char* name; const char* fileName; } cases[] = {
        { "a:b?c*d", "abcd.mid" },
        { "../../x", "....x.mid" },
        { "a/b", "ab.mid" },
        { "..", "...mid" },
        { "/etc/passwd", "etcpasswd.mid" },
        { "", ".mid" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto written = midiToTempFile (folder, c.name, oneNoteFile());

        ASSERT_TRUE (written.existsAsFile());
        EXPECT_EQ (written.getParentDirectory(), folder);
        EXPECT_EQ (written.getFileName(), c.fileName);
    }

    // A recursive count over all of scratch that equals the number of cases shows that no name
    // wrote a file outside the folder.
    EXPECT_EQ (scratch.findChildFiles (juce::File::findFiles, true, "*").size(), (int) std::size (cases));
}

TEST_F (MidiFunctions, WritersRacingForOneNameEachGetACompleteFileOfTheirOwn)
{
    // 8 threads times 16 writes gives 128 files, all asked for under one name.
    constexpr int threads = 8;
    constexpr int writesPerThread = 16;
    std::vector<std::vector<juce::File>> written (threads);
    std::vector<std::thread> workers;

    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([this, t, &written]
        {
            for (int i = 0; i < writesPerThread; ++i)
                written[(size_t) t].push_back (midiToTempFile (folder, "temp_1f", oneNoteFile (480, 40 + t)));
        });

    for (auto& w : workers)
        w.join();

    std::set<juce::String> paths;

    for (int t = 0; t < threads; ++t)
    {
        for (const auto& file : written[(size_t) t])
        {
            ASSERT_TRUE (file.existsAsFile());
            paths.insert (file.getFullPathName());

            const auto parsed = readBack (file);
            ASSERT_EQ (parsed.getNumTracks(), 1) << file.getFileName();
            EXPECT_EQ (parsed.getTrack (0)->getEventPointer (0)->message.getNoteNumber(), 40 + t);
        }
    }

    // 128 distinct paths means no two writers were handed the same file. Exactly 128 files in the
    // folder means no stray or leftover file remained.
    EXPECT_EQ (paths.size(), (size_t) (threads * writesPerThread));
    EXPECT_EQ (tempFiles().size(), threads * writesPerThread);
}

TEST_F (MidiFunctions, AWriterThatCannotCreateItsFileReportsAnEmptyFile)
{
    const auto blocked = blockedFolder();

    // Both the file overload and the sequence overload report failure as a default juce::File.
    EXPECT_EQ (midiToTempFile (blocked, "take", oneNoteFile()), juce::File());
    EXPECT_EQ (midiToTempFile (blocked, "take", sequenceOf ({ at (juce::MidiMessage::noteOn (1, 60, 1.0f), 0) }), 1024, 1.0, -1),
               juce::File());
    // The one file is "blocked" itself. findFiles counts files only, so the empty "temporary"
    // folder is not counted.
    EXPECT_EQ (scratch.findChildFiles (juce::File::findFiles, true, "*").size(), 1);
}

TEST_F (MidiFunctions, AMissingFolderIsCreatedForTheFirstFile)
{
    // Two folder levels are missing, and the writer creates both.
    const auto missing = scratch.getChildFile ("not yet").getChildFile ("there");

    const auto written = midiToTempFile (missing, "take", oneNoteFile());

    ASSERT_TRUE (written.existsAsFile());
    EXPECT_EQ (written.getParentDirectory(), missing);
}

TEST_F (MidiFunctions, NoFolderGivenWritesNothingRatherThanIntoTheRoot)
{
    // A default juce::File is passed as the folder, so a success here would write next to wherever
    // that path resolves.
    const auto written = midiToTempFile (juce::File(), "take", oneNoteFile());
    EXPECT_EQ (written, juce::File());

    // Where a default juce::File's child would land; gone again if it was written.
    if (written != juce::File())
        written.deleteFile();
}

TEST_F (MidiFunctions, AWriteThatFailsHalfwayLeavesNoTruncatedFile)
{
    // Limit files to fewer bytes than the MIDI file needs: the write fails
    // part way, as on a full disk.
    const auto written = [&]
    {
        // The limit lasts only for this lambda's scope, so the checks afterwards run without it.
        const testing_support::ScopedFullDisk fullDisk;
        EXPECT_TRUE (fullDisk.isInEffect());
        return midiToTempFile (folder, "take", oneNoteFile());
    }();

    // A failed write returns a default juce::File and removes the partial file, leaving the folder
    // empty.
    EXPECT_EQ (written, juce::File());
    EXPECT_TRUE (tempFiles().isEmpty());
}

// ------------------------------------------------------------------ sequence writer

juce::MidiMessageSequence mixedSequence()
{
    // One track with a track-name meta event, notes on channels 1 and 5, each kind of channel
    // message besides notes, a sysex, and a tempo meta event. The expected output keeps only the
    // notes and the meta events.
    return sequenceOf ({
        at (juce::MidiMessage::textMetaEvent (3, "Lead"), 0),
        at (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0),
        at (juce::MidiMessage::controllerEvent (1, 7, 90), 10),
        at (juce::MidiMessage::pitchWheel (1, 9000), 20),
        at (juce::MidiMessage::programChange (1, 5), 30),
        at (juce::MidiMessage::channelPressureChange (1, 40), 40),
        at (juce::MidiMessage::aftertouchChange (1, 60, 30), 50),
        at (juce::MidiMessage::createSysExMessage ("\x7e\x01", 2), 60),
        at (juce::MidiMessage::noteOn (5, 62, (juce::uint8) 80), 100),
        at (juce::MidiMessage::noteOff (1, 60), 200),
        at (juce::MidiMessage::noteOff (5, 62), 300),
        at (juce::MidiMessage::tempoMetaEvent (600000), 300),
    });
}

TEST_F (MidiFunctions, SequenceWriterKeepsNotesAndMetaEventsAndMovesNotesOnlyForAValidChannel)
{
    // Channels 1 to 16 move every note to that channel. Out-of-range values such as -1, 0 and 17
    // leave the notes on their own channels, 1 and 5.
    const struct { int channel; int firstNoteChannel; int secondNoteChannel; } cases[] = {
        { 3, 3, 3 }, { 16, 16, 16 }, { 1, 1, 1 },
        { -1, 1, 5 }, { 0, 1, 5 }, { 17, 1, 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channel);
        // The arguments are 1024 ticks per quarter note, a time scale of 1.0 (stamps unchanged),
        // and the channel under test.
        const auto written = midiToTempFile (folder, "slice", mixedSequence(), 1024, 1.0, c.channel);
        ASSERT_NE (written, juce::File());

        const auto parsed = readBack (written);
        ASSERT_EQ (parsed.getNumTracks(), 1);
        EXPECT_EQ (parsed.getTimeFormat(), 1024);

        std::vector<juce::String> kinds;
        for (const auto* holder : *parsed.getTrack (0))
        {
            const auto& m = holder->message;
            if (m.isEndOfTrackMetaEvent())
                continue;
            if (m.isNoteOnOrOff())
                kinds.push_back ((m.isNoteOn() ? "on " : "off ") + juce::String (m.getNoteNumber())
                                 + " ch" + juce::String (m.getChannel()) + " @" + juce::String (m.getTimeStamp()));
            else
                kinds.push_back ("meta " + juce::String (m.getMetaEventType()) + " @" + juce::String (m.getTimeStamp()));
        }

        const auto first = juce::String (c.firstNoteChannel);
        const auto second = juce::String (c.secondNoteChannel);
        EXPECT_EQ (kinds, (std::vector<juce::String> {
                              "meta 3 @0",
                              "on 60 ch" + first + " @0",
                              "on 62 ch" + second + " @100",
                              "off 60 ch" + first + " @200",
                              "off 62 ch" + second + " @300",
                              "meta 81 @300" }));
    }
}

TEST_F (MidiFunctions, SequenceWriterScalesStampsAndRoundsHalvesToEven)
{
    // Written stamps are input times 0.5, rounded with ties to even. So 1 gives 0.5, which becomes
    // 0; 3 gives 1.5, which becomes 2; 5 gives 2.5, which becomes 2; 9.2 gives 4.6, which becomes
    // 5; and 1025 gives 512.5, which becomes 512.
    const struct { double stamp; double written; } cases[] = {
        { 0, 0 }, { 1, 0 }, { 3, 2 }, { 5, 2 }, { 7, 4 }, { 8, 4 }, { 9.2, 5 }, { 1025, 512 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stamp);
        const auto written = midiToTempFile (folder, "half", sequenceOf ({ at (juce::MidiMessage::textMetaEvent (1, "x"), c.stamp) }),
                                             480, 0.5, -1);
        const auto parsed = readBack (written);
        ASSERT_EQ (parsed.getNumTracks(), 1);
        EXPECT_EQ (parsed.getTimeFormat(), 480);
        EXPECT_EQ (parsed.getTrack (0)->getEventPointer (0)->message.getTimeStamp(), c.written);
    }
}

TEST_F (MidiFunctions, EventsThatLandOnOneStampKeepTheirInputOrder)
{
    // 4 and 5 both become 2 at half speed; "A" came first and stays first.
    const auto written = midiToTempFile (folder, "order",
        sequenceOf ({ at (juce::MidiMessage::textMetaEvent (1, "A"), 4),
                      at (juce::MidiMessage::textMetaEvent (1, "B"), 5),
                      at (juce::MidiMessage::textMetaEvent (1, "C"), 5) }),
        1024, 0.5, -1);

    const auto parsed = readBack (written);
    const auto* track = parsed.getTrack (0);
    ASSERT_NE (track, nullptr);
    // At least 3 events are required rather than exactly 3, because the end-of-track event
    // follows.
    ASSERT_GE (track->getNumEvents(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (track->getEventPointer (i)->message.getTimeStamp(), 2.0);
        EXPECT_EQ (track->getEventPointer (i)->message.getTextFromTextMetaEvent(), juce::String::charToString ((juce::juce_wchar) ('A' + i)));
    }
}

// ------------------------------------------------------------------ clip writer

class FixedClip : public lm::Midi
{
public:
    // Channel 4: a note from tick 10 to tick 30, with a controller at tick 15 that the writer
    // drops.
    juce::MidiMessageSequence midi() const override
    {
        return sequenceOf ({ at (juce::MidiMessage::noteOn (4, 50, (juce::uint8) 64), 10),
                             at (juce::MidiMessage::controllerEvent (4, 1, 20), 15),
                             at (juce::MidiMessage::noteOff (4, 50), 30) });
    }
};

TEST_F (MidiFunctions, ClipWriterUsesTheClipsResolutionAndTimeScaleAndKeepsChannels)
{
    FixedClip clip;
    clip.properties->ticksPerQuarterNote = 960;
    // The clip's own properties set the output: 960 ticks per quarter note, and stamps multiplied
    // by 2, so 10 becomes 20 and 30 becomes 60.
    clip.properties->timeScale = 2.0;

    const auto parsed = readBack (midiToTempFile (folder, "clip", &clip));

    ASSERT_EQ (parsed.getNumTracks(), 1);
    EXPECT_EQ (parsed.getTimeFormat(), 960);
    const auto events = eventsOf (*parsed.getTrack (0));
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].first, 20.0);
    // 0x93 is a note-on whose low nibble 3 stands for channel 4, so the clip's channel is kept.
    EXPECT_EQ (events[0].second, (std::vector<juce::uint8> { 0x93, 50, 64 }));
    EXPECT_EQ (events[1].first, 60.0);
    EXPECT_EQ (events[1].second[0] & 0xf0, 0x80);
    // Only the note-off's status and channel are checked, not its velocity byte.
    EXPECT_EQ (events[1].second[0] & 0x0f, 3);
}

TEST_F (MidiFunctions, ClipWriterGivenNoClipWritesNothing)
{
    // A null clip writes no file and returns a default juce::File.
    EXPECT_EQ (midiToTempFile (folder, "clip", static_cast<lm::Midi*> (nullptr)), juce::File());
    EXPECT_TRUE (tempFiles().isEmpty());
}

// One note ends on the tick where the next starts, its note-off after the
// note-on there: reading a file puts the note-off first, so the file as built
// and the file as read back differ.
class TouchingNotesClip : public lm::Midi
{
public:
    juce::MidiMessageSequence midi() const override
    {
        // The note-on at 480 is added before the note-off at 480, and addEvent keeps that order
        // for equal stamps.
        return sequenceOf ({ at (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0),
                             at (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 80), 480),
                             at (juce::MidiMessage::noteOff (1, 60), 480),
                             at (juce::MidiMessage::noteOff (1, 62), 960) });
    }
};

TEST_F (MidiFunctions, ClipWriterHandsBackTheFileAsReadingTheWrittenFileGivesIt)
{
    FixedClip scaled;
    scaled.properties->ticksPerQuarterNote = 960;
    scaled.properties->timeScale = 2.0;
    TouchingNotesClip touching;

    for (lm::Midi* clip : { static_cast<lm::Midi*> (&scaled), static_cast<lm::Midi*> (&touching) })
    {
        juce::MidiFile written;
        // This overload also fills written with the file as it reads back from disk. The touching
        // clip shows that this is the read-back order, not the order as built.
        const auto file = midiToTempFile (folder, "clip", clip, written);

        ASSERT_NE (file, juce::File());
        ASSERT_EQ (written.getNumTracks(), 1);
        EXPECT_EQ (bytesVector (written), bytesVector (readBack (file)));
    }

    // Nothing written: nothing handed back either, whatever the file held.
    auto written = oneNoteFile();

    // written starts as a one-track file. The failed write clears it to an empty juce::MidiFile.
    EXPECT_EQ (midiToTempFile (blockedFolder(), "clip", &touching, written), juce::File());
    EXPECT_EQ (written.getNumTracks(), 0);
    EXPECT_EQ (bytesVector (written), bytesVector (juce::MidiFile()));
}

// ------------------------------------------------------------------ MIDI as text

juce::MidiFile twoTrackFile()
{
    // 96 ticks per quarter note: a key-signature track, and notes on channels 1 and 10. The gap to
    // tick 5000 exceeds 127, so its delta takes more than one byte in the file.
    return testing_support::makeMidiFile (96,
        { sequenceOf ({ at (juce::MidiMessage::keySignatureMetaEvent (2, false), 0) }),
          sequenceOf ({ at (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0),
                        at (juce::MidiMessage::noteOff (1, 60), 96),
                        at (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 1), 5000),
                        at (juce::MidiMessage::noteOff (10, 36), 5100) }) });
}

TEST_F (MidiFunctions, TextIsTheFileBytesInDecimalWithSingleSpacesAndTwoTrailingZeros)
{
    // The cases include a default juce::MidiFile without tracks, which still serialises to a
    // header.
    const juce::MidiFile cases[] = { juce::MidiFile(), oneNoteFile(), twoTrackFile() };

    for (const auto& file : cases)
    {
        const auto bytes = bytesVector (file);
        SCOPED_TRACE (bytes.size());

        // size starts at -5 so the test can see it overwritten with the byte count.
        int size = -5;
        const auto text = binaryDataStringFromMidiFile (file, size);

        EXPECT_EQ (size, (int) bytes.size());
        EXPECT_EQ (text, textOfBytes (bytes));
        EXPECT_TRUE (text.endsWith (" 0 0"));
        // Every serialised file begins with the header chunk's four identifier bytes, so the text
        // always starts with these numbers.
        EXPECT_TRUE (text.startsWith ("77 84 104 100 "));
    }
}

TEST_F (MidiFunctions, TextWriterLeavesNoTemporaryFile)
{
    int size = 0;
    binaryDataStringFromMidiFile (twoTrackFile(), size);

    // This checks only the fixture's folder.
    EXPECT_TRUE (tempFiles().isEmpty());
}

TEST_F (MidiFunctions, TextReaderGivesBackTheFileTheWriterWasGiven)
{
    // Space, newline, carriage return and tab all work as separators between numbers.
    for (const auto& separator : { " ", "\n", "\r", "\t" })
    {
        SCOPED_TRACE ((int) separator[0]);
        int size = 0;
        const auto text = binaryDataStringFromMidiFile (twoTrackFile(), size).replace (" ", separator);

        // size is the byte count the writer reported. The text holds two more numbers than that,
        // the trailing zeros.
        const auto rebuilt = midiFileFromBinaryDataString (text, size);

        EXPECT_EQ (bytesVector (rebuilt), bytesVector (twoTrackFile()));
        ASSERT_EQ (rebuilt.getNumTracks(), 2);
        EXPECT_EQ (rebuilt.getTimeFormat(), 96);
        // The rebuilt file has its note pairs matched, like a file read from disk.
        EXPECT_NE (rebuilt.getTrack (1)->getEventPointer (0)->noteOffObject, nullptr);
    }
}

// The text of oneNoteFile() with the note-on's velocity number replaced.
juce::String textWithVelocityToken (const juce::String& token, int& size)
{
    // size is set to the byte count, matching what the writer would report for this file.
    auto bytes = bytesVector (oneNoteFile());
    size = (int) bytes.size();

    juce::StringArray numbers;
    numbers.addTokens (textOfBytes (bytes), " ", "");

    // The text has one number per byte at the same index, so finding the note-on bytes 0x90 60 100
    // in the bytes locates the velocity token at index i + 2.
    for (int i = 0; i + 2 < size; ++i)
        if (bytes[(size_t) i] == 0x90 && bytes[(size_t) i + 1] == 60 && bytes[(size_t) i + 2] == 100)
            numbers.set (i + 2, token);

    return numbers.joinIntoString (" ");
}

TEST_F (MidiFunctions, TextReaderConvertsEachNumberLikeAtoiAndKeepsItsLowEightBits)
{
    // Sign, leading zeros and trailing letters are accepted, and only the low 8 bits are kept. So
    // 356 - 256 = 100, -156 + 256 = 100, and 65636 - 65536 = 100. Tokens without digits read as 0.
    // A number past every integer range is expected to read as 255.
    const struct { const char* token; int velocity; } cases[] = {
        { "100", 100 }, { "+100", 100 }, { "0100", 100 }, { "100abc", 100 },
        { "356", 100 }, { "-156", 100 }, { "65636", 100 },
        { "abc", 0 }, { "-", 0 }, { "", 0 },
        { "99999999999999999999999", 255 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.token);
        int size = 0;
        const auto text = textWithVelocityToken (c.token, size);

        const auto rebuilt = midiFileFromBinaryDataString (text, size);

        ASSERT_EQ (rebuilt.getNumTracks(), 1);
        const auto& first = rebuilt.getTrack (0)->getEventPointer (0)->message;
        ASSERT_EQ (first.getRawData()[0] & 0xf0, 0x90);
        EXPECT_EQ (first.getRawData()[2], c.velocity);
    }
}

TEST_F (MidiFunctions, TwoAdjacentSeparatorsHoldAnEmptyNumberThatReadsAsZero)
{
    // "77 84" with the second space doubled: byte 1 is 0 and 84 moves to byte 2,
    // so the header no longer reads "MThd".
    int size = 0;
    const auto text = binaryDataStringFromMidiFile (oneNoteFile(), size);
    ASSERT_TRUE (text.startsWith ("77 84 "));

    // The unchanged text gives one track, so the doubled space alone is what breaks the header.
    EXPECT_EQ (midiFileFromBinaryDataString (text, size).getNumTracks(), 1);
    EXPECT_EQ (midiFileFromBinaryDataString (text.replaceFirstOccurrenceOf (" ", "  "), size).getNumTracks(), 0);
}

TEST_F (MidiFunctions, TextReaderRejectsACountTheTextCannotBack)
{
    int size = 0;
    const auto text = binaryDataStringFromMidiFile (oneNoteFile(), size);
    // A correct text holds size + 2 numbers, because of the two trailing zeros.
    const int tokens = size + 2;

    // Each case's count is either not positive or larger than the number of tokens present, for
    // example 4 requested from three numbers, or one more than the full text holds.
    const struct { juce::String text; int size; } cases[] = {
        { "77 84 104", 2147483647 },
        { "77 84 104", 4 },
        { "77 84", 10 },
        { text, 0 },
        { text, -1 },
        { text, std::numeric_limits<int>::min() },
        { text, tokens + 1 },
        { "", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.size);
        const auto rebuilt = midiFileFromBinaryDataString (c.text, c.size);
        EXPECT_EQ (rebuilt.getNumTracks(), 0);
        EXPECT_EQ (bytesVector (rebuilt), bytesVector (juce::MidiFile()));
    }

    // The same text with the writer's own count still parses, so the failures above come only from
    // the counts.
    EXPECT_EQ (midiFileFromBinaryDataString (text, size).getNumTracks(), 1);
}

// A stored text can hold any bytes: the attribute value keeps them as they
// were. Bytes that are not digits, separators, signs or the white space atoi
// skips read as non-digits, whatever UTF-8 would make of them; the lone
// continuation byte A0, which a lax decoder takes for a space, made JUCE's
// tokeniser copy a range ending before it started.
TEST_F (MidiFunctions, BytesThatAreNotUtf8ReadAsCharactersThatAreNotDigits)
{
    int size = 0;
    const auto good = binaryDataStringFromMidiFile (oneNoteFile(), size).toStdString();
    const auto noteOnAt = good.find (" 144 60 100 ");
    ASSERT_NE (noteOnAt, std::string::npos);
    // " 144 60 " is 8 characters long, so the velocity's three digits start 8 characters after the
    // match.
    const auto velocityAt = noteOnAt + 8;

    const struct { const char* what; std::string velocity; int expected; } cases[] = {
        { "a lone continuation byte after the separator", "\xa0" "100", 0 },
        { "a continuation byte that a lax decoder reads as a tab", "10\x89" "0", 10 },
        { "a lead byte cut short", "\xe2\x82", 0 },
        { "digits after a broken sequence", "\xc0\xa0" "7", 0 },
        { "an overlong space between two numbers' digits", "1\xc0\xa0" "2", 1 },
        { "a digit of another script", "\xd9\xa3", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto bytes = good;
        // Each replacement stays one token, so the byte count size stays valid for the rebuilt
        // text.
        bytes.replace (velocityAt, 3, c.velocity);

        juce::String text;
        // The String is built from the raw bytes, invalid UTF-8 sequences included, so the reader
        // sees them as stored.
        text.appendCharPointer (juce::CharPointer_UTF8 (bytes.c_str()), juce::CharPointer_UTF8 (bytes.c_str() + bytes.size()));
        const auto rebuilt = midiFileFromBinaryDataString (text, size);

        ASSERT_EQ (rebuilt.getNumTracks(), 1);
        const auto& first = rebuilt.getTrack (0)->getEventPointer (0)->message;
        ASSERT_EQ (first.getRawData()[0] & 0xf0, 0x90);
        // Reading stops at the first non-digit byte. So "10" followed by a stray byte reads as 10,
        // and a token starting with such a byte reads as 0.
        EXPECT_EQ (first.getRawData()[2], c.expected);
    }
}

} // namespace

} // namespace midi_functions_tests

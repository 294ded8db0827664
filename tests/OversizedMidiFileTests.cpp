// MIDI files larger than the plug-in reads, through every way a MIDI file
// reaches it from disk. Before, each went through JUCE's FileInputStream and
// MidiFile::readFrom, which reads up to 200 MiB before it gives up: a sparse
// file of 64 GiB dropped on a pad held the message thread for seconds and
// took hundreds of megabytes, and a named pipe held it until something wrote
// to the pipe. Now a larger file is refused from its size before anything is
// read, and loads as a file that is no MIDI file does; one at the limit
// still loads.
#include <gtest/gtest.h>

#include "OversizedMidiFiles.h"
#include "PadSourceTestSupport.h"

#include "plugin/PluginProcessor.h"

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace oversized_midi_file_tests
{

namespace
{

using lm::WholeFileReader;
using Outcome = WholeFileReader::Outcome;

// Four beats, two notes of the pitch.
juce::MidiFile clipOf (int pitch)
{
    return pad_test::fileOf (4.0, { { pitch, 0.0, 0.5 }, { pitch, 2.0, 2.5 } });
}

const char* nameOf (Outcome outcome)
{
    switch (outcome)
    {
        case Outcome::read:     return "read";
        case Outcome::missing:  return "missing";
        case Outcome::notAFile: return "notAFile";
        case Outcome::failed:   return "failed";
        case Outcome::tooLarge: return "tooLarge";
    }

    return "?";
}

juce::File linkTo (const juce::File& link, const juce::String& target)
{
    EXPECT_EQ (::symlink (target.toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    return link;
}

//==============================================================================
struct ReaderCase
{
    const char* name;
    std::function<juce::File (const juce::File& folder)> make;
    Outcome expected;
    bool holdsTrack;
};

void PrintTo (const ReaderCase& c, std::ostream* os) { *os << c.name; }

class OversizedMidiReader : public ::testing::TestWithParam<ReaderCase>
{
};

} // namespace

TEST_P (OversizedMidiReader, aFileOverTheLimitOrNoRegularFileIsRefusedUnreadAndAFileAtTheLimitIsRead)
{
    const auto& c = GetParam();
    const auto folder = testing_support::freshFolder (juce::String ("oversized-reader-") + c.name);
    const auto file = c.make (folder);

    oversized_midi::ReadWatch watch (folder);

    auto outcome = Outcome::failed;
    juce::MidiFile midi;
    testing_support::callWithWatchdog (juce::String ("reading the file: ") + c.name, testing_support::hangMilliseconds,
                                       [&] { midi = lm::MidiFileReader::read (file, &outcome); });

    EXPECT_STREQ (nameOf (outcome), nameOf (c.expected));
    EXPECT_EQ (midi.getNumTracks() > 0, c.holdsTrack);

    // A refused file is refused from its size or kind: not one byte of it is
    // read (a read is what allocates for it). The watch does see reads.
    const auto read = watch.namesRead();

    if (c.expected == Outcome::read && c.holdsTrack)
    {
        EXPECT_FALSE (read.empty()) << "the watch saw no read of a file that was read";
    }
    else if (c.expected != Outcome::read)
    {
        EXPECT_TRUE (read.empty()) << "read: " << *read.begin();
    }

    folder.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (Table, OversizedMidiReader, ::testing::Values (
    ReaderCase { "atTheLimit", [] (const juce::File& f) { return oversized_midi::paddedTo (f.getChildFile ("at.mid"), clipOf (66), oversized_midi::limit); },
                 Outcome::read, true },
    ReaderCase { "oneByteOverTheLimit", [] (const juce::File& f) { return oversized_midi::paddedTo (f.getChildFile ("over.mid"), clipOf (66), oversized_midi::limit + 1); },
                 Outcome::tooLarge, false },
    ReaderCase { "sixtyFourGibibytes", [] (const juce::File& f) { return oversized_midi::huge (f.getChildFile ("huge.mid"), clipOf (66)); },
                 Outcome::tooLarge, false },
    ReaderCase { "linkToSixtyFourGibibytes", [] (const juce::File& f)
                 {
                     oversized_midi::huge (f.getChildFile ("huge.mid"), clipOf (66));
                     return linkTo (f.getChildFile ("link.mid"), "huge.mid");
                 },
                 Outcome::tooLarge, false },
    ReaderCase { "namedPipe", [] (const juce::File& f)
                 {
                     const auto pipe = f.getChildFile ("pipe.mid");
                     EXPECT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
                     return pipe;
                 },
                 Outcome::notAFile, false },
    ReaderCase { "linkToADevice", [] (const juce::File& f) { return linkTo (f.getChildFile ("zero.mid"), "/dev/zero"); },
                 Outcome::notAFile, false },
    ReaderCase { "folder", [] (const juce::File& f) { auto d = f.getChildFile ("folder.mid"); d.createDirectory(); return d; },
                 Outcome::notAFile, false },
    ReaderCase { "missing", [] (const juce::File& f) { return f.getChildFile ("missing.mid"); },
                 Outcome::missing, false },
    ReaderCase { "notMidi", [] (const juce::File& f) { auto t = f.getChildFile ("text.mid"); t.replaceWithText ("not MIDI"); return t; },
                 Outcome::read, false }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
namespace
{

// One instance of the plug-in, pad 4 edited and holding a clip of pitch 50,
// pad 5 holding one of pitch 70, as a user has it before loading a file.
class Instance
{
public:
    explicit Instance (const juce::File& folder)
    {
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);

        load (4, pad_test::writeMidi (folder.getChildFile ("before.mid"), clipOf (50)));
        load (5, pad_test::writeMidi (folder.getChildFile ("other.mid"), clipOf (70)));
        engine().setState (4);
        engine().reloadGlobalAsYouWere();
    }

    ~Instance() { processor.releaseResources(); }

    lm::MidiProcessor& engine() { return *processor.midiProcessor; }
    lm::MultiMidiSamplerSource& combined() { return *engine().combinedSource; }
    lm::MidiSamplerSource& pad (int index) { return *combined().padBank.getPad (index); }

    void load (int index, const juce::File& file)
    {
        combined().padBank.applyMidiPath (index, file.getFullPathName(), nullptr);
        pad (index).updateSlicer();
    }

    MorvixAudioProcessor processor;
};

std::vector<int> notesOf (lm::IndexedNoteSequence& clip)
{
    std::vector<int> numbers;

    for (const auto& note : clip.sequence.notes)
        numbers.push_back (note.noteNumber);

    return numbers;
}

// What pad 4 holds after a load, told relative to the file loaded, so that
// two files' loads compare.
struct PadHolds
{
    bool boundToTheFile = false;
    bool labelledAfterIt = false;
    std::vector<int> notes;
    int tracks = 0;
    bool rhythmNamesTheFile = false;
    std::vector<int> rhythmNotes;
    int rhythmTracks = 0;

    bool operator== (const PadHolds& o) const
    {
        return boundToTheFile == o.boundToTheFile && labelledAfterIt == o.labelledAfterIt && notes == o.notes
            && tracks == o.tracks && rhythmNamesTheFile == o.rhythmNamesTheFile && rhythmNotes == o.rhythmNotes
            && rhythmTracks == o.rhythmTracks;
    }
};

void PrintTo (const PadHolds& h, std::ostream* os)
{
    *os << "{ bound " << h.boundToTheFile << ", labelled " << h.labelledAfterIt << ", notes " << h.notes.size()
        << ", tracks " << h.tracks << ", rhythm named " << h.rhythmNamesTheFile << ", rhythm notes "
        << h.rhythmNotes.size() << ", rhythm tracks " << h.rhythmTracks << " }";
}

PadHolds holdsOf (Instance& instance, const juce::File& file)
{
    auto& pad = instance.pad (4);
    PadHolds h;
    h.boundToTheFile = pad.getMidiFilePath() == file.getFullPathName();
    h.labelledAfterIt = pad.labelName == file.getFileName();
    h.notes = notesOf (*pad.getEditMidi());
    h.tracks = pad.midiState != nullptr ? pad.midiState->midiFile.getNumTracks() : -1;
    h.rhythmNamesTheFile = pad.rhythmMidiPath == file.getFullPathName();
    h.rhythmNotes = notesOf (pad.rhythmMidi);
    h.rhythmTracks = pad.rhythmMidiFile.getNumTracks();
    return h;
}

// Every way a MIDI file on disk reaches a pad.
struct EntryPoint
{
    const char* name;
    std::function<void (Instance&, const juce::File&)> load;
};

void PrintTo (const EntryPoint& e, std::ostream* os) { *os << e.name; }

class OversizedMidiEntryPoint : public ::testing::TestWithParam<EntryPoint>
{
protected:
    OversizedMidiEntryPoint()
    {
        lm::ProductFolders::setVolumeParents ({});
        folder = testing_support::freshFolder (juce::String ("oversized-entry-") + GetParam().name);
    }

    ~OversizedMidiEntryPoint() override
    {
        folder.deleteRecursively();
        lm::ProductFolders::useDefaultVolumeParents();
    }

    // Loads the file into a fresh instance through the entry point; what pad
    // 4 then holds. Pad 5 keeps its clip, and the players are in play.
    PadHolds loadThrough (const juce::File& file, bool expectRead)
    {
        Instance instance (folder);
        oversized_midi::ReadWatch watch (folder);

        GetParam().load (instance, file);

        const auto read = watch.namesRead().count (file.getFileName().toStdString()) > 0;
        EXPECT_EQ (read, expectRead) << file.getFileName();
        EXPECT_EQ (notesOf (*instance.pad (5).getEditMidi()), (std::vector<int> { 70, 70 })) << "pad 5 lost its clip";
        EXPECT_FALSE (instance.engine().arePlayersOutOfPlay());
        return holdsOf (instance, file);
    }

    juce::File folder;
};

} // namespace

TEST_P (OversizedMidiEntryPoint, aFileOverTheLimitLoadsUnreadAsAFileThatIsNoMidiAndAFileAtTheLimitLoads)
{
    const auto junk = folder.getChildFile ("junk.mid");
    ASSERT_TRUE (junk.replaceWithText ("not a MIDI file"));
    const auto asNoMidi = loadThrough (junk, true);
    EXPECT_TRUE (asNoMidi.boundToTheFile || asNoMidi.rhythmNamesTheFile);
    EXPECT_TRUE ((asNoMidi.rhythmNamesTheFile ? asNoMidi.rhythmNotes : asNoMidi.notes).empty());

    for (const auto& file : { oversized_midi::huge (folder.getChildFile ("huge.mid"), clipOf (66)),
                              oversized_midi::paddedTo (folder.getChildFile ("over.mid"), clipOf (66), oversized_midi::limit + 1) })
    {
        SCOPED_TRACE (file.getFileName());
        EXPECT_EQ (loadThrough (file, false), asNoMidi);
    }

    // The limit is where files stop loading: one at it loads its notes.
    const auto atLimit = loadThrough (oversized_midi::paddedTo (folder.getChildFile ("at.mid"), clipOf (66), oversized_midi::limit), true);
    const auto heldNotes = atLimit.rhythmNamesTheFile ? atLimit.rhythmNotes : atLimit.notes;
    EXPECT_EQ (heldNotes, (std::vector<int> { 66, 66 }));
}

INSTANTIATE_TEST_SUITE_P (Table, OversizedMidiEntryPoint, ::testing::Values (
    // A drop on the grid, the browser's rows dropped, the headless host.
    EntryPoint { "padBank", [] (Instance& i, const juce::File& f) { i.load (4, f); } },
    // The browser's double-click.
    EntryPoint { "browser", [] (Instance& i, const juce::File& f)
                 {
                     EXPECT_TRUE (lm::MidiFileBrowser::loadIntoEditedPad (i.processor, f));
                 } },
    // A capture's take read back from its temporary file.
    EntryPoint { "captureReadBack", [] (Instance& i, const juce::File& f)
                 {
                     i.processor.capturePad = 4;
                     i.processor.grabMidi.lastRecordedFile = f;
                     i.processor.loadRecordedTake();
                 } },
    EntryPoint { "rhythmFile", [] (Instance& i, const juce::File& f) { i.pad (4).applyRhythmMidiPath (f.getFullPathName()); } }),
    [] (const auto& info) { return std::string (info.param.name); });

} // namespace oversized_midi_file_tests

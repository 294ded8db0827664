/*
 * Tests the recorder that captures MIDI from processBlock while the host plays and capture is
 * armed, stamps each event in ticks from the take's first recorded sample, and writes each
 * finished take as a MIDI file. The fixture points XDG_CACHE_HOME at a folder of the test's own,
 * hands out take numbers from 100 upward and logs every file passed to onRecorded. Each test feeds
 * blocks through processBlock, ends the take with a stopped block, then calls drainPendingTakes.
 * That call stands in for the message thread: it writes the file and hands it on. Parameterised
 * suites cover tick stamping, short takes, event order and write failures from tables.
 */
#include <gtest/gtest.h>

#include "lm_midi/lm_midi.h"

#include "TestSupport.h"

#include <cstdlib>
#include <unistd.h>
#include <utility>
#include <vector>

namespace grab_midi_tests
{

namespace
{

using Placed = std::pair<juce::int64, juce::MidiMessage>;
using Stamped = std::pair<int, juce::MidiMessage>;

// Note-on on channel 1 at velocity 100; off() is the matching note-off, so a pair spans a whole
// take.
juce::MidiMessage on (int note)  { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); }
juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note); }

// A sysex event, used to check that the recorder passes it through but keeps it out of a take.
juce::MidiMessage sysex()
{
    const juce::uint8 payload[] = { 0x7e, 0x7f, 0x06, 0x01 };
    return juce::MidiMessage::createSysExMessage (payload, (int) sizeof (payload));
}

// Note events of a written file with their ticks, in file order.
std::vector<Stamped> notesIn (const juce::File& file)
{
    // Passing false to readFrom stops the reader from adding note-offs of its own, so only written
    // events are counted.
    juce::FileInputStream in (file);
    juce::MidiFile midiFile;
    EXPECT_TRUE (in.openedOk() && midiFile.readFrom (in, false)) << file.getFullPathName();

    std::vector<Stamped> notes;

    // Flattens all tracks in track order; the timestamps are the file's ticks, rounded to whole
    // numbers for exact comparison.
    for (int track = 0; track < midiFile.getNumTracks(); ++track)
        for (const auto* holder : *midiFile.getTrack (track))
            if (holder->message.isNoteOnOrOff())
                notes.emplace_back (juce::roundToInt (holder->message.getTimeStamp()), holder->message);

    return notes;
}

// Tick of each stamped event, in the same order, for comparison as a whole vector.
std::vector<int> ticksOf (const std::vector<Stamped>& events)
{
    std::vector<int> ticks;
    for (const auto& event : events)
        ticks.push_back (event.first);
    return ticks;
}

// Ticks of the recorder's own sequence in sequence order, so it can be checked against the written
// file.
std::vector<int> ticksOf (const juce::MidiMessageSequence& sequence)
{
    std::vector<int> ticks;
    for (const auto* holder : sequence)
        ticks.push_back (juce::roundToInt (holder->message.getTimeStamp()));
    return ticks;
}

// Restores an environment variable when the test leaves, whatever happens.
class ScopedEnvironment
{
public:
    // Keeps the name pointer, so the name must outlive the object; every caller here passes a
    // literal.
    ScopedEnvironment (const char* nameToSet, const juce::String& value) : name (nameToSet)
    {
        // The old value is saved only if the variable was set; otherwise previousValue stays
        // empty.
        if (const char* previous = std::getenv (name))
            previousValue = previous;

        ::setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedEnvironment() { ::setenv (name, previousValue.toRawUTF8(), 1); }

private:
    // Name of the variable to restore, not owned.
    const char* name;
    juce::String previousValue;
};

// A recorder over a cache folder of its own, armed, with predictable take
// numbers, counting what it hands on.
class GrabMidiRecorder : public ::testing::Test
{
protected:
    // Runs before each test so each one starts with its own cache folder, a new recorder and empty
    // logs.
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder is named after the current test, so tests never share take files.
        cacheFolder = testing_support::freshFolder (juce::String ("grab-midi-") + info->name())
                          .getChildFile ("cache");
        cacheFolder.createDirectory();
        // Redirects the cache home, so the recorder's temporary folder lands inside the test's
        // folder. The write-failure tests redirect it again to break writing.
        cache = std::make_unique<ScopedEnvironment> ("XDG_CACHE_HOME", cacheFolder.getFullPathName());

        grab = std::make_unique<lm::GrabMidi>();
        // A counter instead of the default draw, so the first take is rec-100.mid, the next
        // rec-101.mid and so on.
        grab->drawTakeNumber = [this] { return nextTakeNumber++; };
        // Logs each file handed on and whether it already existed at that moment, so a test can
        // prove the file was written before the hand-on.
        grab->onRecorded = [this]
        {
            handedOn.push_back (grab->lastRecordedFile);
            existedWhenHandedOn.push_back (grab->lastRecordedFile.existsAsFile());
        };
        // Armed from the start, so a playing block begins a take unless a test disarms first.
        grab->armed = true;
    }

    // The recorder is destroyed while the cache variable still points at the test folder. Only
    // then is the variable restored and the whole fresh folder removed.
    void TearDown() override
    {
        grab.reset();
        cache.reset();
        cacheFolder.getParentDirectory().deleteRecursively();
    }

    // Starts from the recorder's own default position and sets only the playing flag and the
    // tempo. An empty tempo stands for a host that reports none.
    static juce::AudioPlayHead::PositionInfo position (bool playing, juce::Optional<double> bpm)
    {
        auto result = lm::GrabMidi::defaultPosition();
        result.setIsPlaying (playing);
        result.setBpm (bpm);
        return result;
    }

    // One processBlock call on a cleared stereo buffer, with each event at its sample offset. The
    // defaults are a playing host at 120 bpm and 44.1 kHz.
    void block (int numSamples, std::vector<std::pair<int, juce::MidiMessage>> events = {},
                bool playing = true, juce::Optional<double> bpm = 120.0, double rate = 44100.0)
    {
        juce::AudioBuffer<float> audio (2, numSamples);
        audio.clear();
        juce::MidiBuffer midi;

        for (const auto& [sample, message] : events)
            midi.addEvent (message, sample);

        grab->processBlock (position (playing, bpm), rate, audio, midi);
    }

    // Plays the given span in blocks, each event at its sample counted from
    // the start of the span.
    void play (juce::int64 span, const std::vector<Placed>& events,
               juce::Optional<double> bpm = 120.0, double rate = 44100.0, int blockSize = 512)
    {
        // For example, a span of 22051 in 512-sample blocks gives 43 full blocks and one of 35. An
        // event at 22050 falls in that last block at offset 34.
        for (juce::int64 start = 0; start < span; start += blockSize)
        {
            const auto length = (int) std::min<juce::int64> (blockSize, span - start);
            std::vector<std::pair<int, juce::MidiMessage>> inBlock;

            // Half-open test, so an event on a block boundary belongs to the later block and is
            // never played twice.
            for (const auto& [elapsed, message] : events)
                if (elapsed >= start && elapsed < start + length)
                    inBlock.emplace_back ((int) (elapsed - start), message);

            block (length, inBlock, true, bpm, rate);
        }
    }

    // A stopped block, which ends a running take while capture is armed.
    void stop()
    {
        block (512, {}, false);
    }

    // Ends the take, then writes and hands it on as the message thread would.
    void stopAndDrain()
    {
        stop();
        grab->drainPendingTakes();
    }

    // Lists take files only, non-recursively, by their rec- prefix.
    juce::Array<juce::File> takeFiles() const
    {
        return lm::ProductFolders::getTemporaryFolder().findChildFiles (juce::File::findFiles, false, "rec-*");
    }

    juce::File cacheFolder;
    std::unique_ptr<ScopedEnvironment> cache;
    std::unique_ptr<lm::GrabMidi> grab;
    // First number drawTakeNumber returns; each draw adds one.
    int nextTakeNumber = 100;
    // Files passed to onRecorded, in hand-on order, with the matching existence flags in the next
    // field.
    std::vector<juce::File> handedOn;
    std::vector<bool> existedWhenHandedOn;
};

//==============================================================================
struct StampCase
{
    // Test name suffix, taken from this field by the name generator below.
    const char* name;
    double rate;
    juce::Optional<double> bpm;
    // Samples from the note-on to the note-off, played as one span of elapsed + 1 samples.
    juce::int64 elapsed;
    // Expected ticks at 1024 per beat: elapsed / rate * bpm / 60 * 1024.
    int expectedTick;
};

class GrabMidiStamps : public GrabMidiRecorder,
                       public ::testing::WithParamInterface<StampCase>
{
};

TEST_P (GrabMidiStamps, AnEventIsStampedInTicksFromTheFirstRecordedSample)
{
    const auto& c = GetParam();
    // The note-on sits on the first sample, so it is stamped 0 and the note-off carries the whole
    // distance.
    play (c.elapsed + 1, { { 0, on (60) }, { c.elapsed, off (60) } }, c.bpm, c.rate);
    stopAndDrain();

    ASSERT_EQ (handedOn.size(), 1u);
    // The recorder's sequence and the written file must agree tick for tick.
    EXPECT_EQ (ticksOf (grab->recordedSequence), (std::vector<int> { 0, c.expectedTick }));
    EXPECT_EQ (ticksOf (notesIn (handedOn[0])), (std::vector<int> { 0, c.expectedTick }));
}

// Worked values: 22050 / 44100 s at 120 bpm is one beat, 1024 ticks. At 90 bpm, 29400 samples is
// two thirds of a second, again one beat. At rate 2048 and 60 bpm a tick is two samples, so 5
// samples gives 2.5 and 3 gives 1.5. Both round to the even 2. Ten seconds at 120 bpm is 20 beats,
// 20480 ticks.
INSTANTIATE_TEST_SUITE_P (Table, GrabMidiStamps, ::testing::Values (
    StampCase { "halfSecondAt120IsOneBeat",     44100.0, 120.0, 22050, 1024 },
    StampCase { "quarterSecondAt120IsHalfBeat", 44100.0, 120.0, 11025, 512 },
    StampCase { "otherSampleRate",              48000.0, 120.0, 24000, 1024 },
    StampCase { "otherTempo",                   44100.0,  90.0, 29400, 1024 },
    StampCase { "missingTempoCountsAs120",      44100.0, juce::nullopt, 22050, 1024 },
    StampCase { "halfTickRoundsDownToEven",      2048.0,  60.0,     5, 2 },
    StampCase { "halfTickRoundsUpToEven",        2048.0,  60.0,     3, 2 },
    StampCase { "acrossManyBlocks",             44100.0, 120.0, 441000, 20480 }),
    [] (const auto& info) { return std::string (info.param.name); });

// The note-off lands 44100 samples after the take's start, one second.
TEST_F (GrabMidiRecorder, ATempoChangeRestampsTheWholeTakeAtTheNewTempo)
{
    play (512, { { 0, on (60) } }, 120.0);
    // 44100 samples after the start: 1024 ticks at 60 bpm, not 2048 at 120.
    play (44100 - 512 + 1, { { 44100 - 512, off (60) } }, 60.0);
    stopAndDrain();

    ASSERT_EQ (handedOn.size(), 1u);
    EXPECT_EQ (ticksOf (notesIn (handedOn[0])), (std::vector<int> { 0, 1024 }));
}

// 44100 * 3600 * 14 is 2,222,640,000 samples, past the 2,147,483,647 a signed 32-bit count holds.
TEST_F (GrabMidiRecorder, ATakeLongerThan32BitsOfSamplesKeepsCounting)
{
    // The counter is then set by hand, so the next block's first sample sits fourteen hours in.
    block (512, { { 0, on (60) } });
    // Fourteen hours at 44.1 kHz: beyond what a 32-bit counter holds.
    grab->recordedSamples = 44100LL * 3600 * 14;
    block (512, { { 0, off (60) } });
    stopAndDrain();

    ASSERT_EQ (handedOn.size(), 1u);
    // Fourteen hours at two beats a second and 1024 ticks a beat gives 103,219,200 ticks, which
    // still fits an int.
    EXPECT_EQ (ticksOf (notesIn (handedOn[0])), (std::vector<int> { 0, 14 * 3600 * 2 * 1024 }));
}

//==============================================================================
struct ShortTakeCase
{
    const char* name;
    // Events of the single block played before the stop.
    std::vector<std::pair<int, juce::MidiMessage>> events;
};

class GrabMidiShortTakes : public GrabMidiRecorder,
                           public ::testing::WithParamInterface<ShortTakeCase>
{
};

TEST_P (GrabMidiShortTakes, ATakeOfFewerThanTwoEventsWritesAndHandsOnNothing)
{
    // A single armed, playing block, then a stop and a drain.
    block (512, GetParam().events);
    stopAndDrain();

    EXPECT_TRUE (handedOn.empty());
    EXPECT_TRUE (takeFiles().isEmpty());
    // No file is recorded, and nothing is left half-recorded or still running.
    EXPECT_EQ (grab->lastRecordedFile, juce::File());
    EXPECT_EQ (grab->recordingSequence.getNumEvents(), 0);
    EXPECT_FALSE (grab->isRecording.load());
}

// A sysex is not kept, so a note plus a sysex still counts as one event.
INSTANTIATE_TEST_SUITE_P (Table, GrabMidiShortTakes, ::testing::Values (
    ShortTakeCase { "noEvent", {} },
    ShortTakeCase { "oneEvent", { { 10, on (60) } } },
    ShortTakeCase { "oneEventAndASysex", { { 10, on (60) }, { 20, sysex() } } }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
struct OrderCase
{
    const char* name;
    int first;
    int second;
};

class GrabMidiOrder : public GrabMidiRecorder,
                      public ::testing::WithParamInterface<OrderCase>
{
};

TEST_P (GrabMidiOrder, EventsOnTheSameSampleKeepTheirArrivalOrderInTheFile)
{
    const auto& c = GetParam();
    // Two note-ons share sample 100 and two note-offs share 300. Each pair arrives in the case's
    // order.
    block (512, { { 100, on (c.first) }, { 100, on (c.second) }, { 300, off (c.first) }, { 300, off (c.second) } });
    stopAndDrain();

    ASSERT_EQ (handedOn.size(), 1u);
    const auto notes = notesIn (handedOn[0]);
    ASSERT_EQ (notes.size(), 4u);
    // Same tick, and the file keeps their arrival order rather than sorting by note number.
    EXPECT_EQ (notes[0].first, notes[1].first);
    EXPECT_TRUE (notes[0].second.isNoteOn() && notes[1].second.isNoteOn());
    EXPECT_EQ (notes[0].second.getNoteNumber(), c.first);
    EXPECT_EQ (notes[1].second.getNoteNumber(), c.second);
}

INSTANTIATE_TEST_SUITE_P (Table, GrabMidiOrder, ::testing::Values (
    OrderCase { "lowerFirst", 60, 64 },
    OrderCase { "higherFirst", 64, 60 }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (GrabMidiRecorder, ArmingWhilePlayingStartsTheTakeWithTheNextBlock)
{
    // Disarmed, a playing block starts nothing, and its note 50 must not show up later.
    grab->armed = false;
    block (512, { { 100, on (50) } });
    EXPECT_FALSE (grab->isRecording.load());

    grab->armed = true;
    // The take begins with this block, so its note-on is tick 0. The note-off on the next block's
    // first sample is 22050 samples later, 1024 ticks.
    block (22050, { { 0, on (60) } });
    block (512, { { 0, off (60) } });
    stopAndDrain();

    ASSERT_EQ (handedOn.size(), 1u);
    const auto notes = notesIn (handedOn[0]);
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].second.getNoteNumber(), 60);
    EXPECT_EQ (ticksOf (notes), (std::vector<int> { 0, 1024 }));
}

TEST_F (GrabMidiRecorder, ArmingWhileStoppedRecordsNothingUntilTheHostPlays)
{
    // Armed but stopped, these events must be ignored, not held for the next run.
    for (int i = 0; i < 3; ++i)
        block (512, { { 10, on (50) }, { 20, off (50) } }, false);

    grab->drainPendingTakes();
    EXPECT_FALSE (grab->isRecording.load());
    EXPECT_EQ (grab->recordingSequence.getNumEvents(), 0);
    EXPECT_TRUE (handedOn.empty());

    // The note-off is 22050 samples after the first played sample, one beat at 120 bpm.
    play (22051, { { 0, on (60) }, { 22050, off (60) } });
    stopAndDrain();

    ASSERT_EQ (handedOn.size(), 1u);
    EXPECT_EQ (ticksOf (notesIn (handedOn[0])), (std::vector<int> { 0, 1024 }));
}

TEST_F (GrabMidiRecorder, DisarmingMidTakePausesItWithoutCountingThePausedTime)
{
    // A half-second block starts the take with note 60 at tick 0.
    block (22050, { { 0, on (60) } });

    grab->armed = false;
    // While disarmed, note 70 and the 44100 played samples are neither recorded nor counted.
    play (44100, { { 0, on (70) }, { 100, off (70) } });
    // Stopping while disarmed leaves the paused take open, as the next lines check.
    stop();
    grab->drainPendingTakes();
    EXPECT_TRUE (handedOn.empty()) << "a paused take must not finish";
    EXPECT_TRUE (grab->isRecording.load());

    grab->armed = true;
    // Resumed, this note-off sits 22050 counted samples in. The paused time would have added two
    // more beats.
    block (512, { { 0, off (60) } });
    stopAndDrain();

    ASSERT_EQ (handedOn.size(), 1u);
    const auto notes = notesIn (handedOn[0]);
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].second.getNoteNumber(), 60);
    EXPECT_EQ (ticksOf (notes), (std::vector<int> { 0, 1024 }));
}

TEST_F (GrabMidiRecorder, RearmingAPausedTakeWhileStoppedFinishesIt)
{
    // A recorded pair, then the stop comes while disarmed, which only pauses the take.
    block (512, { { 0, on (60) }, { 100, off (60) } });
    grab->armed = false;
    stopAndDrain();
    EXPECT_TRUE (handedOn.empty());

    // Rearmed, a stopped block is enough to finish the paused take; no playing block is needed.
    grab->armed = true;
    stopAndDrain();

    EXPECT_EQ (handedOn.size(), 1u);
    EXPECT_FALSE (grab->isRecording.load());
}

TEST_F (GrabMidiRecorder, CaptureStaysArmedAndTheNextRunRecordsANewTake)
{
    // Capture stays armed after each take, so the second run starts a new take and a new file.
    block (512, { { 0, on (60) }, { 100, off (60) } });
    stopAndDrain();
    block (512, { { 200, on (62) }, { 300, off (62) } });
    stopAndDrain();

    ASSERT_EQ (handedOn.size(), 2u);
    const auto second = notesIn (handedOn[1]);
    ASSERT_EQ (second.size(), 2u);
    EXPECT_EQ (second[0].second.getNoteNumber(), 62);
    // Stamping starts at the block's first sample, not at the first event: 200 samples is 1024 *
    // 200 / 22050 ≈ 9.29, so tick 9.
    EXPECT_EQ (second[0].first, juce::roundToInt (1024.0 * 200 / 22050));
}

//==============================================================================
TEST_F (GrabMidiRecorder, TheAudioThreadLeavesTheFileAndTheHandOnToTheDrain)
{
    // The take ends on this stop, but processBlock writes nothing and calls no callback itself.
    block (512, { { 0, on (60) }, { 100, off (60) } });
    stop();

    EXPECT_TRUE (handedOn.empty());
    EXPECT_TRUE (takeFiles().isEmpty());

    // All file work and the hand-on happen here.
    grab->drainPendingTakes();

    ASSERT_EQ (handedOn.size(), 1u);
    // The fixture's first take number, 100, names the file.
    EXPECT_TRUE (existedWhenHandedOn[0]) << "the file must be complete before it is handed on";
    EXPECT_EQ (handedOn[0].getFileName(), "rec-100.mid");
    EXPECT_EQ (grab->recordedSequence.getNumEvents(), 2);
    // The note-on at index 0 is paired with its note-off at index 1.
    EXPECT_EQ (grab->recordedSequence.getIndexOfMatchingKeyUp (0), 1);
}

TEST_F (GrabMidiRecorder, TakesThatDrawTheSameNumberGetABracketedName)
{
    // Each take draws the same number, so the second file must get a bracketed name.
    grab->drawTakeNumber = [] { return 4242; };

    block (512, { { 0, on (60) }, { 100, off (60) } });
    stopAndDrain();
    block (512, { { 0, on (62) }, { 100, off (62) } });
    stopAndDrain();

    ASSERT_EQ (handedOn.size(), 2u);
    EXPECT_EQ (handedOn[0].getFileName(), "rec-4242.mid");
    EXPECT_EQ (handedOn[1].getFileName(), "rec-4242(2).mid");
    EXPECT_EQ (grab->lastRecordedFile, handedOn[1]);
    EXPECT_EQ (notesIn (handedOn[0])[0].second.getNoteNumber(), 60);
    EXPECT_EQ (notesIn (handedOn[1])[0].second.getNoteNumber(), 62);
}

TEST_F (GrabMidiRecorder, TheDefaultTakeNumberIsBelowOneHundredThousand)
{
    // Restores the recorder's own number draw in place of the fixture's counter.
    grab->drawTakeNumber = lm::GrabMidi().drawTakeNumber;

    for (int take = 0; take < 5; ++take)
    {
        block (512, { { 0, on (60) }, { 100, off (60) } });
        stopAndDrain();
    }

    ASSERT_EQ (handedOn.size(), 5u);

    for (const auto& file : handedOn)
    {
        // Takes the digits between "rec-" and any bracketed suffix, so a repeated number still
        // parses.
        const auto digits = file.getFileNameWithoutExtension().fromFirstOccurrenceOf ("rec-", false, false)
                                .upToFirstOccurrenceOf ("(", false, false);
        EXPECT_TRUE (file.getFileName().startsWith ("rec-")) << file.getFileName();
        EXPECT_TRUE (digits.isNotEmpty() && digits.containsOnly ("0123456789")) << file.getFileName();
        EXPECT_LT (digits.getIntValue(), 100000);
    }
}

//==============================================================================
enum class Unwritable
{
    // The cache home is a plain file, so no folder can be made under it.
    cacheHomeIsAFile,
    // The folder the recorder writes into exists but is read-only.
    temporaryFolderReadOnly,
    // Binds the superuser too (the read-only folder does not): files may grow
    // to a few bytes only, as on a full disk, so the write fails part way.
    diskFull
};

// Runs the same failure check once for each way of making the write fail.
class GrabMidiWriteFailure : public GrabMidiRecorder,
                             public ::testing::WithParamInterface<Unwritable>
{
};

TEST_P (GrabMidiWriteFailure, ATakeThatCannotBeWrittenIsNotHandedOn)
{
    // A good first take sets lastRecordedFile, so the test can show that a failed take clears it.
    block (512, { { 0, on (60) }, { 100, off (60) } });
    stopAndDrain();
    ASSERT_EQ (handedOn.size(), 1u);

    // Sits beside the cache folder inside the test's own folder, so TearDown removes it too.
    const auto badCache = cacheFolder.getParentDirectory().getChildFile ("unwritable");

    if (GetParam() == Unwritable::cacheHomeIsAFile)
    {
        ASSERT_TRUE (badCache.replaceWithText ("not a folder"));
    }
    else if (GetParam() == Unwritable::temporaryFolderReadOnly)
    {
        // The superuser can write into a read-only folder, so this case cannot fail there.
        if (::geteuid() == 0)
            GTEST_SKIP() << "permissions do not bind the superuser";

        // Builds the folder path the recorder writes to under the bad cache home, then locks it
        // recursively.
        ASSERT_TRUE (badCache.getChildFile ("Larkmoor").getChildFile (
                         juce::File::createLegalFileName (lm::ProductFolders::getDeliverableName())).createDirectory());
        ASSERT_TRUE (badCache.setReadOnly (true, true));
    }

    // The take is recorded before the disk fills, so only the write in the drain meets the limit.
    if (GetParam() == Unwritable::diskFull)
    {
        block (512, { { 0, on (62) }, { 100, off (62) } });

        const testing_support::ScopedFullDisk fullDisk;
        ASSERT_TRUE (fullDisk.isInEffect());
        stopAndDrain();
    }
    else
    {
        // Only for this block and drain; the variable goes back to the test's cache folder when
        // the scope ends.
        const ScopedEnvironment redirected ("XDG_CACHE_HOME", badCache.getFullPathName());
        block (512, { { 0, on (62) }, { 100, off (62) } });
        stopAndDrain();
    }

    // Makes the folder writable again, so TearDown can delete it.
    badCache.setReadOnly (false, true);

    EXPECT_EQ (handedOn.size(), 1u) << "a failed write must not be reported as a take";
    // A failed take clears lastRecordedFile and leaves no events pending.
    EXPECT_EQ (grab->lastRecordedFile, juce::File()) << "the previous take must not stand in for the lost one";
    EXPECT_EQ (grab->recordingSequence.getNumEvents(), 0);
}

INSTANTIATE_TEST_SUITE_P (Table, GrabMidiWriteFailure,
                          ::testing::Values (Unwritable::cacheHomeIsAFile, Unwritable::temporaryFolderReadOnly,
                                             Unwritable::diskFull),
                          [] (const auto& info)
                          {
                              switch (info.param)
                              {
                                  case Unwritable::cacheHomeIsAFile:        return std::string ("cacheHomeIsAFile");
                                  case Unwritable::temporaryFolderReadOnly: return std::string ("temporaryFolderReadOnly");
                                  case Unwritable::diskFull:                return std::string ("diskFull");
                              }

                              return std::string();
                          });

// A take whose file the pads could not read back (larger than a MIDI file
// may be) would land in the capture pad as an empty clip over what it held.
TEST_F (GrabMidiRecorder, ATakeLargerThanAPadReadsBackIsNotKeptAndNotHandedOn)
{
    // Records one take to learn the exact file size of two note events.
    block (512, { { 0, on (60) }, { 100, off (60) } });
    stopAndDrain();
    ASSERT_EQ (handedOn.size(), 1u);
    const auto size = handedOn[0].getSize();
    ASSERT_GT (size, 0);

    // The same take once more, one byte over the limit.
    grab->maxTakeBytes = size - 1;
    block (512, { { 0, on (60) }, { 100, off (60) } });
    stopAndDrain();

    EXPECT_EQ (handedOn.size(), 1u) << "a take too large to read back was handed on";
    EXPECT_EQ (grab->lastRecordedFile, juce::File());
    // Only the first take's file remains, so the rejected file is deleted, not kept.
    EXPECT_EQ (takeFiles().size(), 1) << "its file was left behind";

    // At the limit it is kept.
    grab->maxTakeBytes = size;
    block (512, { { 0, on (60) }, { 100, off (60) } });
    stopAndDrain();

    ASSERT_EQ (handedOn.size(), 2u);
    EXPECT_EQ (handedOn[1].getSize(), size);
    EXPECT_EQ (grab->lastRecordedFile, handedOn[1]);
}

TEST_F (GrabMidiRecorder, ATakeMayBeAsLargeAsAMidiFileThePadsRead)
{
    // The default limit equals the largest MIDI file the reader accepts.
    EXPECT_EQ (grab->maxTakeBytes, lm::WholeFileReader::maxMidiFileBytes);
}

//==============================================================================
std::vector<std::pair<int, std::vector<juce::uint8>>> contentsOf (const juce::MidiBuffer& midi)
{
    // Records each event's sample position and raw bytes, so buffers can be compared exactly.
    std::vector<std::pair<int, std::vector<juce::uint8>>> contents;
    for (const auto metadata : midi)
        contents.emplace_back (metadata.samplePosition,
                               std::vector<juce::uint8> (metadata.data, metadata.data + metadata.numBytes));
    return contents;
}

TEST_F (GrabMidiRecorder, ProcessBlockChangesNeitherTheAudioNorTheMidi)
{
    // Disarmed and stopped, then two armed playing blocks, then an armed stop that ends the take.
    struct Step { bool armed; bool playing; };

    // Fresh data each step, so a change made by any step is caught.
    for (const auto step : { Step { false, false }, Step { true, true }, Step { true, true }, Step { true, false } })
    {
        juce::AudioBuffer<float> audio (2, 256);
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (channel, i, (float) (channel * 1000 + i) * 0.001f);

        juce::MidiBuffer midi;
        midi.addEvent (on (60), 0);
        midi.addEvent (sysex(), 10);
        midi.addEvent (juce::MidiMessage::controllerEvent (2, 7, 99), 10);
        midi.addEvent (off (60), 255);

        // Copies are taken before the call, so any change processBlock makes shows up.
        const juce::AudioBuffer<float> audioBefore (audio);
        const auto midiBefore = contentsOf (midi);

        grab->armed = step.armed;
        grab->processBlock (position (step.playing, 120.0), 44100.0, audio, midi);

        EXPECT_EQ (contentsOf (midi), midiBefore);
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_EQ (audio.getSample (channel, i), audioBefore.getSample (channel, i));
    }

    grab->drainPendingTakes();

    // Two blocks of note-on, controller and note-off; the sysex is not kept.
    ASSERT_EQ (handedOn.size(), 1u);
    // Each playing block keeps its note-on, controller and note-off: 2 * 3 = 6 events.
    EXPECT_EQ (grab->recordedSequence.getNumEvents(), 6);
    EXPECT_EQ (notesIn (handedOn[0]).size(), 4u);
}

TEST_F (GrabMidiRecorder, AFullQueueDropsEventsButNeverLosesTheEndOfATake)
{
    // Take 1 floods the queue.
    juce::MidiBuffer flood;
    // 5000 events more than the queue holds, spread over the block's 512 samples.
    for (int i = 0; i < lm::GrabMidi::queueCapacity + 5000; ++i)
        flood.addEvent (juce::MidiMessage::controllerEvent (1, 1, i % 128), i % 512);

    juce::AudioBuffer<float> audio (2, 512);
    audio.clear();
    // Everything arrives in one playing block; the next stop ends take 1.
    grab->processBlock (position (true, 120.0), 44100.0, audio, flood);
    stop();

    // Take 2 runs before the message thread drains: nothing of it fits,
    // not even its end.
    block (512, { { 0, on (61) }, { 100, off (61) } });
    // Take 2 finds the queue still full and is lost whole.
    stop();

    grab->drainPendingTakes();
    ASSERT_EQ (handedOn.size(), 1u);
    // Some of take 1 is dropped, but more than half the queue's worth is kept.
    EXPECT_GT (grab->recordedSequence.getNumEvents(), lm::GrabMidi::queueCapacity / 2);
    EXPECT_LT (grab->recordedSequence.getNumEvents(), lm::GrabMidi::queueCapacity);

    // Take 3 must come out whole and alone, not merged with take 2's end.
    block (512, { { 0, on (62) }, { 100, off (62) } });
    stopAndDrain();

    ASSERT_EQ (handedOn.size(), 2u);
    const auto third = notesIn (handedOn[1]);
    ASSERT_EQ (third.size(), 2u);
    EXPECT_EQ (third[0].second.getNoteNumber(), 62);
    // The note-off is 100 samples in: 1024 * 100 / 22050 ≈ 4.64, so tick 5.
    EXPECT_EQ (ticksOf (third), (std::vector<int> { 0, juce::roundToInt (1024.0 * 100 / 22050) }));
}

TEST_F (GrabMidiRecorder, EveryBlockPublishesTheHostsTempoAndPlayingFlag)
{
    // Disarmed, so the block only reports host state and records nothing.
    grab->armed = false;
    block (512, {}, true, 97.0, 48000.0);

    EXPECT_TRUE (grab->isHostPlaying());
    EXPECT_DOUBLE_EQ (grab->getHostTempo(), 97.0);
    EXPECT_DOUBLE_EQ (grab->midiProperties.tempo, 97.0);
    EXPECT_DOUBLE_EQ (grab->sampleRate.load(), 48000.0);

    // A stopped host that reports no tempo.
    block (512, {}, false, juce::nullopt);
    EXPECT_FALSE (grab->isHostPlaying());
    // A missing tempo is reported as 120.
    EXPECT_DOUBLE_EQ (grab->getHostTempo(), 120.0);
}

} // namespace

} // namespace grab_midi_tests

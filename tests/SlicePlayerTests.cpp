#include "SlicePlayerTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace slice_player_tests
{

using namespace player_test;

namespace
{

constexpr int beat = 24000; // samples per beat at 120 bpm and 48 kHz

std::vector<Event> from (const std::vector<Event>& events, juce::int64 sample)
{
    std::vector<Event> result;

    for (const auto& e : events)
        if (e.sample >= sample)
            result.push_back (e);

    return result;
}

//==============================================================================
TEST (SlicePlayer, aNoteOnMidBlockStartsTheSliceOnItsSampleAndLaterNotesFollowAtTheirOffsets)
{
    Rig rig;
    const auto events = rig.run (49 * 512, 512, { keyDown (100, 36) });

    EXPECT_EQ (events, (std::vector<Event> { on (100, 68), off (100 + beat / 2, 68), on (100 + beat, 69) }));
}

TEST (SlicePlayer, aSecondNoteOnInOneBlockClosesTheFirstSlicesNotesBeforeItsOwnStart)
{
    Rig rig;
    const auto events = rig.block (512, { keyDown (0, 36), keyDown (300, 37) });

    EXPECT_EQ (events, (std::vector<Event> { on (0, 68), off (300, 68), on (300, 60) }));
}

struct MidBlockEventCase
{
    const char* name;
    Input event;
    std::vector<Event> expected;

    friend void PrintTo (const MidBlockEventCase& c, std::ostream* os) { *os << c.name; }
};

class SlicePlayerMidBlock : public ::testing::TestWithParam<MidBlockEventCase>
{
};

// Key 36 plays [8, 12) from sample 0: note 69 is due at 24000, which is offset
// 448 of block 46. The event comes at offset 500 of that block, after the due
// note, or at 400, before it.
TEST_P (SlicePlayerMidBlock, theRunningSliceIsRenderedUpToTheEventThatCutsIt)
{
    Rig rig;
    auto events = rig.run (46 * 512, 512, { keyDown (0, 36) });
    const auto last = rig.block (512, { GetParam().event });
    events.insert (events.end(), last.begin(), last.end());
    const auto after = rig.run (4 * beat, 512);
    events.insert (events.end(), after.begin(), after.end());

    EXPECT_EQ (from (events, beat / 2), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, SlicePlayerMidBlock,
    ::testing::Values (
        MidBlockEventCase { "retrigger", keyDown (500, 37),
                            { off (12000, 68), on (24000, 69), off (24052, 69), on (24052, 60), off (24052 + 12000, 60),
                              on (24052 + beat, 61), off (24052 + beat + 12000, 61), on (24052 + 2 * beat, 62),
                              off (24052 + 2 * beat + 12000, 62), on (24052 + 3 * beat, 63),
                              off (24052 + 3 * beat + 12000, 63), on (24052 + 4 * beat, 60) } },
        MidBlockEventCase { "lastRelease", keyUp (500, 36), { off (12000, 68), on (24000, 69), off (24052, 69) } },
        MidBlockEventCase { "lastReleaseBeforeTheDueNote", keyUp (400, 36), { off (12000, 68) } },
        MidBlockEventCase { "releaseOfAKeyNeverPressed", keyUp (400, 37),
                            { off (12000, 68), on (24000, 69), off (24000 + 12000, 69), on (24000 + beat, 70),
                              off (24000 + beat + 12000, 70), on (24000 + 2 * beat, 71),
                              off (24000 + 2 * beat + 12000, 71), on (24000 + 3 * beat, 68),
                              off (24000 + 3 * beat + 12000, 68), on (24000 + 4 * beat, 69) } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (SlicePlayer, releasingOneOfTwoHeldKeysKeepsPlayingAndReleasingTheOtherStopsAtItsSample)
{
    Rig rig;
    auto events = rig.block (512, { keyDown (0, 37), keyDown (0, 36) });
    auto more = rig.run (10 * 512, 512);
    events.insert (events.end(), more.begin(), more.end());

    more = rig.block (512, { keyUp (368, 37) }); // sample 6000
    events.insert (events.end(), more.begin(), more.end());
    more = rig.run (46 * 512, 512);              // up to sample 29696
    events.insert (events.end(), more.begin(), more.end());
    more = rig.block (512, { keyUp (304, 36) }); // sample 30000
    events.insert (events.end(), more.begin(), more.end());
    more = rig.run (3 * beat, 512);
    events.insert (events.end(), more.begin(), more.end());

    EXPECT_EQ (events, (std::vector<Event> { on (0, 68), off (12000, 68), on (24000, 69), off (30000, 69) }));
    EXPECT_FALSE (rig.sampler.player.playing);
}

TEST (SlicePlayer, aFlushSendsExactlyTheOwedNoteOffsAtSampleZeroInNoteOnOrderAndStops)
{
    Rig rig;
    rig.source.setClip ({ { 70, 8.0, 8.75 }, { 68, 8.0, 8.5 }, { 69, 9.0, 9.5 } }, 16.0);
    rig.sampler.player.tryLoadSource();

    rig.run (10 * 512, 512, { keyDown (0, 36) });
    rig.sampler.flush = true;
    const auto flushed = rig.block (512);

    EXPECT_EQ (flushed, (std::vector<Event> { off (5120, 70), off (5120, 68) }));
    EXPECT_FALSE (rig.sampler.flush.load());
    EXPECT_FALSE (rig.sampler.player.playing);
    EXPECT_TRUE (rig.sampler.bufferProcessor.heldNotes.isEmpty());
    EXPECT_TRUE (rig.run (3 * beat, 512).empty());

    // The key held before the flush no longer counts: its release stops nothing.
    rig.block (512, { keyDown (0, 37) });
    EXPECT_EQ (noteOnsOf (rig.block (512, { keyUp (0, 36) })).size(), 0u);
    EXPECT_TRUE (rig.sampler.player.playing);
}

// The block of a flush is not lost: after the owed note-offs at sample 0 it
// plays as any other, so a note arriving in it starts on its own sample.
class SlicePlayerNoteInFlushBlock : public ::testing::TestWithParam<int>
{
};

TEST_P (SlicePlayerNoteInFlushBlock, playsFromItsOwnSampleAfterTheOwedNoteOffs)
{
    const auto at = GetParam();
    Rig rig;
    rig.source.setClip ({ { 70, 8.0, 8.75 }, { 68, 8.0, 8.5 }, { 60, 0.0, 0.5 }, { 61, 1.0, 1.5 } }, 16.0);
    rig.sampler.player.tryLoadSource();

    rig.run (10 * 512, 512, { keyDown (0, 36) });
    rig.sampler.flush = true;
    auto events = rig.block (512, { keyDown (at, 37) });
    const auto more = rig.run (beat + 512, 512);
    events.insert (events.end(), more.begin(), more.end());

    EXPECT_EQ (events, (std::vector<Event> { off (5120, 70), off (5120, 68), on (5120 + at, 60),
                                             off (5120 + at + beat / 2, 60), on (5120 + at + beat, 61) }));
    EXPECT_TRUE (rig.sampler.player.playing);
    EXPECT_EQ (rig.sampler.bufferProcessor.heldNotes.size(), 1);
}

INSTANTIATE_TEST_SUITE_P (Samples, SlicePlayerNoteInFlushBlock, ::testing::Values (0, 100, 511));

TEST (SlicePlayer, whenBothPlayersFlushTheOneRunningSecondSendsWhatTheFirstLeftSounding)
{
    Rig rig;
    lm::MidiSampler padSampler { rig.properties, [&rig] { return static_cast<lm::MidiSamplerSource*> (&rig.source); } };
    padSampler.prepareToPlay (48000.0, 512);
    padSampler.source = &rig.source;

    auto twoPlayerBlock = [&] (std::vector<Input> input)
    {
        rig.prepareBlock (512, input);
        rig.sampler.processBlock();
        padSampler.processBlock();
        return rig.collect (512);
    };

    EXPECT_EQ (twoPlayerBlock ({ keyDown (0, 36) }), (std::vector<Event> { on (0, 68) }));

    rig.sampler.flush = true;
    padSampler.flush = true;
    EXPECT_EQ (twoPlayerBlock ({}), (std::vector<Event> { off (512, 68) })) << "each owed note-off goes out once";
    EXPECT_TRUE (twoPlayerBlock ({}).empty());
}

TEST (SlicePlayer, anInactivePlayerIgnoresNotesButKeepsItsBookkeeping)
{
    Rig rig;
    rig.sampler.active = false;
    rig.sampler.consumePendingChange();

    EXPECT_TRUE (rig.run (2 * beat, 512, { keyDown (0, 36) }).empty());
    EXPECT_FALSE (rig.sampler.player.playing);
    EXPECT_EQ (rig.sampler.consumePendingChange(), nullptr);
    EXPECT_EQ (rig.sampler.player.sliceEnd, 0.0);

    // What the other player sends still counts as owed.
    rig.prepareBlock (512, {});
    rig.properties.outputMidi.addEvent (juce::MidiMessage::noteOn (2, 50, (juce::uint8) 90), 7);
    rig.sampler.processBlock();
    rig.collect (512);

    ASSERT_EQ (rig.sampler.bufferProcessor.noteOffManager.pendingNoteOffs.size(), 1);
    EXPECT_EQ (rig.sampler.bufferProcessor.noteOffManager.pendingNoteOffs.getReference (0).message.getNoteNumber(), 50);
}

TEST (SlicePlayer, everyNoteOnAndNoteOffAsksForTheSourcesChangeBroadcast)
{
    Rig rig;
    EXPECT_EQ (rig.sampler.consumePendingChange(), nullptr);

    rig.block (512, { keyDown (10, 36) });
    EXPECT_EQ (rig.sampler.consumePendingChange(), &rig.source);
    EXPECT_EQ (rig.sampler.consumePendingChange(), nullptr);

    rig.block (512, { keyUp (10, 36) });
    EXPECT_EQ (rig.sampler.consumePendingChange(), &rig.source);
}

//==============================================================================
struct TimingCase
{
    double sampleRate;
    int blockSize;
    int start;

    friend void PrintTo (const TimingCase& c, std::ostream* os)
    {
        *os << c.sampleRate << " Hz, blocks of " << c.blockSize << ", key at " << c.start;
    }
};

class SlicePlayerTiming : public ::testing::TestWithParam<TimingCase>
{
};

// Key 39 loops [8, 9): note 68 sounds for the first half of every loop. Every
// event comes on its own sample, also where it falls on a block boundary, and
// nothing comes twice.
TEST_P (SlicePlayerTiming, aHeldLoopRepeatsOnTheSampleGridWhateverTheBlockSize)
{
    const auto [sampleRate, n, start] = GetParam();
    const juce::int64 loop = juce::roundToInt (sampleRate / 2.0);

    Rig rig (sampleRate, n);
    const auto events = rig.run (3 * loop + loop / 4, n, { keyDown (start, 39) });

    std::vector<Event> expected;

    for (juce::int64 k = 0; k < 4; ++k)
    {
        if (start + k * loop < rig.now)
            expected.push_back (on (start + k * loop, 68));

        if (start + k * loop + loop / 2 < rig.now)
            expected.push_back (off (start + k * loop + loop / 2, 68));
    }

    EXPECT_EQ (events, expected);
}

INSTANTIATE_TEST_SUITE_P (
    Grid, SlicePlayerTiming,
    ::testing::Values (TimingCase { 44100.0, 1, 0 }, TimingCase { 44100.0, 64, 63 }, TimingCase { 44100.0, 511, 100 },
                       TimingCase { 48000.0, 1, 0 }, TimingCase { 48000.0, 64, 63 }, TimingCase { 48000.0, 511, 100 },
                       TimingCase { 96000.0, 1, 0 }, TimingCase { 96000.0, 64, 63 }, TimingCase { 96000.0, 511, 100 },
                       // Wraps inside a block, one sample into a block, and on a block end.
                       TimingCase { 48000.0, 512, 0 }, TimingCase { 48000.0, 23999, 0 },
                       TimingCase { 48000.0, 24000, 0 }, TimingCase { 48000.0, 12000, 0 }),
    [] (const auto& info)
    {
        return std::to_string ((int) info.param.sampleRate) + "Hz_" + std::to_string (info.param.blockSize)
             + "_at_" + std::to_string (info.param.start);
    });

TEST (SlicePlayer, aHeldLoopStaysOnTheHostsSampleGridOverALongRun)
{
    // 97 bpm at 44.1 kHz: a beat is not a whole number of samples, and no block
    // length is a whole number of beats.
    Rig rig (44100.0, 512);
    rig.sampler.tempo = 97.0;
    const auto spb = (1.0 / (97.0 / 60.0)) * 44100.0;

    const auto events = noteOnsOf (rig.run ((juce::int64) (299.5 * 4.0 * spb), 512, { keyDown (0, 36) }));
    std::vector<Event> loopStarts, expected;

    for (const auto& e : events)
        if (e.note == 68)
            loopStarts.push_back (e);

    for (int loop = 0; loop < 300; ++loop)
        expected.push_back (on ((juce::int64) std::nearbyint (spb * (loop * 4.0 + 8.0 - 8.0)), 68));

    EXPECT_EQ (loopStarts, expected);
}

class SlicePlayerLoopEnd : public ::testing::TestWithParam<int>
{
};

// Note 90 starts on the last sample of the loop [8, 9) and is cut at the loop
// end; note 91 is shorter than a sample. Neither may be left sounding.
TEST_P (SlicePlayerLoopEnd, aNoteStartingOnTheLastSampleOfTheLoopIsNotLeftOn)
{
    const auto n = GetParam();
    Rig rig (48000.0, n);
    auto notes = beatMarkers();
    notes.push_back ({ 90, 9.0 - 1.0 / beat, 9.25 });
    notes.push_back ({ 91, 8.25, 8.25 });
    rig.source.setClip (notes, 16.0);
    rig.sampler.player.tryLoadSource();

    auto events = rig.run (4 * beat, n, { keyDown (0, 39) });
    const auto more = rig.block (1);
    events.insert (events.end(), more.begin(), more.end());

    // The fourth loop's note 90 ends where the loop does, on the first sample of the fifth.
    EXPECT_NE (std::find (events.begin(), events.end(), off (4 * beat, 90)), events.end());

    StreamState stream;
    int starts90 = 0, starts91 = 0;

    for (const auto& e : events)
    {
        EXPECT_TRUE (stream.play (e)) << "note-on of a note that was never closed: " << e;
        starts90 += e.isNoteOn() && e.note == 90 ? 1 : 0;
        starts91 += e.isNoteOn() && e.note == 91 ? 1 : 0;
    }

    EXPECT_EQ (starts90, 4);
    EXPECT_EQ (starts91, 4);
    EXPECT_EQ (stream.sounding.count ({ 1, 90 }), 0u);
    EXPECT_EQ (stream.sounding.count ({ 1, 91 }), 0u);
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, SlicePlayerLoopEnd, ::testing::Values (512, 12000, 24000));

//==============================================================================
struct VelocityCase
{
    const char* name;
    int mode;
    int input;
    int file;
    int expected;

    friend void PrintTo (const VelocityCase& c, std::ostream* os) { *os << c.name; }
};

class SlicePlayerVelocity : public ::testing::TestWithParam<VelocityCase>
{
};

TEST_P (SlicePlayerVelocity, renderedNoteOnsTakeTheVelocityOfTheMode)
{
    const auto& c = GetParam();
    Rig rig;
    rig.properties.velocityMode = c.mode;
    rig.source.setClip ({ { 68, 8.0, 8.5, 1, c.file } }, 16.0);
    rig.sampler.player.tryLoadSource();

    EXPECT_EQ (noteOnsOf (rig.block (512, { keyDown (0, 36, c.input) })), (std::vector<Event> { on (0, 68, c.expected) }));
}

INSTANTIATE_TEST_SUITE_P (
    Modes, SlicePlayerVelocity,
    ::testing::Values (VelocityCase { "inputVelocity", 0, 100, 64, 100 },
                       VelocityCase { "scaledByTheFile", 1, 100, 64, 50 },
                       VelocityCase { "fullInputKeepsTheFileVelocity", 1, 127, 100, 100 },
                       // A note-on of velocity 0 would be read as a note-off.
                       VelocityCase { "aScaledProductRoundingToZeroStillSounds", 1, 1, 1, 1 }),
    [] (const auto& info) { return std::string (info.param.name); });

struct TranspositionCase
{
    const char* name;
    int semitones;
    std::vector<Event> expected;

    friend void PrintTo (const TranspositionCase& c, std::ostream* os) { *os << c.name; }
};

class SlicePlayerTransposition : public ::testing::TestWithParam<TranspositionCase>
{
};

// Key 42 plays [7, 9): note 67 at sample 0, note 68 one beat later.
TEST_P (SlicePlayerTransposition, aNotePushedOutOfRangeIsSilencedAlone)
{
    Rig rig;
    rig.sampler.player.transposition = GetParam().semitones;

    EXPECT_EQ (noteOnsOf (rig.run (beat + 512, 512, { keyDown (0, 42) })), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, SlicePlayerTransposition,
    ::testing::Values (TranspositionCase { "up", 60, { on (0, 127) } },
                       TranspositionCase { "down", -68, { on (beat, 0) } },
                       TranspositionCase { "none", 0, { on (0, 67), on (beat, 68) } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (SlicePlayer, freezeHoldsOnlyTheNotesStartingTheSliceUntilTheRelease)
{
    Rig rig;
    rig.sampler.player.freeze = true;

    auto events = rig.run (8 * beat, 512, { keyDown (0, 36) });
    const auto release = rig.block (512, { keyUp (11, 36) });
    events.insert (events.end(), release.begin(), release.end());

    EXPECT_EQ (events, (std::vector<Event> { on (0, 68), off (8 * beat + 11, 68) }));
}

TEST (SlicePlayer, channelSumSendsEveryRenderedNoteOnChannelOne)
{
    Rig rig;
    rig.source.setClip ({ { 68, 8.0, 8.5, 5 }, { 69, 9.0, 9.5, 16 } }, 16.0);
    rig.sampler.player.tryLoadSource();
    rig.sampler.player.channelSum = true;

    EXPECT_EQ (rig.run (beat + 512, 512, { keyDown (0, 36) }),
               (std::vector<Event> { on (0, 68), off (12000, 68), on (beat, 69) }));
}

TEST (SlicePlayer, theSameNoteTwiceAtOneSampleIsSentOnceAndDifferentNotesBoth)
{
    Rig rig;
    rig.source.setClip ({ { 68, 8.0, 8.5 }, { 68, 8.0, 8.5, 1, 50 }, { 70, 8.0, 8.5 }, { 68, 8.0, 8.5, 2 } }, 16.0);
    rig.sampler.player.tryLoadSource();

    EXPECT_EQ (rig.run (beat / 2 + 512, 512, { keyDown (0, 36) }),
               (std::vector<Event> { on (0, 68), on (0, 70), on (0, 68, 100, 2),
                                     off (12000, 68), off (12000, 70), off (12000, 68, 2) }));
}

TEST (SlicePlayer, filtersSilenceTheirNotesWithoutTouchingTheSourcesFlags)
{
    Rig rig;
    rig.source.setClip ({ { 68, 8.0, 8.5, 1, 100, 1 }, { 69, 8.0, 8.5, 3 }, { 70, 8.0, 8.5 } }, 16.0);
    rig.sampler.player.tryLoadSource();
    rig.source.trackFilters.parameters[1]->setValue (0.0f);
    rig.source.channelFilters.parameters[2]->setValue (0.0f);

    EXPECT_EQ (noteOnsOf (rig.block (512, { keyDown (0, 36) })), (std::vector<Event> { on (0, 70) }));

    for (const auto& note : rig.source.clip.sequence.notes)
    {
        EXPECT_FALSE (note.filterProperties->noteOnFiltered);
        EXPECT_FALSE (note.filterProperties->noteOffFiltered);
    }
}

//==============================================================================
struct TimeBaseCase
{
    const char* name;
    double sampleRate;
    double tempo;
    double tempoFactor;
    int key;
    std::vector<Event> expected;

    friend void PrintTo (const TimeBaseCase& c, std::ostream* os) { *os << c.name; }
};

class SlicePlayerTimeBase : public ::testing::TestWithParam<TimeBaseCase>
{
};

TEST_P (SlicePlayerTimeBase, neverYieldsANonFinitePosition)
{
    const auto& c = GetParam();
    Rig rig (c.sampleRate);
    rig.sampler.tempo = c.tempo;
    rig.sampler.tempoFactor = c.tempoFactor;

    EXPECT_EQ (noteOnsOf (rig.run (beat + 512, 512, { keyDown (0, c.key) })), c.expected);
    EXPECT_TRUE (std::isfinite (rig.sampler.player.position));
}

constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
constexpr auto inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P (
    Cases, SlicePlayerTimeBase,
    ::testing::Values (TimeBaseCase { "noSampleRate", 0.0, 120.0, 1.0, 36, {} },
                       TimeBaseCase { "negativeSampleRate", -48000.0, 120.0, 1.0, 36, {} },
                       TimeBaseCase { "zeroTempoFallsBackTo120", 48000.0, 0.0, 1.0, 36, { on (0, 68), on (beat, 69) } },
                       TimeBaseCase { "negativeTempoFallsBackTo120", 48000.0, -90.0, 1.0, 36, { on (0, 68), on (beat, 69) } },
                       TimeBaseCase { "nanTempoFallsBackTo120", 48000.0, nan, 1.0, 36, { on (0, 68), on (beat, 69) } },
                       TimeBaseCase { "infiniteTempoFallsBackTo120", 48000.0, inf, 1.0, 36, { on (0, 68), on (beat, 69) } },
                       TimeBaseCase { "nanTempoFactor", 48000.0, 120.0, nan, 36, { on (0, 68), on (beat, 69) } },
                       TimeBaseCase { "zeroLengthSlice", 48000.0, 120.0, 1.0, 41, {} },
                       TimeBaseCase { "noSlice", 48000.0, 120.0, 1.0, 40, {} }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (SlicePlayer, aZeroLengthSliceParksThePositionOnItsStart)
{
    Rig rig;
    rig.run (4 * 512, 512, { keyDown (0, 41) });
    EXPECT_EQ (rig.sampler.player.position, 8.0);
}

TEST (SlicePlayer, aBlockWithoutSamplesWritesNothingAndLeavesAFlushForTheNextBlock)
{
    Rig rig;
    rig.run (4 * 512, 512, { keyDown (0, 36) });
    rig.sampler.flush = true;

    EXPECT_TRUE (rig.block (0, { keyDown (0, 37) }).empty());
    EXPECT_TRUE (rig.sampler.flush.load());
    EXPECT_EQ (rig.block (512), (std::vector<Event> { off (2048, 68) }));
}

TEST (SlicePlayer, aBlockLongerThanAnnouncedAndLateInputStayInsideTheBlock)
{
    Rig rig (48000.0, 64);
    auto events = rig.block (4096, { keyDown (0, 39), keyDown (9000, 39) });
    EXPECT_EQ (events, (std::vector<Event> { on (0, 68), off (4095, 68), on (4095, 68) }));

    events = rig.run (3 * beat, 4096);
    ASSERT_FALSE (events.empty());
    EXPECT_EQ (events.front(), off (4095 + 12000, 68));
}

TEST (SlicePlayer, aNoteOffWithNoKeyHeldLeavesTheCountAtZero)
{
    Rig rig;
    rig.block (512, { keyDown (0, 36) });
    EXPECT_EQ (rig.block (512, { keyUp (100, 36), keyUp (200, 36) }), (std::vector<Event> { off (612, 68) }));
    EXPECT_TRUE (rig.sampler.bufferProcessor.heldNotes.isEmpty());

    // Had the count gone below zero, this release would not stop playback.
    rig.block (512, { keyDown (0, 36) });
    EXPECT_EQ (rig.block (512, { keyUp (10, 36) }), (std::vector<Event> { off (1546, 68) }));
    EXPECT_TRUE (rig.run (2 * beat, 512).empty());
}

TEST (SlicePlayer, moreNoteOnsInOneBlockThanRangesStillCloseEveryNote)
{
    Rig rig;
    std::vector<Input> input;

    for (int i = 0; i < 300; ++i)
        input.push_back (keyDown (i, i % 2 == 0 ? 37 : 39));

    StreamState stream;

    for (const auto& e : rig.block (512, input))
        stream.play (e);

    EXPECT_EQ (rig.sampler.bufferProcessor.heldNotes.size(), 300);

    std::vector<Input> releases;

    for (int i = 0; i < 300; ++i)
        releases.push_back (keyUp (100, i % 2 == 0 ? 39 : 37));

    for (const auto& e : rig.block (512, releases))
        stream.play (e);

    EXPECT_TRUE (stream.sounding.empty());
    EXPECT_FALSE (rig.sampler.player.playing);
}

//==============================================================================
TEST (SlicePlayer, aSliceSetOnTheMessageThreadTakesEffectWholeAtTheNextBlock)
{
    Rig rig;
    rig.properties.isCombinedMode = false;
    rig.block (512, { keyDown (0, 37) });

    auto select = juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100);
    rig.sampler.updateSlice (select);

    EXPECT_EQ (rig.sampler.getDisplaySlice().start, 8.0);
    EXPECT_EQ (rig.sampler.getDisplaySlice().end, 12.0);
    EXPECT_EQ (rig.sampler.player.sliceStart, 0.0);

    rig.block (512);
    EXPECT_EQ (rig.sampler.player.sliceStart, 8.0);
    EXPECT_EQ (rig.sampler.player.sliceEnd, 12.0);

    // Taken once: a later note-on's own slice is not overwritten by it again.
    rig.block (512, { keyDown (0, 37) });
    rig.block (512);
    EXPECT_EQ (rig.sampler.player.sliceStart, 0.0);
    EXPECT_EQ (rig.sampler.player.sliceEnd, 4.0);

    // Outside combined mode anything but a note-on selects no slice.
    auto release = juce::MidiMessage::noteOff (1, 36);
    rig.sampler.updateSlice (release);
    rig.block (512);
    EXPECT_TRUE (rig.sampler.getDisplaySlice().isNone());
    EXPECT_EQ (rig.sampler.player.sliceStart, -1.0);
    EXPECT_EQ (rig.sampler.player.sliceEnd, -1.0);
}

// The engine's tick reads the source's note and hands that note's slice over;
// it writes no note. A tick that wrote the note it had read back into the
// source could land right after a block stored a newer key's note-on and
// before the block counted it. The rest of that block then took the older
// key's velocity; and a second tick before the next block (host blocks longer
// than the tick's 33 ms, or a stalled audio thread) counted the note-on, read
// the older note and handed its slice over as the newer key's: the held key
// played the older key's slice at the older key's velocity until the next
// key-down.
struct TickOverlapCase
{
    const char* name;
    bool combinedMode;
    int ticksBeforeTheNextBlock;

    friend void PrintTo (const TickOverlapCase& c, std::ostream* os) { *os << c.name; }
};

class SlicePlayerTickOverlap : public ::testing::TestWithParam<TickOverlapCase>
{
};

TEST_P (SlicePlayerTickOverlap, aHeldKeyKeepsItsSliceAndVelocityWhateverNoteTheTickReadBeforeIt)
{
    const auto& c = GetParam();
    constexpr int n = 8192;
    Rig rig (48000.0, n);
    rig.properties.isCombinedMode = c.combinedMode;
    rig.source.slices[1] = { 0.0, 4.0 };     // notes 60 to 63
    rig.source.slices[5] = { 8.0, 12.0 };    // notes 68 to 71
    rig.source.setLastInputMidiMessage (juce::MidiMessage::noteOn (1, 1, (juce::uint8) 30));

    std::vector<Event> events;
    auto keyFiveDown = [&]
    {
        const auto played = rig.block (n, { keyDown (0, 5, 100) });
        events.insert (events.end(), played.begin(), played.end());
    };

    // Runs only inside a write of the tick's: the block stores key 5, and the
    // tick's write of the note it read lands right after that store, before
    // the block counts the note-on.
    auto blockRan = false;
    rig.source.whileStoringNote = [&]
    {
        const auto tickWrites = rig.source.beingStored;
        rig.source.afterStoringNote = [&rig, tickWrites] { rig.source.lm::MidiSamplerSource::setLastInputMidiMessage (tickWrites); };
        keyFiveDown();
        blockRan = true;
    };

    rig.sampler.reselectSlice();
    rig.source.whileStoringNote = nullptr;

    if (! blockRan)
        keyFiveDown();

    for (int i = 0; i < c.ticksBeforeTheNextBlock; ++i)
        rig.sampler.reselectSlice();

    for (int i = 0; i < 20; ++i)
    {
        const auto played = rig.block (n);
        events.insert (events.end(), played.begin(), played.end());
    }

    const auto noteOns = noteOnsOf (events);
    ASSERT_GE (noteOns.size(), 7u);

    for (const auto& e : noteOns)
    {
        EXPECT_TRUE (e.note >= 68 && e.note <= 71) << e << ": not of key 5's slice";
        EXPECT_EQ (e.velocity, 100) << e;
    }

    EXPECT_EQ (rig.source.lastInputOnMidiMessageTemp.load().getNoteNumber(), 5);
    EXPECT_EQ (rig.source.lastInputOnMidiMessageTemp.load().getVelocity(), 100);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, SlicePlayerTickOverlap,
    ::testing::Values (TickOverlapCase { "padModeOneTick", false, 0 },
                       TickOverlapCase { "padModeASecondTickBeforeTheNextBlock", false, 1 },
                       TickOverlapCase { "combinedModeOneTick", true, 0 },
                       TickOverlapCase { "combinedModeASecondTickBeforeTheNextBlock", true, 1 }),
    [] (const auto& info) { return std::string (info.param.name); });

// The tick inside a block: it runs while the block is storing its note-on,
// after the block began on it. A tick that counted that note-on but read the note
// before it was stored published the older note's slice as the newer one's,
// and the held key went on in another slice from the next block: a restored
// pad played its first notes, then the first slice of the file.
TEST (SlicePlayer, aTickInsideANoteOnBeforeItsNoteIsStoredLeavesThatNoteItsSlice)
{
    Rig rig;
    rig.properties.isCombinedMode = false;
    rig.source.setLastInputMidiMessage (juce::MidiMessage::noteOn (1, 37, (juce::uint8) 30));
    rig.source.whileStoringNote = [&] { rig.sampler.reselectSlice(); };

    const auto events = rig.run (2 * beat + 512, 512, { keyDown (0, 36, 100) });

    EXPECT_EQ (noteOnsOf (events), (std::vector<Event> { on (0, 68), on (beat, 69), on (2 * beat, 70) }));
    EXPECT_EQ (rig.sampler.player.sliceStart, 8.0);
    EXPECT_EQ (rig.source.lastInputOnMidiMessageTemp.load().getNoteNumber(), 36);
    EXPECT_EQ (rig.source.lastInputMidiMessage.load().getVelocity(), 100);
}

// The message thread may write the source's live note right after a block
// stored its note-on (a preview from the pad grid, a slice chosen in the slice
// panel). The note-on's slice is its own note's all the same.
TEST (SlicePlayer, aLiveNoteWrittenOverRightAfterANoteOnStoredItLeavesThatNoteItsSlice)
{
    Rig rig;
    rig.properties.isCombinedMode = false;
    const auto older = juce::MidiMessage::noteOn (1, 37, (juce::uint8) 30);
    rig.source.setLastInputMidiMessage (older);
    rig.source.afterStoringNote = [&] { rig.source.lm::MidiSamplerSource::setLastInputMidiMessage (older); };

    const auto played = noteOnsOf (rig.block (512, { keyDown (0, 36, 100) }));

    ASSERT_EQ (played.size(), 1u);
    EXPECT_EQ (played[0].sample, 0);
    EXPECT_EQ (played[0].note, 68);
    EXPECT_EQ (rig.sampler.player.sliceStart, 8.0);
    EXPECT_EQ (rig.sampler.player.sliceEnd, 12.0);
}

TEST (SlicePlayer, aReloadPlaysFromTheNextBlockAndWithoutASourceTheClipStays)
{
    lm::MidiMapping mapping;
    FakeSource source { mapping };
    lm::ProcessorProperties properties;
    properties.sampleRate = 48000.0;
    bool available = true;
    lm::MidiSampler sampler { properties, [&] { return available ? static_cast<lm::MidiSamplerSource*> (&source) : nullptr; } };
    sampler.prepareToPlay (48000.0, 512);
    sampler.source = &source;
    sampler.active = true;
    sampler.player.tryLoadSource();

    auto firstNoteOf = [&] (std::vector<juce::MidiMessage> input)
    {
        properties.buffer.setSize (1, 512);
        properties.inputMidi.clear();
        properties.outputMidi.clear();

        for (auto& m : input)
            properties.inputMidi.addEvent (m, 0);

        sampler.processBlock();
        int note = -1;

        for (const auto m : properties.outputMidi)
            if (note < 0 && (m.data[0] & 0xf0) == 0x90)
                note = m.data[1];

        return note;
    };

    const auto key = juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100);
    source.setClip ({ { 90, 8.0, 8.5 } }, 16.0);
    available = false;
    sampler.player.tryLoadSource();
    EXPECT_EQ (firstNoteOf ({ key }), 68);
    EXPECT_EQ (sampler.player.loadedMidi.sequence.notes.size(), 16);

    available = true;
    sampler.player.tryLoadSource();
    EXPECT_EQ (sampler.player.loadedMidi.sequence.notes.size(), 1);
    EXPECT_EQ (firstNoteOf ({ key }), 90);
}

TEST (SlicePlayerParts, aRangeEndingBeforeItsStartIsEmptyAtItsStart)
{
    const lm::RangedMidiBuffer range (300, -1, {});
    EXPECT_EQ (range.startSample, 300);
    EXPECT_EQ (range.endSample, 300);
}

TEST (SlicePlayerParts, aNewContextIsCombinedModeAt44100WithVelocityModeOneAndEmptyBuffers)
{
    const lm::ProcessorProperties properties;
    EXPECT_EQ (properties.sampleRate, 44100.0);
    EXPECT_EQ (properties.velocityMode.load(), 1);
    EXPECT_TRUE (properties.isCombinedMode.load());
    EXPECT_TRUE (properties.inputMidi.isEmpty());
    EXPECT_TRUE (properties.outputMidi.isEmpty());
    EXPECT_TRUE (properties.controllerMidi.isEmpty());
}

struct DuplicateCase
{
    const char* name;
    juce::MidiMessage second;
    int sample;
    int expectedEvents;

    friend void PrintTo (const DuplicateCase& c, std::ostream* os) { *os << c.name; }
};

class TrackMidiBufferDuplicates : public ::testing::TestWithParam<DuplicateCase>
{
};

TEST_P (TrackMidiBufferDuplicates, refusesOnlyTheSameNoteEventAtTheSameSample)
{
    lm::TrackMidiBuffer buffer;
    buffer.addEventIfNotAlreadyThere ({ juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100), nullptr, nullptr }, 10);
    buffer.addEventIfNotAlreadyThere ({ juce::MidiMessage::noteOff (3, 60), nullptr, nullptr }, 20);
    buffer.addEventIfNotAlreadyThere ({ GetParam().second, nullptr, nullptr }, GetParam().sample);

    EXPECT_EQ (buffer.getNumEvents(), GetParam().expectedEvents);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, TrackMidiBufferDuplicates,
    ::testing::Values (DuplicateCase { "sameNoteOnOtherVelocity", juce::MidiMessage::noteOn (3, 60, (juce::uint8) 5), 10, 2 },
                       DuplicateCase { "velocityZeroNoteOnIsTheSameNoteOff", juce::MidiMessage (0x92, 60, 0), 20, 2 },
                       DuplicateCase { "otherSample", juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100), 11, 3 },
                       DuplicateCase { "otherChannel", juce::MidiMessage::noteOn (4, 60, (juce::uint8) 100), 10, 3 },
                       DuplicateCase { "otherNote", juce::MidiMessage::noteOn (3, 61, (juce::uint8) 100), 10, 3 },
                       DuplicateCase { "otherKind", juce::MidiMessage::noteOff (3, 60), 10, 3 },
                       DuplicateCase { "notANote", juce::MidiMessage::controllerEvent (3, 60, 100), 10, 3 }),
    [] (const auto& info) { return std::string (info.param.name); });

// Gives every n-th note the filter object of its track (of three), shared
// with the other such notes of that track, as notes read from one track do.
void shareTrackFilters (juce::Array<lm::Note>& notes, int every)
{
    std::array<std::shared_ptr<lm::TrackFilterProperties>, 3> shared;

    for (int t = 0; t < 3; ++t)
    {
        shared[(size_t) t] = std::make_shared<lm::TrackFilterProperties>();
        shared[(size_t) t]->trackIndex = t;
    }

    for (int p = 0; p < notes.size(); p += every)
    {
        auto& note = notes.getReference (p);
        const auto& filter = shared[(size_t) note.filterProperties->trackIndex];
        note.filterProperties = note.noteOn.filterProperties = note.noteOff.filterProperties = filter;
    }
}

// What the player sends while key 36 is held from sample 5 for `total`
// samples in blocks of blockSize, and in the block that releases it.
std::vector<Event> holdThenRelease (Rig& rig, juce::int64 total, int blockSize)
{
    auto events = rig.run (total, blockSize, { keyDown (5, 36, 70) });
    const auto release = rig.block (blockSize, { keyUp (7, 36) });
    events.insert (events.end(), release.begin(), release.end());
    return events;
}

} // namespace

//==============================================================================
// The player skips the source's note hook while it is the default one, which
// leaves every message as it is; a hook installed in its place sees every
// message, and one that changes nothing must play exactly what the default
// plays.
struct NoteHookCase
{
    const char* name;
    bool channelSum;
    int velocityMode;
    int semitones;

    friend void PrintTo (const NoteHookCase& c, std::ostream* os) { *os << c.name; }
};

class SlicePlayerNoteHook : public ::testing::TestWithParam<NoteHookCase>
{
protected:
    // Notes on several channels with several velocities, overlapping and
    // ending on the loop end, for a key held over three loops.
    static std::vector<Event> play (const NoteHookCase& c, std::function<void (lm::TrackMidiMessage&)> hook)
    {
        Rig rig;
        rig.source.setClip ({ { 70, 8.0, 8.75, 3, 1 }, { 68, 8.0, 8.5, 1, 127 }, { 69, 8.25, 12.0, 16, 40 },
                              { 71, 9.5, 11.0, 3, 90 }, { 71, 10.0, 10.5, 3, 64 }, { 72, 11.99, 12.0, 2, 100 } },
                            16.0);
        rig.source.noteMap = std::move (hook);
        rig.sampler.player.tryLoadSource();
        rig.properties.velocityMode = c.velocityMode;
        rig.sampler.player.channelSum = c.channelSum;
        rig.sampler.player.transposition = c.semitones;

        return holdThenRelease (rig, 12 * beat, 64);
    }
};

TEST_P (SlicePlayerNoteHook, aHookThatChangesNothingPlaysWhatTheDefaultHookPlays)
{
    const auto withDefault = play (GetParam(), lm::MidiSamplerSource::LeaveNoteUnchanged {});
    const auto withOwnHook = play (GetParam(), [] (lm::TrackMidiMessage&) {});

    ASSERT_GE (noteOnsOf (withDefault).size(), 9u);
    EXPECT_EQ (withOwnHook, withDefault);
}

INSTANTIATE_TEST_SUITE_P (
    Settings, SlicePlayerNoteHook,
    ::testing::Values (NoteHookCase { "plain", false, 0, 0 },
                       NoteHookCase { "channelSum", true, 0, 0 },
                       NoteHookCase { "velocityScaledByTheFile", false, 1, 0 },
                       NoteHookCase { "transposedUp", false, 0, 5 },
                       NoteHookCase { "transposedPartlyOutOfRange", true, 1, 57 }),
    [] (const auto& info) { return std::string (info.param.name); });

// Hundreds of notes ending together (on the loop end and on a beat inside the
// slice) are rendered as one run while no hook is installed; with a hook that
// changes nothing they go note by note. Both must send the same, whatever the
// filter switches, the transposition and the channel sum make of them, and
// with some notes sharing a filter object.
struct EndingTogetherCase
{
    const char* name;
    bool channelSum;
    int semitones;
    bool trackOff;
    bool channelOff;
    bool lateNotesOnTheirPairs = false;

    friend void PrintTo (const EndingTogetherCase& c, std::ostream* os) { *os << c.name; }
};

class SlicePlayerNotesEndingTogether : public ::testing::TestWithParam<EndingTogetherCase>
{
protected:
    static std::vector<Event> play (const EndingTogetherCase& c, std::function<void (lm::TrackMidiMessage&)> hook)
    {
        Rig rig;
        std::vector<ClipNote> notes;
        juce::Random random (31);

        for (int i = 0; i < 700; ++i)
        {
            const auto start = 8.0 + random.nextDouble() * (i % 2 == 0 ? 3.95 : 1.9);
            const auto end = i % 2 == 0 ? 12.0 : (i % 7 == 1 ? start + 0.2 : 10.0);
            notes.push_back ({ 30 + random.nextInt (90), start, end, 1 + random.nextInt (5), 1 + random.nextInt (127),
                               random.nextInt (3) });
        }

        // Notes that start in the loop end's own window, a few samples before
        // it, on the channel and note of notes of the run: their note-ons take
        // those pairs over just before the run's note-offs come.
        for (int i = 0; c.lateNotesOnTheirPairs && i < 60; i += 2)
            notes.push_back ({ notes[(size_t) i].note, 12.0 - 0.0001, 12.0, notes[(size_t) i].channel, 90, notes[(size_t) i].track });

        rig.source.setClip (notes, 16.0);

        // Every fifth note shares its track's filter object.
        shareTrackFilters (rig.source.clip.sequence.notes, 5);

        rig.source.noteMap = std::move (hook);
        rig.sampler.player.tryLoadSource();
        rig.sampler.player.channelSum = c.channelSum;
        rig.sampler.player.transposition = c.semitones;

        if (c.trackOff)
            rig.source.trackFilters.parameters[1]->setValue (0.0f);

        if (c.channelOff)
            rig.source.channelFilters.parameters[2]->setValue (0.0f);

        return holdThenRelease (rig, 12 * beat, 64);
    }
};

TEST_P (SlicePlayerNotesEndingTogether, aRunOfNoteOffsOnOneSampleSendsWhatTheNotesOneByOneSend)
{
    const auto asRun = play (GetParam(), lm::MidiSamplerSource::LeaveNoteUnchanged {});
    const auto oneByOne = play (GetParam(), [] (lm::TrackMidiMessage&) {});

    ASSERT_GE (noteOnsOf (asRun).size(), 300u);
    EXPECT_EQ (asRun, oneByOne);
}

INSTANTIATE_TEST_SUITE_P (
    Settings, SlicePlayerNotesEndingTogether,
    ::testing::Values (EndingTogetherCase { "plain", false, 0, false, false },
                       EndingTogetherCase { "channelSum", true, 0, false, false },
                       EndingTogetherCase { "transposedPartlyOutOfRange", false, 20, false, false },
                       EndingTogetherCase { "transposedDownAndSummed", true, -35, false, false },
                       EndingTogetherCase { "aTrackSwitchedOff", false, 0, true, false },
                       EndingTogetherCase { "aChannelSwitchedOff", false, 3, false, true },
                       EndingTogetherCase { "lateNotesOnTheRunsPairs", false, 0, false, false, true },
                       EndingTogetherCase { "lateNotesOnTheRunsPairsTrackOff", false, 7, true, false, true }),
    [] (const auto& info) { return std::string (info.param.name); });

// Without a hook the notes of a render are not sorted into the bucket scan's
// order before they render; their messages are put in that order per sample
// afterwards. A hook that changes nothing makes the notes render sorted, one
// by one. Both must send the same where many notes share a sample, a channel
// and note, or a filter object, where blocks span buckets and the loop end,
// and where the loop cuts notes.
struct UnsortedRenderCase
{
    const char* name;
    int blockSize;
    bool channelSum;
    int semitones;
    bool trackOff;

    friend void PrintTo (const UnsortedRenderCase& c, std::ostream* os) { *os << c.name; }
};

class SlicePlayerUnsortedRender : public ::testing::TestWithParam<UnsortedRenderCase>
{
protected:
    static std::vector<Event> play (const UnsortedRenderCase& c, std::function<void (lm::TrackMidiMessage&)> hook)
    {
        Rig rig;
        std::vector<ClipNote> notes;
        juce::Random random (57);

        // On a grid of a 64th of a beat, so that many notes meet on a sample;
        // on few channels and notes, so that they meet on their pairs; some
        // starting before the slice or ending after it.
        const auto onGrid = [&random] (double from, double span) { return from + random.nextInt ((int) (span * 64.0)) / 64.0; };

        for (int i = 0; i < 600; ++i)
        {
            const auto start = i % 9 == 0 ? onGrid (7.0, 1.5) : onGrid (8.0, 4.0);
            const auto end = i % 11 == 0 ? onGrid (11.5, 1.5) : start + (1 + random.nextInt (40)) / 64.0;
            notes.push_back ({ 60 + random.nextInt (4), start, end, 1 + random.nextInt (2), 1 + random.nextInt (127),
                               random.nextInt (3) });
        }

        // Notes shorter than a sample just before the loop end and at the
        // loop start: the block that wraps sends both on one sample.
        for (int i = 0; i < 40; ++i)
        {
            const auto start = i % 2 == 0 ? 12.0 - 1.0e-6 : 8.0;
            notes.push_back ({ 60 + random.nextInt (4), start, start + 1.0e-6, 1 + random.nextInt (2), 1 + random.nextInt (127),
                               random.nextInt (3) });
        }

        rig.source.setClip (notes, 16.0);

        // Every fourth note shares its track's filter object.
        shareTrackFilters (rig.source.clip.sequence.notes, 4);

        rig.source.noteMap = std::move (hook);
        rig.sampler.player.tryLoadSource();
        rig.sampler.player.channelSum = c.channelSum;
        rig.sampler.player.transposition = c.semitones;

        if (c.trackOff)
            rig.source.trackFilters.parameters[1]->setValue (0.0f);

        return holdThenRelease (rig, 9 * beat, c.blockSize);
    }
};

TEST_P (SlicePlayerUnsortedRender, messagesOfUnsortedNotesGoOutInTheOrderOfSortedOnes)
{
    const auto unsorted = play (GetParam(), lm::MidiSamplerSource::LeaveNoteUnchanged {});
    const auto sorted = play (GetParam(), [] (lm::TrackMidiMessage&) {});

    ASSERT_GE (noteOnsOf (sorted).size(), 500u);
    EXPECT_EQ (unsorted, sorted);
}

INSTANTIATE_TEST_SUITE_P (
    Settings, SlicePlayerUnsortedRender,
    ::testing::Values (UnsortedRenderCase { "smallBlocks", 64, false, 0, false },
                       UnsortedRenderCase { "blocksSpanningBuckets", 4096, false, 0, false },
                       UnsortedRenderCase { "blocksSpanningBucketsSummed", 4000, true, 0, false },
                       UnsortedRenderCase { "transposedPartlyOutOfRange", 512, false, 66, false },
                       UnsortedRenderCase { "aTrackSwitchedOff", 256, true, -3, true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (SlicePlayer, anInstalledNoteHookChangesEveryMessageItRenders)
{
    Rig rig;
    rig.source.noteMap = [] (lm::TrackMidiMessage& m) { m.message.setNoteNumber (m.message.getNoteNumber() + 12); };
    rig.sampler.player.tryLoadSource();

    EXPECT_EQ (rig.run (beat + 512, 512, { keyDown (0, 36) }),
               (std::vector<Event> { on (0, 80), off (12000, 80), on (beat, 81) }));
}

} // namespace slice_player_tests

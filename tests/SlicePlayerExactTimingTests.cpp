// Where every event of a held slice lands, to the sample, over many loops and
// in blocks of any size. The reference is worked out from the key's note-on
// alone: a note at beat b of loop n of the slice [s, e), of length L, starts on
// the note-on's sample + roundToInt (samplesPerBeat x (n x L + b - s)), with
// halves to even; its end likewise, where the slice end cuts it at e.
#include "SlicePlayerTestSupport.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

namespace slice_player_exact_timing_tests
{

using namespace player_test;

namespace
{

double samplesPerBeat (double sampleRate, double tempo, double tempoFactor)
{
    return (1.0 / (tempo * tempoFactor / 60.0)) * sampleRate;
}

juce::int64 nearest (double samples)
{
    return (juce::int64) std::nearbyint (samples);
}

// The beat markers of the fake source, and notes that the slice ends cut, that
// start between the clip's ticks, and that cross a slice of one beat.
std::vector<ClipNote> exactClip()
{
    auto notes = beatMarkers();
    notes.push_back ({ 90, 11.75, 12.5 });
    notes.push_back ({ 91, 7.5, 8.25, 2 });
    notes.push_back ({ 92, 8.0 + 1.0 / 3.0, 9.1 });
    notes.push_back ({ 93, 3.9, 4.6, 3 });
    notes.push_back ({ 94, 1.0 / 7.0, 2.0 / 3.0 });
    return notes;
}

// A note cut to the slice: a note that only touches it is not played.
std::optional<std::pair<double, double>> inSlice (const ClipNote& n, lm::SliceRange slice)
{
    const auto c = slice.start, d = slice.end;

    if (c < n.start && n.end < d)                       return std::pair { n.start, n.end };
    if (n.start <= c && c < n.end && n.end <= d)        return std::pair { c, n.end };
    if (c <= n.start && n.start < d && d <= n.end)      return std::pair { n.start, d };
    if (n.start < c && d < n.end)                       return std::pair { c, d };
    return std::nullopt;
}

struct Hold
{
    lm::SliceRange slice;
    juce::int64 keyDown;
};

// The events a key held from keyDown sends before `until`, as the reference
// places them; a note still sounding at `until` gets its note-off there.
std::vector<Event> dueEvents (const std::vector<ClipNote>& clip, const Hold& hold, double spb, juce::int64 until)
{
    const auto length = hold.slice.end - hold.slice.start;
    std::vector<Event> events;

    for (const auto& note : clip)
    {
        const auto cut = inSlice (note, hold.slice);

        for (juce::int64 loop = 0; cut.has_value(); ++loop)
        {
            const auto noteOn = hold.keyDown + nearest (spb * ((double) loop * length + cut->first - hold.slice.start));
            const auto noteOff = hold.keyDown + nearest (spb * ((double) loop * length + cut->second - hold.slice.start));

            if (noteOn >= until)
                break;

            events.push_back (on (noteOn, note.note, 100, note.channel));
            events.push_back (off (juce::jmin (noteOff, until), note.note, note.channel));
        }
    }

    return events;
}

// At one sample, note-offs before note-ons.
auto timeOrder (const Event& e)
{
    return std::make_tuple (e.sample, e.isNoteOn() ? 1 : 0, e.status, e.note);
}

void sortByTime (std::vector<Event>& events)
{
    std::sort (events.begin(), events.end(), [] (const Event& a, const Event& b) { return timeOrder (a) < timeOrder (b); });
}

// The events of the first hold up to the second key (whose note-offs of what
// sounds then come at that sample), then those of the second up to `until`.
std::vector<Event> expectedEvents (const std::vector<ClipNote>& clip, const Hold& first, std::optional<Hold> second,
                                   double spb, juce::int64 until)
{
    const auto cutAt = second.has_value() ? second->keyDown : until;
    auto events = dueEvents (clip, first, spb, cutAt);

    // What is not over yet when it is cut ends at the cut, or, at the end of
    // the run, has not ended yet.
    events.erase (std::remove_if (events.begin(), events.end(),
                                  [&] (const Event& e) { return e.isNoteOff() && e.sample == cutAt && ! second.has_value(); }),
                  events.end());

    if (second.has_value())
    {
        const auto more = dueEvents (clip, *second, spb, until);
        auto notEnded = more;
        notEnded.erase (std::remove_if (notEnded.begin(), notEnded.end(),
                                        [&] (const Event& e) { return e.isNoteOff() && e.sample == until; }),
                        notEnded.end());
        events.insert (events.end(), notEnded.begin(), notEnded.end());
    }

    sortByTime (events);
    return events;
}

struct ExactCase
{
    const char* name;
    double sampleRate;
    double tempo;
    double tempoFactor;
    int key;
    int maxBlock;
    double loops;
    int keyDown;
    int secondKey = -1;          // pressed after secondAfterLoops loops; -1 for none
    double secondAfterLoops = 0.0;

    friend void PrintTo (const ExactCase& c, std::ostream* os) { *os << c.name; }
};

// Blocks of random sizes, many of 1 to 8 samples, and every few blocks one that
// ends exactly where an event is due or one sample after it, so that events
// fall on the first and on the last sample of blocks.
class RandomBlocks
{
public:
    RandomBlocks (juce::int64 seed, int maxBlockToUse, std::vector<juce::int64> dueSamples)
        : random (seed), maxBlock (maxBlockToUse), due (std::move (dueSamples))
    {
        std::sort (due.begin(), due.end());
    }

    int next (juce::int64 now, juce::int64 until)
    {
        auto size = random.nextInt (4) == 0 ? 1 + random.nextInt (juce::jmin (8, maxBlock)) : 1 + random.nextInt (maxBlock);
        const auto upcoming = std::upper_bound (due.begin(), due.end(), now);

        if (upcoming != due.end() && random.nextInt (3) == 0)
        {
            const auto toEvent = *upcoming - now + random.nextInt (2);

            if (toEvent <= maxBlock)
                size = (int) toEvent;
        }

        return (int) juce::jmin ((juce::int64) size, until - now);
    }

private:
    juce::Random random;
    int maxBlock;
    std::vector<juce::int64> due;
};

class SlicePlayerExactTiming : public ::testing::TestWithParam<ExactCase>
{
};

TEST_P (SlicePlayerExactTiming, everyEventLandsOnItsOwnSampleLoopAfterLoop)
{
    const auto& c = GetParam();
    Rig rig (c.sampleRate, c.maxBlock);
    rig.source.setClip (exactClip(), 16.0);
    rig.sampler.player.tryLoadSource();
    rig.sampler.tempo = c.tempo;
    rig.sampler.tempoFactor = c.tempoFactor;

    const auto spb = samplesPerBeat (c.sampleRate, c.tempo, c.tempoFactor);
    const Hold first { rig.source.slices[(size_t) c.key], c.keyDown };
    const auto firstLength = first.slice.end - first.slice.start;
    std::optional<Hold> second;

    if (c.secondKey >= 0)
        second = Hold { rig.source.slices[(size_t) c.secondKey], c.keyDown + nearest (c.secondAfterLoops * firstLength * spb) };

    const auto until = c.keyDown + nearest (c.loops * firstLength * spb);
    const auto expected = expectedEvents (exactClip(), first, second, spb, until);
    ASSERT_GT (expected.size(), 40u);

    std::vector<juce::int64> dueSamples;

    for (const auto& e : expected)
        dueSamples.push_back (e.sample);

    std::vector<Input> keys { keyDown (0, c.key) };

    if (second.has_value())
        keys.push_back (keyDown (0, c.secondKey));

    const std::vector<juce::int64> keySamples { first.keyDown, second.has_value() ? second->keyDown : -1 };

    RandomBlocks blocks (juce::DefaultHashFunctions::generateHash (juce::String (c.name), 1 << 30), c.maxBlock, dueSamples);
    std::vector<Event> played;
    StreamState stream;

    while (rig.now < until)
    {
        const auto n = blocks.next (rig.now, until);
        std::vector<Input> input;

        for (size_t k = 0; k < keys.size(); ++k)
            if (keySamples[k] >= rig.now && keySamples[k] < rig.now + n)
                input.push_back ({ (int) (keySamples[k] - rig.now), keys[k].message });

        for (const auto& e : rig.block (n, input))
        {
            ASSERT_TRUE (stream.play (e)) << e;
            played.push_back (e);
        }
    }

    // Sent in time order, note-offs first at each sample...
    EXPECT_TRUE (std::is_sorted (played.begin(), played.end(), [] (const Event& a, const Event& b)
                                 { return std::make_pair (a.sample, a.isNoteOn()) < std::make_pair (b.sample, b.isNoteOn()); }));

    // ... each on its own sample.
    sortByTime (played);
    ASSERT_EQ (played.size(), expected.size());

    for (size_t i = 0; i < played.size(); ++i)
        ASSERT_EQ (played[i], expected[i]) << "event " << i << " of " << played.size() << ", expected " << expected[i];

    // The playhead shows how far into its slice the loop is as the run ends.
    const auto& last = second.has_value() ? *second : first;
    const auto length = last.slice.end - last.slice.start;
    const auto beats = (double) (until - last.keyDown) / spb;
    EXPECT_NEAR (rig.sampler.getTransportView().progress, std::fmod (beats, length) / length, 1.0e-9);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, SlicePlayerExactTiming,
    ::testing::Values (
        // Beats that are fractions of a sample, slices of 4, 2 and 1 beats.
        ExactCase { "at97bpmAnd44100Hz", 44100.0, 97.0, 1.0, 36, 1000, 100.0, 37 },
        ExactCase { "at97bpmAnd48000Hz", 48000.0, 97.0, 1.0, 36, 1000, 100.0, 0 },
        ExactCase { "at133_33bpmAnd96000Hz", 96000.0, 133.33, 1.0, 42, 1000, 150.0, 511 },
        ExactCase { "at71_3bpmAnd96000HzForHundredsOfLoops", 96000.0, 71.3, 1.0, 39, 2048, 400.0, 5 },
        // A beat of whole samples: blocks that end on the events.
        ExactCase { "at120bpmAnd48000Hz", 48000.0, 120.0, 1.0, 36, 1000, 60.0, 100 },
        // Blocks of one to seven samples.
        ExactCase { "inTinyBlocks", 44100.0, 97.0, 1.0, 39, 7, 8.0, 3 },
        // The tempo factor, and a tempo of the user's own.
        ExactCase { "withATempoFactor", 48000.0, 120.0, 1.37, 42, 700, 200.0, 1 },
        ExactCase { "withACustomTempoAndAFactorBelowOne", 44100.0, 101.7, 0.61, 37, 1000, 80.0, 250 },
        // A second key in the middle of a loop starts its own slice there.
        ExactCase { "afterARetriggerMidLoop", 48000.0, 97.0, 1.0, 36, 1000, 40.0, 10, 39, 2.37 },
        ExactCase { "afterARetriggerOfTheSameKey", 96000.0, 133.33, 1.0, 36, 999, 30.0, 0, 36, 7.61 }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// A note on an exact half sample, k + 1/2 samples after the key-down, where
// k + 1 is a block edge: rounding (halves to even, or the last bits of a
// tempo that is no exact binary fraction) may put it on sample k, the last
// of the block before the edge. The window of each block is worked out in
// beats, from other products and quotients than the note's sample, so one
// block's window may end a hair before the note and the next one's start
// after it: the note is then in neither block and never sent.
struct HalfSampleCase
{
    const char* name;
    int sampleRate;
    int tempoHundredths;         // bpm x 100: exact in the check, not in the engine's doubles
    int beatNumerator;           // the note lies beatNumerator / beatDenominator beats into slice [8, 12)
    int beatDenominator;         // a power of two, so that the clip beat is exact
    int loop;                    // the loop of the held slice it is sent in
    int blockSize;
    int keyDown;                 // the key-down's sample in the first block

    friend void PrintTo (const HalfSampleCase& c, std::ostream* os) { *os << c.name; }
};

class SlicePlayerHalfSample : public ::testing::TestWithParam<HalfSampleCase>
{
};

TEST_P (SlicePlayerHalfSample, aNoteOnAHalfSampleAtABlockEdgeIsSentOnceOnItsSample)
{
    const auto& c = GetParam();

    // The case's premise in whole numbers: 2 x samplesPerBeat x loop beat is
    // odd (the note lies on k + 1/2 samples from the key-down) and the
    // key-down's sample + k + 1 is a block edge.
    const auto loopBeatsNumerator = (juce::int64) c.loop * 4 * c.beatDenominator + c.beatNumerator;
    const auto twiceSamples = 2 * 60 * 100 * (juce::int64) c.sampleRate * loopBeatsNumerator;
    const auto divisor = (juce::int64) c.tempoHundredths * c.beatDenominator;
    ASSERT_EQ (twiceSamples % divisor, 0);
    ASSERT_EQ ((twiceSamples / divisor) % 2, 1);
    const auto k = twiceSamples / divisor / 2;
    ASSERT_EQ ((c.keyDown + k + 1) % c.blockSize, 0);

    const auto tempo = c.tempoHundredths / 100.0;
    const auto noteStart = 8.0 + (double) c.beatNumerator / c.beatDenominator;
    auto clip = beatMarkers();
    clip.push_back ({ 95, noteStart, noteStart + 0.25 });

    Rig rig ((double) c.sampleRate, c.blockSize);
    rig.source.setClip (clip, 16.0);
    rig.sampler.player.tryLoadSource();
    rig.sampler.tempo = tempo;

    const auto spb = samplesPerBeat (c.sampleRate, tempo, 1.0);
    const Hold hold { rig.source.slices[36], c.keyDown };
    const auto until = c.keyDown + k + 1 + c.blockSize;
    const auto expected = expectedEvents (clip, hold, std::nullopt, spb, until);

    // Rounded as the engine rounds: to sample k, or on a tie to even, k + 1.
    const auto noteOn = on (c.keyDown + nearest (spb * ((double) loopBeatsNumerator / c.beatDenominator)), 95);
    ASSERT_GE (noteOn.sample, c.keyDown + k);
    ASSERT_LE (noteOn.sample, c.keyDown + k + 1);
    ASSERT_EQ (std::count (expected.begin(), expected.end(), noteOn), 1);

    std::vector<Event> played;

    while (rig.now < until)
    {
        const auto n = (int) juce::jmin ((juce::int64) c.blockSize, until - rig.now);
        const auto events = rig.block (n, rig.now == 0 ? std::vector<Input> { keyDown (c.keyDown, 36) } : std::vector<Input> {});
        played.insert (played.end(), events.begin(), events.end());
    }

    EXPECT_EQ (std::count (played.begin(), played.end(), noteOn), 1) << "the note-on due at " << noteOn;

    sortByTime (played);
    ASSERT_EQ (played.size(), expected.size());

    for (size_t i = 0; i < played.size(); ++i)
        ASSERT_EQ (played[i], expected[i]) << "event " << i << " of " << played.size() << ", expected " << expected[i];
}

// Each case loses its note when the blocks' windows have no margin beyond
// their half-sample edges; a search over tempos, sample rates, note beats and
// block sizes finds such cases in about half of all exact half samples.
INSTANTIATE_TEST_SUITE_P (
    Cases, SlicePlayerHalfSample,
    ::testing::Values (
        // A tie rounded down to even: on the last sample of the block.
        HalfSampleCase { "aTieAt63bpmAnd44100Hz", 44100, 6300, 25, 32, 0, 512, 467 },
        // A product a hair below the half.
        HalfSampleCase { "justBelowTheHalfAt147bpmAnd44100Hz", 44100, 14700, 3, 32, 0, 512, 360 },
        HalfSampleCase { "aTempoOfHundredthsAt81_34bpm", 44100, 8134, 83, 64, 0, 1000, 812 },
        HalfSampleCase { "inBlocksOf64At112bpmAnd48000Hz", 48000, 11200, 7, 64, 0, 64, 3 },
        HalfSampleCase { "at75_52bpmAnd96000Hz", 96000, 7552, 59, 64, 0, 1024, 343 },
        // In the second loop, whose beats come from the loop start.
        HalfSampleCase { "inTheSecondLoopAt147bpm", 44100, 14700, 1, 32, 1, 128, 13 }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
struct TempoChangeCase
{
    const char* name;
    double sampleRate;
    double tempo;
    double tempoFactor;
    double newTempo;
    double newTempoFactor;

    friend void PrintTo (const TempoChangeCase& c, std::ostream* os) { *os << c.name; }
};

class SlicePlayerTempoChange : public ::testing::TestWithParam<TempoChangeCase>
{
};

// Key 36 held over the loop [8, 12); the tempo changes in the block that
// starts at `change`, halfway through the third loop. What was due before
// the change stays where it was sent; from the beat the loop had reached half
// a sample before that block (where a sample's rounding turns), the rest
// follows at the new tempo: nothing is sent twice, nothing skipped, nothing
// jumps.
TEST_P (SlicePlayerTempoChange, theLoopGoesOnFromTheBeatItReachedAtTheNewTempo)
{
    const auto& c = GetParam();
    Rig rig (c.sampleRate, 512);
    rig.source.setClip (exactClip(), 16.0);
    rig.sampler.player.tryLoadSource();
    rig.sampler.tempo = c.tempo;
    rig.sampler.tempoFactor = c.tempoFactor;

    const auto spb = samplesPerBeat (c.sampleRate, c.tempo, c.tempoFactor);
    const auto newSpb = samplesPerBeat (c.sampleRate, c.newTempo, c.newTempoFactor);
    const juce::int64 keyDownAt = 7;
    const auto change = (nearest (10.0 * spb) / 333) * 333;
    const auto until = change + nearest (12.0 * newSpb);

    std::vector<Event> played;
    juce::Random random (11);
    auto first = true;

    while (rig.now < until)
    {
        auto n = (int) juce::jmin ((juce::int64) (first ? 512 : 1 + random.nextInt (333)), until - rig.now);

        if (rig.now < change)
            n = (int) juce::jmin ((juce::int64) n, change - rig.now);

        if (rig.now == change)
        {
            rig.sampler.tempo = c.newTempo;
            rig.sampler.tempoFactor = c.newTempoFactor;
        }

        const auto events = rig.block (n, first ? std::vector<Input> { keyDown ((int) keyDownAt, 36) } : std::vector<Input> {});
        played.insert (played.end(), events.begin(), events.end());
        first = false;
    }

    // Each note's beat on the looped time line, and where it goes.
    const auto turn = ((double) change - 0.5 - (double) keyDownAt) / spb;
    const auto sampleOf = [&] (double beat)
    {
        const auto before = (double) keyDownAt + spb * beat;
        return before < (double) change - 0.5 ? nearest (before) : nearest ((double) change - 0.5 + newSpb * (beat - turn));
    };

    std::vector<Event> expected;

    for (const auto& note : exactClip())
    {
        const auto cut = inSlice (note, { 8.0, 12.0 });

        for (int loop = 0; cut.has_value(); ++loop)
        {
            const auto noteOn = sampleOf (loop * 4.0 + cut->first - 8.0);
            const auto noteOff = sampleOf (loop * 4.0 + cut->second - 8.0);

            if (noteOn >= until)
                break;

            expected.push_back (on (noteOn, note.note, 100, note.channel));

            if (noteOff < until)
                expected.push_back (off (noteOff, note.note, note.channel));
        }
    }

    sortByTime (expected);
    sortByTime (played);
    ASSERT_GT (expected.size(), 60u);
    EXPECT_EQ (played, expected);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, SlicePlayerTempoChange,
    ::testing::Values (TempoChangeCase { "faster", 44100.0, 97.0, 1.0, 133.33, 1.0 },
                       TempoChangeCase { "slower", 48000.0, 97.0, 1.0, 71.3, 1.0 },
                       TempoChangeCase { "aTempoFactor", 96000.0, 120.0, 1.0, 120.0, 0.77 },
                       TempoChangeCase { "aHairFaster", 44100.0, 97.0, 1.0, 97.0001, 1.0 }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// offset modulo length, in [0, length).
double wrapInto (double offset, double length)
{
    return std::fmod (std::fmod (offset, length) + length, length);
}

// True when a note of the slice starts, ends or sounds within a hundredth of a
// beat of the clip beat: a loop that changes there has nothing in flight.
bool isBusyAt (const std::vector<ClipNote>& clip, lm::SliceRange slice, double clipBeat)
{
    return std::any_of (clip.begin(), clip.end(), [&] (const ClipNote& note)
    {
        const auto cut = inSlice (note, slice);
        return cut.has_value() && cut->first - 0.01 < clipBeat && clipBeat < cut->second + 0.01;
    });
}

struct SliceChangeCase
{
    const char* name;
    double sampleRate;
    double tempo;
    lm::SliceRange before;
    lm::SliceRange after;
    double changeAfterBeats;     // loop beats from the key-down to the block that takes the new slice
    int maxBlock;
    double newTempo = 0.0;       // taken with the new slice; 0 for none

    friend void PrintTo (const SliceChangeCase& c, std::ostream* os) { *os << c.name; }
};

class SlicePlayerSliceChange : public ::testing::TestWithParam<SliceChangeCase>
{
};

// Key 36 is held over `before`; the block that starts at `change` takes the
// slice `after` (a new slice size, loop count or slice under the held key),
// and with it maybe a new tempo. Half a sample before that block the loop had
// reached the clip beat before.start + r; the new slice goes on from that same
// clip beat wrapped into it, at loop beat a = wrap (before.start + r -
// after.start, after's length), anchored there: a note at beat b of loop n of
// the new slice lies on the key-down's sample + roundToInt (change - key-down
// - 0.5 + newSpb x (n x L + b - after.start - a)). What was due before the
// change stays where it was sent. A loop clock that kept its old slice length
// or its old loop beat puts every later event elsewhere.
TEST_P (SlicePlayerSliceChange, theLoopGoesOnFromTheClipBeatItReachedWrappedIntoTheNewSlice)
{
    const auto& c = GetParam();
    const auto clip = exactClip();
    Rig rig (c.sampleRate, c.maxBlock);
    rig.source.setClip (clip, 16.0);
    rig.source.slices[36] = c.before;
    rig.sampler.player.tryLoadSource();
    rig.sampler.tempo = c.tempo;

    const auto newTempo = c.newTempo > 0.0 ? c.newTempo : c.tempo;
    const auto spb = samplesPerBeat (c.sampleRate, c.tempo, 1.0);
    const auto newSpb = samplesPerBeat (c.sampleRate, newTempo, 1.0);
    const auto lengthBefore = c.before.end - c.before.start;
    const auto lengthAfter = c.after.end - c.after.start;
    const juce::int64 keyDownAt = 13;
    const auto change = keyDownAt + nearest (c.changeAfterBeats * spb);
    const auto until = change + nearest (4.0 * lengthAfter * newSpb);

    // The anchor of the new slice, counted from the key-down as the clock counts.
    const auto anchorSample = (double) (change - keyDownAt) - 0.5;
    const auto reached = wrapInto (anchorSample / spb, lengthBefore);
    const auto anchorBeats = wrapInto (c.before.start + reached - c.after.start, lengthAfter);

    // The case changes the slice between notes, so that no note is cut in two.
    ASSERT_FALSE (isBusyAt (clip, c.before, c.before.start + reached));
    ASSERT_FALSE (isBusyAt (clip, c.after, c.after.start + anchorBeats));

    std::vector<Event> expected;

    for (const auto& note : clip)
    {
        if (const auto cut = inSlice (note, c.before))
        {
            for (juce::int64 loop = 0;; ++loop)
            {
                const auto noteOn = keyDownAt + nearest (spb * ((double) loop * lengthBefore + cut->first - c.before.start));
                const auto noteOff = keyDownAt + nearest (spb * ((double) loop * lengthBefore + cut->second - c.before.start));

                if (noteOn >= change)
                    break;

                expected.push_back (on (noteOn, note.note, 100, note.channel));
                expected.push_back (off (noteOff, note.note, note.channel));
            }
        }

        if (const auto cut = inSlice (note, c.after))
        {
            const auto sampleOf = [&] (juce::int64 loop, double beat)
            {
                const auto loopBeats = (double) loop * lengthAfter + beat - c.after.start;
                return keyDownAt + nearest (anchorSample + newSpb * (loopBeats - anchorBeats));
            };

            for (juce::int64 loop = 0;; ++loop)
            {
                const auto noteOn = sampleOf (loop, cut->first);
                const auto noteOff = sampleOf (loop, cut->second);

                if (noteOn >= until)
                    break;

                if (noteOn >= change)
                    expected.push_back (on (noteOn, note.note, 100, note.channel));

                if (noteOff >= change && noteOff < until)
                    expected.push_back (off (noteOff, note.note, note.channel));
            }
        }
    }

    std::vector<Event> played;
    StreamState stream;
    juce::Random random (juce::DefaultHashFunctions::generateHash (juce::String (c.name), 1 << 30));

    while (rig.now < until)
    {
        auto n = (int) juce::jmin ((juce::int64) (1 + random.nextInt (c.maxBlock)), until - rig.now);

        if (rig.now < change)
            n = (int) juce::jmin ((juce::int64) n, change - rig.now);

        std::vector<Input> input;

        if (rig.now <= keyDownAt && keyDownAt < rig.now + n)
            input.push_back (keyDown ((int) (keyDownAt - rig.now), 36));

        if (rig.now == change)
        {
            rig.source.slices[36] = c.after;
            auto select = juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100);
            rig.sampler.updateSlice (select);
            rig.sampler.tempo = newTempo;
        }

        for (const auto& e : rig.block (n, input))
        {
            ASSERT_TRUE (stream.play (e)) << e;
            played.push_back (e);
        }
    }

    sortByTime (expected);
    sortByTime (played);
    ASSERT_GT (expected.size(), 40u);
    ASSERT_EQ (played.size(), expected.size());

    for (size_t i = 0; i < played.size(); ++i)
        ASSERT_EQ (played[i], expected[i]) << "event " << i << " of " << played.size() << ", expected " << expected[i];

    const auto beatsAtEnd = anchorBeats + ((double) (until - keyDownAt) - anchorSample) / newSpb;
    EXPECT_NEAR (rig.sampler.getTransportView().progress, wrapInto (beatsAtEnd, lengthAfter) / lengthAfter, 1.0e-9);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, SlicePlayerSliceChange,
    ::testing::Values (
        // Only the end moves: a new slice size or loop count.
        SliceChangeCase { "aShorterSliceFromTheSameStart", 44100.0, 97.0, { 8.0, 12.0 }, { 8.0, 10.0 }, 9.75, 1000 },
        SliceChangeCase { "aLongerSliceFromTheSameStart", 48000.0, 133.33, { 8.0, 12.0 }, { 8.0, 14.0 }, 14.75, 512 },
        SliceChangeCase { "aSliceEndingBeforeTheBeatReached", 96000.0, 71.3, { 8.0, 12.0 }, { 8.0, 10.0 }, 7.6, 2048 },
        SliceChangeCase { "aShorterSliceInTinyBlocks", 44100.0, 97.0, { 8.0, 12.0 }, { 8.0, 10.0 }, 5.75, 7 },
        // The start moves too: the same clip beat, another loop beat.
        SliceChangeCase { "aSliceMovedByABeat", 44100.0, 97.0, { 8.0, 12.0 }, { 9.0, 13.0 }, 9.75, 1000 },
        SliceChangeCase { "aSliceElsewhereInTheClip", 48000.0, 97.0, { 8.0, 12.0 }, { 3.0, 6.0 }, 10.75, 700 },
        SliceChangeCase { "aSliceAndATempoTogether", 44100.0, 97.0, { 8.0, 12.0 }, { 8.5, 11.5 }, 5.75, 1000, 133.33 }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// The beat markers, and a note every 1/32 beat of the slice [8, 12) on a
// channel of its own, each 1/64 beat long: every block holds events, close to
// its end too.
std::vector<ClipNote> denseClip()
{
    auto notes = exactClip();

    for (int k = 0; k < 128; ++k)
        notes.push_back ({ 20 + k % 24, 8.0 + k / 32.0, 8.0 + k / 32.0 + 1.0 / 64.0, 4 });

    return notes;
}

struct NoteOnWindowCase
{
    const char* name;
    double sampleRate;
    double tempo;
    double tempoFactor;
    int blockSize;
    int noteOnAt;

    friend void PrintTo (const NoteOnWindowCase& c, std::ostream* os) { *os << c.name; }
};

class SlicePlayerNoteOnWindow : public ::testing::TestWithParam<NoteOnWindowCase>
{
};

// A player restarted by a note-on at `noteOnAt` renders from there to the end
// of that block only, each event on the note-on's sample + roundToInt
// (samplesPerBeat x (n x L + b - 8)); the blocks after it take over from the
// block's end, the clock having moved on by the block's rest. A window as long
// as a whole block would put events past the block's end.
TEST_P (SlicePlayerNoteOnWindow, rendersTheRestOfItsBlockOnlyAndTheNextBlocksGoOnFromItsEnd)
{
    const auto& c = GetParam();
    const auto clip = denseClip();
    lm::MidiMapping mapping;
    FakeSource source (mapping);
    source.setClip (clip, 16.0);
    source.setLastInputMidiMessage (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100));

    lm::ProcessorProperties properties;
    properties.sampleRate = c.sampleRate;
    properties.velocityMode = 0;
    lm::MidiPlayerProcessor player (properties, [&source] { return static_cast<lm::MidiSamplerSource*> (&source); });
    player.prepareToPlay (c.blockSize);
    player.tryLoadSource();
    player.midiProperties.tempo = c.tempo;
    player.midiProperties.timeScale = c.tempoFactor;
    player.sliceStart = 8.0;
    player.sliceEnd = 12.0;

    const auto spb = samplesPerBeat (c.sampleRate, c.tempo, c.tempoFactor);
    const auto until = (juce::int64) c.noteOnAt + nearest (2.5 * 4.0 * spb);

    std::vector<Event> expected;

    for (const auto& note : clip)
    {
        const auto cut = inSlice (note, { 8.0, 12.0 });

        for (juce::int64 loop = 0; cut.has_value(); ++loop)
        {
            const auto noteOn = c.noteOnAt + nearest (spb * ((double) loop * 4.0 + cut->first - 8.0));
            const auto noteOff = c.noteOnAt + nearest (spb * ((double) loop * 4.0 + cut->second - 8.0));

            if (noteOn >= until)
                break;

            expected.push_back (on (noteOn, note.note, 100, note.channel));

            if (noteOff < until)
                expected.push_back (off (noteOff, note.note, note.channel));
        }
    }

    std::vector<Event> played;
    juce::MidiBuffer out;
    properties.buffer.setSize (1, c.blockSize);

    for (juce::int64 now = 0; now < until; now += c.blockSize)
    {
        const auto from = now == 0 ? c.noteOnAt : 0;
        player.startBlock (&source);

        if (now == 0)
            player.restart();

        player.getBlockMidiBufferAtPosition (from, out);

        for (const auto m : out)
        {
            ASSERT_GE (m.samplePosition, from);
            ASSERT_LT (m.samplePosition, c.blockSize) << "an event past the end of the block starting at " << now;

            if (now + m.samplePosition < until)
                played.push_back ({ now + m.samplePosition, m.data[0], m.data[1], m.data[2] });
        }

        player.advance (c.blockSize - from, spb);
    }

    sortByTime (expected);
    sortByTime (played);
    ASSERT_GT (expected.size(), 200u);
    ASSERT_EQ (played.size(), expected.size());

    for (size_t i = 0; i < played.size(); ++i)
        ASSERT_EQ (played[i], expected[i]) << "event " << i << " of " << played.size() << ", expected " << expected[i];
}

INSTANTIATE_TEST_SUITE_P (
    Cases, SlicePlayerNoteOnWindow,
    ::testing::Values (NoteOnWindowCase { "onTheLastSampleOfABlock", 48000.0, 120.0, 1.0, 512, 511 },
                       NoteOnWindowCase { "lateInABlockAt97bpm", 44100.0, 97.0, 1.0, 512, 500 },
                       NoteOnWindowCase { "midBlockInALargeBlock", 96000.0, 133.33, 1.0, 4096, 2222 },
                       NoteOnWindowCase { "lateInALargeBlockWithATempoFactor", 48000.0, 120.0, 1.37, 4096, 4000 },
                       // A note every 72 or 73 samples: blocks of 64, some without any event.
                       NoteOnWindowCase { "lateInATinyBlockAtAHighTempoFactor", 44100.0, 71.3, 16.0, 64, 63 }),
    [] (const auto& info) { return std::string (info.param.name); });

} // namespace

} // namespace slice_player_exact_timing_tests

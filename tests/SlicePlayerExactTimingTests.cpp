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

} // namespace

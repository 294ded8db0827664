/*
 * Checks that lm::ClipWindowIndex finds exactly what the clip's own bucket scan,
 * clampedToLoopNotesInBeatRange, finds for a window inside a loop: the same notes, in the same
 * order, with the same clamped start and end. Random clips full of edge-case notes are scanned
 * both ways over thousands of random windows, and the results are compared as lists of Placed
 * records. Further tests cover a hand-built bucket index, an empty clip, and a run of notes
 * sharing an end that find can hand over apart, which is merged back by position before comparing.
 */
#include <gtest/gtest.h>

#include "lm_midi/lm_midi.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace clip_window_index_tests
{

namespace
{

// One found note as the tests compare it: its place in clip.sequence.notes and its clamped start
// and end in beats.
struct Placed
{
    int position;
    double start;
    double end;

    bool operator== (const Placed& o) const
    {
        // Exact double comparison, so both paths must clamp to identical values.
        return position == o.position && start == o.start && end == o.end;
    }
};

std::ostream& operator<< (std::ostream& os, const Placed& p)
{
    return os << "#" << p.position << " [" << p.start << ", " << p.end << "]";
}

// Notes of every awkward kind: on bucket edges, a few samples long, empty,
// crossing the clip end, starting before 0, and one that is not a number.
lm::IndexedNoteSequence awkwardClip (int seed, int count, double lengthBeats, double bucketBeats)
{
    // A fixed seed builds the same clip on every run, so a failure can be reproduced.
    juce::Random random (seed);
    lm::IndexedNoteSequence clip;
    clip.sequence.properties = std::make_shared<lm::MidiProperties>();
    clip.sequence.properties->lengthBeats = lengthBeats;
    clip.bucketBeats = bucketBeats;

    for (int i = 0; i < count; ++i)
    {
        auto start = random.nextDouble() * lengthBeats;
        auto length = random.nextDouble() * 1.5;

        // Eight outcomes, cases 0 to 4 each for about one note in eight. Case 0 snaps the start
        // down onto a bucket edge, e.g. 1.3 with buckets of 0.125 becomes 1.25; case 3 starts up
        // to a beat before 0; case 4 makes the note as long as the clip, so it crosses the clip
        // end.
        switch (random.nextInt (8))
        {
            case 0: start = std::floor (start / bucketBeats) * bucketBeats; break;
            case 1: length = 0.0; break;
            case 2: length = 1.0e-5; break;
            case 3: start = -random.nextDouble(); break;
            case 4: length = lengthBeats; break;
            default: break;
        }

        // Exactly one note, the middle one, gets a NaN start and so a NaN end.
        if (i == count / 2)
            start = std::numeric_limits<double>::quiet_NaN();

        // Each note gets its own TrackFilterProperties object, which byBucketScan uses to tell the
        // copies apart; channels run 1 to 16, note numbers 0 to 127.
        clip.sequence.notes.add (lm::Note (clip.sequence.properties, std::make_shared<lm::TrackFilterProperties>(),
                                           1 + random.nextInt (16), random.nextInt (128), 0.5f, start, start + length));
    }

    clip.run();
    return clip;
}

std::vector<Placed> byBucketScan (const lm::IndexedNoteSequence& clip, double ws, double we, double ls, double le)
{
    std::vector<Placed> result;
    juce::Array<lm::Note> notes;
    juce::Array<int> candidates;
    clip.clampedToLoopNotesInBeatRange (ws, we, ls, le, notes, candidates);

    // The scan returns copies; a copy's position is found through its shared filter object.
    for (const auto& note : notes)
        for (int p = 0; p < clip.sequence.notes.size(); ++p)
            if (clip.sequence.notes.getReference (p).filterProperties == note.filterProperties)
                result.push_back ({ p, note.startBeats, note.endBeats });

    return result;
}

std::vector<Placed> byIndex (lm::ClipWindowIndex& index, double ws, double we, double ls, double le)
{
    std::vector<lm::ClipWindowIndex::Found> found;
    found.reserve (10000);
    index.find (ws, we, ls, le, found);

    std::vector<Placed> result;

    for (const auto& f : found)
        result.push_back ({ f.note->position, f.start, f.end });

    return result;
}

// Returns the most notes one window found, so that a caller can tell that
// crowded windows were compared too.
size_t expectSameAsBucketScan (const lm::IndexedNoteSequence& clip, int seed, int windows)
{
    // Built once and reused for every window, so no find call may depend on the calls before it.
    lm::ClipWindowIndex index (clip);
    size_t most = 0;
    juce::Random random (seed);
    const auto length = clip.sequence.properties->lengthBeats;
    const auto bucket = clip.bucketBeats;

    for (int w = 0; w < windows; ++w)
    {
        // Loop start snapped to a quarter beat in [0, length), loop end 0.25 to 4 beats later in
        // quarter steps: with length 16 and draws of 0.3 and 0.5, start is floor(19.2)/4 = 4.75
        // and end 4.75 + 0.25 + 2.0 = 7.0.
        auto loopStart = std::floor (random.nextDouble() * length * 4.0) / 4.0;
        auto loopEnd = loopStart + 0.25 + std::floor (random.nextDouble() * 16.0) / 4.0;

        // Blocks of a few thousandths of a beat, and long ones over many
        // buckets; some on the loop's ends, some backwards or off the clip.
        auto windowStart = loopStart + random.nextDouble() * (loopEnd - loopStart);
        auto windowLength = random.nextBool() ? random.nextDouble() * 0.01 : random.nextDouble() * 3.0;

        // Seven outcomes, six overriding the window: on the loop start, straddling the loop end,
        // on a bucket edge, reversed, 20 beats past the clip, or of zero length.
        switch (random.nextInt (7))
        {
            case 0: windowStart = loopStart; break;
            case 1: windowStart = loopEnd - windowLength * 0.5; break;
            case 2: windowStart = std::floor (windowStart / bucket) * bucket; break;
            case 3: windowLength = -windowLength; break;
            case 4: windowStart = length + 20.0; break;
            case 5: windowLength = 0.0; break;
            default: break;
        }

        const auto windowEnd = windowStart + windowLength;
        const auto expected = byBucketScan (clip, windowStart, windowEnd, loopStart, loopEnd);
        most = std::max (most, expected.size());

        EXPECT_EQ (byIndex (index, windowStart, windowEnd, loopStart, loopEnd), expected)
            << "window [" << windowStart << ", " << windowEnd << "] loop [" << loopStart << ", " << loopEnd << "]";
    }

    return most;
}

TEST (ClipWindowIndex, findsTheSameNotesInTheSameOrderAsTheBucketScan)
{
    // Over 100 notes in one window shows the dense cases were reached for both clip shapes.
    EXPECT_GT (expectSameAsBucketScan (awkwardClip (1, 600, 16.0, 0.125), 11, 3000), 100u);
    EXPECT_GT (expectSameAsBucketScan (awkwardClip (2, 300, 4.0, 0.05), 12, 3000), 100u);
}

TEST (ClipWindowIndex, anIndexNotBuiltByTheClipItselfIsWalkedLikeTheClipWalksIt)
{
    auto clip = awkwardClip (3, 200, 8.0, 0.125);

    // A hand-made index that lists every note in every bucket.
    const auto count = clip.buckets.size();
    // One Run per note, each from bucket 0 to the last, so the index is checked against a bucket
    // layout the clip did not build itself.
    clip.buckets.build (count, std::vector<lm::NoteBucketIndex::Run> ((size_t) clip.sequence.notes.size(),
                                                                      { 0, count - 1 }));

    EXPECT_GT (expectSameAsBucketScan (clip, 13, 500), 10u);
}

TEST (ClipWindowIndex, anEmptyClipFindsNothing)
{
    lm::IndexedNoteSequence clip;
    lm::ClipWindowIndex index (clip);
    // A default clip that was never run must still give nothing.
    EXPECT_TRUE (byIndex (index, 0.0, 1.0, 0.0, 4.0).empty());
}

} // namespace

namespace
{

// Hundreds of notes ending together on a beat inside the clip and on its end,
// among notes of every kind.
lm::IndexedNoteSequence clipWithNotesEndingTogether (int seed)
{
    juce::Random random (seed);
    lm::IndexedNoteSequence clip;
    clip.sequence.properties = std::make_shared<lm::MidiProperties>();
    clip.sequence.properties->lengthBeats = 4.0;
    clip.bucketBeats = 0.125;

    for (int i = 0; i < 1500; ++i)
    {
        const auto start = random.nextDouble() * 4.0;
        const auto length = 0.001 + random.nextDouble() * 0.6;
        // Every third note ends on the clip end; the next third ends at 2.0 unless it runs past
        // it; the rest end at start plus length.
        const auto end = i % 3 == 0 ? 4.0 : (i % 3 == 1 ? juce::jmax (2.0, start + length) : start + length);
        // Start is kept at least 0.0005 beat before the end, so every note has a length: start
        // 3.9999 ending at 4.0 becomes 3.9995.
        clip.sequence.notes.add (lm::Note (clip.sequence.properties, std::make_shared<lm::TrackFilterProperties>(), 1 + random.nextInt (16),
                                           random.nextInt (128), 0.5f, juce::jmin (start, end - 0.0005), end));
    }

    clip.run();
    return clip;
}

TEST (ClipWindowIndex, aRunOfNotesEndingTogetherHandedOverWholeFitsInWhereTheNotesWouldHaveBeenFound)
{
    const auto clip = clipWithNotesEndingTogether (21);
    lm::ClipWindowIndex index (clip);
    juce::Random random (22);
    auto handedOver = 0;

    for (int w = 0; w < 400; ++w)
    {
        const auto loopStart = random.nextBool() ? 0.0 : 1.0;
        // Loop ends of 2.0 to 4.0 in half-beat steps often coincide with a shared note end.
        const auto loopEnd = random.nextBool() ? 4.0 : 2.0 + 0.5 * random.nextInt (5);
        const auto ends = std::vector<double> { 2.0, 4.0, loopEnd };
        // The window starts up to 0.01 beat before 2.0, 4.0 or the loop end and is up to 0.01
        // long, so it straddles or just misses a shared end.
        const auto windowStart = ends[(size_t) random.nextInt (3)] - random.nextDouble() * 0.01;
        const auto windowEnd = windowStart + random.nextDouble() * 0.01;
        const auto startsBefore = windowStart - random.nextDouble() * 0.0005;

        std::vector<lm::ClipWindowIndex::Found> found;
        found.reserve (10000);
        lm::ClipWindowIndex::EndRun run;
        // Given startsBefore and run, find may leave part of its result in run instead of found.
        index.find (windowStart, windowEnd, loopStart, loopEnd, found, startsBefore, &run);

        std::vector<Placed> merged;
        auto next = run.first;

        // Goes one past the end of found so the last pass flushes the leftover run notes.
        for (size_t i = 0; i <= found.size(); ++i)
        {
            // For the first run.followers entries, run notes of lower position go before the
            // entry; after that the limit is INT_MAX, so all remaining run notes go first.
            const auto limit = i < run.followers && i < found.size() ? found[i].note->position
                                                                     : std::numeric_limits<int>::max();

            for (; next != run.last && next->position < limit; ++next)
            {
                if (run.startsInWindow (*next))
                    continue;

                // A handed-over note, clamped to the loop start, must start before startsBefore,
                // and its end is the run's shared end.
                EXPECT_LT (std::max (next->start, loopStart), startsBefore);
                merged.push_back ({ next->position, std::max (next->start, loopStart), run.end });
            }

            if (i < found.size())
                merged.push_back ({ found[i].note->position, found[i].start, found[i].end });
        }

        handedOver += run.isEmpty() ? 0 : 1;

        EXPECT_EQ (merged, byBucketScan (clip, windowStart, windowEnd, loopStart, loopEnd))
            << "window [" << windowStart << ", " << windowEnd << "] loop [" << loopStart << ", " << loopEnd << "]";
    }

    // More than 50 of 400 windows must have handed over a run, so the merge was really exercised.
    EXPECT_GT (handedOver, 50);
}

} // namespace

} // namespace clip_window_index_tests

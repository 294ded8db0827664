/*
 * Google Test cases that pin down how lm::IndexedNoteSequence sorts a clip's notes into
 * fixed-width beat buckets and answers range lookups from them. Each case builds a clip through
 * makeIndexed, which fills `sequence`, sets `bucketBeats` and then calls run(); run() must come
 * last, because the buckets are built from the notes and width present at that moment. The helpers
 * in the unnamed namespace turn buckets and note arrays into std::vector values so gtest can
 * compare them. The cases cover bucket counts and caps, mergeIndices, slice, sliceInstantaneous,
 * clampedToLoopNotesInBeatRange, and copy and assignment.
 */
#include <gtest/gtest.h>

#include <lm_midi/lm_midi.h>

#include <cmath>
#include <vector>

namespace indexed_note_sequence_tests
{

namespace
{

// Each note gets its own new MidiProperties and TrackFilterProperties objects, so a test can
// change one note's filter data without affecting the others.
lm::Note makeNote (double start, double end, int noteNumber = 60)
{
    return lm::Note (std::make_shared<lm::MidiProperties>(), std::make_shared<lm::TrackFilterProperties>(),
                     1, noteNumber, 0.8f, start, end);
}

// An indexed clip of the given length and bucket width holding the notes, in order.
lm::IndexedNoteSequence makeIndexed (std::vector<std::pair<double, double>> spans,
                                     double lengthBeats = 4.0,
                                     double bucketBeats = 0.125)
{
    lm::IndexedNoteSequence indexed;
    indexed.bucketBeats = bucketBeats;

    juce::Array<lm::Note> notes;
    // Note numbers count up from 60 in span order, so the note at position p has number 60 + p;
    // the sliceInstantaneous test relies on this to identify notes.
    int number = 60;
    for (auto [start, end] : spans)
        notes.add (makeNote (start, end, number++));

    indexed.sequence.addNotes (notes, lengthBeats);
    // Called only after the width and the notes are set, so the index reflects both.
    indexed.run();
    return indexed;
}

// Gives the reverse view of the index: the bucket numbers whose lists hold the note at `position`,
// in ascending order.
std::vector<int> bucketsListing (const lm::IndexedNoteSequence& indexed, int position)
{
    std::vector<int> result;
    for (int k = 0; k < indexed.buckets.size(); ++k)
        if (indexed.buckets[k].contains (position))
            result.push_back (k);
    return result;
}

// Both ends are inclusive, so range (8, 12) holds the five values 8 through 12, and range (3, 1)
// is empty.
std::vector<int> range (int first, int last)
{
    std::vector<int> result;
    for (int k = first; k <= last; ++k)
        result.push_back (k);
    return result;
}

template <typename List>
std::vector<int> toVector (const List& a)
{
    return { a.begin(), a.end() };
}

using Span = std::pair<double, double>;

// Only start and end are kept, so results compare as plain (start, end) pairs, in array order.
std::vector<Span> spansOf (const juce::Array<lm::Note>& notes)
{
    std::vector<Span> result;
    for (const auto& n : notes)
        result.push_back ({ n.startBeats, n.endBeats });
    return result;
}

// Every field and stamp that a lookup must leave alone.
std::vector<std::vector<double>> snapshot (const lm::IndexedNoteSequence& indexed)
{
    std::vector<std::vector<double>> result;
    for (const auto& n : indexed.sequence.notes)
        result.push_back ({ n.startBeats, n.endBeats, (double) n.noteNumber,
                            n.noteOn.message.getTimeStamp(), n.noteOff.message.getTimeStamp() });
    return result;
}

} // namespace

TEST (IndexedNoteSequenceTest, BucketCountIsLengthOverWidthPlusTenSpares)
{
    // The bucket count rounds a partial bucket up: 4.0 / 0.125 = 32 gives 42, 4.0 / 0.05 = 80
    // gives 90, an empty length gives only the 10 spares, and 4.01 / 0.125 = 32.08 gives 33 + 10 =
    // 43.
    const struct { double length; double width; int buckets; } cases[] = {
        { 4.0, 0.125, 42 }, { 4.0, 0.05, 90 }, { 0.0, 0.05, 10 }, { 4.01, 0.125, 43 },
    };

    for (const auto& c : cases)
    {
        const auto indexed = makeIndexed ({}, c.length, c.width);
        EXPECT_EQ (indexed.buckets.size(), c.buckets) << c.length << " / " << c.width;
        for (const auto& b : indexed.buckets)
            EXPECT_TRUE (b.isEmpty());
    }
}

TEST (IndexedNoteSequenceTest, NoteIsListedInEveryBucketItOverlaps)
{
    const auto indexed = makeIndexed ({ { 1.0, 1.5 }, { 0.0, 0.0 }, { 3.9, 6.0 } });

    // Bucket k covers [k * 0.125, (k + 1) * 0.125); 1.0 / 0.125 = 8 and 1.5 / 0.125 = 12, so 8
    // through 12. The zero-length note at 0.0 sits in bucket 0, and 3.9 to 6.0 runs from bucket 31
    // up to 48, which is cut at the last spare, 41.
    EXPECT_EQ (bucketsListing (indexed, 0), range (8, 12));  // an end on a boundary reaches the next bucket
    EXPECT_EQ (bucketsListing (indexed, 1), range (0, 0));
    EXPECT_EQ (bucketsListing (indexed, 2), range (31, 41));  // notes past the clip end fill the spares
}

TEST (IndexedNoteSequenceTest, BucketsListPositionsInAscendingOrder)
{
    // Bucket 8 covers beats 1.0 to 1.125. All three notes touch it, including note 1, which only
    // ends at 1.0, and they are listed by position rather than by start time.
    const auto indexed = makeIndexed ({ { 1.0, 2.0 }, { 0.0, 1.0 }, { 1.0, 1.1 } });
    EXPECT_EQ (toVector (indexed.buckets[8]), (std::vector<int> { 0, 1, 2 }));
}

TEST (IndexedNoteSequenceTest, EveryBucketListsExactlyTheNotesOverlappingIt)
{
    // Notes of every kind in one clip, so that runs start, end and cross at
    // the same buckets: on boundaries, inside one bucket, of length 0, past
    // the clip end and past the last spare bucket.
    juce::Random random (7);
    // Fixed spans that touch bucket edges come first, so their positions 0 through 5 are known.
    // The seeded Random then makes the random part the same on every run.
    std::vector<std::pair<double, double>> spans { { 0.0, 0.125 }, { 0.125, 0.125 }, { 3.875, 4.0 },
                                                   { 4.5, 5.25 }, { 5.25, 9.0 }, { 2.0, 2.0 } };

    for (int i = 0; i < 200; ++i)
    {
        // Starts fall on an exact bucket boundary half the time and inside a bucket otherwise.
        // They reach up to about 6 beats, past the clip end and past the spares, and lengths are
        // multiples of 0.0625 up to 0.6875, including zero.
        const auto start = random.nextInt (48) * 0.125 + (random.nextBool() ? 0.0 : random.nextDouble() * 0.125);
        spans.push_back ({ start, start + random.nextInt (12) * 0.0625 });
    }

    const auto indexed = makeIndexed (spans, 4.0, 0.125);
    ASSERT_EQ (indexed.buckets.size(), 42);

    for (int k = 0; k < indexed.buckets.size(); ++k)
    {
        std::vector<int> expected;

        for (int p = 0; p < (int) spans.size(); ++p)
        {
            // The reference model: a note is listed in buckets floor(start / 0.125) through
            // floor(end / 0.125), capped at 41. A note starting beyond 5.25 beats has first > last
            // and is listed nowhere.
            const auto first = (int) std::floor (spans[(size_t) p].first / 0.125);
            const auto last = juce::jmin (41, (int) std::floor (spans[(size_t) p].second / 0.125));

            if (first <= k && k <= last)
                expected.push_back (p);
        }

        EXPECT_EQ (toVector (indexed.buckets[k]), expected) << "bucket " << k;
        // The size is checked separately so that any extra entries in the bucket also show up as a
        // failure.
        EXPECT_EQ (indexed.buckets[k].size(), (int) expected.size());
    }
}

TEST (IndexedNoteSequenceTest, ReindexingFewerNotesLeavesNoStaleEntries)
{
    auto indexed = makeIndexed ({ { 0.0, 3.0 }, { 1.0, 2.0 }, { 0.5, 0.6 } }, 4.0, 0.125);
    const auto fresh = makeIndexed ({ { 1.0, 1.5 } }, 2.0, 0.125);

    // Copying only the sequence and calling run() again must rebuild the buckets from scratch: 2.0
    // / 0.125 + 10 = 26 buckets, and none of the three old notes may remain.
    indexed.sequence = fresh.sequence;
    indexed.run();

    EXPECT_EQ (indexed.buckets.size(), 26);
    EXPECT_EQ (bucketsListing (indexed, 0), range (8, 12));
    EXPECT_EQ (bucketsListing (indexed, 1), std::vector<int> {});
    EXPECT_TRUE (indexed.buckets == fresh.buckets);
}

TEST (IndexedNoteSequenceTest, MergeIndicesClampsToTheBuckets)
{
    // Note k lies inside bucket k alone, for every bucket, the spares included.
    std::vector<std::pair<double, double>> spans;
    // Each span lies 0.01 to 0.02 beats into bucket k, so bucket k lists exactly note k and the
    // merge result shows which buckets were visited.
    for (int k = 0; k < 42; ++k)
        spans.push_back ({ k * 0.125 + 0.01, k * 0.125 + 0.02 });

    const auto indexed = makeIndexed (spans, 4.0, 0.125);
    ASSERT_EQ (indexed.buckets.size(), 42);

    // Indices are clamped to 0..41 at each end: 1000..2000 collapses to bucket 41 alone, while a
    // wholly negative range or first > last gives nothing.
    const struct { int first; int last; std::vector<int> expected; } cases[] = {
        { -3, -1, {} },
        { -3, 2, range (0, 2) },
        { 5, 1000, range (5, 41) },
        { 1000, 2000, { 41 } },
        { 3, 1, {} },
        { 7, 7, { 7 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (toVector (indexed.mergeIndices (c.first, c.last)), c.expected) << c.first << ".." << c.last;
}

TEST (IndexedNoteSequenceTest, MergeIndicesListsEachNoteOnceInFirstSeenOrder)
{
    // Walking buckets 0 to 41 in order, note 1 (bucket 4) is met first, then notes 0 and 2 in
    // bucket 8; a note met again in later buckets is not repeated.
    const auto indexed = makeIndexed ({ { 1.0, 2.0 }, { 0.5, 1.2 }, { 1.1, 1.3 } });
    EXPECT_EQ (toVector (indexed.mergeIndices (0, 41)), (std::vector<int> { 1, 0, 2 }));
}

TEST (IndexedNoteSequenceTest, MergeIndicesOfAClipWithoutBucketsIsEmpty)
{
    // run() is never called here, so there are no buckets and the merge has nothing to visit.
    lm::IndexedNoteSequence indexed;
    EXPECT_TRUE (indexed.mergeIndices (0, 10).isEmpty());
}

TEST (IndexedNoteSequenceTest, SliceClipsNotesToTheRangeAndMovesThemToZero)
{
    // The slice covers [1.0, 2.0) and moves results back by 1.0. A note must overlap the range's
    // inside, so touching either edge is not enough; a zero-length note is kept only when it lies
    // strictly inside.
    const struct { Span note; std::vector<Span> expected; } cases[] = {
        { { 0.5, 1.5 }, { { 0.0, 0.5 } } },
        { { 1.0, 1.5 }, { { 0.0, 0.5 } } },
        { { 1.5, 3.0 }, { { 0.5, 1.0 } } },
        { { 0.5, 3.0 }, { { 0.0, 1.0 } } },
        { { 1.25, 1.75 }, { { 0.25, 0.75 } } },
        { { 0.5, 1.0 }, {} },          // ends where the slice begins
        { { 2.0, 2.5 }, {} },          // begins where the slice ends
        { { 1.5, 1.5 }, { { 0.5, 0.5 } } },
        { { 1.0, 1.0 }, {} },          // zero length on the edge
    };

    for (const auto& c : cases)
    {
        const auto indexed = makeIndexed ({ c.note });
        const auto slice = indexed.slice (1.0, 2.0);
        EXPECT_EQ (spansOf (slice.notes), c.expected) << c.note.first << "-" << c.note.second;

        for (const auto& n : slice.notes)
        {
            // Message stamps follow the clipped beats at 1024 per beat, for example an end of 0.75
            // gives 768.
            EXPECT_EQ (n.noteOn.message.getTimeStamp(), juce::roundToInt (n.startBeats * 1024.0));
            EXPECT_EQ (n.noteOff.message.getTimeStamp(), juce::roundToInt (n.endBeats * 1024.0));
            // The sliced note points to the same filter object as the source note, unlike
            // sliceInstantaneous below.
            EXPECT_EQ (n.filterProperties, indexed.sequence.notes[0].filterProperties);
        }
    }
}

TEST (IndexedNoteSequenceTest, SliceKeepsTheWholeClipLength)
{
    const auto indexed = makeIndexed ({ { 0.0, 1.0 }, { 1.0, 1.5 } }, 4.0);
    const auto slice = indexed.slice (1.0, 2.0);
    // The slice keeps the source clip length (4.0), not the range width, but in a properties
    // object of its own.
    EXPECT_EQ (slice.properties->lengthBeats, 4.0);
    EXPECT_NE (slice.properties, indexed.sequence.properties);
}

TEST (IndexedNoteSequenceTest, SliceOfAnEmptyClipHasFreshDefaults)
{
    auto indexed = makeIndexed ({}, 4.0);
    const auto slice = indexed.slice (0.0, 2.0);
    EXPECT_TRUE (slice.notes.isEmpty());
    // With no notes there is nothing to copy the length from, so the slice keeps a default length
    // of 0.0 rather than 4.0.
    EXPECT_EQ (slice.properties->lengthBeats, 0.0);
}

TEST (IndexedNoteSequenceTest, SliceInstantaneousReturnsNotesSoundingAtThePosition)
{
    // At beat 2.0 a note must have start <= 2.0 < end: numbers 60, 62 and 64 qualify, 61 ends at
    // 2.0 and 63 starts at 2.05.
    const auto indexed = makeIndexed ({ { 1.0, 3.0 }, { 1.5, 2.0 }, { 2.0, 2.5 }, { 2.05, 2.5 }, { 0.0, 2.01 } });
    const auto held = indexed.sliceInstantaneous (2.0, 1.0);

    ASSERT_EQ (held.notes.size(), 3);
    EXPECT_EQ (held.notes[0].noteNumber, 60);
    EXPECT_EQ (held.notes[1].noteNumber, 62);
    EXPECT_EQ (held.notes[2].noteNumber, 64);

    // Every held note is rebuilt to span 0 to the given length 1.0, so its note-off stamp is 1.0 *
    // 1024, and it shares the result's properties object.
    for (const auto& n : held.notes)
    {
        EXPECT_EQ (n.startBeats, 0.0);
        EXPECT_EQ (n.endBeats, 1.0);
        EXPECT_EQ (n.noteOff.message.getTimeStamp(), 1024.0);
        EXPECT_EQ (n.properties, held.properties);
    }
}

TEST (IndexedNoteSequenceTest, SliceInstantaneousNotesHaveTheirOwnFilterObjects)
{
    auto indexed = makeIndexed ({ { 1.0, 3.0 } });
    auto& source = *indexed.sequence.notes.getReference (0).filterProperties;
    source.trackIndex = 2;
    source.trackName = "Bass";
    source.noteOnFiltered = true;

    const auto held = indexed.sliceInstantaneous (2.0, 1.0);
    ASSERT_EQ (held.notes.size(), 1);
    auto& copy = *held.notes[0].filterProperties;

    // Here the filter object is a new copy with the same field values, so a change on either side
    // stays on that side.
    EXPECT_NE (&copy, &source);
    EXPECT_EQ (copy.trackIndex, 2);
    EXPECT_EQ (copy.trackName, "Bass");
    EXPECT_TRUE (copy.noteOnFiltered);
    EXPECT_FALSE (copy.noteOffFiltered);

    copy.noteOffFiltered = true;
    EXPECT_FALSE (source.noteOffFiltered);
}

TEST (IndexedNoteSequenceTest, BlockLookupTakesNotesStartingOrEndingInTheWindow)
{
    // In the window [1.0, 2.0], a start counts when it is >= 1.0 and < 2.0, and an end counts when
    // it is >= 1.0 and <= 2.0; a note that only spans the window is skipped.
    const struct { Span note; bool taken; } cases[] = {
        { { 0.5, 1.5 }, true },   // ends in the window
        { { 1.0, 3.0 }, true },   // starts at the window start
        { { 1.5, 2.0 }, true },   // ends at the window end
        { { 0.5, 3.0 }, false },  // spans the whole window
        { { 2.0, 2.5 }, false },  // starts at the window end
        { { 0.5, 1.0 }, true },   // ends at the window start
        { { 0.0, 0.5 }, false },
    };

    for (const auto& c : cases)
    {
        const auto indexed = makeIndexed ({ c.note });
        const auto taken = indexed.clampedToLoopNotesInBeatRange (1.0, 2.0, 0.0, 4.0);
        EXPECT_EQ (taken.size(), c.taken ? 1 : 0) << c.note.first << "-" << c.note.second;
    }
}

TEST (IndexedNoteSequenceTest, BlockLookupClipsNotesToTheLoop)
{
    const auto indexed = makeIndexed ({ { 3.5, 4.5 }, { 4.0, 4.5 } }, 4.0);
    const auto taken = indexed.clampedToLoopNotesInBeatRange (3.25, 3.75, 0.0, 4.0);

    EXPECT_EQ (spansOf (taken), (std::vector<Span> { { 3.5, 4.0 } }));
    // The end 4.5 is clipped to the loop end 4.0, and the note-off stamp follows: 4.0 * 1024 =
    // 4096.
    EXPECT_EQ (taken[0].noteOff.message.getTimeStamp(), 4096.0);

    // In 3.75 to 4.0 the note from 3.5 is still taken, with its end clipped to 4.0. The note that
    // starts exactly at the loop end is not taken in either window.
    const auto atEnd = indexed.clampedToLoopNotesInBeatRange (3.75, 4.0, 0.0, 4.0);
    EXPECT_EQ (spansOf (atEnd), (std::vector<Span> { { 3.5, 4.0 } }));
}

TEST (IndexedNoteSequenceTest, BackwardWindowTakesOnlyNotesTouchingItsStart)
{
    const auto indexed = makeIndexed ({ { 1.1, 2.0 }, { 0.5, 1.1 }, { 1.0, 1.2 }, { 1.06, 1.08 } });
    // The window runs backward from 1.1 to 1.05, and only notes that start or end exactly at 1.1
    // are taken, in position order. The note from 1.06 to 1.08 lies between the two ends yet is
    // left out.
    const auto taken = indexed.clampedToLoopNotesInBeatRange (1.1, 1.05, 0.0, 4.0);
    EXPECT_EQ (spansOf (taken), (std::vector<Span> { { 1.1, 2.0 }, { 0.5, 1.1 } }));
}

TEST (IndexedNoteSequenceTest, BackwardWindowAcrossBucketsFindsNothing)
{
    const auto indexed = makeIndexed ({ { 1.0, 2.0 }, { 2.0, 3.0 } });
    // Both notes start or end exactly at the window start 2.0, yet a backward window whose ends
    // lie in different buckets (16 and 8) returns nothing.
    EXPECT_TRUE (indexed.clampedToLoopNotesInBeatRange (2.0, 1.0, 0.0, 4.0).isEmpty());
}

TEST (IndexedNoteSequenceTest, LookupsLeaveTheNotesUnchanged)
{
    auto indexed = makeIndexed ({ { 0.5, 1.5 }, { 1.0, 3.0 }, { 3.5, 4.5 } });
    // The loop start 1.25 in the third lookup makes clipping happen, so clipping is shown to work
    // on copies and not on the stored notes.
    const auto before = snapshot (indexed);

    indexed.slice (1.0, 2.0);
    indexed.sliceInstantaneous (2.0, 1.0);
    indexed.clampedToLoopNotesInBeatRange (1.0, 2.0, 1.25, 4.0);

    EXPECT_EQ (snapshot (indexed), before);
}

TEST (IndexedNoteSequenceTest, BlockLookupIntoReservedArraysDoesNotReallocate)
{
    const auto indexed = makeIndexed ({ { 0.5, 1.5 }, { 1.0, 3.0 }, { 1.5, 2.0 }, { 1.2, 1.3 } });

    juce::Array<lm::Note> result;
    juce::Array<int> candidates;
    // Reserving one slot per clip note is enough, since a lookup returns at most every note once.
    result.ensureStorageAllocated (indexed.sequence.notes.size());
    candidates.ensureStorageAllocated (indexed.sequence.notes.size());
    const auto* resultStorage = result.getRawDataPointer();
    const auto* candidateStorage = candidates.getRawDataPointer();

    for (int block = 0; block < 3; ++block)
    {
        indexed.clampedToLoopNotesInBeatRange (1.0, 2.0, 0.0, 4.0, result, candidates);
        EXPECT_EQ (spansOf (result), spansOf (indexed.clampedToLoopNotesInBeatRange (1.0, 2.0, 0.0, 4.0)));
        // The size stays at 4 across the three calls, so each call replaces the arrays' contents
        // instead of appending to them.
        EXPECT_EQ (result.size(), 4);
    }

    // Unchanged data pointers show that the reserved storage was reused, with no reallocation.
    EXPECT_EQ (result.getRawDataPointer(), resultStorage);
    EXPECT_EQ (candidates.getRawDataPointer(), candidateStorage);
}

TEST (IndexedNoteSequenceTest, CopyConstructionSharesPropertiesAndReindexesAtEighthBeats)
{
    auto source = makeIndexed ({ { 1.0, 1.5 } }, 4.0, 0.05);
    lm::IndexedNoteSequence copy (source);

    // Copy construction does not keep the source width: it re-indexes at 0.125, giving 42 buckets
    // with the note in 8 through 12, and still shares the properties pointer.
    EXPECT_EQ (copy.bucketBeats, 0.125);
    EXPECT_EQ (copy.buckets.size(), 42);
    EXPECT_EQ (bucketsListing (copy, 0), range (8, 12));
    EXPECT_EQ (copy.sequence.properties, source.sequence.properties);

    lm::IndexedNoteSequence assigned;
    // Assignment, unlike copy construction, keeps the source width of 0.05 and its 90 buckets as
    // they are.
    assigned = source;
    EXPECT_EQ (assigned.bucketBeats, 0.05);
    EXPECT_EQ (assigned.buckets.size(), source.buckets.size());
    EXPECT_TRUE (assigned.buckets == source.buckets);
    EXPECT_EQ (assigned.sequence.properties, source.sequence.properties);
}

TEST (IndexedNoteSequenceTest, AssignedIndexStaysAsItWasWhenTheSourceIsReindexed)
{
    auto source = makeIndexed ({ { 1.0, 1.5 } }, 4.0, 0.125);
    lm::IndexedNoteSequence assigned;
    assigned = source;

    // Re-indexing and then clearing the source must not reach `assigned`, so the assigned buckets
    // are a separate copy.
    source.bucketBeats = 0.5;
    source.run();
    source.buckets.clear();

    ASSERT_EQ (assigned.buckets.size(), 42);
    EXPECT_EQ (bucketsListing (assigned, 0), range (8, 12));
    EXPECT_EQ (toVector (assigned.mergeIndices (0, 41)), std::vector<int> { 0 });
}

TEST (IndexedNoteSequenceTest, GlobalPropertiesAreCopiedNotShared)
{
    auto indexed = makeIndexed ({ { 0.0, 1.0 } });
    const auto notesProperties = indexed.sequence.notes[0].properties;

    auto given = std::make_shared<lm::MidiProperties>();
    given->tempo = 133.0;
    // The given object is copied, so setting it to 90 afterwards has no effect. Only the
    // sequence's properties change; the note keeps its earlier pointer.
    indexed.setGlobalMidiProperties (given);
    given->tempo = 90.0;

    EXPECT_EQ (indexed.sequence.properties->tempo, 133.0);
    EXPECT_NE (indexed.sequence.properties, given);
    EXPECT_EQ (indexed.sequence.notes[0].properties, notesProperties);
}

TEST (IndexedNoteSequenceTest, HugeClipLengthIndexesOnlyUpToTheCap)
{
    auto indexed = makeIndexed ({ { 0.0, 1.0e9 }, { 100.0, 101.0 }, { 1.0e8, 1.0e8 + 1.0 } }, 1.0e12, 0.125);

    // The bucket count follows maxIndexedBeats instead of the 1.0e12 clip length, plus the usual
    // 10 spares.
    const auto expectedBuckets = (int) (lm::IndexedNoteSequence::maxIndexedBeats / 0.125) + 10;
    ASSERT_EQ (indexed.buckets.size(), expectedBuckets);
    // Bucket 800 starts at 800 * 0.125 = 100.0 beats, where note 0 (0 to 1.0e9) and note 1 (100 to
    // 101) both sound.
    EXPECT_EQ (toVector (indexed.mergeIndices (800, 800)), (std::vector<int> { 0, 1 }));
    // The note at 1.0e8 beats starts past the indexed range, so no bucket lists it.
    EXPECT_EQ (bucketsListing (indexed, 2), std::vector<int> {});  // starts beyond the index
    EXPECT_EQ (indexed.sequence.notes.size(), 3);                   // but stays in the clip

    // Both indexed notes are clipped to [100.0, 100.5) and shifted to 0, giving two spans of 0 to
    // 0.5.
    const auto slice = indexed.slice (100.0, 100.5);
    EXPECT_EQ (spansOf (slice.notes), (std::vector<Span> { { 0.0, 0.5 }, { 0.0, 0.5 } }));
}

TEST (IndexedNoteSequenceTest, TinyBucketWidthCannotExceedTheBucketCeiling)
{
    auto indexed = makeIndexed ({ { 0.0, 1.0 } }, 1000.0, 1.0e-9);
    // 1000 / 1.0e-9 would ask for about 1.0e12 buckets, so the count stops at maxBucketCount.
    EXPECT_EQ (indexed.buckets.size(), lm::IndexedNoteSequence::maxBucketCount);
}

TEST (IndexedNoteSequenceTest, NoBucketWidthMeansNoIndex)
{
    // A zero or negative width builds no buckets, and slice then finds nothing even though the
    // note overlaps the range.
    for (auto width : { 0.0, -0.125 })
    {
        auto indexed = makeIndexed ({ { 0.0, 1.0 } }, 4.0, width);
        EXPECT_TRUE (indexed.buckets.isEmpty());
        EXPECT_TRUE (indexed.slice (0.0, 1.0).notes.isEmpty());
    }
}

TEST (IndexedNoteSequenceTest, NoteStartingBeforeZeroIsListedFromTheFirstBucket)
{
    auto indexed = makeIndexed ({ { -1.0, 0.3 }, { -2.0, -1.0 } }, 4.0, 0.125);

    // A note starting at -1.0 is listed from bucket 0 through floor(0.3 / 0.125) = 2, while a note
    // ending at -1.0 is listed nowhere.
    EXPECT_EQ (bucketsListing (indexed, 0), range (0, 2));
    EXPECT_EQ (bucketsListing (indexed, 1), std::vector<int> {});
    // The slice clips the negative start to the range start 0, leaving 0 to 0.3.
    EXPECT_EQ (spansOf (indexed.slice (0.0, 1.0).notes), (std::vector<Span> { { 0.0, 0.3 } }));
}

} // namespace indexed_note_sequence_tests

#include "../../lm_midi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace lm
{

namespace
{

// Found notes sorted by a radix sort, a byte of their order key at a time;
// so few that sorting them by insertion is quicker.
constexpr int radixBits = 8;
constexpr int fewHits = 32;

// The runs the hits are spread over first: up to 2^13 of them, each of at most
// this many hits.
constexpr int maxRunBits = 13;
constexpr int maxRunLength = 32;

} // namespace

ClipWindowIndex::ClipWindowIndex (const IndexedNoteSequence& source)
    : clip (source),
      numNotes (source.sequence.notes.size()),
      numBuckets (source.buckets.size()),
      bucketBeats (source.bucketBeats)
{
    std::vector<Span> spans ((size_t) numNotes);

    for (int p = 0; p < numNotes; ++p)
    {
        const auto& note = clip.sequence.notes.getReference (p);
        auto& span = spans[(size_t) p];
        span.start = note.startBeats;
        span.end = note.endBeats;
        span.note = renderNoteOf (note, p);
    }

    exact = listsExactlyAsRunDoes (spans);

    if (! exact)
    {
        byPosition = std::move (spans);
        walked.ensureStorageAllocated (numNotes);
        return;
    }

    sortBy (true, spans, byStart, startKeys);
    sortBy (false, spans, byEnd, endKeys);

    startSlots.assign ((size_t) numNotes, -1);
    positionStarts.resize ((size_t) numNotes);
    positionEnds.resize ((size_t) numNotes);

    for (size_t p = 0; p < spans.size(); ++p)
    {
        positionStarts[p] = spans[p].start;
        positionEnds[p] = spans[p].end;
    }

    for (size_t slot = 0; slot < byStart.size(); ++slot)
        startSlots[(size_t) byStart[slot].note.position] = (int) slot;

    // Filled once here, so that a dense window does not meet freshly mapped
    // memory on the audio thread.
    hits.resize ((size_t) numNotes);
    sortedHits.resize ((size_t) numNotes);
    hits.clear();
    sortedHits.clear();
    keys.assign ((size_t) numNotes, 0);
    digitCounts.assign ((size_t) 1 << juce::jmax (radixBits, maxRunBits), 0);

    findEndRuns();
    sortBucketsByEnd();
}

void ClipWindowIndex::findEndRuns()
{
    endRunAt.assign (byEnd.size(), -1);

    const auto isRunStart = [this] (size_t first)
    {
        return first + (size_t) shortestEndRun <= byEnd.size() && endKeys[first] == endKeys[first + (size_t) shortestEndRun - 1];
    };

    auto anyRun = false;

    for (size_t i = 0; i < byEnd.size() && ! anyRun; ++i)
        anyRun = isRunStart (i);

    if (! anyRun)
        return;

    // How many notes of the clip use each filter object.
    std::unordered_map<const TrackFilterProperties*, int> filterUsers;
    filterUsers.reserve ((size_t) numNotes);

    for (const auto& note : clip.sequence.notes)
    {
        const TrackFilterProperties* used[] = { note.filterProperties.get(), note.noteOn.filterProperties.get(),
                                                note.noteOff.filterProperties.get() };

        for (size_t u = 0; u < 3; ++u)
            if (used[u] != nullptr && std::find (used, used + u, used[u]) == used + u)
                ++filterUsers[used[u]];
    }

    startsOfRun.assign (byEnd.size(), 0.0);

    const auto handable = [] (const Span& span)
    {
        // Its note-off must render as a note-off, and the note must be found
        // by the window's bucket with a clipped end equal to its own.
        const auto& n = span.note;
        const auto type = n.noteOffBytes[0] & 0xf0;
        const auto isNoteOff = type == 0x80 || (type == 0x90 && n.noteOffBytes[2] == 0);
        return n.plain && isNoteOff && span.firstListed >= 0 && ! std::isnan (span.start) && span.start < span.end;
    };

    for (size_t first = 0; first < byEnd.size();)
    {
        auto last = first + 1;

        while (last < byEnd.size() && endKeys[last] == endKeys[first])
            ++last;

        if (last - first >= (size_t) shortestEndRun
            && std::all_of (byEnd.begin() + (std::ptrdiff_t) first, byEnd.begin() + (std::ptrdiff_t) last, handable))
        {
            EndRunInfo run { first, last, byEnd[first].firstListed, byEnd[first].lastListed };

            for (auto i = first; i < last; ++i)
            {
                run.latestFirstListed = juce::jmax (run.latestFirstListed, byEnd[i].firstListed);
                run.earliestLastListed = juce::jmin (run.earliestLastListed, byEnd[i].lastListed);
                startsOfRun[i] = byEnd[i].start;
            }

            std::sort (startsOfRun.begin() + (std::ptrdiff_t) first, startsOfRun.begin() + (std::ptrdiff_t) last);
            packRun (run, filterUsers);
            pairRun (run);
            endRunAt[first] = (int) endRuns.size();
            endRuns.push_back (run);
        }

        first = last;
    }
}

void ClipWindowIndex::pairRun (EndRunInfo& run)
{
    const auto* notes = runNotes.data() + run.firstNote;
    const auto count = (int) (run.last - run.first);
    std::vector<int> order ((size_t) count);

    for (int i = 0; i < count; ++i)
        order[(size_t) i] = i;

    const auto channelOf = [notes] (int i) { return notes[i].noteOffStatus & 0x0f; };

    std::stable_sort (order.begin(), order.end(), [&] (int a, int b)
    {
        return channelOf (a) != channelOf (b) ? channelOf (a) < channelOf (b) : notes[a].noteNumber < notes[b].noteNumber;
    });

    run.firstPair = runPairs.size();

    for (size_t i = 0; i < order.size();)
    {
        const auto first = order[i];
        RunPair pair { channelOf (first), notes[first].noteNumber, runPairNotes.size(), 0 };

        for (; i < order.size() && channelOf (order[i]) == pair.channel && notes[order[i]].noteNumber == pair.noteNumber; ++i)
            runPairNotes.push_back ({ notes[order[i]].position, order[i] });

        pair.last = runPairNotes.size();
        runPairs.push_back (pair);
    }

    run.lastPair = runPairs.size();
    runChosen.resize (juce::jmax (runChosen.size(), (size_t) count / 64 + 1), 0);
}

void ClipWindowIndex::packRun (EndRunInfo& run, const std::unordered_map<const TrackFilterProperties*, int>& filterUsers)
{
    run.firstNote = runNotes.size();
    run.firstFilter = runFilters.size();

    for (auto i = run.first; i < run.last; ++i)
    {
        const auto& n = byEnd[i].note;
        const auto users = n.filter != nullptr ? filterUsers.find (n.filter) : filterUsers.end();
        const auto ownFilter = users != filterUsers.end() && users->second == 1;
        runNotes.push_back ({ byEnd[i].start, n.filter, n.position, n.noteNumber, n.trackIndex, n.sentChannel,
                              n.noteOffBytes[0], n.noteOffBytes[2], ownFilter });

        if (n.filter == nullptr || ownFilter)
            continue;

        auto entry = std::find_if (runFilters.begin() + (std::ptrdiff_t) run.firstFilter, runFilters.end(),
                                   [&n] (const RunFilter& f) { return f.filter == n.filter; });

        if (entry == runFilters.end())
        {
            runFilters.push_back ({ n.filter, n.trackIndex, 0, false, n.noteNumber, n.noteNumber });
            entry = runFilters.end() - 1;
        }

        if (juce::isPositiveAndBelow (n.sentChannel - 1, 16))
            entry->channels |= 1u << (n.sentChannel - 1);
        else
            entry->channelOutOfRange = true;

        entry->lowestNote = juce::jmin (entry->lowestNote, n.noteNumber);
        entry->highestNote = juce::jmax (entry->highestNote, n.noteNumber);
    }

    run.lastFilter = runFilters.size();
}

void ClipWindowIndex::sortBucketsByEnd()
{
    // byEnd holds every listed note whose end is a number, by ascending end:
    // taken from its end, each note goes to the buckets that list it in turn,
    // so every bucket's list comes out by descending end without a sort.
    cutOrderStarts.assign ((size_t) numBuckets + 1, 0);

    for (const auto& span : byEnd)
        if (span.firstListed >= 0)
            for (auto k = span.firstListed; k <= span.lastListed; ++k)
                ++cutOrderStarts[(size_t) k + 1];

    for (size_t k = 1; k < cutOrderStarts.size(); ++k)
        cutOrderStarts[k] += cutOrderStarts[k - 1];

    cutOrder.assign (cutOrderStarts.back(), 0);
    std::vector<size_t> filled (cutOrderStarts.begin(), cutOrderStarts.end() - 1);

    for (auto span = byEnd.rbegin(); span != byEnd.rend(); ++span)
        if (span->firstListed >= 0)
            for (auto k = span->firstListed; k <= span->lastListed; ++k)
                cutOrder[filled[(size_t) k]++] = span->note.position;
}

bool ClipWindowIndex::handsOverWhole (const EndRunInfo& run, const Window& window, double startsBefore) const noexcept
{
    const auto end = endKeys[run.first];

    // Every note of the run listed in the window's first bucket, and clipped
    // to its own end.
    if (! (window.start <= window.end)
        || run.latestFirstListed > window.fromBucket || run.earliestLastListed < window.fromBucket
        || ! (window.loopStart < end && end <= window.loopEnd))
        return false;

    // The notes that do not start in the window: the latest of their clipped
    // starts must lie before startsBefore.
    const auto firstStart = startsOfRun.begin() + (std::ptrdiff_t) run.first;
    const auto inside = std::lower_bound (firstStart, startsOfRun.begin() + (std::ptrdiff_t) run.last, window.start);

    if (inside == firstStart)
        return false;

    return juce::jmax (*(inside - 1), window.loopStart) < startsBefore;
}

RenderNote ClipWindowIndex::renderNoteOf (const Note& note, int position)
{
    RenderNote r;
    r.filter = note.filterProperties.get();
    r.properties = note.properties.get();
    r.ticksPerQuarterNote = note.properties != nullptr ? (double) note.properties->ticksPerQuarterNote : 0.0;
    r.position = position;
    r.noteNumber = note.noteNumber;
    r.sentChannel = note.sentChannel();
    r.trackIndex = r.filter != nullptr ? r.filter->trackIndex : 0;

    const auto isShortNoteMessage = [] (const TrackMidiMessage& m)
    {
        const auto type = m.message.getRawData()[0] & 0xf0;
        return m.message.getRawDataSize() == 3 && (type == 0x80 || type == 0x90);
    };

    r.plain = note.properties != nullptr
           && isShortNoteMessage (note.noteOn) && isShortNoteMessage (note.noteOff)
           && note.noteOn.filterProperties == note.filterProperties && note.noteOff.filterProperties == note.filterProperties
           && note.noteOn.properties == note.properties && note.noteOff.properties == note.properties;

    // Held by the note and its two messages alone (more holders only make
    // the note take the general way).
    r.ownFilter = r.plain && r.filter != nullptr && note.filterProperties.use_count() == 3;

    if (r.plain)
    {
        std::memcpy (r.noteOnBytes, note.noteOn.message.getRawData(), 3);
        std::memcpy (r.noteOffBytes, note.noteOff.message.getRawData(), 3);
    }

    return r;
}

bool ClipWindowIndex::listsExactlyAsRunDoes (std::vector<Span>& spans) const noexcept
{
    if (numBuckets == 0)
        return true;

    if (! (bucketBeats > 0.0) || ! std::isfinite (bucketBeats))
        return false;

    // Each bucket ascending, each note in one run of buckets...
    for (int k = 0; k < numBuckets; ++k)
    {
        auto previous = -1;

        for (const auto p : clip.buckets[k])
        {
            if (p <= previous || p >= numNotes)
                return false;

            previous = p;
            auto& span = spans[(size_t) p];

            if (span.firstListed < 0)
                span.firstListed = span.lastListed = k;
            else if (span.lastListed == k - 1)
                span.lastListed = k;
            else
                return false;
        }
    }

    // ... and that run the buckets its start and end fall in, as the clip's
    // own index puts it.
    for (const auto& span : spans)
    {
        const auto first = std::floor (span.start / bucketBeats);
        const auto last = std::floor (span.end / bucketBeats);
        auto from = -1, to = -1;

        if (last >= first && first < (double) numBuckets && last >= 0.0)
        {
            from = (int) juce::jmax (0.0, first);
            to = (int) juce::jmin ((double) numBuckets - 1.0, last);
        }

        if (span.firstListed != from || span.lastListed != to)
            return false;
    }

    return true;
}

void ClipWindowIndex::sortBy (bool byStartBeats, const std::vector<Span>& spans, std::vector<Span>& sorted,
                              std::vector<double>& keys)
{
    const auto keyOf = [byStartBeats] (const Span& span) { return byStartBeats ? span.start : span.end; };

    // A note whose key is not a number lies in no window by it.
    sorted.clear();

    for (const auto& span : spans)
        if (! std::isnan (keyOf (span)))
            sorted.push_back (span);

    std::stable_sort (sorted.begin(), sorted.end(), [&keyOf] (const Span& a, const Span& b) { return keyOf (a) < keyOf (b); });

    keys.clear();
    keys.reserve (sorted.size());

    for (const auto& span : sorted)
        keys.push_back (keyOf (span));
}

//==============================================================================
// These two must agree with the bucket scan of IndexedNoteSequence, which
// finds the same notes.
bool ClipWindowIndex::clipToRange (double s, double e, double c, double d, double& clippedStart, double& clippedEnd) noexcept
{
    if (c < s && e < d)                 { clippedStart = s; clippedEnd = e; return true; }
    if (s <= c && c < e && e <= d)      { clippedStart = c; clippedEnd = e; return true; }
    if (c <= s && s < d && d <= e)      { clippedStart = s; clippedEnd = d; return true; }
    if (s < c && d < e)                 { clippedStart = c; clippedEnd = d; return true; }
    return false;
}

bool ClipWindowIndex::startsOrEndsInWindow (double start, double end, double windowStart, double windowEnd) noexcept
{
    const auto h = juce::jmax (windowStart, windowEnd);
    const auto startInside = start != windowEnd && (start == h || (windowStart <= start && start < h));
    const auto endInside = end == h || (windowStart <= end && end < h);
    return startInside || endInside;
}

int ClipWindowIndex::bucketOf (double beats) const noexcept
{
    const auto bucket = std::floor (beats / bucketBeats);

    if (std::isnan (bucket))
        return -1;

    return (int) juce::jlimit (-1.0e9, 1.0e9, bucket);
}

//==============================================================================
bool ClipWindowIndex::find (double windowStart, double windowEnd, double loopStart, double loopEnd, std::vector<Found>& found,
                            double startsBefore, EndRun* endRun, Ordering ordering)
{
    if (endRun != nullptr)
        *endRun = {};

    const auto firstBucket = bucketOf (windowStart);
    const auto lastBucket = bucketOf (windowEnd);

    // The window's bucket range as the clip's bucket scan takes it.
    if (lastBucket < firstBucket || (firstBucket < 0 && lastBucket < 0) || numBuckets == 0)
        return true;

    const auto from = juce::jlimit (0, numBuckets - 1, firstBucket);
    const auto to = juce::jmax (from, juce::jmin (lastBucket, numBuckets - 1));
    const Window window { windowStart, windowEnd, loopStart, loopEnd, from, to };

    if (! exact)
    {
        findByBucketWalk (window, found);
        return true;
    }

    // Nothing lies in a window whose bounds are not numbers.
    if (std::isnan (windowStart) || std::isnan (windowEnd))
        return true;

    hits.clear();
    firstBucketHits = 0;
    const auto foundBefore = found.size();
    unsortedFound = ordering == Ordering::unsortedWithKeys ? &found : nullptr;

    // A found note's clipped start or end lies in the window: its own start or
    // end, or the loop start or end where the loop cuts it. Each note is
    // looked at once: every step skips what an earlier one covered.
    const auto low = juce::jmin (windowStart, windowEnd);
    const auto high = juce::jmax (windowStart, windowEnd);
    const auto inside = [low, high] (double beats) { return low <= beats && beats <= high; };

    for (auto i = (size_t) (std::lower_bound (startKeys.begin(), startKeys.end(), low) - startKeys.begin());
         i < startKeys.size() && startKeys[i] <= high; ++i)
        consider (byStart[i], window);

    for (auto i = (size_t) (std::lower_bound (endKeys.begin(), endKeys.end(), low) - endKeys.begin());
         i < endKeys.size() && endKeys[i] <= high; ++i)
    {
        // One run at most is handed over, so that it follows on one list.
        if (endRun != nullptr && endRun->isEmpty() && endRunAt[i] >= 0)
        {
            const auto& run = endRuns[(size_t) endRunAt[i]];

            if (handsOverWhole (run, window, startsBefore))
            {
                *endRun = { runNotes.data() + run.firstNote, runNotes.data() + run.firstNote + (run.last - run.first),
                            runFilters.data() + run.firstFilter, runFilters.data() + run.lastFilter,
                            endKeys[i], low, high, 0 };
                endRun->firstPair = runPairs.data() + run.firstPair;
                endRun->lastPair = runPairs.data() + run.lastPair;
                endRun->pairNotes = runPairNotes.data();
                endRun->chosen = runChosen.data();
                i = run.last - 1;
                continue;
            }
        }

        if (! inside (byEnd[i].start))
            consider (byEnd[i], window);
    }

    // A note cut by the loop start has it as clipped start, and it is listed
    // in the bucket of that cut (or, beyond the window's buckets, in the
    // nearest of them); the same for the loop end and the clipped end.
    const auto cutsStart = inside (loopStart);
    const auto startBucket = juce::jlimit (from, to, bucketOf (loopStart));

    if (cutsStart)
        considerCutNotes (startBucket, low, high, [loopStart] (double s, double e) { return s <= loopStart && loopStart < e; },
                          window);

    if (inside (loopEnd))
        considerCutNotes (juce::jlimit (from, to, bucketOf (loopEnd)), low, high,
                          [cutsStart, loopStart, loopEnd] (double s, double e)
                          {
                              // ... unless the loop start's step took it already.
                              return s < loopEnd && loopEnd <= e && ! (cutsStart && s <= loopStart && loopStart < e);
                          },
                          window);

    // A handed-over run fits in by the index of its followers among the
    // found notes, so those are sorted after all.
    if (unsortedFound != nullptr)
    {
        unsortedFound = nullptr;

        if (endRun == nullptr || endRun->isEmpty())
            return false;

        for (auto i = foundBefore; i < found.size(); ++i)
            hits.push_back ({ found[i].order, found[i].note, found[i].start, found[i].end });

        found.resize (foundBefore);
    }

    appendHitsInOrder (found);

    if (endRun != nullptr)
        endRun->followers = foundBefore + firstBucketHits;

    return true;
}

template <typename Cut>
void ClipWindowIndex::considerCutNotes (int bucket, double low, double high, Cut isCut, const Window& window) noexcept
{
    // Only a note that ends after the window can be cut by a loop end in it
    // without being looked at already.
    for (auto i = cutOrderStarts[(size_t) bucket]; i < cutOrderStarts[(size_t) bucket + 1]; ++i)
    {
        const auto p = cutOrder[i];
        const auto start = positionStarts[(size_t) p];
        const auto end = positionEnds[(size_t) p];

        if (! (end > high))
            break;

        // What starts or ends in the window was looked at already.
        if ((low <= start && start <= high) || (low <= end && end <= high) || ! isCut (start, end))
            continue;

        // A listed note has a start that is a number, so it is in byStart.
        consider (byStart[(size_t) startSlots[(size_t) p]], window);
    }
}

void ClipWindowIndex::consider (const Span& span, const Window& window) noexcept
{
    // Only the notes listed in the window's buckets are looked at by the scan.
    if (span.firstListed < 0 || span.firstListed > window.toBucket || span.lastListed < window.fromBucket)
        return;

    double start = 0.0, end = 0.0;

    if (! clipToRange (span.start, span.end, window.loopStart, window.loopEnd, start, end)
        || ! startsOrEndsInWindow (start, end, window.start, window.end))
        return;

    // The scan meets a note in the first bucket of the window that lists it,
    // and within a bucket in ascending position.
    const auto rank = (std::uint64_t) (juce::jmax (window.fromBucket, span.firstListed) - window.fromBucket);

    if (rank == 0)
        ++firstBucketHits;

    const auto order = rank * (std::uint64_t) numNotes + (std::uint64_t) span.note.position;

    if (unsortedFound != nullptr)
        unsortedFound->push_back ({ &span.note, start, end, order });
    else
        hits.push_back ({ order, &span.note, start, end });
}

void ClipWindowIndex::appendHitsInOrder (std::vector<Found>& found) noexcept
{
    const auto count = hits.size();
    const auto append = [&found] (const Hit& hit) { found.push_back ({ hit.note, hit.start, hit.end }); };

    if (count <= (size_t) fewHits)
    {
        for (size_t i = 1; i < count; ++i)
            for (auto j = i; j > 0 && hits[j].order < hits[j - 1].order; --j)
                std::swap (hits[j], hits[j - 1]);

        for (const auto& hit : hits)
            append (hit);

        return;
    }

    auto lowest = hits.front().order;
    auto highest = lowest;

    for (const auto& hit : hits)
    {
        lowest = juce::jmin (lowest, hit.order);
        highest = juce::jmax (highest, hit.order);
    }

    // Sorted as keys of eight bytes that carry the hit's index below its
    // order, not as the hits themselves (four times the size); the hits are
    // taken in that order at the end.
    const auto indexBits = bitsFor ((std::uint64_t) count - 1);
    const auto spread = highest - lowest;

    if (indexBits >= 64 || (spread >> (64 - indexBits)) != 0 || ! sortKeysBySpread (lowest, spread, indexBits))
    {
        sortHitsByOrder (highest);

        for (const auto& hit : hits)
            append (hit);

        return;
    }

    const auto indexMask = ((std::uint64_t) 1 << indexBits) - 1;

    for (size_t i = 0; i < count; ++i)
        append (hits[(size_t) (keys[i] & indexMask)]);
}

bool ClipWindowIndex::sortKeysBySpread (std::uint64_t lowest, std::uint64_t spread, int indexBits) noexcept
{
    // One pass spreads the keys over about as many runs as there are hits,
    // by the top bits of their order above the lowest; the runs are then in
    // order, and an insertion sort over the whole puts each run in order at
    // little more than a step per key. Orders bunched into a few runs would
    // make that sort slow: those are left to the radix sort.
    const auto count = hits.size();
    const auto runBits = juce::jlimit (1, maxRunBits, bitsFor ((std::uint64_t) count));
    const auto shift = juce::jmax (0, bitsFor (spread) - runBits);
    const auto runs = (size_t) 1 << runBits;

    std::fill (digitCounts.begin(), digitCounts.begin() + (std::ptrdiff_t) runs, 0);

    for (const auto& hit : hits)
        if (++digitCounts[(size_t) ((hit.order - lowest) >> shift)] > maxRunLength)
            return false;

    auto before = 0;

    for (size_t r = 0; r < runs; ++r)
        before += std::exchange (digitCounts[r], before);

    for (size_t i = 0; i < count; ++i)
    {
        const auto order = hits[i].order - lowest;
        keys[(size_t) digitCounts[(size_t) (order >> shift)]++] = (order << indexBits) | (std::uint64_t) i;
    }

    for (size_t i = 1; i < count; ++i)
    {
        const auto key = keys[i];
        auto j = i;

        for (; j > 0 && keys[j - 1] > key; --j)
            keys[j] = keys[j - 1];

        keys[j] = key;
    }

    return true;
}

void ClipWindowIndex::sortHitsByOrder (std::uint64_t highest) noexcept
{
    const auto count = hits.size();
    constexpr auto digits = (std::uint64_t) 1 << radixBits;
    sortedHits.resize (count);

    for (auto shift = 0; shift < 64 && (highest >> shift) != 0; shift += radixBits)
    {
        std::fill (digitCounts.begin(), digitCounts.begin() + (std::ptrdiff_t) digits, 0);

        for (const auto& hit : hits)
            ++digitCounts[(size_t) ((hit.order >> shift) & (digits - 1))];

        // One digit for all of them: this byte orders nothing.
        if (digitCounts[(size_t) ((hits.front().order >> shift) & (digits - 1))] == (int) count)
            continue;

        auto before = 0;

        for (size_t d = 0; d < digits; ++d)
            before += std::exchange (digitCounts[d], before);

        for (const auto& hit : hits)
            sortedHits[(size_t) digitCounts[(size_t) ((hit.order >> shift) & (digits - 1))]++] = hit;

        std::swap (hits, sortedHits);
    }
}

int ClipWindowIndex::bitsFor (std::uint64_t value) noexcept
{
    int bits = 0;

    while (bits < 64 && (value >> bits) != 0)
        ++bits;

    return bits;
}

void ClipWindowIndex::findByBucketWalk (const Window& window, std::vector<Found>& found)
{
    clip.mergeIndices (bucketOf (window.start), bucketOf (window.end), walked);

    for (const auto p : walked)
    {
        if (! juce::isPositiveAndBelow (p, numNotes))
            continue;

        const auto& span = byPosition[(size_t) p];
        double start = 0.0, end = 0.0;

        if (clipToRange (span.start, span.end, window.loopStart, window.loopEnd, start, end)
            && startsOrEndsInWindow (start, end, window.start, window.end))
            found.push_back ({ &span.note, start, end });
    }
}

} // namespace lm

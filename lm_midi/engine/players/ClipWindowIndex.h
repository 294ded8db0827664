#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "../../model/IndexedNoteSequence.h"
#include "RenderNote.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace lm
{

// Finds the notes of one render window of a loaded clip: exactly the notes
// that IndexedNoteSequence::clampedToLoopNotesInBeatRange finds, clipped to
// the loop, in the same order.
//
// The clip's buckets are an eighth of a beat wide, while a block of 64 samples
// lasts a few thousandths of a beat; in a dense clip one bucket lists tens of
// thousands of notes, and walking them for every block takes longer than the
// block lasts. Here the notes that start or end inside the window come from
// two lists sorted by start and by end, and only a window that holds the loop
// start or end still visits one bucket: the notes cut there. The bucket walk's
// order (a note in the first bucket of the window that lists it, positions
// ascending within a bucket) is restored by sorting what was found, or left
// to the caller as an order key per note when it can order the messages
// instead. The lists
// also carry what a render reads of each note, so that the render does not
// have to look for the notes in memory a second time.
//
// Built on the message thread; find runs on the audio thread and allocates
// nothing while `found` has room for the notes it appends.
class ClipWindowIndex
{
public:
    struct Found
    {
        const RenderNote* note = nullptr;
        double start = 0.0;     // clipped to the loop
        double end = 0.0;

        // Left unsorted, where the note stands in the order of the bucket
        // scan: first bucket of the window that lists it, then position.
        std::uint64_t order = 0;
    };

    // Whether find must put the notes in the bucket scan's order, or may
    // leave them in whatever order it found them (each with its `order`):
    // sorting hundreds of notes costs more than ordering the few messages
    // that fall on each sample after the render.
    enum class Ordering
    {
        sorted,
        unsortedWithKeys
    };

    struct Span
    {
        double start = 0.0;
        double end = 0.0;
        int firstListed = -1;   // the run of buckets that lists the note; -1 for none
        int lastListed = -1;
        RenderNote note;
    };

    // Many notes of a dense clip can end on one beat (at the loop end, every
    // note that would outlast the clip). In a window that only ends them,
    // each of them yields one note-off on one and the same sample, so they
    // need not each be found, sorted and rendered: find can hand such a run
    // over whole. What a render reads of a note of a run, packed:
    // A filter object that no other note of the clip uses holds nothing
    // that another note reads (`ownFilter`): its flags are those of this
    // note's track, channel and note number alone.
    struct RunNote
    {
        double start = 0.0;
        TrackFilterProperties* filter = nullptr;
        int position = 0;
        int noteNumber = 0;
        int trackIndex = 0;
        int sentChannel = 1;
        juce::uint8 noteOffStatus = 0x80;
        juce::uint8 noteOffVelocity = 0;
        bool ownFilter = false;
    };

    // Each filter object the notes of a run share with other notes, with what the filter
    // switches ask of those notes: their track, the channels they are sent on
    // (bit c for channel c + 1) and their lowest and highest note number.
    struct RunFilter
    {
        TrackFilterProperties* filter = nullptr;
        int trackIndex = 0;
        juce::uint32 channels = 0;
        bool channelOutOfRange = false;
        int lowestNote = 0;
        int highestNote = 0;
    };

    // The notes of a run whose note-offs go out on one channel and note
    // number (before transposition): from runPairNotes[first] to [last],
    // ascending. Each with its position beside its index among the run's
    // notes, so that looking for a position reads the pair's entries alone.
    struct RunPairNote
    {
        int position = 0;
        int index = 0;
    };

    struct RunPair
    {
        int channel = 0;
        int noteNumber = 0;
        size_t first = 0, last = 0;
    };

    // A run handed over: its notes are those of [first, last) that do not
    // start in the window ([low, high]); each would have been found with its
    // own start (or the loop start, if later) and `end`, in the first bucket
    // of the window: in ascending position among the found notes before
    // `followers` (an index of `found`), and before every found note from
    // there on.
    struct EndRun
    {
        const RunNote* first = nullptr;
        const RunNote* last = nullptr;
        const RunFilter* firstFilter = nullptr;
        const RunFilter* lastFilter = nullptr;
        double end = 0.0;
        double low = 0.0, high = 0.0;
        size_t followers = 0;

        // The run's notes by channel and note number, and room for a bit per
        // note of the run.
        const RunPair* firstPair = nullptr;
        const RunPair* lastPair = nullptr;
        const RunPairNote* pairNotes = nullptr;
        std::uint64_t* chosen = nullptr;

        bool isEmpty() const noexcept { return first == last; }
        bool startsInWindow (const RunNote& note) const noexcept { return low <= note.start && note.start <= high; }
    };

    // Keeps a reference to the clip, which must outlive the index unchanged.
    explicit ClipWindowIndex (const IndexedNoteSequence& clip);

    // Appends the notes, clipped to [loopStart, loopEnd], whose start or end
    // lies in the window.
    //
    // With endRun given, a run of notes that end together may be left out of
    // `found` and handed over in endRun instead (else endRun is left empty):
    // only when the window's first bucket lists every such note, and only when every such note's clipped
    // start lies before startsBefore, so that none of them starts in the
    // render. The run's notes are all plain notes whose note-off is a note-off.
    //
    // With Ordering::unsortedWithKeys, the notes may be left unsorted when
    // no run is handed over; returns false when it left them so (each with
    // its order key), true when they are in order (their keys not set).
    bool find (double windowStart, double windowEnd, double loopStart, double loopEnd, std::vector<Found>& found,
               double startsBefore = 0.0, EndRun* endRun = nullptr, Ordering ordering = Ordering::sorted);

    static RenderNote renderNoteOf (const Note& note, int position);

    // Fewer notes ending together than this are found one by one.
    static constexpr int shortestEndRun = 256;

private:
    struct Window
    {
        double start, end, loopStart, loopEnd;
        int fromBucket, toBucket;
    };

    // A run of byEnd of one end that find may hand over whole; startsOfRun
    // holds its notes' starts, ascending, at the same indices, and runNotes
    // and runFilters its packed notes and filters from the given offsets.
    struct EndRunInfo
    {
        size_t first = 0, last = 0;
        int latestFirstListed = 0;
        int earliestLastListed = 0;
        size_t firstNote = 0;
        size_t firstFilter = 0, lastFilter = 0;
        size_t firstPair = 0, lastPair = 0;
    };

    struct Hit
    {
        std::uint64_t order;    // first bucket of the window listing it, then position
        const RenderNote* note;
        double start, end;
    };

    static bool clipToRange (double s, double e, double c, double d, double& clippedStart, double& clippedEnd) noexcept;
    static bool startsOrEndsInWindow (double start, double end, double windowStart, double windowEnd) noexcept;

    int bucketOf (double beats) const noexcept;
    bool listsExactlyAsRunDoes (std::vector<Span>& byPosition) const noexcept;
    static void sortBy (bool byStartBeats, const std::vector<Span>& byPosition, std::vector<Span>& sorted, std::vector<double>& keys);

    void consider (const Span& span, const Window& window) noexcept;
    template <typename Cut>
    void considerCutNotes (int bucket, double low, double high, Cut isCut, const Window& window) noexcept;
    void appendHitsInOrder (std::vector<Found>& found) noexcept;
    bool sortKeysBySpread (std::uint64_t lowest, std::uint64_t spread, int indexBits) noexcept;
    void sortHitsByOrder (std::uint64_t highest) noexcept;
    static int bitsFor (std::uint64_t value) noexcept;
    void findByBucketWalk (const Window& window, std::vector<Found>& found);
    void findEndRuns();
    void packRun (EndRunInfo& run, const std::unordered_map<const TrackFilterProperties*, int>& filterUsers);
    void pairRun (EndRunInfo& run);
    void sortBucketsByEnd();
    bool handsOverWhole (const EndRunInfo& run, const Window& window, double startsBefore) const noexcept;

    const IndexedNoteSequence& clip;
    int numNotes = 0;
    int numBuckets = 0;
    double bucketBeats = 0.0;

    // False when the buckets do not list the notes as IndexedNoteSequence::run
    // would; find then walks the buckets like the clip does.
    bool exact = false;

    // The notes sorted by start and by end (a note whose start or end is not a
    // number left out), the sorted values apart for the search, and where each
    // note is in byStart. Only the bucket walk keeps the notes by position.
    std::vector<Span> byStart, byEnd, byPosition;
    std::vector<double> startKeys, endKeys;
    std::vector<int> startSlots;

    // The runs of byEnd that can be handed over whole, and per index of byEnd
    // the run that begins there (-1 for none).
    std::vector<EndRunInfo> endRuns;
    std::vector<int> endRunAt;
    std::vector<double> startsOfRun;
    std::vector<RunNote> runNotes;
    std::vector<RunFilter> runFilters;
    std::vector<RunPair> runPairs;
    std::vector<RunPairNote> runPairNotes;
    std::vector<std::uint64_t> runChosen;

    // Per bucket, from cutOrderStarts[bucket], the notes it lists by
    // descending end (those whose end is not a number left out): a note cut
    // by a loop end in the window ends after the window.
    std::vector<int> cutOrder;
    std::vector<size_t> cutOrderStarts;

    // Start and end by position: a bucket lists its notes by ascending
    // position, so deciding from these which of them were covered already
    // reads memory in order.
    std::vector<double> positionStarts, positionEnds;

    // Scratch of one find. A find that may leave its notes unsorted adds
    // them to unsortedFound straight away.
    std::vector<Found>* unsortedFound = nullptr;
    std::vector<Hit> hits, sortedHits;
    size_t firstBucketHits = 0;
    std::vector<std::uint64_t> keys;
    std::vector<int> digitCounts;
    juce::Array<int> walked;
};

} // namespace lm

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "../model/IndexedNoteSequence.h"
#include "RenderNote.h"

#include <cstdint>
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
// ascending within a bucket) is restored by sorting what was found. The lists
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
    };

    // Keeps a reference to the clip, which must outlive the index unchanged.
    explicit ClipWindowIndex (const IndexedNoteSequence& clip);

    // Appends the notes, clipped to [loopStart, loopEnd], whose start or end
    // lies in the window.
    void find (double windowStart, double windowEnd, double loopStart, double loopEnd, std::vector<Found>& found);

    static RenderNote renderNoteOf (const Note& note, int position);

private:
    struct Window
    {
        double start, end, loopStart, loopEnd;
        int fromBucket, toBucket;
    };

    struct Span
    {
        double start = 0.0;
        double end = 0.0;
        int firstListed = -1;   // the run of buckets that lists the note; -1 for none
        int lastListed = -1;
        RenderNote note;
    };

    struct Hit
    {
        std::uint64_t order;    // first bucket of the window listing it, then position
        const Span* span;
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

    // Start and end by position: a bucket lists its notes by ascending
    // position, so deciding from these which of them were covered already
    // reads memory in order.
    std::vector<double> positionStarts, positionEnds;

    // Scratch of one find.
    std::vector<Hit> hits, sortedHits;
    std::vector<std::uint64_t> keys;
    std::vector<int> digitCounts;
    juce::Array<int> walked;
};

} // namespace lm

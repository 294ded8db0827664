#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "NoteBucketIndex.h"
#include "NoteSequence.h"

namespace lm
{

// A note sequence with an index of equal beat buckets, each listing the notes
// that overlap it, so that cutting a slice or finding the notes of one audio
// block only visits the notes near that range.
class IndexedNoteSequence
{
public:
    IndexedNoteSequence();

    // Shares the source's properties, uses 1/8-beat buckets and builds the index.
    IndexedNoteSequence (const IndexedNoteSequence& other);

    IndexedNoteSequence& operator= (const IndexedNoteSequence& other);
    ~IndexedNoteSequence();

    // Replaces the whole content with the notes, tracks, signatures and length
    // of a parsed MIDI file, and builds the index. The file is only read.
    void fromMidiFile (const juce::MidiFile& file);

    // Rebuilds the buckets from the notes and the clip length.
    void run();

    // The note positions listed in a bucket range, each once, in first-seen order.
    juce::Array<int> mergeIndices (int firstBucket, int lastBucket) const;

    // The same into a caller-owned array (cleared first), which allocates nothing
    // once the array has room for every note of the clip.
    void mergeIndices (int firstBucket, int lastBucket, juce::Array<int>& result) const;

    // The part of the clip between the two positions, moved to start at 0.
    NoteSequence slice (double from, double to) const;

    // Whether slice (from, to) would hold any note. Exact where the buckets
    // are not: a note that starts on `to` or ends on `from` shares a bucket
    // with the range but lies outside it.
    bool holdsNotesIn (double from, double to) const;

    // The notes sounding at a position, each as a new note from 0 to length.
    NoteSequence sliceInstantaneous (double position, double length) const;

    // The notes, clipped to the loop range, whose start or end lies in the window.
    juce::Array<Note> clampedToLoopNotesInBeatRange (double windowStart, double windowEnd,
                                                     double loopStart, double loopEnd) const;

    // The same for the audio thread: fills caller-owned arrays (cleared first)
    // and allocates nothing once both have room for every note of the clip.
    void clampedToLoopNotesInBeatRange (double windowStart, double windowEnd,
                                        double loopStart, double loopEnd,
                                        juce::Array<Note>& result,
                                        juce::Array<int>& candidates) const;

    // Replaces the clip's properties by a copy of the given ones.
    void setGlobalMidiProperties (std::shared_ptr<MidiProperties> newProperties);

    // The index covers at most this many beats of a clip. Clip lengths come from
    // file content, and a tiny file with one huge delta time must not make the
    // index allocate without bound; notes starting after this are not indexed.
    static constexpr double maxIndexedBeats = 65536.0;

    // A hard ceiling on the bucket count too, whatever bucket width an owner sets.
    static constexpr int maxBucketCount = 1 << 21;

    // The most entries the index of an imported file may list (256 MB of
    // positions). Real files list far fewer: the largest of hundreds of
    // thousands of notes list a few million.
    static constexpr std::int64_t maxIndexEntries = std::int64_t (1) << 26;

    NoteSequence sequence;
    double bucketBeats = 0.05;
    NoteBucketIndex buckets;

private:
    int bucketCountFor (double lengthBeats) const;
    int bucketOf (double beats) const;

    // Calls take (note, start, end) for each note that meets the range from
    // `from` to `to`, clipped to it, in candidate order, until take returns false.
    template <typename Take>
    void forEachNoteIn (double from, double to, Take&& take) const;
    NoteBucketIndex::Run runOf (const Note& note, int bucketCount) const;

    // Each note's run of buckets, in note order, for an index of count buckets.
    std::vector<NoteBucketIndex::Run> runsOf (int bucketCount) const;

    // How many entries an index of these runs lists.
    static std::int64_t entryCountOf (const std::vector<NoteBucketIndex::Run>& runs);

    JUCE_LEAK_DETECTOR (IndexedNoteSequence)
};

} // namespace lm

#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace lm
{

// The buckets of an indexed note sequence: for each bucket, the positions of
// the notes that overlap it, in ascending order.
//
// A long clip has hundreds of thousands of buckets, so they are not kept as a
// list each: all positions stand in one flat array, bucket after bucket, and
// a bucket is the stretch between two offsets. Building counts the entries
// of every bucket first and then fills them in, so it allocates two arrays of
// exactly the right size. Every note is listed in one unbroken run of
// buckets, which the lookups rely on.
class NoteBucketIndex
{
public:
    // The positions listed in one bucket; valid until the index changes.
    class Bucket
    {
    public:
        Bucket() = default;
        Bucket (const int* first, const int* last) noexcept : from (first), to (last) {}

        const int* begin() const noexcept      { return from; }
        const int* end() const noexcept        { return to; }
        int size() const noexcept              { return (int) (to - from); }
        bool isEmpty() const noexcept          { return from == to; }
        int operator[] (int i) const noexcept  { return from[i]; }

        // The lists are ascending, so a binary search finds a position.
        bool contains (int position) const noexcept { return std::binary_search (from, to, position); }

    private:
        const int* from = nullptr;
        const int* to = nullptr;
    };

    // Walks the buckets in order, so that `for (auto bucket : index)` works.
    class Iterator
    {
    public:
        Iterator (const NoteBucketIndex& i, int k) noexcept : index (&i), bucket (k) {}

        Bucket operator*() const noexcept                     { return (*index)[bucket]; }
        Iterator& operator++() noexcept                       { ++bucket; return *this; }
        bool operator== (const Iterator& other) const noexcept { return bucket == other.bucket; }
        bool operator!= (const Iterator& other) const noexcept { return bucket != other.bucket; }

    private:
        const NoteBucketIndex* index;
        int bucket;
    };

    // The bucket run of one note: buckets first to last, both included.
    // A run with last below first lists the note nowhere.
    struct Run
    {
        int first = 0;
        int last = -1;
    };

    int size() const noexcept       { return offsets.empty() ? 0 : (int) offsets.size() - 1; }
    bool isEmpty() const noexcept   { return size() == 0; }

    Bucket operator[] (int bucket) const noexcept
    {
        jassert (juce::isPositiveAndBelow (bucket, size()));
        const auto* base = positions.data();
        return { base + offsets[(size_t) bucket], base + offsets[(size_t) bucket + 1] };
    }

    Iterator begin() const noexcept { return { *this, 0 }; }
    Iterator end() const noexcept   { return { *this, size() }; }

    // No buckets at all.
    void clear() noexcept;

    // Replaces the index by bucketCount buckets listing the items 0 to
    // runs.size() - 1, item i in the buckets of runs[i]. Parts of a run
    // outside the buckets are dropped.
    void build (int bucketCount, const std::vector<Run>& runs);

    bool operator== (const NoteBucketIndex& other) const;
    bool operator!= (const NoteBucketIndex& other) const { return ! operator== (other); }

private:
    // bucketCount + 1 offsets into positions when there are buckets; none
    // otherwise. 64 bits: a hostile clip can list more than 2^31 entries.
    std::vector<std::int64_t> offsets;
    std::vector<int> positions;
};

} // namespace lm

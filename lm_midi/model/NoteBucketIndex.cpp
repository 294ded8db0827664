#include "NoteBucketIndex.h"

namespace lm
{

void NoteBucketIndex::clear() noexcept
{
    offsets.clear();
    positions.clear();
}

void NoteBucketIndex::build (int bucketCount, const std::vector<Run>& runs)
{
    clear();

    if (bucketCount <= 0)
        return;

    const auto lastBucket = bucketCount - 1;
    const auto itemCount = (int) runs.size();

    // Counting pass: each run adds one at its first bucket and takes one off
    // after its last, so that a running sum gives every bucket's count. They
    // stand one place to the right, where the fill pass wants them.
    offsets.assign ((size_t) bucketCount + 2, 0);

    for (const auto& run : runs)
    {
        const auto first = std::max (run.first, 0);
        const auto last = std::min (run.last, lastBucket);

        if (first <= last)
        {
            ++offsets[(size_t) first + 1];
            --offsets[(size_t) last + 2];
        }
    }

    // Counts to offsets: offsets[k + 1] becomes where bucket k starts.
    std::int64_t count = 0, total = 0;

    for (size_t k = 1; k <= (size_t) bucketCount; ++k)
    {
        count += offsets[k];
        offsets[k] = total;
        total += count;
    }

    offsets.pop_back();
    positions.resize ((size_t) total);

    // Fill pass: offsets[k + 1] is where bucket k's next entry goes, and ends
    // as the end of bucket k, which is where bucket k + 1 starts. Items in
    // order keep every bucket ascending.
    for (int i = 0; i < itemCount; ++i)
    {
        const auto first = std::max (runs[(size_t) i].first, 0);
        const auto last = std::min (runs[(size_t) i].last, lastBucket);

        for (int k = first; k <= last; ++k)
            positions[(size_t) offsets[(size_t) k + 1]++] = i;
    }
}

bool NoteBucketIndex::operator== (const NoteBucketIndex& other) const
{
    return offsets == other.offsets && positions == other.positions;
}

} // namespace lm

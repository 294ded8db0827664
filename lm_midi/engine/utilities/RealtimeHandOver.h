#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>

namespace lm
{

/*  The one way data crosses from the message thread to the audio thread.

    Whatever the audio thread reads that the message thread rebuilds (a
    player's clip, the combined time line's slice ranges, the mapping the input
    filter reads) is never changed in place. The message thread builds a new,
    complete object aside and publishes it; the audio thread picks the newest
    published object up at the start of a block and keeps reading that one
    object for the whole block. So a block sees either the old or the new
    object, never a half-written one, and a rebuild takes effect between
    blocks.

    The audio thread never allocates, frees, locks or waits here: taking over a
    published object is two atomic exchanges, and the object it replaces is
    handed back through a small lock-free queue to the message thread, which
    deletes it (on the next publish, or when collectGarbage() is called from a
    timer). If that queue is full, the audio thread simply keeps its current
    object for another block.

    Threads: publish() and collectGarbage() on the message thread (or any one
    thread that is not the audio thread, never two at once); acquire() on the
    audio thread only. current() may be called on the audio thread after
    acquire() in the same block.
*/
template <typename Object>
class RealtimeHandOver
{
public:
    RealtimeHandOver() = default;

    ~RealtimeHandOver()
    {
        delete pending.exchange (nullptr);
        delete live.exchange (nullptr);
        collectGarbage();
    }

    // Message thread: hands a complete object over. An object published earlier
    // that the audio thread has not taken yet is replaced and deleted here.
    void publish (std::unique_ptr<Object> object)
    {
        collectGarbage();
        delete pending.exchange (object.release(), std::memory_order_acq_rel);
    }

    // Audio thread, at the start of a block: takes the newest published object
    // over, if any, and returns the object to read for this block (or null
    // before anything was published).
    Object* acquire() noexcept
    {
        if (pending.load (std::memory_order_acquire) != nullptr && retired.getFreeSpace() > 0)
        {
            if (auto* next = pending.exchange (nullptr, std::memory_order_acq_rel))
            {
                if (auto* previous = live.exchange (next, std::memory_order_acq_rel))
                    retire (previous);
            }
        }

        return live.load (std::memory_order_acquire);
    }

    // Audio thread: the object taken by the last acquire().
    Object* current() const noexcept { return live.load (std::memory_order_acquire); }

    // Message thread: deletes the objects the audio thread has let go of.
    void collectGarbage()
    {
        const auto scope = retired.read (retired.getNumReady());

        for (int i = 0; i < scope.blockSize1; ++i)
            delete retiredObjects[(size_t) (scope.startIndex1 + i)];

        for (int i = 0; i < scope.blockSize2; ++i)
            delete retiredObjects[(size_t) (scope.startIndex2 + i)];
    }

    // Message thread: true while a published object waits for the audio thread.
    bool isPending() const noexcept { return pending.load (std::memory_order_acquire) != nullptr; }

private:
    static constexpr int capacity = 16;

    void retire (Object* previous) noexcept
    {
        const auto scope = retired.write (1);

        if (scope.blockSize1 > 0)
            retiredObjects[(size_t) scope.startIndex1] = previous;
        else if (scope.blockSize2 > 0)
            retiredObjects[(size_t) scope.startIndex2] = previous;
    }

    std::atomic<Object*> pending { nullptr };
    std::atomic<Object*> live { nullptr };
    std::array<Object*, capacity> retiredObjects {};
    juce::AbstractFifo retired { capacity };

    JUCE_DECLARE_NON_COPYABLE (RealtimeHandOver)
};

} // namespace lm

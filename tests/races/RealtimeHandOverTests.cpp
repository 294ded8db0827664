/*
 * Tests lm::RealtimeHandOver, which passes objects from a publishing side to an acquiring (audio)
 * side. publish leaves an object pending, acquire takes over the newest pending one and returns
 * it, and current returns the one last acquired. Retired objects wait for collectGarbage. Counted
 * keeps a live count, so the tests can see when an object is deleted. The last test races a
 * publishing thread against an acquiring one.
 */
#include <gtest/gtest.h>

#include "lm_midi/engine/utilities/RealtimeHandOver.h"

#include <thread>
#include <vector>

namespace realtime_hand_over_tests
{

namespace
{

// Adds one to the shared count when built and takes one off when destroyed, so the count tells how
// many objects are still alive; the int must outlive every Counted.
struct Counted
{
    explicit Counted (int v, int& alive) : value (v), liveCount (alive) { ++liveCount; }
    ~Counted() { --liveCount; }

    int value;
    int& liveCount;
};

TEST (RealtimeHandOver, theAudioSideSeesNothingUntilSomethingIsPublished)
{
    lm::RealtimeHandOver<Counted> handOver;
    EXPECT_EQ (handOver.acquire(), nullptr);
    EXPECT_EQ (handOver.current(), nullptr);
}

TEST (RealtimeHandOver, aPublishedObjectIsTakenOverAtTheNextAcquireAndStaysUntilTheNext)
{
    int alive = 0;
    lm::RealtimeHandOver<Counted> handOver;

    handOver.publish (std::make_unique<Counted> (1, alive));
    EXPECT_TRUE (handOver.isPending());
    // publish only makes an object pending; current keeps returning what was last acquired, here
    // nothing.
    EXPECT_EQ (handOver.current(), nullptr);

    ASSERT_NE (handOver.acquire(), nullptr);
    EXPECT_EQ (handOver.current()->value, 1);
    EXPECT_FALSE (handOver.isPending());

    handOver.publish (std::make_unique<Counted> (2, alive));
    // Within a block the audio side keeps reading the object it took.
    EXPECT_EQ (handOver.current()->value, 1);
    EXPECT_EQ (handOver.acquire()->value, 2);
}

TEST (RealtimeHandOver, replacedObjectsAreDeletedOnTheMessageSideNotWhenTheAudioSideLetsGo)
{
    int alive = 0;
    {
        lm::RealtimeHandOver<Counted> handOver;
        handOver.publish (std::make_unique<Counted> (1, alive));
        handOver.acquire();
        handOver.publish (std::make_unique<Counted> (2, alive));
        handOver.acquire();

        // The first object was retired by the audio side but is still alive.
        EXPECT_EQ (alive, 2);
        // The retired object is deleted here, on the calling side, not inside acquire.
        handOver.collectGarbage();
        EXPECT_EQ (alive, 1);
    }
    // Destroying the hand-over deletes the object still current.
    EXPECT_EQ (alive, 0);
}

TEST (RealtimeHandOver, anObjectPublishedTwiceBeforeABlockOnlyDeliversTheNewest)
{
    int alive = 0;
    lm::RealtimeHandOver<Counted> handOver;
    handOver.publish (std::make_unique<Counted> (1, alive));
    handOver.publish (std::make_unique<Counted> (2, alive));
    // The first object, never acquired, is already deleted by the second publish.
    EXPECT_EQ (alive, 1);
    EXPECT_EQ (handOver.acquire()->value, 2);
}

TEST (RealtimeHandOver, survivesAWriterAndAReaderRacing)
{
    std::atomic<bool> stop { false };
    lm::RealtimeHandOver<std::vector<int>> handOver;
    handOver.publish (std::make_unique<std::vector<int>> (64, 0));

    std::thread audio ([&]
    {
        while (! stop.load())
        {
            if (auto* v = handOver.acquire())
            {
                // Every element must equal the first, so a vector read half-replaced would fail
                // here.
                const int first = v->front();
                for (auto x : *v)
                    ASSERT_EQ (x, first);
            }
        }
    });

    for (int i = 1; i < 2000; ++i)
    {
        handOver.publish (std::make_unique<std::vector<int>> (64, i));
        if (i % 7 == 0)
            std::this_thread::yield();
    }

    stop = true;
    audio.join();
}

} // namespace

} // namespace realtime_hand_over_tests

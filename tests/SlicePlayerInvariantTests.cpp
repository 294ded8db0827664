// Long-run properties of the slice player: per channel and note its output
// alternates note-on and note-off, every note it sends is closed, every event
// lies inside its block, and its blocks never allocate.
//
// The allocation count comes from replacing the global allocation functions
// of this test program: operator new and delete everywhere, and, with glibc
// and no address or thread sanitizer (which own malloc themselves), malloc, calloc, realloc
// and free as well, since juce::Array and juce::MidiBuffer grow through
// malloc. They count only while the flag of the calling thread is set, which
// these tests set around processBlock calls alone.
#include "SlicePlayerTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace slice_player_invariant_tests
{

namespace
{

thread_local bool countingAllocations = false;
std::atomic<int> allocationCount { 0 };

void noteAllocation() noexcept
{
    if (countingAllocations)
        allocationCount.fetch_add (1, std::memory_order_relaxed);
}

void* allocate (std::size_t size)
{
    noteAllocation();

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    if (p != nullptr)
        noteAllocation();

    std::free (p);
}

} // namespace

} // namespace slice_player_invariant_tests

void* operator new (std::size_t size) { return slice_player_invariant_tests::allocate (size); }
void* operator new[] (std::size_t size) { return slice_player_invariant_tests::allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { slice_player_invariant_tests::noteAllocation(); return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { slice_player_invariant_tests::noteAllocation(); return std::malloc (size == 0 ? 1 : size); }
void operator delete (void* p) noexcept { slice_player_invariant_tests::release (p); }
void operator delete[] (void* p) noexcept { slice_player_invariant_tests::release (p); }
void operator delete (void* p, std::size_t) noexcept { slice_player_invariant_tests::release (p); }
void operator delete[] (void* p, std::size_t) noexcept { slice_player_invariant_tests::release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { slice_player_invariant_tests::release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { slice_player_invariant_tests::release (p); }

#if defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer)
  #define MORVIX_TEST_ASAN 1
 #endif
#endif

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define MORVIX_TEST_ASAN 1
#endif

#if defined (__GLIBC__) && ! defined (MORVIX_TEST_ASAN)
 #define MORVIX_TEST_COUNTS_MALLOC 1

extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size)
{
    slice_player_invariant_tests::noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    slice_player_invariant_tests::noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    slice_player_invariant_tests::noteAllocation();
    return __libc_realloc (p, size);
}

void free (void* p)
{
    if (p != nullptr)
        slice_player_invariant_tests::noteAllocation();

    __libc_free (p);
}
}
#endif

namespace slice_player_invariant_tests
{

using namespace player_test;

namespace
{

// Runs blocks the way the engine does, counting what the audio side allocates.
void processCounted (lm::MidiSampler& sampler)
{
    countingAllocations = true;
    sampler.processBlock();
    countingAllocations = false;
}

// Clips whose notes stress the edges: a note shorter than a sample, a note
// across the slice end, notes on other channels and tracks, overlapping pitches.
std::vector<ClipNote> clipA()
{
    auto notes = beatMarkers();
    notes.push_back ({ 90, 9.0 - 1.0 / 24000.0, 9.25 });
    notes.push_back ({ 91, 8.25, 8.25 });
    notes.push_back ({ 92, 3.5, 4.75, 2 });
    notes.push_back ({ 68, 8.25, 8.75, 1, 40 });
    notes.push_back ({ 70, 1.0, 13.0, 3, 80, 1 });
    return notes;
}

std::vector<ClipNote> clipB()
{
    std::vector<ClipNote> notes;

    for (int k = 0; k < 32; ++k)
        notes.push_back ({ 40 + (k % 7), k * 0.5, k * 0.5 + 0.75, 1 + (k % 3) });

    return notes;
}

// Notes of one pitch over one another in every way: overlapping, ending
// together, one inside another, starting together, of no length, across the
// slice ends; and one pitch on three channels that summing to channel 1 merges.
std::vector<ClipNote> clipC()
{
    std::vector<ClipNote> notes;

    for (int bar = 0; bar < 4; ++bar)
    {
        const auto t = bar * 4.0;
        notes.push_back ({ 50, t + 0.0, t + 1.0 });
        notes.push_back ({ 50, t + 0.5, t + 1.5 });
        notes.push_back ({ 50, t + 0.75, t + 1.5 });
        notes.push_back ({ 50, t + 2.0, t + 3.5 });
        notes.push_back ({ 50, t + 2.25, t + 2.5 });
        notes.push_back ({ 50, t + 3.0, t + 3.0 });
        notes.push_back ({ 51, t + 1.0, t + 2.0 });
        notes.push_back ({ 51, t + 1.0, t + 3.0 });
        notes.push_back ({ 52, t + 3.75, t + 4.5 });

        for (int channel = 1; channel <= 3; ++channel)
            notes.push_back ({ 53, t + channel * 0.25, t + 1.0 + channel * 0.5, channel });
    }

    return notes;
}

// One random step of a session: keys, releases, flushes, slice changes from
// the message thread, reloads and block sizes.
class RandomSession
{
public:
    RandomSession (Rig& rigToUse, juce::int64 seed) : rig (rigToUse), random (seed) {}

    std::vector<Event> step()
    {
        static constexpr int sizes[] = { 1, 17, 64, 511, 512 };
        static constexpr int keys[] = { 36, 37, 38, 39, 40, 41, 42 };

        const auto n = sizes[random.nextInt (5)];
        std::vector<Input> input;

        for (int i = random.nextInt (4); --i >= 0;)
        {
            const auto sample = random.nextInt (n);
            const auto key = keys[random.nextInt (7)];
            input.push_back (random.nextInt (100) < 55 ? keyDown (sample, key, 1 + random.nextInt (127)) : keyUp (sample, key));
        }

        flushed = random.nextInt (100) < 3;
        rig.sampler.flush = flushed;

        if (random.nextInt (100) < 2)
        {
            clip = (clip + 1) % 3;
            rig.source.setClip (clip == 0 ? clipA() : clip == 1 ? clipB() : clipC(), clip == 1 ? 17.0 : 16.0);
            rig.sampler.player.tryLoadSource();
        }

        if (random.nextInt (100) < 2)
            rig.sampler.player.channelSum = ! rig.sampler.player.channelSum.load();

        if (random.nextInt (100) < 1)
            rig.sampler.player.freeze = ! rig.sampler.player.freeze.load();

        if (random.nextInt (100) < 3)
        {
            auto message = juce::MidiMessage::noteOn (1, keys[random.nextInt (7)], (juce::uint8) 90);
            rig.sampler.updateSlice (message);
        }

        rig.properties.velocityMode = random.nextInt (2);
        rig.prepareBlock (n, input);
        processCounted (rig.sampler);
        return rig.collect (n);
    }

    void releaseEverything()
    {
        rig.prepareBlock (64, releasesOfHeldKeys (rig.sampler));
        processCounted (rig.sampler);
    }

    Rig& rig;
    juce::Random random;
    bool flushed = false;
    int clip = 0;
};

TEST (SlicePlayerInvariants, afterRandomNotesReleasesFlushesAndReloadsNotesAlternateAndAreClosed)
{
    for (juce::int64 seed : { 1, 2, 3 })
    {
        Rig rig;
        rig.source.setClip (clipA(), 16.0);
        rig.sampler.player.tryLoadSource();
        RandomSession session (rig, seed);
        StreamState stream;

        for (int b = 0; b < 4000; ++b)
        {
            const auto soundingBefore = stream.sounding;
            const auto blockStart = rig.now;
            std::set<std::pair<int, int>> closedAtBlockStart;

            for (const auto& e : session.step())
            {
                EXPECT_FALSE (e.type() == 0x90 && e.velocity == 0) << "a note-on of velocity 0: " << e;

                if (e.isNoteOff() && e.sample == blockStart)
                    closedAtBlockStart.insert ({ e.channel(), e.note });

                ASSERT_TRUE (stream.play (e)) << "seed " << seed << ", block " << b << ": " << e;
            }

            // A flush closes, at the block's first sample, everything that was
            // sounding; once no key is held, nothing may sound on.
            if (session.flushed)
            {
                for (const auto& pair : soundingBefore)
                    ASSERT_EQ (closedAtBlockStart.count (pair), 1u) << "seed " << seed << ", block " << b;
            }

            if (rig.sampler.bufferProcessor.heldNotes.isEmpty())
            {
                ASSERT_TRUE (stream.sounding.empty()) << "seed " << seed << ", block " << b;
            }
        }

        session.releaseEverything();

        for (const auto& e : rig.collect (64))
            EXPECT_TRUE (stream.play (e)) << e;

        EXPECT_TRUE (stream.sounding.empty()) << "seed " << seed;
        EXPECT_FALSE (rig.sampler.player.playing);
    }
}

TEST (SlicePlayerInvariants, blocksAllocateNothingAfterPrepareToPlayAndAFirstLoad)
{
    Rig rig;
    rig.source.setClip (clipA(), 16.0);
    rig.sampler.player.tryLoadSource();

    lm::MidiSampler second { rig.properties, [&rig] { return static_cast<lm::MidiSamplerSource*> (&rig.source); } };
    second.prepareToPlay (48000.0, 512);
    second.source = &rig.source;
    second.player.tryLoadSource();

    allocationCount = 0;

    auto twoPlayerBlock = [&] (int n, std::vector<Input> input)
    {
        rig.prepareBlock (n, input);
        processCounted (rig.sampler);
        processCounted (second);
        return rig.collect (n);
    };

    // Starts, retriggers inside one block, wraps, releases, flushes.
    twoPlayerBlock (512, { keyDown (0, 39), keyDown (100, 36), keyDown (300, 39) });

    for (int b = 0; b < 200; ++b)
        twoPlayerBlock (b % 3 == 0 ? 511 : 64, b % 50 == 7 ? std::vector<Input> { keyDown (3, 42), keyUp (40, 42) } : std::vector<Input> {});

    rig.sampler.player.freeze = true;
    rig.sampler.player.channelSum = true;
    rig.sampler.player.transposition = 70;
    twoPlayerBlock (512, { keyDown (0, 37), keyUp (200, 37), keyDown (201, 36) });
    twoPlayerBlock (1, { keyUp (0, 36) });
    rig.sampler.flush = true;
    second.flush = true;
    twoPlayerBlock (512, { keyDown (10, 36) });

    // A reload and a slice from the message thread are taken over between blocks.
    rig.sampler.player.freeze = false;
    rig.source.setClip (clipB(), 17.0);
    rig.sampler.player.tryLoadSource();
    auto select = juce::MidiMessage::noteOn (1, 37, (juce::uint8) 90);
    rig.sampler.updateSlice (select);
    twoPlayerBlock (512, { keyDown (0, 36) });
    twoPlayerBlock (512, {});

    EXPECT_EQ (allocationCount.load(), 0);

    // And a long random session of the same.
    RandomSession session (rig, 7);

    for (int b = 0; b < 3000; ++b)
        session.step();

    EXPECT_EQ (allocationCount.load(), 0);

#if MORVIX_TEST_COUNTS_MALLOC
    // The counter sees malloc: an allocation inside a counted block is caught.
    countingAllocations = true;
    juce::MidiBuffer grown;
    grown.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1), 0);
    countingAllocations = false;
    EXPECT_GT (allocationCount.load(), 0);
#endif
}

} // namespace

} // namespace slice_player_invariant_tests

// This file's own: the files built after it in the same batch must not see them.
#undef MORVIX_TEST_COUNTS_MALLOC
#undef MORVIX_TEST_ASAN

// The audio thread must never allocate or free: a block that reaches the heap
// can wait on the allocator's lock for longer than the block lasts, and
// freeing takes that lock as well. This file replaces the global allocation
// and deallocation functions of its test program with counting ones that count
// only on a thread that asks for it, around the engine's processBlock.
//
// It lives in this program rather than beside the engine's other tests because
// the main test program's allocation functions are already replaced by the
// slice player's tests, and a program can hold only one replacement.
//
// operator new and delete are counted in every build. juce::Array and
// juce::MidiBuffer grow and shrink through malloc, realloc and free, so those
// are counted too, except under a sanitizer, which brings its own allocator
// that must not be bypassed.
#include "PadSourceTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define MORVIX_COUNTS_MALLOC 0
#else
 #define MORVIX_COUNTS_MALLOC 1
#endif

namespace allocation_counter
{
    thread_local bool counting = false;
    std::atomic<int> count { 0 };
    std::atomic<int> frees { 0 };

    inline void note() noexcept
    {
        if (counting)
            count.fetch_add (1);
    }

    inline void noteFree (void* p) noexcept
    {
        if (counting && p != nullptr)
            frees.fetch_add (1);
    }

    inline void reset() noexcept
    {
        count = 0;
        frees = 0;
    }

    struct Scope
    {
        Scope()  { counting = true; }
        ~Scope() { counting = false; }
    };
} // namespace allocation_counter

void* operator new (std::size_t size)
{
    allocation_counter::note();

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    return operator new (size);
}

void operator delete (void* p) noexcept               { allocation_counter::noteFree (p); std::free (p); }
void operator delete[] (void* p) noexcept             { allocation_counter::noteFree (p); std::free (p); }
void operator delete (void* p, std::size_t) noexcept   { allocation_counter::noteFree (p); std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { allocation_counter::noteFree (p); std::free (p); }

#if MORVIX_COUNTS_MALLOC
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size)
    {
        allocation_counter::note();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        allocation_counter::note();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        allocation_counter::note();
        return __libc_realloc (p, size);
    }

    void free (void* p)
    {
        allocation_counter::noteFree (p);
        __libc_free (p);
    }
}
#endif

namespace engine_allocation_tests
{

namespace
{

using namespace pad_test;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// Eight beats with two notes on two channels every eighth of a beat: dense,
// yet within the synthesiser's eight voices also when two pads are layered.
// What stealing a voice costs is counted by the synthesiser's own tests.
juce::MidiFile denseFile()
{
    juce::MidiMessageSequence track;

    for (int step = 0; step < 64; ++step)
    {
        const auto start = step * 0.125;

        for (int channel = 1; channel <= 2; ++channel)
        {
            const auto note = 40 + (step * 7 + channel * 5) % 48;
            track.addEvent (stamped (juce::MidiMessage::noteOn (channel, note, (juce::uint8) (60 + step % 60)), start));
            track.addEvent (stamped (juce::MidiMessage::noteOff (channel, note), start + 0.1));
        }
    }

    track.addEvent (stamped (juce::MidiMessage::endOfTrack(), 8.0));
    track.updateMatchedPairs();
    return testing_support::makeMidiFile (fileTicks, { track });
}

// Parameter: whether the engine has an audio output (the instrument build, whose
// synthesiser renders) or not (the MIDI-effect build).
class EngineAllocation : public ::testing::TestWithParam<bool>
{
protected:
    EngineAllocation()
    {
        lm::ProductFolders::setVolumeParents ({});

        using Buses = lm::MidiProcessor::BusesProperties;
        const auto hasAudioOutput = GetParam();
        const auto buses = hasAudioOutput ? Buses().withOutput ("Output", juce::AudioChannelSet::stereo(), true) : Buses();
        engine = std::make_unique<lm::MidiProcessor> ("Morvix2", buses, hasAudioOutput, false);
        engine->properties.sampleRate = sampleRate;
        engine->properties.positionTempo = 120.0;
        engine->prepareToPlay (sampleRate, blockSize);

        folder = testing_support::freshFolder ("allocation-" + currentTestName());
        const auto path = writeMidi (folder.getChildFile ("dense.mid"), denseFile()).getFullPathName();

        for (const auto pad : { 3, 5 })
        {
            engine->combinedSource->padBank.applyMidiPath (pad, path, nullptr);
            engine->combinedSource->padBank.getPad (pad)->updateSlicer();
        }

        // Slot 5 joins slot 3's group, so one note plays two pads layered.
        engine->combinedSource->mapping.getSlot (5)->midiTrigger = 3;

        audio.setSize (2, blockSize);
        host.ensureSize (4096);
    }

    ~EngineAllocation() override
    {
        engine.reset();
        lm::ProductFolders::useDefaultVolumeParents();
    }

    void select (int pad)
    {
        engine->setState (pad);
        engine->reloadGlobalAsYouWere();
        engine->updateSampler();
        engine->updateSampler();
    }

    void block (std::initializer_list<std::pair<int, juce::MidiMessage>> input = {}, int n = blockSize)
    {
        host.clear();

        for (const auto& [sample, message] : input)
            host.addEvent (message, sample);

        audio.setSize (2, n, false, false, true);

        {
            const allocation_counter::Scope scope;
            engine->processBlock (audio, host);
        }

        ++blockCount;

        for (const auto event : host)
            if (event.numBytes == 3 && (event.data[0] & 0xf0) == 0x90 && event.data[2] > 0)
                ++notesPlayed;
    }

    void runBlocks (int count)
    {
        for (int i = 0; i < count; ++i)
            block();
    }

    // Keys down and up, retriggers, flushes, previews, control changes and
    // other messages, an empty block: everything a session throws at a block.
    void playSession (int key, int otherKey)
    {
        using M = juce::MidiMessage;

        block();   // the flush of the selection
        block ({ { 10, M::noteOn (1, key, (juce::uint8) 100) }, { 11, M::controllerEvent (1, 1, 64) } });
        runBlocks (400);
        block ({ { 0, M::noteOn (1, otherKey, (juce::uint8) 80) }, { 100, M::noteOn (2, key, (juce::uint8) 90) },
                 { 101, M::pitchWheel (1, 5000) }, { 102, M::midiClock() }, { 200, M::noteOff (1, otherKey) } });
        runBlocks (200);
        block ({}, 0);
        block ({ { 5, M::noteOff (1, key) }, { 6, M::noteOff (2, key) }, { 7, M::allNotesOff (1) } });
        runBlocks (50);

        block ({ { 0, M::noteOn (1, key, (juce::uint8) 100) } });
        runBlocks (100);
        engine->padSampler->flush = true;
        engine->combinedSampler->flush = true;
        block ({ { 30, M::noteOn (1, otherKey, (juce::uint8) 100) } });
        runBlocks (100);

        engine->keyboardState.noteOn (1, key, 0.9f);
        runBlocks (100);
        engine->keyboardState.noteOff (1, key, 0.0f);
        runBlocks (20);

        engine->engineEnabled = false;
        block ({ { 0, M::noteOn (1, 60, (juce::uint8) 100) } });
        block ({ { 0, M::noteOff (1, 60) } });
        engine->engineEnabled = true;
        block ({ { 1, M::noteOff (1, otherKey) } });
        runBlocks (20);
    }

    std::unique_ptr<lm::MidiProcessor> engine;
    juce::File folder;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer host;
    int blockCount = 0;
    int notesPlayed = 0;
};

TEST_P (EngineAllocation, blocksInPadModeNeverAllocate)
{
    select (3);
    allocation_counter::reset();

    playSession (1, 2);

    EXPECT_EQ (allocation_counter::count.load(), 0) << "over " << blockCount << " blocks";
    EXPECT_EQ (allocation_counter::frees.load(), 0) << "over " << blockCount << " blocks";
    EXPECT_GT (notesPlayed, 50) << "the blocks played next to nothing";
}

TEST_P (EngineAllocation, blocksInCombinedModeNeverAllocate)
{
    select (-1);
    allocation_counter::reset();

    playSession (3, 4);

    EXPECT_EQ (allocation_counter::count.load(), 0) << "over " << blockCount << " blocks";
    EXPECT_EQ (allocation_counter::frees.load(), 0) << "over " << blockCount << " blocks";
    EXPECT_GT (notesPlayed, 50) << "the blocks played next to nothing";
}

TEST_P (EngineAllocation, blocksAcrossTicksMappingEditsAndReloadsNeverAllocate)
{
    select (-1);
    allocation_counter::reset();

    for (int round = 0; round < 6; ++round)
    {
        // Message-thread work between blocks is not counted; only the blocks are.
        engine->combinedSource->mapping.getSlot (7)->midiTrigger = round % 2 == 0 ? 3 : 7;
        engine->updateSampler();

        if (round == 3)
        {
            select (3);
            block();   // the flush of the selection
        }

        const auto key = round < 3 ? 3 : 1;
        block ({ { 0, juce::MidiMessage::noteOn (1, key, (juce::uint8) 100) } });
        runBlocks (100);
        block ({ { 0, juce::MidiMessage::noteOff (1, key) } });
    }

    EXPECT_EQ (allocation_counter::count.load(), 0) << "over " << blockCount << " blocks";
    EXPECT_EQ (allocation_counter::frees.load(), 0) << "over " << blockCount << " blocks";
    EXPECT_GT (notesPlayed, 50) << "the blocks played next to nothing";
}

INSTANTIATE_TEST_SUITE_P (Builds, EngineAllocation, ::testing::Values (true, false),
                          [] (const auto& info) { return std::string (info.param ? "withAudioOutput" : "midiEffect"); });

TEST (EngineAllocationCounter, seesAllocationsAndFreesMadeInsideTheScopeOnly)
{
    allocation_counter::reset();
    auto outside = std::make_unique<juce::MidiBuffer>();
    auto freedInside = std::make_unique<juce::MidiBuffer>();
    EXPECT_EQ (allocation_counter::count.load(), 0);

    {
        // Through a volatile pointer, which the compiler cannot drop with the allocation.
        const allocation_counter::Scope scope;
        juce::MidiBuffer* volatile inside = new juce::MidiBuffer();
        delete inside;
    }

    const auto afterNew = allocation_counter::count.load();
    EXPECT_GT (afterNew, 0);

    // What was made before the block and let go of inside it is a free on the
    // audio thread all the same.
    allocation_counter::frees = 0;
    juce::MidiBuffer* volatile madeOutside = freedInside.release();

    {
        const allocation_counter::Scope scope;
        delete madeOutside;
    }

    EXPECT_GT (allocation_counter::frees.load(), 0) << "a delete inside the scope was not seen";

   #if MORVIX_COUNTS_MALLOC
    {
        const allocation_counter::Scope scope;
        outside->addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    }

    EXPECT_GT (allocation_counter::count.load(), afterNew) << "a growing juce::MidiBuffer was not seen";

    // A buffer that held events frees its storage through free() alone.
    allocation_counter::frees = 0;

    {
        const allocation_counter::Scope scope;
        outside.reset();
    }

    EXPECT_GT (allocation_counter::frees.load(), 0) << "a juce::MidiBuffer's storage freed inside the scope was not seen";
   #endif
}

} // namespace

} // namespace engine_allocation_tests

// This file's own: the files built after it in the same batch must not see it.
#undef MORVIX_COUNTS_MALLOC

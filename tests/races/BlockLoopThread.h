#pragma once

// A stand-in for a host's audio thread: plays blocks on a thread of its own
// until stopped, and counts the blocks and any event a block sent back
// outside itself.
#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>
#include <thread>

class BlockLoopThread
{
public:
    // Fills the block's MIDI input, plays the block and returns its length.
    using PlayBlock = std::function<int (juce::Random&, juce::MidiBuffer&)>;

    BlockLoopThread (juce::int64 seed, PlayBlock playToUse) : randomSeed (seed), play (std::move (playToUse)) {}
    ~BlockLoopThread() { stop(); }

    void start() { thread = std::thread ([this] { run(); }); }

    void stop()
    {
        running = false;

        if (thread.joinable())
            thread.join();
    }

    // Lets the blocks see the last changes before stopping.
    void waitForMoreBlocks (int count)
    {
        const auto played = blocksPlayed.load();

        while (blocksPlayed.load() < played + count)
            std::this_thread::yield();
    }

    std::atomic<int> blocksPlayed { 0 };
    std::atomic<int> eventsOutsideTheirBlock { 0 };

private:
    void run()
    {
        juce::Random random (randomSeed);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);

        while (running.load())
        {
            midi.clear();
            const auto length = play (random, midi);

            for (const auto event : midi)
                if (event.samplePosition < 0 || event.samplePosition >= juce::jmax (1, length))
                    ++eventsOutsideTheirBlock;

            ++blocksPlayed;
        }
    }

    juce::int64 randomSeed;
    PlayBlock play;
    std::thread thread;
    std::atomic<bool> running { true };
};

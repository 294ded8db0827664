// What one engine block costs, as a fraction of the real time the block lasts
// (64 samples at 48 kHz: 1.33 ms). A ratio of 1 would use the whole block.
//
//   single pad: one pad holding a 4-beat slice of 200 notes, played in pad mode
//   stress:     120 pads of 2000 notes each, all bound to one trigger note, so
//               one held key plays them layered in combined mode
//   transposed: the stress case with the transposition moved between 0 and
//               12 semitones at every tick of the engine's timer: every note
//               sounding then ends as it was sent, the notes after it move
//
// In both, one key is held over many loops of the slice; the engine's timer is
// stepped between blocks (outside the measurement) as often as it would run.
//
// The worst block of a run is whatever block the machine's other work held up
// longest. So beside it stands the steady worst: at each block position of
// the loop, the fastest of the loops after the first, then the slowest of
// those positions; a block that is slow in every loop (the loop end) shows
// there, a block another process held up once does not.
//
// Usage: EngineBenchmark [single pad loops] [stress loops]   (default 50 and 4
// loops of the 4-beat slice, two seconds each at 120 bpm)

#include "BenchmarkSupport.h"
#include "lm_midi/lm_midi.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;
constexpr double tempo = 120.0;
constexpr int blocksPerTimerTick = 25;   // 33 ms of 1.33 ms blocks
constexpr int defaultSinglePadLoops = 50;
constexpr int defaultStressLoops = 4;

// What the stress case may cost, as a fraction of real time: on average, and
// in its worst block (the loop end).
constexpr double stressMeanTarget = 0.01;
constexpr double stressWorstTarget = 0.2;

// Notes anywhere in 4 beats, up to half a beat long.
constexpr benchmark_support::ClipShape clipShape { 4.0, 0, 0.02, 0.5 };

juce::String write (const juce::File& folder, const juce::String& name, const juce::MidiFile& file)
{
    return benchmark_support::writeMidiFile (folder.getChildFile (name), file).getFullPathName();
}

struct Figures
{
    double mean = 0.0;
    double worst = 0.0;
    double percentile99 = 0.0;
    double steadyWorst = 0.0;
    int steadyWorstPosition = -1;
    int blocks = 0;
    int notesOut = 0;

    // Every event of every block: block, sample position and bytes.
    benchmark_support::Digest output;
};

// Holds `key` for `loops` loops of a 4-beat slice and times every block;
// `beforeTick` runs before every tick of the engine's timer.
Figures holdKey (lm::MidiProcessor& engine, int key, int loops, const std::function<void (int tick)>& beforeTick = {})
{
    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1 << 16);

    const auto blockSeconds = blockSize / sampleRate;
    const auto totalBlocks = (int) (loops * 4.0 * 60.0 / tempo / blockSeconds);

    std::vector<double> ratios;
    ratios.reserve ((size_t) totalBlocks);
    Figures figures;

    for (int i = 0; i < totalBlocks; ++i)
    {
        if (i % blocksPerTimerTick == 0)
        {
            if (beforeTick != nullptr)
                beforeTick (i / blocksPerTimerTick);

            engine.updateSampler();
        }

        midi.clear();

        if (i == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 3);

        audio.clear();

        const auto start = std::chrono::steady_clock::now();
        engine.processBlock (audio, midi);
        const auto elapsed = std::chrono::steady_clock::now() - start;

        ratios.push_back (std::chrono::duration<double> (elapsed).count() / blockSeconds);

        for (const auto event : midi)
        {
            if (event.numBytes == 3 && (event.data[0] & 0xf0) == 0x90 && event.data[2] > 0)
                ++figures.notesOut;

            figures.output.addValue (i);
            figures.output.addValue (event.samplePosition);
            figures.output.addValue (event.numBytes);
            figures.output.add (event.data, (size_t) event.numBytes);
        }
    }

    figures.blocks = (int) ratios.size();

    for (const auto r : ratios)
        figures.mean += r;

    figures.mean /= std::max (1, figures.blocks);
    figures.worst = *std::max_element (ratios.begin(), ratios.end());

    const auto blocksPerLoop = totalBlocks / loops;

    for (int position = 0; loops > 1 && position < blocksPerLoop; ++position)
    {
        auto fastest = ratios[(size_t) (blocksPerLoop + position)];

        for (int loop = 2; loop < loops; ++loop)
            fastest = std::min (fastest, ratios[(size_t) (loop * blocksPerLoop + position)]);

        if (fastest > figures.steadyWorst)
        {
            figures.steadyWorst = fastest;
            figures.steadyWorstPosition = position;
        }
    }

    std::sort (ratios.begin(), ratios.end());
    figures.percentile99 = ratios[(size_t) ((ratios.size() - 1) * 99 / 100)];
    return figures;
}

void print (const char* name, const Figures& f)
{
    std::printf ("%-12s blocks %7d  notes out %8d  mean %.4f  p99 %.4f  worst %.4f  steady worst %.4f (block %d of the loop)"
                 " of real time  output digest %s\n",
                 name, f.blocks, f.notesOut, f.mean, f.percentile99, f.worst, f.steadyWorst, f.steadyWorstPosition,
                 f.output.toString().toRawUTF8());
}

std::unique_ptr<lm::MidiProcessor> makeEngine()
{
    const auto buses = lm::MidiProcessor::BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    auto engine = std::make_unique<lm::MidiProcessor> ("Morvix2", buses, false, false);
    engine->properties.sampleRate = sampleRate;
    engine->properties.positionTempo = tempo;
    engine->prepareToPlay (sampleRate, blockSize);
    return engine;
}

// The selection's flush takes the first block; the first ticks hand the
// players their sources and settings.
void settle (lm::MidiProcessor& engine)
{
    engine.updateSampler();
    engine.updateSampler();

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    engine.processBlock (audio, midi);
}

Figures singlePad (const juce::File& folder, int loops)
{
    auto engine = makeEngine();
    auto& bank = engine->combinedSource->padBank;

    engine->setState (0);
    bank.applyMidiPath (0, write (folder, "single.mid", benchmark_support::randomClip (200, 1, clipShape)), nullptr);
    bank.getPad (0)->updateSlicer();
    engine->reloadGlobalAsYouWere();
    settle (*engine);

    return holdKey (*engine, 1, loops);
}

Figures stress (const juce::File& folder, int loops, bool transposeEveryTick)
{
    constexpr int trigger = 60;
    auto engine = makeEngine();
    auto& source = *engine->combinedSource;

    engine->setState (-1);

    for (int pad = 0; pad < 120; ++pad)
    {
        const auto path = write (folder, "stress" + juce::String (pad) + ".mid", benchmark_support::randomClip (2000, 100 + pad, clipShape));
        source.padBank.applyMidiPath (pad, path, nullptr);
        source.padBank.getPad (pad)->updateSlicer();
        source.mapping.getSlot (pad)->midiTrigger = trigger;
    }

    engine->reloadGlobalAsYouWere();
    settle (*engine);

    if (! transposeEveryTick)
        return holdKey (*engine, trigger, loops);

    return holdKey (*engine, trigger, loops, [&source] (int tick)
    {
        source.singleTransposeSemitones->setValue (tick % 2 == 0 ? 0.0f : 12.0f);
    });
}

} // namespace

int main (int argc, char** argv)
{
    const auto singlePadLoops = argc > 1 ? std::max (1, std::atoi (argv[1])) : defaultSinglePadLoops;
    const auto stressLoops = argc > 2 ? std::max (1, std::atoi (argv[2])) : defaultStressLoops;
    const auto scratch = benchmark_support::redirectFolders ("engine-benchmark-scratch");

    {
        juce::ScopedJuceInitialiser_GUI juce;
        lm::ProductFolders::setVolumeParents ({});

        const auto folder = scratch.getChildFile ("midi");
        folder.createDirectory();

        std::printf ("Engine block cost, %d-sample blocks at %.0f Hz, %.0f bpm; a 4-beat slice loops while one key is held\n",
                     blockSize, sampleRate, tempo);
        print ("single pad", singlePad (folder, singlePadLoops));
        std::fflush (stdout);
        const auto stressed = stress (folder, stressLoops, false);
        print ("stress", stressed);
        std::printf ("stress targets: mean at most %.2f (%s), worst at most %.2f (%s; steady worst %s)\n",
                     stressMeanTarget, stressed.mean <= stressMeanTarget ? "met" : "NOT met",
                     stressWorstTarget, stressed.worst <= stressWorstTarget ? "met" : "NOT met",
                     stressed.steadyWorst <= stressWorstTarget ? "met" : "NOT met");
        std::fflush (stdout);
        print ("transposed", stress (folder, stressLoops, true));
    }

    scratch.deleteRecursively();
    return 0;
}

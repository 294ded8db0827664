// What one engine block costs, as a fraction of the real time the block lasts
// (64 samples at 48 kHz: 1.33 ms). A ratio of 1 would use the whole block.
//
//   single pad: one pad holding a 4-beat slice of 200 notes, played in pad mode
//   stress:     120 pads of 2000 notes each, all bound to one trigger note, so
//               one held key plays them layered in combined mode
//
// In both, one key is held over many loops of the slice; the engine's timer is
// stepped between blocks (outside the measurement) as often as it would run.
//
// Usage: EngineBenchmark [single pad loops] [stress loops]   (default 50 and 2
// loops of the 4-beat slice, two seconds each at 120 bpm)

#include "lm_midi/lm_midi.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;
constexpr double tempo = 120.0;
constexpr int ticksPerBeat = 960;
constexpr int blocksPerTimerTick = 25;   // 33 ms of 1.33 ms blocks
constexpr int defaultSinglePadLoops = 50;
constexpr int defaultStressLoops = 2;

// Keeps the product's settings and temporary files away from the real home.
juce::File redirectFolders()
{
    const auto root = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                          .getParentDirectory()
                          .getChildFile ("engine-benchmark-scratch");
    root.deleteRecursively();

    for (const auto* variable : { "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME", "TMPDIR" })
    {
        const auto folder = root.getChildFile (variable);
        folder.createDirectory();
        ::setenv (variable, folder.getFullPathName().toRawUTF8(), 1);
    }

    return root;
}

// A 4-beat clip of `count` notes of random pitch, channel and length.
juce::MidiFile randomClip (int count, int seed)
{
    juce::Random random (seed);
    juce::MidiMessageSequence track;

    for (int i = 0; i < count; ++i)
    {
        const auto start = random.nextDouble() * 4.0;
        const auto length = 0.02 + random.nextDouble() * 0.5;
        const auto note = 24 + random.nextInt (80);
        const auto channel = 1 + random.nextInt (16);

        auto on = juce::MidiMessage::noteOn (channel, note, (juce::uint8) (1 + random.nextInt (126)));
        auto off = juce::MidiMessage::noteOff (channel, note);
        on.setTimeStamp (start * ticksPerBeat);
        off.setTimeStamp (std::min (start + length, 4.0) * ticksPerBeat);
        track.addEvent (on);
        track.addEvent (off);
    }

    auto end = juce::MidiMessage::endOfTrack();
    end.setTimeStamp (4.0 * ticksPerBeat);
    track.addEvent (end);
    track.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerBeat);
    file.addTrack (track);
    return file;
}

juce::String write (const juce::File& folder, const juce::String& name, const juce::MidiFile& file)
{
    const auto target = folder.getChildFile (name);
    juce::FileOutputStream out (target);
    out.setPosition (0);
    out.truncate();
    file.writeTo (out);
    return target.getFullPathName();
}

struct Figures
{
    double mean = 0.0;
    double worst = 0.0;
    double percentile99 = 0.0;
    int blocks = 0;
    int notesOut = 0;
};

// Holds `key` for `loops` loops of a 4-beat slice and times every block.
Figures holdKey (lm::MidiProcessor& engine, int key, int loops)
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
            engine.updateSampler();

        midi.clear();

        if (i == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 3);

        audio.clear();

        const auto start = std::chrono::steady_clock::now();
        engine.processBlock (audio, midi);
        const auto elapsed = std::chrono::steady_clock::now() - start;

        ratios.push_back (std::chrono::duration<double> (elapsed).count() / blockSeconds);

        for (const auto event : midi)
            if (event.numBytes == 3 && (event.data[0] & 0xf0) == 0x90 && event.data[2] > 0)
                ++figures.notesOut;
    }

    figures.blocks = (int) ratios.size();

    for (const auto r : ratios)
        figures.mean += r;

    figures.mean /= std::max (1, figures.blocks);
    figures.worst = *std::max_element (ratios.begin(), ratios.end());

    std::sort (ratios.begin(), ratios.end());
    figures.percentile99 = ratios[(size_t) ((ratios.size() - 1) * 99 / 100)];
    return figures;
}

void print (const char* name, const Figures& f)
{
    std::printf ("%-12s blocks %7d  notes out %8d  mean %.4f  p99 %.4f  worst %.4f of real time\n",
                 name, f.blocks, f.notesOut, f.mean, f.percentile99, f.worst);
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
    bank.applyMidiPath (0, write (folder, "single.mid", randomClip (200, 1)), nullptr);
    bank.getPad (0)->updateSlicer();
    engine->reloadGlobalAsYouWere();
    settle (*engine);

    return holdKey (*engine, 1, loops);
}

Figures stress (const juce::File& folder, int loops)
{
    constexpr int trigger = 60;
    auto engine = makeEngine();
    auto& source = *engine->combinedSource;

    engine->setState (-1);

    for (int pad = 0; pad < 120; ++pad)
    {
        const auto path = write (folder, "stress" + juce::String (pad) + ".mid", randomClip (2000, 100 + pad));
        source.padBank.applyMidiPath (pad, path, nullptr);
        source.padBank.getPad (pad)->updateSlicer();
        source.mapping.getSlot (pad)->midiTrigger = trigger;
    }

    engine->reloadGlobalAsYouWere();
    settle (*engine);

    return holdKey (*engine, trigger, loops);
}

} // namespace

int main (int argc, char** argv)
{
    const auto singlePadLoops = argc > 1 ? std::max (1, std::atoi (argv[1])) : defaultSinglePadLoops;
    const auto stressLoops = argc > 2 ? std::max (1, std::atoi (argv[2])) : defaultStressLoops;
    const auto scratch = redirectFolders();

    {
        juce::ScopedJuceInitialiser_GUI juce;
        lm::ProductFolders::setVolumeParents ({});

        const auto folder = scratch.getChildFile ("midi");
        folder.createDirectory();

        std::printf ("Engine block cost, %d-sample blocks at %.0f Hz, %.0f bpm; a 4-beat slice loops while one key is held\n",
                     blockSize, sampleRate, tempo);
        print ("single pad", singlePad (folder, singlePadLoops));
        std::fflush (stdout);
        print ("stress", stress (folder, stressLoops));
    }

    scratch.deleteRecursively();
    return 0;
}

// What saving and restoring a full plug-in state costs: all 128 pads hold a
// different MIDI file of about 20 KB each, the host asks for the state chunk
// (getStateInformation) and hands it back (setStateInformation), both on the
// message thread as hosts do. Medians of several runs are printed, with the
// chunk size.
//
// Usage: StateBenchmark [runs] [file bytes]   (default 7 runs, 20000 bytes)

#include "BenchmarkSupport.h"
#include "lm_midi/lm_midi.h"
#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double clipBeats = 32.0;
constexpr int defaultRuns = 7;
constexpr int defaultFileBytes = 20000;

// Notes on a sixteenth grid of the clip, up to about a beat long.
constexpr benchmark_support::ClipShape clipShape { clipBeats, 16, 0.05, 0.9 };

size_t sizeOf (const juce::MidiFile& file)
{
    juce::MemoryOutputStream out;
    file.writeTo (out);
    return out.getDataSize();
}

// A clip whose file comes to about `targetBytes`: the note count is scaled
// from a trial clip of the same kind.
juce::MidiFile clipOfAbout (size_t targetBytes, int seed)
{
    constexpr int trialNotes = 500;
    const auto trialBytes = sizeOf (benchmark_support::randomClip (trialNotes, seed, clipShape));
    const auto notes = std::max (1, (int) ((double) trialNotes * (double) targetBytes / (double) trialBytes));
    return benchmark_support::randomClip (notes, seed, clipShape);
}

template <typename Work>
double millisecondsFor (Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

void printTimes (const char* name, const std::vector<double>& times)
{
    std::printf ("%-34s median %9.2f ms   fastest %9.2f ms   slowest %9.2f ms\n", name, median (times),
                 *std::min_element (times.begin(), times.end()), *std::max_element (times.begin(), times.end()));
}

// Whether a restored instance writes the chunk it was given, and if not,
// where the two first part.
void printComparison (const juce::MemoryBlock& given, const juce::MemoryBlock& written)
{
    if (given == written)
    {
        std::printf ("restored instance writes the same chunk: yes\n");
        return;
    }

    const auto* a = static_cast<const char*> (given.getData());
    const auto* b = static_cast<const char*> (written.getData());
    const auto common = std::min (given.getSize(), written.getSize());
    // The header holds the length, which differs whenever the text does.
    size_t at = std::min (common, (size_t) 8);

    while (at < common && a[at] == b[at])
        ++at;

    const auto from = at > 60 ? at - 60 : 0;
    const auto show = [from] (const char* bytes, size_t size)
    {
        return juce::String::fromUTF8 (bytes + from, (int) (std::min (size, from + 120) - from)).replaceCharacter ('\0', '~');
    };

    std::printf ("restored instance writes the same chunk: no (%zu and %zu bytes, first difference at byte %zu)\n"
                 "  given:   ...%s...\n  written: ...%s...\n",
                 given.getSize(), written.getSize(), at,
                 show (a, given.getSize()).toRawUTF8(), show (b, written.getSize()).toRawUTF8());
}

void run (const juce::File& midiFolder, int runs, size_t fileBytes)
{
    const auto numPads = lm::MidiSampleArray::numPads;
    std::vector<juce::File> files;
    size_t totalFileBytes = 0;

    for (int pad = 0; pad < numPads; ++pad)
    {
        files.push_back (benchmark_support::writeMidiFile (midiFolder.getChildFile ("pad" + juce::String (pad) + ".mid"), clipOfAbout (fileBytes, 1000 + pad)));
        totalFileBytes += (size_t) files.back().getSize();
    }

    MorvixAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    auto& engine = *processor.midiProcessor;
    auto& bank = engine.combinedSource->padBank;

    const auto loadTime = millisecondsFor ([&]
    {
        for (int pad = 0; pad < numPads; ++pad)
        {
            bank.applyMidiPath (pad, files[(size_t) pad].getFullPathName(), nullptr);
            bank.getPad (pad)->updateSlicer();   // the pad's own timer, stepped by hand
        }

        engine.setState (5);
        engine.reloadGlobalAsYouWere();
    });

    std::printf ("%d pads, MIDI files of %.1f KB on average (%.2f MB in all)\n", numPads,
                 (double) totalFileBytes / numPads / 1000.0, (double) totalFileBytes / 1.0e6);
    std::printf ("%-34s %16.2f ms\n", "loading the files into the pads", loadTime);

    juce::MemoryBlock chunk;
    std::vector<double> writes, restores;

    for (int i = 0; i < runs; ++i)
        writes.push_back (millisecondsFor ([&] { processor.getStateInformation (chunk); }));

    std::printf ("state chunk: %zu bytes (%.2f MB), %.2f chunk bytes per MIDI file byte\n", chunk.getSize(),
                 (double) chunk.getSize() / 1.0e6, (double) chunk.getSize() / (double) totalFileBytes);

    for (int i = 0; i < runs; ++i)
        restores.push_back (millisecondsFor ([&] { processor.setStateInformation (chunk.getData(), (int) chunk.getSize()); }));

    printTimes ("getStateInformation", writes);
    printTimes ("setStateInformation", restores);

    MorvixAudioProcessor fresh;
    fresh.setRateAndBufferSizeDetails (sampleRate, blockSize);
    fresh.prepareToPlay (sampleRate, blockSize);
    const auto freshRestore = millisecondsFor ([&] { fresh.setStateInformation (chunk.getData(), (int) chunk.getSize()); });
    std::printf ("%-34s %16.2f ms\n", "setStateInformation, new instance", freshRestore);

    juce::MemoryBlock again;
    fresh.getStateInformation (again);
    printComparison (chunk, again);
}

} // namespace

int main (int argc, char** argv)
{
    const auto runs = argc > 1 ? std::max (1, std::atoi (argv[1])) : defaultRuns;
    const auto fileBytes = (size_t) (argc > 2 ? std::max (100, std::atoi (argv[2])) : defaultFileBytes);
    const auto scratch = benchmark_support::redirectFolders ("state-benchmark-scratch");

    {
        juce::ScopedJuceInitialiser_GUI juce;
        lm::ProductFolders::setVolumeParents ({});

        const auto midiFolder = scratch.getChildFile ("midi");
        midiFolder.createDirectory();

        std::printf ("State chunk cost, %d runs each\n", runs);
        run (midiFolder, runs, fileBytes);
    }

    scratch.deleteRecursively();
    return 0;
}

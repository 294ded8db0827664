// What saving and restoring a full plug-in state costs: all 128 pads hold a
// different MIDI file of about 20 KB each, the host asks for the state chunk
// (getStateInformation) and hands it back (setStateInformation), both on the
// message thread as hosts do. Medians of several runs are printed, with the
// chunk size.
//
// Beside each, its floor, measured in the same run: for the restore, parsing
// the chunk's XML plus juce::MidiFile::readFrom of every MIDI file the pads
// store; for the save, writing the same element tree as XML. The targets are
// ratios to those floors. Digests of the chunk, of the chunk a restored
// instance writes and of the clips its players load show that two builds
// save and restore the same thing.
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
#include <cstring>
#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double clipBeats = 32.0;
constexpr int defaultRuns = 7;
constexpr int defaultFileBytes = 20000;
constexpr double restoreTarget = 2.0;   // of the restore floor
constexpr double saveTarget = 2.0;      // of the save floor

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

void printRatio (const char* name, const std::vector<double>& times, const std::vector<double>& floorTimes, double target)
{
    const auto ratio = median (times) / median (floorTimes);
    std::printf ("%-34s %9.2f x its floor (target at most %.1f x): %s\n", name, ratio, target,
                 ratio <= target ? "met" : "NOT met");
}

// The XML text of a chunk in the binary layout: after the 8-byte header, up
// to the first zero byte.
juce::String chunkText (const juce::MemoryBlock& chunk)
{
    const auto* text = static_cast<const char*> (chunk.getData()) + 8;
    const auto size = chunk.getSize() > 9 ? chunk.getSize() - 9 : 0;
    return juce::String::fromUTF8 (text, (int) strnlen (text, size));
}

// The bytes of every MIDI file a chunk's pads store in their text form.
std::vector<juce::MemoryBlock> storedMidiFiles (const juce::XmlElement& root)
{
    std::vector<juce::MemoryBlock> files;

    for (const auto* preset : root.getChildIterator())
        for (const auto* states : preset->getChildIterator())
            for (const auto* pad : states->getChildIterator())
                for (const auto* kind : { "single", "rhythm", "pitch", "cell" })
                {
                    const auto text = pad->getStringAttribute (juce::String (kind) + "MidiBinaryDataString");
                    const auto size = pad->getIntAttribute (juce::String (kind) + "MidiBinaryDataSize");

                    if (text.isEmpty() || size <= 0)
                        continue;

                    juce::StringArray numbers;
                    numbers.addTokens (text, " ", {});
                    juce::MemoryBlock bytes ((size_t) size);

                    for (int i = 0; i < size && i < numbers.size(); ++i)
                        static_cast<juce::uint8*> (bytes.getData())[i] = (juce::uint8) numbers[i].getIntValue();

                    files.push_back (std::move (bytes));
                }

    return files;
}

// Parsing the chunk's XML and reading every stored MIDI file: what any
// restore of this chunk has to do.
double restoreFloor (const juce::MemoryBlock& chunk, const std::vector<juce::MemoryBlock>& files)
{
    return millisecondsFor ([&]
    {
        const auto root = juce::parseXML (chunkText (chunk));
        int tracks = 0;

        for (const auto& bytes : files)
        {
            juce::MemoryInputStream in (bytes, false);
            juce::MidiFile file;
            file.readFrom (in);
            tracks += file.getNumTracks();
        }

        if (root == nullptr || tracks == 0)
            std::printf ("the floor's chunk did not parse\n");
    });
}

// Writing the element tree the save built as XML, in the chunk's layout.
double saveFloor (const juce::XmlElement& tree)
{
    return millisecondsFor ([&]
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0);
        out.writeInt (0);
        tree.writeTo (out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);
    });
}

void addClip (benchmark_support::Digest& digest, const lm::IndexedNoteSequence& clip)
{
    const auto& sequence = clip.sequence;
    digest.addValue (sequence.properties->lengthBeats);
    digest.addValue (sequence.notes.size());

    for (const auto& note : sequence.notes)
    {
        digest.addValue (note.channel);
        digest.addValue (note.noteNumber);
        digest.addValue (note.velocity);
        digest.addValue (note.startBeats);
        digest.addValue (note.endBeats);

        for (const auto* message : { &note.noteOn.message, &note.noteOff.message })
        {
            digest.addValue (message->getTimeStamp());
            digest.add (message->getRawData(), (size_t) message->getRawDataSize());
        }
    }
}

// What a restored instance's players would play: both loaded clips and the
// combined time line's slice ranges.
juce::String playersDigest (MorvixAudioProcessor& processor)
{
    benchmark_support::Digest digest;
    auto& engine = *processor.midiProcessor;
    addClip (digest, engine.padSampler->player.loadedMidi);
    addClip (digest, engine.combinedSampler->player.loadedMidi);

    for (const auto& range : engine.combinedSource->sliceRanges)
    {
        digest.addValue (range.start);
        digest.addValue (range.end);
    }

    return digest.toString();
}

juce::String digestOf (const juce::MemoryBlock& block)
{
    benchmark_support::Digest digest;
    digest.addBlock (block);
    return digest.toString();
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
    std::vector<double> writes, restores, writeFloors, restoreFloors;

    processor.getStateInformation (chunk);
    const auto tree = juce::parseXML (chunkText (chunk));
    const auto storedFiles = storedMidiFiles (*tree);

    // Each run times the work and its floor side by side, so that a change in
    // the machine's load meets both.
    for (int i = 0; i < runs; ++i)
    {
        writes.push_back (millisecondsFor ([&] { processor.getStateInformation (chunk); }));
        writeFloors.push_back (saveFloor (*tree));
    }

    std::printf ("state chunk: %zu bytes (%.2f MB), %.2f chunk bytes per MIDI file byte; %zu stored MIDI files\n",
                 chunk.getSize(), (double) chunk.getSize() / 1.0e6, (double) chunk.getSize() / (double) totalFileBytes,
                 storedFiles.size());

    for (int i = 0; i < runs; ++i)
    {
        restores.push_back (millisecondsFor ([&] { processor.setStateInformation (chunk.getData(), (int) chunk.getSize()); }));
        restoreFloors.push_back (restoreFloor (chunk, storedFiles));
    }

    printTimes ("getStateInformation", writes);
    printTimes ("  floor: writing the tree as XML", writeFloors);
    printTimes ("setStateInformation", restores);
    printTimes ("  floor: parse XML + readFrom", restoreFloors);

    MorvixAudioProcessor fresh;
    fresh.setRateAndBufferSizeDetails (sampleRate, blockSize);
    fresh.prepareToPlay (sampleRate, blockSize);
    const auto freshRestore = millisecondsFor ([&] { fresh.setStateInformation (chunk.getData(), (int) chunk.getSize()); });
    std::printf ("%-34s %16.2f ms\n", "setStateInformation, new instance", freshRestore);

    printRatio ("getStateInformation", writes, writeFloors, saveTarget);
    printRatio ("setStateInformation", restores, restoreFloors, restoreTarget);

    juce::MemoryBlock again;
    fresh.getStateInformation (again);
    printComparison (chunk, again);

    std::printf ("digest of the chunk:                        %s\n", digestOf (chunk).toRawUTF8());
    std::printf ("digest of the restored instance's chunk:    %s\n", digestOf (again).toRawUTF8());
    std::printf ("digest of the restored players' clips:      %s\n", playersDigest (fresh).toRawUTF8());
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

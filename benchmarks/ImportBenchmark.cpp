// How much the clip import adds to parsing a MIDI file: for the largest files
// of the corpus, the mean time of parsing the bytes alone and of parsing plus
// importing them into an indexed note sequence, their ratio against the
// target, and a digest of each imported clip (notes, messages, properties and
// buckets) so that two builds can be shown to import the same clips.
//
// Usage: ImportBenchmark [repetitions]   (default 200)

#include "BenchmarkSupport.h"
#include "lm_midi/lm_midi.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

// Only the five largest files of the corpus are measured, so a bigger file added to the corpus
// replaces the smallest of them.
constexpr int filesMeasured = 5;
constexpr int defaultRepetitions = 200;
constexpr int warmUpRepetitions = 3;
// A clip meets the target when its import time over its readFrom time is at most this: a 400 us
// parse and a 560 us import give 1.40, met; 640 us would give 1.60, not met.
constexpr double target = 1.5;   // import time over bare readFrom time

// Keeps the compiler from dropping work whose result is otherwise unused.
volatile long long sink = 0;

juce::Array<juce::File> largestMidiFiles (const juce::File& corpus, int count)
{
    // The search goes through every subfolder, and the patterns cover both letter cases of the
    // extensions and .kar files.
    auto files = corpus.findChildFiles (juce::File::findFiles, true, "*.mid;*.midi;*.MID;*.MIDI;*.kar");

    // Sorting largest first lets the truncation below keep the biggest files.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getSize() > b.getSize();
    });

    // When the corpus holds fewer files than count, JUCE's removeRange clamps the range and
    // removes nothing, so every file is kept.
    files.removeRange (count, files.size());
    return files;
}

// The bytes are parsed from memory, so no timing includes reading the disk; the stream reads the
// block in place, and the block outlives it here.
juce::MidiFile parse (const juce::MemoryBlock& bytes)
{
    juce::MidiFile file;
    juce::MemoryInputStream in (bytes, false);
    file.readFrom (in);
    return file;
}

// The digest depends on the order of the calls: properties, tracks, key and time signatures, notes
// with both messages, then the bucket contents.
juce::String digestOf (const lm::IndexedNoteSequence& clip)
{
    benchmark_support::Digest digest;
    const auto& properties = *clip.sequence.properties;

    digest.addValue (properties.fileTicksPerQuarterNote);
    digest.addValue (properties.ticksPerQuarterNote);
    digest.addValue (properties.lengthBeats);

    for (const auto& track : properties.tracks)
    {
        digest.addValue (track.index);
        digest.add (track.name.toRawUTF8(), track.name.getNumBytesAsUTF8());
    }

    for (const auto* list : { &properties.keySignatures, &properties.timeSignatures })
        for (const auto& message : *list)
        {
            digest.addValue (message.getTimeStamp());
            digest.add (message.getRawData(), (size_t) message.getRawDataSize());
        }

    for (const auto& note : clip.sequence.notes)
    {
        digest.addValue (note.channel);
        digest.addValue (note.noteNumber);
        digest.addValue (note.velocity);
        digest.addValue (note.startBeats);
        digest.addValue (note.endBeats);
        digest.addValue (note.filterProperties->trackIndex);
        digest.add (note.filterProperties->trackName.toRawUTF8(), note.filterProperties->trackName.getNumBytesAsUTF8());

        for (const auto* message : { &note.noteOn.message, &note.noteOff.message })
        {
            digest.addValue (message->getTimeStamp());
            digest.add (message->getRawData(), (size_t) message->getRawDataSize());
        }
    }

    digest.addValue (clip.bucketBeats);

    for (const auto& bucket : clip.buckets)
    {
        // Each bucket's size goes in before its positions, so a position moved from one bucket to
        // the next changes the digest.
        digest.addValue (bucket.size());

        for (const auto position : bucket)
            digest.addValue (position);
    }

    return digest.toString();
}

// The three untimed warm-up calls let caches and allocations settle before the clock starts.
template <typename Work>
double meanMicroseconds (int repetitions, Work&& work)
{
    for (int i = 0; i < warmUpRepetitions; ++i)
        work();

    const auto start = std::chrono::steady_clock::now();

    for (int i = 0; i < repetitions; ++i)
        work();

    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The mean is the whole span over the count: 200 repetitions taking 80000 us give 400 us each.
    return std::chrono::duration<double, std::micro> (elapsed).count() / repetitions;
}

void measure (const juce::File& file, const juce::File& corpus, int repetitions)
{
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
    {
        std::printf ("%-44s unreadable\n", file.getRelativePathFrom (corpus).toRawUTF8());
        return;
    }

    // This one import gives the note count, and its clip is reused by the timed loop below; the
    // digest is taken after that loop, from its last import.
    lm::IndexedNoteSequence clip;
    clip.fromMidiFile (parse (bytes));
    const int notes = clip.sequence.notes.size();

    // Writing to the volatile sink keeps the parse from being dropped as unused.
    const double readFromMicros = meanMicroseconds (repetitions, [&]
    {
        sink = sink + parse (bytes).getNumTracks();
    });

    // The import timing includes the parse, so the ratio compares parse plus import with the parse
    // alone.
    const double importMicros = meanMicroseconds (repetitions, [&]
    {
        clip.fromMidiFile (parse (bytes));
        sink = sink + clip.sequence.notes.size();
    });

    // A floor measured as zero gives a ratio of 0, which prints as met.
    const auto ratio = readFromMicros > 0.0 ? importMicros / readFromMicros : 0.0;

    std::printf ("%-44s %9d %7d %12.1f %12.1f %7.2f %-7s %s\n",
                 file.getRelativePathFrom (corpus).toRawUTF8(),
                 (int) bytes.getSize(),
                 notes,
                 readFromMicros,
                 importMicros,
                 ratio,
                 ratio <= target ? "met" : "NOT met",
                 digestOf (clip).toRawUTF8());
}

} // namespace

int main (int argc, char** argv)
{
    // A non-numeric or non-positive argument becomes 1, because atoi returns 0 and max raises it.
    const int repetitions = argc > 1 ? std::max (1, std::atoi (argv[1])) : defaultRepetitions;
    const juce::File corpus (MORVIX_CORPUS_DIR);
    const auto files = largestMidiFiles (corpus, filesMeasured);

    // Returning 1 with no files found lets a calling script see the failure.
    if (files.isEmpty())
    {
        std::printf ("no MIDI files in %s\n", corpus.getFullPathName().toRawUTF8());
        return 1;
    }

    std::printf ("%d repetitions per measurement; import = readFrom + IndexedNoteSequence::fromMidiFile;\n"
                 "floor = readFrom alone; target: import at most %.1f x the floor\n\n",
                 repetitions, target);
    std::printf ("%-44s %9s %7s %12s %12s %7s %-7s %s\n", "file", "bytes", "notes", "readFrom us", "import us", "ratio",
                 "target", "clip digest");

    for (const auto& file : files)
        measure (file, corpus, repetitions);

    return 0;
}

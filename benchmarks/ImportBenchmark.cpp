// How much the clip import adds to parsing a MIDI file: for the largest files
// of the corpus, the mean time of parsing the bytes alone and of parsing plus
// importing them into an indexed note sequence.
//
// Usage: ImportBenchmark [repetitions]   (default 200)

#include "lm_midi/lm_midi.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

constexpr int filesMeasured = 5;
constexpr int defaultRepetitions = 200;
constexpr int warmUpRepetitions = 3;

// Keeps the compiler from dropping work whose result is otherwise unused.
volatile long long sink = 0;

juce::Array<juce::File> largestMidiFiles (const juce::File& corpus, int count)
{
    auto files = corpus.findChildFiles (juce::File::findFiles, true, "*.mid;*.midi;*.MID;*.MIDI;*.kar");

    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getSize() > b.getSize();
    });

    files.removeRange (count, files.size());
    return files;
}

juce::MidiFile parse (const juce::MemoryBlock& bytes)
{
    juce::MidiFile file;
    juce::MemoryInputStream in (bytes, false);
    file.readFrom (in);
    return file;
}

template <typename Work>
double meanMicroseconds (int repetitions, Work&& work)
{
    for (int i = 0; i < warmUpRepetitions; ++i)
        work();

    const auto start = std::chrono::steady_clock::now();

    for (int i = 0; i < repetitions; ++i)
        work();

    const auto elapsed = std::chrono::steady_clock::now() - start;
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

    lm::IndexedNoteSequence clip;
    clip.fromMidiFile (parse (bytes));
    const int notes = clip.sequence.notes.size();

    const double readFromMicros = meanMicroseconds (repetitions, [&]
    {
        sink = sink + parse (bytes).getNumTracks();
    });

    const double importMicros = meanMicroseconds (repetitions, [&]
    {
        clip.fromMidiFile (parse (bytes));
        sink = sink + clip.sequence.notes.size();
    });

    std::printf ("%-44s %9d %7d %12.1f %12.1f %7.2f\n",
                 file.getRelativePathFrom (corpus).toRawUTF8(),
                 (int) bytes.getSize(),
                 notes,
                 readFromMicros,
                 importMicros,
                 readFromMicros > 0.0 ? importMicros / readFromMicros : 0.0);
}

} // namespace

int main (int argc, char** argv)
{
    const int repetitions = argc > 1 ? std::max (1, std::atoi (argv[1])) : defaultRepetitions;
    const juce::File corpus (MORVIX_CORPUS_DIR);
    const auto files = largestMidiFiles (corpus, filesMeasured);

    if (files.isEmpty())
    {
        std::printf ("no MIDI files in %s\n", corpus.getFullPathName().toRawUTF8());
        return 1;
    }

    std::printf ("%d repetitions per measurement; import = readFrom + IndexedNoteSequence::fromMidiFile\n\n",
                 repetitions);
    std::printf ("%-44s %9s %7s %12s %12s %7s\n", "file", "bytes", "notes", "readFrom us", "import us", "ratio");

    for (const auto& file : files)
        measure (file, corpus, repetitions);

    return 0;
}

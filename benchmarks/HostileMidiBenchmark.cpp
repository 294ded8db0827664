// How long MIDI files made to be slow hold the message thread: files built
// here byte by byte, each a shape that once took time quadratic in its size
// somewhere between reading the bytes and the pad playing its first slice,
// at 1 MiB and at the 8 MiB a MIDI file may take. For each it prints the
// time of reading the file (lm::MidiFileReader::read: the bytes parsed and
// every note-on paired with its note-off) and of loading it onto a pad as a
// drop does (the file read, its copy as text and as a temporary file, the
// clip imported, the first slice that holds notes cut and written), with a
// digest of the parsed file (every event and the index of its partner) so
// that two builds can be shown to read the same thing.
//
// Usage: HostileMidiBenchmark [shape] [MiB ...]   (default: every shape at 1 and 8)
// Shapes: dense (a well-formed file, for comparison), unmatched, held, tracks, signatures, interleaved, signedtracks.

#include "BenchmarkSupport.h"
#include "lm_midi/lm_midi.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

using Bytes = std::vector<juce::uint8>;

void append (Bytes& out, std::initializer_list<int> bytes)
{
    for (const auto b : bytes)
        out.push_back ((juce::uint8) b);
}

void appendBigEndian (Bytes& out, juce::uint32 value, int byteCount)
{
    for (int shift = (byteCount - 1) * 8; shift >= 0; shift -= 8)
        out.push_back ((juce::uint8) (value >> shift));
}

// A type 1 file of the given track bodies (events without the chunk header).
Bytes fileOf (int ticksPerQuarter, const std::vector<Bytes>& tracks)
{
    Bytes file;
    append (file, { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1 });
    appendBigEndian (file, (juce::uint32) tracks.size(), 2);
    appendBigEndian (file, (juce::uint32) ticksPerQuarter, 2);

    for (const auto& body : tracks)
    {
        append (file, { 'M', 'T', 'r', 'k' });
        appendBigEndian (file, (juce::uint32) body.size(), 4);
        file.insert (file.end(), body.begin(), body.end());
    }

    return file;
}

constexpr size_t chunkHeader = 8;
constexpr size_t fileHeader = 14;
constexpr int mostTracks = 32767;   // JUCE reads the track count as a signed 16-bit number

// For comparison, a file as real ones are made: notes a tick long, one
// after another.
Bytes denseNotes (size_t size)
{
    Bytes body;
    append (body, { 0, 0x90, 0, 100, 1, 0, 0 });

    for (int i = 1; body.size() + 6 <= size - fileHeader - chunkHeader; ++i)
        append (body, { 0, i % 128, 100, 1, i % 128, 0 });   // running status

    return fileOf (96, { body });
}

// Note-ons and nothing else, a tick apart, cycling through the notes of one
// channel: none is ever ended, each waits for the next of its key.
Bytes unmatchedNoteOns (size_t size)
{
    Bytes body;
    append (body, { 0, 0x90, 0, 100 });

    for (int i = 1; body.size() + 3 <= size - fileHeader - chunkHeader; ++i)
        append (body, { 1, i % 128, 100 });   // running status

    return fileOf (96, { body });
}

// Every key of every channel held from the start to the end, and between
// them a long run of controller changes.
Bytes heldKeys (size_t size)
{
    Bytes ons, offs;

    for (int channel = 0; channel < 16; ++channel)
        for (int note = 0; note < 128; ++note)
        {
            append (ons, { 0, 0x90 | channel, note, 100 });
            append (offs, { 0, 0x80 | channel, note, 0 });
        }

    Bytes body = ons;
    append (body, { 0, 0xb0, 7, 100 });

    while (body.size() + 3 + offs.size() + 4 <= size - fileHeader - chunkHeader)
        append (body, { 0, 7, 100 });   // running status

    append (body, { 1, 0x80, 0, 0 });
    body.insert (body.end(), offs.begin(), offs.end());
    return fileOf (96, { body });
}

// The most tracks a file can have, each a few notes, all at tick 0: a clip of
// no length.
Bytes tracksAtTickZero (size_t size)
{
    const auto perTrack = (size - fileHeader) / mostTracks - chunkHeader;
    Bytes body;
    append (body, { 0, 0x90, 60, 100, 0, 60, 0 });

    while (body.size() + 6 <= perTrack)
        append (body, { 0, 60, 100, 0, 60, 0 });   // running status

    return fileOf (96, std::vector<Bytes> (mostTracks, body));
}

// Two tracks of time signatures a tick apart, over the same ticks.
Bytes interleavedSignatures (size_t size)
{
    Bytes body;

    while (body.size() + 8 <= (size - fileHeader) / 2 - chunkHeader)
        append (body, { 1, 0xff, 0x58, 4, 4, 2, 24, 8 });

    return fileOf (96, { body, body });
}

// Two tracks of short notes over the same few ticks of a fine resolution, so
// that the first slice holds every note of both.
Bytes interleavedNotes (size_t size)
{
    Bytes body;
    append (body, { 0, 0x90, 0, 100, 0, 0, 0 });

    for (int i = 1; body.size() + 6 <= (size - fileHeader) / 2 - chunkHeader; ++i)
        append (body, { i % 512 == 0 ? 1 : 0, i % 128, 100, 0, i % 128, 0 });   // running status

    return fileOf (30000, { body, body });
}

// A track of half the file in time signatures, then the most tracks a file
// can have, each of one note.
Bytes signaturesThenTracks (size_t size)
{
    Bytes note;
    append (note, { 0, 0x90, 60, 100, 1, 60, 0 });
    const auto noteTracks = (size_t) mostTracks - 1;
    const auto signatureBytes = size - fileHeader - chunkHeader - noteTracks * (chunkHeader + note.size());

    Bytes signatures;

    while (signatures.size() + 8 <= signatureBytes)
        append (signatures, { 1, 0xff, 0x58, 4, 4, 2, 24, 8 });

    std::vector<Bytes> tracks (noteTracks + 1, note);
    tracks[0] = signatures;
    return fileOf (96, tracks);
}

struct Shape
{
    const char* name;
    std::function<Bytes (size_t)> make;
};

const std::vector<Shape>& shapes()
{
    static const std::vector<Shape> all {
        { "dense", denseNotes },
        { "unmatched", unmatchedNoteOns },
        { "held", heldKeys },
        { "tracks", tracksAtTickZero },
        { "signatures", interleavedSignatures },
        { "interleaved", interleavedNotes },
        { "signedtracks", signaturesThenTracks },
    };

    return all;
}

// Every event's bytes and stamp and its partner's index, track by track.
juce::String digestOf (const juce::MidiFile& file)
{
    benchmark_support::Digest digest;

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        const auto& track = *file.getTrack (t);
        std::unordered_map<const void*, int> indexOf;

        for (int i = 0; i < track.getNumEvents(); ++i)
            indexOf[track.getEventPointer (i)] = i;

        digest.addValue (track.getNumEvents());

        for (const auto* holder : track)
        {
            const auto partner = indexOf.find (holder->noteOffObject);
            digest.addValue (holder->message.getTimeStamp());
            digest.add (holder->message.getRawData(), (size_t) holder->message.getRawDataSize());
            digest.addValue (partner != indexOf.end() ? partner->second : -1);
        }
    }

    return digest.toString();
}

double secondsOf (const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void measure (const Shape& shape, int mebibytes, const juce::File& folder)
{
    const auto bytes = shape.make ((size_t) mebibytes << 20);
    const auto file = folder.getChildFile (juce::String (shape.name) + "-" + juce::String (mebibytes) + ".mid");
    file.replaceWithData (bytes.data(), bytes.size());

    juce::MidiFile parsed;
    const auto readSeconds = secondsOf ([&] { parsed = lm::MidiFileReader::read (file); });

    int events = 0;

    for (int t = 0; t < parsed.getNumTracks(); ++t)
        events += parsed.getTrack (t)->getNumEvents();

    std::printf ("%-13s %4d MiB %9d bytes %9d events  read %8.3f s  ", shape.name, mebibytes, (int) bytes.size(),
                 events, readSeconds);
    std::fflush (stdout);

    lm::MidiMapping mapping;
    mapping.loadDefault();
    lm::MidiSampleArray bank (mapping);
    int notes = 0;

    const auto padSeconds = secondsOf ([&]
    {
        bank.applyMidiPath (0, file.getFullPathName(), nullptr);
        notes = bank.getPad (0)->getProcessableMidi()->sequence.notes.size();
    });

    std::printf ("pad %8.3f s  %7d slice notes  %s\n", padSeconds, notes, digestOf (parsed).toRawUTF8());
    std::fflush (stdout);
}

} // namespace

int main (int argc, char** argv)
{
    const auto scratch = benchmark_support::redirectFolders ("hostile-midi-benchmark");
    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        const juce::String only = argc > 1 ? argv[1] : "all";
        std::vector<int> sizes;

        for (int i = 2; i < argc; ++i)
            sizes.push_back (std::max (1, std::min (8, std::atoi (argv[i]))));

        if (sizes.empty())
            sizes = { 1, 8 };

        const auto folder = scratch.getChildFile ("files");
        folder.createDirectory();
        std::printf ("read: lm::MidiFileReader::read; pad: a pad loading the file and cutting its first slice\n\n");

        bool any = false;

        for (const auto& shape : shapes())
        {
            if (only != "all" && only != shape.name)
                continue;

            any = true;

            for (const auto mebibytes : sizes)
                measure (shape, mebibytes, folder);
        }

        if (! any)
        {
            std::printf ("no shape named %s\n", only.toRawUTF8());
            result = 1;
        }
    }

    scratch.deleteRecursively();
    return result;
}

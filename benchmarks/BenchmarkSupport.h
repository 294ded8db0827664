#pragma once

// What the benchmark programs share: a scratch home of their own, and random
// clips written as MIDI files.
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace benchmark_support
{

constexpr int ticksPerBeat = 960;

// Points the product's settings, presets and temporary files at a fresh
// scratch folder beside the program, away from the real home, and returns it.
inline juce::File redirectFolders (const char* scratchName)
{
    const auto root = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                          .getParentDirectory()
                          .getChildFile (scratchName);
    root.deleteRecursively();

    for (const auto* variable : { "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME", "TMPDIR" })
    {
        const auto folder = root.getChildFile (variable);
        folder.createDirectory();
        ::setenv (variable, folder.getFullPathName().toRawUTF8(), 1);
    }

    return root;
}

// Where the notes of a random clip start and how long they last, in beats.
struct ClipShape
{
    double beats;
    int startsPerBeat;      // the grid of note starts; 0 for anywhere
    double shortest;
    double longestExtra;    // a note lasts shortest + up to this much
};

// A clip of `count` notes of random pitch, channel, velocity and length; a
// note that would outlast the clip ends with it.
inline juce::MidiFile randomClip (int count, int seed, const ClipShape& shape)
{
    juce::Random random (seed);
    juce::MidiMessageSequence track;

    for (int i = 0; i < count; ++i)
    {
        const auto start = shape.startsPerBeat > 0
                             ? random.nextInt ((int) shape.beats * shape.startsPerBeat) / (double) shape.startsPerBeat
                             : random.nextDouble() * shape.beats;
        const auto length = shape.shortest + random.nextDouble() * shape.longestExtra;
        const auto note = 24 + random.nextInt (80);
        const auto channel = 1 + random.nextInt (16);

        auto on = juce::MidiMessage::noteOn (channel, note, (juce::uint8) (1 + random.nextInt (126)));
        auto off = juce::MidiMessage::noteOff (channel, note);
        on.setTimeStamp (start * ticksPerBeat);
        off.setTimeStamp (std::min (start + length, shape.beats) * ticksPerBeat);
        track.addEvent (on);
        track.addEvent (off);
    }

    auto end = juce::MidiMessage::endOfTrack();
    end.setTimeStamp (shape.beats * ticksPerBeat);
    track.addEvent (end);
    track.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerBeat);
    file.addTrack (track);
    return file;
}

// Writes the file over whatever the target held.
inline juce::File writeMidiFile (const juce::File& target, const juce::MidiFile& file)
{
    juce::FileOutputStream out (target);
    out.setPosition (0);
    out.truncate();
    file.writeTo (out);
    out.flush();
    return target;
}

// A 64-bit FNV-1a digest of what a run produced, printed so that two builds
// can be shown to give the same output byte for byte.
class Digest
{
public:
    void add (const void* data, size_t size) noexcept
    {
        const auto* bytes = static_cast<const unsigned char*> (data);

        for (size_t i = 0; i < size; ++i)
            value = (value ^ bytes[i]) * 0x100000001b3ull;
    }

    template <typename Value>
    void addValue (Value v) noexcept
    {
        add (&v, sizeof (v));
    }

    void addBlock (const juce::MemoryBlock& block) noexcept
    {
        addValue ((std::uint64_t) block.getSize());
        add (block.getData(), block.getSize());
    }

    juce::String toString() const
    {
        char text[17];
        std::snprintf (text, sizeof (text), "%016llx", (unsigned long long) value);
        return text;
    }

private:
    std::uint64_t value = 0xcbf29ce484222325ull;
};

} // namespace benchmark_support

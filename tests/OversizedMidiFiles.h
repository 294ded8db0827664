#pragma once

// MIDI files larger than the plug-in reads (WholeFileReader::maxMidiFileBytes)
// and ones exactly at that size, made in a test's scratch folder. Their bytes
// past a real beginning are a hole (ftruncate): read as zeros, taking no disk,
// so a file of 64 GiB costs nothing until something reads it. And a watch that
// tells whether anything read a file.
#include <gtest/gtest.h>

#include "lm_midi/lm_midi.h"

#include "TestSupport.h"

#include <sys/inotify.h>

#include <set>
#include <string>

namespace oversized_midi
{

constexpr juce::int64 limit = lm::WholeFileReader::maxMidiFileBytes;
constexpr juce::int64 hugeLength = (juce::int64) 64 << 30;

// The file's bytes as JUCE writes them, then a hole up to `length`: a real
// header and track, and zeros after them, as a file a tool grew or a
// damaged disk leaves.
inline juce::File grownTo (const juce::File& target, const juce::MidiFile& midi, juce::int64 length)
{
    const auto bytes = testing_support::bytesOf (midi);
    EXPECT_TRUE (target.replaceWithData (bytes.getData(), bytes.getSize()));
    EXPECT_TRUE (testing_support::setSparseLength (target, length));
    return target;
}

inline juce::File huge (const juce::File& target, const juce::MidiFile& midi)
{
    return grownTo (target, midi, hugeLength);
}

// A MIDI file of `length` bytes that reads as the given file: its tracks,
// then one chunk of a kind no reader knows ("XFIL"), which readers skip, as
// long as the length asks; its content is a hole. Anything that reads the
// file whole reads every byte.
inline juce::File paddedTo (const juce::File& target, const juce::MidiFile& midi, juce::int64 length)
{
    auto bytes = testing_support::bytesOf (midi);
    auto* data = static_cast<juce::uint8*> (bytes.getData());

    // One chunk more than the tracks, so that a reader walks into it.
    const auto chunks = (int) ((data[10] << 8) | data[11]) + 1;
    data[10] = (juce::uint8) (chunks >> 8);
    data[11] = (juce::uint8) (chunks & 0xff);

    const auto padding = length - (juce::int64) bytes.getSize() - 8;
    EXPECT_GE (padding, 0);
    const juce::uint8 header[] = { 'X', 'F', 'I', 'L',
                                   (juce::uint8) (padding >> 24), (juce::uint8) (padding >> 16),
                                   (juce::uint8) (padding >> 8), (juce::uint8) padding };
    bytes.append (header, sizeof (header));

    EXPECT_TRUE (target.replaceWithData (bytes.getData(), bytes.getSize()));
    EXPECT_TRUE (testing_support::setSparseLength (target, length));
    EXPECT_EQ (target.getSize(), length);
    return target;
}

// What was read in a folder (inotify's IN_ACCESS, reported for every read of
// a file in it, through any link), by file name. Opening a file to ask its
// size is no read.
class ReadWatch
{
public:
    explicit ReadWatch (const juce::File& folder) : events (folder, IN_ACCESS)
    {
        EXPECT_TRUE (events.isWatching()) << folder.getFullPathName();
    }

    // The names of the files read since the last call.
    std::set<std::string> namesRead()
    {
        std::set<std::string> names;

        for (const auto& event : events.take())
            names.insert (event.name);

        return names;
    }

private:
    testing_support::FolderEvents events;
};

} // namespace oversized_midi

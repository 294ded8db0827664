#pragma once

// Shared by the tests of both deliverables: a state chunk whose pad 0 holds a
// real MIDI file, a host transport, a block runner that records the output at
// absolute sample positions, and the note-ons a held key must produce, worked
// out from the MIDI file itself rather than from the engine's code.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "TestSupport.h"
#include "plugin/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <set>
#include <tuple>
#include <vector>

namespace corpus_pad
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// A pad's clip keeps its times at 1024 ticks per quarter note.
constexpr juce::int64 clipTicksPerBeat = 1024;

//==============================================================================
using testing_support::Event;
using testing_support::controlChange;

inline std::vector<Event> eventsOf (const juce::MidiBuffer& midi, juce::int64 blockStart)
{
    std::vector<Event> events;

    for (const auto m : midi)
        events.push_back ({ blockStart + m.samplePosition,
                            m.numBytes > 0 ? (int) m.data[0] : 0,
                            m.numBytes > 1 ? (int) m.data[1] : 0,
                            m.numBytes > 2 ? (int) m.data[2] : 0 });

    return events;
}

inline std::vector<Event> noteOnsOf (const std::vector<Event>& events)
{
    std::vector<Event> result;
    std::copy_if (events.begin(), events.end(), std::back_inserter (result), [] (const Event& e) { return e.isNoteOn(); });
    std::sort (result.begin(), result.end());
    return result;
}

// The channel and key of every note a receiver still hears at the end.
inline std::set<std::pair<int, int>> soundingAfter (const std::vector<Event>& events)
{
    std::set<std::pair<int, int>> sounding;

    for (const auto& e : events)
    {
        if (e.isNoteOn())
            sounding.insert ({ e.status & 0x0f, e.data1 });
        else if (e.isNoteOff())
            sounding.erase ({ e.status & 0x0f, e.data1 });
    }

    return sounding;
}

//==============================================================================
// A host's transport, playing at a tempo the test sets, moved on block by block.
class HostTransport : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (samplePosition);
        info.setTimeInSeconds ((double) samplePosition / sampleRate);
        info.setPpqPosition ((double) samplePosition / sampleRate * bpm / 60.0);
        info.setIsPlaying (true);
        return info;
    }

    double bpm = 120.0;
    juce::int64 samplePosition = 0;
};

struct Input
{
    juce::int64 sample;
    juce::MidiMessage message;
};

inline juce::MidiBuffer runBlock (juce::AudioProcessor& processor, const juce::MidiBuffer& input, int numSamples)
{
    const auto channels = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> audio (channels, numSamples);
    audio.clear();
    juce::MidiBuffer midi (input);
    processor.processBlock (audio, midi);
    return midi;
}

// Runs `length` samples in blocks of blockSize with the input at its absolute
// samples (0 is the first sample of the first block); the output comes back at
// absolute samples as well.
inline std::vector<Event> play (juce::AudioProcessor& processor, HostTransport& transport,
                                juce::int64 length, const std::vector<Input>& input)
{
    std::vector<Event> output;

    for (juce::int64 start = 0; start < length; start += blockSize)
    {
        const auto size = (int) juce::jmin ((juce::int64) blockSize, length - start);
        juce::MidiBuffer midi;

        for (const auto& in : input)
            if (in.sample >= start && in.sample < start + size)
                midi.addEvent (in.message, (int) (in.sample - start));

        const auto events = eventsOf (runBlock (processor, midi, size), start);
        output.insert (output.end(), events.begin(), events.end());
        transport.samplePosition += size;
    }

    return output;
}

// Like play(), but in blocks of random sizes from smallest to largest; counts
// the events a block sent back outside itself.
inline std::vector<Event> playInRandomBlocks (juce::AudioProcessor& processor, HostTransport& transport,
                                              juce::int64 length, const std::vector<Input>& input, juce::Random& random,
                                              int smallest, int largest, int& eventsOutsideTheirBlock)
{
    std::vector<Event> output;

    for (juce::int64 start = 0; start < length;)
    {
        const auto drawn = smallest + random.nextInt (largest - smallest + 1);
        const auto size = (int) juce::jmin ((juce::int64) drawn, length - start);
        juce::MidiBuffer midi;

        for (const auto& in : input)
            if (in.sample >= start && in.sample < start + size)
                midi.addEvent (in.message, (int) (in.sample - start));

        const auto returned = runBlock (processor, midi, size);

        for (const auto m : returned)
            if (! juce::isPositiveAndBelow (m.samplePosition, size))
                ++eventsOutsideTheirBlock;

        const auto events = eventsOf (returned, start);
        output.insert (output.end(), events.begin(), events.end());
        transport.samplePosition += size;
        start += size;
    }

    return output;
}

// The engine reads the host's tempo in every block but hands it to its players
// on its message-thread timer, and once more whenever the host prepares it. So
// one block runs at the new tempo, then the host suspends and prepares the
// processor again, as hosts do, and what follows does not depend on when that
// timer fires.
inline void useTempo (juce::AudioProcessor& processor, HostTransport& transport, double bpm,
                      double rate = sampleRate, int maximumBlockSize = blockSize)
{
    transport.bpm = bpm;
    processor.setPlayHead (&transport);
    runBlock (processor, {}, maximumBlockSize);
    processor.releaseResources();
    processor.prepareToPlay (rate, maximumBlockSize);
}

//==============================================================================
inline juce::MidiFile readMidi (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return testing_support::parseMidi (bytes.getData(), bytes.getSize());
}

// One note of a MIDI file as a pad's clip holds it, in clip ticks.
struct ClipNote
{
    juce::int64 start;
    juce::int64 end;
    int channel;
    int note;
};

// Every note-on of the file that has a matching note-off, its times taken to
// 1024 ticks per quarter note and cut toward zero, as the clip import does.
inline std::vector<ClipNote> clipNotesOf (const juce::MidiFile& file)
{
    const auto fileTicks = (juce::int64) file.getTimeFormat();
    const auto toClip = [fileTicks] (double stamp) { return (juce::int64) stamp * clipTicksPerBeat / fileTicks; };
    std::vector<ClipNote> notes;

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        const auto& track = *file.getTrack (t);

        for (int i = 0; i < track.getNumEvents(); ++i)
        {
            const auto& message = track.getEventPointer (i)->message;

            if (! message.isNoteOn())
                continue;

            const auto off = track.getIndexOfMatchingKeyUp (i);

            if (off >= 0)
                notes.push_back ({ toClip (message.getTimeStamp()), toClip (track.getEventTime (off)),
                                   message.getChannel(), message.getNoteNumber() });
        }
    }

    return notes;
}

// Where a note starts once cut to the slice [from, to): a note reaching into
// the slice starts with it, one that only touches it is not played, one of no
// length plays only strictly inside.
inline std::optional<juce::int64> startInSlice (const ClipNote& n, juce::int64 from, juce::int64 to)
{
    if (from < n.start && n.end < to)                     return n.start;
    if (n.start <= from && from < n.end && n.end <= to)   return from;
    if (from <= n.start && n.start < to && to <= n.end)   return n.start;
    if (n.start < from && to < n.end)                     return from;
    return std::nullopt;
}

// A key held on a pad in pad mode: the slice [sliceStart, sliceEnd) of the
// pad's whole file, in clip ticks, loops from the key's sample on, at the
// tempo (the host's or the user's own) times the pad's tempo factor.
struct SlicePlay
{
    double bpm;
    juce::int64 sliceStart;
    juce::int64 sliceEnd;
    double loopsHeld;
    double sampleRate = corpus_pad::sampleRate;
    double tempoFactor = 1.0;
};

struct HeldKey
{
    juce::int64 keyDown;
    juce::int64 keyUp;
};

inline double samplesPerBeat (const SlicePlay& play)
{
    return (1.0 / (play.bpm * play.tempoFactor / 60.0)) * play.sampleRate;
}

// The sample, counted from the key-down, on which a point of the looped slice
// lies: `ticks` clip ticks after the slice start of the first loop, to the
// nearest sample, halves to even.
inline juce::int64 sampleOfTicks (double spb, juce::int64 ticks)
{
    return (juce::int64) std::nearbyint (spb * ((double) ticks / (double) clipTicksPerBeat));
}

// Each note of the slice sounds where its beat lies on the looped time line,
// counted from the key-down: every loop adds the slice length.
inline std::vector<Event> expectedNoteOns (const std::vector<ClipNote>& notes, const SlicePlay& play,
                                           const HeldKey& key, int velocity)
{
    const auto spb = samplesPerBeat (play);
    const auto length = play.sliceEnd - play.sliceStart;
    std::set<Event> expected;

    for (const auto& n : notes)
    {
        if (const auto start = startInSlice (n, play.sliceStart, play.sliceEnd))
        {
            for (juce::int64 loop = 0;; ++loop)
            {
                const auto sample = key.keyDown + sampleOfTicks (spb, *start + loop * length - play.sliceStart);

                if (sample >= key.keyUp)
                    break;

                expected.insert ({ sample, 0x90 | (n.channel - 1), n.note, velocity });
            }
        }
    }

    return { expected.begin(), expected.end() };
}

// The key-down and key-up samples of a held key, played in blocks of
// blockSize. Where it can, the key goes down so that a note of the slice, in
// some loop, is due exactly on a block's first sample, and comes up on the
// very sample a note is due, which the release cuts off: the edges where a
// player that rounds each block on its own goes wrong.
inline HeldKey heldKey (const std::vector<ClipNote>& notes, const SlicePlay& play)
{
    const auto spb = samplesPerBeat (play);
    const auto length = play.sliceEnd - play.sliceStart;
    const auto heldSamples = (juce::int64) (play.loopsHeld * spb * (double) length / (double) clipTicksPerBeat);

    // Every note's sample, counted from the key-down, up to a block after the release.
    std::set<juce::int64> due;

    for (const auto& n : notes)
    {
        const auto start = startInSlice (n, play.sliceStart, play.sliceEnd);

        for (juce::int64 loop = 0; start.has_value(); ++loop)
        {
            const auto sample = sampleOfTicks (spb, *start + loop * length - play.sliceStart);

            if (sample > heldSamples + blockSize)
                break;

            due.insert (sample);
        }
    }

    HeldKey held { 101, 101 + heldSamples };

    for (juce::int64 keyDown = 101; keyDown < blockSize; ++keyDown)
    {
        if (std::any_of (due.begin(), due.end(), [keyDown] (juce::int64 d) { return d > 0 && (keyDown + d) % blockSize == 0; }))
        {
            held.keyDown = keyDown;
            break;
        }
    }

    const auto onRelease = due.lower_bound (heldSamples);
    held.keyUp = held.keyDown + (onRelease != due.end() ? *onRelease : heldSamples);
    return held;
}

//==============================================================================
// The tempo a state plays at: the host's (customTempo 0) or the user's own,
// times the pad's tempo factor.
struct StateTempo
{
    float customTempo = 0.0f;
    float tempoFactor = 1.0f;
};

// The state of an instance whose pad 0 holds the file, edited in pad mode with
// the given slice size, written by this build's own processor in this process.
inline juce::MemoryBlock chunkWithCorpusPad (const juce::File& midiFile, float sliceBeats, StateTempo tempo = {})
{
    MorvixAudioProcessor processor;
    auto& engine = *processor.midiProcessor;
    auto& source = *engine.combinedSource;

    if (tempo.customTempo > 0.0f)
    {
        source.customBaseTempo->setValue (tempo.customTempo);
        source.useCustomBaseTempo->setValue (1.0f);
    }

    source.padBank.applyMidiPath (0, midiFile.getFullPathName(), nullptr);
    auto& pad = *source.padBank.getPad (0);
    pad.singleSliceSize->setValue (sliceBeats);

    if (tempo.tempoFactor != 1.0f)
        pad.singleSliceTempo->setValue (tempo.tempoFactor);
    pad.updateSlicer();
    engine.setState (0);
    engine.reloadGlobalAsYouWere();

    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    return chunk;
}

// The binary layout of a state, written here by hand: the magic number, the
// text's length, the text and a zero byte.
inline juce::MemoryBlock binaryChunk (const juce::String& xmlText)
{
    const auto* text = xmlText.toRawUTF8();
    const auto length = (juce::uint32) xmlText.getNumBytesAsUTF8();

    juce::MemoryOutputStream out;
    out.writeInt ((int) 0x21324356);   // little-endian
    out.writeInt ((int) length);
    out.write (text, length);
    out.writeByte (0);
    return out.getMemoryBlock();
}

// The XML document of a state chunk, or null.
inline std::unique_ptr<juce::XmlElement> documentOf (const juce::MemoryBlock& chunk)
{
    if (chunk.getSize() < 9)
        return {};

    const auto* bytes = static_cast<const char*> (chunk.getData());
    return juce::XmlDocument::parse (juce::String::fromUTF8 (bytes + 8, (int) chunk.getSize() - 9));
}

inline juce::String presetNameOf (const juce::MemoryBlock& chunk)
{
    if (auto document = documentOf (chunk))
        if (auto* preset = document->getChildByName ("Preset"))
            return preset->getStringAttribute ("name");

    return {};
}

// The same state as the other deliverable writes it: only the build's name in
// the "Preset" element differs.
inline juce::MemoryBlock withPresetName (const juce::MemoryBlock& chunk, const juce::String& name)
{
    auto document = documentOf (chunk);

    if (document == nullptr || document->getChildByName ("Preset") == nullptr)
    {
        ADD_FAILURE() << "not a state chunk";
        return {};
    }

    document->getChildByName ("Preset")->setAttribute ("name", name);
    return binaryChunk (document->toString (juce::XmlElement::TextFormat().singleLine()));
}

} // namespace corpus_pad

#pragma once

// A fake slice source and a small rig that drives one slice player block by
// block and records what it sends, with absolute sample positions.
//
// The fake clip marks each beat with its own pitch: note 60 + k from beat k to
// k + 0.5, so a rendered note tells where in the clip it came from.
#include <gtest/gtest.h>

#include "lm_midi/lm_midi.h"

#include <array>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace player_test
{

struct ClipNote
{
    int note;
    double start;
    double end;
    int channel = 1;
    int velocity = 100;
    int track = 0;
};

inline std::vector<ClipNote> beatMarkers (int beats = 16)
{
    std::vector<ClipNote> notes;

    for (int k = 0; k < beats; ++k)
        notes.push_back ({ 60 + k, (double) k, k + 0.5 });

    return notes;
}

inline void fillClip (lm::IndexedNoteSequence& clip, const std::vector<ClipNote>& notes, double lengthBeats)
{
    clip.sequence.notes.clear();
    clip.sequence.properties = std::make_shared<lm::MidiProperties>();
    clip.sequence.properties->lengthBeats = lengthBeats;

    for (const auto& n : notes)
    {
        auto filter = std::make_shared<lm::TrackFilterProperties>();
        filter->trackIndex = n.track;
        clip.sequence.notes.add (lm::Note (clip.sequence.properties, filter, n.channel, n.note,
                                           (float) n.velocity / 127.0f, n.start, n.end));
    }

    clip.run();
}

// Keys choose slices through a table; keys without an entry choose none.
class FakeSource : public lm::MidiSamplerSource
{
public:
    explicit FakeSource (lm::MidiMapping& mapping)
        : lm::MidiSamplerSource (mapping)
    {
        slices.fill (lm::SliceRange::none());
        slices[36] = { 8.0, 12.0 };
        slices[37] = { 0.0, 4.0 };
        slices[38] = { 4.0, 8.0 };
        slices[39] = { 8.0, 9.0 };
        slices[40] = lm::SliceRange::none();
        slices[41] = { 8.0, 8.0 };
        slices[42] = { 7.0, 9.0 };
        setClip (beatMarkers(), 16.0);
    }

    void setClip (const std::vector<ClipNote>& notes, double lengthBeats)
    {
        fillClip (clip, notes, lengthBeats);
    }

    bool isSingle() override { return true; }
    bool isMixed() override { return false; }
    bool isScale() override { return false; }
    bool isMulti() override { return false; }
    juce::CodeDocument* getCodeDoc() override { return nullptr; }

    lm::IndexedNoteSequence* getProcessableMidi() override { return &clip; }
    lm::IndexedNoteSequence* getProcessableMidiTemp() override { return &clip; }

    // Runs each hook, once, before or after the note is stored: what another
    // thread does at that moment. beingStored is the message the store was
    // given, for a hook that lands the same store elsewhere.
    void setLastInputMidiMessage (juce::MidiMessage message) override
    {
        beingStored = message;

        if (auto hook = std::exchange (whileStoringNote, nullptr))
            hook();

        lm::MidiSamplerSource::setLastInputMidiMessage (message);

        if (auto hook = std::exchange (afterStoringNote, nullptr))
            hook();
    }

    std::function<void()> whileStoringNote;
    std::function<void()> afterStoringNote;
    juce::MidiMessage beingStored;

    lm::SliceRange getSlice() override { return slices[(size_t) (lastInputOnMidiMessage.getNoteNumber() & 0x7f)]; }
    lm::SliceRange getSliceTemp() override { return getSliceOfNote (lastInputOnMidiMessageTemp.getNoteNumber()); }
    lm::SliceRange getSliceOfNote (int noteNumber) override { return slices[(size_t) (noteNumber & 0x7f)]; }

    std::array<lm::SliceRange, 128> slices;
    lm::IndexedNoteSequence clip;
};

struct Event
{
    juce::int64 sample;
    int status;
    int note;
    int velocity;

    int type() const { return status & 0xf0; }
    int channel() const { return (status & 0x0f) + 1; }
    bool isNoteOn() const { return type() == 0x90 && velocity > 0; }
    bool isNoteOff() const { return type() == 0x80 || (type() == 0x90 && velocity == 0); }

    bool operator== (const Event& o) const
    {
        return sample == o.sample && status == o.status && note == o.note && velocity == o.velocity;
    }
};

inline Event on (juce::int64 sample, int note, int velocity = 100, int channel = 1)
{
    return { sample, 0x90 | (channel - 1), note, velocity };
}

inline Event off (juce::int64 sample, int note, int channel = 1)
{
    return { sample, 0x80 | (channel - 1), note, 0 };
}

inline std::ostream& operator<< (std::ostream& os, const Event& e)
{
    return os << (e.isNoteOn() ? "on " : e.isNoteOff() ? "off " : "other ") << e.note << " ch" << e.channel()
              << " v" << e.velocity << " @" << e.sample;
}

// An input note at a sample of the next block.
struct Input
{
    int sample;
    juce::MidiMessage message;
};

inline Input keyDown (int sample, int key, int velocity = 100)
{
    return { sample, juce::MidiMessage::noteOn (1, key, (juce::uint8) velocity) };
}

inline Input keyUp (int sample, int key)
{
    return { sample, juce::MidiMessage::noteOff (1, key) };
}

// One player over its own engine context, fed and read block by block.
struct Rig
{
    explicit Rig (double sampleRate = 48000.0, int maximumBlockSize = 512)
    {
        properties.sampleRate = sampleRate;
        properties.velocityMode = 0;
        sampler.prepareToPlay (sampleRate, maximumBlockSize);
        sampler.source = &source;
        sampler.active = true;
        sampler.player.tryLoadSource();
    }

    // Runs one block of n samples with the given input and returns what it sent.
    std::vector<Event> block (int n, std::vector<Input> input = {})
    {
        prepareBlock (n, input);
        sampler.processBlock();
        return collect (n);
    }

    // Runs blocks of n samples until `total` samples have passed; the input goes
    // to the first block.
    std::vector<Event> run (juce::int64 total, int n, std::vector<Input> input = {})
    {
        std::vector<Event> all;

        for (juce::int64 done = 0; done < total; done += n)
        {
            auto events = block (n, done == 0 ? input : std::vector<Input> {});
            all.insert (all.end(), events.begin(), events.end());
        }

        return all;
    }

    void prepareBlock (int n, const std::vector<Input>& input)
    {
        properties.buffer.setSize (1, n, false, false, true);
        properties.inputMidi.clear();
        properties.outputMidi.clear();

        for (const auto& i : input)
            properties.inputMidi.addEvent (i.message, i.sample);
    }

    std::vector<Event> collect (int n)
    {
        std::vector<Event> events;

        for (const auto m : properties.outputMidi)
        {
            EXPECT_GE (m.samplePosition, 0);
            EXPECT_LT (m.samplePosition, juce::jmax (1, n)) << "an event lies outside its block";
            events.push_back ({ now + m.samplePosition, m.data[0], m.numBytes > 1 ? m.data[1] : 0,
                                m.numBytes > 2 ? m.data[2] : 0 });
        }

        properties.inputMidi.clear();
        properties.outputMidi.clear();
        now += n;
        return events;
    }

    lm::MidiMapping mapping;
    FakeSource source { mapping };
    lm::ProcessorProperties properties;
    lm::MidiSampler sampler { properties, [this] { return static_cast<lm::MidiSamplerSource*> (&source); } };
    juce::int64 now = 0;
};

inline std::vector<Event> noteOnsOf (const std::vector<Event>& events)
{
    std::vector<Event> result;

    for (const auto& e : events)
        if (e.isNoteOn())
            result.push_back (e);

    return result;
}

// Plays the stream as a receiver would and reports what is still sounding.
struct StreamState
{
    // Returns false when the event breaks the alternation of its channel and
    // note: a note-on of a note that is already sounding, or a note-off of one
    // that is not.
    bool play (const Event& e)
    {
        const auto key = std::make_pair (e.channel(), e.note);

        if (e.isNoteOn())
            return sounding.insert (key).second;

        if (e.isNoteOff())
            return sounding.erase (key) > 0;

        return true;
    }

    std::set<std::pair<int, int>> sounding;
};

// Releases every key the player holds, in one block.
inline std::vector<Input> releasesOfHeldKeys (const lm::MidiSampler& sampler)
{
    std::vector<Input> releases;

    for (const auto key : sampler.bufferProcessor.heldNotes)
        releases.push_back ({ 0, juce::MidiMessage::noteOff (key / 128 + 1, key % 128) });

    return releases;
}

} // namespace player_test

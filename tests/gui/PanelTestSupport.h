#pragma once

// Helpers of the panel tests: a pad given a small MIDI file of its own, and
// what the processor plays for a key.
#include "GuiTestSupport.h"
#include "PadSourceTestSupport.h"

#include <vector>

namespace panel_test
{

// The note a configured pad starts its file with.
inline int firstNoteOf (int pad) { return (60 + pad) % 128; }

// Pad `index` plays a small file (its notes are firstNoteOf (index) at beat 0
// and 62 at beat 4, 8 beats long) with the given slice size; the engine reloaded.
inline void configurePad (lm::MorvixMixerProcessor& processor, const juce::File& folder, int index, float size)
{
    const auto file = pad_test::writeMidi (folder.getChildFile ("pad" + juce::String (index) + ".mid"),
                                           pad_test::fileOf (8.0, { { firstNoteOf (index), 0.0, 0.5 }, { 62, 4.0, 4.5 } }));
    const juce::ScopedLock stateGuard (processor.getStateLock());
    auto& combined = *processor.midiProcessor->combinedSource;
    combined.padBank.applyMidiPath (index, file.getFullPathName(), nullptr);
    auto* pad = combined.padBank.getPad (index);
    pad->singleSliceSize->setValue (size);
    pad->updateSlicer();
    processor.midiProcessor->reloadGlobalAsYouWere();
}

// The note numbers the processor sends while a key is held for a few blocks,
// once the engine has pushed its selection (what its timer does twice) and
// its players have served the flush a reload asks for.
inline std::vector<int> notesPlayedFor (lm::MorvixMixerProcessor& p, int key)
{
    p.midiProcessor->updateSampler();
    p.midiProcessor->updateSampler();

    std::vector<int> notes;
    constexpr int blockSize = 512;

    for (int block = -1; block < 6; ++block)
    {
        juce::AudioBuffer<float> audio (2, blockSize);
        audio.clear();
        juce::MidiBuffer midi;

        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);

        if (block == 5)
            midi.addEvent (juce::MidiMessage::noteOff (1, key), 0);

        p.processBlock (audio, midi);

        for (const auto m : midi)
            if (m.getMessage().isNoteOn())
                notes.push_back (m.getMessage().getNoteNumber());
    }

    return notes;
}

// A file of one track per name (its track name), each with one note on beat
// 0 on its own channel, four beats long.
inline juce::MidiFile namedTracks (const juce::StringArray& names)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (pad_test::fileTicks);

    for (int i = 0; i < names.size(); ++i)
    {
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::textMetaEvent (3, names[i]));
        track.addEvent (pad_test::stamped (juce::MidiMessage::noteOn (1 + i % 16, 60, (juce::uint8) 100), 0.0));
        track.addEvent (pad_test::stamped (juce::MidiMessage::noteOff (1 + i % 16, 60), 0.5));
        track.addEvent (pad_test::stamped (juce::MidiMessage::endOfTrack(), 4.0));
        track.updateMatchedPairs();
        file.addTrack (track);
    }

    return file;
}

} // namespace panel_test

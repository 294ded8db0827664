#pragma once

// A plug-in state in which every stored value is away from its default: the
// global parameters, the selection and tab indices, the combined filters and
// held notes, a mapping whose every slot differs from the default slot, pad 0
// with every pad attribute changed (its own, rhythm, pitch and cell MIDI texts,
// all filters off, non-ASCII path and label), and pad 1, the edited pad,
// holding a clip that plays. The fixture state of this release was written
// from it, and the fuzz tests start from what the product writes for it.
#include "PadSourceTestSupport.h"

namespace full_state
{

// The values, shared by the builder and the checks of the fixture.
namespace values
{
    constexpr float combinedSliceTempo = 2.0f;
    constexpr float combinedTranspose = 7.0f;
    constexpr float customSampleRate = 48000.0f;
    constexpr float customBaseTempo = 93.5f;
    constexpr int editedPad = 1;
    constexpr int globalTabIndex = 2;
    constexpr int editTabIndex = 3;
    constexpr int gridLowestVisibleKey = 36;
    constexpr int combinedHeldNotes[3] = { 40, 41, 42 };

    // Slot i: kind Scale for even i and Mixed for odd i, trigger 127 - i,
    // an index shift that is never 0, disabled.
    inline int slotKind (int i) { return i % 2 == 0 ? 1 : 2; }
    inline int slotTrigger (int i) { return 127 - i; }
    inline int slotShift (int i) { return (i % 2 == 0 ? 1 : -1) * (1 + i % 4); }

    constexpr float padBank = 1.0f, padSize = 2.0f, padShift = 0.5f, padTempo = 1.5f, padLoops = 3.0f;
    constexpr float pitchBank = 2.0f, pitchSize = 8.0f, pitchShift = 1.5f, pitchTempo = 0.5f;
    constexpr float rhythmBank = 3.0f, rhythmSize = 16.0f, rhythmShift = 2.5f, rhythmTempo = 4.0f;
    constexpr float padTranspose = -5.0f;
    constexpr int padHeldNotes[3] = { 70, 64, 66 };

    // Written as character references, read back as these letters.
    inline juce::String padPath() { return juce::String::fromUTF8 ("/home/larkmoor/MIDI/Gr\xc3\xbc\xc3\x9f" "e 300.mid"); }
    inline juce::String padLabel() { return juce::String::fromUTF8 ("Kick & \"snare\" <1> \xe2\x82\xac"); }
    inline juce::String rhythmPath() { return "/home/larkmoor/MIDI/groove.mid"; }
    inline juce::String pitchPath() { return "/home/larkmoor/MIDI/line.mid"; }
    inline juce::String cellPath() { return "/home/larkmoor/MIDI/slice.mid"; }

    constexpr float playingPadTranspose = 2.0f;
    constexpr float playingPadSize = 2.0f;
    inline juce::String playingPadPath() { return "/home/larkmoor/MIDI/keys.mid"; }
    inline juce::String playingPadLabel() { return "Keys"; }
}

// 300 beats at size 2: two banks, so a stored bank of 1 stays 1.
inline juce::MidiFile songFile()
{
    using pad_test::fileOf;
    return fileOf (300, { { 60, 0, 1 }, { 62, 2, 3 }, { 64, 258, 259 } });
}

// Eight beats of notes on every half beat, so that every slice plays.
inline juce::MidiFile keysFile()
{
    juce::MidiMessageSequence track;

    for (int i = 0; i < 16; ++i)
    {
        track.addEvent (pad_test::stamped (pad_test::noteOn (48 + (i * 5) % 24, 90), i * 0.5));
        track.addEvent (pad_test::stamped (juce::MidiMessage::noteOff (1, 48 + (i * 5) % 24), i * 0.5 + 0.25));
    }

    track.addEvent (pad_test::stamped (juce::MidiMessage::endOfTrack(), 8.0));
    track.updateMatchedPairs();
    return testing_support::makeMidiFile (pad_test::fileTicks, { track });
}

// The slice that pad 0 last wrote for itself.
inline juce::MidiFile cellFile()
{
    return pad_test::fileOf (2, { { 62, 0, 1 } });
}

inline void configurePadWithEverythingChanged (lm::MidiSamplerSource& pad)
{
    using namespace pad_test;
    namespace v = values;

    bindState (pad, stateOf (songFile(), v::padPath()));

    pad.singleSliceSize->setValue (v::padSize);
    pad.updateSlicer();
    pad.singleSliceBank->setValue (v::padBank);
    pad.singleSliceShift->setValue (v::padShift);
    pad.singleSliceTempo->setValue (v::padTempo);
    pad.singleSliceLoopX->setValue (v::padLoops);
    pad.singleTransposeSemitones->setValue (v::padTranspose);
    pad.pitchSliceBank->setValue (v::pitchBank);
    pad.pitchSliceSize->setValue (v::pitchSize);
    pad.pitchSliceShift->setValue (v::pitchShift);
    pad.pitchSliceTempo->setValue (v::pitchTempo);
    pad.rhythmSliceBank->setValue (v::rhythmBank);
    pad.rhythmSliceSize->setValue (v::rhythmSize);
    pad.rhythmSliceShift->setValue (v::rhythmShift);
    pad.rhythmSliceTempo->setValue (v::rhythmTempo);
    pad.freezeModeEnabled->setValue (1);
    pad.sustainModeEnabled->setValue (1);
    pad.padFavEnabled->setValue (1);

    for (auto& parameter : pad.trackFilters.parameters)
        parameter->setValue (0);

    for (auto& parameter : pad.channelFilters.parameters)
        parameter->setValue (0);

    pad.updateSlicer();

    pad.rhythmMidiPath = v::rhythmPath();
    pad.rhythmMidiBinaryDataString = textOf (fileOf (4, { { 36, 0, 1 }, { 38, 1, 2 } }), pad.rhythmMidiBinaryDataSize);
    pad.pitchMidiPath = v::pitchPath();
    pad.pitchMidiBinaryDataString = textOf (fileOf (4, { { 72, 1, 2 } }), pad.pitchMidiBinaryDataSize);
    pad.cellMidiPath = v::cellPath();
    pad.cellMidiFile = cellFile();
    pad.cellMidiBinaryDataString = textOf (pad.cellMidiFile, pad.cellMidiBinaryDataSize);
    pad.reloadCellNotes();

    pad.lastInputMidiMessage.store (juce::MidiMessage::noteOff (1, v::padHeldNotes[0]));
    pad.lastInputOnMidiMessage.store (noteOn (v::padHeldNotes[1]));
    pad.lastInputOnMidiMessageTemp.store (noteOn (v::padHeldNotes[2]));
    pad.labelName = v::padLabel();
}

inline void configurePlayingPad (lm::MidiSamplerSource& pad)
{
    using namespace pad_test;
    namespace v = values;

    bindState (pad, stateOf (keysFile(), v::playingPadPath()));
    pad.singleSliceSize->setValue (v::playingPadSize);
    pad.singleTransposeSemitones->setValue (v::playingPadTranspose);
    pad.updateSlicer();
    pad.labelName = v::playingPadLabel();
}

inline void configureCombined (lm::MultiMidiSamplerSource& c)
{
    using pad_test::noteOn;
    namespace v = values;

    c.singleSliceTempo->setValue (v::combinedSliceTempo);
    c.singleTransposeSemitones->setValue (v::combinedTranspose);
    c.customSampleRate->setValue (v::customSampleRate);
    c.useCustomSampleRate->setValue (1.0f);
    c.customBaseTempo->setValue (v::customBaseTempo);
    c.useCustomBaseTempo->setValue (1.0f);
    c.useChannelSum->setValue (1.0f);
    c.useInternalSound->setValue (0.0f);
    c.useInputVelocity->setValue (0.0f);
    c.useOriginalVelocity->setValue (1.0f);
    c.showMidiView->setValue (1.0f);
    c.globalTabIndex = v::globalTabIndex;
    c.editTabIndex = v::editTabIndex;
    c.gridLowestVisibleKey = v::gridLowestVisibleKey;
    c.freezeModeEnabled->setValue (1.0f);

    for (auto& parameter : c.trackFilters.parameters)
        parameter->setValue (0.0f);

    for (auto& parameter : c.channelFilters.parameters)
        parameter->setValue (0.0f);

    c.lastInputMidiMessage.store (juce::MidiMessage::noteOff (2, v::combinedHeldNotes[0]));
    c.lastInputOnMidiMessage.store (noteOn (v::combinedHeldNotes[1]));
    c.lastInputOnMidiMessageTemp.store (noteOn (v::combinedHeldNotes[2]));

    for (int i = 0; i < c.mapping.size(); ++i)
    {
        auto& slot = *c.mapping.getSlot (i);
        slot.type = v::slotKind (i);
        slot.midiTrigger = v::slotTrigger (i);
        slot.indexShift = v::slotShift (i);
        slot.enabled = false;
    }
}

// The whole state above, in pad mode with pad 1 edited.
inline void configure (lm::MorvixMixerProcessor& processor)
{
    auto& engine = *processor.midiProcessor;
    auto& c = *engine.combinedSource;

    configurePadWithEverythingChanged (*c.padBank.getPad (0));
    configurePlayingPad (*c.padBank.getPad (values::editedPad));
    configureCombined (c);

    engine.setState (values::editedPad);
    engine.reloadGlobalAsYouWere();
}

inline juce::MemoryBlock chunkOf (lm::MorvixMixerProcessor& processor)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    return chunk;
}

// The same state with only its first `pads` pad elements: what a state of so
// many pads would hold, for readers whose cost grows with every pad.
inline juce::MemoryBlock withFirstPads (lm::MorvixMixerProcessor& processor, const juce::MemoryBlock& chunk, int pads)
{
    auto root = processor.presetManager->getXmlFromBinary (chunk.getData(), chunk.getSize());

    if (root == nullptr)
    {
        ADD_FAILURE() << "the product's own chunk does not read";
        return {};
    }

    auto* states = root->getChildByName ("Preset")->getChildByName ("States");

    while (states->getNumChildElements() > pads)
        states->removeChildElement (states->getChildElement (pads), true);

    juce::MemoryBlock trimmed;
    processor.presetManager->copyXmlToBinary (*root, trimmed);
    return trimmed;
}

} // namespace full_state

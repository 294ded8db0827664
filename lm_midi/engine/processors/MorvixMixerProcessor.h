#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "../sources/GrabMidi.h"
#include "MidiProcessor.h"
#include "../sources/MidiSamplerSource.h"
#include "../presets/MorvixMappingPresetManager.h"
#include "../presets/MorvixPresetManager.h"

#include <atomic>
#include <memory>

namespace lm
{

// The host-facing shell of one plug-in instance: it owns the engine, the
// capture recorder and the preset managers; per block it hands the host's
// position and the chosen sample rate to them and runs the recorder before or
// after the engine; it saves and restores the host's state chunk.
//
// Threads: processBlock on the host's audio thread; everything else on the
// message thread, except prepareToPlay and the state calls, which a host may
// make from any thread. Those never wait for the message thread (with an editor
// open, JUCE's Linux VST 2 wrapper runs the message loop inside the host's own
// calls, so such a wait can deadlock): they run under the state lock, which the
// message thread's work on the state (the timers, the editor's changes) holds
// as well, and which nobody holds while waiting for anything else.
class MorvixMixerProcessor : public juce::AudioProcessor,
                             public juce::ChangeBroadcaster,
                             public juce::ChangeListener,
                             private juce::Value::Listener,
                             private juce::Timer
{
public:
    // Public here, so that whoever creates the processor can describe its buses.
    using juce::AudioProcessor::BusesProperties;

    MorvixMixerProcessor (juce::String name, const juce::AudioProcessor::BusesProperties& buses);
    ~MorvixMixerProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    // The whole state in the binary layout under the root "Morvix2".
    void getStateInformation (juce::MemoryBlock& destData) override;

    // A new empty preset, then whatever the bytes hold; bytes that fail the
    // layout's tests or hold no XML leave the empty preset.
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Passes every change the engine broadcasts on to the processor's listeners.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // The position a host gave, with the defaults (120 bpm, 4/4, stopped, all
    // times 0) standing in for each field it left out.
    static juce::AudioPlayHead::PositionInfo withDefaults (const juce::AudioPlayHead::PositionInfo& given);

    // The instance's state lock (see MidiProcessor::getStateLock): the editor
    // holds it around whatever reads or changes the pads, the mapping or the
    // selection, so that a host's save or restore never meets it half way.
    juce::CriticalSection& getStateLock() const noexcept { return midiProcessor->getStateLock(); }

    // Message thread: loads the recorder's last take into the capture pad.
    void loadRecordedTake();

    std::shared_ptr<MidiProcessor> midiProcessor;
    GrabMidi grabMidi;
    std::shared_ptr<MorvixPresetManager> presetManager;

    // Written by the editor's pad grid and pad menu (message thread).
    int padIndex = 0;
    int capturePad = 0;
    MidiSamplerSource* padSource = nullptr;

    static constexpr int padTimerPeriodMs = 30;

private:
    void valueChanged (juce::Value&) override;
    void timerCallback() override;

    void takeHostPosition();
    void fillEngineContext (const juce::AudioBuffer<float>& buffer);
    double chooseEngineSampleRate() const noexcept;
    static juce::AudioPlayHead::CurrentPositionInfo toCurrentPositionInfo (const juce::AudioPlayHead::PositionInfo& position);

    void writeState (juce::MemoryBlock& destData);
    void readState (const void* data, int sizeInBytes);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvixMixerProcessor)
};

} // namespace lm

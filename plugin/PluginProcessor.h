#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "../lm_midi/lm_midi.h"

// The processor that hosts create: the deliverable's identity (name, buses,
// MIDI-effect flag) and its editor. Everything else is the mixer processor's.
class MorvixAudioProcessor : public lm::MorvixMixerProcessor
{
public:
    MorvixAudioProcessor();
    ~MorvixAudioProcessor() override;

    static juce::AudioProcessor::BusesProperties makeBusesProperties();

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    using lm::MorvixMixerProcessor::processBlock;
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

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvixAudioProcessor)
};

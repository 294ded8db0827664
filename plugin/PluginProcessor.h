#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The processor that hosts create. Until the engine lands it passes the host's
// MIDI through unchanged; it already carries the deliverable's identity: name,
// buses, MIDI-effect flag, and a state chunk holding its (still empty) state.
class MorvixAudioProcessor : public juce::AudioProcessor
{
public:
    MorvixAudioProcessor();
    ~MorvixAudioProcessor() override;

    static juce::AudioProcessor::BusesProperties makeBusesProperties();

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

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

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

private:
    static const juce::Identifier stateTag;
    juce::XmlElement state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvixAudioProcessor)
};

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "SineWaveSynthesiser.h"

namespace lm
{

// The "Internal Sound": an eight-voice sine synthesiser that lets the user hear
// the engine's MIDI output without routing it to an instrument. The engine owns
// it as a plain member and feeds it each block; it is never offered to a host.
class SineWaveSynthProcessor : public juce::AudioProcessor
{
public:
    static constexpr int numVoices = 8;
    static constexpr float outputGain = 0.8f;

    SineWaveSynthProcessor();
    ~SineWaveSynthProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    // Audio thread. Replaces the buffer's contents with the voices' sound for
    // the given MIDI; every channel gets the same signal.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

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

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Any thread. Silences every voice at once, without a release. It runs under
    // the synthesiser's lock, so it never interleaves with a block being
    // rendered: the next block starts silent.
    void stopAllVoicesNow();

    SineWaveSynthesiser synthesiser;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SineWaveSynthProcessor)
};

} // namespace lm

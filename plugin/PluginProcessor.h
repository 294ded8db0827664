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
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvixAudioProcessor)
};

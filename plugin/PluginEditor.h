#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class MorvixAudioProcessor;

// The plug-in window. For now it only names the plug-in.
class MorvixAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit MorvixAudioProcessorEditor (MorvixAudioProcessor&);
    ~MorvixAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;

private:
    MorvixAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvixAudioProcessorEditor)
};

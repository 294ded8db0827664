#include "PluginEditor.h"
#include "PluginProcessor.h"

MorvixAudioProcessorEditor::MorvixAudioProcessorEditor (MorvixAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setSize (722, 676);
}

MorvixAudioProcessorEditor::~MorvixAudioProcessorEditor() = default;

void MorvixAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1e1f24));
    g.setColour (juce::Colours::white);
    g.setFont (20.0f);
    g.drawFittedText (processor.getName(), getLocalBounds(), juce::Justification::centred, 1);
}

/*
 * Defines the processor that hosts create. It gives the mixer base a fixed name and a bus layout
 * chosen at build time, accepts only that same layout, and creates the editor. When editorGoing is
 * called, it takes the host-thread hold, but only under the VST 2 wrapper.
 */
#include "PluginProcessor.h"
#include "PluginEditor.h"

MorvixAudioProcessor::MorvixAudioProcessor()
    : lm::MorvixMixerProcessor ("Morvix2", makeBusesProperties())
{
}

MorvixAudioProcessor::~MorvixAudioProcessor() = default;

juce::AudioProcessor::BusesProperties MorvixAudioProcessor::makeBusesProperties()
{
    // The MIDI effect has no audio at all; the instrument has one stereo output
    // for the preview synthesiser.
   #if JucePlugin_IsMidiEffect
    return BusesProperties();
   #else
    return BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true);
   #endif
}

const juce::String MorvixAudioProcessor::getName() const
{
    return JucePlugin_Name;
}

bool MorvixAudioProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    // Accepting everything would make the VST 2 wrapper advertise 64 channels.
   #if JucePlugin_IsMidiEffect
    return layout.inputBuses.isEmpty() && layout.outputBuses.isEmpty();
   #else
    // A layout with no inputs and exactly one stereo output passes; a mono output, or a second
    // output bus, fails.
    return layout.inputBuses.isEmpty()
        && layout.outputBuses.size() == 1
        && layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
   #endif
}

void MorvixAudioProcessor::editorGoing()
{
    // Other wrappers take no hold.
    if (wrapperType == wrapperType_VST)
        holdAsTheEditorGoes();
}

juce::AudioProcessorEditor* MorvixAudioProcessor::createEditor()
{
    // The host owns the returned editor, which keeps a reference to this processor.
    return new MorvixAudioProcessorEditor (*this);
}

bool MorvixAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // JUCE's plug-in wrappers call this once per instance, so each call makes a new processor.
    return new MorvixAudioProcessor();
}

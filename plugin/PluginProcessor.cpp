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

void MorvixAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    lm::MorvixMixerProcessor::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
}

void MorvixAudioProcessor::releaseResources() {}

bool MorvixAudioProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    // Accepting everything would make the VST 2 wrapper advertise 64 channels.
   #if JucePlugin_IsMidiEffect
    return layout.inputBuses.isEmpty() && layout.outputBuses.isEmpty();
   #else
    return layout.inputBuses.isEmpty()
        && layout.outputBuses.size() == 1
        && layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
   #endif
}

void MorvixAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    lm::MorvixMixerProcessor::processBlock (buffer, midiMessages);
}

double MorvixAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool MorvixAudioProcessor::acceptsMidi() const { return true; }
bool MorvixAudioProcessor::producesMidi() const { return true; }
bool MorvixAudioProcessor::isMidiEffect() const { return lm::MorvixMixerProcessor::isMidiEffect(); }

juce::AudioProcessorEditor* MorvixAudioProcessor::createEditor()
{
    return new MorvixAudioProcessorEditor (*this);
}

bool MorvixAudioProcessor::hasEditor() const { return true; }

int MorvixAudioProcessor::getNumPrograms() { return 1; }
int MorvixAudioProcessor::getCurrentProgram() { return 0; }
void MorvixAudioProcessor::setCurrentProgram (int) {}
const juce::String MorvixAudioProcessor::getProgramName (int) { return {}; }
void MorvixAudioProcessor::changeProgramName (int, const juce::String&) {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MorvixAudioProcessor();
}

#include "SineWaveSynthProcessor.h"

#include "SineWaveSound.h"
#include "SineWaveVoice.h"

namespace lm
{

SineWaveSynthProcessor::SineWaveSynthProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    for (auto i = 0; i < numVoices; ++i)
        synthesiser.addVoice (new SineWaveVoice());

    synthesiser.addSound (new SineWaveSound());
}

SineWaveSynthProcessor::~SineWaveSynthProcessor() = default;

const juce::String SineWaveSynthProcessor::getName() const
{
    return "SineWaveSynthProcessor";
}

void SineWaveSynthProcessor::prepareToPlay (double sampleRate, int)
{
    synthesiser.setCurrentPlaybackSampleRate (sampleRate);
}

void SineWaveSynthProcessor::releaseResources()
{
}

void SineWaveSynthProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    buffer.clear();
    synthesiser.renderNextBlock (buffer, midi, 0, buffer.getNumSamples());

    // A buffer that no voice touched is still marked clear and stays untouched.
    buffer.applyGain (outputGain);
}

double SineWaveSynthProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool SineWaveSynthProcessor::acceptsMidi() const
{
    return true;
}

bool SineWaveSynthProcessor::producesMidi() const
{
    return false;
}

bool SineWaveSynthProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* SineWaveSynthProcessor::createEditor()
{
    return nullptr;
}

bool SineWaveSynthProcessor::hasEditor() const
{
    return false;
}

int SineWaveSynthProcessor::getNumPrograms()
{
    return 1;
}

int SineWaveSynthProcessor::getCurrentProgram()
{
    return 0;
}

void SineWaveSynthProcessor::setCurrentProgram (int)
{
}

const juce::String SineWaveSynthProcessor::getProgramName (int)
{
    return {};
}

void SineWaveSynthProcessor::changeProgramName (int, const juce::String&)
{
}

void SineWaveSynthProcessor::getStateInformation (juce::MemoryBlock&)
{
}

void SineWaveSynthProcessor::setStateInformation (const void*, int)
{
}

bool SineWaveSynthProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    // The processor has no input bus, so its own layouts carry no input at all;
    // requiring the input to match the output would refuse every one of them.
    const auto input = layouts.getMainInputChannelSet();
    return input.isDisabled() || input == output;
}

void SineWaveSynthProcessor::stopAllVoicesNow()
{
    // Takes the synthesiser's lock and stops every voice without tail-off.
    synthesiser.allNotesOff (0, false);
}

} // namespace lm

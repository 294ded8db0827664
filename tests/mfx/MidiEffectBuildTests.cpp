// The MIDI-effect build, created through the plug-in factory the way JUCE's
// Audio Unit wrapper creates it, and its state kept as that wrapper keeps it:
// the processor's state bytes stored and handed back unchanged.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{

std::unique_ptr<juce::AudioProcessor> createAsAudioUnitWrapperDoes()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_AudioUnit;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AudioUnit);
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

TEST (MidiEffectBuild, isAMidiEffectWithoutBusesUnderItsOwnName)
{
    auto processor = createAsAudioUnitWrapperDoes();
    ASSERT_NE (processor, nullptr);
    EXPECT_EQ (processor->wrapperType, juce::AudioProcessor::wrapperType_AudioUnit);
    EXPECT_EQ (processor->getName(), "Morvix 2 MFX");
    EXPECT_TRUE (processor->isMidiEffect());
    EXPECT_TRUE (processor->acceptsMidi());
    EXPECT_TRUE (processor->producesMidi());
    EXPECT_EQ (processor->getBusCount (true), 0);
    EXPECT_EQ (processor->getBusCount (false), 0);
    EXPECT_TRUE (processor->getParameters().isEmpty());
    EXPECT_EQ (JucePlugin_VersionCode, 0x20005);
}

TEST (MidiEffectBuild, refusesAnyAudioLayout)
{
    auto processor = createAsAudioUnitWrapperDoes();
    juce::AudioProcessor::BusesLayout stereoOut;
    stereoOut.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_FALSE (processor->checkBusesLayoutSupported (stereoOut));
    EXPECT_TRUE (processor->checkBusesLayoutSupported ({}));
}

TEST (MidiEffectBuild, runsBlocksWithAnEmptyAudioBuffer)
{
    auto processor = createAsAudioUnitWrapperDoes();
    processor->setRateAndBufferSizeDetails (44100.0, 256);
    processor->prepareToPlay (44100.0, 256);

    juce::AudioBuffer<float> noAudio (0, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
    processor->processBlock (noAudio, midi);

    for (const auto metadata : midi)
        EXPECT_LT (metadata.samplePosition, 256);

    processor->releaseResources();
}

TEST (MidiEffectBuild, stateBytesSavedByTheWrapperRestoreIntoAFreshInstance)
{
    auto first = createAsAudioUnitWrapperDoes();
    juce::MemoryBlock saved;
    first->getStateInformation (saved);

    auto second = createAsAudioUnitWrapperDoes();
    second->setStateInformation (saved.getData(), (int) saved.getSize());

    juce::MemoryBlock again;
    second->getStateInformation (again);
    EXPECT_EQ (again, saved);
}

} // namespace

// The built VST 2 plug-in, loaded from its .so by JUCE's own VST 2 host
// classes, as a host would load it.
#include <gtest/gtest.h>

#include "../tools/PluginProbe.h"

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

const juce::File builtPlugin { MORVIX_VST_PLUGIN_PATH };

class VstHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loaded = PluginProbe::loadVst (builtPlugin, sampleRate, blockSize);
        ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    }

    void TearDown() override
    {
        if (loaded.instance != nullptr)
            loaded.instance->releaseResources();
    }

    juce::AudioPluginInstance& plugin() { return *loaded.instance; }

    PluginProbe::Loaded loaded;
};

TEST_F (VstHost, presentsTheDeliverableIdentity)
{
    const auto& d = loaded.description;
    EXPECT_EQ (plugin().getName(), "Morvix 2");
    // The plug-in reports the version code 0x20005; JUCE's host spells it out.
    EXPECT_EQ (d.version, "2.0.5.0");
    EXPECT_EQ (d.manufacturerName, "Larkmoor Inc.");
    EXPECT_EQ (PluginProbe::uniqueIdText (d.uniqueId), "Kz7q");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_TRUE (plugin().acceptsMidi());
    EXPECT_TRUE (plugin().producesMidi());
    EXPECT_TRUE (plugin().hasEditor());
}

TEST_F (VstHost, offersOneStereoOutputAndNoInputsOrParameters)
{
    // An instrument whose bus check accepted everything would advertise 64 channels.
    EXPECT_EQ (plugin().getTotalNumInputChannels(), 0);
    EXPECT_EQ (plugin().getTotalNumOutputChannels(), 2);
    EXPECT_TRUE (plugin().getParameters().isEmpty());
}

TEST_F (VstHost, aNoteComesBackAtItsSampleAndTheAudioIsSilent)
{
    juce::MidiBuffer input;
    input.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    input.addEvent (juce::MidiMessage::noteOff (1, 60), 256);

    juce::AudioBuffer<float> audio (2, blockSize);
    audio.setSample (0, 10, 0.5f);
    juce::MidiBuffer midi (input);
    plugin().processBlock (audio, midi);

    // Until slices play, the host's MIDI passes through unchanged.
    std::vector<std::pair<int, juce::MidiMessage>> events;
    for (const auto metadata : midi)
        events.emplace_back (metadata.samplePosition, metadata.getMessage());

    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].first, 0);
    EXPECT_TRUE (events[0].second.isNoteOn());
    EXPECT_EQ (events[0].second.getNoteNumber(), 60);
    EXPECT_EQ (events[0].second.getVelocity(), 100);
    EXPECT_EQ (events[1].first, 256);
    EXPECT_TRUE (events[1].second.isNoteOff());
    EXPECT_EQ (audio.getMagnitude (0, blockSize), 0.0f);
}

TEST_F (VstHost, manyBlocksOfVaryingSizeRunWithoutFault)
{
    juce::Random random (7);

    for (int block = 0; block < 200; ++block)
    {
        juce::MidiBuffer input;
        const int size = 1 + random.nextInt (blockSize);
        input.addEvent (juce::MidiMessage::noteOn (1 + random.nextInt (16), random.nextInt (128), (juce::uint8) 90),
                        random.nextInt (size));
        input.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), random.nextInt (size));
        PluginProbe::runBlock (plugin(), input, size);
    }

    SUCCEED();
}

TEST_F (VstHost, theStateChunkSurvivesGetAndSet)
{
    juce::MemoryBlock first;
    plugin().getStateInformation (first);

    auto second = PluginProbe::loadVst (builtPlugin, sampleRate, blockSize);
    ASSERT_NE (second.instance, nullptr) << second.error;
    second.instance->setStateInformation (first.getData(), (int) first.getSize());

    juce::MemoryBlock restored;
    second.instance->getStateInformation (restored);
    EXPECT_EQ (restored, first);
    second.instance->releaseResources();
}

TEST_F (VstHost, aForeignOrTruncatedChunkLeavesAWorkingPlugin)
{
    juce::MemoryBlock good;
    plugin().getStateInformation (good);

    juce::Random random (3);
    juce::MemoryBlock garbage (4096);
    random.fillBitsRandomly (garbage.getData(), garbage.getSize());

    for (int length = 0; length <= (int) good.getSize(); ++length)
        plugin().setStateInformation (good.getData(), length);

    plugin().setStateInformation (garbage.getData(), (int) garbage.getSize());

    juce::MidiBuffer input;
    input.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 5);
    EXPECT_EQ (PluginProbe::runBlock (plugin(), input, blockSize).getNumEvents(), 1);

    juce::MemoryBlock after;
    plugin().getStateInformation (after);
    EXPECT_EQ (after, good);
}

TEST_F (VstHost, twoInstancesLiveSideBySide)
{
    auto second = PluginProbe::loadVst (builtPlugin, sampleRate, blockSize);
    ASSERT_NE (second.instance, nullptr) << second.error;

    juce::MidiBuffer input;
    input.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 80), 10);
    PluginProbe::runBlock (plugin(), input, blockSize);
    PluginProbe::runBlock (*second.instance, input, blockSize);
    second.instance->releaseResources();
    SUCCEED();
}

} // namespace

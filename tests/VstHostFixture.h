#pragma once

// The built VST 2 plug-in loaded from its .so by JUCE's own VST 2 host classes,
// prepared and playing at the host transport of the test, as a host would
// load it.
#include <gtest/gtest.h>

#include "../tools/PluginProbe.h"
#include "CorpusPadPlayback.h"

namespace vst_host
{

inline const juce::File builtPlugin { MORVIX_VST_PLUGIN_PATH };

class VstHostFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loaded = PluginProbe::loadVst (builtPlugin, corpus_pad::sampleRate, corpus_pad::blockSize);
        ASSERT_NE (loaded.instance, nullptr) << loaded.error;
        plugin().setPlayHead (&transport);
    }

    void TearDown() override
    {
        if (loaded.instance != nullptr)
        {
            loaded.instance->setPlayHead (nullptr);
            loaded.instance->releaseResources();
        }
    }

    juce::AudioPluginInstance& plugin() { return *loaded.instance; }

    // Another instance of the same plug-in, prepared alike.
    PluginProbe::Loaded loadAnother()
    {
        auto another = PluginProbe::loadVst (builtPlugin, corpus_pad::sampleRate, corpus_pad::blockSize);
        EXPECT_NE (another.instance, nullptr) << another.error;
        return another;
    }

    corpus_pad::HostTransport transport;
    PluginProbe::Loaded loaded;
};

} // namespace vst_host

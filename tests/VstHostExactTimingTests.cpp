// The built plug-in, loaded by JUCE's VST 2 host classes, in pad mode: a
// 4-beat slice of a real MIDI file held for ten loops in blocks of 37 to 1000
// samples. Every note-on comes on the note-on's sample + roundToInt
// (samplesPerBeat x (n x L + b - sliceStart)) for a note at beat b of loop n,
// also at tempos whose beat is no whole number of samples.
#include <gtest/gtest.h>

#include "VstHostFixture.h"

#include <string>

namespace vst_host_exact_timing_tests
{

using namespace corpus_pad;

namespace
{

struct HostTimingCase
{
    const char* name;
    double sampleRate;
    double hostTempo;
    StateTempo stateTempo;

    friend void PrintTo (const HostTimingCase& c, std::ostream* os) { *os << c.name; }
};

class VstHostExactTiming : public ::testing::TestWithParam<HostTimingCase>
{
protected:
    void TearDown() override
    {
        if (loaded.instance != nullptr)
        {
            loaded.instance->setPlayHead (nullptr);
            loaded.instance->releaseResources();
        }
    }

    HostTransport transport;
    PluginProbe::Loaded loaded;
};

TEST_P (VstHostExactTiming, aSliceHeldForTenLoopsSendsEveryNoteOnOnItsOwnSample)
{
    const auto& c = GetParam();
    constexpr int smallest = 37, largest = 1000;

    loaded = PluginProbe::loadVst (vst_host::builtPlugin, c.sampleRate, largest);
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    auto& plugin = *loaded.instance;

    const auto file = testing_support::corpusFolder().getChildFile ("mma/8beat1.mid");
    ASSERT_TRUE (file.existsAsFile());
    const auto chunk = chunkWithCorpusPad (file, 4.0f, c.stateTempo);
    PluginProbe::setChunk (plugin, chunk.getData(), chunk.getSize());
    useTempo (plugin, transport, c.hostTempo, c.sampleRate, largest);

    // Key 3 selects the third slice of 4 beats, [8, 12).
    const auto tempo = c.stateTempo.customTempo > 0.0f ? (double) c.stateTempo.customTempo : c.hostTempo;
    const SlicePlay slice { tempo, 8 * clipTicksPerBeat, 12 * clipTicksPerBeat, 10.0, c.sampleRate,
                            (double) c.stateTempo.tempoFactor };
    const HeldKey held { 333, 333 + (juce::int64) (10.0 * 4.0 * samplesPerBeat (slice)) };
    const auto expected = expectedNoteOns (clipNotesOf (readMidi (file)), slice, held, 100);
    ASSERT_GE (expected.size(), 100u);

    juce::Random random (juce::DefaultHashFunctions::generateHash (juce::String (c.name), 1 << 30));
    int outside = 0;
    transport.samplePosition = 0;
    const auto output = playInRandomBlocks (plugin, transport, held.keyUp + largest,
                                            { { held.keyDown, juce::MidiMessage::noteOn (1, 3, (juce::uint8) 100) },
                                              { held.keyUp, juce::MidiMessage::noteOff (1, 3) } },
                                            random, smallest, largest, outside);

    EXPECT_EQ (outside, 0);
    EXPECT_EQ (noteOnsOf (output), expected);
    EXPECT_TRUE (soundingAfter (output).empty());
}

INSTANTIATE_TEST_SUITE_P (
    Tempos, VstHostExactTiming,
    ::testing::Values (HostTimingCase { "at97bpmAnd44100Hz", 44100.0, 97.0, {} },
                       HostTimingCase { "at97bpmAnd48000Hz", 48000.0, 97.0, {} },
                       HostTimingCase { "at133_33bpmAnd96000Hz", 96000.0, 133.33, {} },
                       HostTimingCase { "at71_3bpmAnd96000Hz", 96000.0, 71.3, {} },
                       HostTimingCase { "at120bpmAnd48000Hz", 48000.0, 120.0, {} },
                       // The user's own tempo, whatever the host plays, and the pad's tempo factor.
                       HostTimingCase { "atACustomTempoTimesATempoFactor", 48000.0, 120.0, { 97.3f, 1.5f } }),
    [] (const auto& info) { return std::string (info.param.name); });

} // namespace

} // namespace vst_host_exact_timing_tests

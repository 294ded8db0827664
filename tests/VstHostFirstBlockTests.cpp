// The first block after the host restores a state, through the built VST 2
// plug-in loaded by JUCE's own host classes: a restore flushes both players,
// and that block must still play what arrives in it.
#include <gtest/gtest.h>

#include "VstHostFixture.h"

#include <vector>

namespace vst_host_first_block_tests
{

using namespace corpus_pad;

namespace
{

// With slices of 2 beats, key 5 selects [8, 10) of the file: a bar of drums.
constexpr int key = 5;
constexpr float sliceBeats = 2.0f;
constexpr juce::int64 beat = 24000;   // at 120 bpm and 48 kHz

juce::MidiMessage keyDown() { return juce::MidiMessage::noteOn (1, key, (juce::uint8) 100); }
juce::MidiMessage keyUp()   { return juce::MidiMessage::noteOff (1, key); }

std::vector<Event> shifted (const std::vector<Event>& events, juce::int64 by)
{
    auto result = events;

    for (auto& e : result)
        e.sample += by;

    return result;
}

// Parameter: the sample of the first block after the restore on which the key goes down.
class VstHostFirstBlockAfterARestore : public vst_host::VstHostFixture,
                                        public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        const auto midiFile = testing_support::corpusFolder().getChildFile ("mma/8beat1.mid");
        ASSERT_TRUE (midiFile.existsAsFile());
        chunk = chunkWithCorpusPad (midiFile, sliceBeats);
        VstHostFixture::SetUp();
    }

    void restore() { PluginProbe::setChunk (plugin(), chunk.getData(), chunk.getSize()); }

    juce::MemoryBlock chunk;
};

TEST_P (VstHostFirstBlockAfterARestore, closesWhatSoundedAtItsFirstSampleAndPlaysANoteFromItsOwnSample)
{
    const auto at = (juce::int64) GetParam();
    const auto held = at + 5 * beat / 2;
    const auto length = held + 2 * blockSize;

    restore();
    useTempo (plugin(), transport, 120.0);

    // How the key plays in a block like any other, a few blocks after the restore.
    constexpr juce::int64 later = 4 * blockSize;
    const auto reference = shifted (play (plugin(), transport, later + length,
                                          { { later + at, keyDown() }, { later + held, keyUp() } }),
                                    -later);
    ASSERT_GT (noteOnsOf (reference).size(), 8u) << "the slice should hold notes: " << ::testing::PrintToString (reference);
    ASSERT_EQ (noteOnsOf (reference).front().sample, at);

    // The key held again until notes sound, then the host restores the state.
    testing_support::NoteAlternation receiver;

    const auto hear = [&receiver] (const std::vector<Event>& events)
    {
        for (const auto& e : events)
            EXPECT_TRUE (receiver.play (e)) << e;
    };

    hear (play (plugin(), transport, blockSize, { { 10, keyDown() } }));

    for (int block = 0; block < 200 && receiver.sounding.empty(); ++block)
        hear (play (plugin(), transport, blockSize, {}));

    const auto soundingAtRestore = receiver.sounding;
    ASSERT_FALSE (soundingAtRestore.empty()) << "no note sounded while the key was held";

    restore();
    const auto after = play (plugin(), transport, length, { { at, keyDown() }, { held, keyUp() } });

    // First, at sample 0, a note-off for each note that sounded, once; then
    // the block plays the key as any block would.
    const auto owed = soundingAtRestore.size();
    ASSERT_GE (after.size(), owed);

    for (size_t i = 0; i < owed; ++i)
    {
        EXPECT_EQ (after[i].sample, 0) << after[i];
        EXPECT_TRUE (after[i].isNoteOff()) << after[i];
        EXPECT_TRUE (receiver.play (after[i])) << "closed twice: " << after[i];
    }

    EXPECT_TRUE (receiver.sounding.empty()) << "the restore left a note of the earlier state sounding";
    EXPECT_EQ (std::vector<Event> (after.begin() + (std::ptrdiff_t) owed, after.end()), reference);

    for (size_t i = owed; i < after.size(); ++i)
        EXPECT_TRUE (receiver.play (after[i])) << after[i];

    EXPECT_TRUE (receiver.sounding.empty());
}

INSTANTIATE_TEST_SUITE_P (KeyAt, VstHostFirstBlockAfterARestore, ::testing::Values (0, 100),
                          [] (const auto& info) { return "sample" + std::to_string (info.param); });

} // namespace

} // namespace vst_host_first_block_tests

// The browser's double-click load under load: one thread plays blocks without
// pause and a host thread saves the state while this (message) thread loads
// files into the edited pad as a double-click does, between selections of
// other pads and of combined mode. Run under ThreadSanitizer, it shows the
// load reaches the audio thread only through the players' hand-over and the
// host's saves only through the state lock.
#include "../../tools/PluginProbe.h"
#include "../PadSourceTestSupport.h"
#include "BlockLoopThread.h"
#include "RandomNotesFile.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace browser_load_stress_tests
{

namespace
{

using namespace pad_test;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

TEST (BrowserLoadStress, blocksAndHostSavesRunSafelyWhileDoubleClicksLoadFilesIntoTheEditedPad)
{
    lm::ProductFolders::setVolumeParents ({});
    const auto folder = testing_support::freshFolder ("browser-load-stress");
    auto processor = preparedProcessor (folder.getChildFile ("Presets"), folder.getChildFile ("Mapping"), sampleRate, blockSize);
    auto& engine = *processor->midiProcessor;

    juce::Array<juce::File> files;

    for (int i = 0; i < 4; ++i)
        files.add (writeMidi (folder.getChildFile ("file" + juce::String (i) + ".mid"), race_support::randomNotesFile (i, 40, 4.0)));

    BlockLoopThread blocks (31, [&processor, audio = juce::AudioBuffer<float> (2, blockSize)] (juce::Random& random, juce::MidiBuffer& midi) mutable
    {
        if (random.nextInt (3) == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, random.nextInt (4), (juce::uint8) 100), random.nextInt (blockSize));

        if (random.nextInt (3) == 0)
            midi.addEvent (juce::MidiMessage::noteOff (1, random.nextInt (4)), random.nextInt (blockSize));

        processor->processBlock (audio, midi);
        return blockSize;
    });
    blocks.start();

    std::atomic<bool> loading { true };
    std::thread host ([&]
    {
        while (loading.load())
        {
            juce::MemoryBlock written;
            processor->getStateInformation (written);
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
    });

    juce::Random random (37);
    int loaded = 0;
    engine.setState (0);

    for (int step = 0; step < 8; ++step)
    {
        if (random.nextInt (3) == 0)
            engine.setState (random.nextInt (5) - 1);

        if (lm::MidiFileBrowser::loadIntoEditedPad (*processor, files[random.nextInt (files.size())]))
            ++loaded;

        engine.updateSampler();
        PluginProbe::runMessageLoopFor (2);
    }

    loading = false;
    host.join();
    blocks.waitForMoreBlocks (20);
    blocks.stop();

    EXPECT_GT (loaded, 0);
    EXPECT_FALSE (engine.arePlayersOutOfPlay());
    EXPECT_GT (blocks.blocksPlayed.load(), 0);
    EXPECT_EQ (blocks.eventsOutsideTheirBlock.load(), 0);

    processor.reset();
    lm::ProductFolders::useDefaultVolumeParents();
}

} // namespace

} // namespace browser_load_stress_tests

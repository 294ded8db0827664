// The whole processor under load: one thread plays blocks without pause while
// this (message) thread restores host chunks, loads and starts presets,
// selects pads and writes the state. Run under ThreadSanitizer, it shows the
// restores reach the audio thread only through the engine's hand-over; without
// it, it still checks that every event stays inside its block.
#include "../../tools/PluginProbe.h"
#include "../PadSourceTestSupport.h"
#include "BlockLoopThread.h"
#include "RandomNotesFile.h"

#include <thread>

namespace processor_stress_tests
{

namespace
{

using namespace pad_test;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;
constexpr int messageThreadSteps = 25;

// The MIDI file path of every pad of a state chunk, in pad order.
juce::StringArray padFilesOf (const juce::MemoryBlock& chunk)
{
    juce::StringArray paths;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());

    if (xml == nullptr)
        return paths;

    if (auto* preset = xml->getChildByName ("Preset"))
        if (auto* states = preset->getChildByName ("States"))
            for (auto* pad : states->getChildIterator())
                paths.add (pad->getStringAttribute ("singleMidiPath"));

    return paths;
}

// Blocks of the prepared size with a note-on or note-off now and then.
BlockLoopThread::PlayBlock blocksOf (lm::MorvixMixerProcessor& processor)
{
    return [&processor, audio = juce::AudioBuffer<float> (2, blockSize)] (juce::Random& random, juce::MidiBuffer& midi) mutable
    {
        if (random.nextInt (3) == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, random.nextInt (8), (juce::uint8) 100), random.nextInt (blockSize));

        if (random.nextInt (3) == 0)
            midi.addEvent (juce::MidiMessage::noteOff (1, random.nextInt (8)), random.nextInt (blockSize));

        processor.processBlock (audio, midi);
        return blockSize;
    };
}

class ProcessorStress : public ::testing::Test
{
protected:
    ProcessorStress()
    {
        lm::ProductFolders::setVolumeParents ({});
        folder = testing_support::freshFolder ("processor-stress-" + currentTestName());

        processor = makeProcessor();

        // Two chunks to switch between: pads from different files, different modes.
        for (int variant = 0; variant < 2; ++variant)
        {
            auto donor = makeProcessor();
            auto& combined = *donor->midiProcessor->combinedSource;

            for (int pad = 0; pad < 6; ++pad)
            {
                const auto file = folder.getChildFile ("busy" + juce::String (variant) + "-" + juce::String (pad) + ".mid");
                combined.padBank.applyMidiPath (pad, writeMidi (file, race_support::randomNotesFile (variant * 10 + pad, 80, 8.0)).getFullPathName(), nullptr);
            }

            donor->midiProcessor->setState (variant == 0 ? 2 : -1);
            donor->getStateInformation (chunks[variant]);
        }
    }

    ~ProcessorStress() override
    {
        processor.reset();
        lm::ProductFolders::useDefaultVolumeParents();
    }

    std::unique_ptr<lm::MorvixMixerProcessor> makeProcessor()
    {
        return preparedProcessor (folder.getChildFile ("Presets"), folder.getChildFile ("Mapping"), sampleRate, blockSize);
    }

    void messageThreadStep (juce::Random& random)
    {
        auto& engine = *processor->midiProcessor;

        switch (random.nextInt (8))
        {
            case 0:
            case 1:
            {
                const auto& chunk = chunks[random.nextInt (2)];
                processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
                break;
            }
            case 2:  processor->presetManager->createNewPreset(); break;
            case 3:  processor->presetManager->mappingPresetManager->createNewPreset(); break;
            case 4:  engine.setState (random.nextInt (8) - 1); break;
            case 5:  { juce::MemoryBlock written; processor->getStateInformation (written); break; }
            case 6:  engine.updateSampler(); break;
            default: processor->presetManager->saveAsPreset ("stress"); break;
        }
    }

    juce::File folder;
    std::unique_ptr<lm::MorvixMixerProcessor> processor;
    juce::MemoryBlock chunks[2];
};

TEST_F (ProcessorStress, blocksRunSafelyWhileTheMessageThreadRestoresAndLoadsPresets)
{
    BlockLoopThread blocks (5, blocksOf (*processor));
    blocks.start();

    juce::Random random (17);

    for (int step = 0; step < messageThreadSteps; ++step)
        messageThreadStep (random);

    blocks.waitForMoreBlocks (20);
    blocks.stop();

    EXPECT_GT (blocks.blocksPlayed.load(), 0);
    EXPECT_EQ (blocks.eventsOutsideTheirBlock.load(), 0);
}

// A host that saves and restores from a thread of its own while the message
// thread runs the instance's timers and edits the pads as the editor does.
// Neither side ever waits for the other's thread, only for the state lock.
TEST_F (ProcessorStress, aHostThreadSavesAndRestoresWhileTheMessageThreadRunsTimersAndEdits)
{
    BlockLoopThread blocks (9, blocksOf (*processor));
    blocks.start();

    std::atomic<bool> hostFinished { false }, editing { true }, editsStopped { false };
    juce::MemoryBlock lastRestored, readAfterRestore;

    std::thread host ([&]
    {
        juce::Random random (23);

        for (int call = 0; call < 6; ++call)
        {
            if (random.nextBool())
            {
                lastRestored = chunks[random.nextInt (2)];
                processor->setStateInformation (lastRestored.getData(), (int) lastRestored.getSize());
            }
            else
            {
                juce::MemoryBlock written;
                processor->getStateInformation (written);
            }
        }

        // The last restore, read straight back while the message thread only
        // runs its timers.
        editing = false;

        while (! editsStopped.load())
            std::this_thread::yield();

        processor->setStateInformation (lastRestored.getData(), (int) lastRestored.getSize());
        processor->getStateInformation (readAfterRestore);
        hostFinished = true;
    });

    juce::Random random (29);

    while (! hostFinished.load())
    {
        if (editing.load())
            messageThreadStep (random);
        else
            editsStopped = true;

        PluginProbe::runMessageLoopFor (5);
    }

    host.join();
    // What the message thread still had to do: its posted work and a look of
    // every poll and of the engine's timer.
    testing_support::runTimerTicks (100);
    blocks.waitForMoreBlocks (20);
    blocks.stop();

    // The blocks' notes move the stored live notes on, so only the pads are
    // compared: the restore finished whole before the host read it back.
    ASSERT_GT (padFilesOf (lastRestored).size(), 0);
    EXPECT_EQ (padFilesOf (readAfterRestore), padFilesOf (lastRestored));
    EXPECT_EQ (blocks.eventsOutsideTheirBlock.load(), 0);
}

} // namespace

} // namespace processor_stress_tests

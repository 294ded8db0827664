// The property panel's tabs against a host that saves and restores from a
// thread of its own while blocks play: the message thread runs the panel's
// polls (value boxes, channel buttons, track list, slice panel, tab strip)
// and clicks its controls, "TO PADS" and "FREEZE" among them. Under
// ThreadSanitizer it shows that the controls reach the stored state only
// under the state lock and what plays only through the players' hand-over.
#include "../../tools/PluginProbe.h"
#include "../PadSourceTestSupport.h"
#include "../gui/ControlTestSupport.h"
#include "BlockLoopThread.h"

#include <thread>

namespace property_panel_stress_tests
{

namespace
{

using namespace pad_test;
using control_test::clickNow;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

// Two tracks of 24 notes, track t on channel 1 + t, so the track and channel filters each have two
// to act on. Starts are quarter-beat steps from 0 to 7.75 beats (nextInt (32) of 31 gives 7.75,
// its note-off at 7.95), all inside the end of track at 8 beats. The same seed always gives the
// same file.
juce::MidiFile twoTrackFile (int seed)
{
    juce::Random random (seed);
    juce::MidiFile file;
    file.setTicksPerQuarterNote (fileTicks);

    for (int t = 0; t < 2; ++t)
    {
        juce::MidiMessageSequence track;

        for (int i = 0; i < 24; ++i)
        {
            const auto start = random.nextInt (32) * 0.25;
            const auto note = 36 + random.nextInt (48);
            track.addEvent (stamped (juce::MidiMessage::noteOn (1 + t, note, (juce::uint8) 90), start));
            track.addEvent (stamped (juce::MidiMessage::noteOff (1 + t, note), start + 0.2));
        }

        track.addEvent (stamped (juce::MidiMessage::endOfTrack(), 8.0));
        track.updateMatchedPairs();
        file.addTrack (track);
    }

    return file;
}

TEST (PropertyPanelStress, theTabsPollAndEditWhileAHostThreadSavesAndRestores)
{
    // Paired with useDefaultVolumeParents at the end; only EXPECT checks follow, so nothing
    // returns before it.
    lm::ProductFolders::setVolumeParents ({});
    const auto folder = testing_support::freshFolder ("panel-stress");
    auto processor = preparedProcessor (folder.getChildFile ("Presets"), folder.getChildFile ("Mapping"), sampleRate, blockSize);

    juce::MemoryBlock chunks[2];

    // Two donor processors write the chunks the host thread switches between. Variant 0 selects
    // pad 116 and variant 1 calls setState (-1). The seeds (0, 116, 117 against 10, 126, 127) and
    // file names differ, so the chunks name different files.
    for (int variant = 0; variant < 2; ++variant)
    {
        auto donor = preparedProcessor (folder.getChildFile ("Presets"), folder.getChildFile ("Mapping"), sampleRate, blockSize);
        auto& combined = *donor->midiProcessor->combinedSource;

        for (const int pad : { 0, 116, 117 })
        {
            const auto file = folder.getChildFile ("tracks" + juce::String (variant) + "-" + juce::String (pad) + ".mid");
            combined.padBank.applyMidiPath (pad, writeMidi (file, twoTrackFile (variant * 10 + pad)).getFullPathName(), nullptr);
        }

        donor->midiProcessor->setState (variant == 0 ? 116 : -1);
        donor->getStateInformation (chunks[variant]);
    }

    {
        // The panel is built on *processor and lives only in this scope, so it and the block
        // thread are gone before processor.reset() below.
        lm::CellPropertyPanel panel (*processor);
        panel.setBounds (0, 0, 864, 250);
        auto& slice = *panel.slicePanel;
        auto& filter = *panel.filterPanel;

        // Seed 31; the lambda owns its buffer and reuses it every block. It sends note-ons and
        // note-offs on notes 116 to 118 at positions 0 to 127 and returns the block size.
        BlockLoopThread blocks (31, [&processor, audio = juce::AudioBuffer<float> (2, blockSize)] (juce::Random& random, juce::MidiBuffer& midi) mutable
        {
            if (random.nextInt (3) == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 116 + random.nextInt (3), (juce::uint8) 100), random.nextInt (blockSize));

            if (random.nextInt (3) == 0)
                midi.addEvent (juce::MidiMessage::noteOff (1, 116 + random.nextInt (3)), random.nextInt (blockSize));

            processor->processBlock (audio, midi);
            return blockSize;
        });
        blocks.start();

        std::atomic<bool> hostFinished { false };

        std::thread host ([&]
        {
            juce::Random random (37);

            // Six host calls, each a restore of either chunk or a save, in an order fixed by seed
            // 37.
            for (int call = 0; call < 6; ++call)
            {
                if (random.nextBool())
                {
                    const auto& chunk = chunks[random.nextInt (2)];
                    processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
                }
                else
                {
                    juce::MemoryBlock written;
                    processor->getStateInformation (written);
                }
            }

            hostFinished = true;
        });

        juce::Random random (41);
        // Besides pads with files, 115 and 118 (no file in either chunk) and -1 are selected.
        const int padChoices[] = { -1, 115, 116, 117, 118 };
        auto& engine = *processor->midiProcessor;

        // Each pass makes one edit and then serves the message loop for 5 ms, so the number of
        // passes depends on how long the host thread takes.
        while (! hostFinished.load())
        {
            switch (random.nextInt (9))
            {
                case 0:  engine.setState (padChoices[random.nextInt (5)]); break;
                case 1:  clickNow (random.nextBool() ? slice.sizeBox->plusButton : slice.transposeBox->skipDownButton); break;
                case 2:  clickNow (*filter.channelFilter->channelGroup->buttons[random.nextInt (16)]); break;
                case 3:  clickNow (random.nextBool() ? filter.channelFilter->clearButton : filter.channelFilter->selectAllButton); break;
                case 4:  filter.trackFilter->trackList->flipEnablement (random.nextInt (2)); break;
                case 5:  clickNow (random.nextBool() ? filter.trackFilter->clearButton : filter.trackFilter->selectAllButton); break;
                case 6:  clickNow (slice.toPadsButton); break;
                case 7:  clickNow (slice.freezeButton); break;
                // nextInt (9) reaches this case only with 8; it chooses any tab index from 0 to
                // getNumTabs() - 1.
                default: panel.tabs->setCurrentTabIndex (random.nextInt (panel.tabs->getNumTabs())); break;
            }

            PluginProbe::runMessageLoopFor (5);
        }

        // Joined first, so no host call still runs while the remaining timer ticks are served.
        host.join();
        // What the message thread still had to do: its posted work and a look of
        // every poll and of the engine's timer.
        testing_support::runTimerTicks (100);
        blocks.waitForMoreBlocks (20);
        blocks.stop();

        // The only check here; races themselves are reported by ThreadSanitizer when the test runs
        // under it.
        EXPECT_EQ (blocks.eventsOutsideTheirBlock.load(), 0);
    }

    processor.reset();
    lm::ProductFolders::useDefaultVolumeParents();
}

} // namespace

} // namespace property_panel_stress_tests

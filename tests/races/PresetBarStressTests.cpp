// The preset bars, "Shift Pads" and the export handles against a host that
// saves and restores from a thread of its own while blocks play: the message
// thread loads, saves and starts presets and binding presets (a damaged one
// among them), shifts the bindings and renders the export files.
// Under ThreadSanitizer it shows that the bars and panels reach the stored
// state only under the state lock and what plays only through the players'
// hand-over; without it, it still checks that every event stays inside its
// block and that no player is left out of play.
#include "../../tools/PluginProbe.h"
#include "../PadSourceTestSupport.h"
#include "../gui/ControlTestSupport.h"
#include "BlockLoopThread.h"
#include "RandomNotesFile.h"

#include <thread>

namespace preset_bar_stress_tests
{

namespace
{

using namespace pad_test;
using control_test::clickNow;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

void choose (lm::PresetPanel& bar, const juce::String& name)
{
    for (int i = 0; i < bar.presetComboBox.getNumItems(); ++i)
        if (bar.presetComboBox.getItemText (i) == name)
            bar.presetComboBox.setSelectedItemIndex (i, juce::sendNotificationSync);
}

// Answers whatever the bar asked: a name for a save, an overwrite, a notice.
void answerPrompts (lm::PresetPanel& bar, juce::Random& random)
{
    if (bar.saveAsPrompt->isVisible())
    {
        bar.saveAsPrompt->textField.setText ("Saved " + juce::String (random.nextInt (3)), false);
        clickNow (bar.saveAsPrompt->confirmButton);
    }

    if (bar.overwritePrompt->isVisible())
        clickNow (random.nextBool() ? bar.overwritePrompt->confirmButton : bar.overwritePrompt->cancelButton);

    if (bar.noticePrompt->isVisible())
        clickNow (bar.noticePrompt->confirmButton);
}

TEST (PresetBarStress, theBarsLoadSaveAndShiftWhileAHostThreadSavesAndRestores)
{
    lm::ProductFolders::setVolumeParents ({});
    const auto folder = testing_support::freshFolder ("preset-bar-stress");
    const auto presetFolder = folder.getChildFile ("Presets");
    const auto mappingFolder = folder.getChildFile ("Mapping");
    auto processor = preparedProcessor (presetFolder, mappingFolder, sampleRate, blockSize);

    juce::MemoryBlock chunks[2];

    for (int variant = 0; variant < 2; ++variant)
    {
        auto donor = preparedProcessor (presetFolder, mappingFolder, sampleRate, blockSize);
        auto& combined = *donor->midiProcessor->combinedSource;

        for (int pad = 0; pad < 3; ++pad)
        {
            const auto file = folder.getChildFile ("busy" + juce::String (variant) + "-" + juce::String (pad) + ".mid");
            combined.padBank.applyMidiPath (pad, writeMidi (file, race_support::randomNotesFile (variant * 10 + pad, 12, 8.0)).getFullPathName(), nullptr);
        }

        combined.mapping.slots.getReference (1).midiTrigger = 5 + variant;
        donor->midiProcessor->setState (variant == 0 ? 2 : -1);
        ASSERT_TRUE (donor->presetManager->saveAsPreset ("Preset " + juce::String (variant)));
        ASSERT_TRUE (donor->presetManager->mappingPresetManager->saveAsPreset ("Bindings " + juce::String (variant)));
        donor->getStateInformation (chunks[variant]);
    }

    ASSERT_TRUE (presetFolder.getChildFile ("Damaged.mvx").replaceWithText ("not a preset"));
    ASSERT_TRUE (mappingFolder.getChildFile ("Damaged.map").replaceWithText ("not a preset"));

    {
        lm::PresetPanel header (*processor, processor->presetManager);
        lm::BindingUtilityPanel bindings (*processor);
        lm::ArrangePanel exportPanel (*processor);
        auto& bindingBar = *bindings.presetBar;

        BlockLoopThread blocks (43, [&processor, audio = juce::AudioBuffer<float> (2, blockSize)] (juce::Random& random, juce::MidiBuffer& midi) mutable
        {
            if (random.nextInt (3) == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, random.nextInt (8), (juce::uint8) 100), random.nextInt (blockSize));

            if (random.nextInt (3) == 0)
                midi.addEvent (juce::MidiMessage::noteOff (1, random.nextInt (8)), random.nextInt (blockSize));

            processor->processBlock (audio, midi);
            return blockSize;
        });
        blocks.start();

        std::thread host ([&]
        {
            juce::Random random (47);

            for (int call = 0; call < 2; ++call)
            {
                if (call % 2 == 0)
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
        });

        // Every kind of step once, loads mixed with saves, shifts and renders
        // (a load costs seconds under the sanitizer).
        juce::Random random (53);
        auto& engine = *processor->midiProcessor;
        auto& nudge = *engine.combinedSource->TransposePadBinding;

        const std::function<void()> steps[] = {
            [&] { choose (header, "Preset 1"); },
            [&] { nudge.setValue (1.0f); bindings.applyPendingShift(); },
            [&] { exportPanel.setCombinedFile(); },
            [&] { clickNow (header.saveAsButton); },
            [&] { choose (bindingBar, "Bindings 0"); },
            [&] { nudge.setValue (-12.0f); bindings.applyPendingShift(); },
            [&] { exportPanel.setSeparateFiles(); },
            [&] { clickNow (bindingBar.newButton); },
            [&] { clickNow (bindingBar.saveAsButton); },
            [&] { engine.setState (2); },
            [&] { clickNow (header.saveButton); },
            [&] { choose (header, "Damaged"); },
            [&] { clickNow (header.newButton); },
        };

        for (const auto& step : steps)
        {
            step();
            answerPrompts (header, random);
            answerPrompts (bindingBar, random);
            PluginProbe::runMessageLoopFor (5);
        }

        host.join();
        // What the message thread still had to do: its posted work and a look of
        // every poll and of the engine's timer.
        testing_support::runTimerTicks (100);
        blocks.waitForMoreBlocks (20);
        blocks.stop();

        EXPECT_EQ (blocks.eventsOutsideTheirBlock.load(), 0);
        EXPECT_FALSE (engine.arePlayersOutOfPlay());
    }

    processor.reset();
    lm::ProductFolders::useDefaultVolumeParents();
}

} // namespace

} // namespace preset_bar_stress_tests

// The preset bars against the real processor, their preset folders in a
// scratch folder of the test: the list, loading, "RELOAD", "SAVE", "SAVE AS"
// with its name and overwrite prompts, "NEW", files that must not load, a save
// that fails, and the binding preset bar with what the engine plays after a
// binding preset loads.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "PanelTestSupport.h"

namespace preset_panel_tests
{

using namespace gui_support;

namespace
{

using control_test::clickNow;
using panel_test::notesPlayedFor;

// Each test's name gives it its own scratch folder, so no test reads preset files another one
// left.
juce::String testName()
{
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// A fresh processor for each test, its two preset managers pointed at the Presets and Mapping
// children of the test's scratch folder, and an owner component the size of the large window that
// holds a bar and its prompts.
class PresetBar : public ::testing::Test
{
protected:
    PresetBar()
    {
        // Every test starts from the same window settings, whatever an earlier test set.
        clearWindowSettings (processor);
        folder = testing_support::freshFolder ("preset-bar-" + testName());
        // Presets and Mapping are only named here, not created: the missing-folder test relies on
        // Presets not existing until something writes into it.
        presetFolder = folder.getChildFile ("Presets");
        mappingFolder = folder.getChildFile ("Mapping");
        // The managers get their folders before any bar exists, so the bar's first list already
        // reads the scratch folders.
        presets().folder = presetFolder;
        bindings().folder = mappingFolder;
        // The processor is prepared before any test asks which notes a key plays.
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        // The owner has the large window's size (676 high, as in the placement cases), and each
        // prompt is laid over all of it.
        owner.setBounds (0, 0, 902, 676);
        processor.midiProcessor->setState (-1);
    }

    lm::MorvixPresetManager& presets() { return *processor.presetManager; }
    // The binding preset manager is reached through the plug-in preset manager, which owns it.
    lm::MorvixMappingPresetManager& bindings() { return *processor.presetManager->mappingPresetManager; }
    // The combined source holds the pad bank, the key mapping and the preset names in state that
    // the tests read and write.
    lm::MultiMidiSamplerSource& combined() { return *processor.midiProcessor->combinedSource; }

    // A bar as the editor holds it: its prompts laid over the owner.
    lm::PresetPanel& makeBar (bool bindingBar = false)
    {
        // The header bar and the binding bar are the same panel class and differ only in the
        // manager they are given.
        std::shared_ptr<lm::MPresetManager> manager = processor.presetManager;

        if (bindingBar)
            manager = processor.presetManager->mappingPresetManager;

        // Any earlier bar is destroyed when the new one takes its place.
        bar = std::make_unique<lm::PresetPanel> (processor, manager);
        bar->setBounds (0, 0, 506, 40);
        owner.addAndMakeVisible (*bar);

        // The prompts are added hidden and cover the whole owner, so a test can tell which prompt
        // a click opened through isVisible.
        for (auto* prompt : bar->getPrompts())
        {
            owner.addChildComponent (*prompt);
            prompt->setBounds (owner.getLocalBounds());
        }

        return *bar;
    }

    // Configuring a pad also gives it a MIDI file in the test folder; the damaged-file test
    // expects pad 2's path to be folder/pad2.mid.
    void configurePad (int index, float size) { panel_test::configurePad (processor, folder, index, size); }

    // The slice size is the marker the tests use to tell which state is loaded.
    float sliceSizeOf (int pad) { return combined().padBank.getPad (pad)->singleSliceSize->getValue(); }

    // Item texts in the order the box lists them.
    juce::StringArray itemTexts() const
    {
        juce::StringArray texts;

        for (int i = 0; i < bar->presetComboBox.getNumItems(); ++i)
            texts.add (bar->presetComboBox.getItemText (i));

        return texts;
    }

    void writeFile (const juce::File& target, const juce::String& content)
    {
        // The parent is created first, so a write into a Presets folder that does not exist yet
        // still succeeds.
        target.getParentDirectory().createDirectory();
        // A failed ASSERT here ends only this helper and records the failure; the calling test
        // goes on.
        ASSERT_TRUE (target.replaceWithText (content));
    }

    // As a user types into the save-as prompt and confirms.
    void typeAndConfirm (const juce::String& name)
    {
        ASSERT_TRUE (bar->saveAsPrompt->isVisible());
        // The text is set with a notification, so the prompt's listeners see it as if it had been
        // typed.
        bar->saveAsPrompt->textField.setText (name, true);
        clickNow (bar->saveAsPrompt->confirmButton);
    }

    void choose (const juce::String& itemText)
    {
        // The item is found by exact text, case included, so "Beat" and "beat" are different
        // choices.
        for (int i = 0; i < bar->presetComboBox.getNumItems(); ++i)
            if (bar->presetComboBox.getItemText (i) == itemText)
            {
                // The notification is synchronous, so the load has run by the time choose returns.
                bar->presetComboBox.setSelectedId (bar->presetComboBox.getItemId (i), juce::sendNotificationSync);
                return;
            }

        // An item that is not listed fails the test without stopping it.
        FAIL() << "no item " << itemText;
    }

    // The processor is declared before owner and bar, so it is destroyed after the bar that holds
    // a reference to it.
    MorvixAudioProcessor processor;
    juce::File folder, presetFolder, mappingFolder;
    juce::Component owner;
    std::unique_ptr<lm::PresetPanel> bar;
};

//==============================================================================
TEST_F (PresetBar, listsOnlyItsOwnKindSortedIgnoringCaseWithNothingChosen)
{
    // Two names that differ only in case, one file of the binding kind, one of neither kind, and a
    // file named only by the extension.
    for (auto name : { "b.mvx", "a.mvx", "A.mvx", "c.map", "notes.txt", ".mvx" })
        writeFile (presetFolder.getChildFile (name), "x");

    // A folder whose name ends in .mvx must not be listed as a preset.
    presetFolder.getChildFile ("folder.mvx").createDirectory();
    // Files in the mapping folder, of both kinds, must not reach the header bar's list.
    writeFile (mappingFolder.getChildFile ("keys.map"), "x");
    writeFile (mappingFolder.getChildFile ("d.mvx"), "x");

    auto& b = makeBar();
    const auto texts = itemTexts();
    // Four items stay: ".mvx", "a", "A" and "b".
    ASSERT_EQ (texts.size(), 4) << texts.joinIntoString (",");
    EXPECT_EQ (texts[0], ".mvx") << "a hidden file is listed like any other, under its whole name";
    // "a" and "A" are equal when case is ignored, so either order passes.
    EXPECT_TRUE ((texts[1] == "a" && texts[2] == "A") || (texts[1] == "A" && texts[2] == "a")) << texts.joinIntoString (",");
    EXPECT_EQ (texts[3], "b");
    // Item ids count from 1: the fourth item has id 4.
    EXPECT_EQ (b.presetComboBox.getItemId (3), 4);
    // With nothing chosen, the box shows the default name as text and no selected id.
    EXPECT_EQ (b.presetComboBox.getText(), "Untitled");
    EXPECT_EQ (b.presetComboBox.getSelectedId(), 0);

    // The header bar goes before the binding bar is made, so only one bar sits in the owner.
    bar.reset();
    makeBar (true);
    // The binding bar lists only keys.map; d.mvx in the same folder is of the other kind.
    EXPECT_EQ (itemTexts(), juce::StringArray ("keys"));
}

TEST_F (PresetBar, aMissingFolderListsNothingAndANameWithoutFileShowsAsTheDefaultName)
{
    {
        // The name is written under the state lock, as the processor's own writers do.
        const juce::ScopedLock stateGuard (processor.getStateLock());
        presets().presetName = "Lost";
        presets().setPresetNameInState();
    }

    auto& b = makeBar();
    EXPECT_FALSE (presetFolder.exists());
    EXPECT_EQ (b.presetComboBox.getNumItems(), 0);
    // The first refresh shows "Lost" even though the folder does not exist.
    EXPECT_EQ (b.presetComboBox.getText(), "Lost") << "a refresh shows the stored name as it is";

    // A host restore brings a name no file has.
    {
        const juce::ScopedLock stateGuard (processor.getStateLock());
        // Writing the name straight into the state is what a host restore does.
        combined().presetNameInState = "Gone";
    }

    // Once the bar's poll sees "Gone", for which no file exists, the box falls back to "Untitled".
    EXPECT_TRUE (pumpUntil ([&] { return b.presetComboBox.getText() == "Untitled"; }));
}

TEST_F (PresetBar, placesItsButtonsAndListFromTheSkinsOfEachGuiSize)
{
    // The window height, then the y, width and height of each button and the width and height of
    // the list.
    struct Case { int height; int y, w, h, cw, ch; };
    // The small case is the large one scaled by about 0.8: 104 becomes 83, 34 becomes 27, 208
    // becomes 166 and 33 becomes 26.
    const Case cases[] = { { 676, 10, 104, 34, 208, 33 }, { 543, 8, 83, 27, 166, 26 } };

    for (const auto& c : cases)
    {
        // The settings are set before the bar is made, so the bar lays itself out for that size.
        setWindowSettings (processor, c.height, true);
        auto& b = makeBar();
        b.resized();

        // The four buttons sit side by side from x 0; in the large case the list starts at 4 × 104
        // = 416.
        EXPECT_EQ (b.newButton.getBounds(), juce::Rectangle<int> (0, c.y, c.w, c.h)) << c.height;
        EXPECT_EQ (b.saveButton.getBounds(), juce::Rectangle<int> (c.w, c.y, c.w, c.h)) << c.height;
        EXPECT_EQ (b.saveAsButton.getBounds(), juce::Rectangle<int> (2 * c.w, c.y, c.w, c.h)) << c.height;
        EXPECT_EQ (b.reloadButton.getBounds(), juce::Rectangle<int> (3 * c.w, c.y, c.w, c.h)) << c.height;
        EXPECT_EQ (b.presetComboBox.getBounds(), juce::Rectangle<int> (4 * c.w, c.y, c.cw, c.ch)) << c.height;
        EXPECT_TRUE (b.manageButton.getBounds().isEmpty()) << "MANAGE has no place in the bar";
    }
}

//==============================================================================
TEST_F (PresetBar, saveWithoutAPresetFileAsksForAFreeNameAndSavesUnderTheTypedOne)
{
    // Untitled.mvx is taken, so the name SAVE offers must skip it.
    writeFile (presetFolder.getChildFile ("Untitled.mvx"), "someone else's");
    configurePad (2, 8.0f);
    auto& b = makeBar();

    clickNow (b.saveButton);
    ASSERT_TRUE (b.saveAsPrompt->isVisible());
    EXPECT_FALSE (b.overwritePrompt->isVisible());
    // The next free name adds "(2)".
    EXPECT_EQ (b.saveAsPrompt->textField.getText(), "Untitled(2)") << "the offered name must be free";

    typeAndConfirm ("Groove");
    EXPECT_FALSE (b.saveAsPrompt->isVisible());
    EXPECT_FALSE (b.noticePrompt->isVisible());
    EXPECT_TRUE (presetFolder.getChildFile ("Groove.mvx").existsAsFile());
    // The file that held the offered name is left untouched.
    EXPECT_EQ (presetFolder.getChildFile ("Untitled.mvx").loadFileAsString(), "someone else's");
    EXPECT_TRUE (presets().saved);
    EXPECT_EQ (b.presetComboBox.getText(), "Groove");
    EXPECT_TRUE (itemTexts().contains ("Groove"));
    // After a save the box shows the name as text and selects no item.
    EXPECT_EQ (b.presetComboBox.getSelectedId(), 0);

    // The saved file holds the state: another instance loads pad 2 from it.
    MorvixAudioProcessor other;
    other.presetManager->folder = presetFolder;
    ASSERT_EQ (other.presetManager->loadPresetFile (presetFolder.getChildFile ("Groove.mvx")),
               lm::MPresetManager::LoadResult::loaded);
    EXPECT_EQ (other.midiProcessor->combinedSource->padBank.getPad (2)->singleSliceSize->getValue(), 8.0f);
}

TEST_F (PresetBar, saveOfALoadedPresetAsksBeforeItOverwritesTheFile)
{
    configurePad (2, 8.0f);
    auto& b = makeBar();
    // A first save through SAVE AS makes Groove the current file, so SAVE later has a file to
    // overwrite.
    clickNow (b.saveAsButton);
    typeAndConfirm ("Groove");
    const auto before = presetFolder.getChildFile ("Groove.mvx").loadFileAsString();

    // The state is changed, so an overwrite can be told apart from the file as it was.
    configurePad (2, 2.0f);
    clickNow (b.saveButton);
    ASSERT_TRUE (b.overwritePrompt->isVisible());
    EXPECT_FALSE (b.saveAsPrompt->isVisible());

    clickNow (b.overwritePrompt->cancelButton);
    EXPECT_EQ (presetFolder.getChildFile ("Groove.mvx").loadFileAsString(), before) << "a cancel writes nothing";

    clickNow (b.saveButton);
    clickNow (b.overwritePrompt->confirmButton);
    EXPECT_FALSE (b.overwritePrompt->isVisible());
    EXPECT_NE (presetFolder.getChildFile ("Groove.mvx").loadFileAsString(), before);
    // The overwrite wrote in place: Groove.mvx is still the only file in the folder.
    EXPECT_EQ (presetFolder.findChildFiles (juce::File::findFiles, false, "*").size(), 1);
    EXPECT_EQ (b.presetComboBox.getText(), "Groove");
}

TEST_F (PresetBar, saveAsUnderTheNameOfAnotherPresetAsksFirstAndACancelKeepsBothNameAndFile)
{
    // "Gro:ove" is saved as "Groove": the check must name that same file.
    struct Case { const char* typed; };
    // The exact name, a name with a colon the save drops, and the name with spaces around it: each
    // must map to Groove.mvx.
    const Case cases[] = { { "Groove" }, { "Gro:ove" }, { " Groove " } };

    for (const auto& c : cases)
    {
        // Each round writes the other preset again, since the previous round overwrote it and then
        // deleted the folder.
        writeFile (presetFolder.getChildFile ("Groove.mvx"), "the other preset");
        {
            const juce::ScopedLock stateGuard (processor.getStateLock());
            // The state name is "Mine", so a cancel can be seen to leave it.
            presets().presetName = "Mine";
            presets().setPresetNameInState();
        }

        // A new bar replaces the previous round's bar.
        auto& b = makeBar();
        clickNow (b.saveAsButton);
        typeAndConfirm (c.typed);

        ASSERT_TRUE (b.overwritePrompt->isVisible()) << c.typed;
        EXPECT_FALSE (b.saveAsPrompt->isVisible()) << c.typed;

        clickNow (b.overwritePrompt->cancelButton);
        EXPECT_EQ (presetFolder.getChildFile ("Groove.mvx").loadFileAsString(), "the other preset") << c.typed;
        EXPECT_EQ (presets().getPresetNameInState(), "Mine") << c.typed << ": a cancelled overwrite renames nothing";

        clickNow (b.saveAsButton);
        typeAndConfirm (c.typed);
        clickNow (b.overwritePrompt->confirmButton);
        EXPECT_NE (presetFolder.getChildFile ("Groove.mvx").loadFileAsString(), "the other preset") << c.typed;
        EXPECT_EQ (presets().getPresetNameInState(), "Groove") << c.typed;
        EXPECT_EQ (b.presetComboBox.getText(), "Groove") << c.typed;
        EXPECT_EQ (presetFolder.findChildFiles (juce::File::findFiles, false, "*").size(), 1) << c.typed;

        // The next case starts without a preset folder; writeFile creates it again.
        presetFolder.deleteRecursively();
    }
}

TEST_F (PresetBar, newResetsThePadsAndTheNextSaveOffersTheDefaultName)
{
    configurePad (2, 8.0f);
    auto& b = makeBar();
    clickNow (b.saveAsButton);
    typeAndConfirm ("Groove");

    clickNow (b.newButton);
    // NEW clears pad 2's MIDI file.
    EXPECT_EQ (combined().padBank.getPad (2)->getMidiFilePath(), juce::String());
    // Pad 5 is never configured, so its slice size is the default that NEW gives pad 2.
    EXPECT_EQ (sliceSizeOf (2), combined().padBank.getPad (5)->singleSliceSize->getValue());
    EXPECT_FALSE (presets().saved);
    EXPECT_EQ (b.presetComboBox.getText(), "Untitled");
    // NEW leaves the players in play.
    EXPECT_FALSE (processor.midiProcessor->arePlayersOutOfPlay());

    clickNow (b.saveButton);
    ASSERT_TRUE (b.saveAsPrompt->isVisible()) << "after NEW there is no file to overwrite";
    // No Untitled.mvx exists here, so the default name is offered as it is, unlike the
    // "Untitled(2)" of the test above.
    EXPECT_EQ (b.saveAsPrompt->textField.getText(), "Untitled");
}

//==============================================================================
TEST_F (PresetBar, choosingAnItemLoadsItAndChoosingItAgainLoadsItAgain)
{
    configurePad (2, 8.0f);
    auto& b = makeBar();
    clickNow (b.saveAsButton);
    typeAndConfirm ("Groove");

    // After NEW, pad 3 is configured, and the preset does not hold pad 3.
    clickNow (b.newButton);
    configurePad (3, 2.0f);

    choose ("Groove");
    EXPECT_EQ (sliceSizeOf (2), 8.0f);
    EXPECT_EQ (combined().padBank.getPad (3)->getMidiFilePath(), juce::String()) << "what the preset does not hold is reset";
    EXPECT_EQ (b.presetComboBox.getText(), "Groove");
    // The selection is back at 0 after a load, so choosing the same item again is a change for the
    // combo box and loads again.
    EXPECT_EQ (b.presetComboBox.getSelectedId(), 0);
    EXPECT_TRUE (presets().saved);
    EXPECT_FALSE (b.noticePrompt->isVisible());

    configurePad (2, 1.0f);
    choose ("Groove");
    EXPECT_EQ (sliceSizeOf (2), 8.0f) << "the same item again is a change too";

    clickNow (b.saveButton);
    EXPECT_TRUE (b.overwritePrompt->isVisible()) << "SAVE offers to overwrite the loaded preset";
}

TEST_F (PresetBar, ofTwoPresetsWhoseNamesDifferOnlyInCaseTheOneNamedExactlyLoads)
{
    auto& b = makeBar();
    configurePad (2, 8.0f);
    // These saves go to the manager directly, around the bar, so the bar's list is refreshed by
    // hand.
    ASSERT_TRUE (presets().saveAsPreset ("Beat"));
    configurePad (2, 2.0f);
    ASSERT_TRUE (presets().saveAsPreset ("beat"));
    b.refreshPresetComboBox();
    ASSERT_EQ (itemTexts().size(), 2);

    // Beat, beat and Beat again: each switch must take the file named exactly as chosen.
    for (auto [name, size] : { std::pair { "Beat", 8.0f }, std::pair { "beat", 2.0f }, std::pair { "Beat", 8.0f } })
    {
        choose (name);
        EXPECT_EQ (sliceSizeOf (2), size) << name;
        EXPECT_EQ (b.presetComboBox.getText(), name);
    }

    // RELOAD after an edit must read "beat", not "Beat", which differs only in case.
    choose ("beat");
    configurePad (2, 5.0f);
    clickNow (b.reloadButton);
    EXPECT_EQ (sliceSizeOf (2), 2.0f) << "RELOAD takes the file named exactly as the box shows";
}

TEST_F (PresetBar, reloadAfterEditsRestoresTheFileAndTheEnginePlaysIt)
{
    configurePad (2, 8.0f);
    auto& b = makeBar();
    clickNow (b.saveAsButton);
    typeAndConfirm ("Groove");
    // The saved preset makes key 2 play note 62.
    ASSERT_EQ (notesPlayedFor (processor, 2), std::vector<int> { 62 });

    // The pad's file replaced by another: the key plays something else.
    {
        // A MIDI file holding note 40 replaces pad 2's file.
        const auto other = pad_test::writeMidi (folder.getChildFile ("other.mid"), pad_test::fileOf (8.0, { { 40, 0.0, 0.5 } }));
        const juce::ScopedLock stateGuard (processor.getStateLock());
        // The path is applied and the engine reloaded under the state lock, so key 2 plays 40
        // before RELOAD.
        combined().padBank.applyMidiPath (2, other.getFullPathName(), nullptr);
        processor.midiProcessor->reloadGlobalAsYouWere();
    }
    ASSERT_EQ (notesPlayedFor (processor, 2), std::vector<int> { 40 });

    // RELOAD brings back both the preset's pad state and what the engine plays.
    clickNow (b.reloadButton);
    EXPECT_FALSE (b.noticePrompt->isVisible());
    EXPECT_EQ (sliceSizeOf (2), 8.0f);
    EXPECT_EQ (notesPlayedFor (processor, 2), std::vector<int> { 62 });
    EXPECT_FALSE (processor.midiProcessor->arePlayersOutOfPlay());
}

// One way to spoil a file: a label for messages, the damage, and the text the notice must contain.
// The damage gets the file to spoil and a good file of the other kind.
struct BadFile
{
    const char* name;
    std::function<void (const juce::File& preset, const juce::File& otherKind)> damage;
    const char* says;
};

const std::vector<BadFile>& badFiles()
{
    // Built once and shared by both damaged-file tests.
    static const std::vector<BadFile> files {
        { "corrupt", [] (const juce::File& f, const juce::File&)
          {
              juce::MemoryBlock bytes;
              f.loadFileAsData (bytes);
              // Flipping bits of the first byte leaves the length as it was but the content
              // unreadable.
              static_cast<char*> (bytes.getData())[0] ^= 0x55;
              f.replaceWithData (bytes.getData(), bytes.getSize());
          }, "is damaged" },
        { "truncated", [] (const juce::File& f, const juce::File&)
          {
              juce::MemoryBlock bytes;
              f.loadFileAsData (bytes);
              // Only the first half of the bytes is kept.
              f.replaceWithData (bytes.getData(), bytes.getSize() / 2);
          }, "is damaged" },
        { "empty", [] (const juce::File& f, const juce::File&) { f.deleteFile(); f.create(); }, "is damaged" },
        { "missing", [] (const juce::File& f, const juce::File&) { f.deleteFile(); }, "was not found" },
        { "of the other kind", [] (const juce::File& f, const juce::File& other) { other.copyFileTo (f); }, "is damaged" },
        // A good one grown to 64 GiB (a hole: no disk), refused unread.
        { "larger than any of its kind", [] (const juce::File& f, const juce::File&) { testing_support::setSparseLength (f, (juce::int64) 64 << 30); },
          "is damaged" },
    };

    return files;
}

TEST_F (PresetBar, aDamagedOrMissingPresetChangesNothingAndThePromptSaysSo)
{
    auto& b = makeBar();
    configurePad (2, 8.0f);
    clickNow (b.saveAsButton);
    // Good is saved through the bar, so it is the loaded preset whose name must survive each
    // failed load.
    typeAndConfirm ("Good");
    // Keys.map is the file of the other kind for that case.
    ASSERT_TRUE (bindings().saveAsPreset ("Keys"));

    for (const auto& f : badFiles())
    {
        // Each round copies Good again, so each damage starts from a valid preset.
        presetFolder.getChildFile ("Good.mvx").copyFileTo (presetFolder.getChildFile ("Bad.mvx"));
        // The refresh comes before the damage, so "Bad" is listed even after the damage deletes
        // its file.
        b.refreshPresetComboBox();
        f.damage (presetFolder.getChildFile ("Bad.mvx"), mappingFolder.getChildFile ("Keys.map"));

        // The user's own edits since the last load.
        configurePad (2, 3.0f);
        const auto edited = notesPlayedFor (processor, 2);
        const auto fileBefore = presets().currentFile;

        if (itemTexts().contains ("Bad"))
            choose ("Bad");
        else
            FAIL() << f.name;

        EXPECT_EQ (sliceSizeOf (2), 3.0f) << f.name << ": the user's state was replaced";
        // Pad 2 still points at the file configurePad gave it.
        EXPECT_EQ (combined().padBank.getPad (2)->getMidiFilePath(), folder.getChildFile ("pad2.mid").getFullPathName()) << f.name;
        EXPECT_EQ (presets().getPresetNameInState(), "Good") << f.name;
        EXPECT_EQ (presets().currentFile, fileBefore) << f.name;
        EXPECT_EQ (b.presetComboBox.getText(), "Good") << f.name << ": the bar shows the preset that is loaded";
        EXPECT_EQ (notesPlayedFor (processor, 2), edited) << f.name;

        ASSERT_TRUE (b.noticePrompt->isVisible()) << f.name;
        EXPECT_TRUE (b.noticePrompt->messageLabel.getText().contains ("\"Bad\"")) << f.name;
        EXPECT_TRUE (b.noticePrompt->messageLabel.getText().contains (f.says)) << b.noticePrompt->messageLabel.getText();
        EXPECT_TRUE (b.noticePrompt->messageLabel.getText().contains ("Nothing was changed")) << f.name;
        // The notice is dismissed, so the next round starts without it.
        clickNow (b.noticePrompt->confirmButton);
        EXPECT_FALSE (b.noticePrompt->isVisible()) << f.name;
        EXPECT_FALSE (processor.midiProcessor->arePlayersOutOfPlay()) << f.name;
    }
}

TEST_F (PresetBar, reloadOfANameWithoutFileChangesNothingAndSaysSo)
{
    configurePad (2, 8.0f);
    auto& b = makeBar();
    // NEW leaves the name "Untitled", for which no file exists in this folder.
    clickNow (b.newButton);
    configurePad (2, 3.0f);

    clickNow (b.reloadButton);
    EXPECT_EQ (sliceSizeOf (2), 3.0f);
    EXPECT_EQ (b.presetComboBox.getText(), "Untitled");
    ASSERT_TRUE (b.noticePrompt->isVisible());
    // The whole message is checked.
    EXPECT_EQ (b.noticePrompt->messageLabel.getText(), "The preset \"Untitled\" was not found. Nothing was changed.");
}

TEST_F (PresetBar, aFailedSaveIsReportedAndTheBarKeepsShowingThePresetOnDisk)
{
    configurePad (2, 8.0f);
    auto& b = makeBar();
    clickNow (b.saveAsButton);
    typeAndConfirm ("Groove");
    const auto onDisk = presetFolder.getChildFile ("Groove.mvx").loadFileAsString();

    // A folder where the new preset's file would go.
    presetFolder.getChildFile ("Other.mvx").createDirectory();
    configurePad (2, 2.0f);
    clickNow (b.saveAsButton);
    typeAndConfirm ("Other");

    ASSERT_TRUE (b.noticePrompt->isVisible());
    EXPECT_EQ (b.noticePrompt->messageLabel.getText(), "The preset \"Other\" could not be saved.");
    // The bar and the state keep Groove, the preset still on disk, and stay marked as saved.
    EXPECT_EQ (b.presetComboBox.getText(), "Groove");
    EXPECT_EQ (presets().getPresetNameInState(), "Groove");
    EXPECT_TRUE (presets().saved);
    EXPECT_EQ (presetFolder.getChildFile ("Groove.mvx").loadFileAsString(), onDisk);
    clickNow (b.noticePrompt->confirmButton);

    // An overwrite of the loaded preset that cannot be written is reported
    // the same way (its file has become a folder meanwhile).
    presetFolder.getChildFile ("Groove.mvx").deleteFile();
    presetFolder.getChildFile ("Groove.mvx").createDirectory();
    clickNow (b.saveButton);
    clickNow (b.overwritePrompt->confirmButton);
    ASSERT_TRUE (b.noticePrompt->isVisible());
    EXPECT_EQ (b.noticePrompt->messageLabel.getText(), "The preset \"Groove\" could not be saved.");
}

TEST_F (PresetBar, theNameFollowsTheStateWithinATickAndAPendingChoiceIsKept)
{
    auto& b = makeBar();
    // Elsewhere.mvx exists, so the name from the state shows as it is rather than falling back to
    // "Untitled".
    writeFile (presetFolder.getChildFile ("Elsewhere.mvx"), "x");
    b.refreshPresetComboBox();

    // A host restore brought another name.
    {
        const juce::ScopedLock stateGuard (processor.getStateLock());
        combined().presetNameInState = "Elsewhere";
    }

    EXPECT_TRUE (pumpUntil ([&] { return b.presetComboBox.getText() == "Elsewhere"; }));
    EXPECT_EQ (b.presetComboBox.getSelectedId(), 0) << "the name shows without choosing its item";

    // A choice whose load has not run yet stays in the box.
    b.presetComboBox.setSelectedId (1, juce::dontSendNotification);
    {
        const juce::ScopedLock stateGuard (processor.getStateLock());
        combined().presetNameInState = "Untitled";
    }
    // Two ticks of the name poll pass, after the state name has changed.
    ASSERT_TRUE (pumpTimerTicks (lm::PresetPanel::namePollMs, 2));
    // The poll did not replace the pending choice.
    EXPECT_EQ (b.presetComboBox.getSelectedId(), 1);
}

TEST_F (PresetBar, manageShowsThePresetFolder)
{
    juce::Array<juce::File> revealed;
    // The reveal hook is swapped for one that records, so no file browser opens.
    const auto previous = lm::DesktopHooks::revealFile;
    lm::DesktopHooks::revealFile = [&] (const juce::File& f) { revealed.add (f); };

    auto& b = makeBar (true);
    clickNow (b.manageButton);
    // The hook is restored before the asserts, so a failed assert cannot leave it pointing at a
    // lambda that captures a local.
    lm::DesktopHooks::revealFile = previous;

    ASSERT_EQ (revealed.size(), 1);
    EXPECT_EQ (revealed[0], mappingFolder);
    // MANAGE left the mapping folder existing, although nothing was saved into it.
    EXPECT_TRUE (mappingFolder.isDirectory());
}

//==============================================================================
// The binding preset bar: only the mapping, in its own folder.
TEST_F (PresetBar, aBindingPresetLoadsTheTriggersTheEnginePlaysByAndLeavesThePads)
{
    configurePad (2, 8.0f);
    auto& b = makeBar (true);

    // Pad 2 answers key 70 in the saved binding preset.
    {
        const juce::ScopedLock stateGuard (processor.getStateLock());
        // Slot 2 is given key 70 and the engine reloaded, both under the state lock, before the
        // save.
        combined().mapping.slots.getReference (2).midiTrigger = 70;
        processor.midiProcessor->reloadGlobalAsYouWere();
    }

    clickNow (b.saveAsButton);
    typeAndConfirm ("Keys");
    ASSERT_TRUE (mappingFolder.getChildFile ("Keys.map").existsAsFile());
    // The preset folder is never created.
    EXPECT_FALSE (presetFolder.exists()) << "the binding bar never touches the plug-in presets";

    clickNow (b.newButton);
    // NEW gives slot 2 back its default key 2, and key 70 plays nothing.
    EXPECT_EQ (combined().mapping.slots[2].midiTrigger, 2);
    EXPECT_EQ (notesPlayedFor (processor, 2), std::vector<int> { 62 });
    EXPECT_TRUE (notesPlayedFor (processor, 70).empty());

    // The pads are configured again after NEW reset them, so the load can be seen to leave them.
    configurePad (2, 8.0f);
    choose ("Keys");
    EXPECT_EQ (combined().mapping.slots[2].midiTrigger, 70);
    EXPECT_EQ (sliceSizeOf (2), 8.0f) << "a binding preset leaves the pads alone";
    EXPECT_EQ (notesPlayedFor (processor, 70), std::vector<int> { 62 });
    EXPECT_TRUE (notesPlayedFor (processor, 2).empty());
    EXPECT_EQ (b.presetComboBox.getText(), "Keys");
    EXPECT_EQ (combined().mappingPresetNameInState, "Keys");
}

TEST_F (PresetBar, aDamagedBindingPresetLeavesTheTriggersAndSaysSo)
{
    auto& b = makeBar (true);
    clickNow (b.saveAsButton);
    typeAndConfirm ("Keys");
    // Whole.mvx is the file of the other kind for that case.
    ASSERT_TRUE (presets().saveAsPreset ("Whole"));

    for (const auto& f : badFiles())
    {
        mappingFolder.getChildFile ("Keys.map").copyFileTo (mappingFolder.getChildFile ("Bad.map"));
        b.refreshPresetComboBox();
        f.damage (mappingFolder.getChildFile ("Bad.map"), presetFolder.getChildFile ("Whole.mvx"));

        {
            const juce::ScopedLock stateGuard (processor.getStateLock());
            // Each round gives slot 5 a key other than its default, so a load that went through
            // would change the snapshot.
            combined().mapping.slots.getReference (5).midiTrigger = 90;
        }
        const auto before = combined().mapping.slots;

        choose ("Bad");
        EXPECT_EQ (combined().mapping.slots, before) << f.name;
        // The binding preset's name stays "Keys".
        EXPECT_EQ (combined().mappingPresetNameInState, "Keys") << f.name;
        ASSERT_TRUE (b.noticePrompt->isVisible()) << f.name;
        EXPECT_TRUE (b.noticePrompt->messageLabel.getText().contains (f.says)) << b.noticePrompt->messageLabel.getText();
        clickNow (b.noticePrompt->confirmButton);
    }
}

} // namespace

} // namespace preset_panel_tests

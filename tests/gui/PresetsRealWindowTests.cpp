// The preset bars and the BINDINGS and EXPORT tabs in the real window (under
// Xvfb): the header's bar, a save through its name prompt with the mouse and
// keys going through the window's peer, the notice a damaged preset brings,
// and both tabs. The pictures are left in tests/screenshots/ to be looked at.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "TestSupport.h"

namespace presets_real_window_tests
{

using namespace gui_support;

namespace
{

// The height picks the GUI size; the name labels the scratch folder, the screenshots and the test
// instance.
struct SizeCase
{
    int height;
    const char* name;
};

class PresetsRealWindow : public ::testing::TestWithParam<SizeCase>, protected EditorFixture
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";

        // One scratch folder per size.
        folder = testing_support::freshFolder ("presets-window-" + juce::String (GetParam().name));
        processor.presetManager->folder = folder.getChildFile ("Presets");
        processor.presetManager->mappingPresetManager->folder = folder.getChildFile ("Mapping");
        // Two presets are saved, then NEW, so the header bar starts at "Untitled" with two items.
        ASSERT_TRUE (processor.presetManager->saveAsPreset ("Ambient Keys"));
        ASSERT_TRUE (processor.presetManager->saveAsPreset ("Breakbeat"));
        processor.presetManager->createNewPreset();
        // One binding preset, the single item the BINDINGS bar lists.
        ASSERT_TRUE (processor.presetManager->mappingPresetManager->saveAsPreset ("Chromatic"));

        setWindowSettings (processor, GetParam().height, true);
        auto& e = openEditor();

        // The window is placed at (20, 20), so it must fit there on the screen.
        if (! screenArea().contains (juce::Rectangle<int> (20, 20, e.getWidth(), e.getHeight())))
            GTEST_SKIP() << "the screen is too small for this window";

        e.setTopLeftPosition (20, 20);
        // On the desktop the editor gets a real peer, which the mouse and key events go through.
        e.addToDesktop (0);
        e.setVisible (true);
        ASSERT_TRUE (pumpUntilShown (e));
        ASSERT_NE (e.getPeer(), nullptr);
        // The peer's screen bounds turn editor-relative areas into screen areas for the grabs.
        onScreen = e.getPeer()->getBounds();
        processor.midiProcessor->setState (-1);
    }

    void TearDown() override
    {
        // The editor is null when SetUp skipped before opening it.
        if (editor != nullptr)
            editor->removeFromDesktop();
    }

    juce::File shoot (const juce::String& what, juce::Rectangle<int> area = {})
    {
        // The panels have followed the state (their polls, the slowest every
        // 100 ms, have looked), and the screen shows them.
        pumpTimerTicks (100);
        pumpUntilShown (*editor);
        // An empty area grabs the whole window; any other area is in editor coordinates and is
        // moved by the window's screen position.
        const auto grabbed = grabScreen (area.isEmpty() ? onScreen : area.translated (onScreen.getX(), onScreen.getY()));
        EXPECT_TRUE (grabbed.isValid()) << what;
        const auto file = saveScreenshot (grabbed, "presets-" + what + "-" + GetParam().name);
        std::cout << "screenshot: " << file.getFullPathName() << "\n";
        return file;
    }

    void click (juce::Component& target)
    {
        auto* peer = editor->getPeer();
        // The target's centre in the editor's coordinates, the ones the peer takes.
        const auto at = editor->getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();

        // Event times advance per event, not with the clock, so that a press
        // and release pumped apart stay a click on a loaded machine.
        for (auto down : { true, false })
        {
            eventTime += 5;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                    down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    eventTime);
            // Posted messages are handled after each event, so the press is done before the
            // release.
            pumpPosted();
        }
    }

    void type (const juce::String& text)
    {
        // Each character becomes a key press with that code and that text, without modifiers.
        for (auto character : text)
            editor->getPeer()->handleKeyPress (juce::KeyPress ((int) character, {}, character));
    }

    lm::CellPropertyPanel& propertyPanel() { return *editor->mainPanel->cellPropertyPanel; }

    void openTab (const juce::String& name)
    {
        auto& tabs = *propertyPanel().tabs;

        // Combined mode's tabs come with the panel's next poll.
        ASSERT_TRUE (pumpUntil ([&] { return tabs.getNumTabs() == 4; }));

        // The tab whose name matches is made current; the assert below fails when none matched.
        for (int i = 0; i < tabs.getNumTabs(); ++i)
            if (tabs.getTabNames()[i] == name)
                tabs.setCurrentTabIndex (i);

        ASSERT_EQ (tabs.getCurrentTabName(), name);
    }

    juce::File folder;
    juce::Rectangle<int> onScreen;
    // Event times start from the clock and then only grow by 5 per event.
    juce::int64 eventTime = juce::Time::currentTimeMillis();
};

TEST_P (PresetsRealWindow, theHeaderBarSavesThroughItsNamePromptWithMouseAndKeys)
{
    auto& bar = *editor->presetPanel;
    EXPECT_EQ (bar.presetComboBox.getText(), "Untitled");
    EXPECT_EQ (bar.presetComboBox.getNumItems(), 2);
    // The bar widened by 20 on each side, from the top of the window.
    shoot ("header-bar", bar.getBounds().expanded (20, 0).withY (0));

    click (bar.saveAsButton);
    auto& prompt = *bar.saveAsPrompt;
    ASSERT_TRUE (prompt.isShowing());
    // The prompt covers the editor without its left third: a window 900 wide gives a prompt from x
    // 300, 600 wide.
    EXPECT_EQ (prompt.getBounds(), editor->getLocalBounds().withTrimmedLeft (editor->getWidth() / 3));
    EXPECT_EQ (prompt.textField.getText(), "Untitled");
    shoot ("save-as-prompt");

    if (! prompt.textField.hasKeyboardFocus (false))
        GTEST_SKIP() << "the X server gave the window no focus";

    // The offered name is selected: typing replaces it.
    type ("Night Drive");
    EXPECT_EQ (prompt.textField.getText(), "Night Drive");
    // Return confirms the prompt, as the confirm button would.
    editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey, {}, '\r'));

    EXPECT_TRUE (pumpUntil ([&] { return ! prompt.isVisible(); }));
    EXPECT_TRUE (processor.presetManager->folder.getChildFile ("Night Drive.mvx").existsAsFile());
    EXPECT_EQ (bar.presetComboBox.getText(), "Night Drive");
    // The new preset joins the two saved in SetUp.
    EXPECT_EQ (bar.presetComboBox.getNumItems(), 3);
    shoot ("header-bar-after-save", bar.getBounds().expanded (20, 0).withY (0));
}

TEST_P (PresetsRealWindow, aDamagedPresetBringsANoticeOverTheWindow)
{
    auto& bar = *editor->presetPanel;
    processor.presetManager->folder.getChildFile ("Breakbeat.mvx").replaceWithText ("not a preset");

    // Item 1 is Breakbeat, the second name in sorted order.
    bar.presetComboBox.setSelectedItemIndex (1, juce::sendNotificationSync);
    ASSERT_TRUE (bar.noticePrompt->isShowing());
    shoot ("notice-prompt");

    click (bar.noticePrompt->confirmButton);
    EXPECT_FALSE (bar.noticePrompt->isVisible());
}

TEST_P (PresetsRealWindow, theBindingsAndExportTabsShowTheirPanels)
{
    openTab ("BINDINGS");
    auto& bindings = *propertyPanel().bindingPanel;
    EXPECT_TRUE (bindings.presetBar->isShowing());
    EXPECT_TRUE (bindings.shiftPadsBox->isShowing());
    EXPECT_EQ (bindings.presetBar->presetComboBox.getNumItems(), 1);
    shoot ("bindings-tab");

    // The binding bar's prompts lie over the window like the header's.
    click (bindings.presetBar->saveAsButton);
    ASSERT_TRUE (bindings.presetBar->saveAsPrompt->isShowing());
    shoot ("bindings-save-as-prompt");
    click (bindings.presetBar->saveAsPrompt->cancelButton);
    EXPECT_FALSE (bindings.presetBar->saveAsPrompt->isVisible());

    openTab ("EXPORT");
    auto& exportPanel = *propertyPanel().arrangePanel;
    EXPECT_TRUE (exportPanel.combinedItem.isShowing());
    EXPECT_TRUE (exportPanel.separateItem.isShowing());
    shoot ("export-tab");
}

// Each test runs at both GUI sizes, and each instance's name is the size's name.
INSTANTIATE_TEST_SUITE_P (Sizes, PresetsRealWindow, ::testing::Values (
    SizeCase { 676, "large" },
    SizeCase { 543, "small" }),
    [] (const auto& info) { return std::string (info.param.name); });

} // namespace

} // namespace presets_real_window_tests

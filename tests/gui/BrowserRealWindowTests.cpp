// The MIDI file browser in the real plug-in window, under Xvfb, used with the
// real X pointer: a double-click on a row loads the file into the edited pad;
// the folder drop-down keeps open while a star is clicked and shows the
// folder of a row clicked. The run leaves pictures in tests/screenshots/.
#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "XPointer.h"

namespace browser_real_window_tests
{

using namespace browser_test;
using namespace gui_support;

namespace
{

// The volumes are left out before the base makes the processor.
class BrowserRealWindow : public ::testing::Test, private NoVolumes, protected EditorFixture
{
protected:
    void SetUp() override
    {
        if (! hasDisplay() || ! pointer.isAvailable())
            GTEST_SKIP() << "no X display with XTEST";

        setWindowSettings (processor, 676, true);
        auto& editor = openEditor();

        if (! screenArea().contains (juce::Rectangle<int> (20, 20, editor.getWidth(), editor.getHeight() + 200)))
            GTEST_SKIP() << "the screen is too small for the large window and its drop-down";

        editor.setTopLeftPosition (20, 20);
        editor.addToDesktop (0);
        editor.setVisible (true);
        editor.toFront (true);
        ASSERT_TRUE (pumpUntilShown (editor));
        ASSERT_TRUE (pumpUntil ([] { return juce::Process::isForegroundProcess(); }))
            << "menus close at once in a process that is not in front";

        browser = findChild<lm::MidiFileBrowser> (editor);
        ASSERT_NE (browser, nullptr);
        browser->setRoot (tree.root);
        waitForScan (*browser->directoryList);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pointer.park();

        if (editor != nullptr)
            editor->removeFromDesktop();
    }

    juce::Rectangle<int> windowOnScreen() { return editor->getScreenBounds(); }

    juce::File screenshot (juce::Rectangle<int> area, const juce::String& name)
    {
        const auto file = saveScreenshot (grabScreen (area.getIntersection (screenArea())), name);
        std::cout << "screenshot: " << file.getFullPathName() << "\n";
        return file;
    }

    juce::Component& rowFor (const juce::File& file)
    {
        auto* list = browser->getFileList();
        auto* row = list->getComponentForRowNumber (rowOf (*browser->directoryList, file));
        jassert (row != nullptr);
        return *row;
    }

    // The drop-down's row of a folder, in whichever menu window is open.
    lm::CustomFileBrowserComponent::FavouriteMenuItem* menuRowFor (const juce::File& folder)
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i))
                if (auto* row = findChild<lm::CustomFileBrowserComponent::FavouriteMenuItem> (*window,
                        [&] (auto& r) { return r.getPath() == folder.getFullPathName(); }))
                    return row;

        return nullptr;
    }

    const Tree tree { pad_test::currentTestName() };
    RecordedDesktop desktop;
    XPointer pointer;
    lm::MidiFileBrowser* browser = nullptr;
};

TEST_F (BrowserRealWindow, aRealDoubleClickOnARowLoadsTheFileIntoTheEditedPad)
{
    auto& engine = *processor.midiProcessor;
    engine.setState (0);
    engine.reloadGlobalAsYouWere();

    pointer.doubleClick (rowFor (tree.b).getScreenBounds().getCentre());

    EXPECT_TRUE (pumpUntil ([&] { return engine.combinedSource->padBank.getPad (0)->getMidiFilePath() == tree.b.getFullPathName(); }));
    EXPECT_TRUE (pumpUntil ([&] { return browser->nameBox->getText() == "b.MID"; })) << "the name box follows the edited pad";
    ASSERT_EQ (browser->getFileList()->getNumSelectedFiles(), 1);
    EXPECT_EQ (browser->getFileList()->getSelectedFile (0), tree.b);

    screenshot (windowOnScreen(), "browser-double-click");
}

TEST_F (BrowserRealWindow, theFolderDropDownStaysOpenForAStarAndShowsTheFolderOfARowClicked)
{
    auto& model = *processor.midiProcessor->combinedSource->midiDirectoryManager->favPathListModel;
    model.setFav (tree.kit2.getFullPathName(), true, false);
    model.setFav (tree.kit10.getFullPathName(), false, false);
    model.setFav (tree.alpha.getFullPathName(), false, false);
    browser->setRoot (tree.root);   // rebuilds the drop-down with them
    waitForScan (*browser->directoryList);

    pointer.click (browser->folderBox.getScreenBounds().getCentre());

    lm::CustomFileBrowserComponent::FavouriteMenuItem* kit10 = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { return (kit10 = menuRowFor (tree.kit10)) != nullptr; })) << "the drop-down did not open";
    pumpUntilShown (*kit10);
    ASSERT_TRUE (kit10->showsStar());
    const auto menuWindow = kit10->getTopLevelComponent()->getScreenBounds();
    screenshot (windowOnScreen().getUnion (menuWindow), "browser-folder-menu");

    // The star: Kit 10 becomes a favourite, the menu stays open.
    const auto star = kit10->getScreenBounds();
    pointer.click ({ star.getX() + (int) (0.96 * star.getWidth()), star.getCentreY() });

    ASSERT_TRUE (pumpUntil ([&] { return entryFor (processor, tree.kit10) != nullptr && entryFor (processor, tree.kit10)->isFav; }));

    // What the click posted has run, and the menu's timer has looked at the
    // pointer and the buttons since (a menu closes on either).
    ASSERT_TRUE (pumpTimerTicks (50, 2));
    EXPECT_NE (menuRowFor (tree.kit10), nullptr) << "a star click closed the drop-down";
    if (auto* shown = menuRowFor (tree.kit10))
        pumpUntilShown (*shown);
    screenshot (windowOnScreen().getUnion (menuWindow), "browser-folder-menu-starred");

    // A row: the drop-down closes and the browser shows that folder.
    auto* alpha = menuRowFor (tree.alpha);
    ASSERT_NE (alpha, nullptr);
    const auto row = alpha->getScreenBounds();
    pointer.click ({ row.getX() + row.getWidth() / 3, row.getCentreY() });

    EXPECT_TRUE (pumpUntil ([&] { return menuRowFor (tree.alpha) == nullptr; })) << "the drop-down is still open";
    EXPECT_TRUE (pumpUntil ([&] { return browser->getRoot() == tree.alpha; }));
    EXPECT_TRUE (pumpUntil ([&] { return browser->folderBox.getText() == "alpha"; })) << "the folder box follows at its timer";
    EXPECT_TRUE (entryFor (processor, tree.kit10)->isFav);
    pumpUntilShown (*editor);
    screenshot (windowOnScreen(), "browser-after-folder-menu");
}

} // namespace

} // namespace browser_real_window_tests

// The plug-in window against the real processor: its sizes from the per-user
// settings, the size and browser toggles, the layout of the header and the
// main area, "PANIC", the engine's change broadcasts, the web links, and two
// editors of two plug-in instances sharing the process-wide look-and-feel.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "TestSupport.h"

namespace editor_window_tests
{

using namespace gui_support;

namespace
{

using Bounds = juce::Rectangle<int>;

// Each test gets its own processor and editor through the inherited EditorFixture, so its
// processor, openEditor and closeEditor are used as members; this class adds helpers that read
// back what the editor wrote to the per-user settings.
class EditorWindow : public ::testing::Test, protected EditorFixture
{
protected:
    // The per-user properties of this processor, which the editor reads its stored size and
    // browser flag from on opening and writes them back to.
    juce::PropertiesFile& settings() { return userSettings (processor); }

    // A click as the framework delivers it: posted, then handled.
    void click (juce::Button& button)
    {
        // triggerClick only posts the click, so the button's handler has not run until the posted
        // messages are pumped; the assertion fails when pumpPosted reports false.
        button.triggerClick();
        ASSERT_TRUE (pumpPosted());
    }

    Bounds storedSize()
    {
        // A rectangle at the origin built from the stored width and height; a missing key reads as
        // 0, so before anything is stored this gives an empty rectangle.
        return { settings().getIntValue (lm::LMAppProperties::GUI_MAIN_PANEL_WIDTH_KEY),
                 settings().getIntValue (lm::LMAppProperties::GUI_MAIN_PANEL_HEIGHT_KEY) };
    }
};

//==============================================================================
TEST_F (EditorWindow, withoutSettingsTheWindowIsSmallWithTheBrowserAndStoresThatSize)
{
    // The fixture starts with no stored height, so the editor has to fall back on its defaults.
    ASSERT_FALSE (settings().containsKey (lm::LMAppProperties::GUI_MAIN_PANEL_HEIGHT_KEY));

    auto& editor = openEditor();
    // No stored height and no browser flag give the small size with the browser column, 1086 by
    // 543.
    EXPECT_EQ (editor.getLocalBounds(), Bounds (1086, 543));
    EXPECT_EQ (storedSize(), Bounds (1086, 543));
    EXPECT_FALSE (settings().containsKey (lm::LMAppProperties::SHOW_BROWSER_KEY)) << "the browser flag is written only by its toggle";
}

TEST_F (EditorWindow, theStoredHeightAndBrowserFlagChooseOneOfFourSizes)
{
    // An empty browser value means the flag is absent from the settings.
    struct Case { int height; std::optional<bool> browser; Bounds window; };
    // The cases give four sizes: height 676 is the large one, 1352 wide with the browser and 902
    // without; any other stored height, here 543, 700 and -1, gives the small one, 1086 or 722
    // wide; an absent flag counts as shown.
    const Case cases[] = {
        { 676, {}, { 1352, 676 } },
        { 676, true, { 1352, 676 } },
        { 676, false, { 902, 676 } },
        { 543, {}, { 1086, 543 } },
        { 543, false, { 722, 543 } },
        { 700, {}, { 1086, 543 } },
        { -1, false, { 722, 543 } },
    };

    for (const auto& c : cases)
    {
        setWindowSettings (processor, c.height, c.browser);
        auto& editor = openEditor();
        SCOPED_TRACE (juce::String (c.height) + (c.browser.has_value() ? (*c.browser ? " shown" : " hidden") : " absent"));
        EXPECT_EQ (editor.getLocalBounds(), c.window);
        EXPECT_EQ (storedSize(), c.window) << "the window size is written back";
        // Closing before the next case lets openEditor build a new editor from the next case's
        // settings.
        closeEditor();
    }
}

TEST_F (EditorWindow, theSizeToggleSwapsLargeAndSmallAndTheBrowserToggleRestoresTheColumn)
{
    // Starts large with the browser hidden, 902 by 676.
    setWindowSettings (processor, 676, false);
    auto& editor = openEditor();
    ASSERT_EQ (editor.getLocalBounds(), Bounds (902, 676));

    // The size toggle keeps the browser hidden, so large 902 by 676 becomes small 722 by 543.
    click (*editor.resizeButton);
    EXPECT_EQ (editor.getLocalBounds(), Bounds (722, 543));
    EXPECT_EQ (storedSize(), Bounds (722, 543));
    // The resize icon sits in the bottom right corner: 722 − 14 = 708 and 543 − 14 = 529.
    EXPECT_EQ (editor.resizeButton->getBounds(), Bounds (708, 529, 14, 14)) << "laid out for the new size";

    // Showing the browser again widens the small window by its column, from 722 to 1086.
    click (*editor.browserButton);
    EXPECT_EQ (editor.getLocalBounds(), Bounds (1086, 543));
    EXPECT_EQ (storedSize(), Bounds (1086, 543));
    // Holds when the flag is absent or true: the toggle must not leave a stored false behind.
    EXPECT_FALSE (settings().containsKey (lm::LMAppProperties::SHOW_BROWSER_KEY)
                  && ! settings().getBoolValue (lm::LMAppProperties::SHOW_BROWSER_KEY));
    EXPECT_TRUE (editor.mainPanel->browsePanel->isVisible());

    // With the browser shown, the size toggle goes from small 1086 by 543 to large 1352 by 676.
    click (*editor.resizeButton);
    EXPECT_EQ (editor.getLocalBounds(), Bounds (1352, 676));
}

TEST_F (EditorWindow, theFirstBrowserToggleClickHidesTheBrowserAndStoresFalse)
{
    // Each tuple is a height with its widths with and without the browser; the flag starts absent,
    // so the column is shown at first.
    for (auto [height, wide, narrow] : { std::tuple { 676, 1352, 902 }, std::tuple { 543, 1086, 722 } })
    {
        setWindowSettings (processor, height, {});
        auto& editor = openEditor();
        ASSERT_EQ (editor.getWidth(), wide);

        // The first click on an absent flag hides the column and writes false, and the height
        // stays as it was.
        click (*editor.browserButton);
        EXPECT_EQ (editor.getWidth(), narrow);
        EXPECT_EQ (editor.getHeight(), height);
        ASSERT_TRUE (settings().containsKey (lm::LMAppProperties::SHOW_BROWSER_KEY));
        EXPECT_FALSE (settings().getBoolValue (lm::LMAppProperties::SHOW_BROWSER_KEY));
        EXPECT_FALSE (editor.mainPanel->browsePanel->isVisible());
        closeEditor();
    }
}

//==============================================================================
struct LayoutCase
{
    int height;
    bool browser;
    // dialogs is the area every dialog and prompt covers, to the right of the browser column: 1352
    // − 450 = 902 wide in the large window and 1086 − 362 = 724 in the small one.
    Bounds dialogs, presetBar, panic, settingsIcon, contactIcon, aboutIcon, mainArea, resizeIcon, browserToggle, shop;
    bool shopVisible;
};

class EditorLayout : public EditorWindow, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P (EditorLayout, placesEveryHeaderChildAsTheWindowSizeAsks)
{
    const auto c = GetParam();
    setWindowSettings (processor, c.height, c.browser);
    auto& editor = openEditor();
    // The binding panel's preset bar has prompts of its own, which the loop below expects to be
    // children of the editor as well.
    auto& bindingBar = *editor.mainPanel->cellPropertyPanel->bindingPanel->presetBar;

    // The casts give the initializer list a single element type, since the dialogs and prompts are
    // of different classes.
    for (juce::Component* overlay : { static_cast<juce::Component*> (editor.settings.get()),
                                      static_cast<juce::Component*> (editor.contact.get()),
                                      static_cast<juce::Component*> (editor.about.get()),
                                      static_cast<juce::Component*> (editor.presetPanel->saveAsPrompt.get()),
                                      static_cast<juce::Component*> (editor.presetPanel->overwritePrompt.get()),
                                      static_cast<juce::Component*> (bindingBar.saveAsPrompt.get()),
                                      static_cast<juce::Component*> (bindingBar.overwritePrompt.get()) })
    {
        EXPECT_EQ (overlay->getBounds(), c.dialogs);
        EXPECT_EQ (overlay->getParentComponent(), &editor) << "dialogs and prompts are the editor's own children";
        EXPECT_FALSE (overlay->isVisible());
    }

    EXPECT_EQ (editor.presetPanel->getBounds(), c.presetBar);
    EXPECT_EQ (editor.panicButton.getBounds(), c.panic);
    EXPECT_EQ (editor.settingsButton->getBounds(), c.settingsIcon);
    EXPECT_EQ (editor.contactButton->getBounds(), c.contactIcon);
    EXPECT_EQ (editor.aboutButton->getBounds(), c.aboutIcon);
    EXPECT_EQ (editor.mainPanel->getBounds(), c.mainArea);
    EXPECT_EQ (editor.resizeButton->getBounds(), c.resizeIcon);
    EXPECT_EQ (editor.browserButton->getBounds(), c.browserToggle);
    // The backdrop label covers the whole window in every case.
    EXPECT_EQ (editor.backdropLabel.getBounds(), editor.getLocalBounds());
    EXPECT_EQ (editor.storeButton->isVisible(), c.shopVisible);

    // With the browser hidden, the table leaves the shop's bounds empty, so they are not compared.
    if (c.shopVisible)
    {
        EXPECT_EQ (editor.storeButton->getBounds(), c.shop);
    }
}

// Traced from the first case: the main area starts under a 50-high header, 676 − 50 = 626 high;
// the 18-square resize icon sits at 1352 − 18 = 1334, 676 − 18 = 658; the browser toggle is
// centred vertically, (676 − 14) / 2 = 331. The small cases use a 40-high header and a 10-square
// toggle, (543 − 10) / 2 = 266.
INSTANTIATE_TEST_SUITE_P (EditorWindow, EditorLayout, ::testing::Values (
    LayoutCase { 676, true, { 450, 0, 902, 676 }, { 590, 0, 630, 50 }, { 1262, 0, 60, 20 }, { 1306, 24, 20, 20 },
                 { 1280, 24, 20, 20 }, { 1254, 24, 20, 20 }, { 0, 50, 1352, 626 }, { 1334, 658, 18, 18 },
                 { 0, 331, 14, 14 }, { 28, 77, 14, 14 }, true },
    LayoutCase { 676, false, { 0, 0, 902, 676 }, { 140, 0, 630, 50 }, { 812, 0, 60, 20 }, { 856, 24, 20, 20 },
                 { 830, 24, 20, 20 }, { 804, 24, 20, 20 }, { 0, 50, 902, 626 }, { 884, 658, 18, 18 },
                 { 0, 331, 14, 14 }, {}, false },
    LayoutCase { 543, true, { 362, 0, 724, 543 }, { 475, 0, 506, 40 }, { 1013, 0, 48, 16 }, { 1049, 19, 16, 16 },
                 { 1028, 19, 16, 16 }, { 1007, 19, 16, 16 }, { 0, 40, 1086, 503 }, { 1072, 529, 14, 14 },
                 { 0, 266, 10, 10 }, { 20, 62, 10, 10 }, true },
    LayoutCase { 543, false, { 0, 0, 722, 543 }, { 113, 0, 506, 40 }, { 649, 0, 48, 16 }, { 685, 19, 16, 16 },
                 { 664, 19, 16, 16 }, { 643, 19, 16, 16 }, { 0, 40, 722, 503 }, { 708, 529, 14, 14 },
                 { 0, 266, 10, 10 }, {}, false }));

//==============================================================================
struct MainAreaCase
{
    int height;
    bool browser;
    // browser_ is the browser inside the browse panel; cells carries only a cell's width and
    // height.
    Bounds browsePanel, gridPanel, propertyPanel, browser_, cells;
};

class MainAreaLayout : public EditorWindow, public ::testing::WithParamInterface<MainAreaCase>
{
};

TEST_P (MainAreaLayout, placesTheBrowserGridAndPropertyPanelAndSizesTheCells)
{
    const auto c = GetParam();
    setWindowSettings (processor, c.height, c.browser);
    auto& main = *openEditor().mainPanel;

    // The browse panel is hidden when the flag is false, and its bounds are compared only when it
    // is shown.
    EXPECT_EQ (main.browsePanel->isVisible(), c.browser);

    if (c.browser)
    {
        EXPECT_EQ (main.browsePanel->getBounds(), c.browsePanel);
        EXPECT_EQ (main.browsePanel->browser->getBounds(), c.browser_);
    }

    EXPECT_EQ (main.cellGridPanel->getBounds(), c.gridPanel);
    EXPECT_EQ (main.cellPropertyPanel->getBounds(), c.propertyPanel);

    auto& grid = *main.cellGridPanel->grid;
    // The grid fills its panel exactly.
    EXPECT_EQ (grid.getBounds(), main.cellGridPanel->getLocalBounds());
    // The table agrees with the grid panel's width: 8 × 104 = 832 in the large cases and 8 × 83 =
    // 664 in the small ones.
    EXPECT_EQ (grid.cellWidth, (float) c.cells.getWidth());
    EXPECT_EQ (grid.cellHeight, (float) c.cells.getHeight());

    // The child order: browser panel, grid panel, property panel.
    EXPECT_EQ (main.getIndexOfChildComponent (main.browsePanel.get()), 0);
    EXPECT_EQ (main.getIndexOfChildComponent (main.cellGridPanel.get()), 1);
    EXPECT_EQ (main.getIndexOfChildComponent (main.cellPropertyPanel.get()), 2);
}

INSTANTIATE_TEST_SUITE_P (EditorWindow, MainAreaLayout, ::testing::Values (
    MainAreaCase { 676, true, { 0, 20, 422, 594 }, { 487, 20, 832, 360 }, { 487, 402, 864, 250 }, { 12, 32, 422, 530 }, { 104, 64 } },
    MainAreaCase { 676, false, {}, { 37, 20, 832, 360 }, { 37, 402, 864, 250 }, {}, { 104, 64 } },
    MainAreaCase { 543, true, { 0, 16, 339, 478 }, { 393, 16, 664, 287 }, { 393, 324, 692, 200 }, { 7, 25, 339, 427 }, { 83, 51 } },
    MainAreaCase { 543, false, {}, { 31, 16, 664, 287 }, { 31, 324, 690, 200 }, {}, { 83, 51 } }));

TEST_F (EditorWindow, switchingTheGuiSizeResizesTheGridCells)
{
    setWindowSettings (processor, 676, {});
    auto& editor = openEditor();
    auto& grid = *editor.mainPanel->cellGridPanel->grid;
    // Large with the browser gives 104-wide cells; one toggle to the small size gives 83 by 51
    // cells and the 664-wide grid panel of MainAreaLayout.
    ASSERT_EQ (grid.cellWidth, 104.0f);

    click (*editor.resizeButton);
    EXPECT_EQ (grid.cellWidth, 83.0f);
    EXPECT_EQ (grid.cellHeight, 51.0f);
    EXPECT_EQ (editor.mainPanel->cellGridPanel->getBounds().getWidth(), 664);
}

//==============================================================================
TEST_F (EditorWindow, panicSetsTheFlushRequestOfBothPlayers)
{
    auto& editor = openEditor();
    auto& engine = *processor.midiProcessor;
    // Both flags are cleared first, so a true afterwards can only have come from the click.
    engine.padSampler->flush = false;
    engine.combinedSampler->flush = false;

    click (editor.panicButton);

    EXPECT_TRUE (engine.padSampler->flush.load());
    EXPECT_TRUE (engine.combinedSampler->flush.load());
    EXPECT_EQ (editor.panicButton.getButtonText(), "PANIC");
    // The colour is compared as a packed ARGB value, with alpha in the top byte.
    EXPECT_EQ (editor.panicButton.findColour (juce::TextButton::textColourOffId).getARGB(), 0xccff4500u);
}

TEST_F (EditorWindow, anEngineChangeRestartsTheGridAndPianoRollBursts)
{
    auto& editor = openEditor();
    auto& grid = *editor.mainPanel->cellGridPanel->grid;
    // Non-zero counts beforehand, so a zero afterwards shows that the change message reset them.
    grid.repaintCount = 99;
    grid.pianoRollView->copyCount = 7;

    // The synchronous broadcast calls its listeners before it returns, so the resets can be
    // checked on the next line without pumping.
    processor.midiProcessor->sendSynchronousChangeMessage();

    EXPECT_EQ (grid.repaintCount, 0);
    EXPECT_EQ (grid.pianoRollView->copyCount, 0);

    // Ten repaints 20 ms apart.
    pumpUntil ([&] { return grid.repaintCount >= grid.repaintBurstLength; });
    // Checked after pumping, so a burst that stopped short is reported here together with its
    // count.
    EXPECT_GE (grid.repaintCount, grid.repaintBurstLength) << "the burst ran its ten repaints";
}

TEST_F (EditorWindow, aClosedEditorNoLongerListensToTheEngine)
{
    openEditor();
    closeEditor();
    // After closing, the broadcast has to run to its end with no editor left listening.
    EXPECT_NO_FATAL_FAILURE (processor.midiProcessor->sendSynchronousChangeMessage());
}

TEST_F (EditorWindow, aDialogIconBringsItsDialogToTheFrontAndLeavesItOpen)
{
    auto& editor = openEditor();

    // Each pair is a header icon and the dialog it opens.
    for (auto [icon, dialog] : { std::pair<juce::Button*, juce::Component*> { editor.settingsButton.get(), editor.settings.get() },
                                 std::pair<juce::Button*, juce::Component*> { editor.contactButton.get(), editor.contact.get() },
                                 std::pair<juce::Button*, juce::Component*> { editor.aboutButton.get(), editor.about.get() } })
    {
        click (*icon);
        EXPECT_TRUE (dialog->isVisible());
        // The last child is drawn above all the others.
        EXPECT_EQ (editor.getIndexOfChildComponent (dialog), editor.getNumChildComponents() - 1) << "in front";

        click (*icon);
        EXPECT_TRUE (dialog->isVisible()) << "a second click leaves it open";
    }

    // Each dialog's close button hides it again.
    for (juce::Component* dialog : { static_cast<juce::Component*> (editor.settings.get()),
                                     static_cast<juce::Component*> (editor.contact.get()),
                                     static_cast<juce::Component*> (editor.about.get()) })
    {
        // The close button is found by its name among the dialog's children.
        auto* close = findChild<juce::DrawableButton> (*dialog, [] (juce::DrawableButton& b) { return b.getName() == "close"; });
        ASSERT_NE (close, nullptr);
        click (*close);
        EXPECT_FALSE (dialog->isVisible());
    }
}

//==============================================================================
TEST_F (EditorWindow, theShopIconAndTheDialogLinksOpenTheConfiguredPagesThroughTheHook)
{
    // RecordedUrls collects, in order, the addresses the editor opens through the hook.
    RecordedUrls urls;
    auto& editor = openEditor();

    click (*editor.storeButton);
    ASSERT_EQ (urls.opened.size(), 1);
    EXPECT_EQ (urls.opened[0], lm::WebLinks::shop().toString (true));

    // With an empty URL, the next click must not add an address.
    editor.storeUrl = juce::URL();
    click (*editor.storeButton);
    EXPECT_EQ (urls.opened.size(), 1) << "an empty address does nothing";

    // The links are clicked in the order getLinkButtons gives, the about dialog's before the
    // contact dialog's; the expected list follows that order after the shop.
    for (auto* dialog : { static_cast<lm::LinkDialog*> (editor.about.get()), static_cast<lm::LinkDialog*> (editor.contact.get()) })
        for (auto* link : dialog->getLinkButtons())
            click (*link);

    const juce::StringArray expected { lm::WebLinks::shop().toString (true),
                                       lm::WebLinks::userManual().toString (true), lm::WebLinks::tutorialVideos().toString (true),
                                       lm::WebLinks::website().toString (true), lm::WebLinks::feedbackForm().toString (true),
                                       lm::WebLinks::bugReportForm().toString (true), lm::WebLinks::inquiryForm().toString (true) };
    EXPECT_EQ (urls.opened, expected);

    for (const auto& url : urls.opened)
        EXPECT_TRUE (url.startsWith ("https://larkmoor.example/")) << url;
}

TEST_F (EditorWindow, theAboutDialogNamesTheProductAndVersion)
{
    auto& editor = openEditor();
    EXPECT_EQ (editor.about->versionLabel.getText(), "Morvix 2 version - 2.0.5");
}

// Menus lie inside the editor: a list wider than the window is cut to the
// window's width and its long items elided, in every window size. (A preset's
// file name, and so its name in the list, is at most 128 characters long.)
TEST_F (EditorWindow, aPresetListWiderThanTheWindowStaysInsideItInEverySize)
{
    if (! hasDisplay())
        GTEST_SKIP() << "a menu is placed on the screen's displays";

    // A fresh folder, so the list holds only the preset saved here.
    processor.presetManager->folder = testing_support::freshFolder ("editor-menus").getChildFile ("Presets");
    // Three times the 40-character phrase, trimmed, gives 119 characters, within the 128-character
    // limit.
    const auto longName = juce::String::repeatedString ("A PRESET NAME FAR TOO WIDE FOR ANY LIST ", 3).trim();
    ASSERT_TRUE (processor.presetManager->saveAsPreset (longName));

    struct Case { int height; bool browser; };

    for (const auto& c : { Case { 676, true }, Case { 543, true }, Case { 676, false }, Case { 543, false } })
    {
        setWindowSettings (processor, c.height, c.browser);
        auto& editor = openEditor();
        SCOPED_TRACE (editor.getBounds().toString());
        auto& list = editor.presetPanel->presetComboBox;
        ASSERT_EQ (list.getNumItems(), 1);
        ASSERT_EQ (list.getItemText (0), longName);
        // Wider than 722, the narrowest window, so the list has to be cut in each of the four
        // sizes.
        ASSERT_GT (editor.getLookAndFeel().getPopupMenuFont().getStringWidth (longName), 722) << "wider than the narrowest window";

        list.showPopup();
        // JUCE names its menu windows "menu"; the search runs among the editor's own children,
        // since menus lie inside it.
        auto* menu = findChild<juce::Component> (editor, [] (juce::Component& m) { return m.getName() == "menu"; });
        ASSERT_NE (menu, nullptr);
        EXPECT_TRUE (editor.getLocalBounds().contains (menu->getBounds())) << menu->getBounds().toString();
        // Dismissed and pumped before closing, so the next case opens with no menu left.
        juce::PopupMenu::dismissAllActiveMenus();
        pumpPosted();
        closeEditor();
    }
}

//==============================================================================
// Two plug-in instances in one host: each editor installs its look-and-feel
// as the process-wide default; closing either must leave the other with its
// own look and the default never pointing at a deleted one.
class TwoEditors : public ::testing::Test
{
protected:
    // Opened in this order, so the second editor's look is the default when each test starts.
    TwoEditors()
    {
        first.openEditor();
        second.openEditor();
    }

    juce::LookAndFeel* defaultLook() { return &juce::LookAndFeel::getDefaultLookAndFeel(); }

    juce::LookAndFeel* lookOf (EditorFixture& f) { return f.editor->lookAndFeel.get(); }

    EditorFixture first, second;
};

TEST_F (TwoEditors, theLastOpenedIsTheDefaultAndClosingTheOtherLeavesIt)
{
    EXPECT_EQ (defaultLook(), lookOf (second));
    // The first editor keeps its own look even though it is not the default.
    EXPECT_EQ (&first.editor->getLookAndFeel(), lookOf (first));

    first.closeEditor();
    EXPECT_EQ (defaultLook(), lookOf (second));
    EXPECT_EQ (&second.editor->getLookAndFeel(), lookOf (second));

    second.closeEditor();
    // No editor is left with its look installed.
    EXPECT_EQ (lm::SharedDefaultLookAndFeel::getNumInstalled(), 0);
    // dynamic_cast gives null when the default is a look of another class.
    EXPECT_EQ (dynamic_cast<lm::LookAndFeel_LM*> (defaultLook()), nullptr) << "back to the framework's own";
}

TEST_F (TwoEditors, closingTheDefaultsEditorHandsTheDefaultToTheOtherEditor)
{
    second.closeEditor();
    // Closing the editor whose look was the default hands the default to the editor that remains.
    EXPECT_EQ (defaultLook(), lookOf (first));

    // Fonts still resolve to the display typeface through the default.
    EXPECT_EQ (juce::Font ("Some Other Family", 13.0f, juce::Font::bold).getTypefacePtr().get(),
               first.editor->lookAndFeel->typeface.get());

    first.closeEditor();
    EXPECT_EQ (dynamic_cast<lm::LookAndFeel_LM*> (defaultLook()), nullptr);
}

TEST_F (TwoEditors, anEditorLeavesADefaultThatSomebodyElseInstalledAlone)
{
    juce::LookAndFeel_V4 foreign;
    // Set after both editors opened, so neither editor installed this default.
    juce::LookAndFeel::setDefaultLookAndFeel (&foreign);

    second.closeEditor();
    first.closeEditor();
    EXPECT_EQ (defaultLook(), &foreign);

    // foreign is destroyed at the end of the test, so the default is reset first and does not
    // point at it afterwards.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST_F (TwoEditors, popupMenusAndCallOutsTakeTheLookOfTheEditorThatOpensThem)
{
    auto& editor = *first.editor;
    // The second editor, opened last, holds the default, so a menu showing the first editor's look
    // cannot have taken it from the default.
    ASSERT_NE (defaultLook(), lookOf (first));

    // The menu window comes a message later, and a process that never had the
    // X focus closes it again at the menu's next timer tick: its look is taken
    // the moment it joins the editor.
    struct MenuWatch : juce::ComponentListener
    {
        void componentChildrenChanged (juce::Component& parent) override
        {
            for (auto* child : parent.getChildren())
                if (child->getName() == "menu" && look == nullptr)
                    look = &child->getLookAndFeel();
        }

        juce::LookAndFeel* look = nullptr;
    } watch;

    // The listener is added before the request, since the menu window joins the editor a message
    // later.
    editor.addComponentListener (&watch);

    juce::PopupMenu menu;
    menu.addItem (1, "Copy");
    lm::EditorPopups::showMenuAsync (menu, editor, { 10, 10, 1, 1 }, juce::ModalCallbackFunction::create ([] (int) {}));

    ASSERT_TRUE (pumpUntil ([&] { return watch.look != nullptr; }));
    // Removed before watch goes out of scope at the end of the test.
    editor.removeComponentListener (&watch);
    EXPECT_EQ (watch.look, lookOf (first));

    juce::PopupMenu::dismissAllActiveMenus();
    pumpPosted();

    // The menu part runs without a display; only the call-out box needs one.
    if (! hasDisplay())
        GTEST_SKIP() << "a call-out box needs a display";

    auto content = std::make_unique<juce::Component>();
    content->setSize (100, 40);
    auto& box = lm::EditorPopups::launchCallOut (std::move (content), { 10, 10, 20, 20 }, editor);
    EXPECT_EQ (&box.getLookAndFeel(), lookOf (first));
    box.dismiss();
    pumpPosted();   // the box goes a message later
}

} // namespace

} // namespace editor_window_tests

// The editor's keyboard rule in the real plug-in window (under Xvfb), with
// mouse and keys sent through the window's peer as the X server delivers
// them: what a click leaves focused, the list clicked last taking its
// navigation keys, the field the user opened keeping the keys when the peer
// hands the focus back to an older component, presses outside a field ending
// it, call-outs, and a window closed with anything open. Keys nothing used are
// reported unused here (the window is a top-level window, so there is no host
// to send them to); the hosted tests see them reach the host.
#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "ControlTestSupport.h"
#include "PanelTestSupport.h"
#include "PeerMouse.h"
#include "XPointer.h"
#include "XlibHostWindow.h"

namespace keyboard_rule_real_window_tests
{

using namespace browser_test;
using namespace gui_support;
using namespace control_test;
using panel_test::namedTracks;

namespace
{

// JUCE's menus look at the pointer and the buttons 20 times a second.
constexpr int menuTimerMs = 50;

// The volumes are left out before the base makes the processor.
class KeyboardRuleRealWindow : public ::testing::Test, private NoVolumes, public EditorFixture
{
public:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";

        folder = testing_support::freshFolder ("keyboard-rule-" + pad_test::currentTestName());
        processor.presetManager->folder = folder.getChildFile ("Presets");
        prepare (48000.0, 512);

        setWindowSettings (processor, 543, true);
        auto& e = openEditor();
        window = showOnScreen (e);
        ASSERT_FALSE (window.isEmpty());
        e.toFront (true);
        ASSERT_TRUE (pumpUntil ([] { return juce::Process::isForegroundProcess(); }))
            << "menus close at once in a process that is not in front";

        browser = findChild<lm::MidiFileBrowser> (e);
        ASSERT_NE (browser, nullptr);
        browser->setRoot (tree.root);
        waitForScan (*browser->directoryList);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();

        if (editor != nullptr)
            editor->removeFromDesktop();

        closeEditor();
    }

    lm::GridKeyboardComponent& grid() { return *editor->mainPanel->cellGridPanel->grid; }
    lm::CellPropertyPanel& properties() { return *editor->mainPanel->cellPropertyPanel; }
    lm::CustomFileListComponent& fileList() { return *browser->getFileList(); }

    // Each press, click and key is followed by what it posted (a menu opens
    // a message later; the keyboard rule looks at the focus a message later).
    void click (juce::Component& c, juce::ModifierKeys modifiers = {})
    {
        mouse.click (c, c.getLocalBounds().getCentre(), modifiers);
        pumpPosted();
    }

    void clickPad (int pad, juce::ModifierKeys modifiers = {})
    {
        mouse.click (grid(), grid().getCellArea (pad).getCentre().roundToInt(), modifiers);
        pumpPosted();
    }

    void clickRow (juce::ListBox& list, int row)
    {
        // Right of a track list's tick box, which a click there would flip.
        const auto area = list.getRowPosition (row, true);
        mouse.click (list, { area.getRight() - 10, area.getCentreY() });
        pumpPosted();
    }

    // Whether anything of the window used the key.
    bool key (const juce::KeyPress& pressed)
    {
        const auto used = editor->getPeer()->handleKeyPress (pressed);
        pumpPosted();
        return used;
    }

    bool key (int code) { return key (juce::KeyPress (code)); }

    void type (const juce::String& text)
    {
        for (auto character : text)
            editor->getPeer()->handleKeyPress (juce::KeyPress ((int) character, {}, character));

        pumpPosted();
    }

    lm::ParameterIncDecBox& sizeBox() { return *properties().slicePanel->sizeBox; }

    void openTab (const juce::String& name)
    {
        auto& tabs = *properties().tabs;
        ASSERT_TRUE (pumpUntil ([&] { return tabs.getTabNames().contains (name); }));
        click (*tabs.getTabbedButtonBar().getTabButton (tabs.getTabNames().indexOf (name)));
        ASSERT_EQ (tabs.getCurrentTabName(), name);
    }

    juce::Component* focused() const { return juce::Component::getCurrentlyFocusedComponent(); }

    const Tree tree { pad_test::currentTestName() };
    RecordedDesktop desktop;
    juce::File folder;
    juce::Rectangle<int> window;
    PeerMouse mouse;
    lm::MidiFileBrowser* browser = nullptr;
};

TEST_F (KeyboardRuleRealWindow, aClickOnAnythingThatTakesNoTypingLeavesTheFocusWithTheEditorSoReturnPressesNothing)
{
    const struct
    {
        const char* what;
        std::function<juce::Component& (KeyboardRuleRealWindow&)> target;
    } cases[] = {
        { "a pad", [] (auto& t) -> juce::Component& { return t.grid(); } },
        { "the grid's show/hide arrow", [] (auto& t) -> juce::Component& { return *t.grid().showHideButton; } },
        { "a property tab", [] (auto& t) -> juce::Component& { return *t.properties().tabs->getTabbedButtonBar().getTabButton (0); } },
        { "a value box's step button", [] (auto& t) -> juce::Component& { return t.sizeBox().plusButton; } },
        { "PANIC", [] (auto& t) -> juce::Component& { return t.editor->panicButton; } },
        { "a row of the file list", [] (auto& t) -> juce::Component& { return *t.fileList().getComponentForRowNumber (0); } },
        { "the browser's name box", [] (auto& t) -> juce::Component& { return *t.browser->nameBox; } },
    };

    for (const auto& c : cases)
    {
        click (c.target (*this));
        juce::PopupMenu::dismissAllActiveMenus();
        pumpPosted();
        const auto rows = grid().numRows;

        EXPECT_EQ (focused(), editor.get())
            << c.what << " left " << (focused() != nullptr ? typeid (*focused()).name() : "nothing") << " focused";

        key (juce::KeyPress::returnKey);
        key (juce::KeyPress::spaceKey);
        EXPECT_EQ (grid().numRows, rows) << "Return or space pressed the arrow after " << c.what;
    }
}

TEST_F (KeyboardRuleRealWindow, theListClickedLastTakesItsNavigationKeysAndReturnAndNothingElse)
{
    auto& list = fileList();
    auto& entries = *browser->directoryList;
    const auto first = rowOf (entries, tree.a);
    ASSERT_GE (first, 0);

    clickRow (list, first);
    ASSERT_EQ (list.getSelectedRow(), first);

    EXPECT_TRUE (key (juce::KeyPress::downKey));
    EXPECT_EQ (list.getSelectedRow(), first + 1) << "Down moves the file list";
    EXPECT_TRUE (key (juce::KeyPress::upKey));
    EXPECT_EQ (list.getSelectedRow(), first);

    EXPECT_FALSE (key (juce::KeyPress::spaceKey)) << "space is the host's";
    EXPECT_FALSE (key (juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier, 0))) << "Ctrl+S is the host's";
    EXPECT_EQ (list.getSelectedRow(), first);

    // Return acts on the row: a folder opens.
    clickRow (list, rowOf (entries, tree.kit2));
    EXPECT_TRUE (key (juce::KeyPress::returnKey));
    EXPECT_TRUE (pumpUntil ([&] { return browser->getRoot() == tree.kit2; })) << "Return opens the selected folder";

    // After a click elsewhere the list takes no more keys.
    waitForScan (entries);
    clickRow (list, 0);
    const auto selected = list.getSelectedRow();
    clickPad (2);
    EXPECT_FALSE (key (juce::KeyPress::downKey));
    EXPECT_EQ (list.getSelectedRow(), selected);
}

TEST_F (KeyboardRuleRealWindow, returnFlipsTheTrackSelectedLastInTheTrackList)
{
    const auto file = pad_test::writeMidi (folder.getChildFile ("tracks.mid"), namedTracks ({ "Drums", "Bass", "Keys" }));
    combinedOf (processor).padBank.applyMidiPath (3, file.getFullPathName(), nullptr);
    processor.midiProcessor->setState (3);
    openTab ("FILTER");

    auto& tracks = *properties().filterPanel->trackFilter->trackList;
    ASSERT_TRUE (pumpUntil ([&] { return tracks.getModel()->getNumRows() == 3; }));
    const auto bass = padOf (processor, 3).trackFilters.parameters[1];

    clickRow (tracks, 1);
    ASSERT_TRUE (isOn (bass)) << "a click on the name only selects";
    EXPECT_TRUE (key (juce::KeyPress::returnKey));
    EXPECT_FALSE (isOn (bass));
    EXPECT_FALSE (key (juce::KeyPress::spaceKey));
}

// The peer gives the focus back to the component that held it when the
// window last lost the input focus, and the window system's focus-in can come
// after the click that opened a field: the field must keep the keys.
TEST_F (KeyboardRuleRealWindow, aFieldTheUserOpenedTakesBackAFocusThePeerHandsToAnOlderComponent)
{
    juce::TextButton older ("older");
    editor->addAndMakeVisible (older);
    older.setBounds (0, 0, 10, 10);
    older.setWantsKeyboardFocus (true);
    older.grabKeyboardFocus();
    ASSERT_TRUE (older.hasKeyboardFocus (false));
    auto* peer = editor->getPeer();
    peer->handleFocusLoss();

    click (sizeBox().valueLabel);
    ASSERT_TRUE (pumpUntil ([&] { return sizeBox().valueLabel.isBeingEdited(); }));
    peer->handleFocusGain();
    pumpPosted();

    type ("8");
    EXPECT_TRUE (key (juce::KeyPress::returnKey));
    EXPECT_TRUE (pumpUntil ([&] { return sizeBox().getParameter() != nullptr && sizeBox().getParameter()->getValue() == 8.0f; }))
        << "the typing went to the value box";
    EXPECT_FALSE (older.hasKeyboardFocus (false));
    editor->removeChildComponent (&older);
}

TEST_F (KeyboardRuleRealWindow, aPressOutsideTheFieldBeingEditedCommitsItAlsoWhenThePressOpensAMenu)
{
    click (sizeBox().valueLabel);
    ASSERT_TRUE (pumpUntil ([&] { return sizeBox().valueLabel.isBeingEdited(); }));
    type ("6");

    clickPad (3, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE (sizeBox().valueLabel.isBeingEdited());
    EXPECT_EQ (sizeBox().getParameter()->getValue(), 6.0f);
    EXPECT_GT (juce::Component::getNumCurrentlyModalComponents(), 0) << "the pad menu is open";

    EXPECT_TRUE (key (juce::KeyPress::escapeKey)) << "the menu takes Escape";
    EXPECT_TRUE (pumpUntil ([] { return juce::Component::getNumCurrentlyModalComponents() == 0; }));
}

TEST_F (KeyboardRuleRealWindow, aCallOutClosesOnEscapeOnAPressOutsideAndOnItsOwnButtonAndIsNeverModal)
{
    click (*editor->settingsButton);
    auto* info = findChild<lm::InfoButton> (*editor->settings);
    ASSERT_NE (info, nullptr);
    const auto open = [&] { return lm::EditorCallOut::findOpen (*editor) != nullptr; };

    const struct
    {
        const char* what;
        std::function<void()> close;
    } closings[] = {
        { "Escape", [&] { EXPECT_TRUE (key (juce::KeyPress::escapeKey)); } },
        { "a press outside", [&] { click (editor->settings->rows); } },
        { "its own button", [&] { click (*info); } },
    };

    for (const auto& c : closings)
    {
        click (*info);
        ASSERT_TRUE (open()) << c.what;
        EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0) << c.what;

        c.close();
        EXPECT_TRUE (pumpUntil ([&] { return ! open(); })) << c.what;

        // What the closing posted has run (a press on the button that a
        // call-out closes on must not open it again a message later).
        ASSERT_TRUE (pumpPosted());
        EXPECT_FALSE (open()) << c.what << " closed it for good";
    }
}

// Seen in Qt hosts and in Ardour: a click on a menu item closed the menu
// without acting, and the press fell through to what lay beneath. At every
// press into an embedded window the window manager or the host takes the
// input focus for a moment, until the plug-in's window reads the press and
// takes it back; a timer of the menu that ran in that moment, with the press
// still unread (held in Xlib's queue by the timer's own round trip to the X
// server), saw neither a focused component nor a focused window and closed
// the menu.
TEST_F (KeyboardRuleRealWindow, aMenuItemActsWhenTheInputFocusLeftTheWindowForAMomentAtThePress)
{
    XlibHostWindow focusTaker (1300, 40, 120, 80, 20);
    XPointer pointer;
    ASSERT_TRUE (focusTaker.isOpen() && pointer.isAvailable());

    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        clickPad (round, juce::ModifierKeys::rightButtonModifier);
        auto* menu = juce::Component::getCurrentlyModalComponent();
        ASSERT_NE (menu, nullptr) << "the pad menu is open";
        ASSERT_GE (menu->getNumChildComponents(), 4);

        // A menu takes a release only a quarter second after it opened: the
        // time is the condition here.
        pump (300);

        // Copy, Paste, Delete, Rename: the press on Rename, the focus taken
        // away first, both left unread.
        auto* rename = menu->getChildComponent (3);
        pointer.moveTo (rename->localPointToGlobal (rename->getLocalBounds().getCentre()));
        ASSERT_TRUE (pumpTimerTicks (menuTimerMs, 2)) << "the menu's timer saw the pointer on the item";
        focusTaker.takeInputFocus();
        pointer.buttonNow (true);
        juce::ignoreUnused (juce::Desktop::getMousePosition());

        // The menu's timer runs with the press unread.
        ASSERT_TRUE (pumpTimerTicks (menuTimerMs, 3));
        pointer.button (false);
        EXPECT_TRUE (pumpUntil ([&] { return grid().renameLabel.isBeingEdited(); })) << "Rename did not act";
        grid().renameLabel.hideEditor (true);
        juce::PopupMenu::dismissAllActiveMenus();
        pumpPosted();
    }
}

// The host may close the window at any moment. Nothing of it is modal then
// (a plug-in wrapper would postpone deleting it), and nothing typed is lost.
TEST_F (KeyboardRuleRealWindow, closingTheWindowWithAnythingOpenCommitsFieldsCancelsPromptsAndWaitsForNothing)
{
    const struct
    {
        const char* what;
        std::function<void (KeyboardRuleRealWindow&)> open;
        std::function<void (KeyboardRuleRealWindow&)> check;
    } cases[] = {
        { "a value box",
          [] (auto& t) { t.click (t.sizeBox().valueLabel); t.type ("5"); },
          [] (auto& t) { EXPECT_EQ (padOf (t.processor, 0).singleSliceSize->getValue(), 5.0f); } },
        { "the rename editor",
          [] (auto& t) { t.grid().showRenameEditor (0); pumpPosted(); t.type ("Kick"); },
          [] (auto& t) { EXPECT_EQ (padOf (t.processor, 0).getPadLabelName(), "Kick"); } },
        { "the save-as prompt",
          [] (auto& t) { t.click (t.editor->presetPanel->saveAsButton); t.type ("bob"); },
          [] (auto& t) { EXPECT_FALSE (t.processor.presetManager->folder.getChildFile ("bob.mvx").exists()) << "cancelled"; } },
        { "a call-out",
          [] (auto& t) { t.click (*t.editor->settingsButton); t.click (*findChild<lm::InfoButton> (*t.editor->settings)); },
          [] (auto&) {} },
    };

    for (const auto& c : cases)
    {
        if (editor == nullptr)
        {
            openEditor();
            window = showOnScreen (*editor);
        }

        processor.midiProcessor->setState (0);
        ASSERT_TRUE (pumpTimerTicks (100)) << "the panels' polls followed the pad";
        c.open (*this);
        EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0) << c.what << " is modal";

        // Deleted while on the screen, as a plug-in wrapper deletes it.
        closeEditor();
        ASSERT_TRUE (pumpPosted());
        c.check (*this);
    }
}

} // namespace

} // namespace keyboard_rule_real_window_tests

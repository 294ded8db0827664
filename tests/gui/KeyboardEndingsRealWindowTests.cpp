// The keys that end the last thing taking keys in the plug-in's window
// (Return, Tab and Escape in a text field or a prompt, Escape on a menu or a
// call-out), in a host that reads no keys sent to it (GTK 3): the editor
// embedded in such a host window in this process, the keys pressed on the
// real X keyboard. The input focus goes back to the host while the ending
// key is handled, not a message later: a message posted as the key reaches
// the component that gets it (before that component handles it) runs after
// the key's handling and before anything that handling posted, and it finds
// the focus with the host already. A key whose answer opens something to type
// in (Return on a menu's Rename) leaves the focus where it is.
#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "ControlTestSupport.h"
#include "GuiTestSupport.h"
#include "PadSourceTestSupport.h"
#include "TestSupport.h"
#include "XPointer.h"
#include "XlibHostWindow.h"

#include <X11/keysym.h>

#include <memory>

namespace keyboard_endings_real_window_tests
{

using namespace gui_support;

namespace
{

// Notes, as a key arrives at the component that gets it, whether the host's
// window holds the X input focus once the key's handling is over: a message
// posted then runs before any message the handling posts.
class FocusAfterKey : private juce::KeyListener
{
public:
    FocusAfterKey (juce::Component& target, XlibHostWindow& hostToAsk)
        : component (&target), host (hostToAsk)
    {
        component->addKeyListener (this);
    }

    ~FocusAfterKey() override
    {
        *alive = false;

        if (component != nullptr)
            component->removeKeyListener (this);
    }

    // What the message found: empty until it ran.
    std::vector<bool> withHost;

private:
    bool keyPressed (const juce::KeyPress&, juce::Component*) override
    {
        juce::MessageManager::callAsync ([this, alive = alive]
        {
            if (*alive)
                withHost.push_back (host.hasInputFocus());
        });

        return false;
    }

    juce::Component::SafePointer<juce::Component> component;
    XlibHostWindow& host;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};

// Runs a call in the message posted as a key arrives at the component that
// gets it: after the key's handling, before what that handling posted (a
// menu's answer).
class CallAfterKey : private juce::KeyListener
{
public:
    CallAfterKey (juce::Component& target, std::function<void()> callToMake)
        : component (&target), call (std::move (callToMake))
    {
        component->addKeyListener (this);
    }

    ~CallAfterKey() override
    {
        *alive = false;

        if (component != nullptr)
            component->removeKeyListener (this);
    }

    bool called = false;

private:
    bool keyPressed (const juce::KeyPress&, juce::Component*) override
    {
        juce::MessageManager::callAsync ([this, alive = alive]
        {
            if (*alive && ! std::exchange (called, true))
                call();
        });

        return false;
    }

    juce::Component::SafePointer<juce::Component> component;
    std::function<void()> call;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};

// Notes, as the component shows, whether the host's window holds the X input
// focus: what was done before it showed is done.
class FocusWhenShown : private juce::ComponentListener
{
public:
    FocusWhenShown (juce::Component& target, XlibHostWindow& hostToAsk)
        : component (&target), host (hostToAsk)
    {
        component->addComponentListener (this);
    }

    ~FocusWhenShown() override
    {
        if (component != nullptr)
            component->removeComponentListener (this);
    }

    std::vector<bool> withHost;

private:
    void componentVisibilityChanged (juce::Component& c) override
    {
        if (c.isVisible())
            withHost.push_back (host.hasInputFocus());
    }

    juce::Component::SafePointer<juce::Component> component;
    XlibHostWindow& host;
};

class KeyboardEndingsRealWindow : public ::testing::Test, private browser_test::NoVolumes, public EditorFixture
{
public:
    void SetUp() override
    {
        if (! hasDisplay() || ! pointer.isAvailable())
            GTEST_SKIP() << "no X display";

        folder = testing_support::freshFolder ("keyboard-endings-" + pad_test::currentTestName());
        processor.presetManager->folder = folder.getChildFile ("Presets");
        prepare (48000.0, 512);
        setWindowSettings (processor, 543, true);
        auto& e = openEditor();

        XlibHostWindow::Habits gtk3;
        gtk3.readsCoreKeys = false;
        host = std::make_unique<XlibHostWindow> (hostLeft, hostTop, e.getWidth(), e.getHeight(), strip, gtk3);
        ASSERT_TRUE (host->isOpen());

        // Paste is offered: the pad menu's items are Copy, Paste, Delete, Rename.
        control_test::combinedOf (processor).gridSourcePad = 0;

        e.addToDesktop (0, (void*) (juce::pointer_sized_int) host->editorParentId());
        e.setVisible (true);
        ASSERT_TRUE (pumpUntil ([&] { host->processEvents(); return e.isShowing() && host->numChildWindows() > 0; }));

        // Drawn where the host's window shows its own colour until then.
        const auto centre = juce::Rectangle<int> (hostLeft, hostTop + strip, e.getWidth(), e.getHeight()).getCentre();
        ASSERT_TRUE (pumpUntil ([&]
        {
            const auto picture = grabScreen ({ centre.x, centre.y, 1, 1 });
            return picture.isValid() && ! sameColour (picture.getPixelAt (0, 0), juce::Colour ((juce::uint32) (0xff000000 | XlibHostWindow::background)));
        }, 10000)) << "the editor never drew";

        // The pointer comes in as a hand's does, before any click.
        pointer.moveTo (centre);
        ASSERT_TRUE (pumpUntil ([&] { return e.isMouseOver (true); })) << "the editor never saw the pointer";

        // The value boxes of the SLICE tab, whatever tab an earlier test left.
        auto& tabs = *e.mainPanel->cellPropertyPanel->tabs;
        ASSERT_TRUE (pumpUntil ([&] { return tabs.getTabNames().contains ("SLICE"); }));
        tabs.setCurrentTabIndex (tabs.getTabNames().indexOf ("SLICE"));
        ASSERT_TRUE (pumpUntil ([&] { return sizeBox().valueLabel.isShowing() && ! sizeBox().valueLabel.getBounds().isEmpty(); }));

        ASSERT_TRUE (pumpUntil ([&] { return lm::HostWindowLink::of (e) != nullptr && ! lm::HostWindowLink::of (e)->hostReadsSentKeys(); }))
            << "the host window reads sent keys";
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();

        if (editor != nullptr)
            editor->removeFromDesktop();

        closeEditor();
        host.reset();
        pointer.park();
    }

    juce::Point<int> onScreen (juce::Component& c) const
    {
        return juce::Point<int> (hostLeft, hostTop + strip) + editor->getLocalPoint (&c, c.getLocalBounds().getCentre());
    }

    // A click on the real pointer: the editor's window takes the X input
    // focus as it reads the press.
    void click (juce::Component& c, bool right = false)
    {
        const auto at = onScreen (c);
        right ? pointer.rightClick (at) : pointer.click (at);
        pointer.moveTo (at + juce::Point<int> (1, 0));
        pointer.moveTo (at);
    }

    void clickPad (int pad, bool right)
    {
        const auto at = juce::Point<int> (hostLeft, hostTop + strip)
                      + editor->getLocalPoint (&grid(), grid().getCellArea (pad).getCentre().roundToInt());
        right ? pointer.rightClick (at) : pointer.click (at);
        pointer.moveTo (at + juce::Point<int> (1, 0));
    }

    bool editorHasInputFocus() const
    {
        return editor->getPeer() != nullptr && editor->getPeer()->isFocused();
    }

    // The component a key goes to, as JUCE's peer chooses it.
    juce::Component& keyTarget()
    {
        auto* target = juce::Component::getCurrentlyFocusedComponent();

        if (target == nullptr)
            target = editor.get();

        if (target->isCurrentlyBlockedByAnotherModalComponent())
            if (auto* modal = juce::Component::getCurrentlyModalComponent())
                target = modal;

        return *target;
    }

    // Opens a text field with a click and types into it.
    void typeInto (lm::ParameterIncDecBox& box, const juce::String& text)
    {
        click (box.valueLabel);
        ASSERT_TRUE (pumpUntil ([&] { return box.valueLabel.isBeingEdited(); })) << "the value box did not open";
        pointer.type (text);
    }

    // Opens a pad's rename as a user does with the keys: the pad menu's
    // fourth item (Copy, Paste, Delete, Rename), then types into it.
    void typeIntoRename (int pad, const juce::String& text)
    {
        ASSERT_NO_FATAL_FAILURE (openPadMenu (pad));

        for (int i = 0; i < 4; ++i)
            pointer.key (XK_Down);

        pointer.key (XK_Return);
        ASSERT_TRUE (pumpUntil ([&] { return grid().renameLabel.isBeingEdited(); })) << "Rename did not act";
        pointer.type (text);
    }

    void openPadMenu (int pad)
    {
        clickPad (pad, true);
        ASSERT_TRUE (pumpUntil ([] { return juce::Component::getNumCurrentlyModalComponents() > 0; })) << "the pad menu did not open";
    }

    void typeIntoSaveAs (const juce::String& text)
    {
        auto& prompt = *editor->presetPanel->saveAsPrompt;
        click (editor->presetPanel->saveAsButton);
        ASSERT_TRUE (pumpUntil ([&] { return prompt.isVisible() && prompt.textField.hasKeyboardFocus (false); })) << "the prompt did not open";
        pointer.type (text);
    }

    // What the two ways the focus goes back to a host that reads no sent
    // keys did when carried out now, whoever decided them and when: the
    // keyboard rule's hand-back, and a key nothing used passed on.
    struct HandBack
    {
        bool given = false, keyPassedOn = false, hostHasFocus = false;
    };

    HandBack handBackNow()
    {
        auto& link = *lm::HostWindowLink::of (*editor);
        HandBack result;
        result.given = link.giveInputFocusToHost();
        result.keyPassedOn = link.sendKeyToHost (juce::KeyPress (juce::KeyPress::spaceKey));
        result.hostHasFocus = host->hasInputFocus();
        return result;
    }

    lm::GridKeyboardComponent& grid() { return *editor->mainPanel->cellGridPanel->grid; }
    lm::ParameterIncDecBox& sizeBox() { return *editor->mainPanel->cellPropertyPanel->slicePanel->sizeBox; }

    static constexpr int hostLeft = 40, hostTop = 60, strip = 30;
    gui_support::XPointer pointer;
    std::unique_ptr<XlibHostWindow> host;
    juce::File folder;
};

// Seen in a GTK 3 host: after Return, Tab or Escape ended typing in a value
// box or the rename, Return in the SAVE AS prompt, or Escape on a menu, the
// input focus went back only in a message after the key, behind whatever
// else the key's handling had posted; a key typed meanwhile was lost.
TEST_F (KeyboardEndingsRealWindow, theKeyThatEndsTheLastThingTakingKeysGivesTheHostTheFocusWhileItIsHandled)
{
    auto& t = *this;
    const auto sliceSize = [&] (int pad) { return control_test::padOf (t.processor, pad).singleSliceSize->getValue(); };
    const auto padName = [&] (int pad) { return control_test::padOf (t.processor, pad).getPadLabelName(); };

    const struct
    {
        const char* what;
        std::function<void()> open;   // opens what takes the keys (the window has the focus then)
        unsigned long ending;
        std::function<bool()> ended;  // what the key did
    } endings[] = {
        { "Return in a value box", [&] { t.typeInto (t.sizeBox(), "6"); }, XK_Return, [&] { return sliceSize (0) == 6.0f; } },
        { "Tab in a value box", [&] { t.typeInto (t.sizeBox(), "7"); }, XK_Tab, [&] { return sliceSize (0) == 7.0f; } },
        { "Escape in a value box", [&] { t.typeInto (t.sizeBox(), "3"); }, XK_Escape,
          [&] { return ! t.sizeBox().valueLabel.isBeingEdited() && sliceSize (0) == 7.0f; } },
        { "Return in the rename", [&] { t.typeIntoRename (1, "kick"); }, XK_Return, [&] { return padName (1) == "kick"; } },
        { "Tab in the rename", [&] { t.typeIntoRename (1, "snare"); }, XK_Tab, [&] { return padName (1) == "snare"; } },
        { "Escape in the rename", [&] { t.typeIntoRename (1, "lost"); }, XK_Escape,
          [&] { return ! t.grid().renameLabel.isBeingEdited() && padName (1) == "snare"; } },
        { "Return in the SAVE AS prompt", [&] { t.typeIntoSaveAs ("fast"); }, XK_Return,
          [&] { return t.processor.presetManager->folder.getChildFile ("fast.mvx").existsAsFile(); } },
        { "Escape in the SAVE AS prompt", [&] { t.typeIntoSaveAs ("gone"); }, XK_Escape,
          [&] { return ! t.editor->presetPanel->saveAsPrompt->isVisible()
                       && ! t.processor.presetManager->folder.getChildFile ("gone.mvx").exists(); } },
        { "Escape on the pad menu", [&]
          {
              ASSERT_NO_FATAL_FAILURE (t.openPadMenu (2));
              t.pointer.key (XK_Down);
          }, XK_Escape,
          [&] { return juce::Component::getNumCurrentlyModalComponents() == 0; } },
        { "Escape on an info call-out", [&]
          {
              t.click (*t.editor->settingsButton);
              ASSERT_TRUE (pumpUntil ([&] { return t.editor->settings->isShowing(); })) << "the settings did not open";
              t.click (*findChild<lm::InfoButton> (*t.editor->settings));
              ASSERT_TRUE (pumpUntil ([&] { return lm::EditorCallOut::findOpen (*t.editor) != nullptr; })) << "the call-out did not open";
          }, XK_Escape,
          [&] { return lm::EditorCallOut::findOpen (*t.editor) == nullptr; } },
    };

    for (const auto& e : endings)
    {
        SCOPED_TRACE (e.what);
        ASSERT_NO_FATAL_FAILURE (e.open());
        ASSERT_TRUE (pumpUntil ([&] { return editorHasInputFocus() && ! host->hasInputFocus(); })) << "the window did not take the focus";

        FocusAfterKey probe (keyTarget(), *host);
        pointer.key (e.ending);
        ASSERT_TRUE (pumpUntil ([&] { return ! probe.withHost.empty(); }));
        EXPECT_EQ (probe.withHost, std::vector<bool> { true }) << "the focus was still the plug-in's once the key was handled";
        EXPECT_TRUE (pumpUntil (e.ended)) << "the key did not do what it does";
        EXPECT_TRUE (pumpUntil ([&] { return host->hasInputFocus(); })) << "the focus did not go back at all";
    }
}

// Two windows of the plug-in in one process (two tracks holding it), each in
// a GTK 3-like host window: typing ended by Return in the window opened
// second hands its host the focus while the key is handled, as in the first.
TEST_F (KeyboardEndingsRealWindow, inTheSecondOfTwoWindowsTheKeyThatEndsTypingGivesItsHostTheFocusWhileItIsHandled)
{
    EditorFixture second;
    second.prepare (48000.0, 512);
    setWindowSettings (second.processor, 543, true);
    auto& e = second.openEditor();

    // Below the first window, over its last rows.
    constexpr int secondTop = 620;
    XlibHostWindow::Habits gtk3;
    gtk3.readsCoreKeys = false;
    XlibHostWindow secondHost (hostLeft, secondTop, e.getWidth(), e.getHeight(), strip, gtk3);
    ASSERT_TRUE (secondHost.isOpen());
    e.addToDesktop (0, (void*) (juce::pointer_sized_int) secondHost.editorParentId());
    e.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { secondHost.processEvents(); return e.isShowing() && secondHost.numChildWindows() > 0; }));
    ASSERT_TRUE (pumpUntil ([&] { return lm::HostWindowLink::of (e) != nullptr && ! lm::HostWindowLink::of (e)->hostReadsSentKeys(); }))
        << "the host window reads sent keys";

    auto& tabs = *e.mainPanel->cellPropertyPanel->tabs;
    ASSERT_TRUE (pumpUntil ([&] { return tabs.getTabNames().contains ("SLICE"); }));
    tabs.setCurrentTabIndex (tabs.getTabNames().indexOf ("SLICE"));
    auto& box = *e.mainPanel->cellPropertyPanel->slicePanel->sizeBox;
    ASSERT_TRUE (pumpUntil ([&] { return box.valueLabel.isShowing() && ! box.valueLabel.getBounds().isEmpty(); }));

    const auto at = juce::Point<int> (hostLeft, secondTop + strip)
                  + e.getLocalPoint (&box.valueLabel, box.valueLabel.getLocalBounds().getCentre());
    pointer.click (at);
    pointer.moveTo (at + juce::Point<int> (1, 0));
    pointer.moveTo (at);
    ASSERT_TRUE (pumpUntil ([&] { return box.valueLabel.isBeingEdited(); })) << "the value box did not open";
    pointer.type ("6");
    ASSERT_TRUE (pumpUntil ([&] { return e.getPeer()->isFocused() && ! secondHost.hasInputFocus(); }))
        << "the window did not take the focus";

    FocusAfterKey probe (keyTarget(), secondHost);
    pointer.key (XK_Return);
    ASSERT_TRUE (pumpUntil ([&] { return ! probe.withHost.empty(); }));
    EXPECT_EQ (probe.withHost, std::vector<bool> { true }) << "the focus was still the plug-in's once the key was handled";
    EXPECT_TRUE (pumpUntil ([&] { return control_test::padOf (second.processor, 0).singleSliceSize->getValue() == 6.0f; }))
        << "the key did not end the typing";

    e.removeFromDesktop();
    second.closeEditor();
}

// Return on the pad menu's Rename closes the menu, and its answer, a message
// later, opens the rename: the keys must stay for it.
TEST_F (KeyboardEndingsRealWindow, aKeyWhoseMenuAnswerOpensSomethingToTypeInKeepsTheFocus)
{
    ASSERT_NO_FATAL_FAILURE (openPadMenu (3));
    ASSERT_TRUE (pumpUntil ([&] { return editorHasInputFocus(); }));

    for (int i = 0; i < 4; ++i)
        pointer.key (XK_Down);

    FocusAfterKey probe (keyTarget(), *host);
    pointer.key (XK_Return);
    ASSERT_TRUE (pumpUntil ([&] { return ! probe.withHost.empty(); }));
    EXPECT_EQ (probe.withHost, std::vector<bool> { false });
    ASSERT_TRUE (pumpUntil ([&] { return grid().renameLabel.isBeingEdited(); })) << "Rename did not act";

    pointer.type ("hat");
    pointer.key (XK_Return);
    EXPECT_TRUE (pumpUntil ([&] { return control_test::padOf (processor, 3).getPadLabelName() == "hat"; }))
        << "the typing did not reach the rename";
}

// Seen in a GTK 3 host: a rename chosen from the pad menu and typed into at
// once lost its keys to the host, the focus handed back a few milliseconds
// after the field took it; a SAVE AS prompt once so too. A hand-back decided
// on what the window held before the field opened was carried out after.
// Each row has text being edited when a hand-back (the keyboard rule's, or
// a key nothing used passed on) is carried out: the focus must stay, and
// the typing go on.
TEST_F (KeyboardEndingsRealWindow, aHandBackCarriedOutWhileTextIsBeingEditedLeavesTheFocusWithTheText)
{
    auto& t = *this;
    const auto padName = [&] (int pad) { return control_test::padOf (t.processor, pad).getPadLabelName(); };

    const struct
    {
        const char* what;
        std::function<void()> open;   // opens what takes the typing, and types into it
        std::function<bool()> typed;  // the typing went on after the hand-back and Return
    } rows[] = {
        { "a value box", [&] { t.typeInto (t.sizeBox(), "5"); },
          [&] { return control_test::padOf (t.processor, 0).singleSliceSize->getValue() == 52.0f; } },
        { "the rename", [&] { t.typeIntoRename (2, "to"); }, [&] { return padName (2) == "to2"; } },
        { "the SAVE AS prompt", [&] { t.typeIntoSaveAs ("kept"); },
          [&] { return t.processor.presetManager->folder.getChildFile ("kept2.mvx").existsAsFile(); } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        ASSERT_NO_FATAL_FAILURE (row.open());
        ASSERT_TRUE (pumpUntil ([&] { return editorHasInputFocus() && ! host->hasInputFocus(); })) << "the window did not take the focus";

        const auto handBack = handBackNow();
        EXPECT_FALSE (handBack.given);
        EXPECT_FALSE (handBack.keyPassedOn);
        EXPECT_FALSE (handBack.hostHasFocus) << "the focus went to the host while text was being edited";

        pointer.type ("2");
        pointer.key (XK_Return);
        EXPECT_TRUE (pumpUntil (row.typed)) << "the typing did not go on";
        EXPECT_TRUE (pumpUntil ([&] { return host->hasInputFocus(); })) << "the focus did not go back once the typing ended";
    }
}

// The same with the pad menu closed by Return on Rename: its answer, a
// message later, opens the rename. A hand-back carried out before the answer
// (decided on a window where nothing took keys) would send the keys typed
// into the rename to the host, or have its field take the focus back only
// as it opens. The focus must stay until the answer, and the typing reach
// the rename.
TEST_F (KeyboardEndingsRealWindow, aHandBackCarriedOutWhileTheAnswerOfAMenuClosedWithAnItemChosenIsToComeLeavesTheFocus)
{
    ASSERT_NO_FATAL_FAILURE (openPadMenu (3));
    ASSERT_TRUE (pumpUntil ([&] { return editorHasInputFocus(); }));

    for (int i = 0; i < 4; ++i)
        pointer.key (XK_Down);

    bool answerToCome = false;
    HandBack handBack;
    CallAfterKey probe (keyTarget(), [&]
    {
        answerToCome = lm::EditorPopups::menuAnswerToCome (*editor);
        handBack = handBackNow();
    });

    pointer.key (XK_Return);
    ASSERT_TRUE (pumpUntil ([&] { return probe.called; }));
    ASSERT_TRUE (answerToCome) << "the menu had answered already";
    EXPECT_FALSE (handBack.given);
    EXPECT_FALSE (handBack.keyPassedOn);
    EXPECT_FALSE (handBack.hostHasFocus) << "the focus went to the host before the menu answered";

    ASSERT_TRUE (pumpUntil ([&] { return grid().renameLabel.isBeingEdited(); })) << "Rename did not act";
    pointer.type ("tom");
    pointer.key (XK_Return);
    EXPECT_TRUE (pumpUntil ([&] { return control_test::padOf (processor, 3).getPadLabelName() == "tom"; }))
        << "the typing did not reach the rename";
    EXPECT_TRUE (pumpUntil ([&] { return host->hasInputFocus(); })) << "the focus did not go back once the rename ended";
}

// Seen in a GTK 3 host: Return in the SAVE AS prompt ran the save inside the
// key and handed the focus back only after it, so that a key typed while the
// preset was written was lost; a click on CONFIRM did the same, 66 to 300 ms
// after the click. When the save is over shows where it fails: the notice
// that says so opens as it ends. By then the host must have had the focus;
// the notice then takes the keys for itself.
TEST_F (KeyboardEndingsRealWindow, returnOrAClickOnConfirmInTheSaveAsPromptGivesTheHostTheFocusBeforeTheSaveRuns)
{
    auto& t = *this;
    const struct
    {
        const char* what;
        std::function<void()> confirm;
    } rows[] = {
        { "Return", [&] { t.pointer.key (XK_Return); } },
        { "a click on CONFIRM", [&] { t.click (t.editor->presetPanel->saveAsPrompt->confirmButton); } },
    };

    // A file where the preset folder should be: the write fails.
    const auto presetFolder = processor.presetManager->folder;
    presetFolder.deleteRecursively();
    ASSERT_TRUE (presetFolder.replaceWithText ("in the way"));
    auto& notice = *editor->presetPanel->noticePrompt;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        FocusWhenShown probe (notice, *host);
        ASSERT_NO_FATAL_FAILURE (typeIntoSaveAs ("blocked"));
        ASSERT_TRUE (pumpUntil ([&] { return editorHasInputFocus() && ! host->hasInputFocus(); })) << "the window did not take the focus";

        row.confirm();
        ASSERT_TRUE (pumpUntil ([&] { return ! probe.withHost.empty(); })) << "the save did not fail";
        EXPECT_EQ (probe.withHost, std::vector<bool> { true }) << "the save ran while the focus was still the plug-in's";
        EXPECT_TRUE (pumpUntil ([&] { return notice.isVisible() && notice.hasKeyboardFocus (true); }))
            << "the notice did not take the keys";
        EXPECT_TRUE (pumpUntil ([&] { return editorHasInputFocus(); })) << "the window did not take the focus back for the notice";

        // The notice answered, as a user does.
        t.click (notice.confirmButton);
        ASSERT_TRUE (pumpUntil ([&] { return ! notice.isVisible(); })) << "the notice did not close";
    }
}

} // namespace

} // namespace keyboard_endings_real_window_tests

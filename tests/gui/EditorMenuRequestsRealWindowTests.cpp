// The editor's menus when presses come faster than the messages that open
// their menus (a busy host reads its X events in one batch): what an editor
// asked for last is what opens, one menu per editor; a request that never
// opens answers as dismissed and counts no more, whatever became of it; and
// the keyboard rule waits for a menu about to open without posting messages.
// In real windows: the keyboard rule acts only on an editor on the screen.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "GuiTestSupport.h"
#include "PeerMouse.h"
#include "TestSupport.h"

#include <memory>
#include <vector>

namespace juce
{
    // JUCE's own, which the plug-in wrapper's host-driven loop calls until it
    // answers false (no message, no X event left).
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

static_assert (JUCE_VERSION == 0x070005,
               "Review for this JUCE version: juce::dispatchNextMessageOnSystemQueue (juce_linux_Messaging.cpp) "
               "runs every pending message of the queue in one go, those posted meanwhile too");

namespace editor_menu_requests_real_window_tests
{

using namespace gui_support;

namespace
{

// The answers a menu's callback received, also after the test.
struct Answers
{
    juce::ModalComponentManager::Callback* callback() const
    {
        return juce::ModalCallbackFunction::create ([got = got] (int result) { got->push_back (result); });
    }

    std::vector<int> operator()() const { return *got; }

    std::shared_ptr<std::vector<int>> got = std::make_shared<std::vector<int>>();
};

// Every menu window that joins a component (JUCE names its menu windows
// "menu"), counted once.
class MenuWindowsJoining : private juce::ComponentListener
{
public:
    explicit MenuWindowsJoining (juce::Component& parentToWatch) : parent (&parentToWatch)
    {
        parent->addComponentListener (this);
    }

    ~MenuWindowsJoining() override
    {
        if (parent != nullptr)
            parent->removeComponentListener (this);
    }

    int count() const { return joined; }

    // The last one that joined, while it lives.
    juce::Component* last() const { return seen.empty() ? nullptr : seen.back().getComponent(); }

    std::function<void()> onJoin;

private:
    void componentChildrenChanged (juce::Component& component) override
    {
        for (auto* child : component.getChildren())
        {
            if (child->getName() != "menu" || std::find (seen.begin(), seen.end(), child) != seen.end())
                continue;

            seen.emplace_back (child);
            ++joined;

            if (onJoin != nullptr)
                onJoin();
        }
    }

    juce::Component::SafePointer<juce::Component> parent;
    std::vector<juce::Component::SafePointer<juce::Component>> seen;
    int joined = 0;
};

juce::PopupMenu twoItems()
{
    juce::PopupMenu menu;
    menu.addItem (1, "One");
    menu.addItem (2, "Two");
    return menu;
}

// Runs every message until none is left, as a host's idle call does. A
// message that posted itself again at once would keep this running for
// good: the watchdog ends the run with a report then.
void runMessagesUntilNoneIsLeft()
{
    testing_support::callWithWatchdog ("running the messages until none is left", 20000, []
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
    });
}

// Editors on the screen, in front, so that their menus stay open.
class EditorMenuRequestsRealWindow : public ::testing::Test
{
public:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";

        first = std::make_unique<EditorFixture>();
        openOnScreen (*first);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();

        for (auto* f : { first.get(), second.get() })
            if (f != nullptr && f->editor != nullptr)
            {
                f->editor->removeFromDesktop();
                f->closeEditor();
            }

        runMessagesUntilNoneIsLeft();
    }

    void openOnScreen (EditorFixture& f)
    {
        setWindowSettings (f.processor, 543, true);
        auto& e = f.openEditor();
        ASSERT_FALSE (showOnScreen (e).isEmpty());
        e.toFront (true);
        ASSERT_TRUE (pumpUntil ([] { return juce::Process::isForegroundProcess(); }))
            << "menus close at once in a process that is not in front";
    }

    static lm::GridKeyboardComponent& grid (EditorFixture& f) { return *f.editor->mainPanel->cellGridPanel->grid; }

    // Asks for a menu beside a pad of the editor, as the pad's press does.
    static void askForMenu (EditorFixture& f, const Answers& answers, int pad = 0)
    {
        auto menu = twoItems();
        auto& g = grid (f);
        lm::EditorPopups::showMenuAsync (menu, g, g.getCellArea (pad).getSmallestIntegerContainer().withSize (1, 1),
                                         answers.callback());
    }

    std::unique_ptr<EditorFixture> first, second;
    PeerMouse mouse;
};

// Seen with a busy host reading two right-clicks on a pad together: two pad
// menus stacked, and one Escape closed only the top one. Each press posted
// its own menu, with nothing to say that one was on its way already.
TEST_F (EditorMenuRequestsRealWindow, twoPressesBeforeTheFirstMenuOpenedOpenOneMenuAndTheFirstAnswersDismissedAtOnce)
{
    auto& e = *first;
    MenuWindowsJoining menus (*e.editor);
    Answers older, newer;

    const auto pressAt = grid (e).getCellArea (3).getCentre().roundToInt();
    mouse.click (grid (e), pressAt, juce::ModifierKeys::rightButtonModifier);
    askForMenu (e, older);
    mouse.click (grid (e), pressAt, juce::ModifierKeys::rightButtonModifier);
    askForMenu (e, newer, 5);

    EXPECT_EQ (older(), std::vector<int> { 0 }) << "the request replaced answers as dismissed, before any message ran";
    EXPECT_TRUE (newer().empty());
    EXPECT_TRUE (lm::EditorPopups::menuAboutToOpen (*e.editor));

    ASSERT_TRUE (pumpUntil ([&] { return menus.count() > 0 && ! lm::EditorPopups::menuAboutToOpen (*e.editor); }));
    runMessagesUntilNoneIsLeft();
    EXPECT_EQ (menus.count(), 1) << "the pad's own menus and the test's, stacked";
    EXPECT_EQ (older(), std::vector<int> { 0 }) << "answered once";
    EXPECT_TRUE (newer().empty()) << "the menu that opened is the one asked for last";

    ASSERT_NE (menus.last(), nullptr);
    EXPECT_TRUE (menus.last()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (pumpUntil ([&] { return newer() == std::vector<int> { 0 }; })) << "one Escape closes it";
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0) << "a menu is left open";
}

// A request whose message never opens it, in every way that can happen: it
// counts no more and its callback hears "dismissed" exactly once; the
// messages then run out (nothing posts itself again and again).
TEST_F (EditorMenuRequestsRealWindow, aRequestThatNeverOpensAnswersDismissedOnceAndCountsNoMore)
{
    const struct
    {
        const char* what;
        // Drops the request asked for with the answers; whether it answered
        // at once (before any message ran).
        std::function<bool (EditorMenuRequestsRealWindow&, const Answers&)> drop;
    } drops[] = {
        { "replaced by a later request of the same editor", [] (auto& t, const Answers& answers)
          {
              askForMenu (*t.first, answers);
              Answers later;
              askForMenu (*t.first, later, 7);
              return true;
          } },
        { "its editor closed before its message ran (the host closed the window without dispatching)", [] (auto& t, const Answers& answers)
          {
              askForMenu (*t.first, answers);
              t.first->editor->removeFromDesktop();
              t.first->closeEditor();
              return true;
          } },
        { "the component that asked went before its message ran", [] (auto& t, const Answers& answers)
          {
              auto owner = std::make_unique<juce::Component>();
              owner->setBounds (10, 10, 40, 20);
              t.first->editor->addAndMakeVisible (*owner);
              auto menu = twoItems();
              lm::EditorPopups::showMenuAsync (menu, *owner, owner->getLocalBounds(), answers.callback());
              owner.reset();
              return false;
          } },
    };

    for (const auto& d : drops)
    {
        SCOPED_TRACE (d.what);

        if (first->editor == nullptr)
        {
            ASSERT_NO_FATAL_FAILURE (openOnScreen (*first));
        }

        Answers answers;
        const auto atOnce = d.drop (*this, answers);

        if (atOnce)
        {
            EXPECT_EQ (answers(), std::vector<int> { 0 });
        }

        if (first->editor != nullptr)
        {
            ASSERT_TRUE (pumpUntil ([&] { return ! answers().empty() && ! lm::EditorPopups::menuAboutToOpen (*first->editor); }));
        }

        runMessagesUntilNoneIsLeft();
        EXPECT_EQ (answers(), std::vector<int> { 0 }) << "answered once, as dismissed";

        juce::PopupMenu::dismissAllActiveMenus();
        runMessagesUntilNoneIsLeft();
    }
}

// Two plug-in windows of one process: each editor's menus are its own. A
// request in one neither replaces nor counts in the other, and an editor that
// closes drops only its own.
TEST_F (EditorMenuRequestsRealWindow, eachEditorOfTheProcessHasItsOwnMenuRequests)
{
    second = std::make_unique<EditorFixture>();
    ASSERT_NO_FATAL_FAILURE (openOnScreen (*second));

    MenuWindowsJoining inFirst (*first->editor), inSecond (*second->editor);
    Answers fromFirst, fromSecond;
    askForMenu (*first, fromFirst);
    askForMenu (*second, fromSecond);

    EXPECT_TRUE (fromFirst().empty()) << "the second editor's request replaced the first's";
    EXPECT_TRUE (lm::EditorPopups::menuAboutToOpen (*first->editor));
    EXPECT_TRUE (lm::EditorPopups::menuAboutToOpen (*second->editor));

    first->editor->removeFromDesktop();
    first->closeEditor();
    EXPECT_EQ (fromFirst(), std::vector<int> { 0 });
    EXPECT_TRUE (fromSecond().empty()) << "closing one editor dropped the other's request";

    ASSERT_TRUE (pumpUntil ([&] { return inSecond.count() == 1; })) << "the second editor's menu did not open";
    EXPECT_EQ (inFirst.count(), 0);
    EXPECT_FALSE (lm::EditorPopups::menuAboutToOpen (*second->editor));
}

// Two plug-in windows of one process, each with a menu of its own: JUCE
// keeps every menu window open until something closes it, whichever window
// it lies in. A menu opening in one editor closes that editor's menus only,
// and so does an editor that closes (its grid and its keyboard rule close
// their menus): the other editor's menu stays open, its answer still to come.
TEST_F (EditorMenuRequestsRealWindow, aMenuOpeningInOneEditorOrThatEditorClosingLeavesTheOtherEditorsMenuOpen)
{
    second = std::make_unique<EditorFixture>();
    ASSERT_NO_FATAL_FAILURE (openOnScreen (*second));

    MenuWindowsJoining inFirst (*first->editor), inSecond (*second->editor);
    Answers fromFirst, fromSecond;
    askForMenu (*second, fromSecond);
    ASSERT_TRUE (pumpUntil ([&] { return inSecond.count() == 1 && ! lm::EditorPopups::menuAboutToOpen (*second->editor); }))
        << "the second editor's menu did not open";

    askForMenu (*first, fromFirst);
    ASSERT_TRUE (pumpUntil ([&] { return inFirst.count() == 1 && ! lm::EditorPopups::menuAboutToOpen (*first->editor); }))
        << "the first editor's menu did not open";
    runMessagesUntilNoneIsLeft();

    EXPECT_TRUE (fromSecond().empty()) << "the first editor's menu closed the second's";
    EXPECT_TRUE (fromFirst().empty());
    ASSERT_NE (inSecond.last(), nullptr);
    EXPECT_TRUE (inSecond.last()->isCurrentlyModal (false));

    first->editor->removeFromDesktop();
    first->closeEditor();
    runMessagesUntilNoneIsLeft();

    EXPECT_EQ (fromFirst(), std::vector<int> { 0 }) << "the closed editor's menu";
    EXPECT_TRUE (fromSecond().empty()) << "closing the first editor closed the second's menu";
    ASSERT_NE (inSecond.last(), nullptr);
    EXPECT_TRUE (inSecond.last()->isCurrentlyModal (false));
}

// The keyboard rule's check comes a message after a click; a menu about to
// open then keeps the keys. It used to post itself again, with no delay,
// until the menu opened: a request whose message was lost would have kept the
// message thread busy for good. It waits for the request's end instead: when
// the menu joins the editor, no check is posted.
TEST_F (EditorMenuRequestsRealWindow, theKeyboardCheckWaitsForAMenuAboutToOpenWithoutPostingItselfAgain)
{
    auto& e = *first;
    auto& keyboard = *e.editor->keyboardFocus;
    MenuWindowsJoining menus (*e.editor);

    std::vector<bool> checkPostedAtJoin;
    menus.onJoin = [&] { checkPostedAtJoin.push_back (keyboard.isCheckPosted()); };

    // The click posts the check first; the menu's message comes after it.
    mouse.click (*e.editor, { 5, 5 });
    ASSERT_TRUE (keyboard.isCheckPosted());
    Answers answers;
    askForMenu (e, answers);

    ASSERT_TRUE (pumpUntil ([&] { return menus.count() == 1; }));
    EXPECT_EQ (checkPostedAtJoin, std::vector<bool> { false }) << "the check posted itself again while the menu was on its way";

    // Once the menu is open, the check watches it; the messages run out.
    runMessagesUntilNoneIsLeft();
    EXPECT_FALSE (keyboard.isCheckPosted());
    EXPECT_TRUE (answers().empty()) << "the menu closed";
}

} // namespace

} // namespace editor_menu_requests_real_window_tests

// The X11 layer between the plug-in's window and the host's, with a
// component of the product's build embedded in a host window written with
// Xlib alone (XlibHostWindow): a key sent on reaches the host's window as the
// same key; nothing is sent, and no X error raised, for a host window that is
// hidden or for a window that is no plug-in's; and the host counts as the
// application in use exactly while the window with the input focus is its
// own or its process's.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "XlibHostWindow.h"

#include <X11/keysym.h>

#include <unistd.h>

namespace host_window_link_real_window_tests
{

using namespace gui_support;

namespace
{

class HostWindowLinkRealWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";

        host = std::make_unique<XlibHostWindow> (60, 60, 300, 200, 30);
        ASSERT_TRUE (host->isOpen());
        content.setSize (300, 200);
        content.addToDesktop (0, (void*) (juce::pointer_sized_int) host->editorParentId());
        content.setVisible (true);
        ASSERT_TRUE (pumpUntil ([&] { host->processEvents(); return content.getPeer() != nullptr && host->numChildWindows() == 1; }))
            << "the content's window never went into the host's";
        settle();
    }

    void TearDown() override
    {
        link.reset();
        content.removeFromDesktop();
        host.reset();
    }

    // Both sides read what happened: JUCE the X events the server had sent
    // (and ran what they posted), the host its own; twice, for what each
    // side's answer brings the other.
    void settle()
    {
        for (int i = 0; i < 2; ++i)
        {
            pumpPosted();

            if (host != nullptr)
                host->processEvents();
        }
    }

    juce::Component content;
    std::unique_ptr<lm::HostWindowLink> link = std::make_unique<lm::HostWindowLink> (content);
    std::unique_ptr<XlibHostWindow> host;
};

TEST_F (HostWindowLinkRealWindow, aKeySentOnReachesTheHostsWindowAsTheSameKeyPressedAndReleased)
{
    using Mods = juce::ModifierKeys;
    const struct
    {
        juce::KeyPress key;
        unsigned long keySym;
    } cases[] = {
        { juce::KeyPress (' ', {}, ' '), XK_space },
        { juce::KeyPress ('a', {}, 'a'), XK_a },
        { juce::KeyPress ('A', Mods::shiftModifier, 'A'), XK_A },
        { juce::KeyPress ('?', Mods::shiftModifier, '?'), XK_question },
        { juce::KeyPress ('s', Mods::ctrlModifier, 0), XK_s },
        { juce::KeyPress ('7', {}, '7'), XK_7 },
        { juce::KeyPress (juce::KeyPress::returnKey), XK_Return },
        { juce::KeyPress (juce::KeyPress::escapeKey), XK_Escape },
        { juce::KeyPress (juce::KeyPress::tabKey), XK_Tab },
        { juce::KeyPress (juce::KeyPress::backspaceKey), XK_BackSpace },
        { juce::KeyPress (juce::KeyPress::deleteKey), XK_Delete },
        { juce::KeyPress (juce::KeyPress::leftKey), XK_Left },
        { juce::KeyPress (juce::KeyPress::upKey), XK_Up },
        { juce::KeyPress (juce::KeyPress::homeKey), XK_Home },
        { juce::KeyPress (juce::KeyPress::pageDownKey), XK_Page_Down },
        { juce::KeyPress (juce::KeyPress::F5Key), XK_F5 },
    };

    const auto errors = testing_support::xErrorsLogged();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.getTextDescription());
        const auto before = host->keys().size();
        EXPECT_TRUE (link->sendKeyToHost (c.key));
        EXPECT_TRUE (pumpUntil ([&] { host->processEvents(); return host->keys().size() >= before + 2; }));

        const auto keys = host->keys();
        ASSERT_EQ (keys.size(), before + 2);
        EXPECT_TRUE (keys[before].pressed && keys[before].synthetic);
        EXPECT_FALSE (keys[before + 1].pressed);
        EXPECT_EQ (keys[before].keySym, c.keySym);
        EXPECT_EQ (keys[before + 1].keySym, c.keySym);
    }

    EXPECT_EQ (testing_support::xErrorsLogged(), errors);
}

TEST_F (HostWindowLinkRealWindow, nothingIsSentToAHiddenHostOrFromAWindowNoHostHoldsAndNoXErrorIsRaised)
{
    const auto errors = testing_support::xErrorsLogged();
    const juce::KeyPress space (' ', {}, ' ');

    host->hide();
    settle();
    EXPECT_FALSE (link->sendKeyToHost (space)) << "a hidden host's window";

    juce::Component alone;
    alone.setBounds (400, 400, 50, 50);
    alone.addToDesktop (0);
    alone.setVisible (true);
    lm::HostWindowLink aloneLink (alone);
    settle();
    EXPECT_FALSE (aloneLink.sendKeyToHost (space)) << "a top-level window of its own";
    alone.removeFromDesktop();

    host->show();
    settle();
    EXPECT_TRUE (host->keys().empty());
    EXPECT_EQ (testing_support::xErrorsLogged(), errors);
}

TEST_F (HostWindowLinkRealWindow, theHostIsTheApplicationInUseWhileTheFocusedWindowIsItsOwnOrItsProcesss)
{
    XlibHostWindow otherApplication (420, 60, 100, 80, 10);
    otherApplication.setProcessId (1);
    XlibHostWindow unmarked (560, 60, 100, 80, 10);
    XlibHostWindow sameProcess (700, 60, 100, 80, 10);
    sameProcess.setProcessId ((unsigned long) ::getpid());

    const struct
    {
        const char* what;
        std::function<void()> focus;
        bool active;
    } cases[] = {
        { "the host's window", [&] { host->takeInputFocus(); }, true },
        { "another application's window", [&] { otherApplication.takeInputFocus(); }, false },
        { "the plug-in's own window", [&] { content.getPeer()->grabFocus(); }, true },
        { "a window that names no process", [&] { unmarked.takeInputFocus(); }, true },
        { "another window of this process", [&] { sameProcess.takeInputFocus(); }, true },
    };

    for (const auto& c : cases)
    {
        c.focus();
        settle();
        EXPECT_EQ (link->isHostApplicationActive(), c.active) << c.what;
    }
}

} // namespace

} // namespace host_window_link_real_window_tests

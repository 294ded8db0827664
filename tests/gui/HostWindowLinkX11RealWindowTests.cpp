// The X11 layer between the plug-in's window and the host's
// (HostWindowLink), for what the product's own X11 requests decide: which
// window is the host's top-level one (the client window a window manager
// marked with WM_STATE, never the manager's frame; without a manager the
// outermost window, never the one that embeds the editor), that a loose
// input focus is no window in use, and that the link's error trap keeps the
// errors of other connections for the handler that was there before.
//
// Compiled with JUCE's X11 declarations (as the product's HostWindowLink.cpp
// is), to reach JUCE's table of X functions.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "XlibHostWindow.h"

#include <functional>
#include <memory>

using namespace gui_support;

namespace
{

class HostWindowLinkX11RealWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";

        display = XOpenDisplay (nullptr);
        ASSERT_NE (display, nullptr);
        ASSERT_NO_FATAL_FAILURE (openHost (false));
    }

    void TearDown() override
    {
        content.removeFromDesktop();
        host.reset();

        if (display != nullptr)
        {
            // Back to the X server's own focus, for the tests after this one.
            XSetInputFocus (display, PointerRoot, RevertToPointerRoot, CurrentTime);
            XCloseDisplay (display);
        }
    }

    // The content embedded in a fresh host window, framed or not.
    void openHost (bool framed)
    {
        content.removeFromDesktop();
        host.reset();
        host = std::make_unique<XlibHostWindow> (60, 60, 300, 200, 30);
        ASSERT_TRUE (host->isOpen());

        if (framed)
            host->putInFrame();

        content.setSize (300, 200);
        content.addToDesktop (0, (void*) (juce::pointer_sized_int) host->editorParentId());
        content.setVisible (true);
        settle();
        ASSERT_NE (content.getPeer(), nullptr);
    }

    void settle()
    {
        for (int i = 0; i < 5; ++i)
        {
            pump (20);
            host->processEvents();
        }
    }

    Display* display = nullptr;
    juce::Component content;
    std::unique_ptr<XlibHostWindow> host;
};

// A window manager wraps each application's top-level window in a frame of
// its own and marks the application's window with WM_STATE: keys go to that
// window, where the application reads them. Without a manager the host's
// top-level window is the outermost one; the window the editor sits in is
// only the host's socket for it.
TEST_F (HostWindowLinkX11RealWindow, aKeyGoesToTheHostsOwnTopLevelWindowNotAManagersFrameNorTheEmbeddingWindow)
{
    for (const auto framed : { false, true })
    {
        SCOPED_TRACE (framed ? "in a window manager's frame" : "without a window manager");
        ASSERT_NO_FATAL_FAILURE (openHost (framed));

        EXPECT_TRUE (lm::HostWindowLink::hostReadsSentKeys (content));
        EXPECT_TRUE (lm::HostWindowLink::sendKeyToHost (content, juce::KeyPress ('a', {}, 'a')));
        settle();

        const auto keys = host->keys();
        ASSERT_EQ (keys.size(), 2u) << "the key pressed and released";
        EXPECT_EQ (keys[0].keySym, (unsigned long) XK_a);
        EXPECT_EQ (keys[0].window, host->windowId()) << "the window the key names (inner window "
                                                     << host->editorParentId() << ", frame " << host->frameId() << ")";
    }
}

// Without a window manager, an X server that no client gave the focus to
// (PointerRoot, its start-up state) or a focus on the root window is no
// window the user works in: the host is not the application in use.
TEST_F (HostWindowLinkX11RealWindow, aLooseInputFocusIsNoWindowInUse)
{
    const auto root = DefaultRootWindow (display);
    const struct
    {
        const char* what;
        Window focus;
        bool active;
    } cases[] = {
        { "the host's window", (Window) host->windowId(), true },
        { "PointerRoot", PointerRoot, false },
        { "the root window", root, false },
    };

    for (const auto& c : cases)
    {
        XSetInputFocus (display, c.focus, RevertToPointerRoot, CurrentTime);
        XSync (display, False);
        settle();
        EXPECT_EQ (lm::HostWindowLink::isHostApplicationActive (content), c.active) << c.what;
    }
}

// One X error handler serves the whole process. While the link traps the
// errors of its requests, an error of another connection (the host's own,
// read by another thread or inside a call the link makes) must reach the
// handler the host installed, and the link's own must not.
TEST_F (HostWindowLinkX11RealWindow, theErrorTrapKeepsOnlyTheLinksOwnErrorsAndPassesOtherConnectionsErrorsOn)
{
    // A request that fails, made on one connection from inside a request
    // the link makes (through JUCE's table of X functions).
    static Display* failOn = nullptr;
    static bool failOnLinks = false;
    static decltype (juce::X11Symbols::xGetWindowAttributes) original = nullptr;

    struct FailingRequest
    {
        FailingRequest()
        {
            original = std::exchange (juce::X11Symbols::getInstance()->xGetWindowAttributes,
                                      [] (::Display* d, ::Window w, XWindowAttributes* attributes) -> Status
            {
                if (auto* target = std::exchange (failOnLinks, false) ? d : std::exchange (failOn, nullptr))
                {
                    XWindowAttributes ignored {};
                    XGetWindowAttributes (target, (Window) 1, &ignored);
                }

                return original (d, w, attributes);
            });
        }

        ~FailingRequest() { juce::X11Symbols::getInstance()->xGetWindowAttributes = original; }
    } failing;

    const struct
    {
        const char* what;
        std::function<void()> arrange;
        int logged;
        bool sent;
    } cases[] = {
        { "an error of another connection", [&] { failOn = display; }, 1, true },
        { "an error of the link's own request", [] { failOnLinks = true; }, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = testing_support::xErrorsLogged();
        c.arrange();
        EXPECT_EQ (lm::HostWindowLink::sendKeyToHost (content, juce::KeyPress ('a', {}, 'a')), c.sent);
        settle();
        EXPECT_EQ (testing_support::xErrorsLogged() - before, c.logged);
    }
}

} // namespace

// The X11 layer between the plug-in's window and the host's
// (HostWindowLink), for what the product's own X11 requests decide: which
// window is the host's top-level one (the client window a window manager
// marked with WM_STATE, never the manager's frame, also when the host's
// window went into a frame after the link found it; without a manager the
// outermost window, never the one that embeds the editor), that a loose
// input focus is no window in use, that the focus goes back to the host only
// from the editor's own window, that a request on a window that went away
// fails without any X error handler hearing of it, and that the layer leaves
// the process's X error handler and JUCE's table of X functions as it found
// them.
//
// Compiled with JUCE's X11 declarations (as the product's HostWindowLink.cpp
// is), to reach JUCE's table of X functions.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "XlibHostWindow.h"

#include <dlfcn.h>

#include <memory>

namespace host_window_link_x11_real_window_tests
{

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
        ASSERT_NO_FATAL_FAILURE (openHost());
    }

    void TearDown() override
    {
        link.reset();
        content.removeFromDesktop();
        host.reset();

        if (display != nullptr)
        {
            // Back to the X server's own focus, for the tests after this one.
            XSetInputFocus (display, PointerRoot, RevertToPointerRoot, CurrentTime);
            XCloseDisplay (display);
        }
    }

    // The content embedded in a fresh host window, with its link.
    void openHost()
    {
        link.reset();
        content.removeFromDesktop();
        host.reset();
        host = std::make_unique<XlibHostWindow> (60, 60, 300, 200, 30);
        ASSERT_TRUE (host->isOpen());

        content.setSize (300, 200);
        content.addToDesktop (0, (void*) (juce::pointer_sized_int) host->editorParentId());
        content.setVisible (true);
        link = std::make_unique<lm::HostWindowLink> (content);
        ASSERT_NE (content.getPeer(), nullptr);
        ASSERT_TRUE (pumpUntil ([&] { host->processEvents(); return isViewable (ownWindow()); }));
    }

    bool isViewable (::Window window)
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    // Lets the host's connection read until the condition holds.
    bool hostSees (const std::function<bool()>& condition)
    {
        return pumpUntil ([&] { host->processEvents(); return condition(); });
    }

    ::Window ownWindow() { return (::Window) content.getPeer()->getNativeHandle(); }

    Display* display = nullptr;
    juce::Component content;
    std::unique_ptr<lm::HostWindowLink> link;
    std::unique_ptr<XlibHostWindow> host;
};

// A window manager wraps each application's top-level window in a frame of
// its own and marks the application's window with WM_STATE: keys go to that
// window, where the application reads them. Without a manager the host's
// top-level window is the outermost one; the window the editor sits in is
// only the host's socket for it. The link found the chain of windows above
// the editor's before the manager put the host's window into its frame.
TEST_F (HostWindowLinkX11RealWindow, aKeyGoesToTheHostsOwnTopLevelWindowNotAManagersFrameNorTheEmbeddingWindow)
{
    for (const auto framed : { false, true })
    {
        SCOPED_TRACE (framed ? "in a window manager's frame" : "without a window manager");

        if (framed)
            host->putInFrame();

        const auto before = host->keys().size();
        EXPECT_TRUE (link->hostReadsSentKeys());
        EXPECT_TRUE (link->sendKeyToHost (juce::KeyPress ('a', {}, 'a')));
        ASSERT_TRUE (hostSees ([&] { return host->keys().size() >= before + 2; })) << "the key pressed and released";

        const auto keys = host->keys();
        ASSERT_EQ (keys.size(), before + 2);
        EXPECT_EQ (keys[before].keySym, (unsigned long) XK_a);
        EXPECT_EQ (keys[before].window, host->windowId()) << "the window the key names (inner window "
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
        EXPECT_TRUE (pumpUntil ([&] { return link->isHostApplicationActive() == c.active; })) << c.what;
    }
}

// The keyboard rule hands the host its keys back whenever nothing in the
// window takes them any more; the focus must never be pulled back from
// another application, nor from the host's own window.
TEST_F (HostWindowLinkX11RealWindow, theFocusGoesBackToTheHostOnlyFromTheEditorsOwnWindow)
{
    XlibHostWindow otherApplication (420, 60, 100, 80, 10);
    ASSERT_TRUE (otherApplication.isOpen());

    const struct
    {
        const char* what;
        std::function<void()> focus;
        bool handedBack;
        Window focusAfter;
    } cases[] = {
        { "the editor's window", [&] { XSetInputFocus (display, ownWindow(), RevertToParent, CurrentTime); }, true, (Window) host->windowId() },
        { "another application's window", [&] { otherApplication.takeInputFocus(); }, false, (Window) otherApplication.windowId() },
        { "the host's own window", [&] { host->takeInputFocus(); }, false, (Window) host->windowId() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.focus();
        XSync (display, False);
        pumpPosted();   // what the link's last batch found holds until the next message

        EXPECT_EQ (link->giveInputFocusToHost(), c.handedBack);
        XSync (display, False);

        Window focused = 0;
        int revertTo = 0;
        XGetInputFocus (display, &focused, &revertTo);
        EXPECT_EQ (focused, c.focusAfter);
    }
}

// The host destroyed its window (with the editor's inside) and the editor has
// not heard yet: the link's requests fail, and say so to the link alone. A
// host that installed no X error handler would end at the first error.
TEST_F (HostWindowLinkX11RealWindow, aRequestOnAWindowThatWentAwayFailsWithoutAnyErrorHandlerHearingOfIt)
{
    EXPECT_TRUE (link->sendKeyToHost (juce::KeyPress ('a', {}, 'a')));   // the chain is known
    ASSERT_TRUE (hostSees ([&] { return host->keys().size() >= 2; }));

    const auto errors = testing_support::xErrorsLogged();
    host->destroy();

    EXPECT_FALSE (link->sendKeyToHost (juce::KeyPress ('a', {}, 'a')));
    EXPECT_TRUE (link->hostReadsSentKeys()) << "nothing to tell";
    EXPECT_FALSE (link->giveInputFocusToHost());
    EXPECT_TRUE (link->isHostApplicationActive()) << "nothing to tell";
    EXPECT_EQ (testing_support::xErrorsLogged(), errors);

    // JUCE's own requests on the destroyed window may fail from here on, as
    // they would without the link.
}

int probeHandler (Display*, XErrorEvent*) { return 0; }

// The process's X error handler, read without changing it for long.
XErrorHandler currentErrorHandler()
{
    const auto current = XSetErrorHandler (&probeHandler);
    XSetErrorHandler (current);
    return current;
}

// The layer leaves the process as it found it: the error handler is the
// host's all along, and once the last link is gone JUCE reads its events and
// looks its keys up through its own functions again.
TEST_F (HostWindowLinkX11RealWindow, theLayerLeavesTheErrorHandlerAndJucesXFunctionsAsItFoundThem)
{
    const auto handler = currentErrorHandler();
    auto* symbols = juce::X11Symbols::getInstance();

    // Busy: keys sent, the window in use asked, the pointer noted.
    EXPECT_TRUE (link->sendKeyToHost (juce::KeyPress ('a', {}, 'a')));
    link->isHostApplicationActive();
    EXPECT_EQ (currentErrorHandler(), handler);

    auto* libX11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE (libX11, nullptr);

    {
        lm::HostWindowLink second (content);
        link.reset();
        EXPECT_NE ((void*) symbols->xNextEvent, dlsym (libX11, "XNextEvent")) << "a link is still there";
    }

    EXPECT_EQ ((void*) symbols->xNextEvent, dlsym (libX11, "XNextEvent"));
    EXPECT_EQ ((void*) symbols->xPending, dlsym (libX11, "XPending"));
    EXPECT_EQ ((void*) symbols->xLookupString, dlsym (libX11, "XLookupString"));
    EXPECT_EQ (currentErrorHandler(), handler);
    dlclose (libX11);
}

} // namespace

} // namespace host_window_link_x11_real_window_tests

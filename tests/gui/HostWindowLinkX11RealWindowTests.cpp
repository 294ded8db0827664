// The X11 layer between the plug-in's window and the host's
// (HostWindowLink), for what the product's own X11 requests decide: which
// window is the host's top-level one (the client window a window manager
// marked with WM_STATE, never the manager's frame, also when the host's
// window went into a frame after the link found it; without a manager the
// outermost window, never the one that embeds the editor), that a loose
// input focus is no window in use, that the focus goes back to the host only
// from the editor's own window, and while a key is handled straight to a
// GTK 3-like host's focus window (only one outside the host's area, with the
// key's time, asking the host through WM_TAKE_FOCUS when it did not land),
// that the end of a key's handling is reported to the link of the key's
// window, that a request on a window that went away fails without any X
// error handler hearing of it, and that the layer leaves the process's X
// error handler and JUCE's table of X functions as it found them.
//
// Compiled with JUCE's X11 declarations (as the product's HostWindowLink.cpp
// is), to reach JUCE's table of X functions.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "XPointer.h"
#include "XlibHostWindow.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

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

    // The content embedded in a fresh host window of those habits, with its
    // link.
    void openHost (XlibHostWindow::Habits habits = {})
    {
        link.reset();
        content.removeFromDesktop();
        host.reset();
        host = std::make_unique<XlibHostWindow> (60, 60, 300, 200, 30, habits);
        ASSERT_TRUE (host->isOpen());

        content.setSize (300, 200);
        content.setWantsKeyboardFocus (true);
        content.addToDesktop (0, (void*) (juce::pointer_sized_int) host->editorParentId());
        content.setVisible (true);
        link = std::make_unique<lm::HostWindowLink> (content);
        ASSERT_NE (content.getPeer(), nullptr);
        ASSERT_TRUE (pumpUntil ([&] { host->processEvents(); return isViewable (ownWindow()); }));
    }

    // A GTK 3 host's window: it reads no keys sent to it, and keeps a focus
    // window of its own.
    static XlibHostWindow::Habits gtk3Like()
    {
        XlibHostWindow::Habits habits;
        habits.readsCoreKeys = false;
        habits.hasFocusWindow = true;
        return habits;
    }

    Window inputFocus()
    {
        Window focused = 0;
        int revertTo = 0;
        XGetInputFocus (display, &focused, &revertTo);
        return focused;
    }

    // Gives the window the input focus, then presses a key there on the real
    // keyboard, and runs the call while JUCE handles the key (as the keyboard
    // rule hands the focus back while a key that ends typing is handled).
    // False when JUCE never handled it.
    bool pressKeyIn (Window window, juce::Component& handler, const std::function<void()>& whileHandled)
    {
        struct Handler : juce::KeyListener
        {
            bool keyPressed (const juce::KeyPress&, juce::Component*) override
            {
                if (++handled == 1 && call != nullptr)
                    call();

                return true;
            }

            std::function<void()> call;
            int handled = 0;
        };

        XSetInputFocus (display, window, RevertToParent, CurrentTime);
        XSync (display, False);
        handler.grabKeyboardFocus();
        pumpPosted();

        Handler listener;
        listener.call = whileHandled;
        handler.addKeyListener (&listener);
        pointer.key (XK_a);
        const auto handled = pumpUntil ([&] { return listener.handled > 0; });
        handler.removeKeyListener (&listener);
        return handled;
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
    gui_support::XPointer pointer;
};

// The X server's clock (milliseconds), read from the time of a property
// change on a window of the test's own connection: the times the server
// gives events and compares focus changes by.
class ServerClock
{
public:
    explicit ServerClock (Display* displayToUse) : display (displayToUse)
    {
        XSetWindowAttributes attributes {};
        attributes.event_mask = PropertyChangeMask;
        window = XCreateWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                CWEventMask, &attributes);
        property = XInternAtom (display, "MORVIX_TEST_CLOCK", False);
    }

    ~ServerClock()
    {
        XDestroyWindow (display, window);
        XSync (display, False);
    }

    Time now()
    {
        XChangeProperty (display, window, property, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
        XEvent event {};
        XWindowEvent (display, window, PropertyChangeMask, &event);
        return event.xproperty.time;
    }

    // Until the clock has passed that time (a millisecond at most).
    void waitPast (Time time)
    {
        while (now() <= time)
        {
        }
    }

private:
    Display* display = nullptr;
    Window window = 0;
    Atom property = 0;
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

// GTK 3 keeps a focus window of its own in its top-level window, named by
// _NET_WM_USER_TIME_WINDOW, and puts the input focus there when asked
// through WM_TAKE_FOCUS, but only once the host's idle call returned. While
// a key that ends typing is handled, the focus goes straight there, so that
// the very next key reaches GTK. Only to a window a pixel outside the
// top-level window's area, where the pointer never is: keys go to the
// window under the pointer when that lies inside the focus window, and from
// a window so named that covers the editor (the host's socket that holds it)
// they would go on reaching the editor's window. Such a host is asked to
// take the focus instead.
TEST_F (HostWindowLinkX11RealWindow, whileAKeyIsHandledTheFocusGoesStraightOnlyToAFocusWindowOutsideTheHostsArea)
{
    const struct
    {
        const char* what;
        std::function<Window (XlibHostWindow&)> named;
        bool straight;
    } cases[] = {
        { "GTK's own, a pixel outside the window's area", [] (XlibHostWindow& h) { return (Window) h.focusWindowId(); }, true },
        { "the window that holds the editor", [] (XlibHostWindow& h) { return (Window) h.editorParentId(); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_NO_FATAL_FAILURE (openHost (gtk3Like()));

        long named = (long) c.named (*host);
        XChangeProperty (display, host->windowId(), XInternAtom (display, "_NET_WM_USER_TIME_WINDOW", False), XA_WINDOW,
                         32, PropModeReplace, reinterpret_cast<unsigned char*> (&named), 1);
        XSync (display, False);

        bool handedOver = false;
        Window focusWhileHandled = 0;
        ASSERT_TRUE (pressKeyIn (ownWindow(), content, [&]
        {
            handedOver = link->giveInputFocusToHost();
            focusWhileHandled = inputFocus();
        }));

        EXPECT_TRUE (handedOver);
        pumpPosted();
        host->processEvents();

        if (c.straight)
        {
            EXPECT_EQ (focusWhileHandled, (Window) named) << "the focus did not go straight to the focus window";
            EXPECT_EQ (host->takeFocusMessages(), 0);
        }
        else
        {
            EXPECT_NE (focusWhileHandled, (Window) named) << "the focus went to a window over the editor";
            EXPECT_TRUE (hostSees ([&] { return host->takeFocusMessages() == 1; })) << "the host was not asked to take the focus";
        }
    }
}

// The user turns to another application right after the key that ends the
// typing (a click, at a later time than the key's), and the window manager
// carries that out only after the plug-in handed the focus to the host's
// focus window. The X server orders focus changes by their times: the
// plug-in's, set with the key's time, is the older, and the user's wins. Set
// with the time it was made, the plug-in's would be the later, and the
// user's would be ignored.
TEST_F (HostWindowLinkX11RealWindow, aFocusTheUserGaveAnotherWindowAfterTheKeyWinsAlsoWhenSetAfterTheHandOver)
{
    ASSERT_NO_FATAL_FAILURE (openHost (gtk3Like()));
    XlibHostWindow otherApplication (420, 60, 100, 80, 10);
    ASSERT_TRUE (otherApplication.isOpen());
    ServerClock clock (display);

    bool handedOver = false;
    Window focusAfter = 0;
    ASSERT_TRUE (pressKeyIn (ownWindow(), content, [&]
    {
        const auto turned = clock.now();   // after the key
        clock.waitPast (turned);
        handedOver = link->giveInputFocusToHost();
        XSetInputFocus (display, otherApplication.windowId(), RevertToParent, turned);
        XSync (display, False);
        focusAfter = inputFocus();
    }));

    EXPECT_TRUE (handedOver);
    EXPECT_EQ (focusAfter, (Window) otherApplication.windowId()) << "the plug-in's hand-over overrode the user's later choice";
}

// The focus went to the editor's window again after the key was pressed (at
// a later time than the key's): the focus set straight on the host's focus
// window with the key's time is ignored by the X server, without an error.
// Asked in the same batch, the focus is not there: the host is asked to
// take the focus (WM_TAKE_FOCUS), and takes it.
TEST_F (HostWindowLinkX11RealWindow, aFocusHandOverThatDidNotLandAsksTheHostToTakeTheFocus)
{
    ASSERT_NO_FATAL_FAILURE (openHost (gtk3Like()));
    ServerClock clock (display);

    bool handedOver = false;
    ASSERT_TRUE (pressKeyIn (ownWindow(), content, [&]
    {
        clock.waitPast (clock.now());
        XSetInputFocus (display, ownWindow(), RevertToParent, CurrentTime);
        XSync (display, False);
        handedOver = link->giveInputFocusToHost();
    }));

    EXPECT_TRUE (handedOver);
    EXPECT_TRUE (hostSees ([&] { return host->takeFocusMessages() == 1; })) << "the host was not asked to take the focus";
    EXPECT_TRUE (hostSees ([&] { return inputFocus() == (Window) host->focusWindowId(); })) << "the focus stayed with the editor";
}

// Two windows of the plug-in in one process (two tracks holding it): the end
// of a key's handling is reported to the link of the window the key was
// pressed in, whichever link came first. The keyboard rule of that window
// hands the host its focus back while the key that ended typing there is
// handled; the other window's rule has nothing to do with it.
TEST_F (HostWindowLinkX11RealWindow, theEndOfAKeysHandlingIsReportedToTheLinkOfTheKeysWindowOnly)
{
    XlibHostWindow otherHost (420, 60, 300, 200, 30);
    ASSERT_TRUE (otherHost.isOpen());
    juce::Component other;
    other.setSize (300, 200);
    other.setWantsKeyboardFocus (true);
    other.addToDesktop (0, (void*) (juce::pointer_sized_int) otherHost.editorParentId());
    other.setVisible (true);
    lm::HostWindowLink otherLink (other);
    const auto otherWindow = (Window) other.getPeer()->getNativeHandle();
    ASSERT_TRUE (pumpUntil ([&] { otherHost.processEvents(); return isViewable (otherWindow); }));

    int reportsToFirst = 0, reportsToSecond = 0;
    link->onKeyPressHandled = [&] { ++reportsToFirst; };
    otherLink.onKeyPressHandled = [&] { ++reportsToSecond; };

    ASSERT_TRUE (pressKeyIn (otherWindow, other, nullptr));
    EXPECT_TRUE (pumpUntil ([&] { return reportsToSecond == 1; })) << "the key's own window heard nothing";
    EXPECT_EQ (reportsToFirst, 0) << "the first link heard of a key of another window";

    reportsToFirst = reportsToSecond = 0;
    ASSERT_TRUE (pressKeyIn (ownWindow(), content, nullptr));
    EXPECT_TRUE (pumpUntil ([&] { return reportsToFirst == 1; })) << "the key's own window heard nothing";
    EXPECT_EQ (reportsToSecond, 0) << "the second link heard of a key of another window";

    link->onKeyPressHandled = nullptr;
    other.removeFromDesktop();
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

// The built VST 2 plug-in's editor in a host window written with Xlib alone,
// driven from a host GUI thread of its own as Ardour drives one
// (XlibEditorHost): opening, drawing and closing; closing while a value box
// edits, which must neither wait nor lose the typing; and closing after the
// host hid its window, which must raise no X error.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "XPointer.h"
#include "XlibEditorHost.h"
#include "XlibHostWindow.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <optional>

namespace xlib_host_real_window_tests
{

using namespace gui_support;

namespace
{

// The small window with the browser, as a fresh user sees it.
namespace small_window
{
    const juce::Point<int> settingsIcon { 1057, 27 };
    const juce::Point<int> customSampleRateSwitch { 362 + 45 + 80 + 361 + 20, 50 + 4 * 38 + 10 };
    const juce::Point<int> customSampleRateBox { 362 + 45 + 80 + 361 + 51, 50 + 5 * 38 + 12 };

    // Around the switch, and the value box.
    const juce::Rectangle<int> switchArea { 845, 200, 45, 25 };
    const juce::Rectangle<int> boxArea { 850, 240, 98, 24 };
}

// The plug-in drew its window: the "PANIC" orange is in its header (the
// host's window alone shows its own blue).
bool showsPanicOrange (const juce::Image& picture)
{
    if (! picture.isValid())
        return false;

    for (int y = 0; y < juce::jmin (20, picture.getHeight()); ++y)
        for (int x = picture.getWidth() / 2; x < picture.getWidth(); ++x)
        {
            const auto p = picture.getPixelAt (x, y);

            if (p.getRed() > 120 && p.getRed() > p.getGreen() * 2 && p.getBlue() < 60)
                return true;
        }

    return false;
}

// Pixels of the host window's own colour: where the editor did not cover it.
int hostColouredPixels (const juce::Image& picture)
{
    int n = 0;

    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            n += sameColour (picture.getPixelAt (x, y), juce::Colour ((juce::uint32) (0xff000000 | XlibHostWindow::background)), 2) ? 1 : 0;

    return n;
}

// The window settings a user left, written where the built plug-in reads
// them (this process's own settings folder); nullopt and -1 leave a key out.
void storeWindowSettings (int height, std::optional<bool> showBrowser)
{
    lm::LMAppProperties properties;
    auto* settings = properties.getGlobalAppProperties().getUserSettings();
    ASSERT_NE (settings, nullptr);

    for (const auto& key : { lm::LMAppProperties::GUI_MAIN_PANEL_WIDTH_KEY,
                             lm::LMAppProperties::GUI_MAIN_PANEL_HEIGHT_KEY,
                             lm::LMAppProperties::SHOW_BROWSER_KEY })
        settings->removeValue (key);

    if (height >= 0)
        settings->setValue (lm::LMAppProperties::GUI_MAIN_PANEL_HEIGHT_KEY, height);

    if (showBrowser.has_value())
        settings->setValue (lm::LMAppProperties::SHOW_BROWSER_KEY, *showBrowser);

    ASSERT_TRUE (settings->saveIfNeeded());
}

class XlibHostRealWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";

        storeWindowSettings (-1, std::nullopt);
    }

    void TearDown() override
    {
        if (hasDisplay())
            storeWindowSettings (-1, std::nullopt);

        gui_support::XPointer().park();
    }

    // Opens the editor in the small window and waits until it shows.
    static void openSmallWindow (XlibEditorHost& host)
    {
        ASSERT_TRUE (host.isLoaded()) << host.loadError();
        ASSERT_TRUE (host.openEditor());
        ASSERT_EQ (host.editorArea().getWidth(), 1086) << "the small window with the browser";
        ASSERT_TRUE (host.idleUntil ([&] { return showsPanicOrange (host.grab()); })) << "the editor never drew";
    }

    // The settings icon, "Custom Sample rate" on, then a click on its value
    // box, which edits from then on. Each click waits for what it shows.
    static void startEditingCustomSampleRate (XlibEditorHost& host)
    {
        ASSERT_TRUE (host.clickAndWaitForChange (small_window::settingsIcon, small_window::switchArea))
            << "the settings did not open";
        host.click (small_window::customSampleRateSwitch);
        ASSERT_TRUE (host.idleUntil ([&] { return host.storedValue ("useCustomSampleRate") == 1.0; }))
            << "the switch was not clicked";
        ASSERT_TRUE (host.clickAndWaitForChange (small_window::customSampleRateBox, small_window::boxArea))
            << "the value box did not open its editor";
    }
};

// The test host itself, with no plug-in: a click on its strip or on its inner
// window takes the keyboard, and it records the keys that reach it, those
// the server sends and those another client sends.
TEST_F (XlibHostRealWindow, theHostWindowTakesTheFocusWhenClickedAndRecordsKeysItReceives)
{
    for (const auto at : { juce::Point<int> (150, 110), juce::Point<int> (150, 180) })
    {
        SCOPED_TRACE (at.toString());
        XlibHostWindow window (100, 100, 200, 120, 30);
        ASSERT_TRUE (window.isOpen());
        ASSERT_FALSE (window.hasInputFocus());
        gui_support::XPointer pointer;
        ASSERT_TRUE (pointer.isAvailable());

        pointer.click (at);
        window.processEvents();
        EXPECT_TRUE (window.hasInputFocus());

        pointer.key (XK_space);
        window.processEvents();

        auto* other = XOpenDisplay (nullptr);
        ASSERT_NE (other, nullptr);
        XEvent sent {};
        sent.xkey.type = KeyPress;
        sent.xkey.display = other;
        sent.xkey.window = window.windowId();
        sent.xkey.root = DefaultRootWindow (other);
        sent.xkey.keycode = XKeysymToKeycode (other, XK_a);
        sent.xkey.same_screen = True;
        XSendEvent (other, window.windowId(), False, KeyPressMask, &sent);
        XSync (other, False);
        XCloseDisplay (other);
        window.processEvents();

        const auto keys = window.keys();
        ASSERT_EQ (keys.size(), 3u);
        EXPECT_TRUE (keys[0].keySym == XK_space && keys[0].pressed && ! keys[0].synthetic);
        EXPECT_TRUE (keys[1].keySym == XK_space && ! keys[1].pressed && ! keys[1].synthetic);
        EXPECT_TRUE (keys[2].keySym == XK_a && keys[2].pressed && keys[2].synthetic);
    }
}

// Seen in CI on a busy machine: the host received Return twice from one
// press of the test's keyboard. The X server repeats a key held down past
// its repeat delay, and the messages this process runs between the press
// and the release (the host's, the plug-in's) held it that long. The test
// keyboard's tap is one key however long the process is held in between:
// here a message posted before the tap, which runs right after the press,
// holds it past the delay and a few repeats.
TEST_F (XlibHostRealWindow, aKeyTappedWhileThisProcessIsHeldBetweenItsPressAndReleaseReachesTheWindowOnce)
{
    XlibHostWindow window (100, 100, 200, 120, 30);
    ASSERT_TRUE (window.isOpen());
    gui_support::XPointer pointer;
    ASSERT_TRUE (pointer.isAvailable());
    pointer.click ({ 150, 180 });
    window.processEvents();
    ASSERT_TRUE (window.hasInputFocus());

    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    unsigned int delay = 0, interval = 0;
    const auto returnKey = XKeysymToKeycode (display, XK_Return);
    const auto repeatsReturn = [&]
    {
        XKeyboardState state {};
        XGetKeyboardControl (display, &state);
        return state.global_auto_repeat == AutoRepeatModeOn && ((state.auto_repeats[returnKey / 8] >> (returnKey % 8)) & 1) != 0;
    };
    ASSERT_TRUE (XkbGetAutoRepeatRate (display, XkbUseCoreKbd, &delay, &interval));
    ASSERT_TRUE (repeatsReturn()) << "the server repeats Return, as a user's does";

    juce::MessageManager::callAsync ([=] { juce::Thread::sleep ((int) (delay + 3 * interval + 100)); });
    pointer.key (XK_Return);
    window.processEvents();

    int presses = 0;

    for (const auto& k : window.keys())
        presses += k.keySym == XK_Return && k.pressed ? 1 : 0;

    EXPECT_EQ (presses, 1);
    EXPECT_TRUE (repeatsReturn()) << "the tap left Return without its repeat";
    XCloseDisplay (display);
}

TEST_F (XlibHostRealWindow, theEditorOpensAtItsStoredSizeDrawsAndClosesWithoutXErrors)
{
    struct Case
    {
        const char* name;
        int storedHeight;
        std::optional<bool> browserShown;
        juce::Rectangle<int> expected;
    };

    for (const auto& c : { Case { "small-with-browser", -1, std::nullopt, { 1086, 543 } },
                           Case { "large-without-browser", 676, false, { 902, 676 } } })
    {
        SCOPED_TRACE (c.name);
        ASSERT_NO_FATAL_FAILURE (storeWindowSettings (c.storedHeight, c.browserShown));
        const auto errors = testing_support::xErrorsLogged();

        {
            XlibEditorHost host;
            ASSERT_TRUE (host.isLoaded()) << host.loadError();
            ASSERT_TRUE (host.openEditor());
            EXPECT_EQ (host.editorArea().withZeroOrigin(), c.expected) << "the size effEditGetRect gave";
            EXPECT_EQ (host.editorWindowSize(), c.expected) << "the editor's window inside the host's";

            EXPECT_TRUE (host.idleUntil ([&] { return showsPanicOrange (host.grab()); })) << "the editor never drew";
            const auto picture = host.grab();
            EXPECT_EQ (hostColouredPixels (picture), 0) << "the editor does not cover the host's window";
            const auto shot = saveScreenshot (grabScreen (host.windowArea()), juce::String ("xlib-hosted-editor-") + c.name);
            std::cout << "screenshot: " << shot.getFullPathName() << "\n";

            host.closeEditor();
            EXPECT_EQ (host.windowChildren(), 0) << "the editor left its window in the host's";
            host.destroyWindow();
            host.destroyPlugin();
        }

        EXPECT_EQ (testing_support::xErrorsLogged(), errors);
    }
}

// The host's own wait, which every hosted test's assertions rely on: false
// when the condition never holds within the time, with the idle calls going
// on meanwhile, true as soon as it holds.
TEST_F (XlibHostRealWindow, idleUntilIsFalseWhenTheConditionNeverHoldsWithinTheTime)
{
    XlibEditorHost host;
    ASSERT_TRUE (host.isLoaded()) << host.loadError();
    ASSERT_TRUE (host.openEditor());

    int asked = 0;
    EXPECT_FALSE (host.idleUntil ([&] { ++asked; return false; }, 100));
    EXPECT_GT (asked, 1) << "it gave up without waiting for an idle call";

    int looks = 0;
    EXPECT_TRUE (host.idleUntil ([&] { return ++looks == 3; }));
}

// A host closes the plug-in's window and then the plug-in without serving the
// window in between (Ardour on quit): the window must close at once, and the
// plug-in must then close from the main thread, which is not its message
// thread at that moment. A value box still editing commits its text, as on a
// loss of focus.
//
// JUCE's wrapper puts off deleting an editor while anything of it is modal,
// and the plug-in's close then waits for the message thread for good. The
// editor's window gone from the host's as effEditClose returns (with no idle
// call since) shows that nothing was put off; the close of the plug-in runs
// under a watchdog that only a hang reaches.
TEST_F (XlibHostRealWindow, closingWhileAValueBoxEditsNeitherWaitsNorLosesTheTyping)
{
    XlibEditorHost host;
    ASSERT_NO_FATAL_FAILURE (openSmallWindow (host));
    ASSERT_NO_FATAL_FAILURE (startEditingCustomSampleRate (host));
    host.type ("32000");

    host.closeEditor();
    EXPECT_EQ (host.windowChildren(), 0) << "the editor was not deleted at effEditClose: its deletion was put off";
    EXPECT_EQ (host.storedValue ("customSampleRate"), 32000.0) << "the typing was lost at close";
    host.destroyPlugin();
}

// A host hides the plug-in's window (unmaps its own) before it closes it.
// Nothing the plug-in does with the keyboard focus may then touch a window
// that is not viewable, or one that is gone.
TEST_F (XlibHostRealWindow, closingAfterTheHostHidItsWindowWhileAValueBoxEditsRaisesNoXError)
{
    const auto errors = testing_support::xErrorsLogged();

    {
        XlibEditorHost host;
        ASSERT_NO_FATAL_FAILURE (openSmallWindow (host));
        ASSERT_NO_FATAL_FAILURE (startEditingCustomSampleRate (host));
        host.type ("3");

        host.hideWindow();
        host.waitForIdles (10);
        host.closeEditor();
        host.destroyWindow();
        host.destroyPlugin();
    }

    EXPECT_EQ (testing_support::xErrorsLogged(), errors);
}

} // namespace

} // namespace xlib_host_real_window_tests

// The built VST 2 plug-in's own editor, opened through JUCE's VST 2 host
// classes in a real X window, as a host opens it. The plug-in draws into an X
// window of its own inside the host's, so the picture is taken from the
// screen.
#include <gtest/gtest.h>

#include "../../tools/PluginProbe.h"
#include "GuiTestSupport.h"
#include "StoredChunk.h"
#include "XPointer.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <X11/keysym.h>

#include <sys/socket.h>
#include <sys/un.h>

namespace hosted_editor_tests
{

using namespace gui_support;

namespace
{

// JUCE's host calls the plug-in's effEditIdle from a timer of its editor
// window (every 18 to 22 ms); the plug-in reads its X events and runs its
// messages and timers inside those calls. Runs the message loop until the
// host has made that many more of them.
bool idles (int count)
{
    return pumpTimerTicks (22, count);
}

// The plug-in drew its dark window (the host side alone paints nothing
// there): its "PANIC" orange is in the header's right part.
bool showsPanic (const juce::Image& picture)
{
    for (int y = 0; y < juce::jmin (16, picture.getHeight()); ++y)
        for (int x = 1013; x < juce::jmin (1061, picture.getWidth()); ++x)
        {
            const auto p = picture.getPixelAt (x, y);

            if (p.getRed() > 120 && p.getRed() > p.getGreen() * 2 && p.getBlue() < 60)
                return true;
        }

    return false;
}

bool plugInDrew (juce::Component& hostWindow)
{
    auto* peer = hostWindow.getPeer();
    return peer != nullptr && showsPanic (grabScreen (peer->getBounds()));
}

TEST (HostedEditor, theBuiltPluginOpensItsWindowInAHostAtItsStoredSize)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display";

    auto loaded = PluginProbe::loadVst (juce::File (MORVIX_VST_PLUGIN_PATH), 48000.0, 256);
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    ASSERT_TRUE (loaded.instance->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> hostWindow (loaded.instance->createEditorIfNeeded());
    ASSERT_NE (hostWindow, nullptr);

    hostWindow->setTopLeftPosition (40, 40);
    hostWindow->addToDesktop (0);
    hostWindow->setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return plugInDrew (*hostWindow); })) << "the plug-in's window is not on the screen";

    // No window settings yet in this test's folders: the small window with the browser.
    EXPECT_EQ (hostWindow->getWidth(), 1086);
    EXPECT_EQ (hostWindow->getHeight(), 543);

    // Blocks keep running while the window is open.
    juce::MidiBuffer input;
    input.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    PluginProbe::runBlock (*loaded.instance, input, 256);
    ASSERT_TRUE (idles (3));

    auto* peer = hostWindow->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto picture = grabScreen (peer->getBounds());
    ASSERT_TRUE (picture.isValid());
    std::cout << "screenshot: " << saveScreenshot (picture, "hosted-editor-1086x543").getFullPathName() << "\n";
    EXPECT_TRUE (showsPanic (picture)) << "the plug-in's window is not on the screen";

    // Deleting the host's window component closes the plug-in's window while
    // the host's X window still holds it. (Taking the host's window off the
    // desktop first would destroy the X windows of both before the plug-in
    // is told, and the plug-in's own clean-up then meets a missing window.)
    hostWindow.reset();
    pumpPosted();
    loaded.instance->releaseResources();
    loaded.instance.reset();
}

// The keys that reach the host's window.
class HostKeys : public juce::KeyListener
{
public:
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        keys.add (key);
        return true;
    }

    int count (int keyCode) const
    {
        int n = 0;

        for (const auto& k : keys)
            n += k.getKeyCode() == keyCode ? 1 : 0;

        return n;
    }

    juce::Array<juce::KeyPress> keys;
};

// Whether a descriptor is a connection to a local X server (its peer a
// socket in the X server's folder, named or abstract).
bool isXServerConnection (int fd)
{
    sockaddr_un peer {};
    socklen_t length = sizeof (peer);

    if (getpeername (fd, reinterpret_cast<sockaddr*> (&peer), &length) != 0 || peer.sun_family != AF_UNIX
        || length <= sizeof (sa_family_t) + 1)
        return false;

    // An abstract name starts with a zero byte.
    const auto* path = peer.sun_path + (peer.sun_path[0] == 0 ? 1 : 0);
    const auto pathLength = (size_t) length - sizeof (sa_family_t) - (size_t) (path - peer.sun_path);
    return std::string (path, pathLength).find ("/.X11-unix/X") != std::string::npos;
}

// JUCE's host reads its X connection only when the connection's socket has
// data, and its editor window asks the X server whether the window is
// minimised (a round trip) at every tick of the timer that idles the
// plug-in: an event that arrives meanwhile (a key the plug-in passed on)
// goes into Xlib's queue and waits there, unread, until another event comes.
// Hosts' toolkits read what is queued before they wait (GTK and Qt ask
// XPending); this host does so at each tick of a timer of its own.
class QueuedXEventsReader : private juce::Timer
{
public:
    QueuedXEventsReader() { startTimer (5); }
    ~QueuedXEventsReader() override { stopTimer(); }

private:
    void timerCallback() override
    {
        // JUCE's callback for its X connection reads every event queued.
        for (auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            if (isXServerConnection (fd))
                juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
    }
};

// A value of the combined source's, as the plug-in stores it in its state.
double storedValue (juce::AudioPluginInstance& plugin, const juce::String& attribute)
{
    return StoredChunk (PluginProbe::getChunk (plugin)).value (attribute);
}

// The built plug-in's window in a host's window on the screen, with the keys
// that reach the host's window; closed as a host closes it: the host's window
// component goes first, or the plug-in's clean-up meets a missing window.
struct HostedWindow
{
    HostedWindow()
        : loaded (PluginProbe::loadVst (juce::File (MORVIX_VST_PLUGIN_PATH), 48000.0, 256))
    {
        if (loaded.instance == nullptr)
            return;

        window.reset (loaded.instance->createEditorIfNeeded());

        if (window == nullptr)
            return;

        window->addKeyListener (&host);
        window->setTopLeftPosition (40, 40);
        window->addToDesktop (0);
        window->setVisible (true);
        pumpUntil ([this] { return plugInDrew (*window); });
    }

    ~HostedWindow()
    {
        if (window != nullptr)
            window->removeKeyListener (&host);

        window.reset();
        pumpPosted();

        if (loaded.instance != nullptr)
        {
            loaded.instance->releaseResources();
            loaded.instance.reset();
        }
    }

    juce::Point<int> at (int x, int y) const { return window->getScreenPosition() + juce::Point<int> (x, y); }

    PluginProbe::Loaded loaded;
    std::unique_ptr<juce::AudioProcessorEditor> window;
    HostKeys host;
    QueuedXEventsReader reader;
};

TEST (HostedEditor, aKeyAfterAClickOnAPadReachesTheHostWhileAClickedValueBoxTakesTyping)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display";

    HostedWindow hosted;
    ASSERT_NE (hosted.window, nullptr) << hosted.loaded.error;
    auto& hostWindow = hosted.window;
    auto& loaded = hosted.loaded;
    auto& host = hosted.host;
    ASSERT_EQ (hostWindow->getWidth(), 1086) << "the small window with the browser";

    XPointer pointer;
    ASSERT_TRUE (pointer.isAvailable());
    const auto inEditor = [&] (int x, int y) { return hosted.at (x, y); };

    // The host's window has the keyboard, as a host's focused window does;
    // the pointer only passing over the plug-in's window leaves it there.
    hostWindow->toFront (true);
    ASSERT_TRUE (pumpUntil ([&] { return inputFocusIsIn ((unsigned long) hostWindow->getPeer()->getNativeHandle()); }));
    pointer.moveTo (inEditor (200, 300));
    ASSERT_TRUE (idles (3)) << "the plug-in has read the pointer's entry";
    pointer.key (XK_a);
    EXPECT_TRUE (pumpUntil ([&] { return host.count ('a') == 1; }));

    // The body of pad 0: the small grid lies at (393, 56) of the window, its
    // cells 83 x 51. The pointer stays over the plug-in's window.
    pointer.click (inEditor (393 + 41, 56 + 25));
    ASSERT_TRUE (idles (3)) << "the plug-in has read the click and handed the keys back";
    pointer.key (XK_space);
    pointer.type ("s");
    EXPECT_TRUE (pumpUntil ([&] { return host.count (' ') == 1 && host.count ('s') == 1; }))
        << "after a click on a pad the host's window gets the keys (it got " << host.keys.size() << ")";

    // The settings icon, then "Custom Sample rate" on, then its value box: the
    // box takes typing while it edits, and the keys go back to the host after.
    pointer.click (inEditor (1057, 27));
    ASSERT_TRUE (idles (3)) << "the plug-in has read the click and shows its settings";
    pointer.click (inEditor (362 + 45 + 80 + 361 + 20, 50 + 4 * 38 + 10));
    EXPECT_TRUE (pumpUntil ([&] { return storedValue (*loaded.instance, "useCustomSampleRate") == 1.0; })) << "the toggle was not clicked";
    ASSERT_TRUE (idles (3));
    pointer.key (XK_Return);
    EXPECT_TRUE (pumpUntil ([&] { return host.count (juce::KeyPress::returnKey) >= 1; })) << "the toggle keeps no keyboard focus";
    ASSERT_TRUE (idles (3));
    EXPECT_EQ (host.count (juce::KeyPress::returnKey), 1);
    EXPECT_EQ (storedValue (*loaded.instance, "useCustomSampleRate"), 1.0) << "the toggle was clicked once";

    const auto before = host.keys.size();
    pointer.click (inEditor (362 + 45 + 80 + 361 + 51, 50 + 5 * 38 + 12));
    ASSERT_TRUE (idles (3));
    std::cout << "screenshot: " << saveScreenshot (grabScreen (hostWindow->getScreenBounds()), "hosted-value-box-editing").getFullPathName() << "\n";
    pointer.type ("48000");
    pointer.key (XK_Return);
    EXPECT_TRUE (pumpUntil ([&] { return storedValue (*loaded.instance, "customSampleRate") == 48000.0; }));

    // A key the plug-in sent on before the Return has reached the host by
    // the time the plug-in has idled again and the host read its events.
    ASSERT_TRUE (idles (3));
    EXPECT_EQ (host.keys.size(), before) << "the typing went to the value box";

    pointer.key (XK_space);
    EXPECT_TRUE (pumpUntil ([&] { return host.count (' ') == 2; })) << "once the edit is done the host gets the keys again";
    pointer.park();

}

// Seen in CI on a busy machine: the Return the plug-in passed on reached
// the host's X connection (xtrace showed it) but never its key listener: it
// came in during one of the round trips of the host's own editor window, and
// nothing came after it. A key sent to the host's window, and then such a
// round trip before the host's loop runs, must reach the host's key listener.
TEST (HostedEditor, aKeySentToTheHostDuringItsOwnRoundTripReachesItsKeyListener)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display";

    HostedWindow hosted;
    ASSERT_NE (hosted.window, nullptr) << hosted.loaded.error;
    auto* peer = hosted.window->getPeer();
    ASSERT_NE (peer, nullptr);
    ASSERT_TRUE (idles (3));

    // Queued for the host before the server answers the host's question,
    // which then reads both.
    ASSERT_TRUE (sendKeyPress ((unsigned long) peer->getNativeHandle(), XK_Return));
    juce::ignoreUnused (peer->isMinimised());

    EXPECT_TRUE (pumpUntil ([&] { return hosted.host.count (juce::KeyPress::returnKey) == 1; }));
}

// JUCE dismisses a pop-up menu once no window of the process holds the
// keyboard; handing the keys back to the host after a click must not close
// the menu that click opened.
TEST (HostedEditor, aPadMenuOpenedInAHostStaysOpenAfterTheClick)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display";

    HostedWindow hosted;
    ASSERT_NE (hosted.window, nullptr) << hosted.loaded.error;
    hosted.window->toFront (true);

    XPointer pointer;
    ASSERT_TRUE (pointer.isAvailable());
    const auto inEditor = [&] (int x, int y) { return hosted.at (x, y); };

    // Under the body of pad 0, where its menu opens.
    const auto menuArea = juce::Rectangle<int> (120, 120) + hosted.at (393 + 41, 56 + 30);
    pointer.moveTo (inEditor (200, 300));
    ASSERT_TRUE (idles (3));
    const auto before = grabScreen (menuArea);

    const auto changedPixels = [&] (const juce::Image& after)
    {
        int changed = 0;

        for (int y = 0; y < menuArea.getHeight(); ++y)
            for (int x = 0; x < menuArea.getWidth(); ++x)
                changed += before.getPixelAt (x, y) != after.getPixelAt (x, y) ? 1 : 0;

        return changed;
    };

    pointer.rightClick (inEditor (393 + 41, 56 + 25));
    pointer.moveTo (inEditor (200, 300));
    EXPECT_TRUE (pumpUntil ([&] { return changedPixels (grabScreen (menuArea)) > menuArea.getWidth() * menuArea.getHeight() / 2; }))
        << "the pad menu never opened";

    // The keys would have been handed back within the idle calls after the
    // click, and the menu's timer (20 times a second) closes it at once in a
    // process without the keyboard focus: it stays for ten more idle calls.
    ASSERT_TRUE (idles (10));
    const auto after = grabScreen (menuArea);
    std::cout << "screenshot: " << saveScreenshot (grabScreen (hosted.window->getScreenBounds()), "hosted-pad-menu-open").getFullPathName() << "\n";

    EXPECT_GT (changedPixels (after), menuArea.getWidth() * menuArea.getHeight() / 2) << "the pad menu is not on the screen";

    // A click beside the menu closes it, and the keys go to the host again.
    pointer.click (inEditor (200, 300));
    EXPECT_TRUE (pumpUntil ([&] { return changedPixels (grabScreen (menuArea)) < menuArea.getWidth() * menuArea.getHeight() / 2; }))
        << "the pad menu stayed";
    ASSERT_TRUE (idles (3));
    pointer.key (XK_space);
    EXPECT_TRUE (pumpUntil ([&] { return hosted.host.count (' ') == 1; })) << "after the menu the host's window gets the keys";
    pointer.park();
}

} // namespace

} // namespace hosted_editor_tests

// The keys the built plug-in's editor passes on to the host, in an Xlib host
// window (XlibEditorHost), with real keys through XTest: a key reaches the
// host's window as the user pressed it (its key code and its state: keypad,
// layout group, Super, locks), on the host's own window and not the one that
// embeds the editor nor a window manager's frame around it; and a key that
// comes back from the host, or that the host forwards, is passed on no more.
#include "HostedEditorFixture.h"
#include "TestSupport.h"

#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace hosted_key_as_pressed_real_window_tests
{

using namespace gui_support;

namespace
{

// The X server's keyboard for one test: a second layout group (Russian beside
// US) while it lives, groups and locks set as a user's keyboard sets them,
// and the server's own keymap and state back afterwards, for the other tests.
class TestKeyboard
{
public:
    TestKeyboard()
        : display (XOpenDisplay (nullptr)),
          folder (testing_support::freshFolder ("test-keyboard")),
          saved (folder.getChildFile ("saved.xkb"))
    {
        if (display == nullptr)
            return;

        const auto twoGroups = folder.getChildFile ("us-ru.xkb");
        twoGroups.replaceWithText (output ({ "setxkbmap", "-layout", "us,ru", "-print" }));
        loaded = run ({ "xkbcomp", "-xkb", displayName(), saved.getFullPathName() })
              && run ({ "xkbcomp", twoGroups.getFullPathName(), displayName() });
    }

    ~TestKeyboard()
    {
        if (display == nullptr)
            return;

        lockGroup (0);
        lockModifiers (numLock() | LockMask, 0);

        if (saved.existsAsFile())
            run ({ "xkbcomp", saved.getFullPathName(), displayName() });

        XCloseDisplay (display);
    }

    bool hasTwoGroups() const { return loaded; }

    void lockGroup (int group)
    {
        XkbLockGroup (display, XkbUseCoreKbd, (unsigned int) group);
        XSync (display, False);
    }

    void lockModifiers (unsigned int mask, unsigned int locked)
    {
        XkbLockModifiers (display, XkbUseCoreKbd, mask, locked);
        XSync (display, False);
    }

    // The modifier bits a key sets (Num_Lock: NumLock's, Super_L: Super's).
    unsigned int modifiersOf (KeySym key) { return XkbKeysymToModifiers (display, key); }
    unsigned int numLock() { return modifiersOf (XK_Num_Lock); }

    unsigned int keyCodeOf (KeySym key) { return XKeysymToKeycode (display, key); }

private:
    static juce::String displayName() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", ":0"); }

    static juce::String output (const juce::StringArray& command)
    {
        juce::ChildProcess process;
        return process.start (command, juce::ChildProcess::wantStdOut) ? process.readAllProcessOutput() : juce::String();
    }

    static bool run (const juce::StringArray& command)
    {
        juce::ChildProcess process;
        return process.start (command, juce::ChildProcess::wantStdOut) && process.waitForProcessToFinish (20000)
            && process.getExitCode() == 0;
    }

    Display* display;
    juce::File folder, saved;
    bool loaded = false;
};

class HostedKeyAsPressedRealWindow : public HostedEditorFixture
{
};

TEST_F (HostedKeyAsPressedRealWindow, aKeyReachesTheHostsOwnWindowWithTheKeyCodeAndStatePressedWithOrWithoutAManagersFrame)
{
    TestKeyboard keyboard;
    ASSERT_TRUE (keyboard.hasTwoGroups()) << "setxkbmap and xkbcomp (x11-xkb-utils, xkb-data) are needed";

    const auto super = keyboard.modifiersOf (XK_Super_L);
    ASSERT_NE (super, 0u);

    const struct
    {
        const char* what;
        KeySym key;
        KeySym modifier;        // held while the key is pressed; 0 for none
        unsigned int modifiers; // the state bits it sets
        unsigned int locked;    // locks on
        int group;
    } cases[] = {
        { "KP_Enter", XK_KP_Enter, 0, 0, 0, 0 },
        { "KP_1 with NumLock on", XK_KP_1, 0, 0, keyboard.numLock(), 0 },
        { "KP_Add", XK_KP_Add, 0, 0, 0, 0 },
        { "Ctrl+S on the second layout group", XK_s, XK_Control_L, ControlMask, 0, 1 },
        { "a letter of the second layout group (JUCE makes no key press of it)", XK_s, 0, 0, 0, 1 },
        { "Super+A", XK_a, XK_Super_L, super, 0, 0 },
        { "A with CapsLock on", XK_a, 0, 0, LockMask, 0 },
        { "a media key (JUCE makes no key press of it)", XF86XK_AudioPlay, 0, 0, 0, 0 },
    };

    for (const auto framed : { false, true })
    {
        SCOPED_TRACE (framed ? "in a window manager's frame" : "without a window manager");
        ASSERT_NO_FATAL_FAILURE (openHost (framed));

        // Nothing that takes typing: every key goes on.
        host->click (layout->pad (2));
        unsigned long hostWindow = 0;
        host->withWindow ("reading the host's window", [&] (XlibHostWindow& w) { hostWindow = w.windowId(); });

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            const auto before = hostKeyCount();

            keyboard.lockGroup (c.group);
            keyboard.lockModifiers (c.locked, c.locked);
            c.modifier != 0 ? host->keyWith (c.modifier, c.key) : host->key (c.key);
            keyboard.lockModifiers (c.locked, 0);
            keyboard.lockGroup (0);

            ASSERT_TRUE (host->idleUntil ([&] { return ! hostPressesSince (before).empty(); })) << "the host got no key";
            host->waitForIdles (3);
            const auto presses = hostPressesSince (before);

            EXPECT_EQ (presses.size(), 1u);
            EXPECT_EQ (presses[0].keyCode, keyboard.keyCodeOf (c.key));
            EXPECT_EQ (presses[0].state, XkbBuildCoreState (c.modifiers | c.locked, c.group));
            EXPECT_EQ (presses[0].window, hostWindow) << "the key names the host's own top-level window";
            EXPECT_TRUE (presses[0].synthetic);
        }
    }
}

// A host may send a key it got back into the plug-in's window, or forward its
// own keys there (as an embedding host does): the plug-in must not send it on
// again, or the key would go round between the two.
TEST_F (HostedKeyAsPressedRealWindow, aKeyTheHostSendsIntoThePlugInsWindowIsNotSentOnAgain)
{
    host->withWindow ("forwarding the host's keys", [] (XlibHostWindow& w) { w.forwardKeysToEditor (true); });

    auto& t = *this;
    const struct
    {
        const char* what;
        std::function<void()> click;   // where the key goes first: the plug-in, or the host
        KeySym key;
    } cases[] = {
        { "a key the plug-in sent on, sent back", [&] { t.host->click (t.layout->pad (2)); }, XK_x },
        { "a key of the host's own, forwarded", [&] { t.host->clickHostStrip(); }, XK_y },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.click();
        host->key (c.key);

        ASSERT_TRUE (host->idleUntil ([&] { return host->windowKeyPresses (c.key) > 0; })) << "the host got no key";
        host->waitForIdles (20);
        EXPECT_EQ (host->windowKeyPresses (c.key), 1);
    }
}

} // namespace

} // namespace hosted_key_as_pressed_real_window_tests

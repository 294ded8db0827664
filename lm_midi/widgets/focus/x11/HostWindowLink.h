#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace lm
{

// What the plug-in's window needs of the host's window on X11, where the
// window system itself does not provide it; one per editor:
//
// - Keys that nothing in the plug-in's window used go to the host. On other
//   platforms the plug-in wrapper passes them on by itself; on X11 a key
//   reaches whichever window has the input focus (or lies under the pointer
//   inside it), and JUCE's peer takes the focus on every click into the
//   plug-in's window, so the host's shortcuts would stop after any click.
//   The key is sent on to the top-level window of the application that holds
//   the plug-in's window, as if it had been pressed there, with the key code
//   and state of the X event the user pressed. A host that reads no sent keys
//   (GTK 3 and 4) gets the input focus back instead.
// - Whether the application holding the plug-in's window is the one the user
//   works in. JUCE answers that from the focus events of its own windows,
//   which flip whenever the input focus moves between the host's window and
//   the plug-in's, inside the same application.
// - Where the plug-in's window lies on the screen, for JUCE, which keeps one
//   screen position for all embedded windows of the process, measured from
//   whichever window it last looked at and not told when the host moves its
//   window: it is made right for the window an X event concerns before JUCE
//   handles the event, and for the window that holds the pointer after, from
//   the places the events themselves carry (X11EventNotes).
// - Which of the process's windows holds the pointer.
// - An open pop-up menu or list taking the pointer where it really lies from
//   its own window, wherever the pointer is (X11EventNotes).
//
// Only X11 work happens here; what gives the keyboard to whom is decided by
// EditorKeyboardFocus. Every request goes through XcbRequests: through the
// XCB connection under JUCE's display, under JUCE's X lock, with its errors
// coming back to the caller and never to the process's X error handler,
// which this layer never touches. The host's top-level window is found once
// and looked for again only when the chain of windows above the editor's
// changed (checked in the same batch of requests as what a call asks). What
// one batch learned serves every call made in the same message.
//
// Compiled as translation units of their own, one per concern (lifetime,
// windows, keys, GTK's focus window; HostWindowLinkState.h lists them): the
// X11 headers define names (KeyPress, None, Status, ...) that clash with the
// module's. Message thread.
class HostWindowLink : private juce::ComponentListener
{
public:
    // Serves the editor's window from the moment it is on the screen; the
    // first link of the process puts JUCE's X event hooks in, the last one
    // takes them out.
    explicit HostWindowLink (juce::Component& editor);
    ~HostWindowLink() override;

    // The link of the editor that is the component or holds it; null when
    // there is none.
    static HostWindowLink* of (const juce::Component&);

    // Passes a key that nothing in the editor used on to the top-level window
    // of the application whose window holds the editor's, as if it had been
    // pressed there (pressed and released):
    // - while JUCE handles an X key press of the editor's window, that
    //   event's key code and state; nothing at all when the event was itself
    //   sent by a client (a key the host sent back, or forwards to the editor:
    //   it has had it), so that a key goes on at most once;
    // - else (a key made in code) a key rebuilt from the KeyPress.
    // A host that reads no key events sent to it (GTK 3 and 4 read keys
    // through XInput 2) gets the input focus instead, so that the keys after
    // this one reach it: straight onto GTK's focus window, as
    // giveInputFocusToHost does, also while the focus is on the host's
    // top-level window itself or on no window (the key reached the editor's
    // window as the pointer lies in it). True when the key was sent or the
    // focus handed over;
    // false, doing nothing, when the editor's window is a top-level window
    // itself, the host's window is not viewable, the key has no key code on
    // this keyboard, an X request failed, or the platform is not X11.
    bool sendKeyToHost (const juce::KeyPress& key);

    // Passes on, as sendKeyToHost does, the X key press of the editor's window
    // that JUCE is handling when JUCE makes no KeyPress of it (a letter of a
    // second layout group, a media key); JUCE reports only that a key went
    // down. False when there is no such key (none, a modifier, one that JUCE
    // passes on as a KeyPress, one sent on already) or it was not passed on.
    bool sendUnmappedKeyToHost();

    // Whether the host's top-level window reads key events sent to it: some
    // client listens for core key events there. GTK 2 and Qt hosts do; GTK 3
    // and 4 hosts read keys through XInput 2 and never see a sent one. A
    // toolkit's habit: answered from the last batch that looked at the same
    // host window (every key sent, focus handed over and tick of the
    // browser's timer looks), asked only when none did. True when there is
    // nothing to tell (no host window, not X11).
    bool hostReadsSentKeys();

    // Hands the X input focus to the host's top-level window, as a window
    // manager does: straight onto GTK's focus window when the host has one
    // (where keys reach it also while the pointer rests over the editor),
    // at once and in order with the plug-in's other requests, with the time
    // of the key being handled, if any; else through WM_TAKE_FOCUS when the
    // window takes part in it, else directly. GTK would read WM_TAKE_FOCUS
    // only once the host's idle call returned and set the focus then: a key
    // pressed before would still reach the editor, and a text field opened
    // meanwhile would lose its keys. Only while the input focus is on the
    // editor's window or a window inside it (asked in the same batch; no
    // request at all once the window's focus events told that the focus
    // left it), so that the focus is never pulled back from another
    // application. False,
    // doing nothing, when the focus is elsewhere, the editor's window is a
    // top-level window itself, the host's window is not viewable, a request
    // failed, keysStayNow answered true, or not on X11.
    bool giveInputFocusToHost();

    // Asked whenever the input focus is about to go to the host (a key
    // nothing used, or giveInputFocusToHost), after the last of the layer's
    // own round trips and right before the request that moves the focus goes
    // out: true keeps the focus where it is. Whoever decided to hand the
    // focus back decided on what it saw then, and a key read or an answer
    // given since may have opened a text field. Null asks nothing.
    std::function<bool()> keysStayNow;

    // Whether the window the user works in (the window manager's active
    // window, or else the one with the input focus) belongs to the
    // application holding the editor's window: the same top-level window,
    // or a window of this process. True when that cannot be told (the
    // editor is on no screen, no window marks its process); on other
    // platforms, the framework's answer.
    bool isHostApplicationActive();

    // Called once JUCE has handled an X key press of the editor's window,
    // before it reads the next X event: what the key ended has ended, and the
    // keys pressed after it are still to come. Never on other platforms.
    std::function<void()> onKeyPressHandled;

    // Work that a key or a click set off and that takes a while (a save) is
    // about to run, what the key or click ended having ended (a prompt
    // answered and hidden): what takes the keys is looked at now, so that
    // the keys go on before the work rather than after it. While an X key
    // press of the editor's window is being handled, its handling done,
    // reports onKeyPressHandled; else (a click on a prompt's button) calls
    // onWorkAhead. Nothing on other platforms.
    void keysOnBeforeWork();

    // Called by keysOnBeforeWork when no key press is being handled.
    std::function<void()> onWorkAhead;

    // The peer of this process's windows that holds the pointer, as the last
    // pointer event JUCE read told (no request). Null when none does, while
    // no link lives, or on other platforms.
    static juce::ComponentPeer* peerUnderPointer();

    // The X round trips the layer made since the process started (0 on other
    // platforms): for the benchmark.
    static std::uint64_t roundTrips();

private:
    struct State;

    void componentParentHierarchyChanged (juce::Component&) override;

    juce::Component& editor;
    std::unique_ptr<State> state;

    JUCE_DECLARE_WEAK_REFERENCEABLE (HostWindowLink)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostWindowLink)
};

} // namespace lm

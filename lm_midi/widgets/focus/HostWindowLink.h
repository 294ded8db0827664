#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lm
{

// What the plug-in's window needs of the host's window on X11, where the
// window system itself does not provide it:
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
//
// - Where the plug-in's window lies on the screen. JUCE keeps one screen
//   position for all embedded windows of the process, measured from whichever
//   window it last looked at, and not told when the host moves its window.
// - Which of the process's windows lies under the pointer, where several
//   plug-in windows overlap in JUCE's screen coordinates.
//
// Only X11 work happens here; what gives the keyboard to whom is decided by
// EditorKeyboardFocus. Every request runs under the X lock inside a trap for
// its X errors, which hands the errors of other connections to the handler
// that was installed before: a host that installed none would otherwise end
// at the first error. No request is made on a window that is not viewable.
//
// Compiled as a translation unit of its own: the X11 headers define names
// (KeyPress, None, Status, ...) that clash with the module's. Message thread.
class HostWindowLink
{
public:
    // Starts noting the X key event that JUCE's X11 peer is handling, so that
    // a key goes on to the host as it was pressed: its key code and state,
    // with the keypad, the layout group, Super, AltGr and the locks, which a
    // juce::KeyPress does not carry. JUCE 7.0.5's peer looks every key press
    // up through X11Symbols::xLookupString just before it hands the key to the
    // component tree; a lookup of our own in its place notes the event. Call
    // before keys arrive (the editor's keyboard rule does when it is made);
    // calling again costs nothing.
    static void noteKeyEvents();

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
    // this one reach it. True when the key was sent or the focus handed over;
    // false, doing nothing, when the editor's window is a top-level window
    // itself, the host's window is not viewable, the key has no key code on
    // this keyboard, an X request failed, or the platform is not X11.
    static bool sendKeyToHost (juce::Component& editor, const juce::KeyPress& key);

    // Passes on, as sendKeyToHost does, the X key press of the editor's window
    // that JUCE is handling when JUCE makes no KeyPress of it (a letter of a
    // second layout group, a media key); JUCE reports only that a key went
    // down. False when there is no such key (none, a modifier, one that JUCE
    // passes on as a KeyPress, one sent on already) or it was not passed on.
    static bool sendUnmappedKeyToHost (juce::Component& editor);

    // Whether the host's top-level window reads key events sent to it: some
    // client listens for core key events there. GTK 2 and Qt hosts do; GTK 3
    // and 4 hosts read keys through XInput 2 and never see a sent one. True
    // when there is nothing to tell (no host window, not X11).
    static bool hostReadsSentKeys (juce::Component& editor);

    // Hands the X input focus to the host's top-level window, as a window
    // manager does: through WM_TAKE_FOCUS when the window takes part in it
    // (GTK then puts the focus on a window of its own, where keys reach it
    // also while the pointer rests over the editor), else directly. False,
    // doing nothing, when the editor's window is a top-level window itself,
    // the host's window is not viewable, a request failed, or not on X11.
    static bool giveInputFocusToHost (juce::Component& editor);

    // Whether the window the user works in (the window manager's active
    // window, or else the one with the input focus) belongs to the
    // application holding the component's window: the same top-level window,
    // or a window of this process. True when that cannot be told (the
    // component is on no screen, no window marks its process); on other
    // platforms, the framework's answer.
    static bool isHostApplicationActive (juce::Component& component);

    // Measures where the component's window, embedded in a host's, now lies
    // on the screen, which JUCE then uses for every embedded window of the
    // process. Nothing for a top-level window, or on other platforms.
    static void updateEmbeddedScreenPosition (juce::Component& component);

    // The peer of this process's windows that holds the pointer: the window
    // under the pointer is its window or lies inside it. Null when none does,
    // or on other platforms.
    static juce::ComponentPeer* peerUnderPointer();
};

} // namespace lm

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lm
{

// The platform layer that hands the keyboard back to the host. JUCE's X11
// peer takes the X input focus on every mouse press in the plug-in's window,
// whatever was clicked, so without this the host's shortcuts stop after any
// click. Elsewhere the window system gives a plug-in's window the keyboard
// only when asked, and keys the window does not use already go back to the
// host through the plug-in wrapper: there this does nothing.
//
// On X11 the focus alone is not enough: while the pointer lies over the
// plug-in's window, X reports keys to that window even when the host's
// window has the focus. So the plug-in's window also stops listening to keys
// while nothing in it takes typing; X then passes them up to the host's
// window, wherever the focus and the pointer are.
//
// Compiled as a translation unit of its own: the X11 headers define names
// (KeyPress, None, Status, ...) that clash with the module's.
class HostKeyFocus
{
public:
    // When the window that holds the editor sits inside another application's
    // window (the host's): nothing in the editor keeps a focus, keys go to the
    // host's window, and the keyboard focus goes there too when it is in the
    // editor's window or, after a pop-up closed, nowhere in particular.
    // Keyboard focus held by any other window is left alone. Message thread.
    static void returnToHost (juce::Component& editor);

    // The editor's window listens to keys again, for something in it that
    // takes typing (the framework has given its window the focus already).
    static void takeFromHost (juce::Component& editor);
};

} // namespace lm

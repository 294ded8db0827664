#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace gui_support
{

// The real X pointer, moved and clicked through the XTEST extension as a
// user's mouse would: the X server sends the events to whichever window lies
// under it, and JUCE reads them as from a real mouse. For the real-window
// tests only, which run with nothing else on the screen. Without a display
// (or without XTEST) nothing happens and isAvailable() is false.
//
// Each event is in the X server's hands when its call returns, and the
// windows of this process have read it (pumpPosted: JUCE reads its X
// connection in the same pass as its messages); a window of another process
// or of a hosted plug-in reads it in its own time.
class XPointer
{
public:
    XPointer();
    ~XPointer();

    bool isAvailable() const noexcept { return display != nullptr; }

    void moveTo (juce::Point<int> onScreen);
    void click (juce::Point<int> onScreen);
    void rightClick (juce::Point<int> onScreen);
    void doubleClick (juce::Point<int> onScreen);

    // One button (1 left, 3 right) pressed or released where the pointer is.
    void button (bool down, unsigned int which = 1);

    // The same, but returns as soon as the X server has it, without running
    // the message loop: the test decides when JUCE reads it.
    void buttonNow (bool down, unsigned int which = 1);

    // A key pressed and released on the real keyboard: the X server sends it
    // to the window that has the input focus. keySym is an X key symbol
    // (XK_Return, XK_space, ...). One press, however long this process is
    // held between the press and the release (the key does not repeat).
    void key (unsigned long keySym);

    // A key pressed and released while a modifier key (XK_Control_L, ...)
    // is held.
    void keyWith (unsigned long modifierKeySym, unsigned long keySym);

    // Types plain text (letters, digits, space and punctuation of the US
    // layout), with shift for capitals.
    void type (const juce::String& text);

    // Puts the pointer in the screen's bottom-right corner, away from the
    // windows that tests open.
    void park();

private:
    void keyEvent (unsigned long keySym, bool down);

    void* display = nullptr;
};

} // namespace gui_support

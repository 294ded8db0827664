#include "XPointer.h"
#include "GuiTestSupport.h"
#include "XlibDisplay.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace gui_support
{

XPointer::XPointer()
{
    if (! hasDisplay())
        return;

    auto* d = XOpenDisplay (nullptr);

    if (d == nullptr)
        return;

    int event, error, major, minor;

    if (! XTestQueryExtension (d, &event, &error, &major, &minor))
    {
        XCloseDisplay (d);
        return;
    }

    display = d;
}

XPointer::~XPointer()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

void XPointer::moveTo (juce::Point<int> onScreen)
{
    if (display == nullptr)
        return;

    XTestFakeMotionEvent (asDisplay (display), -1, onScreen.x, onScreen.y, CurrentTime);
    XSync (asDisplay (display), False);
    pumpPosted();
}

void XPointer::button (bool down, unsigned int which)
{
    buttonNow (down, which);
    pumpPosted();
}

void XPointer::buttonNow (bool down, unsigned int which)
{
    if (display == nullptr)
        return;

    XTestFakeButtonEvent (asDisplay (display), which, down ? True : False, CurrentTime);
    XSync (asDisplay (display), False);
}

void XPointer::click (juce::Point<int> onScreen)
{
    if (display == nullptr)
        return;

    moveTo (onScreen);
    button (true);
    button (false);
}

void XPointer::rightClick (juce::Point<int> onScreen)
{
    if (display == nullptr)
        return;

    moveTo (onScreen);
    button (true, 3);
    button (false, 3);
}

void XPointer::keyEvent (unsigned long keySym, bool down)
{
    const auto code = XKeysymToKeycode (asDisplay (display), (KeySym) keySym);

    if (code == 0)
        return;

    XTestFakeKeyEvent (asDisplay (display), code, down ? True : False, CurrentTime);
    XSync (asDisplay (display), False);
    pumpPosted();
}

namespace
{

// Turns the X server's repeat of one key off while it lives, and puts back
// what it was.
class KeyRepeatOff
{
public:
    KeyRepeatOff (Display* d, KeyCode c) : display (d), code (c)
    {
        XKeyboardState state {};
        XGetKeyboardControl (display, &state);
        repeats = code != 0 && ((state.auto_repeats[code / 8] >> (code % 8)) & 1) != 0;

        if (repeats)
            set (AutoRepeatModeOff);
    }

    ~KeyRepeatOff()
    {
        if (repeats)
            set (AutoRepeatModeOn);
    }

    KeyRepeatOff (const KeyRepeatOff&) = delete;
    KeyRepeatOff& operator= (const KeyRepeatOff&) = delete;

private:
    void set (int mode)
    {
        XKeyboardControl control {};
        control.key = code;
        control.auto_repeat_mode = mode;
        XChangeKeyboardControl (display, KBKey | KBAutoRepeatMode, &control);
        XSync (display, False);
    }

    Display* display;
    KeyCode code;
    bool repeats = false;
};

} // namespace

void XPointer::key (unsigned long keySym)
{
    if (display == nullptr)
        return;

    // A tap: the X server repeats a key held down past its repeat delay
    // (660 ms on Xvfb), and a busy machine can hold this process that long
    // between the press and the release (the messages run after the press
    // among it), which typed the key twice or more. The key does not repeat
    // during the tap, and repeats as before after it.
    const KeyRepeatOff noRepeat (asDisplay (display), XKeysymToKeycode (asDisplay (display), (KeySym) keySym));
    keyEvent (keySym, true);
    keyEvent (keySym, false);
}

void XPointer::keyWith (unsigned long modifierKeySym, unsigned long keySym)
{
    if (display == nullptr)
        return;

    keyEvent (modifierKeySym, true);
    key (keySym);
    keyEvent (modifierKeySym, false);
}

void XPointer::type (const juce::String& text)
{
    if (display == nullptr)
        return;

    for (auto character : text)
    {
        // Latin-1 characters are their own key symbols; a capital is its
        // letter's key with shift.
        const auto capital = juce::CharacterFunctions::isUpperCase (character);

        if (capital)
            keyEvent (XK_Shift_L, true);

        key ((unsigned long) juce::CharacterFunctions::toLowerCase (character));

        if (capital)
            keyEvent (XK_Shift_L, false);
    }
}

void XPointer::doubleClick (juce::Point<int> onScreen)
{
    // Well inside the framework's double-click time.
    click (onScreen);
    button (true);
    button (false);
}

void XPointer::park()
{
    const auto screen = screenArea();

    if (! screen.isEmpty())
        moveTo (screen.getBottomRight() - juce::Point<int> (1, 1));
}

} // namespace gui_support


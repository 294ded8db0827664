// HostWindowLink's delivery of keys and of the input focus to the host.
#include "HostWindowLinkState.h"

#if JUCE_LINUX || JUCE_BSD

namespace lm
{

namespace host_window_link
{
    // X's KeyPress event type; JUCE's headers take the name for its class.
    constexpr std::uint8_t keyPressType = 2;
    constexpr std::uint8_t keyReleaseType = 3;

    // The X key symbol JUCE made the key from (its X11 peer keeps Latin-1
    // characters as they are and the function keys' low byte).
    ::KeySym keySymFor (const juce::KeyPress& key)
    {
        const auto code = key.getKeyCode();
        const auto extended = juce::KeyPress::leftKey & ~0xff;

        if ((code & extended) != 0)
            return (::KeySym) (0xff00 | (code & 0xff));

        for (auto special : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey,
                              juce::KeyPress::backspaceKey, juce::KeyPress::tabKey })
            if (code == special)
                return (::KeySym) (0xff00 | code);

        if (code >= 0x20 && code <= 0xff)
            return (::KeySym) code;

        if (code > 0xff && code <= 0x10ffff)
            return (::KeySym) (0x01000000 | code);

        return NoSymbol;
    }

    std::uint16_t stateFor (const juce::ModifierKeys& modifiers)
    {
        std::uint16_t state = 0;

        if (modifiers.isShiftDown())
            state |= ShiftMask;

        if (modifiers.isCtrlDown())
            state |= ControlMask;

        if (modifiers.isAltDown())
            state |= Mod1Mask;

        return state;
    }
} // namespace host_window_link

//==============================================================================
// Sends the key to the host's top-level window, or hands that window the
// focus when it reads no sent keys.
bool HostWindowLink::State::deliver (const HostKey& key)
{
    const auto found = look (false);

    if (! found.valid || found.host == 0 || ! found.hostViewable || key.keyCode == 0)
        return false;

    if (! found.hostReadsKeys)
        return handFocusTo (found, key.time);

    auto* requests = this->requests();
    Batch batch (*requests);
    xcb_key_press_event_t event {};
    event.detail = (xcb_keycode_t) key.keyCode;
    event.time = (xcb_timestamp_t) key.time;
    event.root = requests->rootWindow();
    event.event = found.host;
    event.child = XCB_NONE;
    event.state = (std::uint16_t) key.state;
    event.same_screen = 1;

    event.response_type = host_window_link::keyPressType;
    auto pressed = batch.sendEvent (found.host, true, XCB_EVENT_MASK_KEY_PRESS, &event);
    event.response_type = host_window_link::keyReleaseType;
    auto released = batch.sendEvent (found.host, true, XCB_EVENT_MASK_KEY_RELEASE, &event);

    forgetFacts();
    const auto pressOk = batch.succeeded (pressed);
    return batch.succeeded (released) && pressOk;
}

// Gives the input focus to the host's top-level window as a window
// manager does. Set on the top-level window itself, the focus would
// still send keys to the editor's window while the pointer rests over
// it (keys go to the window under the pointer when that lies inside the
// focus window); GTK answers WM_TAKE_FOCUS with a focus window of its
// own, outside which the pointer always lies. But GTK reads that message
// only when its main loop runs again, after the host's idle call, and
// sets the focus then, whatever happened meanwhile: a key pressed before
// would still reach the editor's window, and a text field opened in the
// same idle call (a menu's Rename answered, a value box clicked before
// the host read the message) would lose the keys it took. So while the
// focus is in the editor's window, it goes straight to GTK's focus
// window when the host has one, as GTK itself would put it: at once and
// in order with everything else the plug-in asks of the server, so that
// a field that takes the keys afterwards takes the focus back (JUCE
// sets it on the editor's window when its window lacks it). With the
// time of the key being handled, if any (keyTime), so that a focus the
// user moved since stays where it went; else at the server's time.
// Nothing at all when the focus is on GTK's focus window already (a key
// pressed before the focus went there still reached the editor's window):
// a WM_TAKE_FOCUS sent then would move the focus once more, later, away
// from a text field opened meanwhile. Nothing either when the editor's
// keyboard rule finds, now, that its window takes keys (keysStayNow): asked
// after the last round trip that finds the windows, with only the requests
// that move the focus after it, which go out within this call and run none
// of the editor's code meanwhile.
bool HostWindowLink::State::handFocusTo (const Facts& found, ::Time keyTime)
{
    const auto toolkitWindow = toolkitFocusWindowOf (found.host);

    if (found.focus != 0 && ! found.focusInOwn && found.focus == toolkitWindow)
        return true;

    if (keysStayNow())
        return false;

    // Straight onto GTK's focus window also when the focus is on the host's
    // top-level window itself (a window manager put it there at a click and
    // GTK has not moved it on yet) or on no window (the pointer's, none, the
    // root), where a key reaches the editor's window as the pointer lies in
    // it: WM_TAKE_FOCUS would be carried out by GTK only when its main loop
    // runs again, moving the focus away from a text field that opened
    // meanwhile (the click the same idle call read after the key).
    const auto focusOnHostOrNone = found.focus == found.host || found.focus == XCB_NONE
                                || found.focus == XCB_INPUT_FOCUS_POINTER_ROOT
                                || found.focus == requests()->rootWindow();

    if ((found.focusInOwn || focusOnHostOrNone) && focusStraightToToolkit (toolkitWindow, (xcb_timestamp_t) keyTime))
        return true;

    auto* requests = this->requests();
    Batch batch (*requests);
    Cookie cookie;

    if (found.hostTakesFocus)
    {
        const auto& atoms = batch.atoms();
        xcb_client_message_event_t message {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = found.host;
        message.type = atoms.wmProtocols;
        message.data.data32[0] = atoms.wmTakeFocus;
        message.data.data32[1] = XCB_CURRENT_TIME;
        cookie = batch.sendEvent (found.host, false, XCB_EVENT_MASK_NO_EVENT, &message);
    }
    else
    {
        cookie = batch.setInputFocus (found.host);
    }

    forgetFacts();
    return batch.succeeded (cookie);
}

bool HostWindowLink::State::keysStayNow() const
{
    // A copy: the call may replace the function.
    const auto ask = link.keysStayNow;
    return ask != nullptr && ask();
}

// Passes the key JUCE is handling on, once; a key that a client sent (the
// host, sending back what it got from here or forwarding its own) is not.
bool HostWindowLink::State::passOn (X11EventNotes::Key& key)
{
    if (std::exchange (key.used, true) || key.event.send_event != False)
        return false;

    return deliver ({ key.event.keycode, key.event.state, key.event.time });
}

X11EventNotes::Key* HostWindowLink::State::handledKey()
{
    const auto own = ownWindow();
    return shared != nullptr && own != 0 ? shared->notes.handledKeyOf (own) : nullptr;
}

//==============================================================================
bool HostWindowLink::sendKeyToHost (const juce::KeyPress& key)
{
    using namespace host_window_link;

    if (state->ownWindow() == 0 || state->requests() == nullptr)
        return false;

    if (auto* handled = state->handledKey())
        return state->passOn (*handled);

    const auto keySym = keySymFor (key);

    if (keySym == NoSymbol)
        return false;

    // A look-up in Xlib's copy of the keyboard map: no request.
    const auto keyCode = juce::X11Symbols::getInstance()->xKeysymToKeycode (state->shared->requests.getDisplay(), keySym);
    return state->deliver ({ keyCode, stateFor (key.getModifiers()), CurrentTime });
}

bool HostWindowLink::sendUnmappedKeyToHost()
{
    auto* handled = state->handledKey();

    if (handled == nullptr || handled->used || IsModifierKey (handled->keySym) || handled->makesKeyPress)
        return false;

    return state->passOn (*handled);
}

bool HostWindowLink::hostReadsSentKeys()
{
    // The toolkit's habit, as the last look found it for the same chain of
    // windows (looks come with every key sent, focus handed over, and tick
    // of the browser's timer).
    if (state->hostReadsKeys.has_value() && state->chainOf == state->ownWindow()
         && std::find (state->chain.begin(), state->chain.end(), state->hostReadsKeys->first) != state->chain.end())
        return state->hostReadsKeys->second;

    const auto found = state->look (false);
    return ! found.valid || found.host == 0 || ! found.hostViewable || found.hostReadsKeys;
}

bool HostWindowLink::giveInputFocusToHost()
{
    // The window's last focus event told that the focus went elsewhere: no
    // need to ask.
    if (auto* shared = state->shared; shared != nullptr && shared->notes.focusLeft (state->ownWindow()))
        return false;

    const auto found = state->look (false);

    if (! found.valid || found.host == 0 || ! found.hostViewable || ! found.focusInOwn)
        return false;

    auto* handled = state->handledKey();
    return state->handFocusTo (found, handled != nullptr ? handled->event.time : CurrentTime);
}

void HostWindowLink::keysOnBeforeWork()
{
    // A copy: the call may replace the function.
    const auto report = state->handledKey() != nullptr ? onKeyPressHandled : onWorkAhead;

    if (report != nullptr)
        report();
}

} // namespace lm

#endif

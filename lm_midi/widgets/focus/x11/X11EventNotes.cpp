// The X11 layer: nothing of it elsewhere.
#if defined (__linux__) || defined (__FreeBSD__)

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "X11EventNotes.h"

#include <algorithm>

namespace lm
{

namespace x11_event_notes
{
    // X's KeyPress event type; JUCE's headers take the name for its class.
    constexpr int keyPressType = 2;

    X11EventNotes* active = nullptr;

    // JUCE's own functions, kept for the life of the process: a hook that
    // someone else put in after ours may still call ours after the notes went.
    decltype (juce::X11Symbols::xNextEvent) juceNextEvent = nullptr;
    decltype (juce::X11Symbols::xPending) jucePending = nullptr;
    decltype (juce::X11Symbols::xLookupString) juceLookupString = nullptr;
    decltype (juce::X11Symbols::xQueryPointer) juceQueryPointer = nullptr;

    static_assert (JUCE_VERSION == 0x070005,
                   "Review for this JUCE version: XWindowSystem keeps one screen position for all embedded windows "
                   "in its private member parentScreenPosition (written by getWindowBounds at EnterNotify, "
                   "ButtonRelease, ConfigureNotify and GravityNotify of a peer), and LinuxComponentPeer::"
                   "getScreenPosition adds it to the bounds of every peer with a parent window; the notes write it");

    // The standard way to reach a private member: access is not checked in
    // an explicit instantiation, and the friend function hands the pointer out.
    struct ParentScreenPosition
    {
        using Type = juce::Point<int> juce::XWindowSystem::*;
        friend Type memberOf (ParentScreenPosition);
    };

    template <typename Tag, typename Tag::Type member>
    struct PrivateMember
    {
        friend typename Tag::Type memberOf (Tag) { return member; }
    };

    template struct PrivateMember<ParentScreenPosition, &juce::XWindowSystem::parentScreenPosition>;

    juce::ComponentPeer* peerOf (::Window window)
    {
        for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
            if (auto* peer = juce::ComponentPeer::getPeer (i); peer != nullptr && (::Window) peer->getNativeHandle() == window)
                return peer;

        return nullptr;
    }

    bool onMessageThread()
    {
        return juce::MessageManager::existsAndIsCurrentThread();
    }

    static_assert (JUCE_VERSION == 0x070005,
                   "Review for this JUCE version: makesKeyPress copies XWindowSystem::handleKeyPressEvent's rule "
                   "for which X key presses become a KeyPress (text, a Latin-1 symbol, the named keys by their "
                   "group-0 symbol, the keypad's, F1 to F35)");

    // Whether JUCE's peer makes a KeyPress of a key press: one with text or
    // a Latin-1 key symbol, one of the keys it names by their symbol in the
    // first layout group (arrows, page keys, Home, End, Insert, Delete, Tab,
    // Return, Escape, BackSpace and the keypad's), or F1 to F35. The lookup
    // in Xlib's copy of the keyboard map is the one JUCE makes at the same
    // place for the same keys.
    bool makesKeyPress (juce::X11Symbols& symbols, ::Display* display, const XKeyEvent& event, ::KeySym sym, bool hasText)
    {
        if (hasText || ((sym & 0xff00) == 0 && sym >= 8))
            return true;

        const auto shifted = (event.state & ShiftMask) != 0 ? 1 : 0;
        auto named = symbols.xkbKeycodeToKeysym (display, (::KeyCode) event.keycode, 0, (unsigned int) shifted);

        if ((sym & 0xff00) != 0xff00 && named != XK_ISO_Left_Tab)
            return false;

        if (sym >= XK_F1 && sym <= XK_F35)
            return true;

        const std::pair<::KeySym, ::KeySym> keypad[] = {
            { XK_KP_Enter, XK_Return }, { XK_KP_Insert, XK_Insert }, { XK_KP_Delete, XK_Delete },
            { XK_KP_Left, XK_Left }, { XK_KP_Right, XK_Right }, { XK_KP_Up, XK_Up }, { XK_KP_Down, XK_Down },
            { XK_KP_Home, XK_Home }, { XK_KP_End, XK_End }, { XK_KP_Page_Up, XK_Page_Up },
            { XK_KP_Page_Down, XK_Page_Down } };

        for (const auto& [keypadSym, mainSym] : keypad)
            if (sym == keypadSym)
                named = mainSym;

        for (auto s : { XK_Left, XK_Right, XK_Up, XK_Down, XK_Page_Up, XK_Page_Down, XK_End, XK_Home, XK_Delete,
                        XK_Insert, XK_Tab, XK_Return, XK_Escape, XK_BackSpace, XK_ISO_Left_Tab })
            if (named == (::KeySym) s)
                return true;

        return false;
    }
} // namespace x11_event_notes

X11EventNotes::X11EventNotes (::Display* juceDisplay, XcbRequests& requestsToUse)
    : display (juceDisplay),
      requests (requestsToUse),
      symbols (juce::X11Symbols::getInstanceWithoutCreating())
{
    using namespace x11_event_notes;

    static_assert (JUCE_VERSION == 0x070005,
                   "Review for this JUCE version: the notes replace X11Symbols::xNextEvent, xPending and "
                   "xLookupString. JUCE 7.0.5 reads every X event through xNextEvent under its X lock (the X "
                   "connection's fd callback, after xPending) and handles it after releasing the lock, calls "
                   "xPending again after each, and looks every key press up through xLookupString in "
                   "XWindowSystem::handleKeyPressEvent just before handing the key to its components");

    if (display == nullptr || symbols == nullptr)
        return;

    root = symbols->xDefaultRootWindow (display);

    if (symbols->xNextEvent != &X11EventNotes::nextEvent)
        juceNextEvent = std::exchange (symbols->xNextEvent, &X11EventNotes::nextEvent);

    if (symbols->xPending != &X11EventNotes::pending)
        jucePending = std::exchange (symbols->xPending, &X11EventNotes::pending);

    if (symbols->xLookupString != &X11EventNotes::lookupString)
        juceLookupString = std::exchange (symbols->xLookupString, &X11EventNotes::lookupString);

    static_assert (JUCE_VERSION == 0x070005,
                   "Review for this JUCE version: the notes replace X11Symbols::xQueryPointer. JUCE 7.0.5 asks it of "
                   "the root window in XWindowSystem::getCurrentMousePosition (reading the root coordinates only: "
                   "pop-up menus' timers, MouseInputSource::getCurrentRawMousePosition) and "
                   "getNativeRealtimeModifiers (reading the button mask only), and of a drop target in the X11 "
                   "drag and drop (left to JUCE)");

    if (requests.isAvailable() && symbols->xQueryPointer != &X11EventNotes::queryPointer)
        juceQueryPointer = std::exchange (symbols->xQueryPointer, &X11EventNotes::queryPointer);

    active = this;
}

X11EventNotes::~X11EventNotes()
{
    using namespace x11_event_notes;

    if (active == this)
        active = nullptr;

    // JUCE's table goes with JUCE's window system; a new table has JUCE's own.
    if (symbols == nullptr || juce::X11Symbols::getInstanceWithoutCreating() != symbols)
        return;

    if (symbols->xNextEvent == &X11EventNotes::nextEvent)
        symbols->xNextEvent = juceNextEvent;

    if (symbols->xPending == &X11EventNotes::pending)
        symbols->xPending = jucePending;

    if (symbols->xLookupString == &X11EventNotes::lookupString)
        symbols->xLookupString = juceLookupString;

    if (symbols->xQueryPointer == &X11EventNotes::queryPointer)
        symbols->xQueryPointer = juceQueryPointer;
}

//==============================================================================
int X11EventNotes::nextEvent (::Display* d, XEvent* event)
{
    using namespace x11_event_notes;

    const auto result = juceNextEvent (d, event);

    // JUCE holds its X lock here: only values are written, no request made.
    if (active != nullptr && d == active->display && event != nullptr && onMessageThread())
    {
        active->noteEvent (*event);

        // It asks for the queued events again once it has handled this one.
        active->requests.setJuceAsksForQueuedEventsNext (true);
    }

    return result;
}

int X11EventNotes::pending (::Display* d)
{
    using namespace x11_event_notes;

    // Asked after JUCE handled each event: a key press's handling is over.
    if (active != nullptr && d == active->display && onMessageThread())
    {
        active->reportHandledKey();
        active->requests.setJuceAsksForQueuedEventsNext (false);
    }

    const auto result = jucePending (d);

    // Asked after JUCE handled each event, which may have measured another
    // window than the one the pointer is in.
    if (active != nullptr && d == active->display && onMessageThread())
        active->applyPlaceOf (active->pointer);

    return result;
}

int X11EventNotes::lookupString (XKeyEvent* event, const char* text, int size, ::KeySym* keySym, XComposeStatus* status)
{
    using namespace x11_event_notes;

    const auto length = juceLookupString (event, text, size, keySym, status);

    if (active != nullptr && event != nullptr && event->type == keyPressType && event->display == active->display
         && onMessageThread())
        active->noteKey (*event, text, length, keySym != nullptr ? *keySym : NoSymbol);

    return length;
}

Bool X11EventNotes::queryPointer (::Display* d, ::Window window, ::Window* rootReturn, ::Window* child,
                                  int* rootX, int* rootY, int* x, int* y, unsigned int* mask)
{
    using namespace x11_event_notes;

    if (active == nullptr || d != active->display || window != active->root || ! onMessageThread())
        return juceQueryPointer (d, window, rootReturn, child, rootX, rootY, x, y, mask);

    const auto sameScreen = active->queryPointerInPointerWindow (rootReturn, child, rootX, rootY, x, y, mask)
                         || juceQueryPointer (d, window, rootReturn, child, rootX, rootY, x, y, mask);

    if (sameScreen)
    {
        active->intoFrameOfPopUp (*rootX, *rootY);
        *x = *rootX;
        *y = *rootY;
        active->withoutPressElsewhere (*mask);
    }

    return sameScreen ? True : False;
}

bool X11EventNotes::queryPointerInPointerWindow (::Window* rootReturn, ::Window* child, int* rootX, int* rootY,
                                                 int* x, int* y, unsigned int* mask)
{
    if (find (pointer) == nullptr)
        return false;

    // JUCE's own round trip, made another way: not the layer's.
    XcbRequests::Batch batch (requests, false);
    auto cookie = batch.queryPointer ((xcb_window_t) pointer);
    const auto reply = batch.pointerReply (cookie);

    if (reply == nullptr || reply->same_screen == 0)
        return false;

    notePointer (pointer, reply->win_x, reply->win_y, reply->root_x, reply->root_y);

    // As a query of the root window answers, but for the root's child under
    // the pointer, which JUCE's callers do not read.
    *rootReturn = reply->root;
    *child = None;
    *rootX = *x = reply->root_x;
    *rootY = *y = reply->root_y;
    *mask = reply->mask;
    return true;
}

//==============================================================================
void X11EventNotes::noteEvent (XEvent& event)
{
    switch (event.type)
    {
        case x11_event_notes::keyPressType:
        case KeyRelease:
            // A key tells the place of its window, not where the pointer is.
            // A key a client sent (a host forwarding its own) carries
            // whatever places the client wrote.
            if (event.xkey.send_event == False && event.xkey.same_screen != False)
                notePointer (event.xkey.window, event.xkey.x, event.xkey.y, event.xkey.x_root, event.xkey.y_root);
            break;

        case ButtonPress:
        case ButtonRelease:
            if (event.xbutton.send_event == False && event.xbutton.same_screen != False)
            {
                auto& button = event.xbutton;
                pointer = button.window;
                notePointer (button.window, button.x, button.y, button.x_root, button.y_root);

                // A press closes the pop-ups of the other windows and reaches
                // what it lands on in its own.
                if (event.type == ButtonRelease)
                    intoFrameOfPopUp (button.window, button.x, button.y);
            }
            break;

        case MotionNotify:
            if (event.xmotion.send_event == False && event.xmotion.same_screen != False)
            {
                auto& motion = event.xmotion;
                pointer = motion.window;
                notePointer (motion.window, motion.x, motion.y, motion.x_root, motion.y_root);
                intoFrameOfPopUp (motion.window, motion.x, motion.y);
            }
            break;

        case EnterNotify:
        case LeaveNotify:
        {
            auto& crossing = event.xcrossing;

            if (crossing.send_event != False || crossing.same_screen == False)
                break;

            if (event.type == EnterNotify)
                pointer = crossing.window;
            else if (crossing.detail != NotifyInferior && pointer == crossing.window)
                pointer = 0;

            notePointer (crossing.window, crossing.x, crossing.y, crossing.x_root, crossing.y_root);
            intoFrameOfPopUp (crossing.window, crossing.x, crossing.y);
            break;
        }

        case ConfigureNotify:
            if (event.xconfigure.event == root)
                noteTopLevel (event.xconfigure.window);
            break;

        case FocusIn:
        case FocusOut:
            // Moves inside the window, or of the pointer's own focus, leave
            // the window's focus where it was.
            if (auto* e = find (event.xfocus.window); e != nullptr
                 && event.xfocus.detail != NotifyInferior && event.xfocus.detail != NotifyPointer)
                e->focusAway = event.type == FocusOut;
            break;

        // The pointer is in no window of the process that is gone or hidden.
        case UnmapNotify:
        case DestroyNotify:
            if (event.xany.window == pointer)
                pointer = 0;
            break;

        case ReparentNotify:
            if (event.xreparent.event == root)
                noteTopLevel (event.xreparent.window);
            break;

        default:
            break;
    }
}

void X11EventNotes::notePointer (::Window window, int x, int y, int xRoot, int yRoot)
{
    auto* e = find (window);
    auto* peer = e != nullptr ? x11_event_notes::peerOf (window) : nullptr;

    if (peer == nullptr)
        return;

    // JUCE places a peer with a parent at its bounds (scaled) plus the
    // parent's place on the screen.
    const auto scale = peer->getPlatformScaleFactor();
    const auto inParent = peer->getBounds().getPosition();
    e->parentOnScreen = { xRoot - x - juce::roundToInt (inParent.x * scale), yRoot - y - juce::roundToInt (inParent.y * scale) };
    e->known = true;
    applyPlaceOf (window);
}

void X11EventNotes::noteTopLevel (::Window topLevel)
{
    std::vector<::Window> concerned;

    for (auto& e : embedded)
    {
        if (e.outermost != topLevel)
            continue;

        e.known = false;
        concerned.push_back (e.window);
    }

    if (concerned.empty())
        return;

    const auto postNeeded = changedTopLevels.empty();

    for (auto w : concerned)
        if (std::find (changedTopLevels.begin(), changedTopLevels.end(), w) == changedTopLevels.end())
            changedTopLevels.push_back (w);

    if (! postNeeded)
        return;

    // Measured a message later: no request may be made while JUCE reads.
    juce::MessageManager::callAsync ([self = juce::WeakReference<X11EventNotes> (this)]
    {
        if (self == nullptr)
            return;

        const auto windows = std::exchange (self->changedTopLevels, {});

        if (self->topLevelChanged != nullptr)
            self->topLevelChanged (windows);
    });
}

void X11EventNotes::applyPlaceOf (::Window window)
{
    const auto* e = find (window);
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (e == nullptr || ! e->known || windowSystem == nullptr)
        return;

    auto& shared = windowSystem->*memberOf (x11_event_notes::ParentScreenPosition {});

    if (shared != e->parentOnScreen)
        shared = e->parentOnScreen;
}

static_assert (JUCE_VERSION == 0x070005,
               "Review for this JUCE version: a PopupMenu's MenuWindow (a ComboBox's list is one) holds the modal "
               "state and decides what it lights, runs or closes from the pointer events MouseInputSource routes "
               "to it and from MouseInputSource::getScreenPosition and ComponentPeer::getCurrentModifiersRealtime "
               "(both xQueryPointer of the root) at each look of its timer and at inputAttemptWhenModal, converted "
               "through its window's peer, which adds XWindowSystem's one parentScreenPosition; MouseInputSource "
               "hands a pointer event of an embedded window, by its place in that window, to the window in front "
               "of JUCE's desktop order there (the modal one, which JUCE brings back to the front); "
               "getNativeRealtimeModifiers writes the buttons it reads into ModifierKeys::currentModifiers, and "
               "MouseInputSource takes the next pointer event carrying them for a press");

const X11EventNotes::Embedded* X11EventNotes::popUpWindow() const
{
    auto* modal = juce::Component::getCurrentlyModalComponent();
    auto* peer = modal != nullptr ? modal->getPeer() : nullptr;
    const auto* e = peer != nullptr ? find ((::Window) (juce::pointer_sized_int) peer->getNativeHandle()) : nullptr;
    return e != nullptr && e->known ? e : nullptr;
}

void X11EventNotes::intoFrameOfPopUp (int& rootX, int& rootY) const
{
    const auto* popUp = popUpWindow();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (popUp == nullptr || windowSystem == nullptr)
        return;

    // JUCE takes the pop-up's window to lie at its one position as it is now
    // plus the window's bounds: the pointer goes where it lies from the
    // window's real place.
    const auto shared = windowSystem->*memberOf (x11_event_notes::ParentScreenPosition {});
    rootX += shared.x - popUp->parentOnScreen.x;
    rootY += shared.y - popUp->parentOnScreen.y;
}

void X11EventNotes::intoFrameOfPopUp (::Window window, int& x, int& y) const
{
    const auto* popUp = popUpWindow();
    const auto* e = find (window);

    if (popUp == nullptr || e == nullptr || e == popUp || ! e->known)
        return;

    // JUCE takes both windows to lie at its one position plus their bounds,
    // so that the pointer over one would be over the other at the same spot;
    // and it hands the event to the pop-up's window, in front of its order.
    // The event's place becomes the pointer's place from the pop-up window's
    // parent, less the bounds of the event's window.
    x += e->parentOnScreen.x - popUp->parentOnScreen.x;
    y += e->parentOnScreen.y - popUp->parentOnScreen.y;
}

void X11EventNotes::withoutPressElsewhere (unsigned int& mask) const
{
    const auto* popUp = popUpWindow();
    const auto* under = find (pointer);

    // Told of a press before it read the press's event (a menu's timer
    // looks at the buttons), JUCE would take the pointer event it reads
    // next, often the move just before the press, for the press, and hand it
    // to what lies there in the pop-up's window; the press's own event would
    // then count as a drag and reach nothing. Left to its own event, the
    // press closes the pop-up and reaches what it lands on.
    if (popUp != nullptr && under != nullptr && under != popUp
         && ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        mask &= ~(unsigned int) (Button1Mask | Button2Mask | Button3Mask);
}

//==============================================================================
void X11EventNotes::noteKey (XKeyEvent& event, const char* text, int length, ::KeySym keySym)
{
    const auto hasText = length > 0 && text != nullptr && text[0] != 0;
    key = { event, keySym, x11_event_notes::makesKeyPress (*symbols, display, event, keySym, hasText),
            true, false, key.number + 1 };

    // JUCE hands the key to its components within the same event; a key
    // handled after that has no X event of its own.
    juce::MessageManager::callAsync ([self = juce::WeakReference<X11EventNotes> (this), number = key.number]
    {
        if (self != nullptr && self->key.number == number)
            self->key.live = false;
    });
}

void X11EventNotes::reportHandledKey()
{
    if (! key.live || std::exchange (key.handled, true) || keyPressHandled == nullptr)
        return;

    // A copy: the call may replace the function.
    const auto report = keyPressHandled;
    report (key.event.window);
}

X11EventNotes::Key* X11EventNotes::handledKeyOf (::Window window)
{
    return key.live && key.event.window == window ? &key : nullptr;
}

//==============================================================================
void X11EventNotes::noteEmbedded (::Window window, ::Window outermost)
{
    if (auto* e = find (window))
    {
        e->outermost = outermost;
        return;
    }

    embedded.push_back ({ window, outermost, false, {} });
}

void X11EventNotes::noteParentPosition (::Window window, juce::Point<int> parentOnScreen)
{
    if (auto* e = find (window))
    {
        e->parentOnScreen = parentOnScreen;
        e->known = true;

        if (pointer == window || pointer == 0)
            applyPlaceOf (window);
    }
}

void X11EventNotes::forget (::Window window)
{
    embedded.erase (std::remove_if (embedded.begin(), embedded.end(), [window] (const Embedded& e) { return e.window == window; }),
                    embedded.end());

    if (pointer == window)
        pointer = 0;
}

bool X11EventNotes::focusLeft (::Window window) const
{
    const auto* e = find (window);
    return e != nullptr && e->focusAway;
}

bool X11EventNotes::knowsPlaceOf (::Window window) const
{
    const auto* e = find (window);
    return e != nullptr && e->known;
}

X11EventNotes::Embedded* X11EventNotes::find (::Window window)
{
    for (auto& e : embedded)
        if (e.window == window && window != 0)
            return &e;

    return nullptr;
}

const X11EventNotes::Embedded* X11EventNotes::find (::Window window) const
{
    return const_cast<X11EventNotes*> (this)->find (window);
}

} // namespace lm

#endif

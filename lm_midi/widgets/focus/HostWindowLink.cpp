#if defined (__linux__) || defined (__FreeBSD__)
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "HostWindowLink.h"

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>

 #include <algorithm>
 #include <atomic>
 #include <vector>
 #include <unistd.h>
#endif

namespace lm
{

#if JUCE_LINUX || JUCE_BSD

namespace host_window_link
{
    using juce::X11Symbols;

    X11Symbols& x11() { return *X11Symbols::getInstance(); }

    // X's KeyPress event type; JUCE's headers take the name for its class.
    constexpr int keyPressType = 2;

    // Collects the X errors of one connection's requests while it lives. The
    // error handler is one for the whole process, shared with the host's own
    // connections: their errors go on to the handler that was there before.
    // The caller holds the X lock of the connection.
    class ErrorTrap
    {
    public:
        explicit ErrorTrap (::Display* displayToWatch) : display (displayToWatch)
        {
            // Errors of requests made before are not ours to swallow.
            x11().xSync (display, False);
            previous = x11().xSetErrorHandler (&ErrorTrap::handle);
            active.store (this);
        }

        ~ErrorTrap()
        {
            x11().xSync (display, False);
            x11().xSetErrorHandler (previous);
            active.store (nullptr);
        }

        // Waits for the answers to the requests made so far: whether any failed.
        bool anyFailed()
        {
            x11().xSync (display, False);
            return errors > 0;
        }

    private:
        static int handle (::Display* errorDisplay, ::XErrorEvent* event)
        {
            auto* trap = active.load();

            if (trap != nullptr && errorDisplay == trap->display)
            {
                ++trap->errors;
                return 0;
            }

            if (trap != nullptr && trap->previous != nullptr)
                return trap->previous (errorDisplay, event);

            return 0;
        }

        static inline std::atomic<ErrorTrap*> active { nullptr };

        ::Display* display;
        XErrorHandler previous = nullptr;
        int errors = 0;
    };

    // The window's parent; 0 at the root or for a window that is gone.
    ::Window parentOf (::Display* display, ::Window window)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int numChildren = 0;

        if (x11().xQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
            return 0;

        if (children != nullptr)
            x11().xFree (children);

        return parent == root ? 0 : parent;
    }

    // The outermost window below the root that holds the window.
    ::Window outermostOf (::Display* display, ::Window window)
    {
        for (auto parent = parentOf (display, window); parent != 0; parent = parentOf (display, parent))
            window = parent;

        return window;
    }

    // What a window holds under a property's name: whether the property is
    // there at all, and its first 32-bit items (window ids, process ids,
    // atoms).
    struct Property
    {
        bool present = false;
        std::vector<unsigned long> items;

        // The value of a property of one item (a window id, a process id), else 0.
        unsigned long value() const { return items.size() == 1 ? items.front() : 0; }
    };

    Property readProperty (::Display* display, ::Window window, const char* name, long maxItems = 1)
    {
        const auto atom = x11().xInternAtom (display, name, True);

        if (atom == 0)
            return {};

        ::Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        Property property;

        if (x11().xGetWindowProperty (display, window, atom, 0, maxItems, False, AnyPropertyType,
                                      &type, &format, &count, &remaining, &data) == Success)
        {
            property.present = type != 0;

            // Xlib hands 32-bit items over as longs.
            if (data != nullptr && format == 32 && (maxItems > 1 || count == 1))
                property.items.assign (reinterpret_cast<unsigned long*> (data),
                                       reinterpret_cast<unsigned long*> (data) + count);
        }

        if (data != nullptr)
            x11().xFree (data);

        return property;
    }

    // A window manager marks each application's top-level window with
    // WM_STATE (ICCCM); below a manager's frame that is the window whose
    // application takes the keys. Without a manager, the outermost window.
    // 0 when the window is a top-level window itself.
    ::Window hostTopLevelAbove (::Display* display, ::Window own)
    {
        ::Window outermost = 0;

        for (auto w = parentOf (display, own); w != 0; w = parentOf (display, w))
        {
            if (readProperty (display, w, "WM_STATE").present)
                return w;

            outermost = w;
        }

        return outermost;
    }

    // The window's attributes when it is viewable.
    bool viewable (::Display* display, ::Window window, XWindowAttributes& attributes)
    {
        return x11().xGetWindowAttributes (display, window, &attributes) != 0
            && attributes.map_state == IsViewable;
    }

    // A toolkit that reads keys through XInput 2 (GTK 3 and 4) selects no
    // core key events, and a key sent with XSendEvent is a core event.
    bool readsSentKeys (const XWindowAttributes& attributes)
    {
        return (attributes.all_event_masks & KeyPressMask) != 0;
    }

    // The host's top-level window above the editor's, with its attributes,
    // when there is one and it is viewable; else 0.
    ::Window viewableHostAbove (::Display* display, ::Window own, XWindowAttributes& attributes)
    {
        const auto host = hostTopLevelAbove (display, own);
        return host != 0 && viewable (display, host, attributes) ? host : 0;
    }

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

    unsigned int stateFor (const juce::ModifierKeys& modifiers)
    {
        unsigned int state = 0;

        if (modifiers.isShiftDown())
            state |= ShiftMask;

        if (modifiers.isCtrlDown())
            state |= ControlMask;

        if (modifiers.isAltDown())
            state |= Mod1Mask;

        return state;
    }

    // A key as it goes to the host.
    struct HostKey
    {
        unsigned int keyCode = 0, state = 0;
        ::Time time = CurrentTime;
    };

    void sendKeyEvent (::Display* display, ::Window host, int type, const HostKey& key)
    {
        XEvent event {};
        auto& sent = event.xkey;
        sent.type = type;
        sent.display = display;
        sent.window = host;
        sent.root = x11().xDefaultRootWindow (display);
        sent.subwindow = None;
        sent.time = key.time;
        sent.state = key.state;
        sent.keycode = key.keyCode;
        sent.same_screen = True;

        x11().xSendEvent (display, host, True, type == keyPressType ? KeyPressMask : KeyReleaseMask, &event);
    }

    // Whether the window takes part in the WM_TAKE_FOCUS protocol (ICCCM):
    // it then puts the focus where it wants it itself.
    bool takesFocusItself (::Display* display, ::Window window)
    {
        const auto takeFocus = x11().xInternAtom (display, "WM_TAKE_FOCUS", True);
        const auto protocols = readProperty (display, window, "WM_PROTOCOLS", 32).items;

        return takeFocus != 0 && std::find (protocols.begin(), protocols.end(), (unsigned long) takeFocus) != protocols.end();
    }

    // Gives the input focus to the host's top-level window as a window
    // manager does. Set on the top-level window itself, the focus would
    // still send keys to the editor's window while the pointer rests over
    // it (keys go to the window under the pointer when that lies inside the
    // focus window); GTK answers WM_TAKE_FOCUS with a focus window of its
    // own, outside which the pointer always lies.
    void handFocusTo (::Display* display, ::Window host)
    {
        if (! takesFocusItself (display, host))
        {
            x11().xSetInputFocus (display, host, RevertToParent, CurrentTime);
            return;
        }

        XEvent event {};
        auto& message = event.xclient;
        message.type = ClientMessage;
        message.display = display;
        message.window = host;
        message.message_type = x11().xInternAtom (display, "WM_PROTOCOLS", False);
        message.format = 32;
        message.data.l[0] = (long) x11().xInternAtom (display, "WM_TAKE_FOCUS", False);
        message.data.l[1] = CurrentTime;

        x11().xSendEvent (display, host, False, NoEventMask, &event);
    }

    // Sends the key to the host's top-level window, or hands that window the
    // focus when it reads no sent keys. Under the X lock, in a trap.
    bool deliverToHost (::Display* display, ::Window own, const HostKey& key)
    {
        XWindowAttributes attributes {};
        const auto host = viewableHostAbove (display, own, attributes);

        if (host == 0 || key.keyCode == 0)
            return false;

        if (! readsSentKeys (attributes))
        {
            handFocusTo (display, host);
            return true;
        }

        sendKeyEvent (display, host, keyPressType, key);
        sendKeyEvent (display, host, KeyRelease, key);
        return true;
    }

    //==============================================================================
    // The X key press JUCE's peer is handling, as its lookup saw it. Message
    // thread only (JUCE handles X events there).
    struct NotedKey
    {
        XKeyEvent event {};
        ::KeySym keySym = NoSymbol;
        bool hasText = false;
        bool live = false;   // JUCE is handling it still
        bool used = false;   // passed on or refused: a key goes on at most once
        juce::uint32 number = 0;
    };

    NotedKey& notedKey()
    {
        static NotedKey key;
        return key;
    }

    using LookupFunction = decltype (X11Symbols::xLookupString);

    LookupFunction& lookupBefore()
    {
        static LookupFunction lookup = nullptr;
        return lookup;
    }

    int noteKeyLookup (XKeyEvent* event, const char* text, int size, ::KeySym* keySym, XComposeStatus* status)
    {
        const auto length = lookupBefore() (event, text, size, keySym, status);

        if (event != nullptr && event->type == keyPressType && juce::MessageManager::existsAndIsCurrentThread())
        {
            auto& noted = notedKey();
            noted = { *event, keySym != nullptr ? *keySym : NoSymbol, length > 0 && text[0] != 0, true, false, noted.number + 1 };

            // JUCE hands the key to its components within the same event; a
            // key handled after that has no X event of its own.
            juce::MessageManager::callAsync ([number = noted.number]
            {
                if (notedKey().number == number)
                    notedKey().live = false;
            });
        }

        return length;
    }

    // The key press of the window that JUCE is handling, if any.
    NotedKey* handledKeyOf (::Window own)
    {
        auto& noted = notedKey();
        return noted.live && noted.event.window == own ? &noted : nullptr;
    }

    // Whether JUCE 7.0.5's peer makes a KeyPress of a key press
    // (XWindowSystem::handleKeyPressEvent): one with text or a Latin-1 key
    // symbol, or one of the keys it names by their symbol in the first
    // layout group (arrows, page keys, Home, End, Insert, Delete, Tab,
    // Return, Escape, BackSpace and the keypad's), or F1 to F35.
    bool juceMakesKeyPress (::Display* display, const NotedKey& key)
    {
        const auto sym = key.keySym;

        if (key.hasText || ((sym & 0xff00) == 0 && sym >= 8))
            return true;

        const auto shifted = (key.event.state & ShiftMask) != 0 ? 1 : 0;
        auto named = x11().xkbKeycodeToKeysym (display, (::KeyCode) key.event.keycode, 0, shifted);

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

    // A round trip to the X server moves the events that have arrived into
    // Xlib's queue, and JUCE reads its connection only when the connection's
    // socket has data: left there, an event would wait for the next one to
    // arrive (a key press for its release, a release for the next motion).
    void serveQueuedEvents (::Display* display)
    {
        if (x11().xEventsQueued (display, QueuedAlready) <= 0)
            return;

        const auto connection = x11().xConnectionNumber (display);
        juce::MessageManager::callAsync ([connection]
        {
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
        });
    }

    // Makes X requests under the X lock inside an error trap, then hands JUCE
    // the events their round trips queued. When any request failed (a window
    // went away in the middle) the answer is the one given for that.
    template <typename Result, typename Requests>
    Result requestInTrap (::Display* display, Result ifAnyFailed, Requests&& requests)
    {
        const auto result = [&]
        {
            juce::XWindowSystemUtilities::ScopedXLock xLock;
            ErrorTrap trap (display);
            Result answer = requests();
            return trap.anyFailed() ? ifAnyFailed : answer;
        }();

        serveQueuedEvents (display);
        return result;
    }

    ::Display* displayOf (juce::Component& component, ::Window& window)
    {
        auto* peer = component.getPeer();
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();

        if (peer == nullptr || display == nullptr)
            return nullptr;

        window = (::Window) peer->getNativeHandle();
        return display;
    }

    // The window the user works in: the window manager's active window, or
    // without a manager the window with the input focus.
    ::Window windowInUse (::Display* display)
    {
        const auto root = x11().xDefaultRootWindow (display);

        if (const auto active = readProperty (display, root, "_NET_ACTIVE_WINDOW").value())
            return (::Window) active;

        ::Window focused = 0;
        int revertTo = 0;
        x11().xGetInputFocus (display, &focused, &revertTo);
        return focused == PointerRoot || focused == root ? None : focused;
    }

    // The process that owns the window or the nearest window above it that
    // names its process; 0 when none does.
    unsigned long processOf (::Display* display, ::Window window)
    {
        for (auto w = window; w != 0; w = parentOf (display, w))
            if (const auto pid = readProperty (display, w, "_NET_WM_PID").value())
                return pid;

        return 0;
    }

    // Passes the key JUCE is handling on, once; a key that a client sent (the
    // host, sending back what it got from here or forwarding its own) is not.
    bool passOn (::Display* display, ::Window own, NotedKey& key)
    {
        if (std::exchange (key.used, true) || key.event.send_event != False)
            return false;

        return requestInTrap (display, false, [&]
        {
            return deliverToHost (display, own, { key.event.keycode, key.event.state, key.event.time });
        });
    }
} // namespace host_window_link

void HostWindowLink::noteKeyEvents()
{
    using namespace host_window_link;

    // Without a display there are no key events; X11Symbols comes and goes
    // with JUCE's window system, so the lookup is put in place per instance.
    if (juce::XWindowSystem::getInstance()->getDisplay() == nullptr)
        return;

    if (auto* symbols = X11Symbols::getInstanceWithoutCreating(); symbols != nullptr && symbols->xLookupString != &noteKeyLookup)
    {
        lookupBefore() = symbols->xLookupString;
        symbols->xLookupString = &noteKeyLookup;
    }
}

bool HostWindowLink::sendKeyToHost (juce::Component& editor, const juce::KeyPress& key)
{
    using namespace host_window_link;

    ::Window own = 0;
    auto* display = displayOf (editor, own);

    if (display == nullptr)
        return false;

    if (auto* handled = handledKeyOf (own))
        return passOn (display, own, *handled);

    const auto keySym = keySymFor (key);

    if (keySym == NoSymbol)
        return false;

    return requestInTrap (display, false, [&]
    {
        const HostKey rebuilt { x11().xKeysymToKeycode (display, keySym), stateFor (key.getModifiers()) };
        return deliverToHost (display, own, rebuilt);
    });
}

bool HostWindowLink::sendUnmappedKeyToHost (juce::Component& editor)
{
    using namespace host_window_link;

    ::Window own = 0;
    auto* display = displayOf (editor, own);
    auto* handled = display != nullptr ? handledKeyOf (own) : nullptr;

    if (handled == nullptr || handled->used || IsModifierKey (handled->keySym))
        return false;

    // A key whose layout JUCE cannot read tells nothing: it stays here.
    const auto mapped = requestInTrap (display, true, [&] { return juceMakesKeyPress (display, *handled); });

    return ! mapped && passOn (display, own, *handled);
}

bool HostWindowLink::hostReadsSentKeys (juce::Component& editor)
{
    using namespace host_window_link;

    ::Window own = 0;
    auto* display = displayOf (editor, own);

    if (display == nullptr)
        return true;

    return requestInTrap (display, true, [&]
    {
        XWindowAttributes attributes {};
        return viewableHostAbove (display, own, attributes) == 0 || readsSentKeys (attributes);
    });
}

bool HostWindowLink::giveInputFocusToHost (juce::Component& editor)
{
    using namespace host_window_link;

    ::Window own = 0;
    auto* display = displayOf (editor, own);

    if (display == nullptr)
        return false;

    return requestInTrap (display, false, [&]
    {
        XWindowAttributes attributes {};
        const auto host = viewableHostAbove (display, own, attributes);

        if (host == 0)
            return false;

        handFocusTo (display, host);
        return true;
    });
}

bool HostWindowLink::isHostApplicationActive (juce::Component& component)
{
    using namespace host_window_link;

    ::Window own = 0;
    auto* display = displayOf (component, own);

    // A component on no screen tells nothing: no change.
    if (display == nullptr)
        return true;

    // A window that went away in the middle tells nothing: no change.
    return requestInTrap (display, true, [&]
    {
        const auto inUse = windowInUse (display);

        if (inUse == None)
            return false;

        if (outermostOf (display, inUse) == outermostOf (display, own))
            return true;

        const auto process = processOf (display, inUse);
        return process == 0 || process == (unsigned long) ::getpid();
    });
}

void HostWindowLink::updateEmbeddedScreenPosition (juce::Component& component)
{
    using namespace host_window_link;

    ::Window own = 0;
    auto* display = displayOf (component, own);

    if (display == nullptr)
        return;

    const auto parent = requestInTrap (display, (::Window) 0, [&] { return parentOf (display, own); });

    // JUCE's own measurement of a window with a parent stores the parent's
    // place on the screen as the one for every embedded window.
    if (parent != 0)
    {
        juce::XWindowSystem::getInstance()->getWindowBounds (own, parent);
        serveQueuedEvents (display);
    }
}

juce::ComponentPeer* HostWindowLink::peerUnderPointer()
{
    using namespace host_window_link;

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr)
        return nullptr;

    // The windows from the root down to the deepest one under the pointer.
    const auto chain = requestInTrap (display, std::vector<::Window>(), [&]
    {
        std::vector<::Window> windows;
        auto window = x11().xDefaultRootWindow (display);

        for (int depth = 0; depth < 64 && window != 0; ++depth)
        {
            ::Window rootReturn = 0, child = 0;
            int rootX = 0, rootY = 0, x = 0, y = 0;
            unsigned int mask = 0;

            if (! x11().xQueryPointer (display, window, &rootReturn, &child, &rootX, &rootY, &x, &y, &mask))
                break;

            windows.push_back (window);
            window = child;
        }

        return windows;
    });

    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            if (std::find (chain.begin(), chain.end(), (::Window) peer->getNativeHandle()) != chain.end())
                return peer;

    return nullptr;
}

#else

void HostWindowLink::noteKeyEvents() {}

bool HostWindowLink::sendKeyToHost (juce::Component&, const juce::KeyPress&)
{
    return false;
}

bool HostWindowLink::sendUnmappedKeyToHost (juce::Component&)
{
    return false;
}

bool HostWindowLink::hostReadsSentKeys (juce::Component&)
{
    return true;
}

bool HostWindowLink::giveInputFocusToHost (juce::Component&)
{
    return false;
}

bool HostWindowLink::isHostApplicationActive (juce::Component&)
{
    return juce::Process::isForegroundProcess();
}

void HostWindowLink::updateEmbeddedScreenPosition (juce::Component&) {}

juce::ComponentPeer* HostWindowLink::peerUnderPointer()
{
    return nullptr;
}

#endif

} // namespace lm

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
    // there at all, and its value when it is one 32-bit item (a window id, a
    // process id), else 0.
    struct Property
    {
        bool present = false;
        unsigned long value = 0;
    };

    Property readProperty (::Display* display, ::Window window, const char* name)
    {
        const auto atom = x11().xInternAtom (display, name, True);

        if (atom == 0)
            return {};

        ::Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        Property property;

        if (x11().xGetWindowProperty (display, window, atom, 0, 1, False, AnyPropertyType,
                                      &type, &format, &count, &remaining, &data) == Success)
        {
            property.present = type != 0;

            if (data != nullptr && format == 32 && count == 1)
                property.value = *reinterpret_cast<unsigned long*> (data);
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

    bool isViewable (::Display* display, ::Window window)
    {
        XWindowAttributes attributes {};
        return x11().xGetWindowAttributes (display, window, &attributes) != 0
            && attributes.map_state == IsViewable;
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

    void sendKeyEvent (::Display* display, ::Window host, int type, ::KeyCode keyCode, unsigned int state)
    {
        XEvent event {};
        auto& key = event.xkey;
        key.type = type;
        key.display = display;
        key.window = host;
        key.root = x11().xDefaultRootWindow (display);
        key.subwindow = None;
        key.time = CurrentTime;
        key.state = state;
        key.keycode = keyCode;
        key.same_screen = True;

        x11().xSendEvent (display, host, True, type == keyPressType ? KeyPressMask : KeyReleaseMask, &event);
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

        if (const auto active = readProperty (display, root, "_NET_ACTIVE_WINDOW").value)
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
            if (const auto pid = readProperty (display, w, "_NET_WM_PID").value)
                return pid;

        return 0;
    }
} // namespace host_window_link

bool HostWindowLink::sendKeyToHost (juce::Component& editor, const juce::KeyPress& key)
{
    using namespace host_window_link;

    const auto keySym = keySymFor (key);
    ::Window own = 0;
    auto* display = displayOf (editor, own);

    if (display == nullptr || keySym == NoSymbol)
        return false;

    const auto sent = [&]
    {
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        ErrorTrap trap (display);

        const auto host = hostTopLevelAbove (display, own);

        if (host == 0 || ! isViewable (display, host))
            return false;

        const auto keyCode = x11().xKeysymToKeycode (display, keySym);

        if (keyCode == 0)
            return false;

        const auto state = stateFor (key.getModifiers());
        sendKeyEvent (display, host, keyPressType, keyCode, state);
        sendKeyEvent (display, host, KeyRelease, keyCode, state);
        return ! trap.anyFailed();
    }();

    serveQueuedEvents (display);
    return sent;
}

bool HostWindowLink::isHostApplicationActive (juce::Component& component)
{
    using namespace host_window_link;

    ::Window own = 0;
    auto* display = displayOf (component, own);

    // A component on no screen tells nothing: no change.
    if (display == nullptr)
        return true;

    const auto active = [&]
    {
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        ErrorTrap trap (display);

        const auto inUse = windowInUse (display);
        const auto sameWindow = inUse != None && outermostOf (display, inUse) == outermostOf (display, own);
        const auto process = inUse != None && ! sameWindow ? processOf (display, inUse) : 0;

        // A window that went away in the middle tells nothing: no change.
        if (trap.anyFailed())
            return true;

        if (inUse == None)
            return false;

        return sameWindow || process == 0 || process == (unsigned long) ::getpid();
    }();

    serveQueuedEvents (display);
    return active;
}

void HostWindowLink::updateEmbeddedScreenPosition (juce::Component& component)
{
    using namespace host_window_link;

    ::Window own = 0;
    auto* display = displayOf (component, own);

    if (display == nullptr)
        return;

    const auto parent = [&]
    {
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        ErrorTrap trap (display);
        const auto p = parentOf (display, own);
        return trap.anyFailed() ? (::Window) 0 : p;
    }();

    // JUCE's own measurement of a window with a parent stores the parent's
    // place on the screen as the one for every embedded window.
    if (parent != 0)
        juce::XWindowSystem::getInstance()->getWindowBounds (own, parent);

    serveQueuedEvents (display);
}

juce::ComponentPeer* HostWindowLink::peerUnderPointer()
{
    using namespace host_window_link;

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr)
        return nullptr;

    // The windows from the root down to the deepest one under the pointer.
    std::vector<::Window> chain;

    {
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        ErrorTrap trap (display);
        auto window = x11().xDefaultRootWindow (display);

        for (int depth = 0; depth < 64 && window != 0; ++depth)
        {
            ::Window rootReturn = 0, child = 0;
            int rootX = 0, rootY = 0, x = 0, y = 0;
            unsigned int mask = 0;

            if (! x11().xQueryPointer (display, window, &rootReturn, &child, &rootX, &rootY, &x, &y, &mask))
                break;

            chain.push_back (window);
            window = child;
        }

        if (trap.anyFailed())
            chain.clear();
    }

    serveQueuedEvents (display);

    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            if (std::find (chain.begin(), chain.end(), (::Window) peer->getNativeHandle()) != chain.end())
                return peer;

    return nullptr;
}

#else

bool HostWindowLink::sendKeyToHost (juce::Component&, const juce::KeyPress&)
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

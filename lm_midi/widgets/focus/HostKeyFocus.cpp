#if defined (__linux__) || defined (__FreeBSD__)
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "HostKeyFocus.h"

namespace lm
{

#if JUCE_LINUX || JUCE_BSD

namespace host_key_focus
{
    using juce::X11Symbols;

    // The window's parent, or 0 at the root (or for a window that is gone).
    ::Window parentOf (::Display* display, ::Window window)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int numChildren = 0;

        if (X11Symbols::getInstance()->xQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
            return 0;

        if (children != nullptr)
            X11Symbols::getInstance()->xFree (children);

        return parent == root ? 0 : parent;
    }

    bool isSameOrInside (::Display* display, ::Window window, ::Window ancestor)
    {
        for (auto w = window; w != 0; w = parentOf (display, w))
            if (w == ancestor)
                return true;

        return false;
    }

    // A window manager marks each application's top-level window with
    // WM_STATE (ICCCM); below a manager's frame that is the window whose
    // application takes the keys.
    bool isApplicationTopLevel (::Display* display, ::Window window)
    {
        const auto wmState = X11Symbols::getInstance()->xInternAtom (display, "WM_STATE", True);

        if (wmState == 0)
            return false;

        ::Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;

        const auto status = X11Symbols::getInstance()->xGetWindowProperty (display, window, wmState, 0, 1, False,
                                                                           AnyPropertyType, &type, &format, &count,
                                                                           &remaining, &data);
        if (data != nullptr)
            X11Symbols::getInstance()->xFree (data);

        return status == Success && type != 0;
    }

    // The host's window that should have the keys: the application's
    // top-level window above the plug-in's, or without a window manager the
    // outermost one. 0 when the plug-in's window is a top-level window itself.
    ::Window hostWindowAbove (::Display* display, ::Window own)
    {
        ::Window outermost = 0;

        for (auto w = parentOf (display, own); w != 0; w = parentOf (display, w))
        {
            if (isApplicationTopLevel (display, w))
                return w;

            outermost = w;
        }

        return outermost;
    }

    void listenToKeys (::Display* display, ::Window window, bool listen)
    {
        XWindowAttributes attributes;

        if (X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) == 0)
            return;

        const long keys = KeyPressMask | KeyReleaseMask;
        const auto mask = listen ? (attributes.your_event_mask | keys) : (attributes.your_event_mask & ~keys);

        if (mask != attributes.your_event_mask)
            X11Symbols::getInstance()->xSelectInput (display, window, mask);
    }

    ::Display* displayOf (juce::Component& editor, ::Window& own)
    {
        auto* peer = editor.getPeer();
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();

        if (peer == nullptr || display == nullptr)
            return nullptr;

        own = (::Window) peer->getNativeHandle();
        return display;
    }

    // Runs act (display, own window, host window) under the X lock when the
    // editor's window sits inside a host's; does nothing otherwise.
    template <typename Act>
    void inHostedWindow (juce::Component& editor, Act&& act)
    {
        ::Window own = 0;
        auto* display = displayOf (editor, own);

        if (display == nullptr)
            return;

        juce::XWindowSystemUtilities::ScopedXLock xLock;
        const auto host = hostWindowAbove (display, own);

        if (host != 0)
            act (display, own, host);

        X11Symbols::getInstance()->xFlush (display);
    }
} // namespace host_key_focus

void HostKeyFocus::returnToHost (juce::Component& editor)
{
    using namespace host_key_focus;

    inHostedWindow (editor, [&editor] (::Display* display, ::Window own, ::Window host)
    {
        // The peer gives its last focused component the focus again whenever its
        // window gets the X focus back, which would take it from a text field
        // that a click is just opening.
        if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
            if (editor.isParentOf (focused))
                focused->giveAwayKeyboardFocus();

        listenToKeys (display, own, false);

        ::Window focused = 0;
        int revertTo = 0;
        X11Symbols::getInstance()->xGetInputFocus (display, &focused, &revertTo);

        // A pop-up menu took the focus for its click and gave it to the root when
        // it closed.
        const auto root = X11Symbols::getInstance()->xDefaultRootWindow (display);
        const auto focusIsLoose = focused == None || focused == PointerRoot || focused == root;

        if (focusIsLoose || isSameOrInside (display, focused, own))
            X11Symbols::getInstance()->xSetInputFocus (display, host, RevertToParent, CurrentTime);
    });
}

void HostKeyFocus::takeFromHost (juce::Component& editor)
{
    using namespace host_key_focus;

    inHostedWindow (editor, [] (::Display* display, ::Window own, ::Window)
    {
        listenToKeys (display, own, true);
    });
}

#else

void HostKeyFocus::returnToHost (juce::Component&)
{
}

void HostKeyFocus::takeFromHost (juce::Component&)
{
}

#endif

} // namespace lm

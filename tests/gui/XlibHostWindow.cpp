/*
 * Creates and runs a host window on an X connection of its own: a top-level window whose upper
 * strip shows the host's background and whose inner child window, below the strip, takes an
 * embedded editor. Nothing is read from the server until the owner calls processEvents; handle
 * then records key events in a list guarded by a mutex, which keys() lets other threads copy.
 * Clicks move the focus to the top-level. Each change of the window ends in settle, so the server
 * has carried it out and its events are read before the call returns. The habits choose key
 * selection, a focus window, a press grab and forwarding, and putInFrame plays a window manager's
 * frame.
 */
#include "XlibHostWindow.h"

#include "XlibDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace gui_support
{

namespace
{
    // The top-level's mask: keys, buttons, focus changes, structure changes and exposures.
    constexpr long hostEvents = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask
                              | FocusChangeMask | StructureNotifyMask | ExposureMask;
}

XlibHostWindow::XlibHostWindow (int x, int y, int width, int height, int stripHeight, Habits habitsToUse)
    : habits (habitsToUse)
{
    // When the display cannot open, display stays null and window 0, so every later method returns
    // early.
    auto* d = XOpenDisplay (nullptr);

    if (d == nullptr)
        return;

    display = d;
    left = x;
    top = y;

    XSetWindowAttributes attributes {};
    attributes.background_pixel = background;
    // Without readsCoreKeys the key masks are dropped; keys then reach no window here that selects
    // them, and none are recorded.
    attributes.event_mask = habits.readsCoreKeys ? hostEvents : hostEvents & ~(KeyPressMask | KeyReleaseMask);
    // The window holds the strip above the editor: a strip of 32 and an editor of 543 give 575.
    const auto fullHeight = stripHeight + height;

    window = XCreateWindow (d, DefaultRootWindow (d), x, y, (unsigned int) width, (unsigned int) fullHeight, 0,
                            CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    XStoreName (d, window, "Xlib test host");

    // Where the host asked for it: a window manager would read this, and
    // without one the window stays where it was created.
    XSizeHints hints {};
    hints.flags = USPosition | USSize;
    hints.x = x;
    hints.y = y;
    hints.width = width;
    hints.height = fullHeight;
    XSetWMNormalHints (d, window, &hints);

    // Keys pass up from the inner window to the top-level one, which records
    // them; its own clicks take the focus as the top-level's do.
    attributes.event_mask = ButtonPressMask | ButtonReleaseMask;
    // The inner window reuses the background colour, so any part the editor leaves uncovered shows
    // the host's colour.
    inner = XCreateWindow (d, window, 0, stripHeight, (unsigned int) width, (unsigned int) height, 0,
                           CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    XMapWindow (d, inner);

    if (habits.hasFocusWindow)
    {
        // An input-only window of 1×1 at (-1, -1), outside the visible area, which takes the focus
        // on WM_TAKE_FOCUS.
        focusWindow = XCreateWindow (d, window, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
        XMapWindow (d, focusWindow);

        // Format-32 properties are passed to Xlib as an array of long, whatever its width.
        long named = (long) focusWindow;
        XChangeProperty (d, window, XInternAtom (d, "_NET_WM_USER_TIME_WINDOW", False), XA_WINDOW, 32, PropModeReplace,
                         reinterpret_cast<unsigned char*> (&named), 1);

        // With this protocol a window manager sends a ClientMessage rather than setting the focus
        // itself; handle answers it.
        Atom takeFocus = XInternAtom (d, "WM_TAKE_FOCUS", False);
        XSetWMProtocols (d, window, &takeFocus, 1);
    }

    // Every press inside the window comes here first, with the pointer held
    // until it is passed on, as a window manager's click-to-focus grab does.
    if (habits.takesFocusAtEveryPress)
        XGrabButton (d, AnyButton, AnyModifier, window, False, ButtonPressMask | ButtonReleaseMask,
                     GrabModeSync, GrabModeAsync, None, None);

    // The window is mapped and raised at once, and its first events are read before the
    // constructor returns.
    show();
}

XlibHostWindow::~XlibHostWindow()
{
    // Destroys the windows first, since destroy needs the display still open.
    destroy();

    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

void XlibHostWindow::show()
{
    if (window == 0)
        return;

    XMapRaised (asDisplay (display), window);
    // Has effect only once putInFrame has made a frame.
    markActive (true);
    settle();
}

void XlibHostWindow::hide()
{
    if (window == 0)
        return;

    XUnmapWindow (asDisplay (display), window);
    markActive (false);
    settle();
}

void XlibHostWindow::move (int x, int y)
{
    if (window == 0)
        return;

    XMoveWindow (asDisplay (display), window, x, y);
    settle();
}

void XlibHostWindow::destroy()
{
    if (window == 0)
        return;

    // Clears only this window's own active mark, before its id is lost.
    markActive (false);
    // With a frame, destroying it also destroys the top-level, the inner window, the focus window
    // and any editor window inside them.
    XDestroyWindow (asDisplay (display), frame != 0 ? frame : window);
    // Zeroed ids make later calls return early and make handle ignore late events for the old
    // windows.
    window = inner = frame = focusWindow = 0;
    settle();
}

void XlibHostWindow::settle()
{
    // Waits until the server has handled every request sent, keeping the events, which
    // processEvents then reads.
    XSync (asDisplay (display), False);
    processEvents();
}

void XlibHostWindow::processEvents()
{
    if (display == nullptr)
        return;

    auto* d = asDisplay (display);

    // Reads until the queue is empty; events for windows other than these two are taken off the
    // queue and dropped.
    while (XPending (d) > 0)
    {
        XEvent event;
        XNextEvent (d, &event);
        handle (&event);
    }
}

void XlibHostWindow::handle (void* e)
{
    auto& event = *static_cast<XEvent*> (e);

    // Only the top-level and the inner window are served; events for the frame or the focus window
    // are ignored.
    if (window == 0 || (event.xany.window != window && event.xany.window != inner))
        return;

    switch (event.type)
    {
        // Buttons 1 to 3 take the focus, while 4 and 5 (scrolls) do not; the press's own time
        // stamp orders the focus request against earlier ones. With the synchronous press grab the
        // pointer stays frozen until this press is read and replayed below.
        case ButtonPress:
            // A host's window takes the keyboard when clicked (not scrolled), as GTK's do.
            if (event.xbutton.button <= Button3)
            {
                XSetInputFocus (asDisplay (display), window, RevertToParent, event.xbutton.time);
                markActive (true);
            }

            // A press the grab held goes on to the window under the pointer,
            // the plug-in's included (a no-op for any other press).
            if (habits.takesFocusAtEveryPress)
                XAllowEvents (asDisplay (display), ReplayPointer, event.xbutton.time);

            // Sends the focus request and the replay now, not at the next request, so the frozen
            // pointer is released.
            XFlush (asDisplay (display));
            break;

        case ClientMessage:
        {
            auto* d = asDisplay (display);
            const auto& message = event.xclient;

            // Only a WM_PROTOCOLS message of format 32 whose first word is WM_TAKE_FOCUS counts;
            // its second word carries the time stamp used for the focus change.
            if (focusWindow != 0 && message.message_type == XInternAtom (d, "WM_PROTOCOLS", False)
                 && message.format == 32 && (Atom) message.data.l[0] == XInternAtom (d, "WM_TAKE_FOCUS", False))
            {
                ++takeFocusCount;
                XSetInputFocus (d, focusWindow, RevertToParent, (Time) message.data.l[1]);
                XFlush (d);
            }

            break;
        }

        case KeyPress:
        case KeyRelease:
        {
            KeySym keySym = NoSymbol;
            char text[8];
            // Turns the keycode and modifier state into a keysym; the text is not used, and keySym
            // stays NoSymbol when the key has none.
            XLookupString (&event.xkey, text, (int) sizeof (text), &keySym, nullptr);

            {
                // The lock is needed because keys() copies this list from other threads.
                const std::lock_guard<std::mutex> lock (keysLock);
                // A key is marked synthetic when XSendEvent delivered it, as forward and other
                // clients do.
                received.push_back ({ (unsigned long) keySym, event.type == KeyPress, event.xkey.send_event != False,
                                      event.xkey.keycode, event.xkey.state, event.xkey.window });
            }

            // With forwarding on, a copy goes on to the editor's window after it is recorded.
            if (forwarding)
                forward (&event);

            break;
        }

        default:
            break;
    }
}

bool XlibHostWindow::hasInputFocus()
{
    if (window == 0)
        return false;

    Window focused = 0;
    int revertTo = 0;
    // True only when the focus is the top-level itself; a focus on the inner or the focus window
    // counts as false.
    XGetInputFocus (asDisplay (display), &focused, &revertTo);
    return focused == window;
}

void XlibHostWindow::takeInputFocus()
{
    if (window == 0)
        return;

    // Uses CurrentTime, so the request is not ordered against any event's time; XSync below
    // applies it before return.
    XSetInputFocus (asDisplay (display), window, RevertToParent, CurrentTime);
    markActive (true);
    XSync (asDisplay (display), False);
}

void XlibHostWindow::setProcessId (unsigned long pid)
{
    if (window == 0)
        return;

    // Sets the _NET_WM_PID property, a CARDINAL of format 32, on the top-level.
    const auto atom = XInternAtom (asDisplay (display), "_NET_WM_PID", False);
    long value = (long) pid;
    XChangeProperty (asDisplay (display), window, atom, XA_CARDINAL, 32, PropModeReplace,
                     reinterpret_cast<unsigned char*> (&value), 1);
    XSync (asDisplay (display), False);
}

int XlibHostWindow::numChildWindows()
{
    if (inner == 0)
        return 0;

    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    // XQueryTree returns 0 on failure; the child list it returns must be freed with XFree.
    if (XQueryTree (asDisplay (display), inner, &root, &parent, &children, &count) == 0)
        return 0;

    if (children != nullptr)
        XFree (children);

    // Counts direct children of the inner window only: the editor's window while it is open.
    return (int) count;
}

bool XlibHostWindow::childSize (int& width, int& height)
{
    if (inner == 0)
        return false;

    auto* d = asDisplay (display);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (d, inner, &root, &parent, &children, &count) == 0)
        return false;

    bool found = false;

    if (count > 0)
    {
        XWindowAttributes attributes {};

        // Reads the first child in the stacking order XQueryTree gives, bottom-most first; width
        // and height stay unchanged when this returns false.
        if (XGetWindowAttributes (d, children[0], &attributes) != 0)
        {
            width = attributes.width;
            height = attributes.height;
            found = true;
        }
    }

    if (children != nullptr)
        XFree (children);

    return found;
}

std::vector<XlibHostWindow::Key> XlibHostWindow::keys() const
{
    const std::lock_guard<std::mutex> lock (keysLock);
    return received;
}

void XlibHostWindow::putInFrame (int titleHeight)
{
    // Frames a window once; without a window, or once framed, it does nothing.
    if (window == 0 || frame != 0)
        return;

    auto* d = asDisplay (display);
    XWindowAttributes attributes {};
    XGetWindowAttributes (d, window, &attributes);

    XSetWindowAttributes frameAttributes {};
    frameAttributes.background_pixel = 0x404040;
    // The frame sits a title's height above the window's creation place: a top of 40 and a title
    // of 20 put it at 20, 20 taller than the window.
    frame = XCreateWindow (d, DefaultRootWindow (d), left, top - titleHeight, (unsigned int) attributes.width,
                           (unsigned int) (attributes.height + titleHeight), 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWBackPixel, &frameAttributes);

    // A manager marks the windows it manages as shown (NormalState, no icon).
    const auto wmState = XInternAtom (d, "WM_STATE", False);
    long state[] = { NormalState, None };
    XChangeProperty (d, window, wmState, wmState, 32, PropModeReplace, reinterpret_cast<unsigned char*> (state), 2);

    // Reparented at (0, titleHeight), the window keeps its place on the screen inside the frame.
    XReparentWindow (d, window, frame, 0, titleHeight);
    XMapWindow (d, frame);
    markActive (true);
    settle();
}

void XlibHostWindow::markActive (bool active)
{
    if (frame == 0)
        return;

    auto* d = asDisplay (display);
    const auto root = DefaultRootWindow (d);
    const auto atom = XInternAtom (d, "_NET_ACTIVE_WINDOW", False);

    if (active)
    {
        long value = (long) window;
        // The root's active-window property names the top-level, not the frame.
        XChangeProperty (d, root, atom, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*> (&value), 1);
        return;
    }

    // Only its own mark: another window may be the active one by now.
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;

    // Deletes the property only when it still names this window.
    if (XGetWindowProperty (d, root, atom, 0, 1, False, XA_WINDOW, &type, &format, &count, &remaining, &data) == Success
         && data != nullptr && count == 1 && *reinterpret_cast<unsigned long*> (data) == window)
        XDeleteProperty (d, root, atom);

    if (data != nullptr)
        XFree (data);
}

// Moves the first child inside the inner window and returns whether there was one; it settles in
// either case.
bool XlibHostWindow::moveEditorWindow (int x, int y)
{
    if (inner == 0)
        return false;

    auto* d = asDisplay (display);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (d, inner, &root, &parent, &children, &count) == 0)
        return false;

    if (count > 0)
        XMoveWindow (d, children[0], x, y);

    if (children != nullptr)
        XFree (children);

    settle();
    return count > 0;
}

void XlibHostWindow::moveInnerWindow (int x, int y)
{
    if (inner == 0)
        return;

    XMoveWindow (asDisplay (display), inner, x, y);
    settle();
}

void XlibHostWindow::makeXError()
{
    if (display == nullptr)
        return;

    auto* d = asDisplay (display);
    // Mapping an id already destroyed makes the server report a BadWindow error, which XSync
    // brings back now.
    const auto gone = XCreateSimpleWindow (d, DefaultRootWindow (d), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow (d, gone);
    XMapWindow (d, gone);
    XSync (d, False);
}

void XlibHostWindow::forward (void* e)
{
    auto* d = asDisplay (display);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (d, inner, &root, &parent, &children, &count) == 0)
        return;

    if (count > 0)
    {
        // The copy is addressed to the editor's window with no subwindow; XSendEvent sends it only
        // to that window, chosen by its press or release mask, and it arrives marked as sent.
        auto event = *static_cast<XEvent*> (e);
        event.xkey.window = children[0];
        event.xkey.subwindow = None;
        XSendEvent (d, children[0], False, event.type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
        XFlush (d);
    }

    if (children != nullptr)
        XFree (children);
}

} // namespace gui_support

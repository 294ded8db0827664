#pragma once

#include <mutex>
#include <vector>

namespace gui_support
{

// How real hosts' windows differ.
struct XlibHostHabits
{
    // Takes the X input focus for its top-level window at every press inside
    // it, also in the plug-in's window, before the press goes on there: what
    // Qt hosts under a click-to-focus window manager show (the manager
    // focuses the host's window, the host keeps it).
    bool takesFocusAtEveryPress = false;

    // How often the host idles its plug-in windows (effEditIdle): Ardour
    // every 30 ms or so, Qtractor every 67 ms. The plug-in reads its X
    // events and runs its timers only then.
    int idleIntervalMilliseconds = 30;

    // Listens for core key events on its top-level window, as GTK 2 and Qt
    // hosts do. A GTK 3 host reads keys through XInput 2 and listens for
    // none: a key sent to it reaches nobody, and the plug-in hands it the
    // input focus instead. Such a window records no keys.
    bool readsCoreKeys = true;

    // Keeps a focus window of its own, as GTK 3's top-level windows do: a
    // window of one pixel inside the top-level one, mapped at -1,-1 (outside
    // its area, where the pointer never is), which the top-level window names
    // as its _NET_WM_USER_TIME_WINDOW. The top-level window takes part in
    // WM_TAKE_FOCUS and answers the message, when it reads its events, by
    // putting the input focus on that window with the message's time.
    bool hasFocusWindow = false;
};

// A host's top-level window for a plug-in's editor, written with Xlib alone,
// as a GTK host's is: it knows nothing of JUCE, has a display connection of
// its own, and behaves as such a host window does without a window manager
// (the tests' Xvfb runs none). A strip of the host's own runs along its top
// (a host's toolbar); below it, an inner window of the editor's size holds
// the plug-in's editor, as the socket of a GTK host does.
//
// It listens to keys, buttons, focus and structure events. A click on its
// own area (the strip, or the inner window where no plug-in window covers
// it) takes the X input focus for the top-level window, and it records every
// key event that reaches it (keys the inner window gets pass up to it).
//
// Every call but keys() comes from one thread (the host's GUI thread), as
// Xlib wants of a connection; keys() may be read from any thread.
class XlibHostWindow
{
public:
    struct Key
    {
        unsigned long keySym = 0; // with the modifiers applied (shift gives 'A')
        bool pressed = false;     // false for a release
        bool synthetic = false;   // sent by a client (XSendEvent), not by the server
        unsigned int keyCode = 0; // the key as pressed: its code,
        unsigned int state = 0;   // and the modifiers, locks and layout group (X's state)
        unsigned long window = 0; // the window the event names
    };

    using Habits = XlibHostHabits;

    // Its own colour (0xRRGGBB), so that a picture shows where a plug-in
    // did not draw.
    static constexpr unsigned long background = 0x2050a0;

    // Opens the display, and a window at that place on the screen, shown,
    // whose inner window has that size below a strip of that height;
    // isOpen() is false when there is no display.
    XlibHostWindow (int x, int y, int width, int height, int stripHeight, Habits habits = {});
    ~XlibHostWindow();

    XlibHostWindow (const XlibHostWindow&) = delete;
    XlibHostWindow& operator= (const XlibHostWindow&) = delete;

    bool isOpen() const noexcept { return window != 0; }

    // The X window id a plug-in's editor opens in: the inner window (0 once
    // destroyed).
    unsigned long editorParentId() const noexcept { return inner; }

    // The top-level window's id (0 once destroyed).
    unsigned long windowId() const noexcept { return window; }

    // Maps or unmaps the window, as a host hides a plug-in's window; waits
    // until the server has done it.
    void show();
    void hide();

    // Moves the window to that place on the screen, with what is inside;
    // waits until the server has done it.
    void move (int x, int y);

    // Destroys the window, and with it whatever is inside; the display stays
    // open until the object goes.
    void destroy();

    // Reads every event the server has sent so far, and acts on it.
    void processEvents();

    // True when the top-level window itself holds the X input focus.
    bool hasInputFocus();

    // Takes the X input focus, as a window manager gives it to a window the
    // user turns to.
    void takeInputFocus();

    // Marks the window as one of that process's (_NET_WM_PID), as toolkits do.
    void setProcessId (unsigned long pid);

    // Its focus window (Habits::hasFocusWindow); 0 without one.
    unsigned long focusWindowId() const noexcept { return focusWindow; }

    // The WM_TAKE_FOCUS messages it read so far (with a focus window).
    int takeFocusMessages() const noexcept { return takeFocusCount; }

    // Windows inside the inner window (a plug-in's editor window, once opened).
    int numChildWindows();

    // The size of the inner window's first child; false when it has none.
    bool childSize (int& width, int& height);

    // Every key event it received, in order.
    std::vector<Key> keys() const;

    // Puts the top-level window into a frame window, as a reparenting window
    // manager does with a window it manages: the frame becomes the outermost
    // window, with a title bar of that height above the host's window, which
    // keeps its place on the screen and is marked with WM_STATE. The window
    // becomes the active one (_NET_ACTIVE_WINDOW on the root), as it does
    // from then on whenever it takes the input focus or is shown; hidden or
    // destroyed, it takes the mark away.
    void putInFrame (int titleHeight = 20);

    // The frame's id; 0 without one.
    unsigned long frameId() const noexcept { return frame; }

    // Moves the plug-in's editor window (the inner window's first child) to
    // that place inside the inner window, as a host laying its window out
    // again does; waits until the server has done it. False without one.
    bool moveEditorWindow (int x, int y);

    // Moves the inner window (the plug-in's editor with it) to that place in
    // the top-level window, as a host laying its window out again does: no
    // event reaches the editor's window. Waits until the server has done it.
    void moveInnerWindow (int x, int y);

    // Makes a request that fails (maps a window it destroyed) on its own
    // connection and waits for the answer: the process's X error handler
    // hears of it, as a host's own mistake.
    void makeXError();

    // Sends every key event it receives (sent ones too) on to the window of
    // the plug-in's editor, the inner window's first child, as a host that
    // forwards its keys to a plug-in does.
    void forwardKeysToEditor (bool shouldForward) { forwarding = shouldForward; }

private:
    // Waits until the server has done what was asked, then reads its events.
    void settle();

    void handle (void* event);
    void forward (void* event);
    void markActive (bool active);

    void* display = nullptr;
    unsigned long window = 0, inner = 0, frame = 0, focusWindow = 0;
    int takeFocusCount = 0;
    int left = 0, top = 0;
    bool forwarding = false;
    Habits habits;

    mutable std::mutex keysLock;
    std::vector<Key> received;
};

} // namespace gui_support

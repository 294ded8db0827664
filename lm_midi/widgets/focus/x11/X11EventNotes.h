#pragma once

// Included only by the X11 layer's own translation units (see XcbRequests.h).
#include "XcbRequests.h"

#include <functional>
#include <vector>

namespace lm
{

// What the X events JUCE reads tell the plug-in's X11 layer, noted as JUCE
// reads them (through hooks in JUCE's table of X functions), with no request
// of its own:
//
// - The key press JUCE's peer is handling: its key code and state, so that a
//   key goes on to the host as it was pressed, and whether JUCE makes a
//   KeyPress of it.
// - Where each embedded window of the process lies on the screen. Every X
//   pointer and key event carries the pointer's place both in the event's
//   window and on the screen, which gives that window's place exactly. JUCE
//   keeps one screen position for all embedded windows of the process,
//   measured from whichever window it looked at last and not told when a host
//   moves its window; pop-up menus compare the real pointer with it 20 times a
//   second. So before JUCE handles an event of an embedded window, its
//   position is made that window's, and after JUCE handled any event it is
//   made the window's that holds the pointer again (JUCE measures whatever
//   window an event concerns).
// - Which window holds the pointer: the window of the last pointer event,
//   until the pointer leaves it.
// - Where the pointer lies for a pop-up (a menu or a list: JUCE's modal
//   component) open in one embedded window while the pointer is in another
//   or outside. JUCE converts the pointer through its one screen position, so
//   the pop-up would take the pointer over the same spot of any other window
//   for the pointer over itself, light and run its items and swallow the
//   press meant for that window. The answer of each query of the pointer is
//   put into the pop-up window's frame, given the position as it is then;
//   each pointer event of another embedded window but a press is moved to
//   where it lies from the pop-up's window (JUCE hands it to that window,
//   in front of its order); and a press in another embedded window that JUCE
//   has not read yet is left out of the answer: its own event closes the
//   pop-up and reaches what it lands on there. No request of its own.
// - Whether JUCE is reading its events: from the event it read until it asks
//   Xlib for the queued events again, which it does before it reads the
//   socket, the events a round trip queued meanwhile need no handing over
//   (XcbRequests is told).
// - Whether the input focus left an embedded window (its last focus event
//   said so): a link then need not ask the server before declining to hand
//   the focus on.
// - When a host's top-level window holding an embedded window moved or was
//   put into a frame (JUCE watches the root window's children): the place
//   noted for that window is stale until measured again (topLevelChanged).
// - JUCE asks the X server where the pointer is on the screen whenever a
//   pop-up menu's timer looks (20 times a second) or it wants the real button
//   state. While the pointer is in an embedded window, the same single request
//   is asked of that window instead, through XCB (a window that went away
//   answers with an error to the caller, and JUCE's own request is made
//   then): the answer carries the pointer's place in the window too, and so
//   the window's place, which is noted before JUCE converts the pointer's
//   place with it. Nothing else tells the plug-in that a host moved the
//   window inside its own (a host laying its window out again).
//
// One per process, shared by the links; the hooks go in with it and come out
// with it, JUCE's own functions put back when the hooks are still the ones in
// place. Message thread only (JUCE reads its events there).
class X11EventNotes
{
public:
    // Asks the pointer's place through the requests (which outlive the notes).
    X11EventNotes (::Display* juceDisplay, XcbRequests& requests);
    ~X11EventNotes();

    X11EventNotes (const X11EventNotes&) = delete;
    X11EventNotes& operator= (const X11EventNotes&) = delete;

    // The X key press JUCE's peer is handling, as its lookup saw it.
    struct Key
    {
        XKeyEvent event {};
        ::KeySym keySym = NoSymbol;
        bool makesKeyPress = false; // JUCE passes it to its components as a KeyPress
        bool live = false;          // JUCE is handling it still
        bool used = false;          // passed on or refused: a key goes on at most once
        juce::uint32 number = 0;
        bool handled = false;       // JUCE has handled it (reported through keyPressHandled)
    };

    // The key press of that window JUCE is handling, if any.
    Key* handledKeyOf (::Window window);

    // The window the pointer is in, as the last pointer event told; 0 once it
    // left the windows of the process.
    ::Window pointerWindow() const noexcept { return pointer; }

    // An embedded window of a link, the outermost window above it (whose
    // moves JUCE hears of), and, when measured, where its parent lies on the
    // screen (in physical pixels, as X counts).
    void noteEmbedded (::Window window, ::Window outermost);
    void noteParentPosition (::Window window, juce::Point<int> parentOnScreen);
    void forget (::Window window);

    // Whether the place of the window's parent is known and current.
    bool knowsPlaceOf (::Window window) const;

    // Whether the last focus event of the window told that the input focus
    // left it and the windows inside it; false when none did, or it came back.
    bool focusLeft (::Window window) const;

    // Called a message after a top-level window holding an embedded window
    // moved or changed its parent, with the embedded windows concerned.
    std::function<void (const std::vector<::Window>&)> topLevelChanged;

    // Called once JUCE has handled a key press, with its window: after the
    // press's own handling, before JUCE reads the next X event.
    std::function<void (::Window)> keyPressHandled;

private:
    struct Embedded
    {
        ::Window window = 0, outermost = 0;
        bool known = false;
        juce::Point<int> parentOnScreen;
        bool focusAway = false;
    };

    static int nextEvent (::Display*, XEvent*);
    static int pending (::Display*);
    static int lookupString (XKeyEvent*, const char*, int, ::KeySym*, XComposeStatus*);
    static Bool queryPointer (::Display*, ::Window, ::Window*, ::Window*, int*, int*, int*, int*, unsigned int*);

    bool queryPointerInPointerWindow (::Window* rootReturn, ::Window* child, int* rootX, int* rootY,
                                      int* x, int* y, unsigned int* mask);

    void noteEvent (XEvent&);
    void noteKey (XKeyEvent&, const char* text, int length, ::KeySym keySym);
    void notePointer (::Window window, int x, int y, int xRoot, int yRoot);
    void noteTopLevel (::Window topLevel);
    void reportHandledKey();
    void applyPlaceOf (::Window window);

    // The embedded window, of known place, that holds JUCE's modal
    // component: an open menu or list; null when there is none.
    const Embedded* popUpWindow() const;

    // The pointer's place, as the X server tells it, put where JUCE's
    // conversions for the pop-up's window find it: on the screen (the answer
    // of a query), or in an embedded window of an event that is not the
    // pop-up's.
    void intoFrameOfPopUp (int& rootX, int& rootY) const;
    void intoFrameOfPopUp (::Window window, int& x, int& y) const;

    // Leaves out of a query's answer the buttons of a press that JUCE has not
    // read yet, made in another embedded window than the pop-up's.
    void withoutPressElsewhere (unsigned int& mask) const;

    Embedded* find (::Window window);
    const Embedded* find (::Window window) const;

    ::Display* display = nullptr;
    XcbRequests& requests;
    juce::X11Symbols* symbols = nullptr;
    ::Window root = 0;
    ::Window pointer = 0;
    std::vector<Embedded> embedded;
    std::vector<::Window> changedTopLevels;
    Key key;

    JUCE_DECLARE_WEAK_REFERENCEABLE (X11EventNotes)
};

} // namespace lm

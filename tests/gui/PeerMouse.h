#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace gui_support
{

// Puts a component on the desktop as a window of its own for its lifetime,
// away from the screen's centre (where the X pointer rests) and from the
// area the real-window tests use, so that the real pointer never enters it
// and mixes its events with those of PeerMouse.
class DesktopWindow
{
public:
    explicit DesktopWindow (juce::Component& content);
    ~DesktopWindow();

    // Gives the window the keyboard focus, so that the process counts as the
    // application in front (popup menus close at once in a process that is
    // not), and waits until the X server has given it the input focus and
    // JUCE has read the focus event that comes of it. True once it has.
    bool takeFocus();

    juce::Component& content;

    static constexpr int left = 40, top = 760;
};

// Mouse events sent through a window's peer, as the window system sends
// them: JUCE's mouse input source keeps its state exactly as for a real
// mouse (presses, drags, double-clicks, and drag-and-drop can start), while
// the real X pointer stays where it is. Positions are in the coordinates of
// the component given; it must lie in a window on the desktop.
class PeerMouse
{
public:
    void move (juce::Component& c, juce::Point<int> at);
    void press (juce::Component& c, juce::Point<int> at, juce::ModifierKeys modifiers = {});
    void dragTo (juce::Component& c, juce::Point<int> at);
    void release (juce::Component& c, juce::Point<int> at);

    // Press and release on the spot (with the modifiers, e.g. shift or the
    // right button instead of the left).
    void click (juce::Component& c, juce::Point<int> at, juce::ModifierKeys modifiers = {});
    void doubleClick (juce::Component& c, juce::Point<int> at);

    // Press, then drag in steps to the target.
    void drag (juce::Component& c, juce::Point<int> from, juce::Point<int> to);

private:
    void send (juce::Component& c, juce::Point<int> at, juce::ModifierKeys modifiers);

    juce::ModifierKeys held;
    juce::int64 time = juce::Time::currentTimeMillis();
};

} // namespace gui_support

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lm
{

// Keeps each plug-in window's clicks, pointer and pop-ups its own when a host
// shows several of them in one process.
//
// JUCE 7 keeps one screen position for all embedded windows of a process
// (HostWindowLink keeps it right for the window an event concerns and the one
// that holds the pointer). Where windows overlap in JUCE's screen coordinates,
// the pointer's events go to the window JUCE brought to the front last: with a
// pop-up menu open in one window (JUCE brings a window with a modal component
// back to the front at every press elsewhere), a click in another would land
// on the first window's control at the same place, and the text typed next
// would go there too.
//
// So, for the editor's window:
// - a press in it (JUCE brings the window to the front first) closes pop-up
//   menus open in other windows of the plug-in, before JUCE would bring them
//   back to the front, and the call-outs open in them; and the menus and
//   lists of this window that have closed count as closed from then on, also
//   before their answers come (EditorPopups::pressComing);
// - while several plug-in windows are open, the pointer entering a component
//   brings the window that really holds the pointer to the front of JUCE's
//   order, so that the pointer's next events go there (not while a menu is
//   open: its window stays in front).
// Needs the editor's HostWindowLink (or any link of the process) to know the
// window under the pointer. Message thread only.
class EditorWindowRouting : private juce::ComponentListener,
                            private juce::MouseListener
{
public:
    explicit EditorWindowRouting (juce::Component& editor);
    ~EditorWindowRouting() override;

    // Several windows served by this class are on the screen.
    static bool severalWindowsOpen();

private:
    static juce::Array<EditorWindowRouting*>& all();

    void listenToTop();
    void closeOtherWindowsMenus (juce::Component& top);

    void componentBroughtToFront (juce::Component&) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;

    juce::Component& editor;
    juce::Component::SafePointer<juce::Component> top;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorWindowRouting)
};

} // namespace lm

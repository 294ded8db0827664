#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lm
{

// Keeps each plug-in window's clicks, pointer and pop-ups its own when a host
// shows several of them in one process, and after the host moves its window.
//
// JUCE 7 keeps one screen position for all embedded windows of a process,
// taken from whichever window it measured last, and does not hear when a host
// moves its window. In JUCE's screen coordinates every embedded editor then
// lies at the same place, and the pointer's events go to the window JUCE
// brought to the front last: with a pop-up menu open in one window (JUCE
// brings a window with a modal component back to the front at every press
// elsewhere), a click in another lands on the first window's control at the
// same place, and the text typed next goes there too. Pop-up menus compare the
// real pointer with their own screen position, which is wrong once the
// position is another window's or stale.
//
// So, for the editor's window:
// - a press in it (JUCE brings the window to the front first) closes pop-up
//   menus open in other windows of the plug-in, before JUCE would bring them
//   back to the front, and measures the window's place on the screen again;
// - while several plug-in windows are open, the pointer entering a component
//   brings the window that really holds the pointer to the front of JUCE's
//   order, so that the pointer's next events go there.
// Message thread only.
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
    void mouseEnter (const juce::MouseEvent&) override;

    juce::Component& editor;
    juce::Component::SafePointer<juce::Component> top;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorWindowRouting)
};

} // namespace lm

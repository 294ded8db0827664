#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lm
{

// Keeps the keyboard in the plug-in's window only while something in it takes
// typing: a text field being edited (the value boxes, the settings' number
// boxes, the rename editor, the preset prompts' name field) or a prompt that
// answers Return and Escape. Otherwise the keyboard goes back to the host
// (HostKeyFocus), whose shortcuts keep working. Controls that a key would
// press (buttons, tabs, the grid's arrows, combo boxes) give up the focus the
// framework gave them for a click, so a later Return or space never presses
// them.
//
// It looks after every click and focus change of the process's windows (the
// editor's pop-up menus close into no window at all) and after the editor
// comes on the screen, once the click is over: a label opens its editor on
// the release, not on the press.
// Message thread only.
class EditorKeyboardFocus : private juce::MouseListener,
                            private juce::FocusChangeListener,
                            private juce::ComponentListener,
                            private juce::AsyncUpdater
{
public:
    explicit EditorKeyboardFocus (juce::Component& editor);
    ~EditorKeyboardFocus() override;

    // Whether the focused component keeps the keyboard: an editable text
    // field, or anything inside a prompt.
    static bool takesTyping (const juce::Component* focused);

    // Whether Return or space would press the focused control.
    static bool isPressedByKeys (const juce::Component& focused);

    // Gives up a focus that takes no typing and hands the keyboard back to
    // the host. Runs by itself after clicks and focus changes.
    void release();

private:
    // Whether a pop-up menu (modal, inside the editor) is open; a label
    // editing its text is modal too, and is judged by its text field.
    bool hasOpenMenu() const;

    void mouseUp (const juce::MouseEvent&) override;
    void globalFocusChanged (juce::Component*) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void componentVisibilityChanged (juce::Component&) override;
    void handleAsyncUpdate() override;

    juce::Component& editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorKeyboardFocus)
};

} // namespace lm

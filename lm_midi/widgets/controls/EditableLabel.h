#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lm
{

// A label whose text editor opens without entering JUCE's modal state.
//
// JUCE's label makes itself modal while it edits, so that a click anywhere
// else ends the edit. A plug-in's editor must never hold a modal component: a
// VST 2 wrapper that is told to close the window while one exists postpones
// deleting the editor to a later idle call, and a host that sends none and
// then closes the plug-in waits for good. So the editor opens, edits and
// closes as the label's does, but a click elsewhere in the window ends the
// edit through the editor's keyboard rule (EditorKeyboardFocus) instead, as a
// loss of focus would: committed unless the label discards on focus loss.
//
// The editor shows the text with the label's justification. Message thread.
class EditableLabel : public juce::Label
{
public:
    using juce::Label::Label;

    // Opens the text editor, as the label's own showEditor does.
    void openEditor();

    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

protected:
    void focusGained (FocusChangeType) override;
    void editorShown (juce::TextEditor*) override;

private:
    // JUCE's label enters its modal state at the end of every opening.
    void leaveModalState();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditableLabel)
};

} // namespace lm

/*
 * Runs the label's own handling of each way an edit can open (explicit open, mouse up, double
 * click, focus gained) first and only afterwards leaves the modal state, because that handling
 * enters it at its end.
 */
#include "../../lm_midi.h"

namespace lm
{

void EditableLabel::openEditor()
{
    showEditor();
    leaveModalState();
}

void EditableLabel::mouseUp (const juce::MouseEvent& e)
{
    juce::Label::mouseUp (e);
    leaveModalState();
}

void EditableLabel::mouseDoubleClick (const juce::MouseEvent& e)
{
    juce::Label::mouseDoubleClick (e);
    leaveModalState();
}

void EditableLabel::focusGained (FocusChangeType cause)
{
    juce::Label::focusGained (cause);
    leaveModalState();
}

void EditableLabel::editorShown (juce::TextEditor* editor)
{
    if (editor != nullptr)
        editor->setJustification (getJustificationType());
}

void EditableLabel::leaveModalState()
{
    if (isCurrentlyModal (false))
        exitModalState (0);
}

} // namespace lm

/*
 * Shows a call-out box as a plain child of the editor, owned by an object that also owns the box's
 * content and deletes itself. The constructor listens to the box's visibility, the editor's
 * deletion and every press inside the editor. A press outside both the box and its opener hides
 * the box, and the hidden box deletes its owner a message later.
 */
#include "../../lm_midi.h"

namespace lm
{

juce::CallOutBox& EditorCallOut::launch (std::unique_ptr<juce::Component> content,
                                         juce::Rectangle<int> areaInEditor,
                                         juce::Component& editor,
                                         juce::Component& opener)
{
    // Owned by itself from here: it deletes itself once closed.
    auto* callOut = new EditorCallOut (std::move (content), areaInEditor, editor, opener);
    return *callOut->box;
}

EditorCallOut::EditorCallOut (std::unique_ptr<juce::Component> contentToShow, juce::Rectangle<int> areaInEditor,
                              juce::Component& editorToUse, juce::Component& openerToUse)
    : editor (editorToUse),
      opener (&openerToUse),
      content (std::move (contentToShow))
{
    // With the editor as its parent, the box is a child component, not a desktop window. It refers
    // to content, so the destructor resets box before content.
    box = std::make_unique<juce::CallOutBox> (*content, areaInEditor, &editor);
    box->addComponentListener (this);
    editor.addComponentListener (this);
    // With true, presses on any descendant of the editor reach mouseDown.
    editor.addMouseListener (this, true);
}

EditorCallOut::~EditorCallOut()
{
    editor.removeMouseListener (this);
    editor.removeComponentListener (this);
    box->removeComponentListener (this);
    box.reset();
    content.reset();
}

juce::CallOutBox* EditorCallOut::findOpen (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* box = dynamic_cast<juce::CallOutBox*> (child); box != nullptr && box->isVisible())
            return box;

    return nullptr;
}

void EditorCallOut::closeAll (juce::Component& editor)
{
    // Hidden boxes no longer match findOpen, so each visible box is hidden once and the loop ends.
    while (auto* box = findOpen (editor))
        box->setVisible (false);
}

void EditorCallOut::mouseDown (const juce::MouseEvent& e)
{
    auto* pressed = e.eventComponent;

    if (pressed == box.get() || box->isParentOf (pressed))
        return;

    if (opener != nullptr && (pressed == opener.getComponent() || opener->isParentOf (pressed)))
        return;

    box->setVisible (false);
}

void EditorCallOut::componentVisibilityChanged (juce::Component& component)
{
    // Deleted on the next message, not inside the box's own change.
    if (&component == box.get() && ! box->isVisible())
        triggerAsyncUpdate();
}

void EditorCallOut::componentBeingDeleted (juce::Component& component)
{
    if (&component == &editor)
        delete this;
}

void EditorCallOut::handleAsyncUpdate()
{
    delete this;
}

} // namespace lm

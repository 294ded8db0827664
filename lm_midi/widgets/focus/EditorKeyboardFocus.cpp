#include "../../lm_midi.h"

namespace lm
{

EditorKeyboardFocus::EditorKeyboardFocus (juce::Component& editorToUse)
    : editor (editorToUse)
{
    auto& desktop = juce::Desktop::getInstance();
    desktop.addGlobalMouseListener (this);
    desktop.addFocusChangeListener (this);
    editor.addComponentListener (this);

    // The host puts the editor into its window after building it.
    triggerAsyncUpdate();
}

EditorKeyboardFocus::~EditorKeyboardFocus()
{
    editor.removeComponentListener (this);
    auto& desktop = juce::Desktop::getInstance();
    desktop.removeFocusChangeListener (this);
    desktop.removeGlobalMouseListener (this);
    cancelPendingUpdate();
}

bool EditorKeyboardFocus::takesTyping (const juce::Component* focused)
{
    if (focused == nullptr)
        return false;

    if (auto* field = dynamic_cast<const juce::TextEditor*> (focused))
        if (! field->isReadOnly() && field->isEnabled())
            return true;

    // A prompt answers Return and Escape itself, also through its buttons,
    // and keeps every other key from the host while it is open.
    return focused->findParentComponentOfClass<AlertComponent>() != nullptr
        || dynamic_cast<const AlertComponent*> (focused) != nullptr;
}

bool EditorKeyboardFocus::isPressedByKeys (const juce::Component& focused)
{
    return dynamic_cast<const juce::Button*> (&focused) != nullptr
        || dynamic_cast<const juce::ComboBox*> (&focused) != nullptr;
}

void EditorKeyboardFocus::release()
{
    // A click in progress is left alone: taking the focus from a button
    // between its press and release would lose the click. The release
    // comes back here.
    if (! editor.isShowing() || juce::Desktop::getInstance().getMainMouseSource().isDragging())
        return;

    // JUCE closes a pop-up menu as soon as no window of the process holds
    // the keyboard, so the keys stay while one of the editor's menus is open;
    // its closing comes back here.
    if (hasOpenMenu())
        return;

    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (takesTyping (focused))
    {
        if (editor.isParentOf (focused))
            HostKeyFocus::takeFromHost (editor);

        return;
    }

    if (focused != nullptr && editor.isParentOf (focused) && isPressedByKeys (*focused))
        focused->giveAwayKeyboardFocus();

    HostKeyFocus::returnToHost (editor);
}

bool EditorKeyboardFocus::hasOpenMenu() const
{
    auto& modal = *juce::ModalComponentManager::getInstance();

    for (int i = 0; i < modal.getNumModalComponents(); ++i)
    {
        auto* component = modal.getModalComponent (i);

        if (component != nullptr && editor.isParentOf (component)
            && component->findParentComponentOfClass<juce::Label>() == nullptr
            && dynamic_cast<juce::Label*> (component) == nullptr)
            return true;
    }

    return false;
}

void EditorKeyboardFocus::mouseUp (const juce::MouseEvent&)
{
    triggerAsyncUpdate();
}

void EditorKeyboardFocus::globalFocusChanged (juce::Component*)
{
    triggerAsyncUpdate();
}

void EditorKeyboardFocus::componentParentHierarchyChanged (juce::Component&)
{
    triggerAsyncUpdate();
}

void EditorKeyboardFocus::componentVisibilityChanged (juce::Component&)
{
    triggerAsyncUpdate();
}

void EditorKeyboardFocus::handleAsyncUpdate()
{
    release();
}

} // namespace lm

#include "../../lm_midi.h"

namespace lm
{

namespace editor_keyboard
{
    // Focuses nothing: no component of the editor holds the keyboard unless
    // the user opened it (or the product gave it to a prompt).
    struct NoTraversal : juce::ComponentTraverser
    {
        juce::Component* getDefaultComponent (juce::Component*) override  { return nullptr; }
        juce::Component* getNextComponent (juce::Component*) override     { return nullptr; }
        juce::Component* getPreviousComponent (juce::Component*) override { return nullptr; }
        std::vector<juce::Component*> getAllComponents (juce::Component*) override { return {}; }
    };

    // The keys a list moves or acts with.
    bool isListKey (const juce::KeyPress& key)
    {
        for (auto code : { juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::pageUpKey,
                           juce::KeyPress::pageDownKey, juce::KeyPress::homeKey, juce::KeyPress::endKey,
                           juce::KeyPress::returnKey })
            if (key.isKeyCode (code))
                return true;

        return false;
    }
} // namespace editor_keyboard

EditorKeyboardFocus::EditorKeyboardFocus (juce::Component& editorToUse)
    : editor (editorToUse)
{
    editor.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    refuseFocus (editor);

    // The editor's own presses only: a listener of the whole desktop would
    // have JUCE ask the X server for the pointer every few milliseconds.
    editor.addMouseListener (this, true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
    editor.addComponentListener (this);
    listenToKeysAtTop();

    // Keys go on to the host as they were pressed.
    HostWindowLink::noteKeyEvents();
}

EditorKeyboardFocus::~EditorKeyboardFocus()
{
    // The window closes: nothing the user typed is lost, nothing stays open.
    endEditUnless (nullptr);
    cancelPromptsBelow (editor);
    EditorCallOut::closeAll (editor);

    if (keyTop != nullptr)
        keyTop->removeKeyListener (this);

    editor.removeComponentListener (this);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    editor.removeMouseListener (this);
}

std::unique_ptr<juce::ComponentTraverser> EditorKeyboardFocus::createTraverser()
{
    return std::make_unique<editor_keyboard::NoTraversal>();
}

bool EditorKeyboardFocus::takesTyping (const juce::Component* component)
{
    if (component == nullptr)
        return false;

    if (auto* field = dynamic_cast<const juce::TextEditor*> (component))
        if (! field->isReadOnly() && field->isEnabled())
            return true;

    // A prompt answers Return and Escape itself, also through its buttons,
    // and keeps every other key from the host while it is open.
    return dynamic_cast<const AlertComponent*> (component) != nullptr
        || component->findParentComponentOfClass<AlertComponent>() != nullptr;
}

void EditorKeyboardFocus::refuseFocus (juce::Component& component)
{
    if (dynamic_cast<AlertComponent*> (&component) != nullptr)
        return;

    if (! takesTyping (&component))
        component.setWantsKeyboardFocus (false);

    for (auto* child : component.getChildren())
        refuseFocus (*child);
}

bool EditorKeyboardFocus::isInEditor (const juce::Component* component) const
{
    return component != nullptr && (component == &editor || editor.isParentOf (component));
}

juce::ListBox* EditorKeyboardFocus::getKeyList() const noexcept
{
    return keyList != nullptr && keyList->isShowing() && keyList->isEnabled() ? keyList.getComponent() : nullptr;
}

//==============================================================================
juce::Label* EditorKeyboardFocus::labelBeingEdited() const
{
    for (auto* field : { juce::Component::getCurrentlyFocusedComponent(), typingTarget.getComponent() })
        if (isInEditor (field))
            if (auto* label = field->findParentComponentOfClass<juce::Label>(); label != nullptr && label->isBeingEdited())
                return label;

    return nullptr;
}

void EditorKeyboardFocus::endEditUnless (const juce::Component* pressed)
{
    auto* label = labelBeingEdited();

    if (label == nullptr || (pressed != nullptr && (pressed == label || label->isParentOf (pressed))))
        return;

    // Not through the focus: while a menu is open the label would take its
    // loss of focus for the menu's and keep editing.
    label->hideEditor (label->doesLossOfFocusDiscardChanges());
}

juce::Component* EditorKeyboardFocus::strandedTypingTarget() const
{
    auto* target = typingTarget.getComponent();

    if (target == nullptr || ! target->isShowing() || target->hasKeyboardFocus (false))
        return nullptr;

    // A label's field lives only while the label edits with it.
    if (auto* label = target->findParentComponentOfClass<juce::Label>())
        if (label->getCurrentTextEditor() != target)
            return nullptr;

    return target;
}

//==============================================================================
void EditorKeyboardFocus::mouseDown (const juce::MouseEvent& e)
{
    auto* pressed = e.eventComponent;
    auto* list = dynamic_cast<juce::ListBox*> (pressed);
    keyList = list != nullptr ? list : pressed->findParentComponentOfClass<juce::ListBox>();

    endEditUnless (pressed);
}

void EditorKeyboardFocus::mouseUp (const juce::MouseEvent&)
{
    if (std::exchange (settleOnRelease, false))
        settleFocus (juce::Component::getCurrentlyFocusedComponent());

    handKeysBackAfterClick();
}

void EditorKeyboardFocus::handKeysBackAfterClick()
{
    // JUCE's peer took the input focus for the press. Checked after what the
    // click started has run: a combo box opens its menu a message later.
    juce::MessageManager::callAsync ([self = juce::WeakReference<EditorKeyboardFocus> (this)]
    {
        if (self == nullptr || ! self->editor.isShowing() || self->keysStayHere())
            return;

        if (! HostWindowLink::hostReadsSentKeys (self->editor))
            HostWindowLink::giveInputFocusToHost (self->editor);
    });
}

bool EditorKeyboardFocus::keysStayHere() const
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    return (isInEditor (focused) && takesTyping (focused))
        || labelBeingEdited() != nullptr
        || getKeyList() != nullptr
        || juce::Component::getNumCurrentlyModalComponents() > 0
        || EditorCallOut::findOpen (editor) != nullptr;
}

void EditorKeyboardFocus::globalFocusChanged (juce::Component* focused)
{
    // A click in progress keeps its focus until the release: a button that
    // loses the focus between its press and release forgets the press when
    // the pointer has moved since.
    if (juce::Desktop::getInstance().getMainMouseSource().isDragging())
    {
        settleOnRelease = true;
        return;
    }

    settleFocus (focused);
}

void EditorKeyboardFocus::settleFocus (juce::Component* focused)
{
    if (! isInEditor (focused))
        return;

    if (takesTyping (focused))
    {
        typingTarget = focused;
        return;
    }

    // A component that takes no typing holds the focus: one the peer handed
    // back, or one that came after the editor was built.
    focused->setWantsKeyboardFocus (false);

    if (auto* target = strandedTypingTarget())
        target->grabKeyboardFocus();
    else
        focused->giveAwayKeyboardFocus();
}

void EditorKeyboardFocus::componentParentHierarchyChanged (juce::Component&)
{
    listenToKeysAtTop();
}

void EditorKeyboardFocus::listenToKeysAtTop()
{
    // Keys nothing focused used end at the window's outermost component (the
    // plug-in wrapper's), also when nothing at all is focused.
    auto* top = editor.getTopLevelComponent();

    if (top == keyTop.getComponent())
        return;

    if (keyTop != nullptr)
        keyTop->removeKeyListener (this);

    keyTop = top;
    top->addKeyListener (this);
}

//==============================================================================
bool EditorKeyboardFocus::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (! editor.isShowing())
        return false;

    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        if (auto* callOut = EditorCallOut::findOpen (editor))
        {
            callOut->setVisible (false);
            return true;
        }
    }

    if (listTakes (key))
        return true;

    return HostWindowLink::sendKeyToHost (editor, key);
}

bool EditorKeyboardFocus::keyStateChanged (bool isKeyDown, juce::Component*)
{
    return isKeyDown && editor.isShowing() && HostWindowLink::sendUnmappedKeyToHost (editor);
}

bool EditorKeyboardFocus::listTakes (const juce::KeyPress& key)
{
    auto* list = getKeyList();
    auto* peer = editor.getPeer();

    // Only while the keys come from a click into this window: a key that
    // reaches it because the pointer lies over it belongs to the host.
    if (list == nullptr || peer == nullptr || ! peer->isFocused() || ! editor_keyboard::isListKey (key))
        return false;

    return list->keyPressed (key);
}

void EditorKeyboardFocus::cancelPromptsBelow (juce::Component& component)
{
    if (auto* prompt = dynamic_cast<AlertComponent*> (&component))
    {
        prompt->cancelIfOpen();
        return;
    }

    for (auto* child : component.getChildren())
        cancelPromptsBelow (*child);
}

} // namespace lm

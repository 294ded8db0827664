#include "../../lm_midi.h"

namespace lm
{

namespace editor_keyboard
{
    // Focuses none of the editor's controls: besides the editor, only what
    // the user opened to type in (or a prompt the product opened) holds the
    // keyboard.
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
    editor.setWantsKeyboardFocus (true);

    // The editor's own presses only: a listener of the whole desktop would
    // have JUCE ask the X server for the pointer every few milliseconds.
    editor.addMouseListener (this, true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
    editor.addComponentListener (this);
    listenToKeysAtTop();

    if (auto* link = hostLink())
    {
        link->onKeyPressHandled = [self = juce::WeakReference<EditorKeyboardFocus> (this)]
        {
            if (self != nullptr)
                self->keyPressHandled();
        };

        link->keysStayNow = [self = juce::WeakReference<EditorKeyboardFocus> (this)]
        {
            return self != nullptr && self->keysStayAtHandBack();
        };

        // A click on a prompt's button ended the typing and a save is about
        // to run: the check its click posted would come only after the save.
        link->onWorkAhead = [self = juce::WeakReference<EditorKeyboardFocus> (this)]
        {
            if (self != nullptr)
                self->handKeysBackUnlessTheyStay();
        };
    }
}

EditorKeyboardFocus::~EditorKeyboardFocus()
{
    // The window closes: nothing the user typed is lost, nothing stays open.
    endEditUnless (nullptr);
    cancelPromptsBelow (editor);
    EditorCallOut::closeAll (editor);
    EditorPopups::closeMenus (editor);

    if (keyTop != nullptr)
        keyTop->removeKeyListener (this);

    if (auto* link = hostLink())
    {
        link->onKeyPressHandled = nullptr;
        link->keysStayNow = nullptr;
        link->onWorkAhead = nullptr;
    }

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

juce::Component* EditorKeyboardFocus::typingHolderOf (juce::Component* component)
{
    // The outermost: a prompt rather than its field, a text field rather than
    // the parts it is made of.
    juce::Component* holder = nullptr;

    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (takesTyping (c))
            holder = c;

    return holder;
}

HostWindowLink* EditorKeyboardFocus::hostLink() const
{
    return HostWindowLink::of (editor);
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

    auto* holder = typingHolderOf (pressed);

    if (auto* target = typingTarget.getComponent())
        if (holder == nullptr || ! (holder == target || holder->isParentOf (target)))
            typingTarget = nullptr;

    if (holder != nullptr)
        return;

    // A press that goes to no text leaves the focus with the editor, not with
    // a control that a key would work (a button, a tab, a list). A control
    // that took the focus keeps it until the click is over: a button that
    // loses it halfway asks where the pointer is, and forgets the press when
    // the answer disagrees with its own events.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused != nullptr && focused != &editor && isInEditor (focused))
        controlToRefuse = focused;
    else
        editor.grabKeyboardFocus();
}

void EditorKeyboardFocus::mouseUp (const juce::MouseEvent&)
{
    if (auto* control = std::exchange (controlToRefuse, nullptr).getComponent())
    {
        // From now on it leaves the focus alone, and the editor takes it
        // (unless the click opened a text field, as a label does).
        control->setWantsKeyboardFocus (false);

        if (control->hasKeyboardFocus (false))
            editor.grabKeyboardFocus();
    }

    // A text field the click opened (a value box opens on the release, a
    // button may open a prompt) is the user's from now on.
    noteTypingTarget (juce::Component::getCurrentlyFocusedComponent());
    checkWhetherKeysLeave();
}

void EditorKeyboardFocus::noteTypingTarget (juce::Component* focused)
{
    if (isInEditor (focused) && takesTyping (focused))
        typingTarget = focused;
}

void EditorKeyboardFocus::checkWhetherKeysLeave()
{
    // Checked once what started it has run: a combo box and the editor's
    // own menus open a message later, a menu's answer may open a text field.
    if (std::exchange (checkPending, true))
        return;

    juce::MessageManager::callAsync ([self = juce::WeakReference<EditorKeyboardFocus> (this)]
    {
        if (self != nullptr)
        {
            self->checkPending = false;
            self->handKeysBackUnlessTheyStay();
        }
    });
}

void EditorKeyboardFocus::handKeysBackUnlessTheyStay()
{
    if (! editor.isShowing())
        return;

    // In the middle of a click (its press moved the focus, or a menu's timer
    // saw the button go up before JUCE read the release) what the click opens
    // is still to come. Its release may reach no component of the editor (it
    // lands where a menu was), so the check comes back on its own.
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
    {
        checkAgainShortly();
        return;
    }

    keysStayed = keysStayHere();

    if (keysStayed)
    {
        if (! waitForMenuAboutToOpen())
            watchModalComponent();

        return;
    }

    // A menu that closed with an item chosen answers a message later, and
    // the answer may open a text field (Rename): the keys leave only if
    // nothing takes them once it has answered. The check its closing posted
    // comes after the answer; this one comes back on its own too.
    if (EditorPopups::menuAnswerToCome (editor))
    {
        checkAgainShortly();
        return;
    }

    handInputFocusToHost();
}

void EditorKeyboardFocus::checkAgainShortly()
{
    juce::Timer::callAfterDelay (clickRecheckMilliseconds, [self = juce::WeakReference<EditorKeyboardFocus> (this)]
    {
        if (self != nullptr)
            self->checkWhetherKeysLeave();
    });
}

void EditorKeyboardFocus::handInputFocusToHost()
{
    // A host that reads sent keys gets every key nothing here uses; one that
    // reads none needs the input focus, which JUCE's peer took at the press.
    if (auto* link = hostLink(); link != nullptr && ! link->hostReadsSentKeys())
        link->giveInputFocusToHost();
}

bool EditorKeyboardFocus::keysStayAtHandBack()
{
    // Its end (Return, Escape, a press elsewhere) posts a check of its own.
    if (typingInProgress())
        return true;

    // A menu that Escape closed answers "dismissed", which opens nothing.
    if (escapeHandsBack || ! EditorPopups::menuAnswerToCome (editor))
        return false;

    // The answer is posted already: a check posted now runs after it.
    checkWhetherKeysLeave();
    return true;
}

void EditorKeyboardFocus::keyPressHandled()
{
    if (! editor.isShowing() || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return;

    // The key is still down: JUCE reads its release after this.
    const auto escape = juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::escapeKey);
    const auto enter = juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::returnKey);

    // A text field answers Return and Escape a message later; a label's
    // field answers by ending the label's edit (committed, or discarded on
    // Escape), and the answer then finds no field. Ended now, the keys leave
    // with the key.
    if (escape != enter)
        if (auto* label = labelBeingEdited(); label != nullptr && label->getCurrentTextEditor() != nullptr
                                                && label->getCurrentTextEditor()->hasKeyboardFocus (true))
            label->hideEditor (escape);

    // Only a key that ended the last thing taking keys: the keys typed into
    // a field, and those that come with nothing taking keys (they went on to
    // the host as they were handled), hand nothing over here.
    const auto keysStayedBefore = std::exchange (keysStayed, keysStayHere());

    if (keysStayed || ! keysStayedBefore)
        return;

    // A menu closed with an item chosen answers a message later, and the
    // answer may open a text field (Rename): the check after it decides.
    // Closed by Escape, it answers "dismissed", which opens nothing.
    if (EditorPopups::menuAnswerToCome (editor) && ! escape)
        return;

    const juce::ScopedValueSetter<bool> closedByEscape (escapeHandsBack, escape);
    handInputFocusToHost();
}

bool EditorKeyboardFocus::waitForMenuAboutToOpen()
{
    if (! EditorPopups::menuAboutToOpen (editor))
        return false;

    // Checked again when its request ends: watched once the menu opened, or
    // the keys leave when it was dropped. No message until then.
    if (! std::exchange (waitingForMenu, true))
    {
        EditorPopups::callWhenMenuOpensOrDrops (editor, [self = juce::WeakReference<EditorKeyboardFocus> (this)]
        {
            if (self != nullptr)
            {
                self->waitingForMenu = false;
                self->checkWhetherKeysLeave();
            }
        });
    }

    return true;
}

void EditorKeyboardFocus::watchModalComponent()
{
    // JUCE tells nobody when a menu closes, at whatever depth its item was
    // chosen or by whatever key; it calls the callbacks attached to it.
    auto* modal = juce::Component::getCurrentlyModalComponent();

    if (modal == nullptr || modal == watchedModal.getComponent())
        return;

    watchedModal = modal;
    juce::ModalComponentManager::getInstance()->attachCallback (modal, juce::ModalCallbackFunction::create (
        [self = juce::WeakReference<EditorKeyboardFocus> (this)] (int)
        {
            if (self != nullptr)
                self->checkWhetherKeysLeave();
        }));
}

bool EditorKeyboardFocus::typingInProgress() const
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return (isInEditor (focused) && takesTyping (focused)) || labelBeingEdited() != nullptr;
}

bool EditorKeyboardFocus::keysStayHere() const
{
    return typingInProgress()
        || getKeyList() != nullptr
        || juce::Component::getNumCurrentlyModalComponents() > 0
        || EditorPopups::menuAboutToOpen (editor)
        || EditorCallOut::findOpen (editor) != nullptr;
}

void EditorKeyboardFocus::globalFocusChanged (juce::Component* focused)
{
    // Typing that ends (Return, Escape, a prompt's button, a press elsewhere)
    // takes the focus from its field, to nothing or to the editor.
    if (focused == nullptr || isInEditor (focused))
        checkWhetherKeysLeave();

    if (! isInEditor (focused))
        return;

    noteTypingTarget (focused);

    // The peer handed the focus back to what held it before the window lost
    // the input focus, while a field the user opened still edits.
    if (! takesTyping (focused))
        if (auto* target = strandedTypingTarget())
            target->grabKeyboardFocus();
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
            checkWhetherKeysLeave();
            return true;
        }
    }

    // Tab leaves the field being edited, as a press elsewhere would.
    if (key.isKeyCode (juce::KeyPress::tabKey) && labelBeingEdited() != nullptr)
    {
        endEditUnless (nullptr);
        return true;
    }

    if (listTakes (key) || keepsKeyWhileTyping())
        return true;

    auto* link = hostLink();
    return link != nullptr && link->sendKeyToHost (key);
}

bool EditorKeyboardFocus::keyStateChanged (bool isKeyDown, juce::Component*)
{
    if (! isKeyDown || ! editor.isShowing())
        return false;

    auto* link = hostLink();
    return keepsKeyWhileTyping() || (link != nullptr && link->sendUnmappedKeyToHost());
}

bool EditorKeyboardFocus::keepsKeyWhileTyping() const
{
    // A host that reads sent keys gets the keys a text field does not use
    // (Ctrl+S saves while a value box is open); one that reads none could
    // only be given the input focus, which would end the typing.
    auto* link = hostLink();
    return typingInProgress() && link != nullptr && ! link->hostReadsSentKeys();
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

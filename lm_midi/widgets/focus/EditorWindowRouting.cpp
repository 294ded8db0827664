#include "../../lm_midi.h"

namespace lm
{

namespace editor_window_routing
{
    juce::Component* frontmostDesktopComponent()
    {
        auto& desktop = juce::Desktop::getInstance();
        const auto count = desktop.getNumComponents();
        return count > 0 ? desktop.getComponent (count - 1) : nullptr;
    }
} // namespace editor_window_routing

EditorWindowRouting::EditorWindowRouting (juce::Component& editorToUse)
    : editor (editorToUse)
{
    editor.addComponentListener (this);
    editor.addMouseListener (this, true);
    listenToTop();
    all().add (this);
}

EditorWindowRouting::~EditorWindowRouting()
{
    all().removeFirstMatchingValue (this);

    if (top != nullptr && top.getComponent() != &editor)
        top->removeComponentListener (this);

    editor.removeMouseListener (this);
    editor.removeComponentListener (this);
}

juce::Array<EditorWindowRouting*>& EditorWindowRouting::all()
{
    static juce::Array<EditorWindowRouting*> routings;
    return routings;
}

bool EditorWindowRouting::severalWindowsOpen()
{
    int showing = 0;

    for (auto* routing : all())
        showing += routing->editor.isShowing() ? 1 : 0;

    return showing > 1;
}

void EditorWindowRouting::listenToTop()
{
    auto* newTop = editor.getTopLevelComponent();

    if (newTop == top.getComponent())
        return;

    if (top != nullptr && top.getComponent() != &editor)
        top->removeComponentListener (this);

    top = newTop;

    if (newTop != &editor)
        newTop->addComponentListener (this);
}

void EditorWindowRouting::componentParentHierarchyChanged (juce::Component& component)
{
    if (&component == &editor)
        listenToTop();
}

void EditorWindowRouting::componentBroughtToFront (juce::Component& component)
{
    if (&component != top.getComponent() || ! component.isOnDesktop())
        return;

    closeOtherWindowsMenus (component);

    // The press that JUCE handles next may have been read together with the
    // key or click that closed one of this window's menus.
    EditorPopups::pressComing (editor);
}

void EditorWindowRouting::closeOtherWindowsMenus (juce::Component& window)
{
    // Called before JUCE looks for a modal component to bring back in front
    // of this window: a menu of another window that is gone by then leaves
    // this window in front, and the press reaches what lies under it here.
    if (auto* modal = juce::Component::getCurrentlyModalComponent())
        if (modal->getTopLevelComponent() != &window)
            juce::PopupMenu::dismissAllActiveMenus();
}

void EditorWindowRouting::mouseDown (const juce::MouseEvent&)
{
    // Call-outs hold no modal state, so JUCE closes them only on presses in
    // their own window.
    for (auto* routing : all())
        if (routing != this)
            EditorCallOut::closeAll (routing->editor);
}

void EditorWindowRouting::mouseEnter (const juce::MouseEvent&)
{
    // While a menu is open its window stays in front, and takes the pointer.
    if (! severalWindowsOpen() || juce::Component::getNumCurrentlyModalComponents() > 0)
        return;

    // The window the last pointer event came to (no request).
    auto* peer = HostWindowLink::peerUnderPointer();

    if (peer != nullptr && &peer->getComponent() != editor_window_routing::frontmostDesktopComponent())
        peer->handleBroughtToFront();
}

} // namespace lm

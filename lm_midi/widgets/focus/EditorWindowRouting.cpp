#include "../../lm_midi.h"

namespace lm
{

namespace editor_window_routing
{
    bool holdsEditor (juce::Component& component)
    {
        if (dynamic_cast<juce::AudioProcessorEditor*> (&component) != nullptr)
            return true;

        for (auto* child : component.getChildren())
            if (dynamic_cast<juce::AudioProcessorEditor*> (child) != nullptr)
                return true;

        return false;
    }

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
}

EditorWindowRouting::~EditorWindowRouting()
{
    if (top != nullptr && top.getComponent() != &editor)
        top->removeComponentListener (this);

    editor.removeMouseListener (this);
    editor.removeComponentListener (this);
}

bool EditorWindowRouting::severalEditorsOpen()
{
    auto& desktop = juce::Desktop::getInstance();
    int editors = 0;

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible() && editor_window_routing::holdsEditor (*c))
            ++editors;

    return editors > 1;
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
    HostWindowLink::updateEmbeddedScreenPosition (component);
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

void EditorWindowRouting::mouseEnter (const juce::MouseEvent&)
{
    // While a menu is open its window stays in front, and takes the pointer.
    if (! severalEditorsOpen() || juce::Component::getNumCurrentlyModalComponents() > 0)
        return;

    auto* peer = HostWindowLink::peerUnderPointer();

    if (peer != nullptr && &peer->getComponent() != editor_window_routing::frontmostDesktopComponent())
        peer->handleBroughtToFront();
}

} // namespace lm

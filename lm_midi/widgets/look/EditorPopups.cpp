#include "../../lm_midi.h"

namespace lm
{

void EditorPopups::showMenuAsync (juce::PopupMenu& menu, juce::Component& owner,
                                  const juce::PopupMenu::Options& options,
                                  juce::ModalComponentManager::Callback* callback)
{
    menu.setLookAndFeel (&owner.getLookAndFeel());
    menu.showMenuAsync (options, callback);
}

juce::Component* EditorPopups::editorHolding (juce::Component& component)
{
    if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (&component))
        return editor;

    return component.findParentComponentOfClass<juce::AudioProcessorEditor>();
}

juce::CallOutBox& EditorPopups::launchCallOut (std::unique_ptr<juce::Component> content,
                                               juce::Rectangle<int> areaInOwner,
                                               juce::Component& owner)
{
    auto& lookAndFeel = owner.getLookAndFeel();
    auto* editor = editorHolding (owner);

    auto& box = editor != nullptr
        ? EditorCallOut::launch (std::move (content), editor->getLocalArea (&owner, areaInOwner), *editor, owner)
        : juce::CallOutBox::launchAsynchronously (std::move (content), owner.localAreaToGlobal (areaInOwner), nullptr);

    box.setLookAndFeel (&lookAndFeel);
    return box;
}

} // namespace lm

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

juce::CallOutBox& EditorPopups::launchCallOut (std::unique_ptr<juce::Component> content,
                                               juce::Rectangle<int> areaInOwner,
                                               juce::Component& owner)
{
    auto& lookAndFeel = owner.getLookAndFeel();
    const auto screenArea = owner.localAreaToGlobal (areaInOwner);
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), screenArea, nullptr);
    box.setLookAndFeel (&lookAndFeel);
    return box;
}

} // namespace lm

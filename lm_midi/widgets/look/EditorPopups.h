#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace lm
{

// Popup menus and call-out boxes are windows of their own; left to themselves
// they take the process-wide default look-and-feel, which belongs to whichever
// editor was opened last. These show them with the look-and-feel of the
// component that opens them, so each editor's popups look like that editor
// whatever other editors come and go. Message thread only.
class EditorPopups
{
public:
    // Shows the menu asynchronously; the callback receives the chosen item id
    // (0 when dismissed) and is owned by the framework.
    static void showMenuAsync (juce::PopupMenu& menu, juce::Component& owner,
                               const juce::PopupMenu::Options& options,
                               juce::ModalComponentManager::Callback* callback);

    // Launches a call-out box pointing at an area of the owner's top-level
    // window, with the owner's look-and-feel.
    static juce::CallOutBox& launchCallOut (std::unique_ptr<juce::Component> content,
                                            juce::Rectangle<int> areaInOwner,
                                            juce::Component& owner);
};

} // namespace lm

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace lm
{

// Popup menus and call-out boxes opened from an editor lie inside it, as its
// children: a desktop window of their own could spill past the plug-in's
// window, and an X server without compositing shows black where such a
// window should be clear. Left to themselves they would also take the
// process-wide default look-and-feel, which belongs to whichever editor was
// opened last; these show them with the look-and-feel of the component that
// opens them. Message thread only.
class EditorPopups
{
public:
    // The plug-in editor that holds the component (or is it); null when the
    // component lies in no editor.
    static juce::Component* editorHolding (juce::Component&);

    // Shows the menu beside an area of the owner (where the owner lies by
    // then), a message after this call; the callback receives the chosen item
    // id (0 when dismissed, or when the owner went before the menu could open)
    // and is owned by the framework.
    //
    // The press that asks for a menu may be the very press that closed
    // another one, whose answer is still to come; a combo box answers by
    // closing every open menu, which would close this one in the same
    // moment. A message later, that answer has been given (JUCE opens its
    // combo boxes' menus the same way).
    //
    // A press anywhere outside the open menu closes it and reaches what it
    // lands on, so that a click on another pad or file opens that one's
    // menu at once. Only a press on the menu's own button, `ownButton` in the
    // owner's coordinates (none when empty), just closes it, as a press on a
    // combo box closes the combo box's menu.
    static void showMenuAsync (juce::PopupMenu& menu, juce::Component& owner,
                               juce::Rectangle<int> areaInOwner,
                               juce::ModalComponentManager::Callback* callback,
                               juce::Rectangle<int> ownButton = {},
                               const juce::PopupMenu::Options& options = {});

    // Whether a menu asked for is still to open.
    static bool anyMenuAboutToOpen() noexcept;

    // Launches a call-out box pointing at an area of the owner, with the
    // owner's look-and-feel: inside the owner's editor, without modal state
    // (EditorCallOut); on the desktop when the owner lies in no editor.
    static juce::CallOutBox& launchCallOut (std::unique_ptr<juce::Component> content,
                                            juce::Rectangle<int> areaInOwner,
                                            juce::Component& owner);
};

} // namespace lm

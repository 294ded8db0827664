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

    // Shows the menu asynchronously; the callback receives the chosen item id
    // (0 when dismissed) and is owned by the framework.
    static void showMenuAsync (juce::PopupMenu& menu, juce::Component& owner,
                               const juce::PopupMenu::Options& options,
                               juce::ModalComponentManager::Callback* callback);

    // Launches a call-out box pointing at an area of the owner, with the
    // owner's look-and-feel: inside the owner's editor, without modal state
    // (EditorCallOut); on the desktop when the owner lies in no editor.
    static juce::CallOutBox& launchCallOut (std::unique_ptr<juce::Component> content,
                                            juce::Rectangle<int> areaInOwner,
                                            juce::Component& owner);
};

} // namespace lm

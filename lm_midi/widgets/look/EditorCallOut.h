#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace lm
{

// A call-out box inside an editor that holds no modal state.
//
// The framework's asynchronous call-out box makes itself modal until it is
// dismissed, and a VST 2 wrapper told to close the window while anything is
// modal postpones deleting the editor to an idle call that some hosts never
// send, so they wait for good when they then close the plug-in. This one is
// an ordinary child of the editor: it closes on a press anywhere in the
// editor outside it (a press on the component that opened it is left to that
// component, which may close it itself), on Escape (the editor's keyboard
// rule closes it), and at the latest when the editor goes. It owns its content and deletes
// itself once closed. Message thread only.
class EditorCallOut : private juce::ComponentListener,
                      private juce::MouseListener,
                      private juce::AsyncUpdater
{
public:
    // Opens a box pointing at an area of the editor, on behalf of opener.
    static juce::CallOutBox& launch (std::unique_ptr<juce::Component> content,
                                     juce::Rectangle<int> areaInEditor,
                                     juce::Component& editor,
                                     juce::Component& opener);

    // The call-out box open in the editor, if any.
    static juce::CallOutBox* findOpen (juce::Component& editor);

    // Closes every call-out box open in the editor.
    static void closeAll (juce::Component& editor);

    ~EditorCallOut() override;

private:
    EditorCallOut (std::unique_ptr<juce::Component> content, juce::Rectangle<int> areaInEditor,
                   juce::Component& editor, juce::Component& opener);

    void mouseDown (const juce::MouseEvent&) override;
    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;
    void handleAsyncUpdate() override;

    juce::Component& editor;
    juce::Component::SafePointer<juce::Component> opener;
    std::unique_ptr<juce::Component> content;
    std::unique_ptr<juce::CallOutBox> box;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorCallOut)
};

} // namespace lm

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "../../widgets/browser/DraggableFile.h"
#include "../../widgets/look/SkinImages.h"

namespace lm
{

class MorvixMixerProcessor;

// The EXPORT tab of the property panel (combined mode): two drag handles from
// which the user drags MIDI files out of the plug-in, "COMBINED SLICES" (one
// file of the combined result) and "SEPARATE SLICES" (one file per pad whose
// current slice holds notes, numbered after the pad).
//
// The engine renders the files into the plug-in's temporary folder each time
// the mouse enters or leaves a handle, so a drag always carries the state of
// the moment the mouse reached the handle. Message thread only.
class ArrangePanel : public juce::Component,
                     public juce::DragAndDropContainer,
                     public juce::ChangeListener
{
public:
    explicit ArrangePanel (MorvixMixerProcessor& processor);
    ~ArrangePanel() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // What an application outside the plug-in receives for a drag from one of
    // the handles: the combined file, or every pad's file in pad order.
    bool shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails& details,
                                               juce::StringArray& files, bool& canMoveFiles) override;

    // Registered with nothing; kept for the panel's listener role.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // Renders the combined result into a new file for the combined handle.
    void setCombinedFile();

    // Renders every pad's current slice into new files, in pad order, for the
    // separate handle; pads that render nothing are left out.
    void setSeparateFiles();

    // The handles' icon: an arrow down onto a tray.
    static juce::Path getDragIconShape();

    DraggableFile combinedItem, separateItem;

    static constexpr juce::uint32 captionColour = 0xcc89857e;

private:
    void renderFilesFor (const juce::Component* handle);

    MorvixMixerProcessor& processor;
    SkinImages::Pair labelImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrangePanel)
};

} // namespace lm

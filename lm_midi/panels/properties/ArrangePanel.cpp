/*
 * Supplies the EXPORT tab's two drag handles with freshly rendered MIDI files and hands those
 * files to drops outside the plug-in. The constructor styles both handles alike and makes the
 * panel their mouse listener. Entering or leaving a handle calls renderFilesFor, which re-renders
 * that handle's list through the engine's getFile. When a drag leaves the plug-in,
 * shouldDropFilesWhenDraggedExternally copies the source handle's list into the outgoing files.
 */
#include "../../lm_midi.h"

namespace lm
{

ArrangePanel::ArrangePanel (MorvixMixerProcessor& processorToUse)
    : processor (processorToUse),
      labelImage (SkinImages::getPair (SkinRole::label))
{
    // Each handle is paired with its caption so that the loop below gives both the same shape,
    // colours and listener.
    const std::pair<DraggableFile*, const char*> items[] = {
        { &combinedItem, "COMBINED SLICES" }, { &separateItem, "SEPARATE SLICES" }
    };

    for (auto [item, caption] : items)
    {
        item->shape = getDragIconShape();
        item->iconColour = juce::Colour (captionColour);
        item->textColour = juce::Colour (captionColour);
        item->text = caption;
        // Passing true also routes the mouse events of the handle's child components to this
        // panel.
        item->addMouseListener (this, true);
        addAndMakeVisible (*item);
    }
}

ArrangePanel::~ArrangePanel()
{
    // Takes the panel off both handles' listener lists before the members are destroyed after this
    // body.
    combinedItem.removeMouseListener (this);
    separateItem.removeMouseListener (this);
}

juce::Path ArrangePanel::getDragIconShape()
{
    // The same drag symbol as the pads' and the browser's handle.
    return IconShapes::getDragIconShape();
}

//==============================================================================
void ArrangePanel::mouseEnter (const juce::MouseEvent& event)
{
    // Rendering on both enter and exit refreshes the list once more as the mouse leaves the
    // handle.
    renderFilesFor (event.eventComponent);
}

void ArrangePanel::mouseExit (const juce::MouseEvent& event)
{
    renderFilesFor (event.eventComponent);
}

void ArrangePanel::renderFilesFor (const juce::Component* handle)
{
    // A component that is neither handle, such as a child of one, matches no branch, so nothing is
    // rendered.
    if (handle == &combinedItem)
        setCombinedFile();
    else if (handle == &separateItem)
        setSeparateFiles();
}

void ArrangePanel::setCombinedFile()
{
    const auto file = processor.midiProcessor->getFile (-1, false, false);
    // The list is cleared first, so an empty File from getFile leaves the handle with no file
    // rather than an older one.
    combinedItem.files.clear();

    if (file != juce::File())
        combinedItem.files.add (file.getFullPathName());
}

void ArrangePanel::setSeparateFiles()
{
    // The paths are gathered here and assigned in one step, so the handle keeps its previous list
    // until every pad has been rendered.
    juce::StringArray kept;

    // getFile takes the state lock for each pad itself.
    for (int pad = 0; pad < MidiSampleArray::numPads; ++pad)
    {
        const auto file = processor.midiProcessor->getFile (pad, false, true);

        if (file != juce::File())
            kept.add (file.getFullPathName());
    }

    separateItem.files = kept;
}

//==============================================================================
bool ArrangePanel::shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails& details,
                                                         juce::StringArray& files, bool& canMoveFiles)
{
    const auto* source = details.sourceComponent.get();

    // jmin caps the combined handle at its first file: an empty list adds 0 items, and any other
    // list adds 1.
    if (source == &combinedItem)
        files.addArray (combinedItem.files, 0, juce::jmin (1, combinedItem.files.size()));
    else if (source == &separateItem)
        files.addArray (separateItem.files);

    // The files are copies in the temporary folder: whoever receives them may
    // keep them, but they are not moved.
    DesktopHooks::offerExternalDrop (files, canMoveFiles);
    // True is returned for every drag, including one from neither handle, whose file list stays as
    // the caller passed it.
    return true;
}

void ArrangePanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
}

//==============================================================================
void ArrangePanel::paint (juce::Graphics&)
{
}

void ArrangePanel::resized()
{
    const auto large = GuiSize::isLarge (processor);
    const auto width = labelImage.forSize (large).getWidth();
    // For the large size the first handle starts at x 50 and the second at width + 70, leaving a
    // 20-pixel gap between them.
    const auto x0 = large ? 50.0 : 34.16272;
    const auto y = large ? 60 : 48;
    const auto height = large ? 100 : 90;

    combinedItem.setBounds ((int) x0, y, width, height);
    separateItem.setBounds ((int) (width + x0 + 20.0), y, width, height);
}

} // namespace lm

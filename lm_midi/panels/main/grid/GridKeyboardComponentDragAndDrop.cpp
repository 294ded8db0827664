#include "../../../lm_midi.h"

// The pad grid's drag and drop: MIDI files dropped onto pads, pads dragged
// onto each other, and a pad's slice dragged out to other applications.

namespace lm
{

// The module is compiled as one unit: these names must not meet the helpers
// of other sources.
namespace pad_grid
{
    juce::File fileOfPath (const juce::String& path)
    {
        // Paths from other applications are absolute; anything else names no
        // file we could identify.
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    // A pad's own exported file, dropped back onto the pad, is not reloaded:
    // the export names it by the pad's number and the pad's file.
    bool isExportOfPad (const juce::File& dropped, int pad, const juce::String& padFileName)
    {
        return dropped.getFileName() == juce::String (pad + 1) + " - " + padFileName;
    }
} // namespace pad_grid

//==============================================================================
std::function<bool (const juce::StringArray&, bool)> GridKeyboardComponent::externalFileDrag =
    [] (const juce::StringArray& files, bool canMoveFiles)
{
    return juce::DragAndDropContainer::performExternalDragDropOfFiles (files, canMoveFiles, nullptr, nullptr);
};

void GridKeyboardComponent::endDropHover()
{
    dragItemCount = 0;
    dragOver = false;
    repaint();
}

void GridKeyboardComponent::startPadDrag (int pad, const juce::MouseEvent& e)
{
    const auto cell = getCellArea (pad);
    const juce::Rectangle<int> area (juce::roundToInt (cell.getX()), juce::roundToInt (cell.getY()),
                                     juce::roundToInt (cell.getWidth()), juce::roundToInt (cell.getHeight()));

    if (! isDragAndDropActive())
    {
        const auto position = e.getEventRelativeTo (this).getPosition();
        const juce::Point<int> offset (area.getX() - position.x, area.getY() - position.y);
        startDragging ("CellDrag", this, juce::ScaledImage (createComponentSnapshot (area, true, 1.0f)), false,
                       &offset, &e.source);
    }

    const auto x = (int) e.getEventRelativeTo (this).position.x;
    pageUpWhileDragging = x > getWidth() && pageUpButton->isVisible();
    pageDownWhileDragging = x < 0 && pageDownButton->isVisible();
}

void GridKeyboardComponent::dragPadOut (int pad)
{
    isDraggingPad = false;
    externalDragStarted = true;

    // Written now, while the pointer is still over the pad: a fresh file of
    // the pad's current slice, named after its label.
    const auto file = processor.midiProcessor->getFile (pad, false, false);

    if (file.existsAsFile() && externalFileDrag != nullptr)
        externalFileDrag (juce::StringArray (file.getFullPathName()), true);
}

void GridKeyboardComponent::exchangePadsAfterDrag (int from, int to)
{
    const pad_grid::PadChange change (processor);
    auto& engine = *processor.midiProcessor;

    engine.combinedSource->padBank.exchangePads (from, to);
    engine.reloadPlayer (*engine.padSampler);
    engine.reloadGlobalAsYouWere();
}

juce::StringArray GridKeyboardComponent::getStringArrayFromDescription (const SourceDetails& details)
{
    juce::StringArray paths;

    if (const auto* array = details.description.getArray())
        for (const auto& element : *array)
            paths.add (element.toString());

    return paths;
}

void GridKeyboardComponent::loadSamplesIntoCells (const juce::StringArray& files, int startPad)
{
    const pad_grid::PadChange change (processor);
    auto& engine = *processor.midiProcessor;
    auto& combined = *engine.combinedSource;
    const auto* filter = combined.appProperties != nullptr ? combined.appProperties->midiFileFilter.get() : nullptr;
    auto loaded = false;

    for (int k = 0; k < files.size(); ++k)
    {
        const auto target = startPad + k;

        if (target >= MidiSampleArray::numPads)
            continue;

        const auto file = pad_grid::fileOfPath (files[k]);
        auto* targetSource = target >= 0 ? combined.padBank.getPad (target) : nullptr;
        const auto ownFileName = targetSource != nullptr
                                     ? pad_grid::fileOfPath (targetSource->getMidiFilePath()).getFileName()
                                     : juce::String();

        if (pad_grid::isExportOfPad (file, target, ownFileName))
            continue;

        // Only MIDI files: a folder or another file in the selection is
        // skipped rather than bound as an empty pad.
        if (filter == nullptr || ! filter->isFileSuitable (file))
            continue;

        combined.padBank.applyMidiPath (target >= 0 ? target : editedPad(), file.getFullPathName(), nullptr);
        loaded = true;
    }

    if (loaded)
    {
        engine.reloadPlayer (*engine.padSampler);
        engine.reloadGlobalAsYouWere();
    }
}

bool GridKeyboardComponent::isInterestedInFileDrag (const juce::StringArray&)
{
    return true;
}

void GridKeyboardComponent::fileDragEnter (const juce::StringArray& files, int, int)
{
    const juce::ScopedLock stateGuard (processor.getStateLock());
    const auto& settings = processor.midiProcessor->combinedSource->appProperties;
    dragItemCount = files.size();
    dragOver = settings != nullptr && settings->midiFileFilter != nullptr
               && settings->midiFileFilter->isFileSuitable (pad_grid::fileOfPath (files[0]));
    repaint();
}

void GridKeyboardComponent::fileDragMove (const juce::StringArray& files, int, int)
{
    dragItemCount = files.size();
    repaint();
}

void GridKeyboardComponent::fileDragExit (const juce::StringArray&)
{
    endDropHover();
}

void GridKeyboardComponent::filesDropped (const juce::StringArray& files, int, int)
{
    loadSamplesIntoCells (files, xyToCell (getCurrentMousePosition()));
    endDropHover();
}

bool GridKeyboardComponent::isInterestedInDragSource (const SourceDetails&)
{
    return true;
}

void GridKeyboardComponent::itemDragEnter (const SourceDetails& details)
{
    if (details.description.toString() == "CellDrag")
        return;

    const auto paths = getStringArrayFromDescription (details);
    dragItemCount = paths.size();
    dragOver = ! paths.isEmpty();
    repaint();
}

void GridKeyboardComponent::itemDragMove (const SourceDetails& details)
{
    dragItemCount = getStringArrayFromDescription (details).size();
    repaint();
}

void GridKeyboardComponent::itemDragExit (const SourceDetails&)
{
    endDropHover();
}

void GridKeyboardComponent::itemDropped (const SourceDetails& details)
{
    const auto pad = xyToCell (getCurrentMousePosition());
    const auto paths = getStringArrayFromDescription (details);

    if (details.description.toString() == "CellDrag")
    {
        // The exchange itself happened at mouse-up; the players follow again.
        const pad_grid::PadChange change (processor);

        if (pad != processor.midiProcessor->combinedSource->gridSourcePad)
            processor.midiProcessor->reloadGlobalAsYouWere();
    }
    else if (! paths.isEmpty())
    {
        juce::String current;

        {
            const juce::ScopedLock stateGuard (processor.getStateLock());

            if (auto* source = sourceOf (pad))
                current = pad_grid::fileOfPath (source->getMidiFilePath()).getFileName();
        }

        if (! pad_grid::isExportOfPad (pad_grid::fileOfPath (paths[0]), pad, current))
            loadSamplesIntoCells (paths, pad);
    }

    endDropHover();
}

} // namespace lm

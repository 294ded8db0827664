/*
 * Draws a drag handle for one file and starts its drags. Every mouse event first checks anew that
 * the first path names an existing file, and does nothing otherwise. A drag asks the enclosing
 * drag container to carry a snapshot of the handle, with the path as its description, and dims the
 * hover colour until the mouse moves or leaves. paint puts the icon in a square 0.4 of the height
 * tall, coloured by iconColourFor.
 */
#include "../../lm_midi.h"

namespace lm
{

DraggableFile::DraggableFile()
{
    // Overlapping subpaths wound the same way stay filled instead of leaving holes where they
    // cross.
    shape.setUsingNonZeroWinding (true);
}

DraggableFile::~DraggableFile() = default;

bool DraggableFile::hasValidFile() const
{
    // An empty list yields an empty first path, which fails the first test.
    const auto& first = files[0];

    // An empty or relative path would name something below whatever the
    // working folder happens to be.
    return first.isNotEmpty() && juce::File::isAbsolutePath (first) && juce::File (first).existsAsFile();
}

juce::StringArray DraggableFile::getFilesToHandOut() const
{
    if (! hasValidFile())
        return {};

    return juce::StringArray (files[0]);
}

juce::var DraggableFile::getDragDescription() const
{
    return files[0];
}

void DraggableFile::mouseMove (const juce::MouseEvent&)
{
    if (! hasValidFile())
        return;

    opacity = 1.0f;
    repaint();
}

void DraggableFile::mouseExit (const juce::MouseEvent&)
{
    opacity = 1.0f;
    repaint();
}

void DraggableFile::mouseDrag (const juce::MouseEvent& event)
{
    if (! hasValidFile())
        return;

    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
    {
        const auto image = createComponentSnapshot (getLocalBounds(), true, 1.0f);
        // The drag image lies exactly over the handle where the press was.
        const juce::Point<int> offset (-event.getMouseDownX(), -event.getMouseDownY());

        container->startDragging (getDragDescription(), this, juce::ScaledImage (image), true, &offset, &event.source);
        // Lowered only when a container took the drag; the next mouseMove or mouseExit brings it
        // back to 1.
        opacity = draggingOpacity;
    }

    repaint();
}

juce::Colour DraggableFile::getCurrentIconColour() const
{
    return iconColourFor (iconColour, isMouseOverOrDragging(), hasValidFile(), opacity);
}

juce::Colour DraggableFile::iconColourFor (juce::Colour iconColour, bool mouseOverOrDragging, bool validFile, float opacity)
{
    if (! (mouseOverOrDragging && validFile))
        return iconColour.withAlpha (restingAlpha);

    // Clamped to a byte: the dragging opacity 0.4 gives 102 of 255, and anything at or above 1
    // gives 255.
    const auto alpha = opacity <= 0.0f ? 0 : (opacity >= 1.0f ? 0xff : juce::roundToInt (opacity * 255.0f));
    return juce::Colour (hoverColour).withAlpha ((juce::uint8) alpha);
}

void DraggableFile::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto side = (int) (0.4 * h);
    auto iconAreaHeight = h;

    if (text.isNotEmpty())
    {
        // The font is 0.8 of the height times 0.6, capped at 12: a height of 50 gives 24, so 12.
        const auto font = DisplayTypeface::font (juce::jmin ((float) (int) (0.8 * h) * 0.6f, 12.0f));
        g.setColour (textColour);
        g.setFont (font);
        g.drawFittedText (text, juce::Rectangle<int> (0, (int) ((float) side - font.getHeight()), w, h),
                          juce::Justification::centred, 1);
        // The icon's area shrinks to the top side pixels, so its square starts at y = 0 above the
        // caption instead of being centred in the height (y = 15 for a height of 50 with side 20).
        iconAreaHeight = side;
    }

    if (shape.isEmpty())
        return;

    const juce::Rectangle<float> square ((float) ((w - side) / 2), (float) ((iconAreaHeight - side) / 2),
                                         (float) side, (float) side);

    g.setColour (getCurrentIconColour());
    g.fillPath (shape, shape.getTransformToScaleToFit (square, true));
}

} // namespace lm

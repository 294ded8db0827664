/*
 * Paints the pad grid and the arrows of its button bar. paint walks the pads of the visible page
 * under the processor's state lock and hands each one to drawCell. drawCell picks a skin image
 * (capture target, highlighted or plain) and draws four corner icons, the trigger note with its up
 * and down arrows, the label and an optional outline. Icon shapes are read once into function
 * statics. The texts come from getCellText and getCellMapText, which read the engine's state under
 * the same lock, and the bar's arrows are one triangle turned to face each direction.
 */
#include "../../../lm_midi.h"

// The pad grid's drawing: the cells with their skins, texts and icons, and the
// button bar's arrows.

namespace lm
{

// The module is compiled as one unit: these names must not meet the helpers
// of other sources.
namespace pad_grid
{
    // Builds a unit triangle with its apex at (1, 0.5), so it points along +x, then turns it about
    // the square's centre. Because y grows downward, a rotation of pi points it left and 0.5 pi
    // points it down.
    juce::Path triangle (float rotation)
    {
        juce::Path p;
        p.addTriangle (0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f);
        p.applyTransform (juce::AffineTransform::rotation (rotation, 0.5f, 0.5f));
        return p;
    }

    void drawTriangleButton (juce::Graphics& g, int width, int height, bool isMouseOver, bool isButtonDown, float rotation)
    {
        // Opacity shows the button's state: 1 while pressed, 0.6 under the pointer, 0.4 otherwise.
        const auto alpha = isButtonDown ? 1.0f : (isMouseOver ? 0.6f : 0.4f);
        g.setColour (juce::Colour (GridKeyboardComponent::buttonArrowColour).withAlpha (alpha));
        const auto shape = triangle (rotation);
        // Scales the triangle to fit a box inset one pixel on each side, keeping its proportions.
        // A 20x10 button gives an 18x8 box, so the triangle is 8x8 and centred across the width.
        g.fillPath (shape, shape.getTransformToScaleToFit (1.0f, 1.0f, (float) width - 2.0f, (float) height - 2.0f, true));
    }

    void fillIcon (juce::Graphics& g, const juce::Path& shape, juce::Rectangle<int> box, juce::Colour colour)
    {
        // A cell too small for icons yields an empty box; nothing is drawn rather than scaling a
        // path into zero size.
        if (box.isEmpty())
            return;

        g.setColour (colour);
        g.fillPath (shape, shape.getTransformToScaleToFit (box.toFloat(), true));
    }
} // namespace pad_grid

//==============================================================================
// Read from their stored data once: every repaint draws four icons a pad.
juce::Path GridKeyboardComponent::getDragIconShape()
{
    // A function-local static is built on first use only, and each call returns a copy of the
    // cached path.
    static const auto shape = IconShapes::getDragIconShape();
    return shape;
}

juce::Path GridKeyboardComponent::getEditShape()
{
    static const auto shape = IconShapes::getEditShape();
    return shape;
}

juce::Path GridKeyboardComponent::getCheckShape()
{
    static const auto shape = IconShapes::getCheckShape();
    return shape;
}

juce::Path GridKeyboardComponent::getFavShape (int filled)
{
    static const auto star = IconShapes::getFavShape();
    static const auto hollowStar = IconShapes::getFavOutlineShape();
    // Any non-zero argument selects the solid star; zero selects the outline.
    return filled != 0 ? star : hollowStar;
}

//==============================================================================
void GridKeyboardComponent::paint (juce::Graphics& g)
{
    const auto separator = findColour (juce::MidiKeyboardComponent::keySeparatorLineColourId);
    const auto text = findColour (juce::MidiKeyboardComponent::textLabelColourId);
    // The first pad on the page is the truncated lowestVisibleKey.
    const auto first = (int) lowestVisibleKey;

    // Held for the whole page so every cell sees the same engine state. drawCell and the text
    // getters lock it again, which a juce::CriticalSection allows on the same thread.
    const juce::ScopedLock stateGuard (processor.getStateLock());

    // Stops at whichever comes first, the end of the page or rangeEnd.
    for (int pad = first; pad < first + getPageSize() && pad < rangeEnd; ++pad)
    {
        // Pads numbered 128 or above are not MIDI notes, so they never count as held on the
        // keyboard state.
        const auto isDown = pad < 128 && keyboardState.isNoteOnForChannels (midiInChannelMask, pad);
        drawCell (pad, g, getCellArea (pad), isDown, mouseOverCells.contains (pad), separator, text);
    }
}

void GridKeyboardComponent::drawCell (int pad, juce::Graphics& g, juce::Rectangle<float> area, bool, bool,
                                      juce::Colour, juce::Colour textColour)
{
    const auto first = (int) lowestVisibleKey;

    // A pad off the current page draws nothing.
    if (pad < first || pad >= first + getPageSize())
        return;

    const juce::ScopedLock stateGuard (processor.getStateLock());
    auto& engine = *processor.midiProcessor;
    auto& combined = *engine.combinedSource;
    const auto large = GuiSize::isLarge (processor);
    const auto cell = getCellArea (pad);
    const auto x = cell.getX(), y = cell.getY(), w = cell.getWidth(), h = cell.getHeight();
    const auto edited = pad == editedPad();

    // Highlighted: pressed with the pointer still on it, edited, or selected
    // by the last note while the combined player plays.
    auto highlighted = false;

    // A press counts only while the pointer is still inside this cell; dragging off the cell drops
    // the highlight.
    if (isMouseButtonDown (false) && liesIn (getCurrentMousePosition(), cell))
    {
        highlighted = true;
    }
    else if (edited)
    {
        highlighted = true;
    }
    else if (combined.isCombinedMode.load() && combined.getSelectedSliceIndices (true).contains (pad))
    {
        // In combined mode, a selected slice's pad lights up only while the active player's
        // transport is playing.
        highlighted = MidiPlayerView::applyActivePlayerRule (engine).getTransportView().playing;
    }

    // The pad armed for MIDI capture takes the capture skin, whatever its highlight.
    const auto captureTarget = processor.grabMidi.armed.load() && pad == processor.capturePad;
    const auto& image = captureTarget ? capturePadImage.forSize (large)
                                      : (highlighted ? playingPadImage.forSize (large) : padImage.forSize (large));

    // With no valid skin for this size, the cell gets no background and the icons are still drawn.
    if (image.isValid())
        g.drawImage (image, area);

    // The icons, from the pad's own cell.
    const auto s = (float) iconSize;
    // Icons sit inside a 4 px margin and are iconSize square, clamped to the inner size. For a
    // cell at x 0, 60 px wide, with iconSize 14: iw is 52, bw is 14 and rightLeft is 4 + 52 - 14 =
    // 42, so the right icons span 42 to 56.
    const auto iw = juce::jmax (0.0f, w - 8.0f), ih = juce::jmax (0.0f, h - 8.0f);
    const auto bw = juce::roundToInt (juce::jmin (s, iw));
    const auto bh = juce::roundToInt (juce::jmin (s, ih));
    const auto rightLeft = juce::roundToInt (x + 4.0f + iw - juce::jmin (s, iw));
    const auto grey = juce::Colour (iconColour);

    pad_grid::fillIcon (g, getDragIconShape(), { juce::roundToInt (x + 4.0f), juce::roundToInt (y + 4.0f), bw, bh }, grey);
    pad_grid::fillIcon (g, getEditShape(), { rightLeft, juce::roundToInt (y + 4.0f), bw, bh },
                        edited ? juce::Colours::white : grey);

    // The lower icon box is iconSize + 2 tall, clamped to the inner height, then shrunk 2 px at
    // top and bottom. For h = 60 and s = 14: ih is 52 and lowerBox is 16, so the star starts 42 px
    // down and is 12 px tall.
    const auto lowerBox = juce::jmin (s + 2.0f, ih);
    const juce::Rectangle<int> starBox (rightLeft, juce::roundToInt (y + 4.0f + ih - lowerBox + 2.0f),
                                        bw, juce::roundToInt (juce::jmax (0.0f, lowerBox - 4.0f)));

    // The edited pad shows a check mark in the star's place. pressStarIcon treats that corner as a
    // check there too.
    if (edited)
    {
        pad_grid::fillIcon (g, getCheckShape(), starBox, grey);
    }
    else
    {
        auto* source = sourceOf (pad);
        // A pad is a favourite when its parameter is at least 0.5; a pad with no source or no
        // parameter shows the grey outline.
        const auto favourite = source != nullptr && source->padFavEnabled != nullptr
                               && source->padFavEnabled->getValue() >= 0.5f;
        pad_grid::fillIcon (g, getFavShape (favourite ? 1 : 0), starBox, favourite ? juce::Colour (favouriteColour) : grey);
    }

    // The mapping area: the trigger note beside its up and down arrows.
    const auto mx = x + 5.0f, q = 0.25f * h, my = y + h - q - 5.0f;
    // The arrows sit 21 px right of the note, snapped to whole pixels. The up triangle's apex is
    // at a quarter of the strip and the down one's at three quarters, and both bases are 4.8 px
    // wide, centred 6 px in.
    const auto ax = (float) (int) (mx + 21.0f), ay = (float) (int) (my + 1.0f), aq = (float) (int) q;
    juce::Path arrows;
    arrows.addTriangle (ax + 6.0f, ay + 0.25f * aq, ax + 8.4f, ay + 0.45f * aq, ax + 3.6f, ay + 0.45f * aq);
    arrows.addTriangle (ax + 6.0f, ay + 0.75f * aq, ax + 8.4f, ay + 0.55f * aq, ax + 3.6f, ay + 0.55f * aq);
    g.setColour (textColour);
    g.fillPath (arrows);

    g.setFont (cellTextFont());
    const auto mapText = getCellMapText (pad);

    if (mapText.isNotEmpty())
    {
        const auto* slot = combined.mapping.getSlot (pad);
        // A slot that exists but is disabled has its note drawn in white.
        g.setColour (slot != nullptr && ! slot->enabled ? juce::Colours::white : textColour);
        g.drawText (mapText, juce::Rectangle<float> (mx, my, 36.0f, q), juce::Justification::centredLeft, false);
    }

    const auto label = getCellText (pad);

    if (label.isNotEmpty())
    {
        g.setColour (textColour);
        g.drawText (label, getCellLabelArea (pad), juce::Justification::centred, false);
    }

    // The outline: the edited pad, and the pads a drop would fill.
    auto outlined = edited || (cellUnderMouse <= pad && pad < cellUnderMouse + dragItemCount);

    // During an external drag-over, the pad under the pointer is outlined as well.
    if (dragOver && xyToCell (getCurrentMousePosition()) == pad)
        outlined = true;

    if (outlined)
    {
        g.setColour (outlineColour);
        // A 2 px frame, 1 px in from the left and 3 px short at the bottom.
        g.drawRect (juce::Rectangle<float> (area.getX() + 1.0f, area.getY(), area.getWidth() - 1.0f, area.getHeight() - 3.0f), 2.0f);
    }
}

juce::Rectangle<int> GridKeyboardComponent::getCellLabelArea (int pad) const
{
    const auto cell = getCellArea (pad);
    // Same 4 px inset as the icons, then one more pixel on the left and two fewer in height. A
    // 60x60 cell at the origin gives x 5, y 4, width 51, height 50; small cells clamp to 0.
    const auto innerHeight = juce::roundToInt (juce::jmax (0.0f, cell.getHeight() - 8.0f));

    return { juce::roundToInt (cell.getX() + 4.0f) + 1,
             juce::roundToInt (cell.getY() + 4.0f),
             juce::jmax (0, juce::roundToInt (juce::jmax (0.0f, cell.getWidth() - 8.0f)) - 1),
             innerHeight > 2 ? innerHeight - 2 : 0 };
}

juce::String GridKeyboardComponent::getCellText (int pad)
{
    const juce::ScopedLock stateGuard (processor.getStateLock());

    // The rename editor covers the cell and shows the label itself.
    if (pad >= MidiSampleArray::numPads || (pad == renamePad && renameLabel.isBeingEdited()))
        return {};

    auto* source = sourceOf (pad);
    // A pad with no source shows no label.
    return source != nullptr ? source->getPadLabelName() : juce::String();
}

juce::String GridKeyboardComponent::getCellMapText (int pad)
{
    // The engine keeps the mapping filled (default slots whenever a restore
    // or binding preset yields none), so drawing never replaces it.
    const juce::ScopedLock stateGuard (processor.getStateLock());
    const auto* slot = processor.midiProcessor->combinedSource->mapping.getSlot (pad);

    // Only triggers from 0 to 127 have a name; a missing slot or an out-of-range trigger shows
    // nothing.
    if (slot == nullptr || ! juce::isPositiveAndBelow (slot->midiTrigger, 128))
        return {};

    const auto note = slot->midiTrigger;
    // Name from the pitch class, then the octave shifted by middleCOctave. Note 60 gives
    // noteNames[0] followed by 60 / 12 + middleCOctave - 5, which is "3" when middleCOctave is 3.
    return noteNames[note % 12] + juce::String (note / 12 + middleCOctave - 5);
}

void GridKeyboardComponent::drawUpDownButton (juce::Graphics& g, int width, int height, bool isMouseOver,
                                              bool isButtonDown, bool nextPage)
{
    // Next page points right, previous page points left.
    pad_grid::drawTriangleButton (g, width, height, isMouseOver, isButtonDown,
                                  nextPage ? 0.0f : juce::MathConstants<float>::pi);
}

void GridKeyboardComponent::drawShowHideButton (juce::Graphics& g, int width, int height, bool isMouseOver,
                                                bool isButtonDown, bool rollShown)
{
    // The arrow points down (0.5 pi) while the roll is shown and up (1.5 pi) while it is hidden.
    pad_grid::drawTriangleButton (g, width, height, isMouseOver, isButtonDown,
                                  (rollShown ? 0.5f : 1.5f) * juce::MathConstants<float>::pi);
}

juce::Font GridKeyboardComponent::cellTextFont() const
{
    // The height follows the cell width, capped at 12, and the glyphs are squeezed to 80 % width.
    // A 10 px cell gives a 9 px font.
    return juce::Font (juce::jmin (12.0f, 0.9f * cellWidth)).withHorizontalScale (0.8f);
}

} // namespace lm

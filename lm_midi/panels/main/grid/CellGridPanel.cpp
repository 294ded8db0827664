/*
 * Hosts one grid keyboard tied to the processor's MIDI keyboard state, and sizes its cells to the
 * pad image for the current GUI size.
 */
#include "../../../lm_midi.h"

namespace lm
{

CellGridPanel::CellGridPanel (MorvixMixerProcessor& processorToUse)
    : processor (processorToUse),
      padImage (SkinImages::getPair (SkinRole::pad))
{
    grid = std::make_unique<GridKeyboardComponent> (processor, processor.midiProcessor->keyboardState, 0, 0, false);
    addAndMakeVisible (*grid);
}

CellGridPanel::~CellGridPanel() = default;

void CellGridPanel::resized()
{
    const auto& pad = padImage.forSize (GuiSize::isLarge (processor));
    const auto width = (float) pad.getWidth();
    const auto height = (float) pad.getHeight();

    // The grid is laid out again only when a cell dimension changes, while setBounds below runs
    // every time.
    if (grid->cellWidth != width)
    {
        grid->cellWidth = width;
        grid->resized();
    }

    if (grid->cellHeight != height)
    {
        grid->cellHeight = height;
        grid->resized();
    }

    grid->setBounds (getLocalBounds());
}

} // namespace lm

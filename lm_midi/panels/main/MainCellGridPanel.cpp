/*
 * Creates the browse panel, pad grid and property panel once, then on each resize places them
 * using the pad image size and the browser-shown flag, both read from the processor.
 */
#include "../../lm_midi.h"

namespace lm
{

MainCellGridPanel::MainCellGridPanel (MorvixMixerProcessor& processorToUse)
    : processor (processorToUse),
      padImage (SkinImages::getPair (SkinRole::pad))
{
    browsePanel = std::make_shared<BrowsePanel> (processor);
    addAndMakeVisible (*browsePanel);

    cellGridPanel = std::make_unique<CellGridPanel> (processor);
    addAndMakeVisible (*cellGridPanel);

    cellPropertyPanel = std::make_unique<CellPropertyPanel> (processor);
    addAndMakeVisible (*cellPropertyPanel);
}

MainCellGridPanel::~MainCellGridPanel() = default;

void MainCellGridPanel::paint (juce::Graphics&)
{
}

void MainCellGridPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    const bool shown = GuiSize::isBrowserShown (processor);
    const bool large = GuiSize::isLarge (processor);
    const auto& pad = padImage.forSize (large);
    const int padWidth = pad.getWidth(), padHeight = pad.getHeight();
    const int top = large ? 20 : 16;

    browsePanel->setVisible (shown);

    // w / 3 is integer division; e.g. w = 900 with the browser shown and a 54 px pad gives 300 +
    // 20 = 320, then 319 when large.
    const double x0 = (shown ? w / 3 : 0) + padWidth / 2.7;
    const double x = large ? x0 - 1.0 : x0 + 1.0;

    browsePanel->setBounds (0, top, (int) (w / 3.2), h - padHeight / 2);

    const double gap = large ? 40.0 : 32.130177;
    // The grid spans eight pad widths and five pad heights plus a gap that depends on the size.
    cellGridPanel->setBounds ((int) x, top, 8 * padWidth, (int) (gap + 5 * padHeight));

    const double u = large ? 20.0 : 16.065088;
    const double e = large ? 12.0 : 15.639053;
    // The y position uses the grid's height, so the grid's bounds must be set before this line.
    cellPropertyPanel->setBounds ((int) x, (int) (cellGridPanel->getHeight() + top + u - 10.0 + e),
                                  (int) (w - x), large ? 250 : 200);
}

} // namespace lm

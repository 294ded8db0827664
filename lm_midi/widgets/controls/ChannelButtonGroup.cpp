/*
 * Creates the sixteen channel buttons in channel order and places them row by row, four to a row,
 * each cell the size of the large or small toggle image.
 */
#include "../../lm_midi.h"

namespace lm
{

ChannelButtonGroup::ChannelButtonGroup (MorvixMixerProcessor& processorToUse)
    : processor (processorToUse),
      toggleOffImage (SkinImages::getPair (SkinRole::toggleOff))
{
    for (int channel = 1; channel <= 16; ++channel)
        addAndMakeVisible (buttons.add (new ChannelButton (processor, channel)));
}

ChannelButtonGroup::~ChannelButtonGroup()
{
    // Last to first, as they were stacked.
    for (int i = buttons.size(); --i >= 0;)
        buttons.remove (i);
}

void ChannelButtonGroup::resized()
{
    const auto& cell = toggleOffImage.forSize (GuiSize::isLarge (processor));
    int remainingHeight = getHeight();
    int y = 0;

    for (int first = 0; first < buttons.size(); first += buttonsPerRow)
    {
        // With 30-pixel cells in a 100 by 100 group, the columns come out 30, 30, 30 and 10 wide
        // and the rows 30, 30, 30 and 10 tall; any cell past the edge gets a size of zero.
        const int rowHeight = juce::jmin (remainingHeight, cell.getHeight());
        remainingHeight -= rowHeight;
        int remainingWidth = getWidth();
        int x = 0;

        for (int i = first; i < juce::jmin (first + buttonsPerRow, buttons.size()); ++i)
        {
            const int width = juce::jmin (remainingWidth, cell.getWidth());
            remainingWidth -= width;
            buttons[i]->setBounds (x, y, width, rowHeight);
            x += width;
        }

        y += rowHeight;
    }
}

} // namespace lm

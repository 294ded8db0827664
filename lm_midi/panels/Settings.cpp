/*
 * Draws the settings dialog's frame: the dimmed area, the titled box and a rule 30 pixels above
 * the box's bottom. Clicking the close button hides the dialog.
 */
#include "../lm_midi.h"

namespace lm
{

Settings::Settings (MorvixMixerProcessor& processorToUse)
    : processor (processorToUse),
      closeButton (DialogPainter::makeCloseButton())
{
    addAndMakeVisible (*closeButton);
    closeButton->addListener (this);
}

Settings::~Settings() = default;

void Settings::paint (juce::Graphics& g)
{
    DialogPainter::paint (g, getWidth(), boxBounds, "Settings", GuiSize::isLarge (processor));

    g.setColour (juce::Colour (0x4c000000));
    g.drawRect (juce::Rectangle<int> (boxBounds.getX(), boxBounds.getBottom() - 30, getWidth() - 2 * boxBounds.getX(), 1));
}

void Settings::resized()
{
    // The box is inset 40 pixels from each side and 20 from the top, and is 550 pixels tall in the
    // large GUI and 441 in the small one.
    boxBounds = { 40, 20, getWidth() - 80, GuiSize::isLarge (processor) ? 550 : 441 };
    closeButton->setBounds (getWidth() - 70, 25, 20, 20);
    repaint();
}

void Settings::buttonClicked (juce::Button* button)
{
    if (button == closeButton.get())
        setVisible (false);
}

} // namespace lm

/*
 * Shows the settings rows in a viewport that scrolls only vertically inside the dialog box. The
 * frame is painted with DialogPainter, plus a rule 30 pixels above the box's bottom, and the close
 * button hides the dialog.
 */
#include "../../lm_midi.h"

namespace lm
{

Settings::Settings (MorvixMixerProcessor& processorToUse)
    : rows (processorToUse),
      processor (processorToUse),
      closeButton (DialogPainter::makeCloseButton())
{
    // The viewport shows rows without owning it; rows is a member of this dialog.
    viewport.setViewedComponent (&rows, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    addAndMakeVisible (*closeButton);
    closeButton->addListener (this);
}

Settings::~Settings()
{
    closeButton->removeListener (this);
    // The viewport lets go of rows before the members are destroyed.
    viewport.setViewedComponent (nullptr, false);
}

void Settings::paint (juce::Graphics& g)
{
    DialogPainter::paint (g, getWidth(), boxBounds, "Settings", GuiSize::isLarge (processor));

    g.setColour (juce::Colour (0x4c000000));
    g.drawRect (juce::Rectangle<int> (boxBounds.getX(), boxBounds.getBottom() - 30, getWidth() - 2 * boxBounds.getX(), 1));
}

void Settings::resized()
{
    const int w = getWidth();
    // The box is inset 40 pixels from each side and 20 from the top, and is 550 pixels tall in the
    // large GUI and 441 in the small one.
    boxBounds = { 40, 20, w - 80, GuiSize::isLarge (processor) ? 550 : 441 };
    closeButton->setBounds (w - 70, 25, 20, 20);

    // A change of GUI size alone moves the rows without resizing them.
    rows.setSize (boxBounds.getWidth() - viewport.getScrollBarThickness() - 20, rows.getStackHeight());
    // The rows are as wide as the box minus the scroll bar and 20 pixels, and they are laid out
    // directly even when that width stays the same.
    rows.resized();

    // The viewport starts 5 pixels inside the box, under the 30-pixel title band, and ends 30
    // pixels above the bottom; jmax keeps both sizes from going negative.
    viewport.setBounds (boxBounds.getX() + 5, boxBounds.getY() + 30,
                        juce::jmax (10, boxBounds.getWidth()) - 10, juce::jmax (60, boxBounds.getHeight()) - 60);
    repaint();
}

void Settings::buttonClicked (juce::Button* button)
{
    if (button == closeButton.get())
        setVisible (false);
}

} // namespace lm

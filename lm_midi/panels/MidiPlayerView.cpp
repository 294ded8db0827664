/*
 * Draws the piano roll's skin background at the current GUI size, skipping it when the image is
 * invalid; the timer callback does nothing yet.
 */
#include "../lm_midi.h"

namespace lm
{

MidiPlayerView::MidiPlayerView (MorvixMixerProcessor& processorToUse)
    : processor (processorToUse)
{
    // Neither the view nor any child takes mouse clicks, so clicks reach what lies beneath it.
    setInterceptsMouseClicks (false, false);
}

MidiPlayerView::~MidiPlayerView() = default;

void MidiPlayerView::paint (juce::Graphics& g)
{
    const auto background = SkinImages::get (SkinRole::rollBackground, GuiSize::isLarge (processor));

    if (background.isValid())
        g.drawImage (background, getLocalBounds().toFloat());
}

void MidiPlayerView::timerCallback()
{
}

} // namespace lm

/*
 * Builds the track filter panel: the heading, a TrackListChoice for the current source, and
 * select-all and clear buttons. Sizes come from the skin images of the GUI size. A click writes
 * through the parameter list the track list reports and then repaints the list.
 */
#include "../../lm_midi.h"

namespace lm
{

MidiTrackFilter::MidiTrackFilter (MorvixMixerProcessor& processorToUse, const juce::String& noTracksText)
    : processor (processorToUse),
      smallFrameImage (SkinImages::getPair (SkinRole::smallFrame)),
      toggleOffImage (SkinImages::getPair (SkinRole::toggleOff)),
      trackListImage (SkinImages::getPair (SkinRole::trackList))
{
    addAndMakeVisible (heading);
    setName ("Track Filter");

    trackList = std::make_unique<TrackListChoice> (processor, noTracksText);
    addAndMakeVisible (*trackList);

    selectAllButton.setButtonText ("SELECT ALL");
    clearButton.setButtonText ("CLEAR");

    for (auto* button : { &selectAllButton, &clearButton })
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }
}

MidiTrackFilter::~MidiTrackFilter()
{
    selectAllButton.removeListener (this);
    clearButton.removeListener (this);
}

void MidiTrackFilter::resized()
{
    const auto large = GuiSize::isLarge (processor);
    const auto& frame = smallFrameImage.forSize (large);
    const auto& list = trackListImage.forSize (large);
    const int rowHeight = toggleOffImage.forSize (large).getHeight();
    const int bw = frame.getWidth(), bh = frame.getHeight();
    const auto none = juce::Colours::transparentBlack;

    for (auto* button : { &selectAllButton, &clearButton })
        button->setImages (false, false, true, frame, 1.0f, none, frame, 1.0f, none, frame, 1.0f, none);

    // The heading and the list take the width of the list skin, not the width of this component.
    heading.setBounds (0, 0, list.getWidth(), 20);
    const int headingHeight = heading.getHeight();
    trackList->setBounds (0, headingHeight + 7, list.getWidth(), list.getHeight());

    // The y comes from the toggle row height, not the list's bottom: heading + 4 rows + 10. That
    // equals the channel filter's 20 + 10 + 4 rows when both headings are 20 high, so the two
    // pairs line up whatever the list skin's height.
    const int buttonsY = headingHeight + 4 * rowHeight + 10;
    selectAllButton.setBounds (0, buttonsY, bw, bh);
    clearButton.setBounds (bw, buttonsY, bw, bh);
}

void MidiTrackFilter::buttonClicked (juce::Button* button)
{
    // on is true only for select all; any button other than these two is ignored.
    const auto on = button == &selectAllButton;

    if (! on && button != &clearButton)
        return;

    // Null entries and tracks already in the wanted state are skipped; no enabled flag is checked
    // here.
    for (auto& parameter : trackList->getParams())
        if (parameter != nullptr && ParameterButton::isOn (*parameter) != on)
            ParameterButton::write (*parameter, on);

    // The list is repainted straight after the writes so it draws the new states.
    trackList->repaint();
}

} // namespace lm

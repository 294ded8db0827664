/*
 * Lists the current source's MIDI tracks, each row pairing track i with track-filter parameter i
 * behind a tick box that toggles it. A 100 ms timer copies the track list under the processor's
 * state lock and refreshes the rows. Parameters are read again under the lock for every row count,
 * row paint and flip.
 */
#include "../../lm_midi.h"

namespace lm
{

TrackListChoice::TrackListChoice (MorvixMixerProcessor& processorToUse, const juce::String& textWithoutTracks)
    : juce::ListBox ({}, nullptr),
      processor (processorToUse),
      noTracksText (textWithoutTracks),
      trackListImage (SkinImages::getPair (SkinRole::trackList))
{
    setModel (this);
    setOutlineThickness (1);
    setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    startTimer (100);
}

TrackListChoice::~TrackListChoice()
{
    // Cleared first because the ListBox base outlives the ListBoxModel base during destruction.
    setModel (nullptr);
}

void TrackListChoice::timerCallback()
{
    loadTracks();
}

void TrackListChoice::loadTracks()
{
    {
        const juce::ScopedLock stateGuard (processor.getStateLock());
        auto* source = processor.midiProcessor->combinedSource->getCurrentSource();
        const auto properties = source != nullptr ? source->getGlobalMidiProperties() : nullptr;
        tracks = properties != nullptr ? properties->tracks : juce::Array<TrackProperties>();
    }

    updateContent();
    repaint();
}

TrackListChoice::Parameters TrackListChoice::getParams()
{
    // No source, no parameters: a flip or a filter button must never reach the
    // filters of a pad that is no longer shown.
    const juce::ScopedLock stateGuard (processor.getStateLock());
    auto* source = processor.midiProcessor->combinedSource->getCurrentSource();
    trackParameters = source != nullptr ? source->trackFilters.parameters : Parameters();
    return trackParameters;
}

int TrackListChoice::getNumRows()
{
    // Rows exist only where a track and a parameter both exist: 5 tracks with 3 parameters give 3
    // rows.
    return juce::jmin (tracks.size(), getParams().size());
}

void TrackListChoice::flipEnablement (int row)
{
    const auto parameters = getParams();

    // Skips -1 (Return with nothing selected), rows past the parameters and null slots.
    if (juce::isPositiveAndBelow (row, parameters.size()) && parameters[row] != nullptr)
        ParameterButton::write (*parameters[row], ! ParameterButton::isOn (*parameters[row]));

    repaint();
}

juce::Colour TrackListChoice::nameColour (juce::Colour textColour, bool on)
{
    // Alpha 200 becomes 120 when off and stays 200 when on.
    const auto alpha = juce::jmin (255, juce::roundToInt (textColour.getAlpha() * (on ? 1.0f : 0.6f)));
    return textColour.withAlpha ((juce::uint8) alpha);
}

void TrackListChoice::paint (juce::Graphics& g)
{
    const auto& image = trackListImage.forSize (GuiSize::isLarge (processor));

    // The skin image is drawn only at exactly the list's size; otherwise the background stays
    // transparent.
    if (image.isValid() && image.getWidth() == getWidth() && image.getHeight() == getHeight())
        g.drawImageAt (image, 0, 0);

    if (! tracks.isEmpty())
        return;

    g.setColour (juce::Colour (0xff85b4e1));
    g.setFont (DisplayTypeface::font (13.0f));
    g.drawText (noTracksText, 0, 0, getWidth(), getHeight() / 2, juce::Justification::centred, true);
}

void TrackListChoice::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    const auto parameters = getParams();

    // Parameters are fetched again and may have shrunk since getNumRows; such rows stay blank.
    if (row >= juce::jmin (tracks.size(), parameters.size()) || row < 0)
        return;

    auto& lookAndFeel = getLookAndFeel();

    if (rowIsSelected)
        g.fillAll (lookAndFeel.findColour (juce::TextEditor::highlightColourId));

    const auto on = parameters[row] != nullptr && ParameterButton::isOn (*parameters[row]);
    const auto rowHeight = (float) getRowHeight();
    const auto box = 0.8f * (float) height;
    // The box is 0.8 of the row high, 0.1 down and ends at the row height: a 20 px row gets a 16
    // px box at x 4, y 2.
    lookAndFeel.drawTickBox (g, *this, rowHeight - box, 0.1f * (float) height, box, box, on, true, true, false);

    g.setFont (DisplayTypeface::font (0.6f * (float) height));
    g.setColour (nameColour (findColour (juce::ListBox::textColourId, true), on));
    const int textX = getRowHeight() + 5;
    g.drawText (tracks[row].name, textX, 0, width - textX, height, juce::Justification::centredLeft, true);
}

void TrackListChoice::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    selectRow (row);

    // Only presses within the first row-height pixels, the tick box column, flip the track;
    // elsewhere the row is only selected.
    if (event.x < getRowHeight())
        flipEnablement (row);
}

void TrackListChoice::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    flipEnablement (row);
}

void TrackListChoice::returnKeyPressed (int)
{
    flipEnablement (getLastRowSelected());
}

} // namespace lm

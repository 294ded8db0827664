#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "../../model/TrackProperties.h"
#include "../look/SkinImages.h"

#include <memory>

namespace lm
{

class AudioParameterBoolChangeBroadcaster;
class MorvixMixerProcessor;

// The track half of the FILTER tab: the current source's MIDI tracks, one row
// each with a tick box for the track's filter parameter. Row i is track i of
// the clip and track-filter parameter i of the source (so at most 100 rows).
//
// It polls: every 100 ms it copies the current source's track list and
// repaints; the parameters are looked up again for every row count, row
// paint and flip. A click in a row's tick box square flips that track, a
// double click anywhere in the row flips it, and Return flips the last
// selected row. Without a current source the list is empty and every flip
// does nothing. Message thread only.
class TrackListChoice : public juce::ListBox,
                        private juce::ListBoxModel,
                        private juce::Timer
{
public:
    using Parameters = juce::Array<std::shared_ptr<AudioParameterBoolChangeBroadcaster>>;

    TrackListChoice (MorvixMixerProcessor& processor, const juce::String& noTracksText);
    ~TrackListChoice() override;

    void paint (juce::Graphics&) override;

    // Copies the current source's track list (none without a source) and
    // refreshes the rows (what the timer does).
    void loadTracks();

    // The current source's track filter parameters; empty without a source.
    Parameters getParams();

    // Switches the row's track off when on and on when off; nothing for a
    // row outside the parameters.
    void flipEnablement (int row);

    const juce::Array<TrackProperties>& getTracks() const noexcept { return tracks; }

    // The text colour of a track's name: the list's text colour, at 60 % of
    // its alpha while the track is switched off.
    static juce::Colour nameColour (juce::Colour textColour, bool on);

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int lastRowSelected) override;
    void timerCallback() override;

    MorvixMixerProcessor& processor;
    juce::Array<TrackProperties> tracks;
    Parameters trackParameters;
    juce::String noTracksText;
    SkinImages::Pair trackListImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackListChoice)
};

} // namespace lm

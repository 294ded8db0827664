#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ResizableImageButton.h"
#include "SectionLabel.h"
#include "../look/SkinImages.h"
#include "TrackListChoice.h"

namespace lm
{

class MorvixMixerProcessor;

// The track list of the current source with "SELECT ALL" and "CLEAR", which
// switch every track filter of the current source on or off; without a
// current source they do nothing. The button pair lies at the height of the
// channel filter's, so the two line up side by side.
class MidiTrackFilter : public juce::Component,
                        private juce::Button::Listener
{
public:
    MidiTrackFilter (MorvixMixerProcessor& processor, const juce::String& noTracksText);
    ~MidiTrackFilter() override;

    void resized() override;

    SectionLabel heading { "Tracks", juce::Justification::centred };
    std::unique_ptr<TrackListChoice> trackList;
    ResizableImageButton selectAllButton, clearButton;

private:
    void buttonClicked (juce::Button*) override;

    MorvixMixerProcessor& processor;
    SkinImages::Pair smallFrameImage, toggleOffImage, trackListImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiTrackFilter)
};

} // namespace lm

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ChannelButtonGroup.h"
#include "ResizableImageButton.h"
#include "SectionLabel.h"
#include "../look/SkinImages.h"

namespace lm
{

class MorvixMixerProcessor;

// The channel half of the FILTER tab: the sixteen channel buttons of the
// current source and "SELECT ALL" / "CLEAR", which switch every enabled
// channel of the current source on or off (nothing without a current
// source). The buttons show the result at their next poll.
class MidiChannelFilter : public juce::Component,
                          public juce::Button::Listener
{
public:
    explicit MidiChannelFilter (MorvixMixerProcessor& processor);
    ~MidiChannelFilter() override;

    void resized() override;
    void buttonClicked (juce::Button*) override;

    void toggleAllButtonsOn();
    void toggleAllButtonsOff();

    SectionLabel heading { "Channels", juce::Justification::centred };
    std::unique_ptr<ChannelButtonGroup> channelGroup;
    ResizableImageButton selectAllButton, clearButton;

private:
    void switchAll (bool on);

    MorvixMixerProcessor& processor;
    SkinImages::Pair smallFrameImage, toggleOffImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiChannelFilter)
};

} // namespace lm

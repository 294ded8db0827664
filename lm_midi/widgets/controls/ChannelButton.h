#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "../look/SkinImages.h"

#include <memory>

namespace lm
{

class AudioParameterBoolChangeBroadcaster;
class MorvixMixerProcessor;

// An image toggle for one MIDI channel (1 to 16) of the channel filter of the
// source the editor currently follows (the combined source, the edited pad,
// or none). It holds no parameter: every 33 ms poll and every click looks the
// channel's parameter up anew, so the button follows mode and pad changes by
// itself. Without a current source it keeps what it shows and ignores clicks.
// Its text is the channel number, always. Message thread only.
class ChannelButton : public juce::TextButton,
                      private juce::Timer,
                      private juce::Button::Listener
{
public:
    ChannelButton (MorvixMixerProcessor& processor, int channelNumber);
    ~ChannelButton() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // Reads the channel's parameter into the button (what the timer does).
    void updateButtonState();

    // The channel's parameter in the current source, or null when there is
    // no current source or no such parameter.
    std::shared_ptr<AudioParameterBoolChangeBroadcaster> findParameter() const;

    const int channelNumber;

private:
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;

    MorvixMixerProcessor& processor;
    SkinImages::Pair toggleOffImage, toggleOnImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelButton)
};

} // namespace lm

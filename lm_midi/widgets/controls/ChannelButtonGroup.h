#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ChannelButton.h"
#include "../look/SkinImages.h"

namespace lm
{

class MorvixMixerProcessor;

// The sixteen channel buttons, channel 1 at the top left, in rows of four of
// the toggle skin's size; at the group's right and bottom edges the cells
// shrink to what is left.
class ChannelButtonGroup : public juce::Component
{
public:
    explicit ChannelButtonGroup (MorvixMixerProcessor& processor);
    ~ChannelButtonGroup() override;

    void resized() override;

    juce::OwnedArray<ChannelButton> buttons;

    static constexpr int buttonsPerRow = 4;

private:
    MorvixMixerProcessor& processor;
    SkinImages::Pair toggleOffImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelButtonGroup)
};

} // namespace lm

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "InfoButton.h"

#include <memory>

namespace lm
{

class MorvixMixerProcessor;

// One row of the settings dialog: an info button with its explanation, a
// label, and the control the owner supplies (none is fine). The owner sets
// controlBounds and lays the row out; the button and the label sit at fixed
// places of the GUI size. Message thread only.
class InfoLabelComponent : public juce::Component
{
public:
    InfoLabelComponent (MorvixMixerProcessor& processor, const juce::String& labelText,
                        const juce::String& infoText, std::shared_ptr<juce::Component> control);
    ~InfoLabelComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Rectangle<int> controlBounds;

    InfoButton infoButton;
    juce::Label label;
    const std::shared_ptr<juce::Component> control;

    static constexpr juce::uint32 textColour = 0xcc89857e;

private:
    MorvixMixerProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoLabelComponent)
};

} // namespace lm

/*
 * Lays out one settings row. The info button and the label sit at fixed offsets from a left column
 * that moves right for the large GUI, and the shared control goes wherever the owner put
 * controlBounds.
 */
#include "../../lm_midi.h"

namespace lm
{

InfoLabelComponent::InfoLabelComponent (MorvixMixerProcessor& processorToUse, const juce::String& labelText,
                                        const juce::String& infoText, std::shared_ptr<juce::Component> controlToShow)
    : infoButton (infoText),
      label ({}, labelText),
      control (std::move (controlToShow)),
      processor (processorToUse)
{
    label.setColour (juce::Label::textColourId, juce::Colour (textColour));

    addAndMakeVisible (infoButton);
    addAndMakeVisible (label);

    if (control != nullptr)
        addAndMakeVisible (*control);
}

InfoLabelComponent::~InfoLabelComponent()
{
    // The owner may keep the control after the row is gone.
    if (control != nullptr)
        removeChildComponent (control.get());
}

// Draws nothing; the children paint themselves.
void InfoLabelComponent::paint (juce::Graphics&)
{
}

void InfoLabelComponent::resized()
{
    const int h = getHeight();
    // Large GUI: button at x 200 and label at 230; otherwise 160 and 190. Each label is 200 wide.
    const int x0 = GuiSize::isLarge (processor) ? 200 : 160;

    infoButton.setBounds (x0, 0, 20, h);
    label.setBounds (x0 + 30, 0, 200, h);

    if (control != nullptr)
        control->setBounds (controlBounds);
}

} // namespace lm

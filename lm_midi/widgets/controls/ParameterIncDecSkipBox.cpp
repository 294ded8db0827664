/*
 * Extends the value box with four stepping buttons and whole-number values. The base's two step
 * buttons get texts showing the parameter's step once it is identified, and two added buttons move
 * by skipAmount. Clicks turn into a new value through valueAfterClick, and resized lays everything
 * out from the label and step skins of the GUI size.
 */
#include "../../lm_midi.h"

namespace lm
{

ParameterIncDecSkipBox::ParameterIncDecSkipBox (MorvixMixerProcessor& processorToUse, ParameterGetter getter)
    : ParameterValueBox (processorToUse, std::move (getter), true),
      stepButtonImage (SkinImages::getPair (SkinRole::stepButton))
{
    // The skip texts never change, so they are set once here; the step texts wait for the
    // parameter.
    skipUpButton.setButtonText ("+" + decimalText (skipAmount));
    skipDownButton.setButtonText ("-" + decimalText (skipAmount));

    for (auto* button : { &skipDownButton, &skipUpButton })
    {
        // Registered with this box, whose valueAfterClick recognises them; the destructor removes
        // both.
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    // The base asked while this part was not built yet.
    if (auto* parameter = getParameter())
        parameterIdentified (*parameter);
}

ParameterIncDecSkipBox::~ParameterIncDecSkipBox()
{
    skipDownButton.removeListener (this);
    skipUpButton.removeListener (this);
}

void ParameterIncDecSkipBox::parameterIdentified (NonNormalisedParameterFloat& parameter)
{
    const auto step = decimalText (stepOf (&parameter));
    plusButton.setButtonText ("+" + step);
    minusButton.setButtonText ("-" + step);
}

float ParameterIncDecSkipBox::valueAfterStep (float value, float step, Step which) noexcept
{
    switch (which)
    {
        case Step::down:     return value - step;
        case Step::skipDown: return value - skipAmount;
        case Step::skipUp:   return value + skipAmount;
        case Step::up:       break;
    }

    // With step 1: -1, 0 and 0.5 go to 1, 1 goes to 2, and -2 goes to -1, so going up skips 0.
    // Down has no such jump: 1 goes to 0.
    return (value >= -1.0f && value < 1.0f) ? 1.0f : value + step;
}

std::optional<float> ParameterIncDecSkipBox::valueAfterClick (const juce::Button& button, float value, float step) const
{
    if (&button == &plusButton)     return valueAfterStep (value, step, Step::up);
    if (&button == &minusButton)    return valueAfterStep (value, step, Step::down);
    if (&button == &skipUpButton)   return valueAfterStep (value, step, Step::skipUp);
    if (&button == &skipDownButton) return valueAfterStep (value, step, Step::skipDown);

    return std::nullopt;
}

void ParameterIncDecSkipBox::resized()
{
    const auto large = isLargeGui();
    const auto& label = labelImage.forSize (large);
    const auto& stepImage = stepButtonImage.forSize (large);
    const int w = label.getWidth(), h = label.getHeight();
    const int bw = stepImage.getWidth(), bh = stepImage.getHeight();
    const auto hasStep = currentStep() != 0.0f;

    // The value label stays in the second row even when the step is 0 and the heading is empty.
    valueLabel.setBounds (0, h, w, h);
    nameLabel.setBounds (hasStep ? juce::Rectangle<int> (0, 0, w, h - 1) : juce::Rectangle<int>());

    // With h 20 the row sits at y 40, or at y 19 when the value label is hidden.
    const int y = valueLabel.isVisible() ? 2 * h : h - 1;
    int x = 0;

    for (auto* button : { &minusButton, &skipDownButton, &skipUpButton, &plusButton })
    {
        setButtonImage (*button, stepImage);
        // x advances for every button, even when its bounds are empty. With a 30-wide skin the
        // four start at 0, 30, 60 and 90; the skin is set again on each resize because it depends
        // on the GUI size.
        button->setBounds (hasStep ? juce::Rectangle<int> (x, y, bw, bh) : juce::Rectangle<int>());
        x += bw;
    }
}

} // namespace lm

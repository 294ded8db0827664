/*
 * Adds plus and minus stepping to the value box. valueAfterClick turns the plus and minus buttons
 * into a new value and gives no value for any other button. resized lays the parts out from the
 * label skin and the wide step skin of the GUI size.
 */
#include "../../lm_midi.h"

namespace lm
{

ParameterIncDecBox::ParameterIncDecBox (MorvixMixerProcessor& processorToUse, ParameterGetter getter, bool wholeNumbers)
    : ParameterValueBox (processorToUse, std::move (getter), wholeNumbers),
      wideStepButtonImage (SkinImages::getPair (SkinRole::wideStepButton))
{
}

ParameterIncDecBox::~ParameterIncDecBox() = default;

float ParameterIncDecBox::valueAfterStep (float value, float step, bool up) noexcept
{
    if (! up)
        return value - step;

    // With step 0.25: plus takes 0.5 to 1, then to 1.25; minus takes 0.5 to 0.25. This function
    // sets no lower limit.
    return value < 1.0f ? 1.0f : value + step;
}

std::optional<float> ParameterIncDecBox::valueAfterClick (const juce::Button& button, float value, float step) const
{
    if (&button == &plusButton)
        return valueAfterStep (value, step, true);

    if (&button == &minusButton)
        return valueAfterStep (value, step, false);

    return std::nullopt;
}

void ParameterIncDecBox::resized()
{
    const auto large = isLargeGui();
    const auto& label = labelImage.forSize (large);
    const auto& stepImage = wideStepButtonImage.forSize (large);
    const int w = label.getWidth(), h = label.getHeight();
    const int bw = stepImage.getWidth(), bh = stepImage.getHeight();

    setButtonImage (minusButton, stepImage);
    setButtonImage (plusButton, stepImage);

    // Step 0: the value label alone covers the label skin. The heading and buttons get empty
    // bounds, so they stay children but take no space.
    if (currentStep() == 0.0f)
    {
        valueLabel.setBounds (0, 0, w, h);

        for (juce::Component* hidden : { (juce::Component*) &nameLabel, (juce::Component*) &minusButton,
                                         (juce::Component*) &plusButton })
            hidden->setBounds ({});

        return;
    }

    // The heading is one pixel shorter than a row, the value fills the second row, and the buttons
    // sit side by side in the third, each the size of the wide step skin.
    nameLabel.setBounds (0, 0, w, h - 1);
    valueLabel.setBounds (0, h, w, h);
    minusButton.setBounds (0, 2 * h, bw, bh);
    plusButton.setBounds (bw, 2 * h, bw, bh);
}

} // namespace lm

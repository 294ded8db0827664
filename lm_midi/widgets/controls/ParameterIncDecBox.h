#pragma once

#include "ParameterValueBox.h"

namespace lm
{

// A value box with a minus and a plus button, each stepping by the
// parameter's interval (see ParameterValueBox). Plus from below 1 lands on 1,
// so that sizes and tempos climb from their fractions to whole values.
//
// Layout from the skins of the GUI size: heading, value, then the two buttons
// side by side; a parameter with step 0 (or none) gets a one-row box with the
// value alone. The owner sets the bounds; the box ignores area beyond its rows.
class ParameterIncDecBox : public ParameterValueBox
{
public:
    ParameterIncDecBox (MorvixMixerProcessor& processor, ParameterGetter getter, bool wholeNumbers);
    ~ParameterIncDecBox() override;

    void resized() override;

    // The value a step stores: plus gives 1 from any value below 1 and
    // value + step otherwise; minus gives value - step.
    static float valueAfterStep (float value, float step, bool up) noexcept;

private:
    std::optional<float> valueAfterClick (const juce::Button&, float value, float step) const override;

    SkinImages::Pair wideStepButtonImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterIncDecBox)
};

} // namespace lm

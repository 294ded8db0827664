#pragma once

#include "ParameterValueBox.h"

namespace lm
{

// A value box for transpositions: besides the step buttons (their texts give
// the step, "+1" and "-1") it has two that jump by an octave, "+12" and
// "-12". Typed values are always rounded down to whole numbers. Plus from
// -1 jumps to 1, so that plus never lands on 0 from below.
//
// Layout: heading, value, then one row of four buttons (-step, -12, +12,
// +step); an owner that hides the value label gets the row directly under the
// heading. A parameter with step 0 (or none) shows the value alone.
class ParameterIncDecSkipBox : public ParameterValueBox
{
public:
    ParameterIncDecSkipBox (MorvixMixerProcessor& processor, ParameterGetter getter);
    ~ParameterIncDecSkipBox() override;

    void resized() override;

    enum class Step
    {
        down,
        up,
        skipDown,
        skipUp
    };

    // The value a button stores: the step buttons move by step, except that
    // up from -1 up to (not including) 1 gives 1; the skip buttons move by 12.
    static float valueAfterStep (float value, float step, Step which) noexcept;

    static constexpr float skipAmount = 12.0f;

    ResizableImageButton skipDownButton, skipUpButton;

private:
    std::optional<float> valueAfterClick (const juce::Button&, float value, float step) const override;
    void parameterIdentified (NonNormalisedParameterFloat&) override;

    SkinImages::Pair stepButtonImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterIncDecSkipBox)
};

} // namespace lm

// What the value boxes store, as pure arithmetic: the step rules of the plain
// and the skip box, and the value a typed text enters. The widgets themselves
// are tested in tests/gui; these tables also run under the sanitizers.
#include <gtest/gtest.h>

#include <lm_midi/lm_midi.h>

#include <cmath>

namespace parameter_value_box_arithmetic_tests
{

namespace
{

using SkipStep = lm::ParameterIncDecSkipBox::Step;

// One row of the plain box's step table: the start value, the step size, the direction (true for
// plus) and the value that valueAfterStep must return.
struct PlainStepCase
{
    float value, step;
    bool up;
    float expected;
};

// Every plus from a value below 1 must give exactly 1, whatever the step: 0.125 with step 1 gives
// 1, and -3 gives 1. Plus from 1 upwards, and every minus, simply add or subtract the step. So
// 0.125 minus 1 gives -0.875, and nothing here clamps it.
TEST (ValueBoxSteps, plusFromBelowOneLandsOnOneAndEveryOtherStepMovesByTheInterval)
{
    const PlainStepCase cases[] = {
        { 0.125f, 1.0f, true, 1.0f },     // not 1.125
        { 0.0f, 0.5f, true, 1.0f },       // not 0.5
        { -3.0f, 1.0f, true, 1.0f },
        { 0.999f, 0.25f, true, 1.0f },
        { 1.0f, 1.0f, true, 2.0f },
        { 2.5f, 0.5f, true, 3.0f },
        { 1.0f, 1.0f, false, 0.0f },      // the parameter clamps it afterwards
        { 0.125f, 1.0f, false, -0.875f },
        { 4.0f, 0.25f, false, 3.75f },
    };

    // Each failing row prints its operation, such as "0.125 + 1", so the row can be found.
    // EXPECT_FLOAT_EQ allows a few units in the last place.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (lm::ParameterIncDecBox::valueAfterStep (c.value, c.step, c.up), c.expected)
            << c.value << (c.up ? " + " : " - ") << c.step;
}

// Same shape as PlainStepCase, but the direction is one of the skip box's buttons.
struct SkipStepCase
{
    float value, step;
    SkipStep which;
    float expected;
};

// Plus from -1, -0.5 and 0 must give 1, while plus from -2 gives -1. The skip buttons add or
// subtract 12 with no rounding and no zero skipping: -1 gives 11, 0.5 gives -11.5 and 13 gives 1.
TEST (ValueBoxSteps, theSkipBoxNeverLandsOnZeroFromBelowAndItsOctaveButtonsNeverSnap)
{
    const SkipStepCase cases[] = {
        { -1.0f, 1.0f, SkipStep::up, 1.0f },        // not 0
        { -0.5f, 1.0f, SkipStep::up, 1.0f },
        { 0.0f, 1.0f, SkipStep::up, 1.0f },
        { -2.0f, 1.0f, SkipStep::up, -1.0f },       // values below -1 step normally
        { -48.0f, 1.0f, SkipStep::up, -47.0f },
        { 1.0f, 1.0f, SkipStep::up, 2.0f },
        { 1.0f, 1.0f, SkipStep::down, 0.0f },       // minus has no special case
        { -1.0f, 1.0f, SkipStep::skipUp, 11.0f },
        { 0.0f, 1.0f, SkipStep::skipUp, 12.0f },
        { 0.5f, 1.0f, SkipStep::skipDown, -11.5f },
        { 13.0f, 1.0f, SkipStep::skipDown, 1.0f },
    };

    // The button is cast to int so the stream can print it.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (lm::ParameterIncDecSkipBox::valueAfterStep (c.value, c.step, c.which), c.expected)
            << c.value << " step " << c.step << " button " << (int) c.which;
}

// The steps as the parameters then read them.
TEST (ValueBoxSteps, aWrappingParameterShowsItsStartAfterPlusOnTheLastStepAndNeverWrapsDownwards)
{
    // Range 0 to 8 with interval 1, built with the final flag true. 7 plus 1 gives 8, the range's
    // end, which this parameter must read back as 0.
    NonNormalisedParameterFloat bank ("bank", "Bank #", "", { 0.0f, 8.0f, 1.0f }, 0.0f, true);

    bank.setValue (lm::ParameterIncDecBox::valueAfterStep (7.0f, 1.0f, true));
    EXPECT_EQ (bank.getValue(), 0.0f) << "the range's end reads as its start";

    // 0 minus 1 gives -1. The parameter must clamp this to 0 rather than wrap round to the other
    // end.
    bank.setValue (lm::ParameterIncDecBox::valueAfterStep (0.0f, 1.0f, false));
    EXPECT_EQ (bank.getValue(), 0.0f) << "below the start clamps";

    // Built with the final flag false, this parameter does not wrap. 1 minus 1 gives 0, which is
    // below the range and must read back as 0.125.
    NonNormalisedParameterFloat size ("size", "Size", "", { 0.125f, 128.0f, 1.0f }, 4.0f, false);
    size.setValue (lm::ParameterIncDecBox::valueAfterStep (1.0f, 1.0f, false));
    EXPECT_EQ (size.getValue(), 0.125f);
}

// Starting at -2, each step reads the parameter's stored value and writes the stepped one back.
// The walk must be -1, then 1 (zero is skipped), then 2.
TEST (ValueBoxSteps, plusOnATranspositionWalksPastZero)
{
    NonNormalisedParameterFloat transpose ("t", "Transpose", "", { -48.0f, 48.0f, 1.0f }, 0.0f, false);
    transpose.setValue (-2.0f);
    // Holds the value that the parameter stored after each step, not the raw result of
    // valueAfterStep.
    juce::Array<float> walk;

    for (int i = 0; i < 3; ++i)
    {
        transpose.setValue (lm::ParameterIncDecSkipBox::valueAfterStep (transpose.getValue(), 1.0f, SkipStep::up));
        walk.add (transpose.getValue());
    }

    EXPECT_EQ (walk, juce::Array<float> ({ -1.0f, 1.0f, 2.0f }));
}

// One row of typed text: the text, whether the box takes whole numbers only, and the value that
// enteredValue must return.
struct TypedCase
{
    const char* text;
    bool wholeNumbers;
    float expected;
};

// The parameter reads the text (its leading number); the box keeps what is
// finite and takes the floor in whole-number boxes.
TEST (ValueBoxTextEntry, typedTextEntersItsLeadingFiniteNumberAndNothingElse)
{
    // The 1e30 row expects 1e30 back, so neither call is expected to clamp to this range of -100
    // to 100.
    const NonNormalisedParameterFloat parameter ("p", "P", "", { -100.0f, 100.0f, 1.0f }, 5.0f, true);

    // Whole-number boxes floor, so -2.5 gives -3, not -2. Text without a leading number gives 0,
    // and so do nan, either infinity and 1e999, which overflows a float.
    const TypedCase cases[] = {
        { "3.7", true, 3.0f },
        { "3.7", false, 3.7f },
        { "-2.5", true, -3.0f },
        { "12 beats", false, 12.0f },
        { "abc", false, 0.0f },
        { "", true, 0.0f },
        { "nan", false, 0.0f },
        { "NaN", true, 0.0f },
        { "inf", false, 0.0f },
        { "-inf", false, 0.0f },
        { "1e999", false, 0.0f },
        { "-1e999", true, 0.0f },
        { "1e30", false, 1.0e30f },   // finite: the parameter's range takes care of it
    };

    for (const auto& c : cases)
    {
        // The text goes through the parameter first, and only the float that comes out reaches
        // enteredValue.
        const auto entered = lm::ParameterValueBox::enteredValue (parameter.getValueForText (c.text), c.wholeNumbers);
        // A non-finite result fails here on its own line, apart from the equality check.
        EXPECT_TRUE (std::isfinite (entered)) << c.text;
        EXPECT_FLOAT_EQ (entered, c.expected) << '"' << c.text << "\" whole numbers " << c.wholeNumbers;
    }
}

// stepOf must give the range's interval, 0.5, for the float parameter, and 0 for the bool
// parameter and for null.
TEST (ValueBoxTextEntry, theStepIsTheRangesIntervalOfAFloatParameterAndZeroForAnyOtherKind)
{
    const NonNormalisedParameterFloat shift ("shift", "Shift", "", { 0.0f, 16.0f, 0.5f }, 0.0f, true);
    const lm::AudioParameterBoolChangeBroadcaster onOff ("b", "B", false);

    EXPECT_EQ (lm::ParameterValueBox::stepOf (&shift), 0.5f);
    EXPECT_EQ (lm::ParameterValueBox::stepOf (&onOff), 0.0f);
    EXPECT_EQ (lm::ParameterValueBox::stepOf (nullptr), 0.0f);
}

// Whole values must print without a decimal point or trailing zeros, and 44100 without an
// exponent.
TEST (ValueBoxTextEntry, valuesShowInTheDefaultStreamForm)
{
    EXPECT_EQ (lm::ParameterValueBox::decimalText (4.0f), "4");
    EXPECT_EQ (lm::ParameterValueBox::decimalText (0.125f), "0.125");
    EXPECT_EQ (lm::ParameterValueBox::decimalText (44100.0f), "44100");
    EXPECT_EQ (lm::ParameterValueBox::decimalText (-12.0f), "-12");
}

} // namespace

} // namespace parameter_value_box_arithmetic_tests

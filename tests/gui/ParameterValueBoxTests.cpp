// The value boxes against the real processor: what clicks and typed texts
// store, the getter followed at every poll, a getter that yields nothing, and
// the layout in both GUI sizes. The arithmetic alone is tabled in
// tests/ParameterValueBoxArithmeticTests.cpp.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"

namespace parameter_value_box_tests
{

using namespace gui_support;
using namespace control_test;

namespace
{

using Bounds = juce::Rectangle<int>;
using Parameter = std::shared_ptr<NonNormalisedParameterFloat>;

Parameter makeParameter (const juce::String& name, NonNormalisedFloatRange range, float defaultValue, bool wrap)
{
    return std::make_shared<NonNormalisedParameterFloat> (name.toLowerCase(), name, juce::String(), range, defaultValue, wrap);
}

class ValueBoxes : public ::testing::Test, protected EditorFixture
{
protected:
    // A getter that yields `shown` (or nothing), read anew at every poll.
    lm::ParameterValueBox::ParameterGetter getterOf (Parameter& shown)
    {
        return [&shown] (lm::ParameterValueBox::ParameterSlot& slot) { slot = shown; };
    }

    Parameter tempo = makeParameter ("Tempo X", { 0.001f, 32.0f, 0.25f }, 1.0f, false);
    Parameter bank = makeParameter ("Bank #", { 0.0f, 8.0f, 1.0f }, 2.0f, true);
    Parameter transpose = makeParameter ("Transpose", { -48.0f, 48.0f, 1.0f }, 0.0f, false);
};

//==============================================================================
TEST_F (ValueBoxes, typedTextsStoreTheirLeadingFiniteNumberAndTheLabelShowsWhatTheParameterMadeOfIt)
{
    struct Case
    {
        Parameter* parameter;
        bool wholeNumbers;
        const char* text;
        float expected;
    };

    // The tempo's default (1) differs from its start (0.001), the bank's (2)
    // from 0: a NaN or an infinity that reached either would read as the
    // default.
    const Case cases[] = {
        { &tempo, false, "3.7", 3.7f },
        { &tempo, true, "3.7", 3.0f },
        { &tempo, false, "abc", 0.001f },
        { &tempo, false, "nan", 0.001f },
        { &tempo, false, "1e999", 0.001f },
        { &tempo, false, "100", 32.0f },
        { &bank, true, "5.9", 5.0f },
        { &bank, true, "9", 1.0f },
        { &bank, true, "nan", 0.0f },
        { &bank, true, "inf", 0.0f },
        { &bank, true, "-1e999", 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (*c.parameter)->getName (100) << " \"" << c.text << "\"");
        (*c.parameter)->setValue (4.0f);
        lm::ParameterIncDecBox box (processor, getterOf (*c.parameter), c.wholeNumbers);

        typeInto (box.valueLabel, c.text);

        EXPECT_FLOAT_EQ ((*c.parameter)->getValue(), c.expected);
        EXPECT_EQ (box.valueLabel.getText(), (*c.parameter)->getText ((*c.parameter)->getValue(), 1024));
    }
}

TEST_F (ValueBoxes, theSkipBoxAlwaysRoundsTypedValuesDown)
{
    lm::ParameterIncDecSkipBox box (processor, getterOf (transpose));

    typeInto (box.valueLabel, "-3.5");
    EXPECT_EQ (transpose->getValue(), -4.0f);

    typeInto (box.valueLabel, "nan");
    EXPECT_EQ (transpose->getValue(), 0.0f);
}

TEST_F (ValueBoxes, aClickStoresTheStepShowsTheParametersTextAndTellsTheEngine)
{
    ChangeCounter engineChanges (*processor.midiProcessor);
    tempo->setValue (0.125f);
    lm::ParameterIncDecBox box (processor, getterOf (tempo), false);

    clickNow (box.plusButton);
    EXPECT_EQ (tempo->getValue(), 1.0f) << "plus from below 1 lands on 1";
    clickNow (box.plusButton);
    EXPECT_EQ (tempo->getValue(), 1.25f);
    clickNow (box.minusButton);
    clickNow (box.minusButton);
    EXPECT_EQ (tempo->getValue(), 0.75f);
    EXPECT_EQ (box.valueLabel.getText(), "0.75");

    box.poll();
    EXPECT_EQ (box.valueLabel.getText(), "0.75") << "the poll leaves a text that reads as the value";

    EXPECT_TRUE (pumpUntil ([&] { return engineChanges.calls >= 1; }));
}

TEST_F (ValueBoxes, theSkipBoxButtonsStepAndJumpAnOctave)
{
    transpose->setValue (-1.0f);
    lm::ParameterIncDecSkipBox box (processor, getterOf (transpose));

    EXPECT_EQ (box.nameLabel.getText(), "TRANSPOSE");
    EXPECT_EQ (box.getName(), "Transpose");
    EXPECT_EQ (box.plusButton.getButtonText(), "+1");
    EXPECT_EQ (box.minusButton.getButtonText(), "-1");
    EXPECT_EQ (box.skipUpButton.getButtonText(), "+12");
    EXPECT_EQ (box.skipDownButton.getButtonText(), "-12");

    clickNow (box.plusButton);
    EXPECT_EQ (transpose->getValue(), 1.0f);
    clickNow (box.skipUpButton);
    EXPECT_EQ (transpose->getValue(), 13.0f);
    clickNow (box.skipDownButton);
    clickNow (box.skipDownButton);
    EXPECT_EQ (transpose->getValue(), -11.0f);
    clickNow (box.minusButton);
    EXPECT_EQ (transpose->getValue(), -12.0f);
}

TEST_F (ValueBoxes, theLabelFollowsWhateverTheGetterDesignatesWithinOnePoll)
{
    auto first = makeParameter ("Size", { 0.125f, 128.0f, 1.0f }, 4.0f, false);
    auto second = makeParameter ("Size", { 0.125f, 128.0f, 1.0f }, 4.0f, false);
    second->setValue (0.5f);
    Parameter shown = first;
    lm::ParameterIncDecBox box (processor, getterOf (shown), false);
    ASSERT_EQ (box.valueLabel.getText(), "4");

    shown = second;
    box.poll();
    EXPECT_EQ (box.valueLabel.getText(), "0.5");

    clickNow (box.plusButton);
    EXPECT_EQ (second->getValue(), 1.0f);
    EXPECT_EQ (first->getValue(), 4.0f) << "clicks act on the parameter of the last poll";

    first->setValue (16.0f);
    shown = first;
    EXPECT_TRUE (pumpUntil ([&] { return box.valueLabel.getText() == "16"; })) << "the box's own timer";
}

// Seen in a GTK 3 host on a busy machine: a value box opened with the first
// clicks into a freshly opened window lost its typing, the keys after it
// going to the host. The box's first poll came after the clicks and set the
// label's text, which JUCE's label does by discarding the edit. A poll that
// finds another value (or another parameter) while the user types leaves
// the edit alone; the poll after it shows the parameter.
TEST_F (ValueBoxes, aPollLeavesAnEditInProgressAloneAndShowsTheParameterOnceItEnded)
{
    auto other = makeParameter ("Tempo X", { 0.001f, 32.0f, 0.25f }, 1.0f, false);
    other->setValue (8.0f);
    Parameter shown = tempo;
    lm::ParameterIncDecBox box (processor, getterOf (shown), false);
    ASSERT_EQ (box.valueLabel.getText(), "1");

    box.valueLabel.showEditor();
    ASSERT_TRUE (box.valueLabel.isBeingEdited());
    tempo->setValue (2.0f);
    box.poll();
    shown = other;
    box.poll();
    EXPECT_TRUE (box.valueLabel.isBeingEdited()) << "a poll ended the edit";

    box.valueLabel.hideEditor (true);
    box.poll();
    EXPECT_EQ (box.valueLabel.getText(), "8");
}

TEST_F (ValueBoxes, withoutAParameterTheBoxShowsNothingAndChangesNothingUntilTheGetterYieldsOne)
{
    Parameter shown;
    lm::ParameterIncDecSkipBox box (processor, getterOf (shown));
    box.setBounds (0, 0, 128, 100);

    EXPECT_EQ (box.nameLabel.getText(), "");
    EXPECT_EQ (box.valueLabel.getText(), "");
    EXPECT_EQ (box.getName(), "");
    EXPECT_TRUE (box.plusButton.getBounds().isEmpty()) << "a box without a step shows its value row alone";

    clickNow (box.plusButton);
    clickNow (box.skipUpButton);
    typeInto (box.valueLabel, "7");
    box.poll();
    EXPECT_EQ (transpose->getValue(), 0.0f);

    shown = transpose;
    box.poll();
    EXPECT_EQ (box.nameLabel.getText(), "TRANSPOSE") << "named after the first parameter it gets";
    EXPECT_EQ (box.plusButton.getButtonText(), "+1");
    EXPECT_EQ (box.valueLabel.getText(), "0");

    clickNow (box.skipUpButton);
    EXPECT_EQ (transpose->getValue(), 12.0f);

    shown = nullptr;
    box.poll();
    clickNow (box.skipUpButton);
    EXPECT_EQ (transpose->getValue(), 12.0f);
    EXPECT_EQ (box.valueLabel.getText(), "12") << "the label keeps its last text";
}

TEST_F (ValueBoxes, aParameterOfAnotherKindCountsAsNone)
{
    auto onOff = std::make_shared<lm::AudioParameterBoolChangeBroadcaster> ("b", "Switch", true);
    lm::ParameterIncDecBox box (processor, [onOff] (auto& slot) { slot = onOff; }, false);

    clickNow (box.plusButton);
    typeInto (box.valueLabel, "0");
    EXPECT_EQ (onOff->getValue(), 1.0f);
    EXPECT_EQ (box.nameLabel.getText(), "");
}

// The value's editor shows the value centred across the box as the label
// does: a click to edit must not throw the value to the box's left edge.
// Measured on the ink of the value alone, unselected and with no caret, as
// once typing has begun. (Down the box the editor's own indent and its label
// font, a little smaller than the value's, place it a pixel or two lower.)
TEST_F (ValueBoxes, theValueEditorCentresTheValueAsTheLabelDoesInBothGuiSizes)
{
    for (const auto large : { true, false })
    {
        SCOPED_TRACE (large ? "large" : "small");
        setWindowSettings (processor, large ? 676 : 543, true);
        auto* box = findChild<lm::ParameterValueBox> (openEditor(), [] (lm::ParameterValueBox& b)
                                                      { return b.isVisible() && b.valueLabel.isVisible(); });
        ASSERT_NE (box, nullptr);
        auto& label = box->valueLabel;

        const auto renderWithValue = [&] (const juce::String& value)
        {
            label.setText (value, juce::dontSendNotification);
            return render (*box);
        };

        const auto drawnInk = inkBetween (renderWithValue ("40"), renderWithValue (""));
        label.setText ("40", juce::dontSendNotification);

        label.showEditor();
        auto* field = label.getCurrentTextEditor();
        ASSERT_NE (field, nullptr);
        EXPECT_EQ (field->getJustificationType().getFlags(), label.getJustificationType().getFlags());
        field->setHighlightedRegion ({});
        field->setCaretVisible (false);
        const auto editing = render (*box);
        field->setText ("", false);
        const auto editingInk = inkBetween (editing, render (*box));

        ASSERT_FALSE (drawnInk.isEmpty());
        ASSERT_FALSE (editingInk.isEmpty());
        EXPECT_NEAR (editingInk.getCentreX(), drawnInk.getCentreX(), 1)
            << "drawn " << drawnInk.toString() << ", editing " << editingInk.toString();

        label.hideEditor (true);
        closeEditor();
    }
}

//==============================================================================
struct LayoutCase
{
    int guiHeight;
    bool skipBox;
    bool hasStep;
    bool valueShown;
    Bounds heading, value, minus, plus, skipDown, skipUp;
};

class ValueBoxLayout : public ::testing::TestWithParam<LayoutCase>, protected EditorFixture
{
};

TEST_P (ValueBoxLayout, placesItsRowsFromTheSkinsOfTheGuiSize)
{
    const auto c = GetParam();
    setWindowSettings (processor, c.guiHeight, true);
    Parameter parameter = makeParameter ("Size", { 0.125f, 128.0f, c.hasStep ? 1.0f : 0.0f }, 4.0f, false);
    const auto getter = [&parameter] (auto& slot) { slot = parameter; };

    std::unique_ptr<lm::ParameterValueBox> box;
    lm::ParameterIncDecSkipBox* skip = nullptr;

    if (c.skipBox)
        box.reset (skip = new lm::ParameterIncDecSkipBox (processor, getter));
    else
        box.reset (new lm::ParameterIncDecBox (processor, getter, false));

    box->valueLabel.setVisible (c.valueShown);
    box->setBounds (0, 0, 200, 120);

    EXPECT_EQ (box->nameLabel.getBounds(), c.heading);
    EXPECT_EQ (box->valueLabel.getBounds(), c.value);
    EXPECT_EQ (box->minusButton.getBounds(), c.minus);
    EXPECT_EQ (box->plusButton.getBounds(), c.plus);

    if (skip != nullptr)
    {
        EXPECT_EQ (skip->skipDownButton.getBounds(), c.skipDown);
        EXPECT_EQ (skip->skipUpButton.getBounds(), c.skipUp);
    }
}

INSTANTIATE_TEST_SUITE_P (ValueBoxes, ValueBoxLayout, ::testing::Values (
    // The plain box: heading, value, two wide buttons.
    LayoutCase { 676, false, true, true, { 0, 0, 128, 30 }, { 0, 31, 128, 31 }, { 0, 62, 64, 24 }, { 64, 62, 64, 24 }, {}, {} },
    LayoutCase { 543, false, true, true, { 0, 0, 102, 24 }, { 0, 25, 102, 25 }, { 0, 50, 51, 19 }, { 51, 50, 51, 19 }, {}, {} },
    // Step 0: the value alone, in the first row.
    LayoutCase { 676, false, false, true, {}, { 0, 0, 128, 31 }, {}, {}, {}, {} },
    LayoutCase { 543, false, false, true, {}, { 0, 0, 102, 25 }, {}, {}, {}, {} },
    // The skip box: four small buttons, 104 pixels in the small GUI.
    LayoutCase { 676, true, true, true, { 0, 0, 128, 30 }, { 0, 31, 128, 31 }, { 0, 62, 32, 24 }, { 96, 62, 32, 24 }, { 32, 62, 32, 24 }, { 64, 62, 32, 24 } },
    LayoutCase { 543, true, true, true, { 0, 0, 102, 24 }, { 0, 25, 102, 25 }, { 0, 50, 26, 19 }, { 78, 50, 26, 19 }, { 26, 50, 26, 19 }, { 52, 50, 26, 19 } },
    // The value hidden by its owner: the row right under the heading.
    LayoutCase { 676, true, true, false, { 0, 0, 128, 30 }, { 0, 31, 128, 31 }, { 0, 30, 32, 24 }, { 96, 30, 32, 24 }, { 32, 30, 32, 24 }, { 64, 30, 32, 24 } },
    LayoutCase { 543, true, true, false, { 0, 0, 102, 24 }, { 0, 25, 102, 25 }, { 0, 24, 26, 19 }, { 78, 24, 26, 19 }, { 26, 24, 26, 19 }, { 52, 24, 26, 19 } },
    LayoutCase { 676, true, false, true, {}, { 0, 31, 128, 31 }, {}, {}, {}, {} }),
    [] (const auto& info)
    {
        const auto& c = info.param;
        return std::string (c.guiHeight == 676 ? "large" : "small") + (c.skipBox ? "Skip" : "Plain")
             + (c.hasStep ? "" : "StepZero") + (c.valueShown ? "" : "ValueHidden");
    });

} // namespace

} // namespace parameter_value_box_tests

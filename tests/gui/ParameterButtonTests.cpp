// The on/off controls: the parameter button (one parameter handed over) and
// the channel button (a channel of the current source's filter), against the
// real processor. The poll timers are left out of the click tables: each case
// polls by hand, then changes the parameter or not, then clicks.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"

namespace parameter_button_tests
{

using namespace gui_support;
using namespace control_test;

namespace
{

// The buttons look at their parameters this often.
constexpr int buttonPollMs = 33;

using Switch = std::shared_ptr<lm::AudioParameterBoolChangeBroadcaster>;

// Builds a new bool parameter (constructed off) and sets it to `on` through setOn, so each table
// row and test starts from a parameter of its own and no state is carried between cases.
Switch makeSwitch (bool on)
{
    auto parameter = std::make_shared<lm::AudioParameterBoolChangeBroadcaster> ("switch", "Switch", false);
    setOn (parameter, on);
    return parameter;
}

// Mixes gtest with EditorFixture, which supplies the `processor` every button here is built
// against.
class ParameterButtons : public ::testing::Test, protected EditorFixture
{
};

//==============================================================================
struct ClickCase
{
    // Zero means no radio group. The rows with 1 put the button in a group, which changes what a
    // click on a button shown on does.
    int radioGroup;
    bool shown;       // what the last poll showed
    bool parameter;   // the parameter when the click comes
    bool expected;    // the parameter after the click
};

// The table follows one rule: a click sets the parameter to the opposite of what the last poll
// showed, except a radio button shown on, which leaves it as is. Row { 0, true, false }: the poll
// showed on, the parameter went off elsewhere, the click asks for off, so it stays false instead
// of flipping back on.
TEST_F (ParameterButtons, aClickFlipsTheParameterOnlyWhenScreenAndParameterAgree)
{
    const ClickCase cases[] = {
        { 0, true, true, false },
        { 0, true, false, false },    // changed elsewhere since the poll: left alone
        { 0, false, false, true },
        { 0, false, true, true },
        { 1, true, true, true },      // a radio button that shows on ignores clicks
        { 1, true, false, false },
        { 1, false, false, true },
        { 1, false, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "radio " << c.radioGroup << " shown " << c.shown << " parameter " << c.parameter);
        const auto parameter = makeSwitch (c.shown);
        // A parent per case gives the button siblings for the framework's radio grouping, and
        // keeps group-1 buttons from different rows apart.
        juce::Component parent;
        lm::ParameterButton button (processor, parameter, {}, {}, c.radioGroup);
        parent.addAndMakeVisible (button);

        // The poll has to come before setOn so that `shown` is fixed while the parameter still
        // matches it. The change after it then plays the part of an edit made elsewhere.
        button.updateButtonState();
        ASSERT_EQ (button.getToggleState(), c.shown);

        setOn (parameter, c.parameter);
        clickNow (button);

        EXPECT_EQ (isOn (parameter), c.expected);
        EXPECT_EQ (button.getToggleState(), c.shown) << "only a poll changes what the button shows";

        button.updateButtonState();
        EXPECT_EQ (button.getToggleState(), c.expected) << "the next poll shows the parameter";
    }
}

// dispatchPendingMessages delivers the queued change broadcast at once, so the counter can be read
// without running a message loop. The expected count of 1 means the click broadcasts exactly once.
TEST_F (ParameterButtons, aClickTellsTheParametersListenersThroughItsOwnBroadcast)
{
    const auto parameter = makeSwitch (false);
    ChangeCounter heard (*parameter);
    lm::ParameterButton button (processor, parameter, {}, {}, 0);

    button.updateButtonState();
    clickNow (button);
    parameter->dispatchPendingMessages();

    EXPECT_TRUE (isOn (parameter));
    EXPECT_EQ (heard.calls, 1);
}

TEST_F (ParameterButtons, aPollThatTurnsARadioButtonOnTurnsTheOthersOffOnScreenOnly)
{
    const auto first = makeSwitch (true), second = makeSwitch (false);
    juce::Component parent;
    // Both buttons share group 7 under one parent, so switching one on through a poll switches the
    // other off on screen.
    lm::ParameterButton a (processor, first, {}, {}, 7), b (processor, second, {}, {}, 7);
    parent.addAndMakeVisible (a);
    parent.addAndMakeVisible (b);

    a.updateButtonState();
    b.updateButtonState();
    ASSERT_TRUE (a.getToggleState());

    setOn (second, true);
    b.updateButtonState();

    EXPECT_TRUE (b.getToggleState());
    EXPECT_FALSE (a.getToggleState()) << "the framework's radio group";
    EXPECT_TRUE (isOn (first)) << "but the other parameter is not touched";

    clickNow (a);
    EXPECT_TRUE (isOn (first)) << "shown off, parameter on: nothing to do";
    EXPECT_TRUE (isOn (second));
}

// Two buttons watch one parameter. pumpTimerTicks runs their own timers for one poll period, so
// toggle state and text must catch up without a manual poll. The bare button is built with empty
// texts and must show "" in both states.
TEST_F (ParameterButtons, textsFollowTheParameterWithinOnePollAndEmptyTextsAreNeverShown)
{
    const auto parameter = makeSwitch (false);
    lm::ParameterButton labelled (processor, parameter, "ON", "OFF", 0);
    lm::ParameterButton bare (processor, parameter, {}, {}, 0);

    for (const bool on : { false, true, false })
    {
        setOn (parameter, on);
        ASSERT_TRUE (pumpTimerTicks (buttonPollMs));

        EXPECT_EQ (labelled.getToggleState(), on);
        EXPECT_EQ (labelled.getButtonText(), on ? "ON" : "OFF");
        EXPECT_EQ (bare.getToggleState(), on);
        EXPECT_EQ (bare.getButtonText(), "");
    }
}

// `enabled` is read only when the button polls, so the button becomes enabled again only after
// updateButtonState.
TEST_F (ParameterButtons, aDisabledParameterGivesADisabledButtonThatTakesNoClicks)
{
    const auto parameter = makeSwitch (false);
    parameter->enabled = false;
    lm::ParameterButton button (processor, parameter, {}, {}, 0);

    button.updateButtonState();
    EXPECT_FALSE (button.isEnabled());

    clickNow (button);
    EXPECT_FALSE (isOn (parameter));

    parameter->enabled = true;
    button.updateButtonState();
    EXPECT_TRUE (button.isEnabled());
}

// The button has no parameter but is given texts and radio group 3. The texts are still dropped,
// and the whole render is checked pixel by pixel for zero alpha.
TEST_F (ParameterButtons, aButtonWithoutAParameterDrawsNothingAndIgnoresClicks)
{
    lm::ParameterButton button (processor, nullptr, "ON", "OFF", 3);
    button.setBounds (0, 0, 44, 30);

    button.updateButtonState();
    clickNow (button);
    ASSERT_TRUE (pumpTimerTicks (buttonPollMs));

    EXPECT_EQ (button.getButtonText(), "");
    const auto image = render (button);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

// Heights 676 and 543 select the large and the small skin set. No poll comes between the two size
// changes, so the render follows the GUI size at paint time. Each render is compared with the skin
// image stretched to the 44×30 bounds.
TEST_F (ParameterButtons, theSkinFollowsTheStateAndTheGuiSizeAtTheNextPaint)
{
    const auto parameter = makeSwitch (true);
    lm::ParameterButton button (processor, parameter, {}, {}, 0);
    button.setBounds (0, 0, 44, 30);
    button.updateButtonState();

    const auto on = lm::SkinImages::getPair (lm::SkinRole::toggleOn);
    const auto off = lm::SkinImages::getPair (lm::SkinRole::toggleOff);

    setWindowSettings (processor, 676, true);
    EXPECT_TRUE (samePixels (render (button), stretched (on.large, 44, 30)));

    setWindowSettings (processor, 543, true);
    EXPECT_TRUE (samePixels (render (button), stretched (on.small, 44, 30))) << "the small set, stretched to the bounds";

    setOn (parameter, false);
    button.updateButtonState();
    EXPECT_TRUE (samePixels (render (button), stretched (off.small, 44, 30)));
}

//==============================================================================
class ChannelButtons : public ::testing::Test, protected EditorFixture
{
protected:
    lm::MultiMidiSamplerSource& combined() { return combinedOf (processor); }

    // Channels are numbered 1 to 16, while the filter's parameter array is zero-based, hence
    // `channel - 1`.
    Switch channelOf (lm::MidiSamplerSource& source, int channel)
    {
        return source.channelFilters.parameters[channel - 1];
    }
};

TEST_F (ChannelButtons, clicksActOnTheChannelOfTheSourceTheEditorFollows)
{
    struct Case
    {
        const char* name;
        // setState takes this value: a negative one selects combined mode, and a pad index selects
        // pad mode on that pad.
        int editedPad;       // negative: combined mode
        int previewedPad;
        bool combinedChanges;
        int padThatChanges;  // -1: none
    };

    // In pad mode with another pad (9) held down, the click goes to the combined source's channel,
    // not to pad 5's or pad 9's. Pad 200 gives no current source, so nothing changes.
    const Case cases[] = {
        { "combined mode", -1, -1, true, -1 },
        { "pad mode", 5, -1, false, 5 },
        { "pad mode, the edited pad held down", 5, 5, false, 5 },
        { "pad mode, another pad held down", 5, 9, true, -1 },
        { "no current source", 200, -1, false, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor.midiProcessor->setState (c.editedPad);
        combined().previewedPadIndex = c.previewedPad;

        lm::ChannelButton button (processor, 3);
        button.updateButtonState();
        const auto shownBefore = button.getToggleState();
        clickNow (button);

        // Every channel starts on, so the source the click acted on is the only one whose channel
        // 3 is now off.
        EXPECT_EQ (isOn (channelOf (combined(), 3)), ! c.combinedChanges);

        for (const int pad : { 5, 9 })
            EXPECT_EQ (isOn (channelOf (padOf (processor, pad), 3)), pad != c.padThatChanges) << "pad " << pad;

        EXPECT_TRUE (isOn (channelOf (combined(), 4))) << "other channels stay";
        EXPECT_EQ (button.getButtonText(), "3");

        button.updateButtonState();

        // When no source changed, the poll finds nothing to read and the button keeps its earlier
        // toggle state. Otherwise it now shows the channel off.
        if (c.padThatChanges < 0 && ! c.combinedChanges)
            EXPECT_EQ (button.getToggleState(), shownBefore) << "without a source the button keeps what it shows";
        else
            EXPECT_FALSE (button.getToggleState());

        // Switching every channel 3 back on and clearing the preview lets each row start from the
        // same state.
        for (auto* source : { (lm::MidiSamplerSource*) &combined(), &padOf (processor, 5), &padOf (processor, 9) })
            setOn (channelOf (*source, 3), true);

        combined().previewedPadIndex = -1;
    }
}

// Pad 2, channel 16, the highest. A change between the poll and the click turns the click into a
// no-op. Only after a fresh poll does the next click flip the channel back on.
TEST_F (ChannelButtons, aClickAfterAChangeElsewhereLeavesTheChannelAlone)
{
    processor.midiProcessor->setState (2);
    lm::ChannelButton button (processor, 16);
    const auto channel = channelOf (padOf (processor, 2), 16);

    button.updateButtonState();
    ASSERT_TRUE (button.getToggleState());

    setOn (channel, false);
    clickNow (button);
    EXPECT_FALSE (isOn (channel)) << "the click asked for off, which it already is";

    button.updateButtonState();
    clickNow (button);
    EXPECT_TRUE (isOn (channel));
}

// Channel 1 of the combined source is turned off before the buttons exist. Pad 0 has every channel
// on, so button 0 must go from off to on within one timer period of the mode change.
TEST_F (ChannelButtons, theButtonsFollowAModeChangeWithinOnePollAndKeepTheirNumbers)
{
    setOn (channelOf (combined(), 1), false);
    processor.midiProcessor->setState (-1);

    juce::OwnedArray<lm::ChannelButton> buttons;

    for (int channel = 1; channel <= 16; ++channel)
        buttons.add (new lm::ChannelButton (processor, channel));

    ASSERT_TRUE (pumpTimerTicks (buttonPollMs));
    EXPECT_FALSE (buttons[0]->getToggleState());
    EXPECT_TRUE (buttons[1]->getToggleState());

    processor.midiProcessor->setState (0);
    ASSERT_TRUE (pumpTimerTicks (buttonPollMs));
    EXPECT_TRUE (buttons[0]->getToggleState()) << "pad 0 has every channel on";

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (buttons[i]->getButtonText(), juce::String (i + 1));
}

} // namespace

} // namespace parameter_button_tests

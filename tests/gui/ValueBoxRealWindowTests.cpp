// A value box in a real X window (under Xvfb): mouse and keys go through the
// window's peer as the X server delivers them, and focus moves between real
// components. These run in the serial real-window test entry: keyboard focus
// is the display's, and a window beside them could take it.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"

namespace value_box_real_window_tests
{

using namespace gui_support;
using namespace control_test;

namespace
{

class ValueBoxRealWindow : public ::testing::Test, protected EditorFixture
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";

        setWindowSettings (processor, 676, true);
        size->setValue (4.0f);

        box = std::make_unique<lm::ParameterIncDecBox> (processor, [this] (auto& slot) { slot = size; }, false);
        window.setBounds (40, 40, 320, 200);
        window.addAndMakeVisible (*box);
        box->setBounds (10, 10, 128, 110);   // 24 pixels below its rows belong to the box itself
        window.addAndMakeVisible (other);
        other.setBounds (180, 10, 120, 30);

        window.addToDesktop (0);
        window.setVisible (true);
        ASSERT_TRUE (pumpUntilShown (window));
        ASSERT_NE (window.getPeer(), nullptr);
    }

    void TearDown() override
    {
        window.removeFromDesktop();
    }

    // Presses or releases the left button at a point of the window. Event
    // times advance a few milliseconds per event, not with the clock: on a
    // loaded machine a press and release pumped apart could otherwise be more
    // than the framework's long-press time apart, and a click become a drag.
    void mouse (juce::Point<int> position, bool down)
    {
        const auto modifiers = down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        eventTime += 5;
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(), modifiers,
                                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                            eventTime);
    }

    void click (juce::Component& target)
    {
        const auto centre = window.getLocalPoint (&target, target.getLocalBounds().getCentre());
        mouse (centre, true);
        pumpPosted();
        mouse (centre, false);
        pumpPosted();
    }

    void type (const juce::String& text)
    {
        for (auto character : text)
            window.getPeer()->handleKeyPress (juce::KeyPress ((int) character, 0, character));
    }

    std::shared_ptr<NonNormalisedParameterFloat> size =
        std::make_shared<NonNormalisedParameterFloat> ("size", "Size", "", NonNormalisedFloatRange { 0.125f, 128.0f, 1.0f }, 4.0f, false);
    juce::int64 eventTime = juce::Time::currentTimeMillis();
    juce::Component window;
    juce::TextEditor other;
    std::unique_ptr<lm::ParameterIncDecBox> box;

    // The box looks at its parameter this often.
    static constexpr int boxPollMs = 33;
};

TEST_F (ValueBoxRealWindow, aValueTypedIntoTheBoxIsStoredWhenTheFocusMovesOn)
{
    click (box->valueLabel);
    auto* editor = box->valueLabel.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr) << "one click opens the value for editing";
    ASSERT_TRUE (editor->hasKeyboardFocus (true));

    type ("2.5");
    ASSERT_TRUE (pumpTimerTicks (boxPollMs)) << "the box has looked at its parameter since";
    EXPECT_EQ (size->getValue(), 4.0f) << "nothing is stored while typing";
    EXPECT_EQ (editor->getText(), "2.5") << "typing replaced the whole value";

    click (other);

    EXPECT_TRUE (pumpUntil ([&] { return box->valueLabel.getCurrentTextEditor() == nullptr; }));
    EXPECT_EQ (size->getValue(), 2.5f) << "losing the focus commits the edit";
    EXPECT_EQ (box->valueLabel.getText(), "2.5");

    saveScreenshot (grabScreen (window.getScreenBounds()), "value-box-after-typing");
}

TEST_F (ValueBoxRealWindow, whileAMouseButtonIsHeldOnTheBoxItselfThePollLeavesTheLabelAlone)
{
    const juce::Point<int> belowTheRows (box->getX() + 60, box->getY() + 100);
    ASSERT_EQ (window.getComponentAt (belowTheRows), box.get());

    mouse (belowTheRows, true);
    pumpPosted();
    ASSERT_TRUE (box->isMouseButtonDown (false));

    size->setValue (9.0f);
    box->poll();
    EXPECT_EQ (box->valueLabel.getText(), "4");

    mouse (belowTheRows, false);
    pumpPosted();
    box->poll();
    EXPECT_EQ (box->valueLabel.getText(), "9");
}

TEST_F (ValueBoxRealWindow, aMouseButtonHeldOnAChildDoesNotCount)
{
    const auto onHeading = window.getLocalPoint (&box->nameLabel, box->nameLabel.getLocalBounds().getCentre());
    mouse (onHeading, true);
    pumpPosted();

    size->setValue (12.0f);
    box->poll();
    EXPECT_EQ (box->valueLabel.getText(), "12");

    mouse (onHeading, false);
    pumpPosted();
}

} // namespace

} // namespace value_box_real_window_tests

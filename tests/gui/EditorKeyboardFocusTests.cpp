// Which focus keeps the keyboard in the plug-in's window: only text being
// edited and the prompts. Controls that a key would press give up the focus a
// click gave them. The window tests run in the serial real-window entry:
// keyboard focus is the display's.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "PeerMouse.h"

namespace editor_keyboard_focus_tests
{

using namespace gui_support;

namespace
{

using lm::EditorKeyboardFocus;

TEST (EditorKeyboardFocus, onlyEditableTextAndThePromptsTakeTyping)
{
    juce::TextEditor editable, readOnly, disabled;
    readOnly.setReadOnly (true);
    disabled.setEnabled (false);
    juce::TextButton button;
    juce::ComboBox combo;
    juce::ListBox list;

    MorvixAudioProcessor processor;
    lm::AlertComponent prompt (processor, nullptr, "Title", "Message", false, {}, "OK", "CANCEL");

    const struct
    {
        const juce::Component* focused;
        bool takesTyping;
        const char* what;
    } cases[] = {
        { nullptr, false, "nothing focused" },
        { &editable, true, "a text field" },
        { &readOnly, false, "a read-only text field" },
        { &disabled, false, "a disabled text field" },
        { &button, false, "a button" },
        { &combo, false, "a combo box" },
        { &list, false, "a list" },
        { &prompt, true, "a prompt" },
        { &prompt.confirmButton, true, "a prompt's button, which answers Return" },
        { &prompt.textField, true, "a prompt's text field" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (EditorKeyboardFocus::takesTyping (c.focused), c.takesTyping) << c.what;
}

class EditorKeyboardFocusRealWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";

        content.setSize (400, 200);
        button.setBounds (10, 10, 100, 30);
        field.setBounds (150, 10, 200, 30);

        content.addAndMakeVisible (button);
        content.addAndMakeVisible (field);

        button.onClick = [this] { ++clicks; };
        window = std::make_unique<DesktopWindow> (content);
        ASSERT_TRUE (window->takeFocus());

        // The window's own focus event would hand the focus to the window's
        // component again, as in no plug-in window: takeFocus has waited
        // until JUCE read it.
        content.setWantsKeyboardFocus (false);
        focus = std::make_unique<EditorKeyboardFocus> (content);
        ASSERT_TRUE (pumpPosted());
    }

    void TearDown() override
    {
        focus.reset();
        window.reset();
    }

    void returnKey()
    {
        content.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        pumpPosted();
    }

    juce::Component content;
    juce::TextButton button { "Button" };
    juce::TextEditor field;
    int clicks = 0;
    std::unique_ptr<DesktopWindow> window;
    std::unique_ptr<EditorKeyboardFocus> focus;
    PeerMouse mouse;
};

TEST_F (EditorKeyboardFocusRealWindow, aClickedButtonKeepsNoFocusSoALaterReturnPressesNothing)
{
    mouse.click (button, { 50, 15 });
    ASSERT_EQ (clicks, 1);
    ASSERT_TRUE (pumpPosted());   // the keyboard rule looks a message after the click

    EXPECT_FALSE (button.hasKeyboardFocus (false));
    returnKey();
    EXPECT_EQ (clicks, 1);
}

TEST_F (EditorKeyboardFocusRealWindow, aClickedTextFieldKeepsTheFocusAndTakesTyping)
{
    mouse.click (field, { 20, 15 });
    ASSERT_TRUE (pumpPosted());
    EXPECT_TRUE (field.hasKeyboardFocus (false));
    content.getPeer()->handleKeyPress (juce::KeyPress ('x', {}, 'x'));
    EXPECT_EQ (field.getText(), "x");
}

} // namespace

} // namespace editor_keyboard_focus_tests

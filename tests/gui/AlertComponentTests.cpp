// The product's prompt: answers by button and by key (Return and Escape, with
// and without modifiers, with and without a text field), what it reports, its
// layout in both GUI sizes, its painting, and its focus in a real window.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"

namespace alert_component_tests
{

using namespace gui_support;

namespace
{

using Bounds = juce::Rectangle<int>;

// Fixture for every prompt test. It owns the processor, a plain parent component and the prompt,
// and records each answer the prompt reports. makePrompt builds a new prompt each time it is
// called, so one test can rebuild it in a loop.
class AlertPrompt : public ::testing::Test
{
protected:
    AlertPrompt()
    {
        // The tests that depend on the GUI size set it themselves with setWindowSettings. The
        // others start from the cleared settings.
        clearWindowSettings (processor);
    }

    lm::AlertComponent& makePrompt (bool withField, const juce::String& cancelText = "Cancel",
                                    const juce::String& initialText = "First name")
    {
        // Each answer is counted and its result copied out. visibleInCallback starts as true, so a
        // callback that never ran cannot pass a check that the prompt was hidden when it ran.
        prompt = std::make_unique<lm::AlertComponent> (processor, [this] (lm::AlertComponent* answered)
        {
            ++answers;
            lastAnswerConfirmed = answered->confirmed;
            lastAnswerText = answered->enteredText;
            visibleInCallback = answered->isVisible();
        },
        "Save As", "Please enter a name for your Preset", withField, initialText, "OK", cancelText);

        // 902 x 676 is the dialog area of the large window used in the layout cases. The prompt
        // fills the owner and so covers everything added to it before.
        owner.setBounds (0, 0, 902, 676);
        owner.addChildComponent (*prompt);
        prompt->setBounds (owner.getLocalBounds());
        // addChildComponent leaves the prompt hidden. It is brought to the front without taking
        // focus and only then shown.
        prompt->toFront (false);
        prompt->setVisible (true);
        return *prompt;
    }

    // A key as the framework's window delivers it: from the focused component
    // up through its parents, each component's key listeners first, until one
    // uses it. The prompt is the only component here with a key listener.
    bool press (juce::Component& focused, const juce::KeyPress& key)
    {
        for (auto* target = &focused; target != nullptr; target = target->getParentComponent())
        {
            // Only the prompt gets the key-listener call, with the component the walk has reached
            // as origin. That call comes before the component's own keyPressed, as the framework
            // orders them.
            if (target == prompt.get() && prompt->keyPressed (key, target))
                return true;

            if (target->keyPressed (key))
                return true;
        }

        return false;
    }

    static juce::KeyPress key (int code, juce::ModifierKeys modifiers = {})
    {
        // Only Return carries a text character ('\r'). Typed letters are built directly with their
        // character, as typingGoesIntoTheFieldFirst does.
        return juce::KeyPress (code, modifiers, code == juce::KeyPress::returnKey ? '\r' : 0);
    }

    MorvixAudioProcessor processor;
    juce::Component owner;
    std::unique_ptr<lm::AlertComponent> prompt;
    // Never reset by the fixture. Tests that rebuild the prompt in a loop set it back to 0 before
    // each case.
    int answers = 0;
    bool lastAnswerConfirmed = false;
    bool visibleInCallback = true;
    juce::String lastAnswerText;
};

//==============================================================================
TEST_F (AlertPrompt, isBuiltWithAnUpperCasedTitleTheMessageAsGivenAndTheInitialText)
{
    auto& p = makePrompt (true);
    EXPECT_EQ (p.getTitle(), "SAVE AS");
    EXPECT_EQ (p.messageLabel.getText(), "Please enter a name for your Preset");
    EXPECT_EQ (p.messageLabel.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (p.textField.getText(), "First name");
    // enteredText starts as the initial text, and confirmed stays false until an answer.
    EXPECT_EQ (p.enteredText, "First name");
    EXPECT_FALSE (p.confirmed);
    EXPECT_EQ (p.confirmButton.getButtonText(), "OK");
    EXPECT_EQ (p.cancelButton.getButtonText(), "Cancel");
    EXPECT_TRUE (p.textField.isVisible());
}

TEST_F (AlertPrompt, setEnteredTextPutsTheCaretAfterTheTextWithNothingSelected)
{
    auto& p = makePrompt (true);
    p.setEnteredText ("Groove 12");
    EXPECT_EQ (p.enteredText, "Groove 12");
    EXPECT_EQ (p.textField.getText(), "Groove 12");
    // 9 is the length of "Groove 12", so the caret sits at the end.
    EXPECT_EQ (p.textField.getCaretPosition(), 9);
    EXPECT_TRUE (p.textField.getHighlightedRegion().isEmpty());
}

TEST_F (AlertPrompt, aPromptWithoutFieldHidesItAndAnEmptyCancelTextHidesThatButton)
{
    // An empty cancel text hides the cancel button.
    auto& p = makePrompt (false, {});
    EXPECT_FALSE (p.textField.isVisible());
    EXPECT_FALSE (p.cancelButton.isVisible());
    EXPECT_TRUE (p.confirmButton.isVisible());
}

//==============================================================================
// The prompt is hidden when the callback runs: the keys it took are over
// before the answer's work (a save) begins.
TEST_F (AlertPrompt, theConfirmButtonReportsTheFieldsTextAndTheCallbackSeesTheAnswerWithThePromptHidden)
{
    auto& p = makePrompt (true);
    // false sends no change message. The confirm button reads the field itself when it answers.
    p.textField.setText ("Typed", false);
    p.confirmButton.triggerClick();
    // triggerClick only posts the click, so the posted messages must run before the callback can
    // have been called.
    ASSERT_TRUE (pumpPosted());

    EXPECT_EQ (answers, 1);
    EXPECT_TRUE (lastAnswerConfirmed);
    EXPECT_EQ (lastAnswerText, "Typed");
    EXPECT_FALSE (visibleInCallback);
    EXPECT_FALSE (p.isVisible());
}

TEST_F (AlertPrompt, cancelAfterEditingTheFieldLeavesTheReportedTextAndTheFieldAsTyped)
{
    auto& p = makePrompt (true);
    p.textField.setText ("Typed", false);
    p.cancelButton.triggerClick();
    ASSERT_TRUE (pumpPosted());

    EXPECT_EQ (answers, 1);
    EXPECT_FALSE (lastAnswerConfirmed);
    // A cancel copies nothing from the field: enteredText keeps the initial text while the field
    // still shows what was typed.
    EXPECT_EQ (p.enteredText, "First name");
    EXPECT_EQ (p.textField.getText(), "Typed");
    EXPECT_FALSE (p.isVisible());
}

TEST_F (AlertPrompt, confirmingWithoutAFieldReportsTheTextLastGiven)
{
    auto& p = makePrompt (false);
    p.setEnteredText ("Overwrite me");
    p.confirmButton.triggerClick();
    ASSERT_TRUE (pumpPosted());

    EXPECT_TRUE (lastAnswerConfirmed);
    EXPECT_EQ (lastAnswerText, "Overwrite me");
}

TEST_F (AlertPrompt, anEmptyCallbackIsNeverCalledAndTheAnswerStillHidesThePrompt)
{
    // A null callback. Both buttons and Return must still hide the prompt.
    prompt = std::make_unique<lm::AlertComponent> (processor, nullptr, "t", "m", true, "x", "OK", "Cancel");
    owner.addAndMakeVisible (*prompt);

    for (auto* button : { &prompt->confirmButton, &prompt->cancelButton })
    {
        // Shown again before each button, because the answer before hid it.
        prompt->setVisible (true);
        button->triggerClick();
        ASSERT_TRUE (pumpPosted());
        EXPECT_FALSE (prompt->isVisible());
    }

    prompt->setVisible (true);
    // A key reaching the prompt's listener answers at once, with no posted message to pump, unlike
    // a button click.
    EXPECT_TRUE (prompt->keyPressed (key (juce::KeyPress::returnKey), prompt.get()));
    EXPECT_FALSE (prompt->isVisible());
    EXPECT_TRUE (prompt->confirmed);
}

//==============================================================================
struct KeyCase
{
    const char* name;
    bool withField;
    int keyCode;
    juce::ModifierKeys modifiers;
    int expectedAnswers;        // 0: swallowed without effect
    bool expectedConfirmed;
};

const juce::ModifierKeys noModifier;
// Each of the four modifiers is tried alone, so the key tests below add two cases per modifier.
const juce::ModifierKeys everyModifier[] = { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier,
                                             juce::ModifierKeys::altModifier, juce::ModifierKeys::commandModifier };

TEST_F (AlertPrompt, returnAndEscapeAnswerOnlyWithoutModifiersAndNoKeyLeavesThePromptWithAField)
{
    std::vector<KeyCase> cases {
        { "Return", true, juce::KeyPress::returnKey, noModifier, 1, true },
        { "Escape", true, juce::KeyPress::escapeKey, noModifier, 1, false },
    };

    for (auto modifier : everyModifier)
    {
        cases.push_back ({ "Return with a modifier", true, juce::KeyPress::returnKey, modifier, 0, false });
        cases.push_back ({ "Escape with a modifier", true, juce::KeyPress::escapeKey, modifier, 0, false });
    }

    for (const auto& c : cases)
    {
        // makePrompt rebuilds the prompt, so each case starts from "First name" in a fresh field.
        answers = 0;
        auto& p = makePrompt (true);
        p.textField.setText ("Typed", false);

        // Every key must be used by the prompt, answered or swallowed, so none reaches the host
        // behind it.
        EXPECT_TRUE (press (p.textField, key (c.keyCode, c.modifiers)))
            << c.name << " " << c.modifiers.getRawFlags() << ": the key went past the prompt";
        EXPECT_EQ (answers, c.expectedAnswers) << c.name << " " << c.modifiers.getRawFlags();
        EXPECT_EQ (p.isVisible(), c.expectedAnswers == 0) << c.name;
        EXPECT_EQ (p.textField.getText(), "Typed") << c.name << ": the key changed the field";

        if (c.expectedAnswers > 0)
        {
            EXPECT_EQ (lastAnswerConfirmed, c.expectedConfirmed) << c.name;
            // A cancelled answer reports enteredText unchanged: the initial "First name", not the
            // typed "Typed".
            EXPECT_EQ (lastAnswerText, c.expectedConfirmed ? "Typed" : "First name") << c.name;
        }
        else
        {
            EXPECT_EQ (p.enteredText, "First name") << c.name;
        }
    }
}

TEST_F (AlertPrompt, withoutAFieldTheFocusedConfirmButtonAnswersReturnAndThePromptAnswersEscape)
{
    // The focused button clicks on Return whatever the modifiers (the
    // framework's button behaviour); Escape reaches the prompt.
    std::vector<KeyCase> cases {
        { "Return", false, juce::KeyPress::returnKey, noModifier, 1, true },
        { "Escape", false, juce::KeyPress::escapeKey, noModifier, 1, false },
    };

    for (auto modifier : everyModifier)
    {
        // The focused button answers Return even with a modifier. Escape with a modifier is still
        // swallowed by the prompt without an answer.
        cases.push_back ({ "Return with a modifier", false, juce::KeyPress::returnKey, modifier, 1, true });
        cases.push_back ({ "Escape with a modifier", false, juce::KeyPress::escapeKey, modifier, 0, false });
    }

    for (const auto& c : cases)
    {
        answers = 0;
        auto& p = makePrompt (false);

        EXPECT_TRUE (press (p.confirmButton, key (c.keyCode, c.modifiers))) << c.name;
        // The button's answer comes through a posted click, so the messages are pumped before
        // counting.
        ASSERT_TRUE (pumpPosted());

        EXPECT_EQ (answers, c.expectedAnswers) << c.name << " " << c.modifiers.getRawFlags();

        if (c.expectedAnswers > 0)
        {
            EXPECT_EQ (lastAnswerConfirmed, c.expectedConfirmed) << c.name;
        }
    }
}

TEST_F (AlertPrompt, keysReachingThePromptItselfAnswerOnlyWithoutModifiersAndAreAllSwallowed)
{
    for (auto code : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
    {
        for (auto modifier : everyModifier)
        {
            answers = 0;
            auto& p = makePrompt (false);
            // Starting at the prompt itself, its listener is the first to see the key. Modified
            // Return and Escape are used, yet answer nothing and leave the prompt shown.
            EXPECT_TRUE (press (p, key (code, modifier)));
            EXPECT_EQ (answers, 0);
            EXPECT_TRUE (p.isVisible());
        }

        answers = 0;
        auto& p = makePrompt (false);
        EXPECT_TRUE (press (p, key (code)));
        EXPECT_EQ (answers, 1);
        // Plain Return answers as a confirmation, plain Escape as a cancellation.
        EXPECT_EQ (lastAnswerConfirmed, code == juce::KeyPress::returnKey);
    }

    auto& p = makePrompt (true);
    answers = 0;

    // A letter, F1, Tab and Space are all swallowed without an answer, so they reach nothing
    // behind the prompt.
    for (auto code : { (int) 'a', juce::KeyPress::F1Key, juce::KeyPress::tabKey, juce::KeyPress::spaceKey })
        EXPECT_TRUE (press (p, key (code))) << code;

    EXPECT_EQ (answers, 0);
}

TEST_F (AlertPrompt, typingGoesIntoTheFieldFirst)
{
    auto& p = makePrompt (true);
    p.textField.setText ({}, false);

    // The walk starts at the field, whose own keyPressed inserts each character before the prompt
    // could see it.
    for (auto c : juce::String ("Kit"))
        EXPECT_TRUE (press (p.textField, juce::KeyPress (c, {}, c)));

    EXPECT_EQ (p.textField.getText(), "Kit");
    EXPECT_TRUE (press (p.textField, key (juce::KeyPress::returnKey)));
    EXPECT_EQ (lastAnswerText, "Kit");
}

//==============================================================================
struct PromptLayoutCase
{
    bool large;
    int width;
    bool withCancel;
    Bounds label, field, confirm, cancel;
};

// Reuses the prompt fixture, with one PromptLayoutCase per instantiation.
class AlertPromptLayout : public AlertPrompt, public ::testing::WithParamInterface<PromptLayoutCase>
{
};

TEST_P (AlertPromptLayout, placesItsPartsFromTheImageSizesOfTheGuiSize)
{
    const auto c = GetParam();
    // 676 selects the large GUI size and 543 the small one, matching the window heights named in
    // the cases below.
    setWindowSettings (processor, c.large ? 676 : 543, {});
    auto& p = makePrompt (true, c.withCancel ? "Cancel" : "");
    p.setBounds (0, 0, c.width, 400);

    EXPECT_EQ (p.messageLabel.getBounds(), c.label);
    EXPECT_EQ (p.textField.getBounds(), c.field);
    EXPECT_EQ (p.confirmButton.getBounds(), c.confirm);

    if (c.withCancel)
    {
        EXPECT_EQ (p.cancelButton.getBounds(), c.cancel);
    }

    for (auto* button : { &p.confirmButton, &p.cancelButton })
    {
        // Even a button the layout narrows to width 0 keeps its image at the GUI size's width: 104
        // large, 83 small.
        EXPECT_GE (button->getWidth(), 0);
        EXPECT_EQ (button->getNormalImage().getWidth(), c.large ? 104 : 83);
    }
}

// The label and field are centred in the width. At 902, (902 - 616) / 2 = 143 and (902 - 512) / 2
// = 195. At 724, 115.5 becomes 116; at 722, 114.5 becomes 115. At width 400 the label's x is (400
// - 616) / 2 = -108, so narrow widths push the label and field past the left edge while the
// buttons stay at x 20.
INSTANTIATE_TEST_SUITE_P (AlertPrompt, AlertPromptLayout, ::testing::Values (
    // The dialog area of the 1352 x 676 window.
    PromptLayoutCase { true, 902, true, { 143, 50, 616, 80 }, { 195, 128, 512, 30 }, { 486, 171, 104, 34 }, { 603, 171, 104, 34 } },
    // Without a cancel button the confirm button's right edge lies 2 x 104 + 13 left of the row's end.
    PromptLayoutCase { true, 902, false, { 143, 50, 616, 80 }, { 195, 128, 512, 30 }, { 590, 171, 104, 34 }, {} },
    // The dialog area of the 1086 x 543 window.
    PromptLayoutCase { false, 724, true, { 116, 50, 493, 80 }, { 157, 128, 410, 24 }, { 392, 163, 83, 27 }, { 485, 163, 83, 27 } },
    PromptLayoutCase { false, 722, false, { 115, 50, 493, 80 }, { 156, 128, 410, 24 }, { 473, 163, 83, 27 }, {} },
    // Too narrow for the row: narrower buttons or none, never negative sizes.
    PromptLayoutCase { true, 400, true, { -108, 50, 616, 80 }, { -56, 128, 512, 30 }, { 20, 171, 68, 34 }, { 101, 171, 104, 34 } },
    PromptLayoutCase { true, 300, true, { -158, 50, 616, 80 }, { -106, 128, 512, 30 }, { 20, 171, 0, 34 }, { 20, 171, 85, 34 } },
    PromptLayoutCase { true, 20, true, { -298, 50, 616, 80 }, { -246, 128, 512, 30 }, { 20, 171, 0, 34 }, { 20, 171, 0, 34 } }));

TEST_F (AlertPrompt, aChangeOfGuiSizeTakesEffectAtTheNextLayout)
{
    setWindowSettings (processor, 676, {});
    auto& p = makePrompt (true);
    p.setBounds (0, 0, 902, 676);
    ASSERT_EQ (p.textField.getWidth(), 512);

    setWindowSettings (processor, 543, {});
    // Changing the GUI size alone moves nothing; only the next setBounds lays the parts out again.
    EXPECT_EQ (p.textField.getWidth(), 512) << "nothing changes before the next layout";

    p.setBounds (0, 0, 724, 543);
    EXPECT_EQ (p.textField.getBounds(), Bounds (157, 128, 410, 24));
    // 27 is the small GUI size's button height, as in the small layout cases.
    EXPECT_EQ (p.confirmButton.getNormalImage().getHeight(), 27);
}

//==============================================================================
TEST_F (AlertPrompt, dimsItsAreaAndDrawsAnOpaqueBoxWithAShadow)
{
    setWindowSettings (processor, 676, {});
    auto& p = makePrompt (true);
    p.setBounds (0, 0, 902, 676);
    const auto image = render (p);
    saveScreenshot (image, "alert-prompt-large");

    // Far from the box: only the dimming.
    EXPECT_EQ (image.getPixelAt (450, 500).getARGB(), 0x4c000000u);
    // Both the corner and a point below the box show only the translucent black dimming, alpha
    // 0x4c.
    EXPECT_EQ (image.getPixelAt (5, 5).getARGB(), 0x4c000000u);

    // The box is opaque; the shadow darkens the dimming just outside it.
    EXPECT_EQ (image.getPixelAt (450, 100).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (41, 219).getAlpha(), 255);
    // Points just left of and just below the box are more opaque than the dimming alone, which
    // only the shadow can make them.
    EXPECT_GT (image.getPixelAt (37, 120).getAlpha(), 0x4c);
    EXPECT_GT (image.getPixelAt (450, 222).getAlpha(), 0x4c);
}

TEST_F (AlertPrompt, aClickOnTheDimmedAreaStaysWithThePrompt)
{
    juce::TextButton below ("below");
    owner.addAndMakeVisible (below);
    below.setBounds (10, 400, 100, 30);
    auto& p = makePrompt (true);
    owner.setVisible (true);

    // The prompt covers the button behind it, so a click there finds the prompt and the button
    // stays unclicked.
    EXPECT_EQ (owner.getComponentAt (20, 410), &p);
}

//==============================================================================
// Focus needs a real window: these run with the other real-window tests.
class AlertPromptRealWindow : public AlertPrompt
{
protected:
    void SetUp() override
    {
        // hasDisplay decides whether a real window can be made. Without one these tests skip
        // rather than fail.
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";
    }

    void show (lm::AlertComponent& p)
    {
        // Hidden while the owner goes onto the desktop, then shown and focused in the real window,
        // so the prompt's focus handling runs where focus exists.
        p.setVisible (false);
        owner.setTopLeftPosition (30, 30);
        owner.addToDesktop (0);
        owner.setVisible (true);
        // An ASSERT here only leaves show, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE (pumpUntilShown (owner));
        p.setVisible (true);
        p.grabKeyboardFocus();
        // Not asserted: the tests themselves skip when the X server gives the window no focus.
        pumpUntil ([&] { return p.hasKeyboardFocus (true); });
    }

    ~AlertPromptRealWindow() override
    {
        // Runs before the base's members, owner among them, are destroyed, so the owner's desktop
        // window is gone first.
        owner.removeFromDesktop();
    }
};

TEST_F (AlertPromptRealWindow, showingAPromptWithAFieldFocusesItWithTheTextSelectedSoTypingReplacesIt)
{
    auto& p = makePrompt (true);
    ASSERT_NO_FATAL_FAILURE (show (p));

    if (! p.textField.hasKeyboardFocus (false))
        GTEST_SKIP() << "the X server gave the window no focus";

    // 0 to 10 covers all of "First name", so the first typed key replaces it.
    EXPECT_EQ (p.textField.getHighlightedRegion(), juce::Range<int> (0, 10));

    auto* peer = owner.getPeer();
    ASSERT_NE (peer, nullptr);
    // Through the peer the key takes the real focus path, not the press helper.
    peer->handleKeyPress (juce::KeyPress ('Z', {}, 'Z'));
    EXPECT_EQ (p.textField.getText(), "Z");

    // Shift+Return is taken but answers nothing; plain Return then answers at once with the
    // replaced text.
    EXPECT_TRUE (peer->handleKeyPress (key (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier)));
    EXPECT_EQ (answers, 0);
    EXPECT_TRUE (peer->handleKeyPress (key (juce::KeyPress::returnKey)));
    EXPECT_EQ (answers, 1);
    EXPECT_EQ (lastAnswerText, "Z");
}

TEST_F (AlertPromptRealWindow, focusingAPromptWithoutAFieldFocusesTheConfirmButton)
{
    auto& p = makePrompt (false);
    ASSERT_NO_FATAL_FAILURE (show (p));

    if (! p.hasKeyboardFocus (true))
        GTEST_SKIP() << "the X server gave the window no focus";

    EXPECT_TRUE (p.confirmButton.hasKeyboardFocus (false));
    // The focused confirm button takes Return, and its click is posted, hence the pump.
    owner.getPeer()->handleKeyPress (key (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpPosted());
    EXPECT_EQ (answers, 1);
    EXPECT_TRUE (lastAnswerConfirmed);
}

} // namespace

} // namespace alert_component_tests

/*
 * Builds and runs the prompt. The constructor wires up the field, the buttons and a key listener
 * on the prompt itself, and shows a button only when its text is not empty. visibilityChanged
 * shows the field and focuses it each time the prompt appears. paint draws the dimmed cover and
 * the box at fixed offsets, and resized places the label, field and buttons from the skin images'
 * sizes. Buttons, Return and Escape all end in answer, which records the result, hides the prompt
 * and then calls onClose.
 */
#include "../../lm_midi.h"

namespace lm
{

namespace alert_prompt
{
    constexpr int boxTop = 20;
    constexpr int boxHeight = 200;
    constexpr int boxInset = 40;
    constexpr juce::uint32 dimColour = 0x4c000000;

    bool hasNoModifier (const juce::KeyPress& key)
    {
        const auto mods = key.getModifiers();
        return ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown());
    }
} // namespace alert_prompt

AlertComponent::AlertComponent (MorvixMixerProcessor& processorToUse,
                                std::function<void (AlertComponent*)> onCloseToUse,
                                const juce::String& titleText, const juce::String& message,
                                bool withField, const juce::String& initialText,
                                const juce::String& confirmText, const juce::String& cancelText)
    : messageLabel ({}, juce::Justification::centred),
      processor (processorToUse),
      onClose (std::move (onCloseToUse)),
      withTextField (withField),
      title (titleText.toUpperCase()),
      dialogBackgroundImage (SkinImages::getPair (SkinRole::dialogBackground)),
      meshButtonImage (SkinImages::getPair (SkinRole::meshButton)),
      textBoxImage (SkinImages::getPair (SkinRole::textBox))
{
    messageLabel.setText (message, juce::dontSendNotification);
    addAndMakeVisible (messageLabel);

    // Return and Escape pass on to the prompt, which answers them.
    textField.setMultiLine (false);
    // A zero character shows what is typed as it is, not masked.
    textField.setPasswordCharacter (0);
    textField.setSelectAllWhenFocused (true);
    textField.setReturnKeyStartsNewLine (false);
    textField.setEscapeAndReturnKeysConsumed (false);
    textField.setFont (getLookAndFeel().getAlertWindowMessageFont());
    addChildComponent (textField);
    setEnteredText (initialText);

    confirmButton.setButtonText (confirmText);
    cancelButton.setButtonText (cancelText);

    for (auto* button : { &confirmButton, &cancelButton })
    {
        addChildComponent (button);
        // A button with empty text is never shown; Escape still cancels and Return still confirms
        // without it.
        button->setVisible (button->getButtonText().isNotEmpty());
        button->addListener (this);
    }

    // Keys the text field does not consume travel up to the prompt, so this listener sees Return
    // and Escape typed in the field as well as on the buttons.
    addKeyListener (this);

    // Focusing the prompt focuses its field, or else its first button, even
    // in an editor that focuses nothing by default.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setSize (400, 150);
}

AlertComponent::~AlertComponent()
{
    removeKeyListener (this);
}

void AlertComponent::setEnteredText (const juce::String& text)
{
    textField.setText (text, true);
    // Stored here as well, because answer reads the field only on a confirm.
    enteredText = text;
    textField.setHighlightedRegion ({});
    textField.setCaretPosition (text.length());
}

void AlertComponent::visibilityChanged()
{
    // Follows the constructor's choice on every show or hide; a prompt without a field never shows
    // it.
    textField.setVisible (withTextField);

    // Taking the focus selects the whole text, so typing replaces it.
    if (textField.isShowing())
        textField.grabKeyboardFocus();
}

void AlertComponent::paint (juce::Graphics& g)
{
    using namespace alert_prompt;
    const auto large = GuiSize::isLarge (processor);
    const int w = getWidth();
    const juce::Rectangle<int> box (boxInset, boxTop, w - 2 * boxInset, boxHeight);

    g.fillAll (juce::Colour (dimColour));

    // With the initial width 400 the box spans x 40 to 360 and y 20 to 220, and the shadow
    // rectangle spans x 37 to 364 and y 17 to 224, a few pixels past each edge.
    const juce::Rectangle<int> shadowArea (boxInset + (w - 2 * boxInset) / 2 - (w - 73) / 2, 17, w - 73, 207);
    juce::DropShadow (juce::Colour (0x66000000), 10, {}).drawForRectangle (g, shadowArea);

    g.setColour (juce::Colours::black);
    g.fillRect (box);

    {
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (box);
        g.drawImageAt (dialogBackgroundImage.forSize (large), box.getX(), box.getY());
    }

    g.setColour (juce::Colour (dimColour));
    // A one-pixel rule at y = 50, the bottom of the 30-pixel title band that starts at the box's
    // top.
    g.drawRect (box.withY (50).withHeight (1));
    g.drawRect (box);

    g.setColour (juce::Colour (SectionLabel::captionColour));
    g.setFont (DisplayTypeface::font (20.0f));
    g.drawText (title, box.withHeight (30), juce::Justification::centred, true);
}

void AlertComponent::resized()
{
    const auto large = GuiSize::isLarge (processor);
    const auto& textBox = textBoxImage.forSize (large);
    const auto& mesh = meshButtonImage.forSize (large);
    const int w = getWidth();
    const int buttonWidth = mesh.getWidth();

    for (auto* button : { &confirmButton, &cancelButton })
        button->setImages (false, false, true, mesh, 1.0f, {}, mesh, 1.0f, {}, mesh, 1.0f, {});

    // The label spans the field's width plus one button width, centred, from y 50 to 130, just
    // above the field at 128.
    messageLabel.setBounds (w / 2 - (textBox.getWidth() + buttonWidth) / 2, 50, textBox.getWidth() + buttonWidth, 80);
    textField.setBounds (w / 2 - textBox.getWidth() / 2, 128, textBox.getWidth(), textBox.getHeight());

    // The buttons sit at the right end of the box's bottom; a prompt too
    // narrow for them gets narrower buttons or none, never negative sizes.
    const int rowHeight = large ? 185 : 170;
    const int buttonHeight = juce::jmin (mesh.getHeight(), rowHeight);
    const int rowWidth = juce::jmax (0, large ? w - 7 : w - 10);
    // The row's bottom lies at 20 + rowHeight, that is 190 for the small size or 205 for the
    // large.
    juce::Rectangle<int> row (20, 20 + rowHeight - buttonHeight, rowWidth, buttonHeight);
    // Worked example: a width of 400 and a 60-pixel button give a row from x 20 to 410; after two
    // button widths come off, cancel takes 230 to 290, a 7-pixel gap follows, and confirm takes
    // 223 to 283.
    row.removeFromRight (2 * buttonWidth);

    if (cancelButton.getButtonText().isNotEmpty())
        cancelButton.setBounds (row.removeFromRight (buttonWidth));

    row.removeFromRight (buttonWidth / 8);

    if (confirmButton.getButtonText().isNotEmpty())
        confirmButton.setBounds (row.removeFromRight (buttonWidth));

    repaint();
}

void AlertComponent::answer (bool confirm)
{
    if (confirm)
        enteredText = textField.getText();

    confirmed = confirm;

    // Hidden first: the keys it took are over when the answer's work (a
    // save) begins, and may go on to the host before it.
    setVisible (false);

    if (onClose != nullptr)
        onClose (this);
}

void AlertComponent::cancelIfOpen()
{
    // Does nothing on a hidden prompt, so onClose does not run again after an answer has already
    // hidden it.
    if (isVisible())
        answer (false);
}

void AlertComponent::buttonClicked (juce::Button* button)
{
    if (button == &confirmButton)
        answer (true);
    else if (button == &cancelButton)
        answer (false);
}

bool AlertComponent::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Shift+Return or Ctrl+Escape, for example, fall through and are swallowed without an answer.
    if (alert_prompt::hasNoModifier (key))
    {
        if (key.isKeyCode (juce::KeyPress::escapeKey))
            answer (false);
        else if (key.isKeyCode (juce::KeyPress::returnKey))
            answer (true);
    }

    // No key pressed in the prompt reaches the editor or the host.
    return true;
}

} // namespace lm

/*
 * Builds the product's prompt and answers it. The constructor sets up the message label, a text
 * field that stays hidden until the component's visibility changes with a field requested, and the
 * two buttons, each shown only when its caption is non-empty. paint draws a backdrop over the
 * whole area and a skinned box with the title; resized places the label, the field and the buttons
 * from the skin images of the current GUI size. A click goes through answer, which records the
 * choice, takes the field's text on confirm, calls the owner's callback and then hides the prompt.
 */
#include "../lm_midi.h"

namespace lm
{

// The title is kept upper-cased; the message goes to a centred label.
AlertComponent::AlertComponent (MorvixMixerProcessor& processorToUse,
                                std::function<void (AlertComponent*)> onCloseToUse,
                                const juce::String& titleText, const juce::String& message,
                                bool withField, const juce::String& initialText,
                                const juce::String& confirmText, const juce::String& cancelText)
    : processor (processorToUse),
      onClose (std::move (onCloseToUse)),
      withTextField (withField),
      title (titleText.toUpperCase()),
      messageLabel ({}, juce::Justification::centred)
{
    messageLabel.setText (message, juce::dontSendNotification);
    addAndMakeVisible (messageLabel);

    textField.setSelectAllWhenFocused (true);
    textField.setReturnKeyStartsNewLine (false);
    // Return and escape are left unconsumed by the field, so they travel on to the key listener
    // this component installs on itself.
    textField.setEscapeAndReturnKeysConsumed (false);
    textField.setFont (getLookAndFeel().getAlertWindowMessageFont());
    // Added hidden: visibilityChanged decides whether the field shows.
    addChildComponent (textField);
    // Sets the field and enteredText together, so enteredText holds the initial text even if the
    // prompt is cancelled.
    setEnteredText (initialText);

    confirmButton.setButtonText (confirmText);
    cancelButton.setButtonText (cancelText);

    for (auto* button : { &confirmButton, &cancelButton })
    {
        addChildComponent (button);
        // A button with an empty caption stays hidden, and resized leaves no room for it.
        button->setVisible (button->getButtonText().isNotEmpty());
        button->addListener (this);
    }

    addKeyListener (this);
    setSize (400, 150);
}

AlertComponent::~AlertComponent()
{
    removeKeyListener (this);
}

void AlertComponent::setEnteredText (const juce::String& text)
{
    textField.setText (text, true);
    enteredText = text;
    // Clears any selection so that only the caret, at the end of the text, remains.
    textField.setHighlightedRegion ({});
    textField.setCaretPosition (text.length());
}

void AlertComponent::visibilityChanged()
{
    textField.setVisible (withTextField);
}

void AlertComponent::paint (juce::Graphics& g)
{
    const auto large = GuiSize::isLarge (processor);
    // The box is inset 40 pixels on each side and 20 from the top; at width 400 it spans x 40 to
    // 360 and y 20 to 220.
    const juce::Rectangle<int> box (40, 20, getWidth() - 80, 200);

    g.fillAll (juce::Colour (0x4c000000));
    g.setColour (juce::Colours::black);
    g.fillRect (box);

    {
        const juce::Graphics::ScopedSaveState state (g);
        // Clipping keeps the background image from spilling outside the box.
        g.reduceClipRegion (box);
        g.drawImageAt (SkinImages::get (SkinRole::dialogBackground, large), box.getX(), box.getY());
    }

    g.setColour (juce::Colour (0x4c000000));
    // A one-pixel rule at y 50, under the 30-pixel title strip that starts at y 20.
    g.drawRect (box.withHeight (1).withY (50));
    g.drawRect (box);
    g.setColour (juce::Colour (SectionLabel::captionColour));
    g.setFont (DisplayTypeface::font (20.0f));
    g.drawText (title, box.withHeight (30), juce::Justification::centred, true);
}

void AlertComponent::resized()
{
    const auto large = GuiSize::isLarge (processor);
    const auto textBox = SkinImages::get (SkinRole::textBox, large);
    const auto mesh = SkinImages::get (SkinRole::meshButton, large);
    const int w = getWidth();

    for (auto* button : { &confirmButton, &cancelButton })
        button->setImages (false, false, true, mesh, 1.0f, {}, mesh, 1.0f, {}, mesh, 1.0f, {});

    // The label is centred and as wide as a text box plus a button; with width 400, text box 200
    // and button 60 it spans x 70 to 330.
    messageLabel.setBounds (w / 2 - (textBox.getWidth() + mesh.getWidth()) / 2, 50, textBox.getWidth() + mesh.getWidth(), 80);
    textField.setBounds (w / 2 - textBox.getWidth() / 2, 128, textBox.getWidth(), textBox.getHeight());

    const int rowHeight = large ? 185 : 170;
    const int buttonHeight = juce::jmin (mesh.getHeight(), rowHeight);
    // The row ends at y 20 + rowHeight; with large GUI, row height 185 and a 40-pixel button
    // image, it starts at y 165.
    juce::Rectangle<int> row (20, 20 + rowHeight - buttonHeight, large ? w - 7 : w - 10, buttonHeight);
    // Two button widths stay empty at the right end of the row.
    row.removeFromRight (2 * mesh.getWidth());

    if (cancelButton.getButtonText().isNotEmpty())
        cancelButton.setBounds (row.removeFromRight (mesh.getWidth()));

    // A gap of an eighth of a button width separates confirm, on the left, from cancel.
    row.removeFromRight (mesh.getWidth() / 8);

    if (confirmButton.getButtonText().isNotEmpty())
        confirmButton.setBounds (row.removeFromRight (mesh.getWidth()));

    repaint();
}

void AlertComponent::answer (bool confirm)
{
    // On cancel, enteredText keeps the value it had before.
    if (confirm)
        enteredText = textField.getText();

    confirmed = confirm;

    // The callback runs while confirmed and enteredText already hold the answer and before the
    // prompt hides.
    if (onClose != nullptr)
        onClose (this);

    setVisible (false);
}

void AlertComponent::buttonClicked (juce::Button* button)
{
    if (button == &confirmButton)
        answer (true);
    else if (button == &cancelButton)
        answer (false);
}

bool AlertComponent::keyPressed (const juce::KeyPress&, juce::Component*)
{
    // No key pressed in the prompt reaches the editor or the host.
    return true;
}

} // namespace lm

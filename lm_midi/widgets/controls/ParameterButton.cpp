/*
 * Shows a boolean engine parameter as a skinned toggle driven by polling. A 33 ms timer copies the
 * parameter's enabled flag, on/off state and text into the button without notifications. The
 * button listens to its own clicks to write the parameter back through write. isOn, write and
 * drawToggleImage are static, so other controls use the same read, write and draw rules.
 */
#include "../../lm_midi.h"

namespace lm
{

namespace parameter_button
{
    // Used for both the on and the off text colour, so the text does not change colour with the
    // state.
    constexpr juce::uint32 textColour = 0xa3000000;
    constexpr int pollMs = 33;
}

ParameterButton::ParameterButton (MorvixMixerProcessor& processorToUse,
                                  const std::shared_ptr<AudioParameterBoolChangeBroadcaster>& parameterToShow,
                                  const juce::String& textWhenOn,
                                  const juce::String& textWhenOff,
                                  int radioGroupId)
    : juce::TextButton (juce::String()),
      processor (processorToUse),
      parameter (parameterToShow),
      onText (textWhenOn),
      offText (textWhenOff),
      toggleOffImage (SkinImages::getPair (SkinRole::toggleOff)),
      toggleOnImage (SkinImages::getPair (SkinRole::toggleOn))
{
    setRadioGroupId (radioGroupId, juce::sendNotification);
    setColour (juce::TextButton::textColourOnId, juce::Colour (parameter_button::textColour));
    setColour (juce::TextButton::textColourOffId, juce::Colour (parameter_button::textColour));
    addListener (this);
    // Until the first tick, 33 ms from now, the button shows the defaults: enabled and off.
    startTimer (parameter_button::pollMs);
}

ParameterButton::~ParameterButton()
{
    removeListener (this);
}

bool ParameterButton::isOn (const AudioParameterBoolChangeBroadcaster& p)
{
    return p.getValue() >= 0.5f;
}

void ParameterButton::write (AudioParameterBoolChangeBroadcaster& p, bool on)
{
    p.setValueNotifyingHost (on ? 1.0f : 0.0f);
    p.sendChangeMessage();
}

void ParameterButton::timerCallback()
{
    updateButtonState();
}

void ParameterButton::updateButtonState()
{
    if (parameter == nullptr)
        return;

    // The enabled state follows the parameter's flag on every poll.
    setEnabled (parameter->enabled);

    const auto on = isOn (*parameter);
    // dontSendNotification keeps the poll from sending a click message, so reading never writes
    // the parameter back.
    setToggleState (on, juce::dontSendNotification);

    // A button built with empty texts shows its image alone.
    if (onText.isEmpty())
        return;

    const auto& text = on ? onText : offText;

    // Compared first so that an unchanged text is not set again on every poll.
    if (getButtonText() != text)
        setButtonText (text);
}

void ParameterButton::buttonClicked (juce::Button*)
{
    if (parameter == nullptr)
        return;

    const auto parameterOn = isOn (*parameter);

    // For example, the last poll showed off and then another control switched the parameter on:
    // the else branch sees parameterOn true and writes nothing.
    if (getToggleState())
    {
        // A radio button is switched off only by switching another one on.
        if (getRadioGroupId() == 0 && parameterOn)
            write (*parameter, false);
    }
    else if (! parameterOn)
    {
        write (*parameter, true);
    }
}

void ParameterButton::drawToggleImage (juce::Graphics& g, juce::Button& button, const SkinImages::Pair& offImage,
                                       const SkinImages::Pair& onImage, bool large)
{
    const auto& image = (button.getToggleState() ? onImage : offImage).forSize (large);

    // An image that failed to load, or a clip with nothing to paint, draws nothing; the validity
    // check also keeps the scale below from dividing by a zero image size.
    if (! image.isValid() || g.isClipEmpty())
        return;

    // Each axis is scaled separately, so a 40x20 image on an 80x20 button is doubled in width
    // only.
    const auto transform = juce::AffineTransform::scale ((float) button.getWidth() / (float) image.getWidth(),
                                                         (float) button.getHeight() / (float) image.getHeight());
    g.drawImageTransformed (image, transform);
}

void ParameterButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Without a parameter, neither image nor text is drawn.
    if (parameter == nullptr)
        return;

    drawToggleImage (g, *this, toggleOffImage, toggleOnImage, GuiSize::isLarge (processor));
    // The text is drawn after the image, so it lies on top of it.
    getLookAndFeel().drawButtonText (g, *this, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

} // namespace lm

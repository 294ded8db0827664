/*
 * Shows one float parameter, fetched afresh by the owner's getter, as a name heading, an editable
 * value label and two step buttons. The constructor and a 33 ms timer run the getter under the
 * processor's state lock. Each poll fixes the heading once and refreshes the label unless it is
 * being edited. Clicks and committed text both end in store, which writes, shows and broadcasts
 * the value.
 */
#include "../../lm_midi.h"

#include <cmath>

namespace lm
{

ParameterValueBox::ParameterValueBox (MorvixMixerProcessor& processorToUse, ParameterGetter getter, bool useWholeNumbers)
    : processor (processorToUse),
      labelImage (SkinImages::getPair (SkinRole::label)),
      parameterGetter (std::move (getter)),
      wholeNumbers (useWholeNumbers)
{
    {
        // Run once now so the first value and name appear before the first timer tick.
        const juce::ScopedLock stateGuard (processor.getStateLock());

        if (parameterGetter != nullptr)
            parameterGetter (currentParameter);
    }

    // Clears the placeholder heading until identify finds a parameter.
    nameLabel.setText ({}, juce::dontSendNotification);
    addAndMakeVisible (nameLabel);
    identify();

    valueLabel.setEditable (true, false, false);
    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setKeyboardType (juce::TextInputTarget::decimalKeyboard);
    // Only a committed user edit calls this; every setText here passes dontSendNotification.
    valueLabel.onTextChange = [this] { textEntered(); };

    if (auto* parameter = getParameter())
        valueLabel.setText (decimalText (parameter->getValue()), juce::dontSendNotification);

    addAndMakeVisible (valueLabel);

    plusButton.setButtonText ("+");
    minusButton.setButtonText ("-");

    for (auto* button : { &plusButton, &minusButton })
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    startTimer (33);
}

ParameterValueBox::~ParameterValueBox()
{
    plusButton.removeListener (this);
    minusButton.removeListener (this);
}

void ParameterValueBox::paint (juce::Graphics&)
{
}

NonNormalisedParameterFloat* ParameterValueBox::getParameter() const noexcept
{
    // Other parameter types and an empty slot yield null.
    return dynamic_cast<NonNormalisedParameterFloat*> (currentParameter.get());
}

float ParameterValueBox::stepOf (const juce::AudioProcessorParameter* parameter) noexcept
{
    if (auto* plain = dynamic_cast<const NonNormalisedParameterFloat*> (parameter))
        return plain->range.interval;

    return 0.0f;
}

float ParameterValueBox::currentStep() const noexcept
{
    return stepOf (getParameter());
}

float ParameterValueBox::enteredValue (float parsed, bool useWholeNumbers) noexcept
{
    if (! std::isfinite (parsed))
        return 0.0f;

    return useWholeNumbers ? std::floor (parsed) : parsed;
}

juce::String ParameterValueBox::decimalText (float value)
{
    return ParameterFunctions::stringFromFloatValue (value, 0);
}

bool ParameterValueBox::isLargeGui() const
{
    return GuiSize::isLarge (processor);
}

void ParameterValueBox::setButtonImage (juce::ImageButton& button, const juce::Image& image)
{
    const auto none = juce::Colours::transparentBlack;
    // No resize to the image, no rescale on resize, and proportions kept; the same image at full
    // opacity with a transparent overlay serves normal, hover and down.
    button.setImages (false, false, true, image, 1.0f, none, image, 1.0f, none, image, 1.0f, none);
}

void ParameterValueBox::identify()
{
    auto* parameter = getParameter();

    // The flag keeps the heading on the first parameter found, even if the getter later yields
    // another; names are cut to 100 characters.
    if (identified || parameter == nullptr)
        return;

    identified = true;
    const auto name = parameter->getName (100);
    nameLabel.setText (name.toUpperCase(), juce::dontSendNotification);
    setName (name);
    parameterIdentified (*parameter);
}

void ParameterValueBox::timerCallback()
{
    poll();
}

void ParameterValueBox::poll()
{
    const juce::ScopedLock stateGuard (processor.getStateLock());

    if (parameterGetter != nullptr)
        parameterGetter (currentParameter);

    identify();
    updateIncDecBox();
}

void ParameterValueBox::updateIncDecBox()
{
    auto* parameter = getParameter();

    if (parameter == nullptr)
        return;

    const auto value = parameter->getValue();

    // JUCE's label discards an edit in progress whenever its text is set:
    // the user's typing stays until it is committed or discarded, then the
    // next poll shows the parameter (the first poll of a freshly built box
    // can come after the first click into a window just opened).
    if (parameter->getValueForText (valueLabel.getText()) == value || isMouseButtonDown (false) || valueLabel.isBeingEdited())
        return;

    valueLabel.setText (decimalText (value), juce::dontSendNotification);
}

void ParameterValueBox::buttonClicked (juce::Button* button)
{
    const juce::ScopedLock stateGuard (processor.getStateLock());
    auto* parameter = getParameter();

    if (parameter == nullptr || button == nullptr)
        return;

    // An empty result means another button, so nothing is stored.
    if (const auto next = valueAfterClick (*button, parameter->getValue(), currentStep()))
        store (*parameter, *next);
}

void ParameterValueBox::textEntered()
{
    const juce::ScopedLock stateGuard (processor.getStateLock());
    auto* parameter = getParameter();

    if (parameter == nullptr)
        return;

    // Non-finite parses become 0, and whole-number boxes take the floor: 3.7 enters 3 and -0.5
    // enters -1.
    store (*parameter, enteredValue (parameter->getValueForText (valueLabel.getText()), wholeNumbers));
}

void ParameterValueBox::store (NonNormalisedParameterFloat& parameter, float value)
{
    if (! std::isfinite (value))
        return;

    parameter.setValue (value);
    // Reads the value back before showing it, so a clamped or wrapped result appears as stored.
    valueLabel.setText (parameter.getText (parameter.getValue(), 1024), juce::dontSendNotification);
    // Every stored write notifies the engine's listeners; callers already hold the state lock.
    processor.midiProcessor->sendChangeMessage();
}

} // namespace lm

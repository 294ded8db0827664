#include "../../lm_midi.h"

namespace lm
{

ChannelButton::ChannelButton (MorvixMixerProcessor& processorToUse, int channel)
    : juce::TextButton (juce::String()),
      channelNumber (channel),
      processor (processorToUse),
      toggleOffImage (SkinImages::getPair (SkinRole::toggleOff)),
      toggleOnImage (SkinImages::getPair (SkinRole::toggleOn))
{
    setClickingTogglesState (false);
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xa3000000));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xa3000000));
    setButtonText (juce::String (channelNumber));
    addListener (this);
    startTimer (33);
}

ChannelButton::~ChannelButton()
{
    removeListener (this);
}

std::shared_ptr<AudioParameterBoolChangeBroadcaster> ChannelButton::findParameter() const
{
    // The current source is resolved from the pad bank, which a host's state
    // restore may be rebuilding on a thread of its own.
    const juce::ScopedLock stateGuard (processor.getStateLock());
    auto* source = processor.midiProcessor->combinedSource->getCurrentSource();

    if (source == nullptr)
        return nullptr;

    return source->channelFilters.parameters[channelNumber - 1];
}

void ChannelButton::timerCallback()
{
    updateButtonState();
}

void ChannelButton::updateButtonState()
{
    const auto parameter = findParameter();

    if (parameter == nullptr)
        return;

    setEnabled (parameter->enabled);
    setToggleState (ParameterButton::isOn (*parameter), juce::dontSendNotification);
}

void ChannelButton::buttonClicked (juce::Button*)
{
    const auto parameter = findParameter();

    if (parameter == nullptr)
        return;

    // Acts on what the screen shows: a parameter that changed since the last
    // poll already is what the click asks for.
    const auto target = ! getToggleState();

    if (ParameterButton::isOn (*parameter) != target)
        ParameterButton::write (*parameter, target);
}

void ChannelButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    ParameterButton::drawToggleImage (g, *this, toggleOffImage, toggleOnImage, GuiSize::isLarge (processor));
    getLookAndFeel().drawButtonText (g, *this, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

} // namespace lm

/*
 * Builds the channel filter panel: the heading, a ChannelButtonGroup for the current source, and a
 * joined pair of buttons under it. The layout is rebuilt from the skin images of the current GUI
 * size on every resize. The two buttons write the channel parameters of whichever source is
 * current at the moment of the click, holding the processor's state lock.
 */
#include "../../lm_midi.h"

namespace lm
{

MidiChannelFilter::MidiChannelFilter (MorvixMixerProcessor& processorToUse)
    : processor (processorToUse),
      smallFrameImage (SkinImages::getPair (SkinRole::smallFrame)),
      toggleOffImage (SkinImages::getPair (SkinRole::toggleOff))
{
    addAndMakeVisible (heading);
    setName ("Channel Filter");

    channelGroup = std::make_unique<ChannelButtonGroup> (processor);
    addAndMakeVisible (*channelGroup);

    // The two buttons touch with no gap (see resized), and the connected edges tell the look and
    // feel to draw them as one joined control.
    selectAllButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    clearButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    selectAllButton.setButtonText ("SELECT ALL");
    clearButton.setButtonText ("CLEAR");

    for (auto* button : { &selectAllButton, &clearButton })
    {
        // Momentary buttons: a click must not leave either one showing on.
        button->setClickingTogglesState (false);
        addAndMakeVisible (*button);
        button->addListener (this);
    }
}

MidiChannelFilter::~MidiChannelFilter()
{
    selectAllButton.removeListener (this);
    clearButton.removeListener (this);
}

void MidiChannelFilter::resized()
{
    const auto large = GuiSize::isLarge (processor);
    const auto& frame = smallFrameImage.forSize (large);
    const int rowHeight = toggleOffImage.forSize (large).getHeight();
    const int bw = frame.getWidth(), bh = frame.getHeight();
    const auto none = juce::Colours::transparentBlack;

    // The frame is set for the normal, over and down states with no overlay colour, so pressing
    // does not change the look. It is set here because the image depends on the GUI size.
    for (auto* button : { &selectAllButton, &clearButton })
        button->setImages (false, false, true, frame, 1.0f, none, frame, 1.0f, none, frame, 1.0f, none);

    heading.setBounds (0, 0, getWidth(), juce::jmin (getHeight(), 20));
    const int top = heading.getHeight() + 10;
    // The group gets four rows, each as high as the off toggle image, and the buttons sit right
    // under it.
    channelGroup->setBounds (0, top, getWidth(), 4 * rowHeight);

    const int buttonsY = top + 4 * rowHeight;
    selectAllButton.setBounds (0, buttonsY, bw, bh);
    clearButton.setBounds (bw, buttonsY, bw, bh);
}

void MidiChannelFilter::buttonClicked (juce::Button* button)
{
    if (button == &selectAllButton)
        toggleAllButtonsOn();
    else if (button == &clearButton)
        toggleAllButtonsOff();
}

void MidiChannelFilter::toggleAllButtonsOn()  { switchAll (true); }
void MidiChannelFilter::toggleAllButtonsOff() { switchAll (false); }

void MidiChannelFilter::switchAll (bool on)
{
    // The current source is looked up and its parameters are written under one hold of the state
    // lock.
    const juce::ScopedLock stateGuard (processor.getStateLock());
    auto* source = processor.midiProcessor->combinedSource->getCurrentSource();

    if (source == nullptr)
        return;

    // Null entries, disabled channels and channels already in the wanted state are skipped, so
    // only real changes are written and broadcast.
    for (auto& parameter : source->channelFilters.parameters)
        if (parameter != nullptr && parameter->enabled && ParameterButton::isOn (*parameter) != on)
            ParameterButton::write (*parameter, on);
}

} // namespace lm

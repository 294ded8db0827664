/*
 * Builds the settings rows: headings, labelled rows whose controls are switches and value boxes
 * tied to the combined source's parameters, and two buttons that reveal preset folders. The
 * constructor shows the non-null items in a fixed order, then starts a poll. resized stacks the
 * shown items and sizes each row's control from its skin image. The poll and the override
 * switches' clicks enable the tempo and sample-rate rows only while their overrides are on. A
 * velocity click leaves only that mode on.
 */
#include "../../lm_midi.h"

namespace lm
{

SettingsComponents::SettingsComponents (MorvixMixerProcessor& processorToUse)
    : processor (processorToUse),
      labelImage (SkinImages::getPair (SkinRole::label)),
      meshButtonImage (SkinImages::getPair (SkinRole::meshButton)),
      toggleOffImage (SkinImages::getPair (SkinRole::toggleOff))
{
    auto& combined = *processor.midiProcessor->combinedSource;

    // The value boxes look their parameter up anew at every poll, as every
    // value box does; these two always find the same global one.
    auto& engine = *processor.midiProcessor;
    tempoBox = std::make_shared<ParameterIncDecBox> (processor, [&engine] (ParameterValueBox::ParameterSlot& slot)
    {
        slot = engine.combinedSource->customBaseTempo;
    }, false);
    sampleRateBox = std::make_shared<ParameterIncDecBox> (processor, [&engine] (ParameterValueBox::ParameterSlot& slot)
    {
        slot = engine.combinedSource->customSampleRate;
    }, false);

    // The two velocity switches share radio group 12; the other switches pass 0.
    customTempoButton = makeSwitch (combined.useCustomBaseTempo, 0);
    customSampleRateButton = makeSwitch (combined.useCustomSampleRate, 0);
    channelSumButton = makeSwitch (combined.useChannelSum, 0);
    inputVelocityButton = makeSwitch (combined.useInputVelocity, 12);
    originalVelocityButton = makeSwitch (combined.useOriginalVelocity, 12);
    // The open buttons get their images in resized, where the GUI size is read.
    pluginPresetsButton = makeOpenButton();
    bindingPresetsButton = makeOpenButton();

    tempoHeading = makeHeading ("Tempo");
    // Each row records its control's skin role, and resized sizes the control from that role's
    // image.
    customTempoRow = makeRow ("Custom Tempo", "This will override the tempo of the host", customTempoButton, SkinRole::toggleOff);
    tempoRow = makeRow ("BPM", "The tempo to sync the playback to", tempoBox, SkinRole::label);

    sampleRateHeading = makeHeading ("Sample Rate");
    customSampleRateRow = makeRow ("Custom Sample rate", "This will override the sample rate of the host",
                                   customSampleRateButton, SkinRole::toggleOff);
    sampleRateRow = makeRow ("Sample rate", "The sample rate in Hz", sampleRateBox, SkinRole::label);

    channelsHeading = makeHeading ("Channels");
    channelSumRow = makeRow ("Sum Channels", "Sums all channels to channel 1", channelSumButton, SkinRole::toggleOff);

    // Only a build with an audio output has a sound to switch.
    if (processor.midiProcessor->hasAudioOutput)
    {
        internalSoundButton = makeSwitch (combined.useInternalSound, 0);
        soundHeading = makeHeading ("Sound");
        internalSoundRow = makeRow ("Internal Sound", "Built-in synth sound", internalSoundButton, SkinRole::toggleOff);
    }

    velocityHeading = makeHeading ("Velocity Mode");
    inputVelocityRow = makeRow ("Input Velocity mode", "Enables velocities from input", inputVelocityButton, SkinRole::toggleOff);
    originalVelocityRow = makeRow ("Original Velocity mode", "Enables velocities from file", originalVelocityButton, SkinRole::toggleOff);

    presetsHeading = makeHeading ("Manage Presets");
    pluginPresetsRow = makeRow ("Plugin Presets", "Open the plugin presets folder for editing",
                                pluginPresetsButton, SkinRole::meshButton);
    bindingPresetsRow = makeRow ("Binding Presets", "Open the binding presets folder for editing",
                                 bindingPresetsButton, SkinRole::meshButton);

    // The list fixes the top-to-bottom order. Without an audio output the sound heading and row
    // are null and are skipped, so every item below moves up one slot.
    for (juce::Component* item : { (juce::Component*) tempoHeading.get(), (juce::Component*) customTempoRow.get(),
                                   (juce::Component*) tempoRow.get(), (juce::Component*) sampleRateHeading.get(),
                                   (juce::Component*) customSampleRateRow.get(), (juce::Component*) sampleRateRow.get(),
                                   (juce::Component*) channelsHeading.get(), (juce::Component*) channelSumRow.get(),
                                   (juce::Component*) soundHeading.get(), (juce::Component*) internalSoundRow.get(),
                                   (juce::Component*) velocityHeading.get(), (juce::Component*) inputVelocityRow.get(),
                                   (juce::Component*) originalVelocityRow.get(), (juce::Component*) presetsHeading.get(),
                                   (juce::Component*) pluginPresetsRow.get(), (juce::Component*) bindingPresetsRow.get() })
        if (item != nullptr)
            show (*item);

    // Only the velocity and open buttons report to buttonClicked; the override switches use
    // onClick, and the remaining switches are not listened to.
    for (auto* button : listenedButtons())
        button->addListener (this);

    // A value row follows its override at once too, not only at the next
    // poll: a busy host hands the plug-in a click on the switch and one on
    // the value together, which would land on the value still disabled. The
    // click callback runs after the switch wrote its parameter.
    for (auto* overrideSwitch : { customTempoButton.get(), customSampleRateButton.get() })
        overrideSwitch->onClick = [this] { updateEnabling(); };

    // The enabling is set once before the first poll, so the rows start out matching their
    // overrides.
    updateEnabling();
    startTimer (pollMs);
}

SettingsComponents::~SettingsComponents()
{
    stopTimer();

    // The listener comes off the same four buttons it was added to, taken from the same list.
    for (auto* button : listenedButtons())
        button->removeListener (this);
}

std::array<juce::Button*, 4> SettingsComponents::listenedButtons() const
{
    // The constructor and destructor both use this list, so adding and removing listeners stay in
    // step.
    return { inputVelocityButton.get(), originalVelocityButton.get(), pluginPresetsButton.get(), bindingPresetsButton.get() };
}

std::unique_ptr<SectionLabel> SettingsComponents::makeHeading (const juce::String& text)
{
    return std::make_unique<SectionLabel> (text, juce::Justification::centredLeft);
}

std::unique_ptr<InfoLabelComponent> SettingsComponents::makeRow (const juce::String& label, const juce::String& info,
                                                                 std::shared_ptr<juce::Component> control, SkinRole controlSkin)
{
    // controlSkins keeps a raw pointer to the row, so the caller must keep the returned row alive
    // for as long as resized may run.
    auto row = std::make_unique<InfoLabelComponent> (processor, label, info, std::move (control));
    controlSkins.emplace_back (row.get(), controlSkin);
    return row;
}

std::shared_ptr<ParameterButton> SettingsComponents::makeSwitch (const std::shared_ptr<AudioParameterBoolChangeBroadcaster>& parameter,
                                                                 int radioGroup)
{
    return std::make_shared<ParameterButton> (processor, parameter, "ON", "OFF", radioGroup);
}

std::shared_ptr<ResizableImageButton> SettingsComponents::makeOpenButton()
{
    auto button = std::make_shared<ResizableImageButton>();
    button->setButtonText ("OPEN");
    return button;
}

void SettingsComponents::show (juce::Component& item)
{
    addAndMakeVisible (item);
    // shownItems keeps the order of the show calls, and resized lays the items out from the top in
    // that order.
    shownItems.push_back (&item);
}

//==============================================================================
void SettingsComponents::resized()
{
    const auto large = GuiSize::isLarge (processor);
    const int x = large ? 100 : 80;
    const int width = getWidth();
    int y = 0;

    for (auto* item : shownItems)
    {
        // jlimit clips each item's height to the space left, so items past the bottom get height
        // 0; for example, with rowHeight 40 and 25 pixels left, the item is 25 tall.
        item->setBounds (x, y, width, juce::jlimit (0, rowHeight, getHeight() - y));
        y += rowHeight + rowMargin;
    }

    // Controls sit at x 450 in their row in the large GUI and at x 361 in the small one, each the
    // size of its skin image.
    const int controlX = large ? 450 : 361;

    for (auto [row, skin] : controlSkins)
    {
        const auto image = SkinImages::getPair (skin).forSize (large);
        row->controlBounds = { controlX, 0, image.getWidth(), image.getHeight() };
        // The row is laid out directly because its controlBounds changed while its own size may
        // not have.
        row->resized();
    }

    const auto& mesh = meshButtonImage.forSize (large);
    const auto none = juce::Colours::transparentBlack;

    // The open buttons use the mesh image for all three states, with no overlay colour.
    for (auto* button : { pluginPresetsButton.get(), bindingPresetsButton.get() })
        button->setImages (false, false, true, mesh, 1.0f, none, mesh, 1.0f, none, mesh, 1.0f, none);
}

//==============================================================================
void SettingsComponents::timerCallback()
{
    // The poll picks up override changes made anywhere other than the switches' own clicks.
    updateEnabling();
}

void SettingsComponents::enableValueRow (InfoLabelComponent& row, juce::Component& box, bool enabled)
{
    row.label.setEnabled (enabled);
    box.setEnabled (enabled);
    // While disabled, neither the box nor its children take clicks; enabling restores both.
    box.setInterceptsMouseClicks (enabled, enabled);
}

void SettingsComponents::updateEnabling()
{
    const auto& combined = *processor.midiProcessor->combinedSource;
    // Each value row follows its own switch: tempo follows useCustomBaseTempo, and sample rate
    // follows useCustomSampleRate.
    enableValueRow (*tempoRow, *tempoBox, ParameterFunctions::isOn (combined.useCustomBaseTempo));
    enableValueRow (*sampleRateRow, *sampleRateBox, ParameterFunctions::isOn (combined.useCustomSampleRate));
}

//==============================================================================
void SettingsComponents::buttonClicked (juce::Button* button)
{
    // A velocity click selects that mode; an open click reveals its folder only when a reveal hook
    // is set, and otherwise does nothing.
    if (button == inputVelocityButton.get())
        selectVelocityMode (true);
    else if (button == originalVelocityButton.get())
        selectVelocityMode (false);
    else if (button == pluginPresetsButton.get() && DesktopHooks::revealFile != nullptr)
        DesktopHooks::revealFile (LMAppProperties::getPresetDirectory());
    else if (button == bindingPresetsButton.get() && DesktopHooks::revealFile != nullptr)
        DesktopHooks::revealFile (LMAppProperties::getMappingPresetDirectory());
}

void SettingsComponents::selectVelocityMode (bool input)
{
    // Whatever the buttons showed at their last poll (a preset may have
    // switched both on, or both off), a click leaves exactly the clicked
    // mode on. The clicked button's own handler writes the same or nothing.
    const auto& combined = *processor.midiProcessor->combinedSource;
    const auto& chosen = input ? combined.useInputVelocity : combined.useOriginalVelocity;
    const auto& other = input ? combined.useOriginalVelocity : combined.useInputVelocity;

    // If either parameter is missing, nothing is written.
    if (other == nullptr || chosen == nullptr)
        return;

    // The other mode is written off before the chosen one is written on, and each is written only
    // when it differs; for example, with both on and input clicked, original goes off and input is
    // left alone.
    if (ParameterButton::isOn (*other))
        ParameterButton::write (*other, false);

    if (! ParameterButton::isOn (*chosen))
        ParameterButton::write (*chosen, true);
}

} // namespace lm

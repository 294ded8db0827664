#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "../../widgets/look/SkinImages.h"

#include <array>
#include <memory>
#include <vector>

namespace lm
{

class AudioParameterBoolChangeBroadcaster;
class InfoLabelComponent;
class MorvixMixerProcessor;
class ParameterButton;
class ParameterIncDecBox;
class ResizableImageButton;
class SectionLabel;

// The rows of the settings dialog, one 38-pixel band each, grouped under
// headings: the tempo and sample-rate overrides with their values, the sum to
// channel 1, the internal sound (only where the build has an audio output for
// it), the velocity mode, and the two preset folders.
//
// The controls poll the combined source's global parameters themselves; the
// rows' own 16 ms timer enables the tempo and sample-rate values only while
// their override is on, and a click on an override switch enables or
// disables its value at once. The two velocity buttons sit in different
// rows, so the framework cannot keep them a radio pair: this component does,
// in the parameters. The preset folders are shown through
// DesktopHooks::revealFile. Message thread only.
class SettingsComponents : public juce::Component,
                           public juce::Timer,
                           public juce::Button::Listener
{
public:
    explicit SettingsComponents (MorvixMixerProcessor& processor);
    ~SettingsComponents() override;

    void resized() override;
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;

    // Enables the two value rows by their overrides (what the timer does).
    void updateEnabling();

    // The headings and rows shown, top to bottom.
    const std::vector<juce::Component*>& getShownItems() const noexcept { return shownItems; }

    // The height the shown items take together.
    int getStackHeight() const noexcept { return (int) shownItems.size() * rowHeight; }

    static constexpr int rowHeight = 38;
    static constexpr int rowMargin = 0;
    static constexpr int pollMs = 16;

    std::unique_ptr<SectionLabel> tempoHeading, sampleRateHeading, channelsHeading,
                                  soundHeading, velocityHeading, presetsHeading;

    std::shared_ptr<ParameterButton> customTempoButton, customSampleRateButton, channelSumButton,
                                     internalSoundButton, inputVelocityButton, originalVelocityButton;
    std::shared_ptr<ParameterIncDecBox> tempoBox, sampleRateBox;
    std::shared_ptr<ResizableImageButton> pluginPresetsButton, bindingPresetsButton;

    std::unique_ptr<InfoLabelComponent> customTempoRow, tempoRow, customSampleRateRow, sampleRateRow,
                                        channelSumRow, internalSoundRow, inputVelocityRow, originalVelocityRow,
                                        pluginPresetsRow, bindingPresetsRow;

private:
    std::unique_ptr<SectionLabel> makeHeading (const juce::String& text);
    std::unique_ptr<InfoLabelComponent> makeRow (const juce::String& label, const juce::String& info,
                                                 std::shared_ptr<juce::Component> control, SkinRole controlSkin);
    std::shared_ptr<ParameterButton> makeSwitch (const std::shared_ptr<AudioParameterBoolChangeBroadcaster>& parameter,
                                                 int radioGroup);
    std::shared_ptr<ResizableImageButton> makeOpenButton();
    void show (juce::Component& item);
    std::array<juce::Button*, 4> listenedButtons() const;
    void selectVelocityMode (bool input);

    static void enableValueRow (InfoLabelComponent& row, juce::Component& box, bool enabled);

    MorvixMixerProcessor& processor;
    std::vector<juce::Component*> shownItems;

    // The skin whose size each row's control takes.
    std::vector<std::pair<InfoLabelComponent*, SkinRole>> controlSkins;

    SkinImages::Pair labelImage, meshButtonImage, toggleOffImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsComponents)
};

} // namespace lm

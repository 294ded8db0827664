#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "../look/SkinImages.h"

#include <memory>

namespace lm
{

class AudioParameterBoolChangeBroadcaster;
class MorvixMixerProcessor;

// An image toggle that shows one on/off parameter of the engine and switches
// it when clicked. It is never told of changes: every 33 ms it reads the
// parameter again (enabled flag, on/off, and the on or off text when it has
// texts). A click acts on what the last poll showed and only when the
// parameter still agrees with it, so a click that races a change made
// elsewhere does nothing and the next poll shows the change.
//
// With a non-zero radio group id the framework turns the group's other
// buttons off on screen whenever a poll turns this one on; their parameters
// stay as they are, and keeping them exclusive is the owner's task. A radio
// button that shows on ignores clicks.
//
// A button built without a parameter draws nothing and ignores clicks.
// Message thread only.
class ParameterButton : public juce::TextButton,
                        private juce::Timer,
                        private juce::Button::Listener
{
public:
    ParameterButton (MorvixMixerProcessor& processor,
                     const std::shared_ptr<AudioParameterBoolChangeBroadcaster>& parameter,
                     const juce::String& onText,
                     const juce::String& offText,
                     int radioGroupId);
    ~ParameterButton() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // Reads the parameter into the button (what the timer does).
    void updateButtonState();

    // The parameter's state as the controls read it: on from 0.5 up.
    static bool isOn (const AudioParameterBoolChangeBroadcaster& parameter);

    // How every control writes an on/off parameter: the value (which tells
    // the parameter's own listeners), then the parameter's change broadcast,
    // which its filter group passes on to its source.
    static void write (AudioParameterBoolChangeBroadcaster& parameter, bool on);

    // Draws the toggle skin of the button's state and the GUI size, stretched
    // onto the button (the owners give these buttons the image's size).
    static void drawToggleImage (juce::Graphics&, juce::Button&, const SkinImages::Pair& offImage,
                                 const SkinImages::Pair& onImage, bool large);

    const std::shared_ptr<AudioParameterBoolChangeBroadcaster>& getParameter() const noexcept { return parameter; }

private:
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;

    MorvixMixerProcessor& processor;
    std::shared_ptr<AudioParameterBoolChangeBroadcaster> parameter;
    juce::String onText, offText;
    SkinImages::Pair toggleOffImage, toggleOnImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterButton)
};

} // namespace lm

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ResizableImageButton.h"
#include "EditableLabel.h"
#include "SectionLabel.h"
#include "../look/SkinImages.h"

#include <functional>
#include <memory>
#include <optional>

class NonNormalisedParameterFloat;

namespace lm
{

class MorvixMixerProcessor;

// What the two value boxes (ParameterIncDecBox, ParameterIncDecSkipBox) share:
// a heading with the parameter's name, the value in a label that a click makes
// editable, and step buttons under it.
//
// A box holds no fixed parameter. Its owner gives it a getter that fills a
// slot with the parameter to show (or empties it), and the box runs the getter
// before every 33 ms poll, so one box follows whatever the getter designates
// now (the same parameter of whichever pad is being edited). The getter runs
// under the instance's state lock.
//
// Only float parameters kept in their own units (NonNormalisedParameterFloat)
// are shown; any other kind counts as no parameter. With no parameter the box
// shows no text of its own, and polls, clicks and typed values change nothing.
// The heading and the component name come from the first parameter the getter
// yields.
//
// Every write stores the value with the parameter's setValue (which clamps or
// wraps it when read), shows the parameter's own text of the result and sends
// the engine's change broadcast. Only finite numbers are ever stored: the
// framework's number parser reads "nan", "inf" and "1e999" as such, and a
// wrapping parameter would turn them into NaN in the engine. Message thread.
class ParameterValueBox : public juce::Component,
                          private juce::Timer,
                          protected juce::Button::Listener
{
public:
    using ParameterSlot = std::shared_ptr<juce::AudioProcessorParameter>;
    using ParameterGetter = std::function<void (ParameterSlot&)>;

    ~ParameterValueBox() override;

    void paint (juce::Graphics&) override;

    // The parameter the getter designated last (null for none or another kind).
    NonNormalisedParameterFloat* getParameter() const noexcept;

    // Runs the getter and brings the label up to date (what the timer does).
    void poll();

    // Shows the parameter's value unless the label already reads as that
    // value, or a mouse button is held on the box itself (not its children).
    void updateIncDecBox();

    // The step of the buttons: the range's interval of a float parameter kept
    // in its own units, 0 for anything else.
    static float stepOf (const juce::AudioProcessorParameter* parameter) noexcept;

    // What a typed text stores, from the parameter's reading of it: a text
    // that reads as no finite number enters 0, like one with no number at all;
    // whole-number boxes take the floor.
    static float enteredValue (float parsed, bool wholeNumbers) noexcept;

    // A value as the label shows it between edits: the default stream form
    // (4, 0.125, 44100).
    static juce::String decimalText (float value);

    SectionLabel nameLabel { "Parameter", juce::Justification::centred };
    EditableLabel valueLabel;
    ResizableImageButton minusButton, plusButton;

protected:
    ParameterValueBox (MorvixMixerProcessor& processor, ParameterGetter getter, bool wholeNumbers);

    // The value a click on one of the box's step buttons stores; none for
    // another button.
    virtual std::optional<float> valueAfterClick (const juce::Button& button, float value, float step) const = 0;

    // Called once, with the first parameter the getter yields.
    virtual void parameterIdentified (NonNormalisedParameterFloat&) {}

    // The step of the current parameter (0 without one).
    float currentStep() const noexcept;

    bool isLargeGui() const;

    // The same image for every state, no overlay, the button not resized to it.
    static void setButtonImage (juce::ImageButton& button, const juce::Image& image);

    MorvixMixerProcessor& processor;
    SkinImages::Pair labelImage;

private:
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;
    void textEntered();
    void identify();
    void store (NonNormalisedParameterFloat& parameter, float value);

    ParameterGetter parameterGetter;
    ParameterSlot currentParameter;
    const bool wholeNumbers;
    bool identified = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterValueBox)
};

} // namespace lm

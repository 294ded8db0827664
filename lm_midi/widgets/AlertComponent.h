#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ResizableImageButton.h"
#include "SectionLabel.h"

#include <functional>

namespace lm
{

class MorvixMixerProcessor;

// The product's own prompt: laid over an area of the editor by its owner, it
// dims that area and shows a dark box with a title, a message, an optional
// text field and a confirm and a cancel button; an answer calls the owner's
// callback and hides the prompt.
//
// So far it holds its parts, paints its box and answers by button; keyboard
// answers and the exact layout follow with the preset bars.
class AlertComponent : public juce::Component,
                       public juce::Button::Listener,
                       public juce::KeyListener
{
public:
    AlertComponent (MorvixMixerProcessor& processor,
                    std::function<void (AlertComponent*)> onClose,
                    const juce::String& title, const juce::String& message,
                    bool withTextField, const juce::String& initialText,
                    const juce::String& confirmText, const juce::String& cancelText);
    ~AlertComponent() override;

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;

    // Shows the text in the field, caret at its end, and reports it until the
    // next confirm.
    void setEnteredText (const juce::String& text);

    bool confirmed = false;
    juce::String enteredText;

private:
    void answer (bool confirm);

    MorvixMixerProcessor& processor;
    std::function<void (AlertComponent*)> onClose;
    bool withTextField;
    juce::String title;
    SectionLabel messageLabel;
    juce::TextEditor textField;
    ResizableImageButton confirmButton, cancelButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlertComponent)
};

} // namespace lm

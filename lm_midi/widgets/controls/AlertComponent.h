#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ResizableImageButton.h"
#include "SectionLabel.h"
#include "../look/SkinImages.h"

#include <functional>

namespace lm
{

class MorvixMixerProcessor;

// The product's own prompt: laid over an area of the editor by its owner, it
// dims that area and shows a dark box with a title, a message, an optional
// one-line text field and a confirm and a cancel button. The user answers with
// a button, Return or Escape; the prompt stores the answer, hides itself and
// calls the owner's callback.
//
// The owner shows it by setting its bounds to the area it covers, bringing it
// to the front, making it visible and giving it the keyboard focus. No key
// pressed while the prompt has the focus reaches the editor or the host.
// Message thread only.
class AlertComponent : public juce::Component,
                       public juce::Button::Listener,
                       public juce::KeyListener
{
public:
    // An empty confirm or cancel text leaves that button out. The callback is
    // called with the prompt after every answer; an empty one is never called.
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

    // Return and Escape without shift, ctrl, alt or command answer; every
    // other key (typing goes to the text field first) is swallowed.
    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed;

    // Shows the text in the field, caret at its end, nothing selected, and
    // reports it until the next confirm.
    void setEnteredText (const juce::String& text);

    const juce::String& getTitle() const noexcept { return title; }

    // Answers as Escape would, when the prompt is open (the window closing).
    void cancelIfOpen();

    // The last answer: true for confirm. Written before the callback runs.
    bool confirmed = false;

    // What the prompt reports: the field's text at the last confirm, or the
    // text last given by the constructor or setEnteredText. A cancel leaves it.
    juce::String enteredText;

    SectionLabel messageLabel;
    juce::TextEditor textField;
    ResizableImageButton confirmButton, cancelButton;

private:
    void answer (bool confirm);

    MorvixMixerProcessor& processor;
    std::function<void (AlertComponent*)> onClose;
    bool withTextField;
    juce::String title;
    SkinImages::Pair dialogBackgroundImage, meshButtonImage, textBoxImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlertComponent)
};

} // namespace lm

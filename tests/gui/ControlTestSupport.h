#pragma once

// Helpers of the control tests: synchronous clicks and the sources the
// controls follow.
#include "GuiTestSupport.h"

#include <gtest/gtest.h>

namespace control_test
{

// A click delivered at once, as the framework delivers triggerClick's posted
// message (a disabled button ignores it). Pumping the message loop instead
// would also run the controls' poll timers, which the click tables must
// control themselves.
inline void clickNow (juce::Button& button)
{
    constexpr int frameworkClickMessage = 0x2f3f4f99;
    static_cast<juce::Component&> (button).handleCommandMessage (frameworkClickMessage);
}

// Types into a value label and commits, as pressing return does.
inline void typeInto (juce::Label& label, const juce::String& text)
{
    label.showEditor();
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr) << "a click makes the value editable";
    editor->setText (text, true);
    label.hideEditor (false);
}

inline lm::MultiMidiSamplerSource& combinedOf (lm::MorvixMixerProcessor& processor)
{
    return *processor.midiProcessor->combinedSource;
}

inline lm::MidiSamplerSource& padOf (lm::MorvixMixerProcessor& processor, int pad)
{
    return *combinedOf (processor).padBank.getPad (pad);
}

inline bool isOn (const std::shared_ptr<lm::AudioParameterBoolChangeBroadcaster>& parameter)
{
    return parameter->getValue() >= 0.5f;
}

inline void setOn (const std::shared_ptr<lm::AudioParameterBoolChangeBroadcaster>& parameter, bool on)
{
    parameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
}

// Counts the change messages a broadcaster delivers.
struct ChangeCounter : public juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }

    juce::ChangeBroadcaster& broadcaster;
    int calls = 0;
};

// The image drawn stretched onto an area of the given size, as the toggle
// buttons draw their skins.
inline juce::Image stretched (const juce::Image& image, int width, int height)
{
    juce::Image result (juce::Image::ARGB, width, height, true);
    juce::Graphics g (result);
    g.drawImageTransformed (image, juce::AffineTransform::scale ((float) width / (float) image.getWidth(),
                                                                 (float) height / (float) image.getHeight()));
    return result;
}

inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    return gui_support::samePixels (a, b, 2);
}

} // namespace control_test

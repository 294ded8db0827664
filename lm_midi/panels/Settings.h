#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lm
{

class MorvixMixerProcessor;

// The settings dialog, drawn inside the editor over the area right of the
// browser; the editor shows it from its header, its close button hides it.
//
// So far it is the dialog's frame: the dimmed area, the box and the close
// button. The rows (tempo and sample-rate overrides, channel sum, the internal
// sound of builds with an audio output, velocity mode, preset folders) follow.
class Settings : public juce::Component,
                 public juce::Button::Listener
{
public:
    explicit Settings (MorvixMixerProcessor& processor);
    ~Settings() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    juce::Rectangle<int> boxBounds;

private:
    MorvixMixerProcessor& processor;
    std::unique_ptr<juce::DrawableButton> closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Settings)
};

} // namespace lm

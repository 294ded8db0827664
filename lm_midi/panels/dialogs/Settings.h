#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "SettingsComponents.h"

namespace lm
{

class MorvixMixerProcessor;

// The settings dialog, drawn inside the editor over the area right of the
// browser: the dimmed area, a box titled "SETTINGS" with a close button, and
// the rows (SettingsComponents) in a viewport that scrolls them vertically
// between the title band and the bottom band. The editor shows it from its
// header; the close button hides it. Clicks on the dimmed area stop here.
// Message thread only.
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

    SettingsComponents rows;
    juce::Viewport viewport;

private:
    MorvixMixerProcessor& processor;
    std::unique_ptr<juce::DrawableButton> closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Settings)
};

} // namespace lm

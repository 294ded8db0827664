#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "PresetPanel.h"

#include <memory>

namespace lm
{

class MorvixMixerProcessor;

// The BINDINGS tab of the property panel: the binding preset bar and the
// shift of every pad's binding.
//
// So far it holds and places the binding preset bar; the shift box follows.
class BindingUtilityPanel : public juce::Component,
                            private juce::Timer
{
public:
    explicit BindingUtilityPanel (MorvixMixerProcessor& processor);
    ~BindingUtilityPanel() override;

    void resized() override;

    std::unique_ptr<PresetPanel> presetBar;

private:
    void timerCallback() override;

    MorvixMixerProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BindingUtilityPanel)
};

} // namespace lm

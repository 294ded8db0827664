#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "../widgets/ResizableImageButton.h"

#include <memory>

namespace lm
{

class MorvixMixerProcessor;
class MPresetManager;
class AlertComponent;

// A preset bar: "NEW", "SAVE", "SAVE AS", "RELOAD" and the preset list of one
// preset manager, with its save-as and overwrite prompts (which the editor
// adds to itself and places). The header holds the bar of the plug-in
// presets, the bindings tab one of the binding presets.
//
// So far it lays out its buttons and shows the preset name the managed state
// holds; the actions and the list follow.
class PresetPanel : public juce::Component,
                    public juce::Button::Listener,
                    public juce::ComboBox::Listener,
                    private juce::Timer
{
public:
    PresetPanel (MorvixMixerProcessor& processor, std::shared_ptr<MPresetManager> manager);
    ~PresetPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    std::shared_ptr<MPresetManager> manager;
    std::shared_ptr<AlertComponent> saveAsPrompt, overwritePrompt;

    ResizableImageButton newButton, saveButton, saveAsButton, manageButton, reloadButton;
    juce::ComboBox presetComboBox;

private:
    void timerCallback() override;

    MorvixMixerProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetPanel)
};

} // namespace lm

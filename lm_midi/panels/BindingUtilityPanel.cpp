/*
 * Holds the binding preset bar, built on the processor's mapping preset manager, and places it at
 * fixed bounds that depend only on whether the GUI is large.
 */
#include "../lm_midi.h"

namespace lm
{

BindingUtilityPanel::BindingUtilityPanel (MorvixMixerProcessor& processorToUse)
    : processor (processorToUse)
{
    presetBar = std::make_unique<PresetPanel> (processor, processor.presetManager->mappingPresetManager);
    addAndMakeVisible (*presetBar);
}

BindingUtilityPanel::~BindingUtilityPanel() = default;

void BindingUtilityPanel::resized()
{
    const auto large = GuiSize::isLarge (processor);
    presetBar->setBounds (large ? 20 : 16, large ? 10 : 8, large ? 630 : 506, large ? 50 : 40);
}

void BindingUtilityPanel::timerCallback()
{
}

} // namespace lm

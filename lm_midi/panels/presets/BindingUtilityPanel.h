#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "../../widgets/controls/ParameterIncDecSkipBox.h"
#include "../../widgets/look/SkinImages.h"
#include "PresetPanel.h"

#include <memory>

namespace lm
{

class MorvixMixerProcessor;

// The BINDINGS tab of the property panel (combined mode): the binding preset
// bar, and "Shift Pads", which moves the trigger note of every mapping slot.
//
// The box edits the combined source's TransposePadBinding parameter, a
// one-shot nudge: every 30 ms the panel adds any non-zero value to every
// slot's trigger, marks the pads with slots for a rebuild, reloads the
// combined player (out of play meanwhile, so no block plays the new triggers
// with the old layout) and sets the parameter back to 0. Triggers may leave
// 0..127 (such a slot answers no note until a later shift brings it back);
// the sum saturates at the int limits, as a stored mapping may hold any int.
//
// Message thread only; the mapping is changed under the state lock.
class BindingUtilityPanel : public juce::Component,
                            private juce::Timer
{
public:
    explicit BindingUtilityPanel (MorvixMixerProcessor& processor);
    ~BindingUtilityPanel() override;

    void resized() override;

    // Applies a pending nudge at once (what the timer does).
    void applyPendingShift();

    // A trigger moved by a whole number of semitones, held within the int range.
    static int shiftedTrigger (int trigger, int semitones) noexcept;

    std::unique_ptr<PresetPanel> presetBar;
    std::unique_ptr<ParameterIncDecSkipBox> shiftPadsBox;

    static constexpr int pollMs = 30;

private:
    void timerCallback() override;

    MorvixMixerProcessor& processor;
    SkinImages::Pair meshButtonImage, comboBoxImage, stepButtonImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BindingUtilityPanel)
};

} // namespace lm

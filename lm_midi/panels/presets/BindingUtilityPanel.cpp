/*
 * Hosts the mapping-preset bar and the Shift Pads box in the bindings tab. The box writes the
 * combined source's TransposePadBinding parameter. The 30 ms timer calls applyPendingShift, which
 * turns a non-zero value into a shift of every mapping slot's trigger, under the state lock and
 * with the players out of play. It then reloads the combined player and publishes the new lookup,
 * and afterwards tells listeners and clears the parameter.
 */
#include "../../lm_midi.h"

#include <limits>

namespace lm
{

BindingUtilityPanel::BindingUtilityPanel (MorvixMixerProcessor& processorToUse)
    : processor (processorToUse),
      meshButtonImage (SkinImages::getPair (SkinRole::meshButton)),
      comboBoxImage (SkinImages::getPair (SkinRole::comboBox)),
      stepButtonImage (SkinImages::getPair (SkinRole::stepButton))
{
    presetBar = std::make_unique<PresetPanel> (processor, processor.presetManager->mappingPresetManager);

    // The box edits whatever parameter this callback puts into its slot: here the combined
    // source's nudge.
    shiftPadsBox = std::make_unique<ParameterIncDecSkipBox> (processor, [this] (ParameterValueBox::ParameterSlot& slot)
    {
        slot = processor.midiProcessor->combinedSource->TransposePadBinding;
    });

    // The nudge always reads 0 between shifts: the box shows its heading with
    // the buttons right under it.
    shiftPadsBox->valueLabel.setVisible (false);

    addAndMakeVisible (*presetBar);
    addAndMakeVisible (*shiftPadsBox);
    startTimer (pollMs);
}

BindingUtilityPanel::~BindingUtilityPanel()
{
    stopTimer();
}

void BindingUtilityPanel::resized()
{
    const auto large = GuiSize::isLarge (processor);
    // Five mesh-button widths plus the combo box, matching the preset bar's own layout.
    const auto barWidth = 5 * meshButtonImage.forSize (large).getWidth() + comboBoxImage.forSize (large).getWidth();
    const auto barHeight = large ? 50 : 35;

    presetBar->setBounds (large ? 102 : 81, 20, barWidth, barHeight);
    shiftPadsBox->setBounds (large ? 50 : 34,
                             (int) (barHeight + (large ? 30.0 : 24.097633)),
                             4 * stepButtonImage.forSize (large).getWidth(),
                             large ? 100 : 90);
}

int BindingUtilityPanel::shiftedTrigger (int trigger, int semitones) noexcept
{
    // The sum is taken in 64 bits and clamped: a trigger of INT_MAX shifted by 5 stays INT_MAX.
    const auto sum = (juce::int64) trigger + (juce::int64) semitones;
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(), sum);
}

void BindingUtilityPanel::timerCallback()
{
    applyPendingShift();
}

void BindingUtilityPanel::applyPendingShift()
{
    auto& engine = *processor.midiProcessor;
    auto& combined = *engine.combinedSource;
    const auto& nudge = combined.TransposePadBinding;

    // The parameter's value is an atomic: the poll needs no lock.
    if (nudge == nullptr || nudge->getValue() == 0.0f)
        return;

    // Toward zero: a fraction moves nothing, but the nudge is still spent.
    const auto semitones = (int) nudge->getValue();

    {
        const juce::ScopedLock stateGuard (processor.getStateLock());
        // Both guards last until the block ends, so the reload and the publish happen before any
        // block plays again.
        const MidiProcessor::OutOfPlay outOfPlay (engine);

        // Slot i and pad i share an index; a slot with no pad only has its trigger moved.
        for (int i = 0; i < combined.mapping.size(); ++i)
        {
            auto& slot = combined.mapping.slots.getReference (i);
            slot.midiTrigger = shiftedTrigger (slot.midiTrigger, semitones);

            if (auto* pad = combined.padBank.getPad (i))
                pad->needsSliceUpdate = true;
        }

        // The reload picks up the pads marked for a slice rebuild.
        engine.reloadPlayer (*engine.combinedSampler);

        // The moved triggers reach the blocks with the layout rebuilt for them.
        combined.publishPlaybackLookup();
    }

    // Listeners are told after the lock is released. Clearing the nudge last stops the poll from
    // applying the same shift again; a fractional nudge that moved nothing is cleared too.
    engine.sendChangeMessage();
    nudge->setValue (0.0f);
}

} // namespace lm

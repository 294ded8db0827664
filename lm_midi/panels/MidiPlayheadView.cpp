/*
 * An empty, see-through view: paint draws nothing, the timer callback does nothing, and mouse
 * clicks pass through it.
 */
#include "../lm_midi.h"

namespace lm
{

MidiPlayheadView::MidiPlayheadView (MorvixMixerProcessor& processorToUse)
    : processor (processorToUse)
{
    setInterceptsMouseClicks (false, false);
}

MidiPlayheadView::~MidiPlayheadView() = default;

void MidiPlayheadView::paint (juce::Graphics&)
{
}

void MidiPlayheadView::timerCallback()
{
}

} // namespace lm

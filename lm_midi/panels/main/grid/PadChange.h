#pragma once

#include <juce_core/juce_core.h>

#include "../../../engine/processors/MidiProcessor.h"
#include "../../../engine/processors/MorvixMixerProcessor.h"

namespace lm
{
namespace pad_grid
{

// A change of what the players play: under the state lock, with both
// players out of play until the reloads at its end have handed the new
// clips over.
class PadChange
{
public:
    explicit PadChange (MorvixMixerProcessor& processor)
        : stateGuard (processor.getStateLock()),
          outOfPlay (*processor.midiProcessor)
    {
    }

private:
    const juce::ScopedLock stateGuard;
    const MidiProcessor::OutOfPlay outOfPlay;
};

} // namespace pad_grid
} // namespace lm

#include "../../lm_midi.h"

namespace lm
{

CustomTabbedComponent::CustomTabbedComponent (MorvixMixerProcessor& processorToUse)
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop),
      processor (processorToUse)
{
}

CustomTabbedComponent::~CustomTabbedComponent() = default;

void CustomTabbedComponent::currentTabChanged (int newCurrentTabIndex, const juce::String&)
{
    // The indices are plain ints of the stored state, which a host may be
    // restoring on a thread of its own.
    const juce::ScopedLock stateGuard (processor.getStateLock());
    auto& combined = *processor.midiProcessor->combinedSource;

    if (combined.isCombinedMode.load())
        combined.globalTabIndex = newCurrentTabIndex;
    else
        combined.editTabIndex = newCurrentTabIndex;
}

} // namespace lm

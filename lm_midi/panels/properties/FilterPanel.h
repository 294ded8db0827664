#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "../../widgets/controls/MidiChannelFilter.h"
#include "../../widgets/controls/MidiTrackFilter.h"

#include <memory>

namespace lm
{

class MorvixMixerProcessor;

// The FILTER tab: the track filter and, beside it, the channel filter. Both
// follow the current source by themselves.
class FilterPanel : public juce::Component
{
public:
    explicit FilterPanel (MorvixMixerProcessor& processor);
    ~FilterPanel() override;

    void resized() override;

    std::unique_ptr<MidiTrackFilter> trackFilter;
    std::unique_ptr<MidiChannelFilter> channelFilter;

private:
    MorvixMixerProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterPanel)
};

} // namespace lm

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lm
{

class MorvixMixerProcessor;

// The playhead laid over the piano roll, and the capture notice.
//
// So far it is an empty, see-through view in its place; drawing follows.
class MidiPlayheadView : public juce::Component,
                         private juce::Timer
{
public:
    explicit MidiPlayheadView (MorvixMixerProcessor& processor);
    ~MidiPlayheadView() override;

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    MorvixMixerProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiPlayheadView)
};

} // namespace lm

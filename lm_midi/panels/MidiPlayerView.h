#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lm
{

class MorvixMixerProcessor;

// The piano roll under a three-row page of the pad grid: the notes of the
// slice the active player plays.
//
// So far it draws its background; the notes follow. copyCount is the refresh
// burst the editor restarts at every engine change.
class MidiPlayerView : public juce::Component,
                       private juce::Timer
{
public:
    explicit MidiPlayerView (MorvixMixerProcessor& processor);
    ~MidiPlayerView() override;

    void paint (juce::Graphics&) override;

    int copyCount = 0;

private:
    void timerCallback() override;

    MorvixMixerProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiPlayerView)
};

} // namespace lm

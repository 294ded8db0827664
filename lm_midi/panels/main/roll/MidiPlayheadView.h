#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lm
{

class MorvixMixerProcessor;

// The playhead laid over the piano roll: a thin bar at the active player's
// position in its slice that moves smoothly (at most 0.8 of the width a second
// forward; backward jumps and positions out of range are taken at once).
// While capture is armed it shows a hint: start the host, or, while the host
// plays, a red tint and which MIDI is being recorded.
//
// Message thread only; it reads only the engine's atomics.
class MidiPlayheadView : public juce::Component,
                         private juce::Timer
{
public:
    explicit MidiPlayheadView (MorvixMixerProcessor& processor);
    ~MidiPlayheadView() override;

    void paint (juce::Graphics&) override;

    // One step of the 10 ms timer: the shown position follows the player's.
    void followPlayer();

    // The position shown after a tick of elapsedMs: forward by at most
    // maxAdvancePerMs a millisecond towards the target; backward, and from or
    // to a position outside [0, 1), straight to the target.
    static double smoothedProgress (double shown, double target, double elapsedMs) noexcept;

    // What the view writes while capture is armed.
    juce::String getCaptureText() const;

    static juce::Typeface::Ptr getCustomTypeface();

    static constexpr double maxAdvancePerMs = 0.0008;
    static constexpr juce::uint32 hintColour = 0xff85b4e1;

    MorvixMixerProcessor& processor;
    double shownProgress = 0.0;
    juce::uint32 lastTickMs = 0;

    // The millisecond counter; tests replace it.
    std::function<juce::uint32()> millisecondCounter = [] { return juce::Time::getMillisecondCounter(); };

private:
    void timerCallback() override;
    bool isRecording() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiPlayheadView)
};

} // namespace lm

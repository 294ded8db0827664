/*
 * Draws the playhead bar and the capture hint over the piano roll. A 10 ms timer calls
 * followPlayer, which reads the active player's progress through the player view's rule. It times
 * each tick with the injectable counter, eases the shown position with smoothedProgress and
 * repaints. The constructor starts at the player's current position, held to [0, 1]. paint reads
 * the grab-MIDI atomics to choose the tint and the text.
 */
#include "../../../lm_midi.h"

namespace lm
{

MidiPlayheadView::MidiPlayheadView (MorvixMixerProcessor& processorToUse)
    : processor (processorToUse)
{
    // A click here takes no part in the grid behind: were it let through, its
    // release would flush both players and drop the copied pad.
    setInterceptsMouseClicks (true, false);
    auto& player = MidiPlayerView::applyActivePlayerRule (*processor.midiProcessor);
    shownProgress = juce::jlimit (0.0, 1.0, player.getTransportView().progress);
    startTimer (10);
}

MidiPlayheadView::~MidiPlayheadView() = default;

juce::Typeface::Ptr MidiPlayheadView::getCustomTypeface()
{
    return DisplayTypeface::get();
}

bool MidiPlayheadView::isRecording() const
{
    return processor.grabMidi.armed.load() && processor.grabMidi.isHostPlaying();
}

void MidiPlayheadView::timerCallback()
{
    followPlayer();
}

void MidiPlayheadView::followPlayer()
{
    const auto target = MidiPlayerView::applyActivePlayerRule (*processor.midiProcessor).getTransportView().progress;

    // Unsigned subtraction gives the right gap even when the 32-bit counter wraps. On the first
    // tick lastTickMs is 0, so the gap is large and the bar goes straight to the target.
    const auto now = millisecondCounter != nullptr ? millisecondCounter() : 0u;
    const auto elapsed = (double) (now - lastTickMs);
    lastTickMs = now;

    // Nothing moved and nothing is being recorded: no repaint.
    if (! isRecording() && target >= 0.0 && target < 1.0 && shownProgress == target)
        return;

    // A target outside [0, 1) always takes this path, so such positions are applied on the tick
    // they appear.
    shownProgress = smoothedProgress (shownProgress, target, elapsed);
    repaint();
}

double MidiPlayheadView::smoothedProgress (double shown, double target, double elapsedMs) noexcept
{
    const auto inRange = [] (double p) { return p >= 0.0 && p < 1.0; };

    // Example: shown 0.2, target 0.5 and 10 ms give 0.208. After 500 ms the candidate of 0.6
    // passes the target, so 0.5 is returned.
    if (inRange (shown) && inRange (target) && shown < target)
    {
        const auto candidate = shown + elapsedMs * maxAdvancePerMs;

        if (candidate <= target)
            return candidate;
    }

    return target;
}

juce::String MidiPlayheadView::getCaptureText() const
{
    if (isRecording())
        return juce::String ("recording ") + (processor.grabMidi.captureInput.load() ? "incoming" : "outgoing") + " MIDI...";

    return "Play MIDI while your DAW's playhead is running.";
}

void MidiPlayheadView::paint (juce::Graphics& g)
{
    const auto width = getWidth(), height = getHeight();
    const auto recording = isRecording();

    if (recording)
        g.fillAll (juce::Colours::red.withAlpha ((juce::uint8) 0x1a));

    if (processor.grabMidi.armed.load())
    {
        // The font is at most 12 px and shrinks to 0.8 of the view's height in a short view.
        g.setFont (juce::Font (getCustomTypeface()).withHeight (juce::jmin (12.0f, 0.8f * (float) height)));
        g.setColour (recording ? juce::Colours::white.withAlpha ((juce::uint8) 0x4c) : juce::Colour (hintColour));
        g.drawFittedText (getCaptureText(), 0, 0, width, height, juce::Justification::centred, 1);
    }

    // The bar is 2 px wide at width × progress; it is clipped to the view's bounds.
    if (shownProgress >= 0.0 && shownProgress <= 1.0)
    {
        g.reduceClipRegion (getLocalBounds());
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
        g.fillRect (juce::Rectangle<float> ((float) (width * shownProgress), 0.0f, 2.0f, (float) height));
    }
}

} // namespace lm

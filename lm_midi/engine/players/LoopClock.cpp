#include "../../lm_midi.h"

#include <cmath>

namespace lm
{

void LoopClock::sync (double samplesPerBeatNow, double sliceStartNow, double sliceEndNow, double positionNow) noexcept
{
    if (samplesPerBeat == samplesPerBeatNow && sliceStart == sliceStartNow && sliceEnd == sliceEndNow)
        return;

    const auto length = sliceEndNow - sliceStartNow;
    auto newAnchorSample = (double) elapsed;
    auto newAnchorBeats = wrap (positionNow - sliceStartNow, length);

    if (samplesPerBeat > 0.0 && sliceLength() > 0.0)
    {
        newAnchorSample -= 0.5;
        const auto reached = wrap (loopBeatsAt (newAnchorSample), sliceLength());

        // In another slice the loop goes on from the same beat of the clip.
        newAnchorBeats = sliceStart == sliceStartNow && sliceEnd == sliceEndNow
                           ? reached
                           : wrap (sliceStart + reached - sliceStartNow, length);
    }

    anchorSample = newAnchorSample;
    anchorBeats = newAnchorBeats;
    samplesPerBeat = samplesPerBeatNow;
    sliceStart = sliceStartNow;
    sliceEnd = sliceEndNow;
}

double LoopClock::position() const noexcept
{
    return sliceStart + wrap (loopBeatsAt ((double) elapsed), sliceLength());
}

LoopClock::Window LoopClock::windowOf (int length) const noexcept
{
    // Rounding puts on the window's samples the loop beats from half a
    // sample before its first to half a sample before its end; a quarter of
    // a sample more on either side keeps every such beat in, whatever the
    // arithmetic's last bits do. The notes looked at decide nothing beyond
    // that: each message goes where its own sample lies.
    const auto margin = 0.25 / samplesPerBeat;
    const auto from = (double) elapsed;
    const auto lowest = juce::jmax (anchorBeats, loopBeatsAt (from - 0.5)) - margin;
    const auto highest = loopBeatsAt (from + length - 0.5) + margin;
    const auto loopLength = sliceLength();
    const auto loop = juce::jmax (0.0, std::floor (lowest / loopLength));

    Window window;
    window.firstLoopBeats = loop * loopLength;
    window.wrappedLoopBeats = (loop + 1.0) * loopLength;
    window.isAnchorsLoop = loop == 0.0;
    window.start = sliceStart + juce::jlimit (0.0, loopLength, lowest - window.firstLoopBeats);
    window.end = sliceStart + (highest - window.firstLoopBeats);
    return window;
}

double LoopClock::sampleOf (double loopBeats) const noexcept
{
    return anchorSample + samplesPerBeat * (loopBeats - anchorBeats);
}

double LoopClock::loopBeatsAt (double sample) const noexcept
{
    return anchorBeats + (sample - anchorSample) / samplesPerBeat;
}

double LoopClock::wrap (double offset, double length) noexcept
{
    const auto wrapped = std::fmod (std::fmod (offset, length) + length, length);
    return std::isfinite (wrapped) ? wrapped : 0.0;
}

} // namespace lm

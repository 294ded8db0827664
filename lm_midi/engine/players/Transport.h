#pragma once

#include <juce_core/juce_core.h>

#include "LoopClock.h"

#include <cmath>

namespace lm
{

// A player's playback position and the slice it loops, in beats on the loaded
// clip's time line. The transport always loops: the position wraps inside
// [sliceStart, sliceEnd). The pair (-1, -1) is the no-slice marker. Where the
// loop is in samples is the clock's to say (see LoopClock).
class Transport
{
public:
    // True when the slice has a length to play; the no-slice marker, and a slice
    // whose end is not after its start, have none.
    bool hasPlayableSlice() const noexcept
    {
        return std::isfinite (sliceStart) && std::isfinite (sliceEnd) && sliceEnd > sliceStart;
    }

    double sliceLength() const noexcept { return sliceEnd - sliceStart; }

    void stop() noexcept
    {
        playing = false;
        position = sliceStart;
        clock.reset();
    }

    // Starts the slice from its start, anchoring the clock where the next
    // window starts.
    void restart() noexcept
    {
        stop();
        playing = true;
    }

    // The clock takes on the time base and the slice of the window about to render.
    void syncClock (double samplesPerBeat) noexcept
    {
        clock.sync (samplesPerBeat, sliceStart, sliceEnd, position);
    }

    // Moves the position on by the given samples and wraps it into the slice.
    void advance (juce::int64 samples, double samplesPerBeat) noexcept
    {
        if (! hasPlayableSlice() || ! std::isfinite (samplesPerBeat) || ! (samplesPerBeat > 0.0))
        {
            position = std::isfinite (sliceStart) ? sliceStart : 0.0;
            clock.reset();
            return;
        }

        syncClock (samplesPerBeat);
        clock.advance (samples);
        position = clock.position();
    }

    double position = 0.0;
    double sliceStart = 0.0;
    double sliceEnd = 0.0;
    bool playing = false;
    LoopClock clock;
};

} // namespace lm

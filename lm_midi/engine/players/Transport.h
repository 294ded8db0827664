#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace lm
{

// A player's playback position and the slice it loops, in beats on the loaded
// clip's time line. The transport always loops: the position wraps inside
// [sliceStart, sliceEnd). The pair (-1, -1) is the no-slice marker.
class Transport
{
public:
    // True when the slice has a length to play; the no-slice marker, and a slice
    // whose end is not after its start, have none.
    bool hasPlayableSlice() const noexcept
    {
        return std::isfinite (sliceStart) && std::isfinite (sliceEnd) && sliceEnd > sliceStart;
    }

    void stop() noexcept
    {
        playing = false;
        position = sliceStart;
    }

    void restart() noexcept
    {
        stop();
        playing = true;
    }

    // Moves the position on and wraps it into the slice. Kept in double
    // precision all the way: rounding the offset to float every block makes a
    // held loop drift off the host's sample grid.
    void advanceAndWrap (double beats) noexcept
    {
        position += beats;

        if (! hasPlayableSlice() || ! std::isfinite (position))
        {
            position = std::isfinite (sliceStart) ? sliceStart : 0.0;
            return;
        }

        const auto length = sliceEnd - sliceStart;
        const auto offset = std::fmod (std::fmod (position - sliceStart, length) + length, length);
        position = sliceStart + offset;
    }

    double position = 0.0;
    double sliceStart = 0.0;
    double sliceEnd = 0.0;
    bool playing = false;
};

} // namespace lm

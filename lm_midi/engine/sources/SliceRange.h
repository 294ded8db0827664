#pragma once

namespace lm
{

// A slice as a beat range of a source's MIDI. The pair (-1, -1) means that a
// note chooses no slice, and every caller treats it as nothing to play.
struct SliceRange
{
    double start = -1.0;
    double end = -1.0;

    bool isNone() const noexcept    { return start == -1.0 && end == -1.0; }
    double getLength() const noexcept { return isNone() ? 0.0 : end - start; }

    static SliceRange none() noexcept { return {}; }
};

} // namespace lm

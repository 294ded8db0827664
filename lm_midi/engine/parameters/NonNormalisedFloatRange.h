#pragma once

// The range of a float parameter kept in its own units. The parameter never
// snaps to the interval: it is only the step of the editor's +/- buttons.
struct NonNormalisedFloatRange
{
    float start = 0.0f;
    float end = 1.0f;    // the first value that wraps, for a wrapping parameter
    float interval = 1.0f;
};

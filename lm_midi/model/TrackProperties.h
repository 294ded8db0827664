#pragma once

#include <juce_core/juce_core.h>

namespace lm
{

// One entry of a clip's track list: only tracks that hold notes get one.
struct TrackProperties
{
    int index = 0;
    juce::String name;
};

} // namespace lm

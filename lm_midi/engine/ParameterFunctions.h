#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace lm
{

// The text conversions of the float parameters.
class ParameterFunctions
{
public:
    // A value and a maximum length (0 or less: no limit). Rounds to 1e-8 first,
    // so float noise below that never shows as long digit runs.
    static const std::function<juce::String (float, int)> stringFromFloatValue;

    // The number at the start of the text, 0 when there is none.
    static const std::function<float (const juce::String&)> floatValueFromString;
};

} // namespace lm

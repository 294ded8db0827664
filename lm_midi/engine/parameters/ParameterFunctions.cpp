#include "../../lm_midi.h"

#include <cmath>
#include <sstream>

namespace lm
{

const std::function<juce::String (float, int)> ParameterFunctions::stringFromFloatValue =
    [] (float value, int maximumLength)
{
    const auto scale = (float) 100000000;
    const float rounded = std::roundf (value * scale) / scale;

    // The classic locale keeps the decimal point a point whatever the host has
    // made the global locale, so the text always reads back.
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream << rounded;

    juce::String text (stream.str());

    if (maximumLength >= 1)
        return text.substring (0, maximumLength);

    return text;
};

const std::function<float (const juce::String&)> ParameterFunctions::floatValueFromString =
    [] (const juce::String& text)
{
    return GuardedXml::toFloat (text.getDoubleValue());
};

} // namespace lm

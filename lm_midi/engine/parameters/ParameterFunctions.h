#pragma once

#include <juce_core/juce_core.h>

#include "../utilities/GuardedXml.h"

#include <functional>
#include <memory>

namespace lm
{

// The text conversions of the float parameters, and the few ways every part
// of the system reads and stores a parameter.
class ParameterFunctions
{
public:
    // An on/off parameter is on from 0.5 up; a missing one is off.
    template <typename Parameter>
    static bool isOn (const std::shared_ptr<Parameter>& parameter) noexcept
    {
        return parameter != nullptr && parameter->getValue() >= 0.5f;
    }

    // Stores the parameter's value as a double attribute; a missing parameter writes nothing.
    template <typename Parameter>
    static void writeValue (juce::XmlElement& element, const std::shared_ptr<Parameter>& parameter, const char* attribute)
    {
        if (parameter != nullptr)
            element.setAttribute (juce::Identifier (attribute), (double) parameter->getValue());
    }

    // Reads the attribute through the guarded reader; missing gives the parameter's default.
    template <typename Parameter>
    static void readValue (const juce::XmlElement& element, const std::shared_ptr<Parameter>& parameter, const char* attribute)
    {
        if (parameter != nullptr)
            parameter->setValue (GuardedXml::readFloat (element, juce::Identifier (attribute), parameter->getDefaultValue()));
    }

    // A value and a maximum length (0 or less: no limit). Rounds to 1e-8 first,
    // so float noise below that never shows as long digit runs.
    static const std::function<juce::String (float, int)> stringFromFloatValue;

    // The number at the start of the text, 0 when there is none.
    static const std::function<float (const juce::String&)> floatValueFromString;
};

} // namespace lm

/*
 * Holds a float parameter's raw value in an atomic and brings it into the current range only when
 * it is read, through applyRange. It clamps below the start and at or above the end, or wraps when
 * the parameter wraps. setValue stores the value unchanged, then valueChanged sends a change
 * message if it differs from the last one notified. Text goes both ways through
 * ParameterFunctions.
 */
#include "../../lm_midi.h"

#include <cmath>

static_assert (std::atomic<float>::is_always_lock_free,
               "the audio thread reads parameter values without locking");

NonNormalisedParameterFloat::NonNormalisedParameterFloat (const juce::String& identifier,
                                                          const juce::String& name,
                                                          const juce::String& label,
                                                          NonNormalisedFloatRange initialRange,
                                                          float initialDefault,
                                                          bool shouldWrap)
    : juce::AudioProcessorParameterWithID (juce::ParameterID { identifier, 1 },
                                           name,
                                           juce::AudioProcessorParameterWithIDAttributes().withLabel (label)),
      range (initialRange),
      lastNotifiedValue (applyRange (initialDefault, initialRange, shouldWrap, initialRange.start)),
      value (lastNotifiedValue),
      defaultValue (lastNotifiedValue),
      wrap (shouldWrap)
{
}

NonNormalisedParameterFloat::~NonNormalisedParameterFloat() = default;

float NonNormalisedParameterFloat::getValue() const
{
    // Applied at each read, so a moved end acts at once: a wrapping 0..12 range turns a stored 14
    // into 2.
    return applyRange (value.load(), range, wrap, defaultValue);
}

void NonNormalisedParameterFloat::setValue (float newValue)
{
    // Kept raw, so with a non-wrapping end of 12, setting 20 and then 30 notifies twice, though
    // both read as 12.
    value.store (newValue);
    valueChanged (newValue);
}

float NonNormalisedParameterFloat::getDefaultValue() const
{
    return defaultValue;
}

juce::String NonNormalisedParameterFloat::getName (int maximumStringLength) const
{
    if (maximumStringLength <= 0)
        return {};

    return name.substring (0, maximumStringLength);
}

juce::String NonNormalisedParameterFloat::getLabel() const
{
    return {};
}

juce::String NonNormalisedParameterFloat::getText (float v, int) const
{
    // Hosts ask for very short texts; a cut number would read as another value.
    return lm::ParameterFunctions::stringFromFloatValue (v, 100);
}

float NonNormalisedParameterFloat::getValueForText (const juce::String& text) const
{
    return lm::ParameterFunctions::floatValueFromString (text);
}

void NonNormalisedParameterFloat::valueChanged (float newValue)
{
    // A NaN never equals the last value, so it always notifies.
    if (! std::isnan (newValue) && newValue == lastNotifiedValue)
        return;

    lastNotifiedValue = newValue;
    sendChangeMessage();
}

float NonNormalisedParameterFloat::applyRange (float v, NonNormalisedFloatRange r, bool shouldWrap, float fallback) noexcept
{
    // Infinities come in from stored texts such as "inf" or "1e999"; like NaN
    // they carry no usable position, so they read as the default.
    if (! std::isfinite (v))
        return fallback;

    if (v <= r.start)
        return r.start;

    if (v < r.end)
        return v;

    if (! shouldWrap)
        return r.end;

    const double length = (double) r.end - (double) r.start;

    // A zero, negative or NaN length leaves nothing to wrap into.
    if (! (length > 0.0))
        return r.start;

    // Example: start 0, end 12, v 26 gives fmod(26, 12) = 2, then fmod(2 + 12, 12) = 2.
    const double offset = std::fmod (std::fmod ((double) v - (double) r.start, length) + length, length);
    return (float) ((double) r.start + (double) (float) offset);
}

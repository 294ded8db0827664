#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "NonNormalisedFloatRange.h"

#include <atomic>

// A float parameter kept in its own units (beats, semitones, hertz, ...), not
// normalised to 0..1. The raw value is stored as set and brought into the range
// only when read: below the start it clamps to the start; at or above the end
// it clamps to the end, or wraps round to the start for a wrapping parameter.
//
// Written on the message thread, read on the audio thread too: the raw value is
// one atomic float, so a reader sees a whole value without taking a lock.
class NonNormalisedParameterFloat : public juce::AudioProcessorParameterWithID,
                                    public juce::ChangeBroadcaster
{
public:
    NonNormalisedParameterFloat (const juce::String& identifier,
                                 const juce::String& name,
                                 const juce::String& label,
                                 NonNormalisedFloatRange range,
                                 float defaultValue,
                                 bool wrap);
    ~NonNormalisedParameterFloat() override;

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    juce::String getText (float value, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;

    // Sends a change message when the value differs from the one last notified.
    virtual void valueChanged (float newValue);

    // Its owner may move the end at run time (the bank and shift limits).
    NonNormalisedFloatRange range;

private:
    static float applyRange (float value, NonNormalisedFloatRange range, bool wrap, float fallback) noexcept;

    float lastNotifiedValue;
    std::atomic<float> value;
    float defaultValue;
    bool wrap;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NonNormalisedParameterFloat)
};

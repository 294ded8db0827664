/*
 * An on/off host parameter whose identifier carries version hint 1. The constructor only passes
 * identifier, name and default on to juce::AudioParameterBool.
 */
#include "AudioParameterBoolChangeBroadcaster.h"

namespace lm
{

AudioParameterBoolChangeBroadcaster::AudioParameterBoolChangeBroadcaster (const juce::String& identifier,
                                                                          const juce::String& name,
                                                                          bool defaultValue)
    : juce::AudioParameterBool (juce::ParameterID { identifier, 1 }, name, defaultValue)
{
}

AudioParameterBoolChangeBroadcaster::~AudioParameterBoolChangeBroadcaster() = default;

} // namespace lm

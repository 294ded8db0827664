#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace lm
{

// An on/off parameter that can also tell change listeners. Setting it does not
// broadcast by itself: a writer that wants listeners told calls sendChangeMessage.
class AudioParameterBoolChangeBroadcaster : public juce::AudioParameterBool,
                                            public juce::ChangeBroadcaster
{
public:
    AudioParameterBoolChangeBroadcaster (const juce::String& identifier,
                                         const juce::String& name,
                                         bool defaultValue);
    ~AudioParameterBoolChangeBroadcaster() override;

    // AudioParameterBool hides these, though every parameter offers them through
    // its public base; the groups, widgets and state readers set and read the
    // raw value directly. The calls still go to AudioParameterBool's versions.
    using juce::AudioProcessorParameter::getValue;
    using juce::AudioProcessorParameter::setValue;
    using juce::AudioProcessorParameter::getDefaultValue;

    // Widgets show the control enabled while this is true and leave the
    // parameter alone in their all-on and all-off actions while it is false.
    bool enabled = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioParameterBoolChangeBroadcaster)
};

} // namespace lm

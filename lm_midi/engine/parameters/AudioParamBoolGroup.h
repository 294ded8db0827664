#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "../../model/FilterSwitches.h"
#include "AudioParameterBoolChangeBroadcaster.h"

#include <memory>

namespace lm
{

// A numbered set of on/off parameters (the track and channel filters of a
// slice source). Any member's change message is passed on as the group's own.
// Members are shared: widgets and sources may keep one beyond the group's life.
class AudioParamBoolGroup : private juce::ChangeListener,
                            public juce::ChangeBroadcaster
{
public:
    using Parameters = juce::Array<std::shared_ptr<AudioParameterBoolChangeBroadcaster>>;

    // Members get the identifiers idPrefix + i and the names namePrefix + i.
    AudioParamBoolGroup (int numParameters, juce::String idPrefix, juce::String namePrefix, bool defaultValue);
    ~AudioParamBoolGroup() override;

    // Turns every member on; only the members that were off send a change message.
    void reset();

    // One attribute per member, named by its identifier; a null element is ignored.
    void applyStateToXml (juce::XmlElement* element) const;

    // Sets every member from its attribute, or its default when there is none,
    // without telling anybody; a null element is ignored.
    void applyStateFromXml (const juce::XmlElement* element);

    // The members' states as the note filters take them; a null member is off.
    FilterSwitches switches() const;

    Parameters parameters;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // The member an attribute of this name belongs to, or -1.
    int memberIndexOf (const juce::String& attributeName) const noexcept;

    int numParameters;
    juce::String idPrefix;
    juce::String namePrefix;
    bool defaultValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioParamBoolGroup)
};

} // namespace lm

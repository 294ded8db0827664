#include "../../lm_midi.h"

namespace lm
{

AudioParamBoolGroup::AudioParamBoolGroup (int count, juce::String identifierPrefix, juce::String displayPrefix, bool defaultOn)
    : numParameters (juce::jmax (0, count)),
      idPrefix (std::move (identifierPrefix)),
      namePrefix (std::move (displayPrefix)),
      defaultValue (defaultOn)
{
    // The members are new, so no change message of theirs can be on its way
    // while the group starts listening; a host may build the plug-in on a
    // thread of its own, which must never wait for the message thread.
    for (int i = 0; i < numParameters; ++i)
    {
        auto member = std::make_shared<AudioParameterBoolChangeBroadcaster> (idPrefix + juce::String (i),
                                                                             namePrefix + juce::String (i),
                                                                             defaultValue);
        member->addChangeListener (this);
        parameters.add (std::move (member));
    }
}

AudioParamBoolGroup::~AudioParamBoolGroup()
{
    // Members may outlive the group, so they must forget it first.
    for (auto& member : parameters)
        member->removeChangeListener (this);

    parameters.clear();
}

void AudioParamBoolGroup::changeListenerCallback (juce::ChangeBroadcaster*)
{
    sendChangeMessage();
}

void AudioParamBoolGroup::reset()
{
    for (auto& member : parameters)
    {
        if (member->get())
            continue;

        member->setValueNotifyingHost (1.0f);
        member->sendChangeMessage();
    }
}

void AudioParamBoolGroup::applyStateToXml (juce::XmlElement* element) const
{
    if (element == nullptr)
        return;

    for (auto& member : parameters)
        element->setAttribute (juce::Identifier (member->getParameterID()), (double) member->getValue());
}

void AudioParamBoolGroup::applyStateFromXml (const juce::XmlElement* element)
{
    if (element == nullptr)
        return;

    for (auto& member : parameters)
    {
        const juce::Identifier name (member->getParameterID());
        member->setValue (GuardedXml::readFloat (*element, name, member->getDefaultValue()));
    }
}

} // namespace lm

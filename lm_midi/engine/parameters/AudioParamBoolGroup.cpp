#include "../../lm_midi.h"

#include <vector>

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

FilterSwitches AudioParamBoolGroup::switches() const
{
    FilterSwitches result;

    for (const auto& member : parameters)
        result.add (member != nullptr && member->get());

    return result;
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

int AudioParamBoolGroup::memberIndexOf (const juce::String& attributeName) const noexcept
{
    if (! attributeName.startsWith (idPrefix))
        return -1;

    // Only the name a member writes counts: the prefix, then its index in
    // decimal without a sign or leading zeros.
    auto p = attributeName.getCharPointer() + idPrefix.length();

    if (p.isEmpty() || (*p == '0' && ! (p + 1).isEmpty()))
        return -1;

    int index = 0;

    for (; ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c < '0' || c > '9')
            return -1;

        index = index * 10 + (int) (c - '0');

        if (index >= numParameters)
            return -1;
    }

    return index;
}

void AudioParamBoolGroup::applyStateFromXml (const juce::XmlElement* element)
{
    if (element == nullptr)
        return;

    // One pass over the attributes finds every member's text (the first of a
    // name, as a lookup by name would). A lookup by name per member would
    // compare each member's name with the attributes before it; here each
    // attribute's name is looked at once (reaching the i-th attribute costs
    // only pointer steps).
    std::vector<int> attributeOf ((size_t) numParameters, -1);
    const auto count = element->getNumAttributes();

    for (int i = 0; i < count; ++i)
        if (const auto index = memberIndexOf (element->getAttributeName (i));
            index >= 0 && attributeOf[(size_t) index] < 0)
            attributeOf[(size_t) index] = i;

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto& member = *parameters.getReference (i);
        const auto attribute = i < numParameters ? attributeOf[(size_t) i] : -1;
        const auto defaultValue = member.getDefaultValue();

        member.setValue (attribute < 0 ? defaultValue
                                       : GuardedXml::floatFromText (element->getAttributeValue (attribute), defaultValue));
    }
}

} // namespace lm

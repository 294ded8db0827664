#include "StoredChunk.h"

namespace gui_support
{

StoredChunk::StoredChunk (const juce::MemoryBlock& chunk)
    : root (juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize()))
{
}

double StoredChunk::value (const juce::String& attribute) const
{
    if (root == nullptr)
        return -1.0;

    if (root->hasAttribute (attribute))
        return root->getDoubleAttribute (attribute);

    for (auto* e : root->getChildIterator())
        if (e->hasAttribute (attribute))
            return e->getDoubleAttribute (attribute);

    return -1.0;
}

const juce::XmlElement* StoredChunk::pad (int index) const
{
    if (root != nullptr)
        if (auto* preset = root->getChildByName ("Preset"))
            if (auto* states = preset->getChildByName ("States"))
                return states->getChildElement (index);

    return nullptr;
}

} // namespace gui_support

/*
 * Parses a plug-in state chunk once, with JUCE's binary-XML reader, and answers read-only lookups
 * against the resulting tree. value looks at the root's attributes and then at its direct
 * children. pad walks Preset, then States, to the pad at an index; padLabel and padValue build on
 * it. slotTrigger searches the whole tree depth-first for a Slots element. When the chunk did not
 * parse or a path is missing, each lookup gives -1, null or an empty string.
 */
#include "StoredChunk.h"

#include <functional>

namespace gui_support
{

// getXmlFromBinary yields null for a chunk that is not in JUCE's binary XML form, so root may be
// null and every accessor checks it first.
StoredChunk::StoredChunk (const juce::MemoryBlock& chunk)
    : root (juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize()))
{
}

double StoredChunk::value (const juce::String& attribute) const
{
    if (root == nullptr)
        return -1.0;

    // The root's own attribute wins. After it, only first-level children are searched, and the
    // first child carrying the attribute is the one returned.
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

juce::String StoredChunk::padLabel (int index) const
{
    auto* state = pad (index);
    return state != nullptr ? state->getStringAttribute ("labelName") : juce::String();
}

double StoredChunk::padValue (int index, const juce::String& attribute) const
{
    auto* state = pad (index);
    // A pad that exists but lacks the attribute also gives -1, through the default argument.
    return state != nullptr ? state->getDoubleAttribute (attribute, -1.0) : -1.0;
}

int StoredChunk::slotTrigger (int index) const
{
    if (root == nullptr)
        return -1;

    const juce::XmlElement* slots = nullptr;

    // "Slots" lies inside the binding element, wherever the state puts it.
    std::function<void (const juce::XmlElement&)> find = [&] (const juce::XmlElement& e)
    {
        for (auto* child : e.getChildIterator())
        {
            // Checked on each iteration, so once a nested call has found Slots, every enclosing
            // loop stops as well; the first Slots in document order wins.
            if (slots != nullptr)
                return;

            if (child->hasTagName ("Slots"))
                slots = child;
            else
                find (*child);
        }
    };

    find (*root);

    if (slots == nullptr)
        return -1;

    if (auto* slot = slots->getChildElement (index))
        if (auto* trigger = slot->getChildByName ("MidiTrigger"))
            return trigger->getAllSubText().trim().getIntValue();

    return -1;
}

} // namespace gui_support

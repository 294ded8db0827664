#include "ChordTypeToIntervalArray.h"

#include <MorvixData.h>

namespace lm
{

const juce::String ChordTypeToIntervalArray::NOT_A_CHORD_NAME { "Not a chord" };

// Both tables are read once from the embedded JSON and then only looked up,
// so any number of readers may share them. A table that fails to parse stays
// empty: every quality then fails to resolve, which only affects colouring.
struct ChordTypeToIntervalArray::Tables
{
    Tables()
    {
        readStringMembers (MorvixData::ChordAliases_json, MorvixData::ChordAliases_jsonSize, aliases);
        readStringMembers (MorvixData::ChordDegrees_json, MorvixData::ChordDegrees_jsonSize, degrees);
    }

    static void readStringMembers (const char* data, int size, std::map<juce::String, juce::String>& target)
    {
        const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (data, size));

        if (auto* object = parsed.getDynamicObject())
            for (const auto& member : object->getProperties())
                target[member.name.toString()] = member.value.toString();
    }

    std::map<juce::String, juce::String> aliases;
    std::map<juce::String, juce::String> degrees;
};

const ChordTypeToIntervalArray::Tables& ChordTypeToIntervalArray::getTables()
{
    static const Tables tables;
    return tables;
}

juce::String ChordTypeToIntervalArray::resolveChordType (const juce::String& quality)
{
    const auto& tables = getTables();
    juce::String chordType { "M" };

    if (quality.isNotEmpty())
    {
        const auto alias = tables.aliases.find (quality);
        chordType = alias != tables.aliases.end() ? alias->second : quality;
    }

    return tables.degrees.count (chordType) != 0 ? chordType : NOT_A_CHORD_NAME;
}

} // namespace lm

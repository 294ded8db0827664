#include "../../lm_midi.h"

namespace lm
{

int FavPathComparator::compareElements (const FavPath& first, const FavPath& second)
{
    if (first.isFav != second.isFav)
        return first.isFav ? -1 : 1;

    return folderNameOf (first.absPath).compareNatural (folderNameOf (second.absPath), false);
}

juce::String FavPathComparator::folderNameOf (const juce::String& path)
{
    // Not through juce::File: stored paths may be relative or empty, and a File
    // would resolve those against the working folder.
    const auto separator = juce::File::getSeparatorChar();
    auto trimmed = path;

    while (trimmed.length() > 1 && trimmed.getLastCharacter() == separator)
        trimmed = trimmed.dropLastCharacters (1);

    return trimmed.fromLastOccurrenceOf (juce::String::charToString (separator), false, false);
}

} // namespace lm

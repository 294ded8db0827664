#pragma once

#include <juce_core/juce_core.h>
#include "FavPath.h"

namespace lm
{

// The display order of a folder list, for juce::Array::sort: favourites first,
// then by folder name in natural order ignoring case ("Kit 2" before "Kit 10").
// Default flags play no part; equal names have no defined order.
class FavPathComparator
{
public:
    static int compareElements (const FavPath& first, const FavPath& second);

    // The last component of a path, as juce::File::getFileName gives it.
    static juce::String folderNameOf (const juce::String& path);
};

} // namespace lm

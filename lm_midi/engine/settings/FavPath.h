#pragma once

#include <juce_core/juce_core.h>

namespace lm
{

// One folder of a file browser's folder list. An entry that is neither a
// favourite nor a default is a recently visited folder.
struct FavPath
{
    juce::String absPath;
    bool isFav = false;     // starred by the user
    bool isDefault = false; // supplied by the system: a volume, the MIDI folder, home
};

} // namespace lm

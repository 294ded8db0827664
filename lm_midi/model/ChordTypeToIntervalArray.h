#pragma once

#include <juce_core/juce_core.h>

namespace lm
{

// Chord qualities as the embedded chord tables know them: the alias table maps
// ways of writing a quality to a canonical chord type, the degree table holds
// every canonical chord type with its degrees.
class ChordTypeToIntervalArray
{
public:
    // The chord type of a quality that does not resolve.
    static const juce::String NOT_A_CHORD_NAME;

    // The chord type that a quality written after a root stands for: "M" when
    // nothing follows the root, else the quality's alias target or the quality
    // itself, provided the degree table knows it; NOT_A_CHORD_NAME otherwise.
    // An alias is followed once, never through a chain of aliases.
    static juce::String resolveChordType (const juce::String& quality);

private:
    struct Tables;
    static const Tables& getTables();
};

} // namespace lm

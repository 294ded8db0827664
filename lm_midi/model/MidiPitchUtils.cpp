/*
 * Holds the accepted note spellings as a three-row table and answers name lookups, usually through
 * one shared instance that is built on first use.
 */
#include "MidiPitchUtils.h"

namespace lm
{

MidiPitchUtils::MidiPitchUtils()
    : noteNames ({ "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B",
                   "",  "Db", "",  "Eb", "",  "",  "Gb", "",  "Ab", "",  "Bb", "Cb",
                   "",  "",   "",  "",   "Fb", "", "",   "",  "",   "",  "",   "" })
{
}

bool MidiPitchUtils::isNoteName (const juce::String& text) const
{
    // The empty cells are padding, not a name.
    return text.isNotEmpty() && noteNames.contains (text, false);
}

const MidiPitchUtils& MidiPitchUtils::getShared()
{
    // Built once, on the first call; C++ makes that first construction thread-safe.
    static const MidiPitchUtils shared;
    return shared;
}

} // namespace lm

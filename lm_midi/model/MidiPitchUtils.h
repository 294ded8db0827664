#pragma once

#include <juce_core/juce_core.h>

namespace lm
{

// The spellings accepted as note names: sharps in the first row of twelve,
// flats where a pitch class has one in the second, and Fb alone in the third.
// Cell index = row * 12 + pitch class; unused cells are empty.
class MidiPitchUtils
{
public:
    MidiPitchUtils();

    // True when the text is exactly one of the names (case-sensitive).
    bool isNoteName (const juce::String& text) const;

    // One table serves every caller; it never changes after construction.
    static const MidiPitchUtils& getShared();

    static constexpr int namesPerRow = 12;
    static constexpr int numRows = 3;

    juce::StringArray noteNames;

private:
    JUCE_LEAK_DETECTOR (MidiPitchUtils)
};

} // namespace lm

#pragma once

#include <juce_core/juce_core.h>

namespace lm
{

// Where a note came from and whether its messages are held back; one object is
// shared by every copy of a note.
struct TrackFilterProperties
{
    int trackIndex = 0;
    juce::String trackName { "Track 0" };

    // Governs the note's note-on messages with a velocity above 0.
    bool noteOnFiltered = false;

    // Governs the note's note-off and a note-on with velocity 0.
    bool noteOffFiltered = false;
};

} // namespace lm

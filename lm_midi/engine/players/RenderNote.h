#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "../../model/MidiProperties.h"
#include "../../model/TrackFilterProperties.h"

namespace lm
{

// What a render reads of one note of a loaded clip, in one place: a clip note
// spreads over three cache lines, and a block touches hundreds of notes strewn
// over the clip. `plain` says that the note's two messages are three-byte note
// messages that share the note's filter and properties objects; for any other
// note a render reads the note itself, at `position` in the clip.
struct RenderNote
{
    TrackFilterProperties* filter = nullptr;
    MidiProperties* properties = nullptr;
    double ticksPerQuarterNote = 0.0;
    int position = 0;
    int noteNumber = 0;
    int sentChannel = 1;
    int trackIndex = 0;     // of the filter object, which never changes it
    juce::uint8 noteOnBytes[3] {};
    juce::uint8 noteOffBytes[3] {};
    bool plain = false;

    // A plain note whose filter object no other note uses: its flags say
    // only what this note's track, channel and note number say, so a render
    // that no hook or freeze looks into need not write them to decide.
    bool ownFilter = false;
};

} // namespace lm

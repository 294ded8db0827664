#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "TrackProperties.h"

namespace lm
{

// What a clip knows beyond its notes: tick resolution, tempo, track list,
// length and the key and time signatures of the file it came from.
class MidiProperties
{
public:
    MidiProperties();
    MidiProperties (const MidiProperties&) = default;
    MidiProperties& operator= (const MidiProperties&) = default;
    ~MidiProperties() = default;

    // The time signature in force at a position; 4/4 when none is.
    std::pair<int, int> getTimeSigAtBeats (double beats) const;

    // The key name of a key-signature event, or an empty string for anything else.
    juce::String getKeySigFromMidiMessage (juce::MidiMessage message) const;

    // Key names indexed by the number of sharps or flats (0 to 14).
    juce::Array<juce::String> majorSharpKeys;
    juce::Array<juce::String> minorSharpKeys;
    juce::Array<juce::String> majorFlatKeys;
    juce::Array<juce::String> minorFlatKeys;

    short fileTicksPerQuarterNote = 1024;
    short ticksPerQuarterNote = 1024;
    double tempo = 80.0;
    double timeScale = 1.0;
    juce::Array<TrackProperties> tracks;
    double lengthBeats = 0.0;
    juce::Array<juce::MidiMessage> keySignatures;
    juce::Array<juce::MidiMessage> timeSignatures;

private:
    JUCE_LEAK_DETECTOR (MidiProperties)
};

} // namespace lm

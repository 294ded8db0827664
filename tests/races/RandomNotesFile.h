#pragma once

// The busy pads of the race tests: a one-track file of short notes on
// channel 1, started at random quarter-beat steps within its length.
#include "../PadSourceTestSupport.h"

namespace race_support
{

inline juce::MidiFile randomNotesFile (int seed, int numNotes, double lengthBeats)
{
    using namespace pad_test;

    juce::Random random (seed);
    juce::MidiMessageSequence track;
    const auto numSteps = juce::roundToInt (lengthBeats * 4.0);

    for (int i = 0; i < numNotes; ++i)
    {
        const auto start = random.nextInt (numSteps) * 0.25;
        const auto note = 36 + random.nextInt (48);
        track.addEvent (stamped (juce::MidiMessage::noteOn (1, note, (juce::uint8) 90), start));
        track.addEvent (stamped (juce::MidiMessage::noteOff (1, note), start + 0.2));
    }

    track.addEvent (stamped (juce::MidiMessage::endOfTrack(), lengthBeats));
    track.updateMatchedPairs();
    return testing_support::makeMidiFile (fileTicks, { track });
}

} // namespace race_support

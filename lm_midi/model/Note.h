#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "MidiProperties.h"
#include "TrackFilterProperties.h"
#include "TrackMidiMessage.h"

namespace lm
{

// One note of a clip, carrying its own note-on and note-off stamped in the
// ticks of its properties. Copies share the properties and the filter object.
class Note
{
public:
    // A silent note on channel 1 at beat 0 with its own default properties;
    // juce::Array needs it for out-of-range reads.
    Note();

    Note (std::shared_ptr<MidiProperties> properties,
          std::shared_ptr<TrackFilterProperties> filterProperties,
          int channel,
          int noteNumber,
          float velocity,
          double startBeats,
          double endBeats);

    // Moves the note and re-stamps both messages.
    void setPosition (double newStartBeats, double newEndBeats);

    // Changes the note number and the note byte of both messages.
    void setNoteNumber (int newNoteNumber);

    // Brings the note byte of both messages in line with noteNumber.
    void applyNoteNumber();

    // Stamps both messages from startBeats and endBeats in this note's ticks.
    void restamp();

    bool isFiltered() const;
    void setFiltered (bool shouldBeFiltered);

    // The velocity byte both JUCE and the messages of a note use.
    static juce::uint8 velocityByte (float velocity);

    // The status nibble's channel: what the messages are actually sent on (1 to 16).
    int sentChannel() const;

    int channel;
    int noteNumber;
    float velocity;
    double startBeats;
    double endBeats;
    std::shared_ptr<MidiProperties> properties;
    std::shared_ptr<TrackFilterProperties> filterProperties;
    TrackMidiMessage noteOn;
    TrackMidiMessage noteOff;

private:
    double ticksPerQuarterNote() const;
    double stampOf (double beats) const;
};

} // namespace lm

#include "Note.h"

namespace lm
{

namespace
{

// The status byte JUCE builds for a channel: out-of-range channels are clamped,
// so the stored channel may differ from the one the message is sent on.
juce::uint8 statusByte (int type, int channel)
{
    return (juce::uint8) (type | juce::jlimit (0, 15, channel - 1));
}

} // namespace

Note::Note()
    : Note (std::make_shared<MidiProperties>(), std::make_shared<TrackFilterProperties>(), 1, 0, 0.0f, 0.0, 0.0)
{
}

Note::Note (std::shared_ptr<MidiProperties> props,
            std::shared_ptr<TrackFilterProperties> filterProps,
            int channelToUse,
            int noteNumberToUse,
            float velocityToUse,
            double start,
            double end)
    : channel (channelToUse),
      noteNumber (noteNumberToUse),
      velocity (velocityToUse),
      startBeats (start),
      endBeats (end),
      properties (std::move (props)),
      filterProperties (std::move (filterProps)),
      // The bytes are built here rather than by MidiMessage::noteOn/noteOff so
      // that out-of-range channels and velocities give the same bytes without
      // tripping JUCE's debug assertions. Built in place: a clip import makes
      // every note through here.
      noteOn { juce::MidiMessage (statusByte (0x90, channelToUse), noteNumberToUse & 0x7f, velocityByte (velocityToUse)),
               properties,
               filterProperties },
      noteOff { juce::MidiMessage (statusByte (0x80, channelToUse), noteNumberToUse & 0x7f, 0),
                properties,
                filterProperties }
{
    restamp();
}

void Note::setPosition (double newStartBeats, double newEndBeats)
{
    startBeats = newStartBeats;
    endBeats = newEndBeats;
    restamp();
}

void Note::setNoteNumber (int newNoteNumber)
{
    noteNumber = newNoteNumber;
    applyNoteNumber();
}

void Note::applyNoteNumber()
{
    noteOn.message.setNoteNumber (noteNumber);
    noteOff.message.setNoteNumber (noteNumber);
}

void Note::restamp()
{
    noteOn.message.setTimeStamp (stampOf (startBeats));
    noteOff.message.setTimeStamp (stampOf (endBeats));
}

bool Note::isFiltered() const
{
    return filterProperties != nullptr && filterProperties->noteOnFiltered && filterProperties->noteOffFiltered;
}

void Note::setFiltered (bool shouldBeFiltered)
{
    if (filterProperties == nullptr)
        return;

    filterProperties->noteOnFiltered = shouldBeFiltered;
    filterProperties->noteOffFiltered = shouldBeFiltered;
}

juce::uint8 Note::velocityByte (float v)
{
    return (juce::uint8) juce::jlimit (0, 127, juce::roundToInt (v * 127.0f));
}

int Note::sentChannel() const
{
    return juce::jlimit (1, 16, channel);
}

double Note::ticksPerQuarterNote() const
{
    return (double) properties->ticksPerQuarterNote;
}

double Note::stampOf (double beats) const
{
    // Rounds to nearest with halves to even, like juce::roundToInt, but in
    // double, so that a note far beyond 2^31 ticks keeps a true stamp instead
    // of a wrapped, possibly negative one.
    return std::nearbyint (beats * ticksPerQuarterNote());
}

} // namespace lm

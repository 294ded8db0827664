/*
 * Checks whether a MIDI buffer already holds an event like a new one. The bytes are read straight
 * from the buffer's events, and only note-ons, note-offs and their channel and note number count.
 * addEventIfNotAlreadyThere builds on that check.
 */
#include "../lm_midi.h"

namespace lm
{

TrackMidiBuffer::NoteKind TrackMidiBuffer::kindOf (const juce::uint8* data, int numBytes) noexcept
{
    if (numBytes < 1)
        return NoteKind::other;

    // The high nibble keeps the message type and drops the channel. A message shorter than three
    // bytes reads as velocity 0.
    const auto type = data[0] & 0xf0;
    const auto velocity = numBytes > 2 ? data[2] : 0;

    // For example, 0x93 0x3C 0x64 is a note-on.
    if (type == 0x90 && velocity > 0)
        return NoteKind::noteOn;

    // A note-on with velocity 0, such as 0x93 0x3C 0x00, counts as a note-off, and so does a
    // two-byte 0x90 message.
    if (type == 0x80 || type == 0x90)
        return NoteKind::noteOff;

    return NoteKind::other;
}

int TrackMidiBuffer::channelOf (const juce::uint8* data, int numBytes) noexcept
{
    // As juce::MidiMessage::getChannel: 1 to 16, and 0 for system messages.
    if (numBytes < 1 || data[0] >= 0xf0)
        return 0;

    // For example, status 0x93 gives channel 4.
    return (data[0] & 0x0f) + 1;
}

int TrackMidiBuffer::noteByteOf (const juce::uint8* data, int numBytes) noexcept
{
    return numBytes > 1 ? (int) data[1] : 0;
}

bool TrackMidiBuffer::holdsEquivalentAt (const juce::MidiMessage& message, int samplePosition) const noexcept
{
    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();
    const auto kind = kindOf (data, size);

    if (kind == NoteKind::other)
        return false;

    // The events are sorted by sample, so the search starts at the first event at or after this
    // sample and stops at the first one after it.
    for (auto it = findNextSamplePosition (samplePosition); it != cend(); ++it)
    {
        const auto event = *it;

        if (event.samplePosition != samplePosition)
            break;

        if (kindOf (event.data, event.numBytes) == kind
            && channelOf (event.data, event.numBytes) == channelOf (data, size)
            && noteByteOf (event.data, event.numBytes) == noteByteOf (data, size))
            return true;
    }

    return false;
}

void TrackMidiBuffer::addEventIfNotAlreadyThere (TrackMidiMessage message, int samplePosition)
{
    // The event already there wins, with its own velocity; the new one is dropped.
    if (! holdsEquivalentAt (message.message, samplePosition))
        addEvent (message.message, samplePosition);
}

} // namespace lm

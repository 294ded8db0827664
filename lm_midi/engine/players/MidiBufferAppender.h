#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>

namespace lm
{

// Adds events to a juce::MidiBuffer with the same result as
// juce::MidiBuffer::addEvent, for streams that arrive mostly in time order.
//
// addEvent walks the buffer from its first event to find its place, so filling
// a buffer event by event costs the square of its length. The appender knows
// the latest sample position in the buffer: an event at or after it goes
// straight to the end, anything else takes addEvent's way. It stays right
// only while the buffer is changed through it alone.
//
// Events that go to the end are gathered here first and added to the buffer
// in one copy: growing the buffer's storage once per event (a size check and
// a library call to copy nine bytes) costs more than the rest of an event's
// way out of the engine. The buffer holds them all after flush() or once the
// appender is gone; until then it must not be read.
class MidiBufferAppender
{
public:
    // Reads the buffer's latest position once.
    explicit MidiBufferAppender (juce::MidiBuffer& target) noexcept;
    ~MidiBufferAppender();

    // Adds the gathered events to the buffer. Allocates only when the buffer
    // has to grow.
    void flush();

    // Allocates only when the buffer has to grow, as addEvent does.
    void add (const juce::uint8* data, int numBytes, int samplePosition);
    void add (const juce::MidiMessage& message, int samplePosition);

    // What juce::MidiBuffer stores before the bytes of each event: its sample
    // position and its size.
    static constexpr int eventHeaderBytes = (int) (sizeof (juce::int32) + sizeof (juce::uint16));

    // The bytes of a short channel message as juce::MidiBuffer keeps them
    // (status 0x80 to 0xef; its length from the status byte, at most numBytes),
    // or 0 for any other event.
    static int shortEventLength (const juce::uint8* data, int numBytes) noexcept;

    // Adds a short channel message (at most three bytes) after the buffer's
    // last event; the caller knows that none of its events is later.
    static void appendShortEvent (juce::MidiBuffer& target, const juce::uint8* data, int length, int samplePosition)
    {
        // Built whole and added in one copy: growing the storage byte by byte
        // (Array::resize) costs more than the rest of an event's way through
        // the engine.
        juce::uint8 item[eventHeaderBytes + 3];
        writeShortEvent (item, data, length, samplePosition);
        target.data.addArray (static_cast<const juce::uint8*> (item), eventHeaderBytes + length);
    }

    // Writes a short channel message (at most three bytes) at a byte offset of
    // the buffer's storage, which must be the start of an event or the end;
    // returns the bytes added.
    static int insertShortEvent (juce::MidiBuffer& buffer, int byteOffset,
                                 const juce::uint8* data, int length, int samplePosition);

private:
    // Writes an event as juce::MidiBuffer stores it: position, size, bytes.
    // A three-byte message, nearly every one, is copied by a copy of known
    // size, which needs no library call.
    static void writeShortEvent (juce::uint8* item, const juce::uint8* data, int length, int samplePosition) noexcept
    {
        juce::writeUnaligned<juce::int32> (item, samplePosition);
        juce::writeUnaligned<juce::uint16> (item + sizeof (juce::int32), (juce::uint16) length);
        item[eventHeaderBytes] = data[0];

        if (length > 1)
            item[eventHeaderBytes + 1] = data[1];

        if (length > 2)
            item[eventHeaderBytes + 2] = data[2];
    }

    // Room for about a hundred three-byte events.
    static constexpr int pendingCapacity = 1024;

    void gather (const juce::uint8* data, int length, int samplePosition);

    juce::MidiBuffer& buffer;
    int latest = std::numeric_limits<int>::min();
    int numPending = 0;
    juce::uint8 pending[pendingCapacity];
};

} // namespace lm

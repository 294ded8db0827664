#include "../../lm_midi.h"

namespace lm
{

MidiBufferAppender::MidiBufferAppender (juce::MidiBuffer& target) noexcept
    : buffer (target)
{
    for (const auto event : buffer)
        latest = juce::jmax (latest, event.samplePosition);
}

MidiBufferAppender::~MidiBufferAppender()
{
    flush();
}

void MidiBufferAppender::flush()
{
    if (numPending == 0)
        return;

    buffer.data.addArray (static_cast<const juce::uint8*> (pending), numPending);
    numPending = 0;
}

void MidiBufferAppender::gather (const juce::uint8* data, int length, int samplePosition)
{
    const auto itemSize = eventHeaderBytes + length;

    if (numPending + itemSize > pendingCapacity)
        flush();

    writeShortEvent (pending + numPending, data, length, samplePosition);
    numPending += itemSize;
}

int MidiBufferAppender::shortEventLength (const juce::uint8* data, int numBytes) noexcept
{
    if (data == nullptr || numBytes < 1 || data[0] < 0x80 || data[0] >= 0xf0)
        return 0;

    // As juce::MidiMessage::getMessageLengthFromFirstByte has it for these.
    const auto type = data[0] & 0xf0;
    return juce::jmin (numBytes, type == 0xc0 || type == 0xd0 ? 2 : 3);
}

int MidiBufferAppender::insertShortEvent (juce::MidiBuffer& target, int byteOffset,
                                          const juce::uint8* data, int length, int samplePosition)
{
    const auto itemSize = eventHeaderBytes + length;
    auto& bytes = target.data;

    if (byteOffset >= bytes.size())
    {
        appendShortEvent (target, data, length, samplePosition);
        return itemSize;
    }

    // Room first, then the event written in place.
    bytes.insertMultiple (byteOffset, 0, itemSize);

    writeShortEvent (bytes.getRawDataPointer() + byteOffset, data, length, samplePosition);
    return itemSize;
}

void MidiBufferAppender::add (const juce::uint8* data, int numBytes, int samplePosition)
{
    const auto length = shortEventLength (data, numBytes);

    if (length > 0 && samplePosition >= latest)
    {
        gather (data, length, samplePosition);
        latest = samplePosition;
        return;
    }

    // addEvent looks for its place among every event before it.
    flush();

    // Out of order, or not a short channel message: addEvent finds the place
    // (and decides what to keep of a system message). Taking the later of the
    // two positions is safe even if it adds nothing: it only sends a later
    // event this way too.
    buffer.addEvent (data, numBytes, samplePosition);
    latest = juce::jmax (latest, samplePosition);
}

void MidiBufferAppender::add (const juce::MidiMessage& message, int samplePosition)
{
    add (message.getRawData(), message.getRawDataSize(), samplePosition);
}

} // namespace lm

/*
 * Gates note messages into the output through one 16 × 128 table of sounding pairs: a note-on of a
 * sounding pair is preceded by a note-off, and a note-off passes only for a sounding pair whose
 * recorded sender matches, or when given for anySender. numSounding follows the table; other
 * events pass straight through.
 */
#include "../../lm_midi.h"

#include <limits>

namespace lm
{

SoundingNotes::Sender SoundingNotes::join() noexcept
{
    // More senders than numbers would share the last one: their note-offs
    // then end each other's notes, as before senders were told apart.
    if (numSenders < std::numeric_limits<Sender>::max())
        ++numSenders;

    // Numbers start at 1, so anySender is never handed out; past 255 every caller gets 255.
    return numSenders;
}

bool SoundingNotes::add (MidiBufferAppender& out, const juce::uint8* data, int numBytes, int samplePosition,
                         Sender sender)
{
    const auto type = numBytes > 0 ? (data[0] & 0xf0) : 0;

    // Non-note events, and note messages without a note byte, go out untouched and count as sent.
    if (numBytes < 2 || (type != 0x80 && type != 0x90))
    {
        out.add (data, numBytes, samplePosition);
        return true;
    }

    const auto channelIndex = data[0] & 0x0f;
    const auto pair = (size_t) (channelIndex * 128 + (data[1] & 0x7f));
    auto& isOn = sounding[pair];

    // Only a note-on with a velocity starts a pair; a 0x90 of velocity 0, or one too short to
    // carry a velocity, is handled below as a note-off.
    if (type == 0x90 && numBytes > 2 && data[2] != 0)
    {
        startedBy[pair] = sender;

        if (isOn)
        {
            const juce::uint8 noteOff[] { (juce::uint8) (0x80 | channelIndex), (juce::uint8) (data[1] & 0x7f), 0 };
            // The closing note-off is added before the new note-on, at the same sample.
            out.add (noteOff, 3, samplePosition);
        }
        else
        {
            isOn = true;
            ++numSounding;
        }

        out.add (data, numBytes, samplePosition);
        return true;
    }

    // startedBy is left in place after the pair ends; it is read only while isOn holds.
    if (! isOn || (sender != anySender && startedBy[pair] != sender))
        return false;

    isOn = false;
    --numSounding;
    out.add (data, numBytes, samplePosition);
    return true;
}

bool SoundingNotes::add (MidiBufferAppender& out, const juce::MidiMessage& message, int samplePosition)
{
    return add (out, message.getRawData(), message.getRawDataSize(), samplePosition);
}

bool SoundingNotes::isSounding (int channel, int noteNumber) const noexcept
{
    if (! juce::isPositiveAndBelow (channel - 1, 16) || ! juce::isPositiveAndBelow (noteNumber, 128))
        return false;

    return sounding[(size_t) ((channel - 1) * 128 + noteNumber)];
}

} // namespace lm

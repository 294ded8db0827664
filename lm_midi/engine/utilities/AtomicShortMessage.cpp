/*
 * Packs a MIDI message of up to three bytes into one 32-bit atomic word, the length in the top
 * byte and byte i at bits 8*i. store publishes a packed word with release ordering and load
 * unpacks it with acquire, so a reader gets one whole message. setNoteNumber is a load followed by
 * a separate store.
 */
#include "../../lm_midi.h"

namespace lm
{

namespace
{
    constexpr int maxBytes = 3;

    int sizeOf (std::uint32_t word) noexcept        { return (int) (word >> 24); }
    juce::uint8 byteOf (std::uint32_t word, int index) noexcept
    {
        return (juce::uint8) ((word >> (8 * index)) & 0xffu);
    }
}

AtomicShortMessage::AtomicShortMessage() noexcept
    : AtomicShortMessage (juce::MidiMessage())
{
}

AtomicShortMessage::AtomicShortMessage (const juce::MidiMessage& initial) noexcept
    : packed (pack (initial))
{
}

std::uint32_t AtomicShortMessage::pack (const juce::MidiMessage& message) noexcept
{
    const auto size = message.getRawDataSize();

    if (size <= 0 || size > maxBytes)
        return 0;

    const auto* bytes = message.getRawData();
    // A note-on 0x90 0x3C 0x64 packs to 0x03643C90.
    std::uint32_t word = (std::uint32_t) size << 24;

    for (int i = 0; i < size; ++i)
        word |= (std::uint32_t) bytes[i] << (8 * i);

    return word;
}

void AtomicShortMessage::store (const juce::MidiMessage& message) noexcept
{
    // An unpackable message packs to 0, whose size is 0, so the held word stays.
    if (const auto word = pack (message); sizeOf (word) > 0)
        packed.store (word, std::memory_order_release);
}

juce::MidiMessage AtomicShortMessage::load() const noexcept
{
    const auto word = packed.load (std::memory_order_acquire);
    const auto size = sizeOf (word);

    // A zero word arises only from an unpackable initial message.
    if (size == 0)
        return {};

    const juce::uint8 bytes[maxBytes] { byteOf (word, 0), byteOf (word, 1), byteOf (word, 2) };
    return juce::MidiMessage (bytes, size, 0.0);
}

int AtomicShortMessage::getNoteNumber() const noexcept
{
    const auto word = packed.load (std::memory_order_acquire);
    // One-byte messages have no note number.
    return sizeOf (word) >= 2 ? (int) byteOf (word, 1) : 0;
}

void AtomicShortMessage::setNoteNumber (int newNoteNumber) noexcept
{
    auto message = load();
    message.setNoteNumber (newNoteNumber);
    store (message);
}

} // namespace lm

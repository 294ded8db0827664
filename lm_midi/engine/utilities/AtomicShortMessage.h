#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

namespace lm
{

// A MIDI message of at most three bytes that one thread writes and another
// reads without a lock: the bytes and the length are packed into one atomic
// word, so a reader always sees a whole message, never a mix of two. The
// message's time stamp is not kept.
class AtomicShortMessage
{
public:
    // Holds the framework's default message until something is stored.
    AtomicShortMessage() noexcept;
    explicit AtomicShortMessage (const juce::MidiMessage& initial) noexcept;

    AtomicShortMessage (const AtomicShortMessage&) = delete;
    AtomicShortMessage& operator= (const AtomicShortMessage&) = delete;

    // A message longer than three bytes (system exclusive, meta events) or
    // without bytes is not stored; the held message stays.
    void store (const juce::MidiMessage& message) noexcept;

    // The held message with time stamp 0; allocates nothing.
    juce::MidiMessage load() const noexcept;

    // The second byte (a note message's note number), 0 when there is none.
    int getNoteNumber() const noexcept;

    // As juce::MidiMessage::setNoteNumber on the held message: only note-on,
    // note-off and polyphonic aftertouch change, keeping the lowest 7 bits.
    void setNoteNumber (int newNoteNumber) noexcept;

private:
    static std::uint32_t pack (const juce::MidiMessage& message) noexcept;

    std::atomic<std::uint32_t> packed;

    static_assert (std::atomic<std::uint32_t>::is_always_lock_free,
                   "the audio thread writes these messages without locking");
};

} // namespace lm

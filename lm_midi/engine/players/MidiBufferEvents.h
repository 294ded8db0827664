#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace lm
{

// Walks the events of a juce::MidiBuffer from its bytes, as
// juce::MidiBufferIterator does, but inline: the engine walks thousands of
// events a block, and the iterator's out-of-line steps cost more than the
// work done with each event. The buffer must not change during the walk.
class MidiBufferEvents
{
public:
    // Calls visit (data, numBytes, samplePosition) for each event in order.
    template <typename Visit>
    static void forEach (const juce::MidiBuffer& buffer, Visit&& visit)
    {
        const auto* p = buffer.data.begin();
        const auto* const end = buffer.data.end();

        while (p < end)
        {
            const auto samplePosition = juce::readUnaligned<juce::int32> (p);
            const auto numBytes = (int) juce::readUnaligned<juce::uint16> (p + sizeof (juce::int32));
            const auto* data = p + headerBytes;
            visit (data, numBytes, (int) samplePosition);
            p = data + numBytes;
        }
    }

    // What juce::MidiBuffer stores before the bytes of each event: its sample
    // position and its size.
    static constexpr int headerBytes = (int) (sizeof (juce::int32) + sizeof (juce::uint16));
};

} // namespace lm

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace lm
{

// What one note-on rendered, valid from startSample up to, not including,
// endSample of the current block. An empty one marks the release of the last
// held key.
struct RangedMidiBuffer
{
    RangedMidiBuffer() = default;

    RangedMidiBuffer (int start, int end, juce::MidiBuffer events)
        : startSample (start),
          endSample (juce::jmax (start, end)),
          buffer (std::move (events))
    {
    }

    // Shortens the range so that it ends at the given sample at the latest.
    void closeAt (int sample) noexcept
    {
        endSample = juce::jmin (endSample, sample);
        startSample = juce::jmin (startSample, endSample);
    }

    int startSample = 0;
    int endSample = 0;
    juce::MidiBuffer buffer;

    // Set on the range that carries on the slice that was already playing when
    // the block began, up to the block's first note-on or release: it closes
    // nothing at its start.
    bool continuesPlayback = false;
};

} // namespace lm

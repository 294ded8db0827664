#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "MidiProperties.h"
#include "TrackFilterProperties.h"

namespace lm
{

// A MIDI message (stamped in ticks) that knows the clip and the track filter it
// belongs to; copies share both objects.
struct TrackMidiMessage
{
    juce::MidiMessage message;
    std::shared_ptr<MidiProperties> properties;
    std::shared_ptr<TrackFilterProperties> filterProperties;
};

} // namespace lm

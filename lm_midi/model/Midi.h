#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "MidiProperties.h"

namespace lm
{

// The root of every clip type: a clip holds its properties and can render
// itself as a message sequence.
class Midi
{
public:
    Midi();
    virtual ~Midi();

    virtual juce::MidiMessageSequence midi() const = 0;
    virtual bool isEmpty();

    std::shared_ptr<MidiProperties> properties;
};

} // namespace lm

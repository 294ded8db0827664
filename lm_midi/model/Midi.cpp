/*
 * Gives every clip its own default properties; a clip is empty when its rendering holds no events.
 */
#include "Midi.h"

namespace lm
{

Midi::Midi()
    : properties (std::make_shared<MidiProperties>())
{
}

Midi::~Midi() = default;

bool Midi::isEmpty()
{
    return midi().getNumEvents() == 0;
}

} // namespace lm

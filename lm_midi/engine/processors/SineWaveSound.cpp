/*
 * Accepts every note on every channel, so any note reaches the sine voices.
 */
#include "SineWaveSound.h"

namespace lm
{

bool SineWaveSound::appliesToNote (int)
{
    return true;
}

bool SineWaveSound::appliesToChannel (int)
{
    return true;
}

} // namespace lm

#include "SineWaveSynthesiser.h"

#include <array>

namespace lm
{

juce::SynthesiserVoice* SineWaveSynthesiser::findVoiceToSteal (juce::SynthesiserSound* soundToPlay,
                                                               int midiChannel, int midiNoteNumber) const
{
    if (voices.size() > maxStackVoices)
        return juce::Synthesiser::findVoiceToSteal (soundToPlay, midiChannel, midiNoteNumber);

    jassert (! voices.isEmpty());

    // Notes to protect: the lowest and the highest that sound and are not
    // being released.
    juce::SynthesiserVoice* low = nullptr;
    juce::SynthesiserVoice* top = nullptr;

    // The voices that could take the note, oldest first.
    std::array<juce::SynthesiserVoice*, maxStackVoices> usable {};
    size_t count = 0;

    for (auto* voice : voices)
    {
        if (! voice->canPlaySound (soundToPlay))
            continue;

        jassert (voice->isVoiceActive());

        auto at = count++;

        for (; at > 0 && voice->wasStartedBefore (*usable[at - 1]); --at)
            usable[at] = usable[at - 1];

        usable[at] = voice;

        if (! voice->isPlayingButReleased())
        {
            const auto note = voice->getCurrentlyPlayingNote();

            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = voice;

            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }

    // With one note held, only the lowest is protected.
    if (top == low)
        top = nullptr;

    const auto oldestWhere = [&usable, count] (auto&& isWanted) -> juce::SynthesiserVoice*
    {
        for (size_t i = 0; i < count; ++i)
            if (isWanted (usable[i]))
                return usable[i];

        return nullptr;
    };

    const auto unprotected = [low, top] (const juce::SynthesiserVoice* voice) { return voice != low && voice != top; };

    if (auto* voice = oldestWhere ([midiNoteNumber] (auto* v) { return v->getCurrentlyPlayingNote() == midiNoteNumber; }))
        return voice;

    if (auto* voice = oldestWhere ([&] (auto* v) { return unprotected (v) && v->isPlayingButReleased(); }))
        return voice;

    if (auto* voice = oldestWhere ([&] (auto* v) { return unprotected (v) && ! v->isKeyDown(); }))
        return voice;

    if (auto* voice = oldestWhere (unprotected))
        return voice;

    // Only protected voices are left: the highest note gives way before the bass.
    jassert (low != nullptr);
    return top != nullptr ? top : low;
}

} // namespace lm

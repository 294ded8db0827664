#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace lm
{

// The preview synthesiser's voice allocation. When more notes sound than
// there are voices, juce::Synthesiser (7.0.5) picks the voice to steal from a
// list that it empties, and so frees, and fills again on every steal: an
// allocation on the audio thread whenever the output is dense. This class
// keeps the framework's policy and its choice, with the list on the stack.
class SineWaveSynthesiser : public juce::Synthesiser
{
public:
    // The voices whose choice stays on the stack; with more, the framework's
    // own way decides.
    static constexpr int maxStackVoices = 8;

protected:
    // As juce::Synthesiser: the oldest voice already playing the note; else,
    // sparing the lowest and the highest held notes, the oldest released
    // voice, then the oldest voice without a key down, then the oldest voice;
    // else the highest note, and with one voice playing, the lowest.
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay,
                                              int midiChannel, int midiNoteNumber) const override;
};

} // namespace lm

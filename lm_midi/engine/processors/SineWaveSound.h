#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace lm
{

// The one sound of the preview synthesiser: every note on every channel.
class SineWaveSound : public juce::SynthesiserSound
{
public:
    SineWaveSound() = default;
    ~SineWaveSound() override = default;

    bool appliesToNote (int midiNoteNumber) override;
    bool appliesToChannel (int midiChannel) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SineWaveSound)
};

} // namespace lm

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace lm
{

// One voice of the preview synthesiser: a plain sine whose level follows the
// note-on velocity, with a short exponential release so that a note-off does
// not click.
//
// Rendering runs on the audio thread under the synthesiser's lock; it
// allocates nothing.
class SineWaveVoice : public juce::SynthesiserVoice
{
public:
    SineWaveVoice() = default;
    ~SineWaveVoice() override = default;

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity,
                    juce::SynthesiserSound* sound, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newPitchWheelValue) override;
    void controllerMoved (int controllerNumber, int newControllerValue) override;
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;

    using juce::SynthesiserVoice::renderNextBlock;

    static constexpr double levelPerVelocity = 0.15;
    static constexpr double releaseFactor = 0.99;
    static constexpr double releaseEndThreshold = 0.005;

private:
    void renderReleasing (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples);
    void renderSustaining (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples);
    void finishNow();

    static void addToEveryChannel (juce::AudioBuffer<float>& outputBuffer, int sample, float value);

    double currentAngle = 0.0;
    double angleDelta = 0.0; // 0 while the voice is silent
    double level = 0.0;
    double tailOff = 0.0;    // 0 while no release is running

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SineWaveVoice)
};

} // namespace lm

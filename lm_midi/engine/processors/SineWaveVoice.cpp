/*
 * Plays one sine note per voice: startNote sets the phase step from the note's pitch and the level
 * from the velocity, renderNextBlock adds the wave to every channel, and stopNote either frees the
 * voice at once or starts a release whose gain shrinks each sample until it passes a threshold. A
 * phase step of zero marks a free voice.
 */
#include "SineWaveVoice.h"

#include "SineWaveSound.h"

namespace lm
{

bool SineWaveVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<SineWaveSound*> (sound) != nullptr;
}

void SineWaveVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int)
{
    currentAngle = 0.0;
    tailOff = 0.0;

    // Example: note 69 (440 Hz) at 44100 Hz gives about 0.00998 cycles, so angleDelta is about
    // 0.0627 radians per sample.
    const auto cyclesPerSample = juce::MidiMessage::getMidiNoteInHertz (midiNoteNumber) / getSampleRate();
    angleDelta = cyclesPerSample * 2.0 * juce::MathConstants<double>::pi;
    level = velocity * levelPerVelocity;
}

void SineWaveVoice::stopNote (float, bool allowTailOff)
{
    if (! allowTailOff)
    {
        finishNow();
        return;
    }

    // A second note-off must not restart a release that is already fading.
    if (tailOff == 0.0)
        tailOff = 1.0;
}

void SineWaveVoice::pitchWheelMoved (int)
{
}

void SineWaveVoice::controllerMoved (int, int)
{
}

void SineWaveVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (angleDelta == 0.0)
        return;

    if (tailOff > 0.0)
        renderReleasing (outputBuffer, startSample, numSamples);
    else
        renderSustaining (outputBuffer, startSample, numSamples);
}

void SineWaveVoice::renderReleasing (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    for (auto sample = startSample; sample < startSample + numSamples; ++sample)
    {
        addToEveryChannel (outputBuffer, sample, (float) (std::sin (currentAngle) * level * tailOff));
        currentAngle += angleDelta;
        // Starting at 1.0 and multiplied by 0.99 each sample, the gain reaches 0.005 after about
        // 527 samples, about 12 ms at 44100 Hz.
        tailOff *= releaseFactor;

        if (tailOff <= releaseEndThreshold)
        {
            finishNow();
            return;
        }
    }
}

void SineWaveVoice::renderSustaining (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    for (auto sample = startSample; sample < startSample + numSamples; ++sample)
    {
        addToEveryChannel (outputBuffer, sample, (float) (std::sin (currentAngle) * level));
        currentAngle += angleDelta;
    }
}

void SineWaveVoice::finishNow()
{
    clearCurrentNote();
    // With the step at zero, renderNextBlock returns at once until the next startNote.
    angleDelta = 0.0;
}

void SineWaveVoice::addToEveryChannel (juce::AudioBuffer<float>& outputBuffer, int sample, float value)
{
    // Adds rather than writes, so the voices sum into the buffer the processor cleared.
    for (auto channel = 0; channel < outputBuffer.getNumChannels(); ++channel)
        outputBuffer.addSample (channel, sample, value);
}

} // namespace lm

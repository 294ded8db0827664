#include "../../lm_midi.h"

#include <cmath>

namespace lm
{

namespace mixer_processor
{
    constexpr bool buildIsMidiEffect() noexcept
    {
       #if JucePlugin_IsMidiEffect
        return true;
       #else
        return false;
       #endif
    }
} // namespace mixer_processor

//==============================================================================
MorvixMixerProcessor::MorvixMixerProcessor (juce::String name, const juce::AudioProcessor::BusesProperties& buses)
    : juce::AudioProcessor (buses)
{
    const auto midiEffect = mixer_processor::buildIsMidiEffect();

    midiProcessor = std::make_shared<MidiProcessor> (name, buses, ! midiEffect, false);
    midiProcessor->addChangeListener (this);

    auto& combined = midiProcessor->combinedSource;

    auto presets = std::make_shared<MorvixPresetManager> ("Morvix2", ".mvx", LMAppProperties::getPresetDirectory(),
                                                          "Untitled", midiProcessor, combined);
    auto mappingPresets = std::make_shared<MorvixMappingPresetManager> ("mapping", ".map", LMAppProperties::getMappingPresetDirectory(),
                                                                        "Untitled", midiProcessor, combined);
    mappingPresets->actionAfterLoadPreset();

    presets->mappingPresetManager = mappingPresets;
    presetManager = presets;

    grabMidi.armed = false;
    grabMidi.onRecorded = [this] { loadRecordedTake(); };

    startTimer (padTimerPeriodMs);
}

MorvixMixerProcessor::~MorvixMixerProcessor()
{
    stopTimer();
    grabMidi.onRecorded = nullptr;
    midiProcessor->removeChangeListener (this);
    presetManager.reset();
}

//==============================================================================
const juce::String MorvixMixerProcessor::getName() const
{
    return "MorvixMixer";
}

void MorvixMixerProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Room for the host's buffer, so that copying it in never allocates.
    const auto channels = juce::jmax (1, getTotalNumInputChannels(), getTotalNumOutputChannels());
    midiProcessor->properties.buffer.setSize (channels, juce::jmax (1, maximumExpectedSamplesPerBlock), false, false, true);

    // The engine's preparation pushes its settings as a timer tick would, under
    // the state lock, from whatever thread the host calls on.
    midiProcessor->prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
    grabMidi.recordedSamples = 0;
    grabMidi.sampleRate = sampleRate;
}

void MorvixMixerProcessor::releaseResources()
{
}

void MorvixMixerProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    takeHostPosition();
    fillEngineContext (buffer);

    const auto& position = midiProcessor->combinedSource->lastPositionInfo;
    const auto engineRate = midiProcessor->properties.sampleRate;

    // One read decides both places, so the recorder runs exactly once.
    const auto recordInput = grabMidi.captureInput.load();

    if (recordInput)
        grabMidi.processBlock (position, engineRate, buffer, midiMessages);

    midiProcessor->processBlock (buffer, midiMessages);

    if (! recordInput)
        grabMidi.processBlock (position, engineRate, buffer, midiMessages);
}

void MorvixMixerProcessor::takeHostPosition()
{
    // Without a position from the host this block, the last one it gave stays.
    if (auto* head = getPlayHead())
        if (const auto given = head->getPosition())
            midiProcessor->combinedSource->lastPositionInfo = withDefaults (*given);
}

juce::AudioPlayHead::PositionInfo MorvixMixerProcessor::withDefaults (const juce::AudioPlayHead::PositionInfo& given)
{
    const auto defaults = GrabMidi::defaultPosition();
    auto result = given;

    if (! result.getBpm().hasValue())                     result.setBpm (defaults.getBpm());
    if (! result.getTimeSignature().hasValue())           result.setTimeSignature (defaults.getTimeSignature());
    if (! result.getTimeInSamples().hasValue())           result.setTimeInSamples (defaults.getTimeInSamples());
    if (! result.getTimeInSeconds().hasValue())           result.setTimeInSeconds (defaults.getTimeInSeconds());
    if (! result.getEditOriginTime().hasValue())          result.setEditOriginTime (defaults.getEditOriginTime());
    if (! result.getPpqPosition().hasValue())             result.setPpqPosition (defaults.getPpqPosition());
    if (! result.getPpqPositionOfLastBarStart().hasValue()) result.setPpqPositionOfLastBarStart (defaults.getPpqPositionOfLastBarStart());
    if (! result.getFrameRate().hasValue())               result.setFrameRate (defaults.getFrameRate());
    if (! result.getLoopPoints().hasValue())              result.setLoopPoints (defaults.getLoopPoints());

    // A tempo of 0, negative or not finite would stall or run away every
    // player; such a host tempo counts as not given.
    const auto bpm = *result.getBpm();

    if (! (std::isfinite (bpm) && bpm > 0.0))
        result.setBpm (defaults.getBpm());

    return result;
}

void MorvixMixerProcessor::fillEngineContext (const juce::AudioBuffer<float>& buffer)
{
    auto& properties = midiProcessor->properties;
    const auto& position = midiProcessor->combinedSource->lastPositionInfo;

    // Reuses the context's storage while it is large enough.
    properties.buffer.makeCopyOf (buffer, true);
    properties.positionInfo = toCurrentPositionInfo (position);
    properties.positionTempo = properties.positionInfo.bpm;
    properties.sampleRate = chooseEngineSampleRate();
}

double MorvixMixerProcessor::chooseEngineSampleRate() const noexcept
{
    const auto& combined = *midiProcessor->combinedSource;

    if (ParameterFunctions::isOn (combined.useCustomSampleRate) && combined.customSampleRate != nullptr)
        return (double) combined.customSampleRate->getValue();

    return getSampleRate();
}

juce::AudioPlayHead::CurrentPositionInfo MorvixMixerProcessor::toCurrentPositionInfo (const juce::AudioPlayHead::PositionInfo& position)
{
    juce::AudioPlayHead::CurrentPositionInfo info;
    const auto signature = position.getTimeSignature().orFallback (juce::AudioPlayHead::TimeSignature { 4, 4 });
    const auto loop = position.getLoopPoints().orFallback (juce::AudioPlayHead::LoopPoints {});

    info.bpm = position.getBpm().orFallback (120.0);
    info.timeSigNumerator = signature.numerator;
    info.timeSigDenominator = signature.denominator;
    info.timeInSamples = position.getTimeInSamples().orFallback (0);
    info.timeInSeconds = position.getTimeInSeconds().orFallback (0.0);
    info.editOriginTime = position.getEditOriginTime().orFallback (0.0);
    info.ppqPosition = position.getPpqPosition().orFallback (0.0);
    info.ppqPositionOfLastBarStart = position.getPpqPositionOfLastBarStart().orFallback (0.0);
    info.frameRate = position.getFrameRate().orFallback (juce::AudioPlayHead::FrameRate());
    info.isPlaying = position.getIsPlaying();
    info.isRecording = position.getIsRecording();
    info.ppqLoopStart = loop.ppqStart;
    info.ppqLoopEnd = loop.ppqEnd;
    info.isLooping = position.getIsLooping();
    return info;
}

//==============================================================================
void MorvixMixerProcessor::loadRecordedTake()
{
    const juce::ScopedLock stateGuard (getStateLock());
    auto& combined = *midiProcessor->combinedSource;
    const auto target = capturePad == -1 ? (combined.isCombinedMode.load() ? -1 : combined.stateIndex.load())
                                         : capturePad;

    if (combined.padBank.getPad (target) == nullptr)
        return;

    const MidiProcessor::OutOfPlay outOfPlay (*midiProcessor);

    combined.padBank.applyMidiPath (target, grabMidi.lastRecordedFile.getFullPathName(), nullptr);

    auto& padSampler = *midiProcessor->padSampler;
    padSampler.player.tryLoadSource();

    const juce::SpinLock::ScopedLockType lock (padSampler.displayLock);
    padSampler.displaySequence.clear();
}

//==============================================================================
void MorvixMixerProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Hosts may ask from a thread of their own, while the message thread is
    // theirs too (an open editor on Linux): the state lock keeps the message
    // thread's work out meanwhile, and nothing here waits for that thread.
    const juce::ScopedLock stateGuard (getStateLock());
    writeState (destData);
}

void MorvixMixerProcessor::writeState (juce::MemoryBlock& destData)
{
    presetManager->getStateInformation (destData);
}

void MorvixMixerProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A restore rebuilds the pads and republishes the players' clips: on the
    // host's thread, under the state lock, so that it never meets the message
    // thread's timers and is complete before the host's next block.
    const juce::ScopedLock stateGuard (getStateLock());
    readState (data, sizeInBytes);
}

void MorvixMixerProcessor::readState (const void* data, int sizeInBytes)
{
    const MidiProcessor::OutOfPlay outOfPlay (*midiProcessor);

    // The bytes are parsed first: parsing reads nothing of the instance, and
    // knowing whether they parsed tells whether the restore below reloads the
    // engine anyway.
    const auto size = sizeInBytes > 0 ? (size_t) sizeInBytes : (size_t) 0;
    auto root = presetManager->getXmlFromBinary (data, size);

    if (root != nullptr)
        presetManager->resetToNewPreset();
    else
        presetManager->createNewPreset();

    presetManager->state = std::move (root);
    presetManager->fromXmlElement (presetManager->state.get());

    // What the engine's timer would push within 33 ms (the restored pad to its
    // player, then that pad's settings), pushed now, so that blocks right
    // after the restore already play what was restored.
    midiProcessor->updateSampler();
    midiProcessor->updateSampler();
}

//==============================================================================
void MorvixMixerProcessor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    sendChangeMessage();
}

void MorvixMixerProcessor::valueChanged (juce::Value&)
{
}

void MorvixMixerProcessor::timerCallback()
{
    const juce::ScopedLock stateGuard (getStateLock());
    auto& combined = *midiProcessor->combinedSource;

    if (padIndex < 0)
        padSource = &combined;
    else
        padSource = combined.padBank.getPad (padIndex);
}

//==============================================================================
double MorvixMixerProcessor::getTailLengthSeconds() const { return 0.0; }
bool MorvixMixerProcessor::acceptsMidi() const { return true; }
bool MorvixMixerProcessor::producesMidi() const { return true; }
bool MorvixMixerProcessor::isMidiEffect() const { return mixer_processor::buildIsMidiEffect(); }
juce::AudioProcessorEditor* MorvixMixerProcessor::createEditor() { return nullptr; }
bool MorvixMixerProcessor::hasEditor() const { return false; }
int MorvixMixerProcessor::getNumPrograms() { return 1; }
int MorvixMixerProcessor::getCurrentProgram() { return 0; }
void MorvixMixerProcessor::setCurrentProgram (int) {}
const juce::String MorvixMixerProcessor::getProgramName (int) { return {}; }
void MorvixMixerProcessor::changeProgramName (int, const juce::String&) {}

} // namespace lm

/*
 * An audio processor that feeds host MIDI into two samplers, one for the combined layout and one
 * for the edited pad, and returns what they produce, optionally rendered through an internal
 * synthesiser. Each block first takes the combined source's published playback lookup. It then
 * filters the host events: control changes are set aside, and in combined mode a note must match
 * an enabled mapping slot or close a note that already passed. The filtered input is swapped into
 * the shared properties, both samplers run, and the result goes back to the host clamped inside
 * the block. A message-thread timer republishes the lookup, broadcasts changes the blocks only
 * marked, pushes parameter values into the active sampler and refreshes its source and slice.
 * setState and reloadGlobalAsYouWere switch between pads and combined mode and reload clips.
 */
#include "../lm_midi.h"

#include <cmath>
#include <limits>

namespace lm
{

// The module is compiled as one unit: these names must not meet the helpers
// of other sources.
namespace midi_engine
{
    // Gives about thirty updateSampler ticks a second.
    constexpr int timerPeriodMs = 33;
    // Keeps the tempo factor positive even when the slice tempo parameter is zero or negative.
    constexpr double smallestTempoFactor = 1e-7;

    // A missing parameter counts as off, and a present one is on from 0.5 upward.
    bool isOn (const std::shared_ptr<AudioParameterBoolChangeBroadcaster>& parameter) noexcept
    {
        return parameter != nullptr && parameter->getValue() >= 0.5f;
    }

    double valueOf (const std::shared_ptr<NonNormalisedParameterFloat>& parameter, double fallback) noexcept
    {
        return parameter != nullptr ? (double) parameter->getValue() : fallback;
    }

    // NaN gives 0, and anything else is truncated toward zero and clamped. For example, -2.7 gives
    // -2 and 3e10 gives the int maximum.
    int truncateToInt (double value) noexcept
    {
        if (std::isnan (value))
            return 0;

        constexpr auto lowest = (double) std::numeric_limits<int>::min();
        constexpr auto highest = (double) std::numeric_limits<int>::max();
        return (int) juce::jlimit (lowest, highest, std::trunc (value));
    }

    void switchOff (const std::shared_ptr<AudioParameterBoolChangeBroadcaster>& parameter)
    {
        if (parameter != nullptr)
            parameter->setValueNotifyingHost (0.0f);
    }

    template <typename Value>
    bool store (std::atomic<Value>& target, Value value) noexcept
    {
        // The exchange writes and compares in one atomic step, and reports whether the value
        // actually changed.
        return target.exchange (value) != value;
    }

    bool isNoteOn (const juce::MidiMessageMetadata& event) noexcept
    {
        return event.numBytes >= 3 && (event.data[0] & 0xf0) == 0x90 && event.data[2] != 0;
    }

    bool isNoteOff (const juce::MidiMessageMetadata& event) noexcept
    {
        const auto type = event.data[0] & 0xf0;
        // A note-on with velocity 0 counts here as a note-off, which matches isNoteOn's exclusion
        // of it.
        return event.numBytes >= 3 && (type == 0x80 || (type == 0x90 && event.data[2] == 0));
    }

    bool isControlChange (const juce::MidiMessageMetadata& event) noexcept
    {
        return event.numBytes >= 1 && (event.data[0] & 0xf0) == 0xb0;
    }
} // namespace midi_engine

const juce::String MidiProcessor::noPadFileHint { "Edit a pad to load a MIDI file" };

//==============================================================================
MidiProcessor::MidiProcessor (juce::String, const BusesProperties& buses,
                              bool hasAudioOutputToUse, bool)
    : juce::AudioProcessor (buses),
      hasAudioOutput (hasAudioOutputToUse)
{
    auto source = std::make_shared<MultiMidiSamplerSource> ("Morvix2");
    source->editedPadSource = nullptr;
    source->toConstruct();
    source->useCustomBaseTempo->setValueNotifyingHost (0.0f);
    source->labelName = "Morvix-Combined";
    source->padBank.addChangeListener (source.get());
    combinedSource = source;
    combinedSource->addChangeListener (this);

    // The pad sampler asks findPadForPlayer each time it looks its source up, while the combined
    // sampler always gets the combined source.
    padSampler = std::make_shared<MidiSampler> (properties, [this] { return findPadForPlayer(); });
    combinedSampler = std::make_shared<MidiSampler> (properties, [this]
    {
        return static_cast<MidiSamplerSource*> (combinedSource.get());
    });

    // Set before the listener is added, so this initial value triggers no valueChanged.
    internalSound = false;
    internalSound.addListener (this);

    padSampler->addChangeListener (this);
    combinedSampler->addChangeListener (this);

    // The blocks read the mapping only from what was handed over.
    combinedSource->publishPlaybackLookup();

    // From now on updateSampler runs on every tick.
    startTimer (midi_engine::timerPeriodMs);
}

MidiProcessor::~MidiProcessor()
{
    stopTimer();
    internalSound.removeListener (this);
    padSampler->removeChangeListener (this);
    combinedSampler->removeChangeListener (this);
    combinedSource->removeChangeListener (this);
}

const juce::String MidiProcessor::getName() const
{
    return "Morvix";
}

void MidiProcessor::prepareToPlay (double sampleRate, int blockSize)
{
    // A zero or negative block size is treated as 1. Buffers are sized for at least
    // renderEventCapacity events, or two per sample.
    const auto size = juce::jmax (1, blockSize);
    const auto bytes = MidiPlayerProcessor::bytesForShortEvents (
        juce::jmax (MidiPlayerProcessor::renderEventCapacity, 2 * size));

    padSampler->prepareToPlay (sampleRate, size);
    combinedSampler->prepareToPlay (sampleRate, size);

    for (auto* buffer : { &properties.inputMidi, &properties.controllerMidi, &filteredInput })
        buffer->ensureSize (bytes);

    // The output and the block result trade storage every block, so both get
    // room for what both players and the control changes may add.
    for (auto* buffer : { &properties.outputMidi, &blockResult })
        buffer->ensureSize (3 * bytes);

    // Keeps at least one channel, and only resizes when the length actually changes.
    properties.buffer.setSize (juce::jmax (1, properties.buffer.getNumChannels()), size, true, false, true);

    // Pushes settings and sources before the first block plays.
    updateSampler();
    synth.synthesiser.setCurrentPlaybackSampleRate (sampleRate);
}

void MidiProcessor::releaseResources()
{
}

//==============================================================================
void MidiProcessor::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    // The lookup is valid only between begin and end, so runBlock must not keep it.
    const auto* lookup = combinedSource->beginPlaybackBlock();
    runBlock (audio, midi, lookup);
    combinedSource->endPlaybackBlock();
}

void MidiProcessor::runBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi, const PlaybackLookup* lookup)
{
    const auto numSamples = audio.getNumSamples();

    // With the engine off, host events pass through unchanged. Input gathered so far is dropped so
    // that it does not play later.
    if (! engineEnabled.load())
    {
        if (shouldRenderSynth())
            synth.processBlock (audio, midi);

        properties.inputMidi.clear();
        return;
    }

    // Runs before the empty-block check, so events gathered here stay in filteredInput and
    // controllerMidi for the next block.
    filterHostEvents (midi, lookup);
    applyActivePlayerRule();

    // A block without samples has no sample to put an event on. What came in
    // waits for the next block, so that no note-off is lost; the queued
    // previews stay queued.
    if (numSamples <= 0)
    {
        midi.clear();
        return;
    }

    setBlockLength (numSamples);

    properties.inputMidi.clear();
    // After the swap, filteredInput holds the old, cleared input storage, so the next block starts
    // empty without allocating.
    properties.inputMidi.swapWith (filteredInput);
    // Merges events from the on-screen keyboard into the input before the samplers read it.
    keyboardState.processNextMidiBuffer (properties.inputMidi, 0, numSamples, true);

    // Both samplers append to properties.outputMidi. The active flags set by applyActivePlayerRule
    // decide which one plays.
    combinedSampler->processBlock();
    padSampler->processBlock();

    // Host control changes are added after the samplers, keeping their sample positions.
    properties.outputMidi.addEvents (properties.controllerMidi, 0, -1, 0);
    properties.controllerMidi.clear();

    blockResult.clear();
    // The swap hands outputMidi the cleared storage of blockResult for the next block.
    blockResult.swapWith (properties.outputMidi);

    if (shouldRenderSynth())
        synth.processBlock (audio, blockResult);

    properties.inputMidi.clear();
    copyResultToHost (midi, numSamples);
}

void MidiProcessor::filterHostEvents (const juce::MidiBuffer& host, const PlaybackLookup* lookup) noexcept
{
    // The mode is read once, so every event of the block is judged the same way.
    const auto combinedMode = combinedSource->isCombinedMode.load();

    for (const auto event : host)
    {
        if (event.numBytes < 1)
            continue;

        // A control change is copied aside here and is still tested by the mapping below, with its
        // second byte as the key.
        if (midi_engine::isControlChange (event))
            properties.controllerMidi.addEvent (event.data, event.numBytes, event.samplePosition);

        if (combinedMode && ! passesMapping (event, lookup))
            continue;

        trackPassedNote (event);
        filteredInput.addEvent (event.data, event.numBytes, event.samplePosition);
    }
}

bool MidiProcessor::passesMapping (const juce::MidiMessageMetadata& event, const PlaybackLookup* lookup) const noexcept
{
    // A note-off passes whenever a matching note-on passed earlier, even if its slot has since
    // been disabled, so no note is left hanging.
    if (midi_engine::isNoteOff (event))
        if (passedNoteOns[(size_t) (event.data[0] & 0x0f)][(size_t) (event.data[1] & 0x7f)] > 0)
            return true;

    // Without a lookup, only note-offs of notes that passed get through.
    return lookup != nullptr && firstMatchingSlotEnabled (lookup->slots, event.data, event.numBytes);
}

void MidiProcessor::trackPassedNote (const juce::MidiMessageMetadata& event) noexcept
{
    const auto on = midi_engine::isNoteOn (event);

    if (! on && ! midi_engine::isNoteOff (event))
        return;

    // Counts are kept per channel and note number. They stop at 65535, and a note-off with nothing
    // counted leaves 0.
    auto& count = passedNoteOns[(size_t) (event.data[0] & 0x0f)][(size_t) (event.data[1] & 0x7f)];

    if (on && count < std::numeric_limits<juce::uint16>::max())
        ++count;
    else if (! on && count > 0)
        --count;
}

bool MidiProcessor::firstMatchingSlotEnabled (const juce::Array<MappingSlot>& slots,
                                              const juce::uint8* data, int numBytes) noexcept
{
    if (data == nullptr || numBytes < 2)
        return false;

    const auto key = (int) data[1];

    // The first slot whose trigger matches decides. For example, with slots [60 disabled, 60
    // enabled], key 60 does not pass. If no slot matches, the event does not pass.
    for (const auto& slot : slots)
        if (slot.midiTrigger == key)
            return slot.enabled;

    return false;
}

void MidiProcessor::setBlockLength (int numSamples)
{
    // The players take the block length from here; it must be this block's,
    // or they would place events beyond its end.
    auto& buffer = properties.buffer;

    // properties.buffer was sized in prepareToPlay, so it is resized only when a block's length
    // differs.
    if (buffer.getNumSamples() != numSamples)
        buffer.setSize (juce::jmax (1, buffer.getNumChannels()), numSamples, true, false, true);
}

void MidiProcessor::copyResultToHost (juce::MidiBuffer& midi, int numSamples)
{
    midi.clear();

    // The players stay inside the block; a host control change stamped beyond
    // its end goes out on its last sample.
    for (const auto event : blockResult)
        if (event.samplePosition >= 0)
            midi.addEvent (event.data, event.numBytes, juce::jmin (event.samplePosition, numSamples - 1));

    blockResult.clear();
}

bool MidiProcessor::shouldRenderSynth() const noexcept
{
    // Needs both an audio output and the internal-sound switch.
    return hasAudioOutput && midi_engine::isOn (combinedSource->useInternalSound);
}

//==============================================================================
bool MidiProcessor::isOtherPadPreviewed() const noexcept
{
    const auto previewed = combinedSource->previewedPadIndex.load();
    // -1 means no preview. Previewing the pad that is being edited does not count.
    return previewed != -1 && previewed != combinedSource->stateIndex.load();
}

MidiSampler& MidiProcessor::activePlayer() const noexcept
{
    // The combined sampler serves both combined mode and previews of another pad.
    if (combinedSource->isCombinedMode.load() || isOtherPadPreviewed())
        return *combinedSampler;

    return *padSampler;
}

void MidiProcessor::applyActivePlayerRule() noexcept
{
    // Exactly one of the two samplers is active after this.
    const auto combinedActive = &activePlayer() == combinedSampler.get();
    combinedSampler->active = combinedActive;
    padSampler->active = ! combinedActive;
}

MidiSamplerSource* MidiProcessor::findPadForPlayer() const noexcept
{
    // Called wherever a player looks its source up: it only looks. What the
    // edited pad must be told goes through prepareEditedPadForPlayer.
    auto* pad = combinedSource->findEditedPad();
    // A scale pad gives the pad sampler no source.
    return pad != nullptr && ! pad->isScale() ? pad : nullptr;
}

void MidiProcessor::prepareEditedPadForPlayer()
{
    // In pad mode the player gets the pad's whole file and the note picks the
    // slice; the combined layout resets this for its own use, so it is set
    // again before every load and every tick.
    auto* pad = combinedSource->resolveEditedPad();

    // wholeFileMode is true only outside combined mode.
    if (pad != nullptr && ! pad->isScale())
        pad->wholeFileMode = ! combinedSource->isCombinedMode.load();
}

MidiSamplerSource* MidiProcessor::resolveParameterSource()
{
    // Follows the same rule as activePlayer. In pad mode the result is null when no edited pad
    // resolves.
    if (combinedSource->isCombinedMode.load() || isOtherPadPreviewed())
        return combinedSource.get();

    return combinedSource->resolveEditedPad();
}

//==============================================================================
void MidiProcessor::timerCallback()
{
    updateSampler();
}

void MidiProcessor::updateSampler()
{
    combinedSource->publishPlaybackLookupIfChanged();
    sendPendingChanges();

    auto& source = *combinedSource;
    MidiSampler* sampler = combinedSampler.get();
    MidiSamplerSource* parameterSource = &source;

    // There are three cases: combined mode, a preview of another pad (combined sampler,
    // non-combined flag), and pad mode. Pad mode returns early when no pad resolves, leaving the
    // active flags as they were.
    if (source.isCombinedMode.load())
    {
        properties.isCombinedMode = true;
    }
    else if (isOtherPadPreviewed())
    {
        properties.isCombinedMode = false;
    }
    else
    {
        parameterSource = resolveParameterSource();

        if (parameterSource == nullptr)
            return;

        properties.isCombinedMode = false;
        sampler = padSampler.get();
    }

    combinedSampler->active = sampler == combinedSampler.get();
    padSampler->active = sampler == padSampler.get();

    // Settings go in before the source refresh, so updateSlice sees this tick's slice values.
    pushSettings (*sampler, *parameterSource);
    refreshSource (*sampler);
}

void MidiProcessor::pushSettings (MidiSampler& sampler, MidiSamplerSource& p)
{
    namespace engine = midi_engine;
    auto& global = *combinedSource;
    auto changed = false;

    if (auto* s = sampler.source.load())
    {
        // The slice values go into the sampler's current source only. A missing bank reads 0, and
        // a missing size or shift keeps the current value.
        changed |= engine::store (s->sliceBank, engine::truncateToInt (engine::valueOf (p.singleSliceBank, 0.0)));
        changed |= engine::store (s->sliceSize, engine::valueOf (p.singleSliceSize, s->sliceSize.load()));
        changed |= engine::store (s->sliceShift, engine::valueOf (p.singleSliceShift, s->sliceShift.load()));
    }

    const auto semitones = engine::truncateToInt (engine::valueOf (p.singleTransposeSemitones, 0.0));
    // Only the slice and transposition values count as changes that get broadcast.
    changed |= engine::store (sampler.player.transposition, semitones);

    sampler.player.channelSum = engine::isOn (global.useChannelSum);
    // Mode 0 plays the input velocity alone, and mode 1 scales it by the file's velocity.
    properties.velocityMode = engine::isOn (global.useInputVelocity) ? 0 : 1;
    // The tempo is the custom base tempo when that switch is on, falling back to fallbackTempo if
    // its parameter is missing. Otherwise it is the host's position tempo.
    sampler.tempo = engine::isOn (global.useCustomBaseTempo)
                        ? engine::valueOf (global.customBaseTempo, MidiSampler::fallbackTempo)
                        : properties.positionTempo.load();
    sampler.tempoFactor = juce::jmax (engine::valueOf (p.singleSliceTempo, 1.0), engine::smallestTempoFactor);
    sampler.player.freeze = engine::isOn (p.freezeModeEnabled);
    // Turning this off reaches valueChanged, which stops the synthesiser's voices.
    internalSound = engine::isOn (global.useInternalSound);

    if (changed)
        sendChangeMessage();
}

void MidiProcessor::refreshSource (MidiSampler& sampler)
{
    if (&sampler == padSampler.get())
        prepareEditedPadForPlayer();

    // A null result from the getter keeps the previous source.
    if (auto* fresh = sampler.sourceGetter != nullptr ? sampler.sourceGetter() : nullptr)
        sampler.source = fresh;

    if (auto* current = sampler.source.load())
    {
        // The last input message picks the slice to play.
        auto message = current->lastInputMidiMessage.load();
        sampler.updateSlice (message);
    }
}

void MidiProcessor::sendPendingChanges()
{
    // The blocks only mark what changed: broadcasting posts a message, which
    // the audio thread must not do.
    for (auto* sampler : { combinedSampler.get(), padSampler.get() })
    {
        // Each pending change goes out from its own broadcaster and from this processor.
        if (auto* changed = sampler->consumePendingChange())
        {
            changed->sendChangeMessage();
            sendChangeMessage();
        }
    }
}

//==============================================================================
void MidiProcessor::setState (int pad)
{
    auto& source = *combinedSource;
    // A negative pad selects combined mode, and that index is stored as given.
    source.isCombinedMode = pad < 0;
    source.stateIndex = pad;

    if (auto* edited = source.padBank.getPad (pad))
    {
        source.editedPadSource = edited;
        edited->reloadCellNotes();
    }
    else
    {
        source.editedPadSource = nullptr;
    }

    // The source that now supplies parameters gets its sustain switched off.
    if (auto* parameterSource = resolveParameterSource())
        midi_engine::switchOff (parameterSource->sustainModeEnabled);

    // Both samplers flush, and the lookup is republished for the new mode.
    padSampler->flush = true;
    combinedSampler->flush = true;
    source.publishPlaybackLookup();
}

void MidiProcessor::reloadGlobalAsYouWere()
{
    auto& source = *combinedSource;
    // The edited pad is remembered before combined mode resets stateIndex to -1.
    const auto edited = source.stateIndex.load();

    source.isCombinedMode = true;
    source.stateIndex = -1;
    source.editedPadSource = nullptr;
    midi_engine::switchOff (source.sustainModeEnabled);

    padSampler->flush = true;
    combinedSampler->flush = true;

    // The pad sampler reloads first in combined mode. If a pad was being edited, setState restores
    // it and the pad sampler reloads again with it. The combined sampler reloads last.
    reloadPlayer (*padSampler);

    if (edited != -1)
    {
        setState (edited);
        reloadPlayer (*padSampler);
    }

    reloadPlayer (*combinedSampler);

    // The combined reload rebuilt the time line's ranges.
    source.publishPlaybackLookup();
}

void MidiProcessor::reloadPlayer (MidiSampler& sampler)
{
    if (&sampler == padSampler.get())
        prepareEditedPadForPlayer();

    // The clip goes to the audio thread through the player's hand-over, so the
    // player stays in play meanwhile: a block plays the old clip or the new.
    sampler.player.tryLoadSource();

    {
        // Cleared under the sampler's display lock.
        const juce::SpinLock::ScopedLockType lock (sampler.displayLock);
        sampler.displaySequence.clear();
    }

    // Marked active right after the load. The next block's applyActivePlayerRule decides which
    // sampler really plays.
    sampler.active = true;
}

juce::String MidiProcessor::getMidiFileName()
{
    if (combinedSource->isCombinedMode.load())
        return noPadFileHint;

    if (auto* parameterSource = resolveParameterSource())
        return parameterSource->getMidiFileName();

    return noPadFileHint;
}

void MidiProcessor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    sendChangeMessage();
}

void MidiProcessor::valueChanged (juce::Value& value)
{
    // Under the synthesiser's lock, so a block being rendered is never cut
    // half way: the next block starts silent.
    if (! (bool) value.getValue())
        synth.stopAllVoicesNow();
}

//==============================================================================
double MidiProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool MidiProcessor::acceptsMidi() const
{
    return true;
}

bool MidiProcessor::producesMidi() const
{
    return true;
}

bool MidiProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* MidiProcessor::createEditor()
{
    // No editor is created, which matches hasEditor returning false.
    return nullptr;
}

bool MidiProcessor::hasEditor() const
{
    return false;
}

int MidiProcessor::getNumPrograms()
{
    return 1;
}

int MidiProcessor::getCurrentProgram()
{
    return 0;
}

void MidiProcessor::setCurrentProgram (int)
{
}

const juce::String MidiProcessor::getProgramName (int)
{
    return {};
}

void MidiProcessor::changeProgramName (int, const juce::String&)
{
}

// No state is saved here, and setStateInformation ignores what it is given.
void MidiProcessor::getStateInformation (juce::MemoryBlock&)
{
}

void MidiProcessor::setStateInformation (const void*, int)
{
}

bool MidiProcessor::isBusesLayoutSupported (const BusesLayout&) const
{
    // Every bus layout is accepted.
    return true;
}

} // namespace lm

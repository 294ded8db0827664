#include "../../lm_midi.h"

#include <cmath>
#include <limits>

namespace lm
{

// The module is compiled as one unit: these names must not meet the helpers
// of other sources.
namespace midi_engine
{
    constexpr int timerPeriodMs = 33;
    constexpr double smallestTempoFactor = 1e-7;

    double valueOf (const std::shared_ptr<NonNormalisedParameterFloat>& parameter, double fallback) noexcept
    {
        return parameter != nullptr ? (double) parameter->getValue() : fallback;
    }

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
        return target.exchange (value) != value;
    }

    bool isNoteOn (const juce::MidiMessageMetadata& event) noexcept
    {
        return event.numBytes >= 3 && (event.data[0] & 0xf0) == 0x90 && event.data[2] != 0;
    }

    bool isNoteOff (const juce::MidiMessageMetadata& event) noexcept
    {
        const auto type = event.data[0] & 0xf0;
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

    padSampler = std::make_shared<MidiSampler> (properties, [this] { return findPadForPlayer(); });
    combinedSampler = std::make_shared<MidiSampler> (properties, [this]
    {
        return static_cast<MidiSamplerSource*> (combinedSource.get());
    });

    internalSound = false;
    internalSound.addListener (this);

    padSampler->addChangeListener (this);
    combinedSampler->addChangeListener (this);

    // The blocks read the mapping only from what was handed over.
    combinedSource->publishPlaybackLookup();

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

    properties.buffer.setSize (juce::jmax (1, properties.buffer.getNumChannels()), size, true, false, true);

    const juce::ScopedLock stateGuard (getStateLock());
    updateSampler();
    synth.synthesiser.setCurrentPlaybackSampleRate (sampleRate);
}

void MidiProcessor::releaseResources()
{
}

//==============================================================================
void MidiProcessor::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    const auto* lookup = combinedSource->beginPlaybackBlock();
    runBlock (audio, midi, lookup);
    combinedSource->endPlaybackBlock();
}

void MidiProcessor::runBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi, const PlaybackLookup* lookup)
{
    const auto numSamples = audio.getNumSamples();

    if (! engineEnabled.load())
    {
        if (shouldRenderSynth())
            synth.processBlock (audio, midi);

        properties.inputMidi.clear();
        return;
    }

    filterHostEvents (midi, lookup);
    auto* const playing = applyActivePlayerRule();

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
    properties.inputMidi.swapWith (filteredInput);
    keyboardState.processNextMidiBuffer (properties.inputMidi, 0, numSamples, true);

    // Every note-off a flush owes goes out at sample 0 before anything this
    // block plays. The edited-pad player's bookkeeping covers the output of
    // both players, so it goes first and keeps the order the notes started
    // in; the combined player's then only finds what is already closed.
    padSampler->serveFlush();
    combinedSampler->serveFlush();

    // The players play as the rule chose for this block, whatever the message
    // thread writes to their flags meanwhile: only one renders. Both take the
    // block over before either plays, so the one that is not heard knows
    // where its notes end before the heard one sends anything, and those
    // note-offs join the heard one's events in time order.
    combinedSampler->beginBlock (playing == combinedSampler.get());
    padSampler->beginBlock (playing == padSampler.get());
    combinedSampler->playBlock (padSampler.get());
    padSampler->playBlock (combinedSampler.get());

    properties.outputMidi.addEvents (properties.controllerMidi, 0, -1, 0);
    properties.controllerMidi.clear();

    blockResult.clear();
    blockResult.swapWith (properties.outputMidi);

    if (shouldRenderSynth())
        synth.processBlock (audio, blockResult);

    properties.inputMidi.clear();
    copyResultToHost (midi, numSamples);
}

void MidiProcessor::filterHostEvents (const juce::MidiBuffer& host, const PlaybackLookup* lookup) noexcept
{
    const auto combinedMode = combinedSource->isCombinedMode.load();

    for (const auto event : host)
    {
        if (event.numBytes < 1)
            continue;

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
    if (midi_engine::isNoteOff (event))
        if (passedNoteOns[(size_t) (event.data[0] & 0x0f)][(size_t) (event.data[1] & 0x7f)] > 0)
            return true;

    return lookup != nullptr && firstMatchingSlotEnabled (lookup->slots, event.data, event.numBytes);
}

void MidiProcessor::trackPassedNote (const juce::MidiMessageMetadata& event) noexcept
{
    const auto on = midi_engine::isNoteOn (event);

    if (! on && ! midi_engine::isNoteOff (event))
        return;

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

    if (buffer.getNumSamples() != numSamples)
        buffer.setSize (juce::jmax (1, buffer.getNumChannels()), numSamples, true, false, true);
}

void MidiProcessor::copyResultToHost (juce::MidiBuffer& midi, int numSamples)
{
    midi.clear();

    // The players stay inside the block; a host control change stamped beyond
    // its end goes out on its last sample. The result is in time order, so
    // when every event lies inside the block its bytes are the host's as they
    // are, copied in one go.
    auto insideBlock = true;

    MidiBufferEvents::forEach (blockResult, [&] (const juce::uint8*, int, int samplePosition)
    {
        insideBlock = insideBlock && juce::isPositiveAndBelow (samplePosition, numSamples);
    });

    if (insideBlock)
    {
        midi.data.addArray (blockResult.data.begin(), blockResult.data.size());
    }
    else
    {
        MidiBufferAppender toHost (midi);

        MidiBufferEvents::forEach (blockResult, [&] (const juce::uint8* data, int numBytes, int samplePosition)
        {
            if (samplePosition >= 0)
                toHost.add (data, numBytes, juce::jmin (samplePosition, numSamples - 1));
        });
    }

    blockResult.clear();
}

bool MidiProcessor::shouldRenderSynth() const noexcept
{
    return hasAudioOutput && ParameterFunctions::isOn (combinedSource->useInternalSound);
}

//==============================================================================
bool MidiProcessor::isOtherPadPreviewed() const noexcept
{
    const auto previewed = combinedSource->previewedPadIndex.load();
    return previewed != -1 && previewed != combinedSource->stateIndex.load();
}

MidiSampler& MidiProcessor::activePlayer() const noexcept
{
    if (combinedSource->isCombinedMode.load() || isOtherPadPreviewed())
        return *combinedSampler;

    return *padSampler;
}

MidiSampler* MidiProcessor::applyActivePlayerRule() noexcept
{
    if (arePlayersOutOfPlay())
    {
        combinedSampler->active = false;
        padSampler->active = false;
        return nullptr;
    }

    auto& active = activePlayer();
    combinedSampler->active = &active == combinedSampler.get();
    padSampler->active = &active == padSampler.get();
    return &active;
}

MidiSamplerSource* MidiProcessor::findPadForPlayer() const noexcept
{
    // Called wherever a player looks its source up: it only looks. What the
    // edited pad must be told goes through prepareEditedPadForPlayer.
    auto* pad = combinedSource->findEditedPad();
    return pad != nullptr && ! pad->isScale() ? pad : nullptr;
}

void MidiProcessor::prepareEditedPadForPlayer()
{
    // In pad mode the player gets the pad's whole file and the note picks the
    // slice; the combined layout resets this for its own use, so it is set
    // again before every load and every tick.
    auto* pad = combinedSource->resolveEditedPad();

    if (pad != nullptr && ! pad->isScale())
        pad->wholeFileMode = ! combinedSource->isCombinedMode.load();
}

MidiSamplerSource* MidiProcessor::resolveParameterSource()
{
    if (combinedSource->isCombinedMode.load() || isOtherPadPreviewed())
        return combinedSource.get();

    return combinedSource->resolveEditedPad();
}

//==============================================================================
void MidiProcessor::timerCallback()
{
    const juce::ScopedLock stateGuard (getStateLock());
    updateSampler();
}

void MidiProcessor::updateSampler()
{
    const juce::ScopedLock stateGuard (getStateLock());
    combinedSource->publishPlaybackLookupIfChanged();
    sendPendingChanges();

    auto& source = *combinedSource;
    MidiSampler* sampler = combinedSampler.get();
    MidiSamplerSource* parameterSource = &source;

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

    const auto inPlay = ! arePlayersOutOfPlay();
    combinedSampler->active = inPlay && sampler == combinedSampler.get();
    padSampler->active = inPlay && sampler == padSampler.get();

    pushSettings (*sampler, *parameterSource);
    refreshSource (*sampler);
}

void MidiProcessor::pushSettings (MidiSampler& sampler, MidiSamplerSource& p)
{
    namespace engine = midi_engine;
    auto& global = *combinedSource;
    auto changed = false;

    if (auto* s = sampler.source.load())
        changed |= s->setSliceSettings (engine::truncateToInt (engine::valueOf (p.singleSliceBank, 0.0)),
                                        engine::valueOf (p.singleSliceSize, s->sliceSize.load()),
                                        engine::valueOf (p.singleSliceShift, s->sliceShift.load()));

    const auto semitones = engine::truncateToInt (engine::valueOf (p.singleTransposeSemitones, 0.0));
    changed |= engine::store (sampler.player.transposition, semitones);

    sampler.player.channelSum = ParameterFunctions::isOn (global.useChannelSum);
    properties.velocityMode = ParameterFunctions::isOn (global.useInputVelocity) ? 0 : 1;
    sampler.tempo = ParameterFunctions::isOn (global.useCustomBaseTempo)
                        ? engine::valueOf (global.customBaseTempo, MidiSampler::fallbackTempo)
                        : properties.positionTempo.load();
    sampler.tempoFactor = juce::jmax (engine::valueOf (p.singleSliceTempo, 1.0), engine::smallestTempoFactor);
    sampler.player.freeze = ParameterFunctions::isOn (p.freezeModeEnabled);
    internalSound = ParameterFunctions::isOn (global.useInternalSound);

    if (changed)
        sendChangeMessage();
}

void MidiProcessor::refreshSource (MidiSampler& sampler)
{
    if (&sampler == padSampler.get())
        prepareEditedPadForPlayer();

    if (auto* fresh = sampler.sourceGetter != nullptr ? sampler.sourceGetter() : nullptr)
        sampler.source = fresh;

    sampler.reselectSlice();
}

void MidiProcessor::sendPendingChanges()
{
    // The blocks only mark what changed: broadcasting posts a message, which
    // the audio thread must not do.
    for (auto* sampler : { combinedSampler.get(), padSampler.get() })
    {
        if (auto* changed = sampler->consumePendingChange())
        {
            changed->sendChangeMessage();
            sendChangeMessage();
        }
    }
}

//==============================================================================
MidiProcessor::OutOfPlay::OutOfPlay (MidiProcessor& engineToHold)
    : engine (engineToHold)
{
    ++engine.outOfPlayCount;
    engine.combinedSampler->active = false;
    engine.padSampler->active = false;
}

MidiProcessor::OutOfPlay::~OutOfPlay()
{
    --engine.outOfPlayCount;
}

//==============================================================================
void MidiProcessor::setState (int pad)
{
    const juce::ScopedLock stateGuard (getStateLock());
    auto& source = *combinedSource;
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

    if (auto* parameterSource = resolveParameterSource())
        midi_engine::switchOff (parameterSource->sustainModeEnabled);

    padSampler->flush = true;
    combinedSampler->flush = true;
    source.publishPlaybackLookup();

    // What the timer would push within 33 ms (the selected source to its
    // player, then its settings), pushed now: a note in the very block after
    // the selection plays the selected pad.
    updateSampler();
    updateSampler();
}

void MidiProcessor::reloadGlobalAsYouWere()
{
    const juce::ScopedLock stateGuard (getStateLock());
    auto& source = *combinedSource;
    const auto edited = source.stateIndex.load();

    source.isCombinedMode = true;
    source.stateIndex = -1;
    source.editedPadSource = nullptr;
    midi_engine::switchOff (source.sustainModeEnabled);

    padSampler->flush = true;
    combinedSampler->flush = true;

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
        const juce::SpinLock::ScopedLockType lock (sampler.displayLock);
        sampler.displaySequence.clear();
    }

    sampler.active = ! arePlayersOutOfPlay();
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
    // The value is written under the state lock, possibly on a host's thread.
    const auto on = [&]
    {
        const juce::ScopedLock stateGuard (getStateLock());
        return (bool) value.getValue();
    }();

    // Under the synthesiser's lock, so a block being rendered is never cut
    // half way: the next block starts silent.
    if (! on)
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

void MidiProcessor::getStateInformation (juce::MemoryBlock&)
{
}

void MidiProcessor::setStateInformation (const void*, int)
{
}

bool MidiProcessor::isBusesLayoutSupported (const BusesLayout&) const
{
    return true;
}

//==============================================================================
// Slice export: what the editor drags out as MIDI files and what the piano roll
// shows. Message thread only.
namespace slice_export
{
    constexpr float velocityScale = 1.0f / 127.0f;

    // Below this Tempo X a file's stamps would grow without bound.
    constexpr float smallestFileTempo = 0.05f;

    double sliceLengthOf (const MidiSamplerSource& source) noexcept
    {
        return midi_engine::valueOf (source.singleSliceSize, 1.0) / midi_engine::valueOf (source.singleSliceTempo, 1.0);
    }

    float inputVelocityOf (const juce::MidiMessage& reference) noexcept
    {
        const auto* data = reference.getRawData();

        if (reference.getRawDataSize() < 3 || data[0] < 0x80 || data[0] > 0x9f)
            return 0.0f;

        return (float) data[2] * velocityScale;
    }

    juce::uint8 velocityFor (int fileVelocity, float inputVelocity, int velocityMode) noexcept
    {
        const auto u = velocityMode == 0 ? inputVelocity : inputVelocity * ((float) fileVelocity * velocityScale);
        const auto velocity = juce::jlimit (0, 127, juce::roundToInt (u * 127.0f));

        // A note-on of velocity 0 is a note-off to every receiver: after a key
        // release the reference is a note-off, and the notes must still sound.
        return (juce::uint8) juce::jmax (1, velocity);
    }

    void setNoteOnVelocity (juce::MidiMessage& message, float inputVelocity, int velocityMode)
    {
        if (! message.isNoteOn (false))
            return;

        const auto* data = message.getRawData();
        message = juce::MidiMessage (data[0], data[1], velocityFor (data[2], inputVelocity, velocityMode),
                                     message.getTimeStamp());
    }

    bool isSwitchedOff (const AudioParamBoolGroup::Parameters& switches, int index) noexcept
    {
        if (! juce::isPositiveAndBelow (index, switches.size()))
            return true;

        const auto& parameter = switches.getReference (index);
        return parameter == nullptr || parameter->getValue() < 0.5f;
    }

    // Decided per message, without touching the notes' filter flags: those are
    // shared with the source's own notes.
    bool passesFilters (TrackMidiMessage& m, MidiSamplerSource& source, int transpose)
    {
        const auto track = m.filterProperties != nullptr ? m.filterProperties->trackIndex : 0;
        auto filtered = isSwitchedOff (source.trackFilters.parameters, track)
                        || isSwitchedOff (source.channelFilters.parameters, m.message.getChannel() - 1);

        const auto transposed = m.message.getNoteNumber() + transpose;

        if (juce::isPositiveAndBelow (transposed, 128))
            m.message.setNoteNumber (transposed);
        else
            filtered = true;

        return ! filtered;
    }

    juce::MidiMessageSequence keptMessages (const NoteSequence& notes, MidiSamplerSource& source,
                                            float inputVelocity, int velocityMode)
    {
        const auto transpose = midi_engine::truncateToInt (midi_engine::valueOf (source.singleTransposeSemitones, 0.0));
        MessageSequenceBuilder kept;

        for (const auto& note : notes.notes)
        {
            for (auto m : { note.noteOn, note.noteOff })
            {
                if (! passesFilters (m, source, transpose))
                    continue;

                setNoteOnVelocity (m.message, inputVelocity, velocityMode);
                kept.add (m.message);
            }
        }

        auto result = kept.build();
        NoteOffPairing::pair (result);
        return result;
    }

    // The slice played Loop X times in a row; frozen, only its first chord,
    // held for the whole repeat.
    void repeatSlice (NoteSequence& notes, double length, double loops, bool freeze)
    {
        if (const auto count = midi_engine::truncateToInt (loops - 1.0); count > 0)
        {
            NoteSequence original (notes);
            notes.appendNotes (original, length, length, count);
        }

        if (freeze)
            notes = notes.glueChordNotes (length * loops);
    }

    // The notes to write: the slice as the source makes it for the current mode
    // (or its whole edit MIDI), with the combined freeze and the repeats.
    NoteSequence exportedNotes (MidiSamplerSource& source, const MultiMidiSamplerSource& combined, bool useMidiFileName)
    {
        const auto combinedMode = combined.isCombinedMode.load();
        source.wholeFileMode = ! combinedMode;

        const auto* processable = combinedMode ? source.getProcessableMidi() : source.getProcessableMidiTemp();

        if (processable == nullptr)
            return {};

        IndexedNoteSequence slice (*processable);
        const auto length = sliceLengthOf (source);

        if (ParameterFunctions::isOn (combined.freezeModeEnabled))
        {
            slice.sequence = slice.sliceInstantaneous (0.0, length);
            slice.run();
        }

        const auto* chosen = useMidiFileName ? source.getEditMidi() : &slice;

        if (chosen == nullptr)
            return {};

        NoteSequence notes (chosen->sequence);

        if (! useMidiFileName)
            repeatSlice (notes, length, midi_engine::valueOf (source.singleSliceLoopX, 1.0),
                         ParameterFunctions::isOn (source.freezeModeEnabled));

        return notes;
    }

    // A label keeps the extension of the file it came from, and the file
    // writer adds ".mid" to every name: without this, "music000.mid" would be
    // written as "music000.mid.mid". A label that is nothing but the extension
    // keeps it, so that the name does not vanish.
    juce::String withoutMidiExtension (const juce::String& label)
    {
        for (const juce::String extension : { ".mid", ".midi" })
            if (label.length() > extension.length() && label.endsWithIgnoreCase (extension))
                return label.dropLastCharacters (extension.length());

        return label;
    }

    // Made legal and kept inside the temporary folder by the file writer.
    juce::String exportName (MidiSamplerSource& source, int pad, bool useMidiFileName, bool numbered)
    {
        const auto prefix = numbered && pad >= 0 && ! useMidiFileName ? juce::String (pad + 1) + " - "
                                                                       : juce::String();

        if (! useMidiFileName)
            return prefix + withoutMidiExtension (source.labelName);

        const auto path = source.isSingle() ? source.getMidiFilePath() : source.rhythmMidiPath;
        return prefix + juce::File::createFileWithoutCheckingPath (path).getFileNameWithoutExtension();
    }

    double validTempoFactor (double factor) noexcept
    {
        // As the blocks take it over.
        return std::isfinite (factor) && factor > 0.0 ? factor : 1.0;
    }
} // namespace slice_export

MidiSamplerSource* MidiProcessor::findExportSource (int pad) const noexcept
{
    if (combinedSource == nullptr)
        return nullptr;

    if (pad < 0)
        return combinedSource.get();

    return combinedSource->padBank.getPad (pad);
}

MidiSamplerSource* MidiProcessor::resolveEditedPadInPadMode()
{
    if (combinedSource->isCombinedMode.load())
        return nullptr;

    return combinedSource->resolveEditedPad();
}

juce::MidiMessage MidiProcessor::velocityReference (bool liveNote)
{
    MidiSamplerSource* from = combinedSource.get();

    if (auto* pad = resolveEditedPadInPadMode())
        from = pad;

    return liveNote ? from->lastInputOnMidiMessageTemp.load() : from->lastInputMidiMessage.load();
}

double MidiProcessor::exportTimeScale (MidiSamplerSource& source, int pad, bool useMidiFileName)
{
    if (padSampler->player.freeze.load())
        return 1.0;

    const auto& tempoSource = useMidiFileName && pad >= 0 ? source : *combinedSource;
    const auto tempo = (float) midi_engine::valueOf (tempoSource.singleSliceTempo, 1.0);
    return 1.0 / (double) juce::jmax (slice_export::smallestFileTempo, tempo);
}

juce::File MidiProcessor::getFile (int pad, bool useMidiFileName, bool numbered)
{
    const juce::ScopedLock stateGuard (getStateLock());
    auto* source = findExportSource (pad);

    if (source == nullptr)
        return {};

    const auto notes = slice_export::exportedNotes (*source, *combinedSource, useMidiFileName);

    if (notes.notes.isEmpty())
        return {};

    const auto inputVelocity = slice_export::inputVelocityOf (velocityReference (false));
    auto sequence = slice_export::keptMessages (notes, *source, inputVelocity, properties.velocityMode.load());
    const auto channel = ParameterFunctions::isOn (combinedSource->useChannelSum) ? 1 : -1;

    // Handed over, not copied: JUCE copies a paired sequence in time of its
    // notes times the events each one lasts.
    return MidiFunctions::midiToTempFile (ProductFolders::getTemporaryFolder(),
                                          slice_export::exportName (*source, pad, useMidiFileName, numbered),
                                          std::move (sequence),
                                          notes.properties->ticksPerQuarterNote,
                                          exportTimeScale (*source, pad, useMidiFileName),
                                          channel);
}

//==============================================================================
void MidiProcessor::updateDisplay (MidiSampler& sampler)
{
    // The audio thread moves the player's own slice range at every note-on and
    // rewrites its time base every block; the display reads instead the range
    // and the clip this thread handed over last, and the pushed tempo factor.
    auto& player = sampler.player;
    const auto range = sampler.getDisplaySlice();
    const auto factor = slice_export::validTempoFactor (sampler.tempoFactor.load());

    auto slice = player.loadedMidi.slice (range.start, juce::jmax (range.end, range.start));
    auto instant = player.loadedMidi.sliceInstantaneous (range.start, std::abs (range.end - range.start) / factor);

    const juce::SpinLock::ScopedLockType lock (sampler.displayLock);
    player.displaySlice = slice;
    player.displayInstantSlice = instant;
    sampler.displaySequence = player.freeze.load() ? player.displayInstantSlice : player.displaySlice;
}

NoteSequence* MidiProcessor::getLatestFilteredSlice()
{
    const juce::ScopedLock stateGuard (getStateLock());
    if (combinedSource == nullptr)
        return &latestFilteredSlice;

    const auto combinedMode = combinedSource->isCombinedMode.load();
    auto* editedPad = resolveEditedPadInPadMode();

    if (! combinedMode && editedPad == nullptr)
        return &latestFilteredSlice;

    // The blocks set the players' active flags by this same rule every block,
    // and keep both off while the pads are being restored: only the choice is
    // made here.
    auto& sampler = activePlayer();
    auto& current = combinedMode || isOtherPadPreviewed() ? *combinedSource : *editedPad;

    if (sampler.source.load() != nullptr)
        updateDisplay (sampler);

    NoteSequence shown;

    {
        const juce::SpinLock::ScopedLockType lock (sampler.displayLock);
        shown = sampler.displaySequence;
    }

    const auto transpose = midi_engine::truncateToInt (midi_engine::valueOf (current.singleTransposeSemitones, 0.0));
    latestFilteredSlice = NoteSequence::filterNotes (shown, current.trackFilters.switches(),
                                                     current.channelFilters.switches(), transpose);

    const auto inputVelocity = slice_export::inputVelocityOf (velocityReference (true));
    const auto mode = properties.velocityMode.load();

    for (auto& note : latestFilteredSlice.notes)
        slice_export::setNoteOnVelocity (note.noteOn.message, inputVelocity, mode);

    return &latestFilteredSlice;
}

} // namespace lm

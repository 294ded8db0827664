/*
 * Implements the base slice-player source. It builds the slice parameters, keeps the last incoming
 * notes in atomic messages, and holds the loaded MIDI files together with their saved texts. A 100
 * ms timer calls updateSlicer, which copies the single-slice size, shift and bank into atomics. It
 * then re-derives the bank and shift limits from the edit MIDI's length and publishes the geometry
 * as one SliceGeometry set. An audio block brackets itself with beginGeometryBlock and
 * endGeometryBlock so that getSliceGeometry returns that set, and restoring from XML first resets
 * to defaults, then rebuilds files from their stored texts.
 */
#include "../../lm_midi.h"

#include <climits>
#include <cmath>

namespace lm
{

namespace
{
    // Slice counts beyond this are meaningless, and keep every integer step
    // of the slice arithmetic exact in a double and far from overflow.
    constexpr double maxWholeSlices = 4503599627370496.0; // 2^52

    // Shared builder for every float parameter here; the unit label is always empty, and the
    // range, default and wrap flag pass through unchanged.
    std::shared_ptr<NonNormalisedParameterFloat> makeFloat (const juce::String& identifier,
                                                            const juce::String& name,
                                                            NonNormalisedFloatRange range,
                                                            float defaultValue,
                                                            bool wrap)
    {
        return std::make_shared<NonNormalisedParameterFloat> (identifier, name, juce::String(), range, defaultValue, wrap);
    }

    std::shared_ptr<NonNormalisedParameterFloat> makeBank (const juce::String& identifier)
    {
        // The 127 end holds only until refreshLimits lowers it to the bank count of the loaded
        // clip.
        return makeFloat (identifier, "Bank #", { 0.0f, 127.0f, 1.0f }, 0.0f, true);
    }

    std::shared_ptr<NonNormalisedParameterFloat> makeSize (const juce::String& identifier)
    {
        // Size in beats; slicePositionCount divides the clip length by it, and refreshLimits makes
        // the current size the end of the shift range.
        return makeFloat (identifier, "Size", { 0.125f, 128.0f, 1.0f }, 4.0f, false);
    }

    std::shared_ptr<NonNormalisedParameterFloat> makeShift (const juce::String& identifier)
    {
        // The 5120 end holds only until refreshLimits sets the shift's end to the current slice
        // size.
        return makeFloat (identifier, "Shift", { 0.0f, 5120.0f, 0.5f }, 0.0f, true);
    }

    std::shared_ptr<NonNormalisedParameterFloat> makeTempo (const juce::String& identifier)
    {
        return makeFloat (identifier, "Tempo X", { 0.001f, 32.0f, 0.25f }, 1.0f, false);
    }

    std::shared_ptr<NonNormalisedParameterFloat> makeTranspose (const juce::String& identifier)
    {
        return makeFloat (identifier, "Transpose", { -48.0f, 48.0f, 1.0f }, 0.0f, false);
    }

    void setEnd (NonNormalisedParameterFloat& parameter, float end)
    {
        // Moving only the end could leave start above end, so start is pulled down with it; a
        // range of 0.125 to 4 given end 0.1 becomes 0.1 to 0.1.
        parameter.range.end = end;

        if (parameter.range.start > end)
            parameter.range.start = end;
    }

    template <typename Parameter>
    void toDefaultValue (const std::shared_ptr<Parameter>& parameter)
    {
        // Null-safe, so toDefault can reset the bool parameters without checking each one itself.
        if (parameter != nullptr)
            parameter->setValue (parameter->getDefaultValue());
    }

    int readByteCount (const juce::XmlElement& element, const char* attribute)
    {
        // A missing count reads as 0 and any value is held to 0..INT_MAX, so loadFromText then
        // skips that text.
        return GuardedXml::readInt (element, juce::Identifier (attribute), 0, 0, INT_MAX);
    }

    // Rebuilds a MIDI file from its stored text unless it already holds events.
    void loadFromText (juce::MidiFile& file, const juce::String& text, int size)
    {
        if (text.isEmpty() || size <= 0)
            return;

        // A file with tracks and a non-zero last timestamp is kept. In fromXmlElement, toDefault
        // has just cleared the rhythm, pitch and cell files, so there they are always rebuilt when
        // text and size allow.
        if (file.getNumTracks() > 0 && file.getLastTimestamp() != 0.0)
            return;

        file = MidiFunctions::midiFileFromBinaryDataString (text, size);
    }

    int truncateToInt (double value) noexcept
    {
        // NaN maps to 0 before clamping; other values are truncated toward zero and clamped into
        // int range before the cast, so 2.9 gives 2, -2.9 gives -2 and 1e12 gives INT_MAX.
        if (std::isnan (value))
            return 0;

        return (int) juce::jlimit ((double) INT_MIN, (double) INT_MAX, std::trunc (value));
    }
}

//==============================================================================
MidiSamplerSource::MidiSamplerSource (MidiMapping& mapping)
    : lastInputMidiMessage(),
      lastInputOnMidiMessage(),
      lastInputOnMidiMessageTemp(),
      midiMapping (mapping)
{
    // Runs while the base is being built, so always this class's version; a
    // derived source that needs its own runs it afterwards.
    MidiSamplerSource::toConstruct();
    // Drives timerCallback, and through it updateSlicer, every 100 ms on the message thread.
    startTimer (100);
}

MidiSamplerSource::~MidiSamplerSource()
{
    // Stops the timer first so no updateSlicer can start while the listener registrations below
    // are being removed.
    stopTimer();
    stopListeningToParameters();
    // The filter groups are members, but this source is registered with them, so the registrations
    // go before the source does.
    trackFilters.removeChangeListener (this);
    channelFilters.removeChangeListener (this);
}

void MidiSamplerSource::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Nothing is recomputed here: the flag only marks the slice stale and the change is forwarded
    // to this source's own listeners.
    const juce::ScopedLock stateGuard (getStateLock());
    needsSliceUpdate = true;
    sendChangeMessage();
}

//==============================================================================
juce::MidiMessage MidiSamplerSource::initialNoteOn()
{
    // Built fresh on each call; toConstruct and toDefault store it into all three held messages.
    return juce::MidiMessage (0x90, 0x01, 0x66, 0.0);
}

// Each call makes new parameter objects, so earlier ones held elsewhere are cut off from this
// source; toConstruct detaches from them before calling this.
void MidiSamplerSource::createParameters()
{
    pitchSliceBank = makeBank ("pitchSliceBank");
    pitchSliceSize = makeSize ("pitchSliceSize");
    pitchSliceShift = makeShift ("pitchSliceShift");
    pitchSliceTempo = makeTempo ("pitchSliceTempo");
    pitchTransposeSemitones = makeTranspose ("pitchTransposeSemitones");

    rhythmSliceBank = makeBank ("rhythmSliceBank");
    rhythmSliceSize = makeSize ("rhythmSliceSize");
    rhythmSliceShift = makeShift ("rhythmSliceShift");
    rhythmSliceTempo = makeTempo ("rhythmSliceTempo");
    rhythmTransposeSemitones = makeTranspose ("rhythmTransposeSemitones");

    singleSliceBank = makeBank ("singleSliceBank");
    singleSliceSize = makeSize ("singleSliceSize");
    singleSliceShift = makeShift ("singleSliceShift");
    singleSliceTempo = makeTempo ("singleSliceTempo");
    singleTransposeSemitones = makeTranspose ("singleTransposeSemitones");
    // Loop X exists only for the single family and is not among the parameters this source listens
    // to.
    singleSliceLoopX = makeFloat ("singleSliceLoopX", "Loop X", { 1.0f, 128.0f, 1.0f }, 1.0f, false);

    // The three mode switches are created here but this class never subscribes to them.
    freezeModeEnabled = std::make_shared<AudioParameterBoolChangeBroadcaster> ("freezeModeEnabled", "Freeze slice at beginning", false);
    sustainModeEnabled = std::make_shared<AudioParameterBoolChangeBroadcaster> ("sustainModeEnabled", "Sustain slices", false);
    padFavEnabled = std::make_shared<AudioParameterBoolChangeBroadcaster> ("padFavEnabled", "Continue slices", false);
}

void MidiSamplerSource::stopListeningToParameters()
{
    // Widgets may keep replaced parameters alive; they must not call back
    // into a source that has moved on or gone.
    for (auto* parameter : { singleSliceBank.get(), singleSliceSize.get(), singleSliceShift.get(),
                             singleSliceTempo.get(), singleTransposeSemitones.get() })
        if (parameter != nullptr)
            parameter->removeChangeListener (this);
}

// Expects createParameters to have run: unlike stopListeningToParameters it does not skip null
// parameters.
void MidiSamplerSource::listenToParameters()
{
    for (auto* parameter : { singleSliceBank.get(), singleSliceSize.get(), singleSliceShift.get(),
                             singleSliceTempo.get(), singleTransposeSemitones.get() })
        parameter->addChangeListener (this);
}

void MidiSamplerSource::toConstruct()
{
    // Must come before createParameters; once the pointers are replaced, the old parameters can no
    // longer be reached to remove this listener.
    stopListeningToParameters();
    createParameters();

    // All three messages start as the same note-on, so live and selected notes agree until input
    // arrives.
    const auto noteOn = initialNoteOn();
    lastInputMidiMessage.store (noteOn);
    lastInputOnMidiMessage.store (noteOn);
    lastInputOnMidiMessageTemp.store (noteOn);

    listenToParameters();

    trackFilters.reset();
    channelFilters.reset();
    trackFilters.addChangeListener (this);
    channelFilters.addChangeListener (this);

    // A fresh, unshared state; updateMaxEndBeats then publishes geometry whose length comes from
    // this empty state.
    midiState = std::make_shared<SingleMidiState>();
    updateMaxEndBeats();
}

void MidiSamplerSource::clearSequence (IndexedNoteSequence& sequence)
{
    // Notes and buckets are cleared together so no bucket still indexes a removed note.
    sequence.sequence.clear();
    sequence.bucketBeats = 0.125;
    sequence.buckets.clear();
}

void MidiSamplerSource::toDefault()
{
    // Null entries are skipped; every float parameter of all three families, and Loop X, takes its
    // own default.
    for (auto* parameter : { pitchSliceBank.get(), pitchSliceSize.get(), pitchSliceShift.get(),
                             pitchSliceTempo.get(), pitchTransposeSemitones.get(),
                             rhythmSliceBank.get(), rhythmSliceSize.get(), rhythmSliceShift.get(),
                             rhythmSliceTempo.get(), rhythmTransposeSemitones.get(),
                             singleSliceBank.get(), singleSliceSize.get(), singleSliceShift.get(),
                             singleSliceTempo.get(), singleTransposeSemitones.get(), singleSliceLoopX.get() })
        if (parameter != nullptr)
            parameter->setValue (parameter->getDefaultValue());

    toDefaultValue (freezeModeEnabled);
    toDefaultValue (sustainModeEnabled);
    toDefaultValue (padFavEnabled);

    name = {};
    labelName = {};

    // The pad bank's cache may share this state with other pads and keeps it
    // under its path: emptying it in place would empty theirs too. The bank
    // re-binds the pad through its cache when it applies a stored pad.
    midiState = std::make_shared<SingleMidiState>();

    // Rhythm path, text, size, parsed file and both derived sequences are cleared together so none
    // describes a file the others no longer hold.
    rhythmTempFile = juce::File();
    rhythmMidiPath = {};
    rhythmMidiBinaryDataString = {};
    rhythmMidiBinaryDataSize = 0;
    rhythmMidiFile.clear();
    clearSequence (rhythmMidi);
    clearSequence (combinedEditMidi);

    pitchMidiPath = {};
    pitchMidiBinaryDataString = {};
    pitchMidiBinaryDataSize = 0;
    pitchMidiFile.clear();

    cellMidiPath = {};
    cellMidiBinaryDataString = {};
    cellMidiBinaryDataSize = 0;
    cellMidiFile.clear();
    cellFileBytes.reset();
    // processableMidi is derived from the cell file, so it is cleared along with it.
    clearSequence (processableMidi);

    const auto noteOn = initialNoteOn();
    lastInputMidiMessage.store (noteOn);
    lastInputOnMidiMessage.store (noteOn);
    lastInputOnMidiMessageTemp.store (noteOn);

    trackFilters.reset();
    channelFilters.reset();

    // Marks the slice stale the same way changeListenerCallback does, since every input to it has
    // just been reset.
    needsSliceUpdate = true;
}

//==============================================================================
double MidiSamplerSource::getLoopSize()
{
    // Uses the live note's slice, so the loop size follows the last played note-on rather than the
    // selected note.
    return getSliceTemp().getLength();
}

juce::String MidiSamplerSource::getMidiFileName()
{
    // A single source names its state's file; every other kind names its rhythm file.
    const auto path = isSingle() ? getMidiFilePath() : rhythmMidiPath;

    if (path.isEmpty())
        return {};

    // Only the last component is wanted; a stored path need not be absolute.
    return juce::File::createFileWithoutCheckingPath (path).getFileName();
}

juce::String MidiSamplerSource::getPadLabelName()
{
    return labelName;
}

bool MidiSamplerSource::isEmpty()
{
    // Goes through getEditMidi, so a null state is replaced by an empty one, which reports empty.
    return getEditMidi()->sequence.notes.isEmpty();
}

bool MidiSamplerSource::isSliceEmpty()
{
    const auto slice = getSlice();

    // What the slice plays, not what its buckets list: a note starting on the
    // slice's end shares the last bucket but belongs to the next slice.
    return slice.isNone() || ! getEditMidi()->holdsNotesIn (slice.start, slice.end);
}

void MidiSamplerSource::timerCallback()
{
    // updateSlicer takes the same lock again; since the lock is recursive the nested acquire does
    // not block this thread.
    const juce::ScopedLock stateGuard (getStateLock());
    updateSlicer();
}

void MidiSamplerSource::setLastInputMidiMessage (juce::MidiMessage message)
{
    lastInputMidiMessage.store (message);

    // isNoteOn (false) rejects zero-velocity note-ons, which MIDI uses as note-offs, so they never
    // become the live note.
    if (message.isNoteOn (false))
        lastInputOnMidiMessageTemp.store (message);
}

bool MidiSamplerSource::applyRhythmMidiPath (juce::String path)
{
    // A relative path would resolve against the host's working directory.
    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

    // Path and label are stored even when the file gives no tracks; only the return value reports
    // the failure.
    rhythmMidiPath = path;
    rhythmMidiFile = MidiFileReader::read (file);
    // The binary text and its size are derived from the parsed file, so toXmlElement can save the
    // MIDI without the file on disk.
    rhythmMidiBinaryDataString = MidiFunctions::binaryDataStringFromMidiFile (rhythmMidiFile,
                                                                              rhythmMidiBinaryDataSize);
    rhythmTempFile = MidiFunctions::midiToTempFile (ProductFolders::getTemporaryFolder(), "chord Midi",
                                                    rhythmMidiFile);
    // The sequence is built from the same parsed file, keeping sequence, saved text and temporary
    // file in step.
    rhythmMidi.fromMidiFile (rhythmMidiFile);
    labelName = juce::File::createFileWithoutCheckingPath (path).getFileNameWithoutExtension();

    return rhythmMidiFile.getNumTracks() > 0;
}

juce::String MidiSamplerSource::getMidiFilePath()
{
    // Empty when there is no state; unlike getEditMidi, this never creates one.
    return midiState != nullptr ? midiState->midiPath : juce::String();
}

IndexedNoteSequence* MidiSamplerSource::getEditMidi()
{
    // Every path of the source assumes a state; one set to null from outside
    // gets an empty one rather than a crash.
    if (midiState == nullptr)
        midiState = std::make_shared<SingleMidiState>();

    return midiState->getEditMidi();
}

std::shared_ptr<MidiProperties> MidiSamplerSource::getGlobalMidiProperties()
{
    // A new default object on every call; changes made to it reach nothing else.
    return std::make_shared<MidiProperties>();
}

bool MidiSamplerSource::isValidXmlState (juce::XmlElement* element)
{
    // Only the tag is checked here; attributes are read later by the guarded readers.
    return GuardedXml::hasTagIgnoringCase (element, stateXmlTag);
}

SliceIndexList MidiSamplerSource::getSelectedSliceIndices (bool useLive)
{
    SliceIndexList result;
    // The flag picks which held message to read; the list always has exactly one entry, even for
    // the initial note.
    result.add ((useLive ? lastInputOnMidiMessageTemp : lastInputOnMidiMessage).getNoteNumber());
    return result;
}

//==============================================================================
juce::int64 MidiSamplerSource::slicePositionCount (double lengthBeats, double sizeBeats) noexcept
{
    // A non-positive, NaN or infinite size, or a non-finite length, yields one position, so the
    // division below only sees a positive finite size. Example: length 10, size 4 gives 2 whole
    // slices, one partial slice of 2 beats, and 2 + 1 + 1 = 4.
    if (! (sizeBeats > 0.0) || ! std::isfinite (sizeBeats) || ! std::isfinite (lengthBeats))
        return 1;

    // A negative length floors below 0 and is clamped to 0. Example: length 1000, size 0.125 gives
    // 8000 whole, no partial, 8001 positions.
    const auto whole = juce::jlimit (0.0, maxWholeSlices, std::floor (lengthBeats / sizeBeats));
    const auto partial = std::fmod (lengthBeats, sizeBeats) != 0.0 ? 1 : 0;
    return (juce::int64) whole + partial + 1;
}

juce::int64 MidiSamplerSource::bankCount (juce::int64 positionCount, int positionsPerBank) noexcept
{
    if (positionsPerBank <= 0)
        return 1;

    // Rounds up so a partly filled bank counts: 8001 positions over 128 give 62.5..., so 63 banks;
    // jmax keeps zero or negative counts at 1.
    const auto banks = (juce::int64) std::ceil ((double) positionCount / (double) positionsPerBank);
    return juce::jmax ((juce::int64) 1, banks);
}

void MidiSamplerSource::updateSlicer()
{
    const juce::ScopedLock stateGuard (getStateLock());

    // Size first: refreshLimits derives the bank end and the shift end from sliceSize, so both
    // follow a new size before shift and bank are compared.
    if (singleSliceSize != nullptr)
    {
        const auto value = (double) singleSliceSize->getValue();

        // The shift limit follows the size at once, so the shift read next is
        // already within it.
        if (sliceSize.exchange (value) != value)
            refreshLimits();
    }

    if (singleSliceShift != nullptr)
    {
        const auto value = (double) singleSliceShift->getValue();

        if (sliceShift.exchange (value) != value)
            refreshLimits();
    }

    if (singleSliceBank != nullptr)
    {
        // The bank is a float parameter truncated, not rounded, so 2.7 selects bank 2.
        const auto value = truncateToInt ((double) singleSliceBank->getValue());

        if (sliceBank.exchange (value) != value)
            refreshLimits();
    }

    // Runs even when no parameter changed, so a new file length reaches maxEndBeats and the limits
    // on every tick.
    refreshLimits();

    // Once, with every value read: the steps above are no setting of their own.
    publishSliceGeometry();
}

bool MidiSamplerSource::setSliceSettings (int bank, double size, double shift)
{
    const juce::ScopedLock stateGuard (getStateLock());

    // Each exchange stores its value; |= instead of || means all three are written whatever the
    // earlier results. Unlike updateSlicer this neither reads the parameters nor recomputes
    // limits.
    auto changed = sliceBank.exchange (bank) != bank;
    changed |= sliceSize.exchange (size) != size;
    changed |= sliceShift.exchange (shift) != shift;

    publishSliceGeometry();
    return changed;
}

SliceGeometry MidiSamplerSource::getSliceGeometry() const noexcept
{
    // Before anything was handed over, the cached values are all there is.
    if (geometryBlockThread.load() == juce::Thread::getCurrentThreadId() && blockGeometry != nullptr)
        return *blockGeometry;

    return { maxEndBeats.load(), sliceSize.load(), sliceShift.load(), sliceBank.load() };
}

void MidiSamplerSource::beginGeometryBlock() noexcept
{
    // A null result makes getSliceGeometry fall back to the cached atomics for this block.
    blockGeometry = geometryHandOver.acquire();
    geometryBlockThread.store (juce::Thread::getCurrentThreadId());
}

void MidiSamplerSource::endGeometryBlock() noexcept
{
    // blockGeometry keeps its pointer, but with the ID cleared getSliceGeometry ignores it and
    // reads the cached values again.
    geometryBlockThread.store (nullptr);
}

void MidiSamplerSource::publishSliceGeometry()
{
    const juce::ScopedLock stateGuard (getStateLock());
    // The four atomics are read under the lock every writer holds, so they form one consistent
    // set.
    const SliceGeometry now { maxEndBeats.load(), sliceSize.load(), sliceShift.load(), sliceBank.load() };

    // The first call always publishes; afterwards an unchanged set is not handed over again, so a
    // quiet timer tick allocates nothing.
    if (hasPublishedGeometry && now == publishedGeometry)
        return;

    publishedGeometry = now;
    hasPublishedGeometry = true;
    // The set is allocated here, on the writer's side; the audio thread only acquires the finished
    // object.
    geometryHandOver.publish (std::make_unique<SliceGeometry> (now));
}

void MidiSamplerSource::updateMaxEndBeats()
{
    const juce::ScopedLock stateGuard (getStateLock());
    refreshLimits();
    publishSliceGeometry();
}

void MidiSamplerSource::refreshLimits()
{
    // The length follows whatever state getEditMidi returns, which creates an empty one if none is
    // set.
    const auto length = getEditMidi()->sequence.properties->lengthBeats;
    maxEndBeats = length;

    if (singleSliceBank != nullptr)
    {
        // Example: length 10 beats, size 4 gives 4 positions and 1 bank, so the bank parameter
        // ends at 1.
        const auto banks = bankCount (slicePositionCount (length, sliceSize.load()), slicesPerBank);
        setEnd (*singleSliceBank, (float) banks);
    }

    // The shift may not exceed one slice: with size 4 its range ends at 4.
    if (singleSliceShift != nullptr)
        setEnd (*singleSliceShift, (float) sliceSize.load());
}

void MidiSamplerSource::reloadCellNotes()
{
    // Reads cellMidiFile as it is now, so it must be called after that file is loaded, as
    // fromXmlElement does last.
    processableMidi.fromMidiFile (cellMidiFile);
}

//==============================================================================
void MidiSamplerSource::toXmlElement (juce::XmlElement& element)
{
    // Attribute names match those readParameters reads; renaming one side alone breaks restoring.
    ParameterFunctions::writeValue (element, singleSliceBank, "singleSliceBank");
    ParameterFunctions::writeValue (element, singleSliceSize, "singleSliceSize");
    ParameterFunctions::writeValue (element, singleSliceShift, "singleSliceShift");
    ParameterFunctions::writeValue (element, singleSliceTempo, "singleSliceTempo");
    ParameterFunctions::writeValue (element, singleSliceLoopX, "singleSliceLoopX");
    ParameterFunctions::writeValue (element, pitchSliceBank, "pitchSliceBank");
    ParameterFunctions::writeValue (element, pitchSliceSize, "pitchSliceSize");
    ParameterFunctions::writeValue (element, pitchSliceShift, "pitchSliceShift");
    ParameterFunctions::writeValue (element, pitchSliceTempo, "pitchSliceTempo");
    ParameterFunctions::writeValue (element, rhythmSliceBank, "rhythmSliceBank");
    ParameterFunctions::writeValue (element, rhythmSliceSize, "rhythmSliceSize");
    ParameterFunctions::writeValue (element, rhythmSliceShift, "rhythmSliceShift");
    ParameterFunctions::writeValue (element, rhythmSliceTempo, "rhythmSliceTempo");

    const auto hasState = midiState != nullptr;
    // Without a state the three single attributes are still written, as empty text and size 0.
    element.setAttribute ("singleMidiPath", hasState ? midiState->midiPath : juce::String());
    element.setAttribute ("singleMidiBinaryDataString", hasState ? midiState->midiBinaryDataString : juce::String());
    element.setAttribute ("singleMidiBinaryDataSize", hasState ? midiState->midiBinaryDataSize : 0);

    element.setAttribute ("rhythmMidiPath", rhythmMidiPath);
    element.setAttribute ("rhythmMidiBinaryDataString", rhythmMidiBinaryDataString);
    element.setAttribute ("rhythmMidiBinaryDataSize", rhythmMidiBinaryDataSize);
    element.setAttribute ("pitchMidiPath", pitchMidiPath);
    element.setAttribute ("pitchMidiBinaryDataString", pitchMidiBinaryDataString);
    element.setAttribute ("pitchMidiBinaryDataSize", pitchMidiBinaryDataSize);
    element.setAttribute ("cellMidiPath", cellMidiPath);
    element.setAttribute ("cellMidiBinaryDataString", cellMidiBinaryDataString);
    element.setAttribute ("cellMidiBinaryDataSize", cellMidiBinaryDataSize);

    ParameterFunctions::writeValue (element, singleTransposeSemitones, "singleTransposeSemitones");
    ParameterFunctions::writeValue (element, freezeModeEnabled, "freezeModeEnabled");
    ParameterFunctions::writeValue (element, sustainModeEnabled, "sustainModeEnabled");
    ParameterFunctions::writeValue (element, padFavEnabled, "padFavEnabled");

    trackFilters.applyStateToXml (&element);
    channelFilters.applyStateToXml (&element);

    // Only note numbers are saved; on restore, channel and velocity come from the defaults
    // toDefault stored.
    element.setAttribute ("lastInputMidiMessage", lastInputMidiMessage.getNoteNumber());
    element.setAttribute ("lastInputOnMidiMessage", lastInputOnMidiMessage.getNoteNumber());
    element.setAttribute ("lastInputOnMidiMessageTemp", lastInputOnMidiMessageTemp.getNoteNumber());

    element.setAttribute ("name", name);
    element.setAttribute ("labelName", labelName);
    // Written as 1 or 0 from the derived source's answers; fromXmlElement does not read them back.
    element.setAttribute ("IsMixed", isMixed() ? 1 : 0);
    element.setAttribute ("IsSingle", isSingle() ? 1 : 0);
    element.setAttribute ("IsScale", isScale() ? 1 : 0);
}

void MidiSamplerSource::fromXmlElement (const juce::XmlElement* element, bool)
{
    // The tag is checked before anything is reset, so a wrong element or null changes nothing.
    if (! GuardedXml::hasTagIgnoringCase (element, stateXmlTag))
        return;

    // Also gives the source a fresh file state of its own, so that what is
    // read below never lands in a state that other pads share.
    toDefault();

    readMidiTexts (*element);
    readParameters (*element);

    trackFilters.applyStateFromXml (element);
    channelFilters.applyStateFromXml (element);

    readLastInputMessages (*element);

    name = element->getStringAttribute ("name", {});
    // A missing label reads as New, a missing name as empty.
    labelName = element->getStringAttribute ("labelName", "New");

    // Notes are reloaded before updateSlicer so refreshLimits measures the restored clip rather
    // than the empty state from toDefault.
    midiState->reloadSourceNotes();
    updateSlicer();
    reloadCellNotes();
}

void MidiSamplerSource::readMidiTexts (const juce::XmlElement& element)
{
    // Paths are only stored: nothing here opens them. The MIDI comes from the
    // stored texts, whose counts the text reader checks against the text.
    if (GuardedXml::hasTagIgnoringCase (&element, midiState->tagName))
    {
        // Reached only when the element's tag also matches the state's own tagName; otherwise the
        // fresh state keeps its empty fields.
        midiState->midiPath = element.getStringAttribute ("singleMidiPath", {});
        midiState->midiBinaryDataString = element.getStringAttribute ("singleMidiBinaryDataString", {});
        midiState->midiBinaryDataSize = readByteCount (element, "singleMidiBinaryDataSize");
        midiState->loadMidiFile();
    }

    rhythmMidiPath = element.getStringAttribute ("rhythmMidiPath", {});
    rhythmMidiBinaryDataString = element.getStringAttribute ("rhythmMidiBinaryDataString", {});
    rhythmMidiBinaryDataSize = readByteCount (element, "rhythmMidiBinaryDataSize");
    pitchMidiPath = element.getStringAttribute ("pitchMidiPath", {});
    pitchMidiBinaryDataString = element.getStringAttribute ("pitchMidiBinaryDataString", {});
    pitchMidiBinaryDataSize = readByteCount (element, "pitchMidiBinaryDataSize");
    cellMidiPath = element.getStringAttribute ("cellMidiPath", {});
    cellMidiBinaryDataString = element.getStringAttribute ("cellMidiBinaryDataString", {});
    cellMidiBinaryDataSize = readByteCount (element, "cellMidiBinaryDataSize");

    // Runs whether or not the single fields were read above.
    midiState->loadMidiFile();

    // Each text becomes a file again only when its stored size is positive.
    loadFromText (rhythmMidiFile, rhythmMidiBinaryDataString, rhythmMidiBinaryDataSize);
    loadFromText (pitchMidiFile, pitchMidiBinaryDataString, pitchMidiBinaryDataSize);
    loadFromText (cellMidiFile, cellMidiBinaryDataString, cellMidiBinaryDataSize);
}

void MidiSamplerSource::readParameters (const juce::XmlElement& element)
{
    ParameterFunctions::readValue (element, singleSliceBank, "singleSliceBank");
    ParameterFunctions::readValue (element, singleSliceSize, "singleSliceSize");
    ParameterFunctions::readValue (element, singleSliceShift, "singleSliceShift");
    ParameterFunctions::readValue (element, singleSliceTempo, "singleSliceTempo");
    ParameterFunctions::readValue (element, singleTransposeSemitones, "singleTransposeSemitones");
    ParameterFunctions::readValue (element, singleSliceLoopX, "singleSliceLoopX");
    ParameterFunctions::readValue (element, pitchSliceBank, "pitchSliceBank");
    ParameterFunctions::readValue (element, pitchSliceSize, "pitchSliceSize");
    ParameterFunctions::readValue (element, pitchSliceShift, "pitchSliceShift");
    ParameterFunctions::readValue (element, pitchSliceTempo, "pitchSliceTempo");
    ParameterFunctions::readValue (element, rhythmSliceBank, "rhythmSliceBank");
    ParameterFunctions::readValue (element, rhythmSliceSize, "rhythmSliceSize");
    ParameterFunctions::readValue (element, rhythmSliceShift, "rhythmSliceShift");
    ParameterFunctions::readValue (element, rhythmSliceTempo, "rhythmSliceTempo");
    ParameterFunctions::readValue (element, freezeModeEnabled, "freezeModeEnabled");
    ParameterFunctions::readValue (element, sustainModeEnabled, "sustainModeEnabled");
    ParameterFunctions::readValue (element, padFavEnabled, "padFavEnabled");
}

void MidiSamplerSource::readLastInputMessages (const juce::XmlElement& element)
{
    const auto noteNumber = [&element] (const char* attribute)
    {
        // A missing attribute gives 1; any int is accepted and passed to setNoteNumber as read.
        return GuardedXml::readInt (element, juce::Identifier (attribute), 1, INT_MIN, INT_MAX);
    };

    // Channel and velocity kept here are those toDefault stored from initialNoteOn.
    lastInputMidiMessage.setNoteNumber (noteNumber ("lastInputMidiMessage"));
    lastInputOnMidiMessage.setNoteNumber (noteNumber ("lastInputOnMidiMessage"));
    lastInputOnMidiMessageTemp.setNoteNumber (noteNumber ("lastInputOnMidiMessageTemp"));
}

} // namespace lm

/*
 * Builds one MIDI time line from all pads, maps a played note to the beat range of a pad group on
 * it, gives the audio thread a copy of the mapping, the ranges and the pad order, and saves and
 * restores the preset XML. On the message thread, getProcessableMidi calls layOutGroup once per
 * trigger note, and layOutGroup calls layOutMember once per pad of that group; the result lands in
 * combinedEditMidi and sliceRanges. A publish call then hands a copy of the mapping, sliceRanges
 * and pad order over to playback. The audio thread brackets each block with beginPlaybackBlock and
 * endPlaybackBlock; in between, isInPlaybackBlock makes findEditedPad, indicesOfNote and
 * getSliceOfNote on that thread read the copy instead of live members. toConstruct must run once
 * after construction, because the global parameters, settings and folder models only exist after
 * it.
 */
#include "../../lm_midi.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace lm
{

// The module is compiled as one unit: these names must not meet the helpers
// of other sources.
namespace combined_source
{
    // Builds a float parameter with an empty label; every global float passes false as the last
    // argument.
    std::shared_ptr<NonNormalisedParameterFloat> makeFloat (const juce::String& identifier,
                                                            const juce::String& name,
                                                            NonNormalisedFloatRange range,
                                                            float defaultValue)
    {
        return std::make_shared<NonNormalisedParameterFloat> (identifier, name, juce::String(), range, defaultValue, false);
    }

    std::shared_ptr<AudioParameterBoolChangeBroadcaster> makeBool (const juce::String& identifier,
                                                                   const juce::String& name,
                                                                   bool defaultValue)
    {
        return std::make_shared<AudioParameterBoolChangeBroadcaster> (identifier, name, defaultValue);
    }

    // The parameters keep their values inside their ranges, so only NaN and
    // the int limits need care.
    int truncateToInt (double value) noexcept
    {
        // Casting NaN to int is undefined behaviour, so NaN maps to 0 before the clamp.
        if (std::isnan (value))
            return 0;

        // Truncates toward zero and then clamps, so 3.9 gives 3, -2.7 gives -2 and 1e12 gives
        // INT_MAX.
        return (int) juce::jlimit ((double) INT_MIN, (double) INT_MAX, std::trunc (value));
    }

    int readWhole (const juce::XmlElement& element, const char* attribute)
    {
        // Passes 0 and the full int range to readInt, so any whole number in the attribute is
        // accepted as it is.
        return GuardedXml::readInt (element, juce::Identifier (attribute), 0, INT_MIN, INT_MAX);
    }

    // statesTag wraps one child per pad slot, and emptyTag marks a slot that has no pad, so
    // children keep their positions.
    const juce::String statesTag { "States" };
    const juce::String emptyTag { "Empty" };
    const juce::String padTag { "State" };
} // namespace combined_source

//==============================================================================
MultiMidiSamplerSource::MultiMidiSamplerSource (juce::String rootTag)
    : MidiSamplerSource (mapping),
      xmlRootTag (std::move (rootTag)),
      padBank (mapping)
{
    // Loads the default mapping so that a fresh instance has slots before any preset is read.
    mapping.loadDefault();
    // Replaces the no-op default with remaskNoteByte for the chord box's drag-out.
    chordNoteMap = remaskNoteByte;
    // Gives the pad bank this source's state lock, so pad edits and this source's state work share
    // one lock.
    padBank.shareStateLock (getStateLock());
}

MultiMidiSamplerSource::~MultiMidiSamplerSource()
{
    // Unregisters from the pad bank before members are destroyed, so no change message reaches a
    // half-destroyed source.
    padBank.removeChangeListener (this);
}

void MultiMidiSamplerSource::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The pads rebuild their own slices; the time line is rebuilt when a
    // player next loads it.
    sendChangeMessage();
}

juce::CodeDocument* MultiMidiSamplerSource::getCodeDoc()
{
    return &codeDocument;
}

//==============================================================================
void MultiMidiSamplerSource::toConstruct()
{
    // The base runs first, so the per-source parameters that writeParameters reads
    // (singleSliceTempo, singleTransposeSemitones, freezeModeEnabled) exist alongside the globals.
    MidiSamplerSource::toConstruct();
    createGlobalParameters();
    createSettingsAndFolders();
}

void MultiMidiSamplerSource::createGlobalParameters()
{
    using combined_source::makeFloat;
    using combined_source::makeBool;

    // Each call creates new parameter objects; anyone still holding an old shared pointer keeps
    // the old object, not the new one.
    customSampleRate = makeFloat ("customSampleRate", "Custom Sample Rate", { 5.0f, 100000000.0f, 0.0f }, 44100.0f);
    useCustomSampleRate = makeBool ("useCustomSampleRate", "Use Custom Sample Rate", false);
    customBaseTempo = makeFloat ("customBaseTempo", "Custom Base Tempo", { 5.0f, 990.0f, 0.0f }, 120.0f);
    useCustomBaseTempo = makeBool ("useCustomBaseTempo", "Use Custom Base Tempo", false);
    useChannelSum = makeBool ("useChannelSum", "Sum to Midi Channel 1", false);
    useInternalSound = makeBool ("useInternalSound", "Use Internal Sound", true);
    TransposePadBinding = makeFloat ("TransposePadBinding", "Shift Pads", { -48.0f, 48.0f, 1.0f }, 0.0f);
    useInputVelocity = makeBool ("useInputVelocity", "Use Input Velocity", true);
    useOriginalVelocity = makeBool ("useOriginalVelocity", "Use Original Velocity", false);
    showMidiView = makeBool ("showMidiView", "Show the MidiView", false);
}

void MultiMidiSamplerSource::createSettingsAndFolders()
{
    // The settings object is assigned before either folder model is built, because both models
    // take appProperties in their constructors.
    auto settings = std::make_shared<LMAppProperties>();
    LMAppProperties::createProductFolders();
    appProperties = settings;

    auto midiFolders = std::make_shared<MidiBrowsedDirectoryManager> (appProperties);
    // Only the MIDI folder model gets default paths; the instrument model starts after reset with
    // none added.
    midiFolders->reset();
    midiFolders->addDefaultPaths();
    midiDirectoryManager = midiFolders;

    auto instrumentFolders = std::make_shared<InstrumentBrowsedDirectoryManager> (appProperties);
    instrumentFolders->reset();
    instrumentDirectoryManager = instrumentFolders;
}

void MultiMidiSamplerSource::toDefault()
{
    // Walks all 128 slot indices; an index with no pad gives null and is skipped.
    for (int i = 0; i < numSliceRanges; ++i)
        if (auto* pad = padBank.getPad (i))
            pad->toDefault();

    // Purging after every pad is reset lets the file states the pads released be dropped.
    padBank.purgeUnusedMidiStates();
    trackFilters.reset();
    channelFilters.reset();
}

void MultiMidiSamplerSource::resetCurrentState()
{
    if (auto* pad = resolveEditedPad())
    {
        // The pad gets a new empty state before toDefault, which releases its old one; the purge
        // then drops the old state when no other pad holds it.
        pad->midiState = std::make_shared<SingleMidiState>();
        pad->toDefault();
        padBank.purgeUnusedMidiStates();
    }
}

//==============================================================================
MidiSamplerSource* MultiMidiSamplerSource::findEditedPad() const noexcept
{
    // Loaded once, so the range check and the lookup below use the same index even if the editor
    // changes it meanwhile.
    const auto index = stateIndex.load();
    const PlaybackLookup* lookup = nullptr;

    // Inside a block, the index is checked against the block's pad order; a negative stateIndex
    // (combined mode) or an unpublished copy gives null.
    if (isInPlaybackBlock (lookup))
        return lookup != nullptr && juce::isPositiveAndBelow (index, (int) lookup->pads.size())
                   ? lookup->pads[(size_t) index]
                   : nullptr;

    return padBank.getPad (index);
}

MidiSamplerSource* MultiMidiSamplerSource::resolveEditedPad()
{
    // Only the message thread stores the result; audio-thread callers use findEditedPad, which
    // stores nothing.
    editedPadSource = findEditedPad();
    return editedPadSource;
}

MidiSamplerSource* MultiMidiSamplerSource::getCurrentSource()
{
    const auto previewed = previewedPadIndex.load();

    // With stateIndex 3, previewing pad 5 returns this source, while previewing pad 3 or nothing
    // (-1) returns pad 3.
    if (isCombinedMode.load() || (previewed != -1 && previewed != stateIndex.load()))
        return this;

    return resolveEditedPad();
}

void MultiMidiSamplerSource::setLastInputMidiMessage (juce::MidiMessage message)
{
    // findEditedPad is used rather than resolveEditedPad because this runs on the audio thread and
    // must not write editedPadSource.
    if (! isCombinedMode.load())
        if (auto* pad = findEditedPad())
            pad->setLastInputMidiMessage (message);

    // This source records every message too, so its live note is current when the editor switches
    // back to combined mode.
    MidiSamplerSource::setLastInputMidiMessage (message);
}

int MultiMidiSamplerSource::shiftedIndex (int slotIndex, int indexShift) noexcept
{
    // The sum is taken in 64 bits, so adding two ints cannot overflow here.
    const auto sum = (juce::int64) slotIndex + (juce::int64) indexShift;

    if (sum > (juce::int64) INT_MAX)
        return (int) (sum % numSliceRanges);

    if (sum < (juce::int64) INT_MIN)
        return INT_MIN;

    return (int) sum;
}

SliceIndexList MultiMidiSamplerSource::indicesForNote (const juce::Array<MappingSlot>& slots, int noteNumber) noexcept
{
    SliceIndexList result;

    // Slots are scanned in ascending order; with slot 2 (shift 0) and slot 0 (shift 2) on the same
    // trigger, both yield 2, and 2 is listed once.
    for (int i = 0; i < slots.size(); ++i)
        if (const auto& slot = slots.getReference (i); slot.midiTrigger == noteNumber)
            result.addIfNotAlreadyThere (shiftedIndex (i, slot.indexShift));

    return result;
}

int MultiMidiSamplerSource::liveNoteNumber() const noexcept
{
    // In combined mode the pad is never looked up, so this source's own last note-on decides.
    auto* pad = isCombinedMode.load() ? nullptr : findEditedPad();
    const auto& liveNote = pad != nullptr ? pad->lastInputOnMidiMessageTemp : lastInputOnMidiMessageTemp;
    return liveNote.getNoteNumber();
}

SliceIndexList MultiMidiSamplerSource::getSelectedSliceIndices (bool)
{
    return indicesOfNote (liveNoteNumber());
}

SliceIndexList MultiMidiSamplerSource::indicesOfNote (int noteNumber)
{
    const PlaybackLookup* lookup = nullptr;

    if (isInPlaybackBlock (lookup))
        return lookup != nullptr ? indicesForNote (lookup->slots, noteNumber) : SliceIndexList();

    return indicesForNote (mapping.slots, noteNumber);
}

SliceRange MultiMidiSamplerSource::getSlice()
{
    return getSliceOfNote (liveNoteNumber());
}

SliceRange MultiMidiSamplerSource::getSliceOfNote (int noteNumber)
{
    const auto numPads = padBank.pads.size();

    // An empty pad bank gives no range, and returning early also avoids the modulo by zero below.
    if (numPads <= 0)
        return SliceRange::none();

    const auto indices = indicesOfNote (noteNumber);

    if (indices.isEmpty())
        return SliceRange::none();

    // Wraps the first index by the pad count: with 3 pads, index 5 gives 2. A negative shifted
    // index keeps its sign in C++ (-1 % 3 is -1) and gives no range.
    const auto index = indices[0] % numPads;

    if (index < 0)
        return SliceRange::none();

    const PlaybackLookup* lookup = nullptr;
    const auto inBlock = isInPlaybackBlock (lookup);

    // Inside a block with nothing published yet, the result is none rather than the live ranges
    // the message thread may be rewriting.
    if (inBlock && lookup == nullptr)
        return SliceRange::none();

    const auto& ranges = inBlock ? lookup->sliceRanges : sliceRanges;
    // The second modulo keeps the subscript within the 128-entry table.
    return ranges[(size_t) (index % numSliceRanges)];
}

SliceRange MultiMidiSamplerSource::getSliceTemp()
{
    return getSlice();
}

//==============================================================================
IndexedNoteSequence* MultiMidiSamplerSource::getProcessableMidi()
{
    NoteSequence result;

    // Built aside and copied in at the end, so the table is never half built.
    std::array<SliceRange, numSliceRanges> ranges;
    ranges.fill (SliceRange::none());

    auto start = 0.0;

    // Trigger notes run from 0 to one below the pad count, and each group starts where the
    // previous one ended. For example, trigger 0 of length 4, trigger 1 with nothing and trigger 2
    // of length 2 give the ranges [0,4] and [4,6].
    for (int triggerNote = 0; triggerNote < padBank.pads.size(); ++triggerNote)
        start = layOutGroup (triggerNote, start, result, ranges);

    combinedEditMidi.setGlobalMidiProperties (result.properties);
    combinedEditMidi.sequence.notes = std::move (result.notes);
    // The sequence is indexed after its notes are moved in, and the cell notes are reloaded from
    // the new result.
    combinedEditMidi.run();
    reloadCellNotes();

    // Blocks keep reading the old ranges until publishPlaybackLookup or
    // publishPlaybackLookupIfChanged runs after this.
    sliceRanges = ranges;
    return &combinedEditMidi;
}

IndexedNoteSequence* MultiMidiSamplerSource::getProcessableMidiTemp()
{
    return getProcessableMidi();
}

double MultiMidiSamplerSource::layOutGroup (int triggerNote, double start, NoteSequence& result,
                                            std::array<SliceRange, numSliceRanges>& ranges)
{
    SliceIndexList members;
    // Slots at 128 or beyond are ignored, so a member index always fits the ranges table.
    const auto slotCount = juce::jmin (numSliceRanges, mapping.size());

    for (int s = 0; s < slotCount; ++s)
        if (const auto* slot = mapping.getSlot (s); slot != nullptr && slot->midiTrigger == triggerNote)
            members.add (s);

    NoteSequence group;
    auto hasEnd = false;
    auto groupEnd = 0.0;

    for (const auto s : members)
    {
        // A slot whose pad is missing, or whose pad yields nothing, stays in members and still
        // receives the group's range below.
        auto* pad = padBank.getPad (s);

        if (pad == nullptr)
            continue;

        NoteSequence member;
        auto length = 0.0;

        if (! layOutMember (*pad, triggerNote, member, length))
            continue;

        // Each member is laid out and frozen on its own before it joins the
        // group, so a pad's freeze never reaches another pad's notes.
        group.appendNotes (member, 0.0, length, 1);

        // The group ends where its longest member ends: at start 4 with members of lengths 2 and
        // 3, groupEnd is 7.
        groupEnd = hasEnd ? juce::jmax (groupEnd, start + length) : start + length;
        hasEnd = true;
    }

    // When no member yielded notes, start is returned unchanged and the slots of this trigger keep
    // no range.
    if (! hasEnd || ! (groupEnd > 0.0))
        return start;

    const auto end = juce::jmax (groupEnd, start);

    // Every slot with this trigger shares one range, so any of them selects the whole group.
    for (const auto s : members)
        ranges[(size_t) s] = { start, end };

    // All members were appended at offset 0, so they start together at start on the time line.
    result.appendNotes (group, start, end - start, 1);
    return groupEnd;
}

bool MultiMidiSamplerSource::layOutMember (MidiSamplerSource& pad, int triggerNote, NoteSequence& member, double& length)
{
    // wholeFileMode is switched off before the pad's processable MIDI is fetched; the change stays
    // on the pad afterwards.
    pad.wholeFileMode = false;
    const auto* processable = pad.getProcessableMidi();

    // A missing sequence or a length that is not positive (NaN included) adds nothing to the
    // group.
    if (processable == nullptr || ! (processable->sequence.properties->lengthBeats > 0.0))
        return false;

    auto notes = NoteSequence::filterNotes (processable->sequence,
                                            pad.trackFilters.switches(),
                                            pad.channelFilters.switches(),
                                            combined_source::truncateToInt (pad.singleTransposeSemitones->getValue()));

    const auto size = pad.singleSliceSize->getValue();
    const auto tempo = pad.singleSliceTempo->getValue();
    const auto loops = pad.singleSliceLoopX->getValue();
    // For example, a size of 8 and a tempo of 2 give a sliceLength of 4.
    const auto sliceLength = (double) size / (double) tempo;

    // Freeze on the combined source keeps only the notes sounding within the slice window, before
    // the notes are looped.
    if (ParameterFunctions::isOn (freezeModeEnabled))
    {
        IndexedNoteSequence indexed;
        indexed.sequence = notes;
        indexed.run();
        notes = indexed.sliceInstantaneous (0.0, sliceLength);
    }

    // The loop count is truncated here: loops 3 repeats the slice three times, each sliceLength
    // long.
    member.appendNotes (notes, 0.0, sliceLength, combined_source::truncateToInt (loops));

    // A pad's own freeze glues chord notes across the whole looped span, sliceLength × loops.
    if (ParameterFunctions::isOn (pad.freezeModeEnabled))
        member = member.glueChordNotes (sliceLength * (double) loops);

    // Uses the untruncated loop count: with 3 loops, a size of 8 and a tempo of 2, length is 12.
    length = (double) (loops * size) / (double) tempo;
    // Renames the pad after its trigger note, so the pad on trigger 36 is named "36".
    pad.name = juce::String (triggerNote);
    return true;
}

//==============================================================================
std::array<MidiSamplerSource*, MidiSampleArray::numPads> MultiMidiSamplerSource::currentPadOrder() const noexcept
{
    std::array<MidiSamplerSource*, MidiSampleArray::numPads> order {};

    // One entry per pad slot; it is null where the bank holds no pad.
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = padBank.getPad ((int) i);

    return order;
}

void MultiMidiSamplerSource::publishPlaybackLookup()
{
    // Keeps its own copy so that publishPlaybackLookupIfChanged can compare against what blocks
    // now read; the published copy is allocated here, on the message thread.
    lastPublishedLookup.slots = mapping.slots;
    lastPublishedLookup.sliceRanges = sliceRanges;
    lastPublishedLookup.pads = currentPadOrder();
    hasPublishedLookup = true;
    playbackLookup.publish (std::make_unique<PlaybackLookup> (lastPublishedLookup));
}

bool MultiMidiSamplerSource::publishPlaybackLookupIfChanged()
{
    // Compares start and end field by field over all 128 entries.
    const auto sameRanges = std::equal (sliceRanges.begin(), sliceRanges.end(),
                                        lastPublishedLookup.sliceRanges.begin(),
                                        [] (const SliceRange& a, const SliceRange& b)
                                        {
                                            return a.start == b.start && a.end == b.end;
                                        });

    // Before the first publish, hasPublishedLookup is false, so the first call always publishes.
    if (hasPublishedLookup && sameRanges && mapping.slots == lastPublishedLookup.slots
        && currentPadOrder() == lastPublishedLookup.pads)
        return false;

    publishPlaybackLookup();
    return true;
}

const MultiMidiSamplerSource::PlaybackLookup* MultiMidiSamplerSource::beginPlaybackBlock() noexcept
{
    // The thread id is stored before acquiring, so isInPlaybackBlock on this thread sees the block
    // from its first read.
    playbackThread.store (juce::Thread::getCurrentThreadId());
    return playbackLookup.acquire();
}

void MultiMidiSamplerSource::endPlaybackBlock() noexcept
{
    // Every begin needs this call; after it, this thread reads the live members again.
    playbackThread.store (nullptr);
}

bool MultiMidiSamplerSource::isInPlaybackBlock (const PlaybackLookup*& lookup) const noexcept
{
    // Only the thread running a block may read the published copy; any other
    // thread (the message thread above all) reads the live mapping it owns.
    if (playbackThread.load() != juce::Thread::getCurrentThreadId())
        return false;

    // lookup can be null before the first publish; every caller treats null as "nothing to
    // select".
    lookup = playbackLookup.current();
    return true;
}

//==============================================================================
IndexedNoteSequence* MultiMidiSamplerSource::getEditMidi()
{
    return &combinedEditMidi;
}

std::shared_ptr<MidiProperties> MultiMidiSamplerSource::getGlobalMidiProps()
{
    // Returns a copy, so the caller's edits do not touch the time line's properties.
    return std::make_shared<MidiProperties> (*combinedEditMidi.sequence.properties);
}

std::shared_ptr<MidiProperties> MultiMidiSamplerSource::getGlobalMidiProperties()
{
    return getGlobalMidiProps();
}

juce::String MultiMidiSamplerSource::getMidiFilePath()
{
    // The combined source names no single file, so its path is always empty.
    return {};
}

bool MultiMidiSamplerSource::isValidXmlState (juce::XmlElement* element)
{
    // The tag is matched against the root tag given at construction, ignoring case.
    return GuardedXml::hasTagIgnoringCase (element, xmlRootTag);
}

void MultiMidiSamplerSource::remaskNoteByte (TrackMidiMessage& trackMessage)
{
    // A note byte of 128 or more would name no note on the receiving side;
    // setNoteNumber keeps the low 7 bits of note and poly-aftertouch messages
    // and leaves every other message alone.
    auto& message = trackMessage.message;
    message.setNoteNumber (message.getNoteNumber());
}

//==============================================================================
juce::String MultiMidiSamplerSource::getBuildName()
{
   #ifdef JucePlugin_Name
    // When the plug-in macros are not defined, fixed strings are used instead.
    return JucePlugin_Name;
   #else
    return "Morvix 2";
   #endif
}

juce::String MultiMidiSamplerSource::getBuildVersion()
{
   #ifdef JucePlugin_VersionString
    return JucePlugin_VersionString;
   #else
    return "2.0.5";
   #endif
}

void MultiMidiSamplerSource::toXmlElement (juce::XmlElement& preset)
{
    // Attributes come first, then the States child, then the mapping child; fromXmlElement reads
    // the first two, and the mapping child is left to the caller.
    preset.setAttribute ("name", getBuildName());
    preset.setAttribute ("version", getBuildVersion());
    writeParameters (preset);
    writePads (preset);
    mapping.toXml (*preset.createNewChildElement (MidiMapping::XML_NAME));
}

void MultiMidiSamplerSource::writeParameters (juce::XmlElement& preset) const
{

    ParameterFunctions::writeValue (preset, singleSliceTempo, "singleSliceTempo");
    ParameterFunctions::writeValue (preset, singleTransposeSemitones, "singleTransposeSemitones");
    ParameterFunctions::writeValue (preset, customSampleRate, "customSampleRate");
    ParameterFunctions::writeValue (preset, useCustomSampleRate, "useCustomSampleRate");
    ParameterFunctions::writeValue (preset, customBaseTempo, "customBaseTempo");
    ParameterFunctions::writeValue (preset, useCustomBaseTempo, "useCustomBaseTempo");
    ParameterFunctions::writeValue (preset, useChannelSum, "useChannelSum");
    ParameterFunctions::writeValue (preset, useInternalSound, "useInternalSound");
    ParameterFunctions::writeValue (preset, useInputVelocity, "useInputVelocity");
    ParameterFunctions::writeValue (preset, useOriginalVelocity, "useOriginalVelocity");
    ParameterFunctions::writeValue (preset, showMidiView, "showMidiView");

    // A negative stateIndex is saved as it is and restores combined mode in restoreSelection.
    preset.setAttribute ("stateIndex", stateIndex.load());
    preset.setAttribute ("globalTabIndex", globalTabIndex);
    preset.setAttribute ("editTabIndex", editTabIndex);
    preset.setAttribute ("gridLowestVisibleKey", gridLowestVisibleKey);

    ParameterFunctions::writeValue (preset, freezeModeEnabled, "freezeModeEnabled");

    trackFilters.applyStateToXml (&preset);
    channelFilters.applyStateToXml (&preset);

    // Only the note numbers of the last messages are stored, not the whole messages.
    preset.setAttribute ("lastInputMidiMessage", lastInputMidiMessage.getNoteNumber());
    preset.setAttribute ("lastInputOnMidiMessage", lastInputOnMidiMessage.getNoteNumber());
    preset.setAttribute ("lastInputOnMidiMessageTemp", lastInputOnMidiMessageTemp.getNoteNumber());
}

void MultiMidiSamplerSource::writePads (juce::XmlElement& preset) const
{
    auto* states = preset.createNewChildElement (combined_source::statesTag);

    // Exactly numPads children are written, with Empty placeholders, so readPads can match
    // children to pads by position.
    for (int i = 0; i < MidiSampleArray::numPads; ++i)
    {
        if (auto* pad = padBank.getPad (i))
            pad->toXmlElement (*states->createNewChildElement (pad->stateXmlTag));
        else
            states->createNewChildElement (combined_source::emptyTag);
    }
}

void MultiMidiSamplerSource::fromXmlElement (const juce::XmlElement* preset, bool)
{
    if (preset == nullptr)
        return;

    readParameters (*preset);

    // The mapping is checked after the parameters and before the pads load, so the pads never load
    // against an empty mapping.
    if (mapping.size() == 0)
        mapping.loadDefault();

    readPads (*preset);
    // The selection is restored last because it resolves and reloads the edited pad, which
    // readPads has just filled.
    restoreSelection();
}

void MultiMidiSamplerSource::readParameters (const juce::XmlElement& preset)
{
    using combined_source::readWhole;

    ParameterFunctions::readValue (preset, singleSliceTempo, "singleSliceTempo");
    ParameterFunctions::readValue (preset, singleTransposeSemitones, "singleTransposeSemitones");
    ParameterFunctions::readValue (preset, customSampleRate, "customSampleRate");
    ParameterFunctions::readValue (preset, useCustomSampleRate, "useCustomSampleRate");
    ParameterFunctions::readValue (preset, customBaseTempo, "customBaseTempo");
    ParameterFunctions::readValue (preset, useCustomBaseTempo, "useCustomBaseTempo");
    ParameterFunctions::readValue (preset, useChannelSum, "useChannelSum");
    ParameterFunctions::readValue (preset, useInternalSound, "useInternalSound");
    ParameterFunctions::readValue (preset, useInputVelocity, "useInputVelocity");
    ParameterFunctions::readValue (preset, useOriginalVelocity, "useOriginalVelocity");
    ParameterFunctions::readValue (preset, showMidiView, "showMidiView");

    // A missing attribute reads as 0, which selects pad 0 and pad mode rather than combined mode.
    stateIndex = readWhole (preset, "stateIndex");
    globalTabIndex = readWhole (preset, "globalTabIndex");
    editTabIndex = readWhole (preset, "editTabIndex");
    gridLowestVisibleKey = readWhole (preset, "gridLowestVisibleKey");

    trackFilters.applyStateFromXml (&preset);
    channelFilters.applyStateFromXml (&preset);

    ParameterFunctions::readValue (preset, freezeModeEnabled, "freezeModeEnabled");
    readLastInputMessages (preset);
}

void MultiMidiSamplerSource::readPads (const juce::XmlElement& preset)
{
    const auto* states = GuardedXml::findChildIgnoringCase (&preset, combined_source::statesTag);

    if (states == nullptr)
        return;

    int pad = 0;

    for (const auto* child : states->getChildIterator())
    {
        // Children beyond numPads are ignored; when there are fewer children, the remaining pads
        // stay as they were.
        if (pad >= MidiSampleArray::numPads)
            break;

        // An Empty child skips its slot and leaves that pad untouched; any other tag is loaded
        // into the pad at that position from a copy of the child.
        if (! child->getTagName().equalsIgnoreCase (combined_source::emptyTag))
            padBank.setSliceWithXml (pad, juce::XmlElement (*child));

        ++pad;
    }
}

void MultiMidiSamplerSource::restoreSelection()
{
    // Any negative index, such as -1, means combined mode.
    isCombinedMode = stateIndex.load() < 0;

    // Also stores editedPadSource; in combined mode no pad resolves, so nothing is reloaded.
    if (auto* pad = resolveEditedPad())
        pad->reloadCellNotes();
}

} // namespace lm

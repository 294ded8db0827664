#include "../../lm_midi.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lm
{

namespace
{

constexpr float velocityScale = 1.0f / 127.0f;

// How many notes ahead the memory of a note of the window is asked for.
constexpr size_t prefetchDistance = 16;

void prefetch (const void* object, size_t bytes) noexcept
{
    if (object == nullptr)
        return;

    const auto* first = static_cast<const char*> (object);

    for (size_t offset = 0; offset < bytes; offset += 64)
        __builtin_prefetch (first + offset);

    __builtin_prefetch (first + bytes - 1);
}

// std::nearbyint, inline: a render rounds two positions per note, and the
// library call costs more than the rest of placing the note. Adding and taking
// away 2^52 leaves a double of that size no fraction, so the sum is rounded
// as nearbyint rounds (to nearest, ties to even, in the default mode); a value
// of that size or more is whole already.
double roundToNearest (double value) noexcept
{
    constexpr double wholeFrom = 4503599627370496.0;   // 2^52

    if (! (std::abs (value) < wholeFrom))
        return value;

    const auto shift = std::copysign (wholeFrom, value);
    return (value + shift) - shift;
}

// Sorts keys[0, count) ascending, a byte at a time from the lowest, through
// scratch of the same size, for as many bytes as the highest key has. Keys
// spread at random, as a thousand notes' due samples are, make a comparison
// sort mispredict about every other step.
void sortByBytes (std::uint64_t* keys, std::uint64_t* scratch, int count) noexcept
{
    auto highest = (std::uint64_t) 0;

    for (int i = 0; i < count; ++i)
        highest = juce::jmax (highest, keys[i]);

    auto* from = keys;
    auto* to = scratch;

    for (int shift = 0; shift < 64 && (highest >> shift) != 0; shift += 8)
    {
        std::array<int, 257> before {};

        for (int i = 0; i < count; ++i)
            ++before[(size_t) ((from[i] >> shift) & 0xff) + 1];

        for (size_t digit = 1; digit < before.size(); ++digit)
            before[digit] += before[digit - 1];

        for (int i = 0; i < count; ++i)
            to[before[(size_t) ((from[i] >> shift) & 0xff)]++] = from[i];

        std::swap (from, to);
    }

    if (from != keys)
        std::copy (from, from + count, keys);
}

bool isOn (const AudioParamBoolGroup::Parameters& parameters, int index)
{
    if (! juce::isPositiveAndBelow (index, parameters.size()))
        return false;

    const auto& parameter = parameters.getReference (index);
    return parameter != nullptr && parameter->get();
}

} // namespace

MidiPlayerProcessor::MidiPlayerProcessor (ProcessorProperties& propertiesToUse, SourceGetter getter)
    : properties (propertiesToUse),
      sourceGetter (std::move (getter))
{
}

MidiPlayerProcessor::~MidiPlayerProcessor() = default;

void MidiPlayerProcessor::prepareToPlay (int maximumBlockSize)
{
    eventsBefore.assign ((size_t) juce::jmax (0, maximumBlockSize) * renderedKinds + 1, 0);
}

void MidiPlayerProcessor::tryLoadSource()
{
    auto* source = sourceGetter != nullptr ? sourceGetter() : nullptr;

    if (source == nullptr)
        return;

    const auto* midi = source->getProcessableMidi();

    if (midi == nullptr)
        return;

    auto clip = std::make_unique<LoadedClip> (*midi, loadedMidi);
    clipHandOver.publish (std::move (clip));
}

void MidiPlayerProcessor::collectRetiredClips()
{
    clipHandOver.collectGarbage();
}

void MidiPlayerProcessor::startBlock (MidiSamplerSource* sourceForBlock) noexcept
{
    // The owners name notes of the clip they were rendered from; a render
    // from another clip detaches them first (see takeSendBasis).
    blockClip = clipHandOver.acquire();
    blockSource = sourceForBlock;

    if (blockClip != nullptr)
        midiProperties.ticksPerQuarterNote = blockClip->getTicksPerQuarterNote();

    blockStart += lastBlockLength;
    lastBlockLength = getBlockLength();
}

void MidiPlayerProcessor::forgetNoteOwners() noexcept
{
    // A new generation forgets every entry at once; only its wrap-around has
    // to wipe them.
    if (++ownerGeneration == 0)
    {
        noteOwners.fill ({});
        ownerGeneration = 1;
    }

    anyOwner = false;
    numDetached = 0;
    nextDetached = 0;
}

void MidiPlayerProcessor::detachSoundingNotes() noexcept
{
    if (anyOwner)
        detachSentNotes();
}

bool MidiPlayerProcessor::SendBasis::operator== (const SendBasis& other) const noexcept
{
    return clip == other.clip && source == other.source && sliceStart == other.sliceStart
        && sliceEnd == other.sliceEnd && samplesPerBeat == other.samplesPerBeat && semitones == other.semitones
        && channelSum == other.channelSum && freeze == other.freeze && channelsOn == other.channelsOn
        && numTrackSwitches == other.numTrackSwitches
        && std::equal (trackOn.begin(), trackOn.begin() + numTrackSwitches, other.trackOn.begin());
}

void MidiPlayerProcessor::takeSendBasis (double spb)
{
    SendBasis next;
    next.clip = blockClip;
    next.source = blockSource;
    next.sliceStart = sliceStart;
    next.sliceEnd = sliceEnd;
    next.samplesPerBeat = spb;
    next.semitones = transposition.load();
    next.channelSum = channelSum.load();
    next.freeze = freeze.load();
    renderTrackSwitches = nullptr;

    // The switches are read once per render, not once per note.
    if (blockSource != nullptr)
    {
        const auto& trackSwitches = blockSource->trackFilters.parameters;
        renderTrackSwitches = &trackSwitches;
        next.numTrackSwitches = juce::jmin (trackSwitches.size(), maxTrackSwitches);

        for (int t = 0; t < next.numTrackSwitches; ++t)
            next.trackOn[(size_t) t] = isOn (trackSwitches, t);

        for (int c = 0; c < 16; ++c)
            if (isOn (blockSource->channelFilters.parameters, c))
                next.channelsOn |= 1u << c;
    }

    if (anyOwner && ! (next == basis))
        detachSentNotes();

    basis = next;
}

void MidiPlayerProcessor::detachSentNotes() noexcept
{
    // What sounds now was sent by the old basis: the clip's note-offs as the
    // new one renders them need not be these notes' (another pitch, channel or
    // sample, or none at all). Each note keeps the note-off sample it was sent
    // with, and nothing the clip renders ends it.
    numDetached = 0;
    nextDetached = 0;

    // Sorted by one key each (one overdue counts as due now): a dense output
    // has a thousand notes sounding.
    constexpr auto latestDue = ((juce::int64) 1 << (63 - slotBits)) - 1;

    for (int slot = 0; slot < (int) noteOwners.size(); ++slot)
    {
        auto& owner = noteOwners[(size_t) slot];

        if (owner.generation != ownerGeneration)
            continue;

        owner.note = detachedNote;

        if (owner.noteOffAt != neverDue)
        {
            const auto due = juce::jlimit ((juce::int64) 0, latestDue, owner.noteOffAt - blockStart);
            detached[(size_t) numDetached++] = ((std::uint64_t) due << slotBits) | (std::uint64_t) slot;
        }
    }

    sortByBytes (detached.data(), detachedScratch.data(), numDetached);
}

int MidiPlayerProcessor::getBlockLength() const noexcept
{
    return juce::jmax (0, properties.buffer.getNumSamples());
}

double MidiPlayerProcessor::samplesPerBeat() const noexcept
{
    const auto sampleRate = properties.sampleRate;

    if (! (std::isfinite (sampleRate) && sampleRate > 0.0))
        return 0.0;

    const auto spb = (1.0 / (midiProperties.tempo * midiProperties.timeScale / 60.0)) * sampleRate;

    // Without a usable time base nothing has a sample position.
    return std::isfinite (spb) && spb > 0.0 ? spb : 0.0;
}

void MidiPlayerProcessor::getBlockMidiBufferAtPosition (int samplePosition, juce::MidiBuffer& out)
{
    out.clear();

    renderWindow (samplePosition, [&out] (const juce::uint8* data, int numBytes, int at)
    {
        MidiBufferAppender::appendShortEvent (out, data, numBytes, at);
    });
}

int MidiPlayerProcessor::renderWindowEvents (int samplePosition)
{
    const auto length = getBlockLength() - samplePosition;
    const auto spb = samplesPerBeat();

    if (! playing || length <= 0)
        return 0;

    takeSendBasis (spb);

    // A slice that ends where it starts would render the same instant again
    // and again; like the no-slice marker, it plays nothing.
    if (blockClip == nullptr || blockClip->getNumNotes() == 0 || ! hasPlayableSlice() || spb <= 0.0
        || blockSource == nullptr)
        return 0;

    syncClock (spb);
    const auto window = clock.windowOf (length);

    RenderContext context;
    context.length = length;
    context.clock = clock;
    context.windowStart = (double) clock.getElapsed();
    context.sliceStart = sliceStart;
    context.sliceLength = sliceLength();
    context.firstLoopBeats = window.firstLoopBeats;
    context.wrappedLoopBeats = window.wrappedLoopBeats;
    context.mapNotes = blockSource->mapsNotes();

    const auto frozen = basis.freeze;

    // A run of notes that only end in this window renders nothing but their
    // note-offs, on one sample, as long as no hook can change a message and
    // no freeze decides note by note; the start of a note before the window
    // lies on a sample before it.
    const auto startsBefore = context.mapNotes || frozen ? -std::numeric_limits<double>::infinity() : window.start;

    // Without a hook or a freeze, a note renders the same whichever notes
    // rendered before it, so the notes need not be sorted first: their
    // messages are put in order per sample afterwards.
    const auto ordering = context.mapNotes || frozen ? ClipWindowIndex::Ordering::sorted
                                                     : ClipWindowIndex::Ordering::unsortedWithKeys;
    context.firstWrapped = collectWindowNotes (*blockClip, window.start, window.end, startsBefore, ordering);
    context.ownFiltersUnwritten = ! context.mapNotes && ! frozen;

    // A frozen note sounds from the note-on that starts the slice, never
    // again from a later loop's start.
    filterCollectedNotes (*blockClip, frozen, window.isAnchorsLoop ? context.firstWrapped : 0,
                          context.ownFiltersUnwritten);

    context.channelSum = basis.channelSum;
    context.frozen = frozen;
    context.velocityMode = properties.velocityMode.load();
    context.inputVelocity = inputVelocityOf (*blockSource);

    blockClip->renderedEvents.clear();

    const auto& found = blockClip->windowNotes;
    firstRunFollower = -1;

    for (size_t i = 0; i < found.size(); ++i)
    {
        // A window of many notes has pushed the first ones' filter objects
        // out of the cache again.
        if (i + prefetchDistance < found.size() && ! (context.ownFiltersUnwritten && found[i + prefetchDistance].note->ownFilter))
            prefetch (found[i + prefetchDistance].note->filter, sizeof (TrackFilterProperties));

        if (i == endRun.followers)
            firstRunFollower = (int) blockClip->renderedEvents.size();

        const auto firstEvent = blockClip->renderedEvents.size();
        renderNote (*blockClip, i, context, *blockSource);

        for (auto e = firstEvent; e < blockClip->renderedEvents.size(); ++e)
            blockClip->renderedEvents[e].order = found[i].order;
    }

    if (firstRunFollower < 0)
        firstRunFollower = (int) blockClip->renderedEvents.size();

    endRunSample = endRun.isEmpty() ? -1 : placeOf (offsetOf (endRun.end, context.firstLoopBeats, context), context);

    // In the order the block sends them: by sample, and at one sample the
    // note-offs, the note-ons, then the note-offs that follow them; within
    // each, in the order they were rendered. So the owner of each pair is
    // known when its note-offs come.
    orderRendered (*blockClip, length);
    sendingGroupKey = -1;
    return length;
}

size_t MidiPlayerProcessor::collectWindowNotes (LoadedClip& loaded, double windowStart, double windowEnd,
                                                double startsBefore, ClipWindowIndex::Ordering ordering)
{
    auto& found = loaded.windowNotes;
    auto& index = *loaded.windowIndex;
    found.clear();

    // Every note gets its order key: the wrapped part's notes follow all
    // notes of the first find, and a find that sorted its notes leaves the
    // keys to their places.
    constexpr auto wrappedPart = (std::uint64_t) 1 << 63;

    const auto keyFrom = [&found] (size_t first, bool sorted, std::uint64_t part)
    {
        for (auto i = first; i < found.size(); ++i)
            found[i].order = part | (sorted ? (std::uint64_t) (i - first) : found[i].order);
    };

    // Only the first find may hand over a run, so that every note of the
    // wrapped part follows it.
    auto firstWrapped = found.size();

    if (windowEnd < sliceEnd)
    {
        keyFrom (0, index.find (windowStart, windowEnd, sliceStart, sliceEnd, found, startsBefore, &endRun, ordering), 0);
        firstWrapped = found.size();
    }
    else
    {
        // The window reaches the slice end: the rest of the slice, then the
        // slice from its start again, in the next loop. One wrap per block at most.
        keyFrom (0, index.find (windowStart, sliceEnd, sliceStart, sliceEnd, found, startsBefore, &endRun, ordering), 0);
        firstWrapped = found.size();

        // Where a run was handed over, its followers keep their places.
        const auto wrappedOrdering = endRun.isEmpty() ? ordering : ClipWindowIndex::Ordering::sorted;
        keyFrom (firstWrapped, index.find (sliceStart, windowEnd - sliceEnd + sliceStart, sliceStart, sliceEnd, found,
                                           0.0, nullptr, wrappedOrdering),
                 wrappedPart);
    }

    auto& noteNumbers = loaded.windowNoteNumbers;
    noteNumbers.clear();

    for (const auto& entry : found)
        noteNumbers.push_back (entry.note->noteNumber);

    return firstWrapped;
}

void MidiPlayerProcessor::filterCollectedNotes (LoadedClip& loaded, bool frozen, size_t frozenStartsBefore,
                                                bool ownFiltersUnwritten)
{
    // With ownFiltersUnwritten, a note with a filter object of its own is
    // not written there (its object is strewn over memory, and nothing but
    // this render would read it): a note number of -1 marks it filtered.
    // The flags live in the clip note's filter object, which its other
    // appearances in this render (and any note sharing it) see too: each step
    // runs over every note before the next, as on a sequence of note copies.
    const auto& found = loaded.windowNotes;
    auto& noteNumbers = loaded.windowNoteNumbers;

    const auto setFiltered = [] (TrackFilterProperties* filter, bool filtered)
    {
        if (filter != nullptr)
            filter->noteOnFiltered = filter->noteOffFiltered = filtered;
    };

    const auto isFiltered = [] (const TrackFilterProperties* filter)
    {
        return filter != nullptr && filter->noteOnFiltered && filter->noteOffFiltered;
    };

    // The switches as this render read them (see takeSendBasis).
    std::array<bool, 16> channelOn {};

    for (int c = 0; c < 16; ++c)
        channelOn[(size_t) c] = (basis.channelsOn & (1u << c)) != 0;

    const auto trackIsOn = [this] (int trackIndex) { return isTrackOn (trackIndex); };

    for (size_t i = 0; i < found.size(); ++i)
    {
        // The filter objects of a window's notes are strewn over memory:
        // asking for them some notes ahead lets their loads overlap instead
        // of queueing, and the steps after this one find them cached.
        if (i + prefetchDistance < found.size() && ! (ownFiltersUnwritten && found[i + prefetchDistance].note->ownFilter))
            prefetch (found[i + prefetchDistance].note->filter, sizeof (TrackFilterProperties));

        const auto& note = *found[i].note;

        if (note.filter != nullptr && ! (ownFiltersUnwritten && note.ownFilter))
            setFiltered (note.filter, ! trackIsOn (note.trackIndex));
    }

    // A handed-over run's notes are notes of the window too (those that start
    // in it are among the found ones as well, which changes nothing here).
    for (auto* f = endRun.firstFilter; f != endRun.lastFilter; ++f)
        setFiltered (f->filter, ! trackIsOn (f->trackIndex));

    // The channel and the transposition only ever filter a note, so one pass
    // takes both, in whatever order.
    const auto semitones = basis.semitones;

    for (size_t i = 0; i < found.size(); ++i)
    {
        const auto channelIndex = found[i].note->sentChannel - 1;
        const auto channelPasses = juce::isPositiveAndBelow (channelIndex, 16) && channelOn[(size_t) channelIndex];
        const auto transposed = noteNumbers[i] + semitones;
        const auto inRange = juce::isPositiveAndBelow (transposed, 128);

        noteNumbers[i] = inRange ? transposed : 0;

        if (ownFiltersUnwritten && found[i].note->ownFilter)
        {
            if (! channelPasses || ! inRange || ! trackIsOn (found[i].note->trackIndex))
                noteNumbers[i] = -1;
        }
        else if (! channelPasses || ! inRange)
        {
            setFiltered (found[i].note->filter, true);
        }
    }

    // Per filter object of the run, as its notes one by one would have it.
    const auto channelsOn = basis.channelsOn;

    for (auto* f = endRun.firstFilter; f != endRun.lastFilter; ++f)
        if (f->channelOutOfRange || (f->channels & ~channelsOn) != 0
            || ! juce::isPositiveAndBelow (f->lowestNote + semitones, 128)
            || ! juce::isPositiveAndBelow (f->highestNote + semitones, 128))
            setFiltered (f->filter, true);

    if (! frozen)
        return;

    // Only the notes that start the slice sound, and they are held: no note-off
    // of the clip closes them, the bookkeeping does.
    for (size_t i = 0; i < found.size(); ++i)
    {
        const auto& entry = found[i];
        auto* filter = entry.note->filter;

        if (filter == nullptr)
            continue;

        const auto noteOnFiltered = isFiltered (filter) || i >= frozenStartsBefore || entry.start != sliceStart;
        filter->noteOnFiltered = noteOnFiltered;
        filter->noteOffFiltered = true;
    }
}

double MidiPlayerProcessor::offsetOf (double beats, double loopBeats, const RenderContext& context) noexcept
{
    // Rounded where it lies from the anchor, then counted from the window:
    // the same sample whichever window renders it.
    const auto sample = roundToNearest (context.clock.sampleOf (loopBeats + beats - context.sliceStart));
    return sample - context.windowStart;
}

int MidiPlayerProcessor::placeOf (double offset, const RenderContext& context) noexcept
{
    if (! (offset >= 0.0 && offset < (double) context.length))
        return -1;

    return (int) offset;
}

int MidiPlayerProcessor::noteOffSampleOf (double offset, const RenderContext& context) noexcept
{
    // A frozen note has no note-off of its own. A note-off too far off for an
    // int (half a day at 48 kHz) counts as the farthest one.
    if (context.frozen)
        return LoadedClip::heldNoteOff;

    return offset >= 0.0 ? (int) juce::jmin (offset, (double) LoadedClip::heldNoteOff - 1.0) : 0;
}

void MidiPlayerProcessor::renderNote (LoadedClip& loaded, size_t index, const RenderContext& context,
                                      MidiSamplerSource& source)
{
    const auto& entry = loaded.windowNotes[index];
    const auto noteNumber = loaded.windowNoteNumbers[index];
    const auto& note = *entry.note;

    const auto loopBeats = context.loopBeatsOf (index);
    const auto onSample = placeOf (offsetOf (entry.start, loopBeats, context), context);
    const auto offOffset = offsetOf (entry.end, loopBeats, context);
    const auto offSample = placeOf (offOffset, context);

    // A note-on sent carries its note's own note-off (see ownsItsPair).
    const auto markNoteOff = [&loaded, &context, offOffset] (bool noteOnSent, const juce::uint8* noteOff, int size)
    {
        if (noteOnSent)
        {
            auto& noteOn = loaded.renderedEvents.back();
            noteOn.noteOffSample = noteOffSampleOf (offOffset, context);

            // A note-on of velocity 0 stays one; anything else ends as a note-off.
            const auto isNoteOnOfNoVelocity = size > 2 && (noteOff[0] & 0xf0) == 0x90 && noteOff[2] == 0;
            noteOn.noteOffStatus = isNoteOnOfNoVelocity ? 0x90 : 0x80;
            noteOn.noteOffVelocity = size > 2 && (noteOff[0] & 0xf0) == 0x80 ? (juce::uint8) (noteOff[2] & 0x7f) : 0;
        }

        return noteOnSent;
    };

    // A note whose end lands on the very sample of its start (a note shorter
    // than a sample) must still end after it starts, or it is left sounding.
    if (context.ownFiltersUnwritten && note.ownFilter)
    {
        // What renderPlainMessage does, with the filter decided already.
        if (noteNumber < 0)
            return;

        const auto noteOnSent = onSample >= 0
                             && markNoteOff (renderPlainBytes (note.noteOnBytes, note.position, noteNumber, onSample, false,
                                                               context, loaded),
                                             note.noteOffBytes, 3);

        if (offSample >= 0)
            renderPlainBytes (note.noteOffBytes, note.position, noteNumber, offSample, noteOnSent && offSample == onSample,
                              context, loaded);

        return;
    }

    if (note.plain && ! context.mapNotes)
    {
        // Most notes of a block come this way: their three bytes each, with
        // no hook that could change them.
        const auto noteOnSent = markNoteOff (renderPlainMessage (note.noteOnBytes, note, noteNumber, onSample, false,
                                                                 context, loaded),
                                             note.noteOffBytes, 3);
        renderPlainMessage (note.noteOffBytes, note, noteNumber, offSample, noteOnSent && offSample == onSample, context, loaded);
        return;
    }

    // The hook sees a wrap's note moved to follow the slice end, stamped there.
    const auto shift = index < context.firstWrapped ? 0.0 : context.sliceLength;

    if (note.plain)
    {
        const NoteMessage noteOn { note.noteOnBytes, note.filter, note.properties, note.ticksPerQuarterNote, note.position };
        const NoteMessage noteOff { note.noteOffBytes, note.filter, note.properties, note.ticksPerQuarterNote, note.position };
        const auto noteOnSent = markNoteOff (renderMessage (noteOn, entry.start + shift, noteNumber, onSample, false,
                                                            context, source, loaded),
                                             note.noteOffBytes, 3);
        renderMessage (noteOff, entry.end + shift, noteNumber, offSample, noteOnSent && offSample == onSample, context,
                       source, loaded);
        return;
    }

    const auto& clipNote = loaded.clip.sequence.notes.getReference (note.position);
    const auto ticks = (double) clipNote.properties->ticksPerQuarterNote;
    const auto noteOnSent = markNoteOff (renderMessage ({ clipNote.noteOn, ticks, note.position }, entry.start + shift,
                                                        noteNumber, onSample, false, context, source, loaded),
                                         clipNote.noteOff.message.getRawData(), clipNote.noteOff.message.getRawDataSize());
    renderMessage ({ clipNote.noteOff, ticks, note.position }, entry.end + shift, noteNumber, offSample,
                   noteOnSent && offSample == onSample, context, source, loaded);
}

bool MidiPlayerProcessor::renderMessage (const NoteMessage& original, double beats, int noteNumber, int sample,
                                         bool afterNoteOns, const RenderContext& context, MidiSamplerSource& source,
                                         LoadedClip& loaded)
{
    if (sample < 0)
        return false;

    if (const auto* filter = original.filter)
        if (original.isNoteOn() ? filter->noteOnFiltered : filter->noteOffFiltered)
            return false;

    if (original.whole == nullptr && ! context.mapNotes)
        return renderPlainBytes (original.bytes, original.position, noteNumber, sample, afterNoteOns, context, loaded);

    // The message as a copy of the note moved to its place in this render
    // holds it: its note number and its stamp. The note map sees the note's
    // own clip and filter objects without taking a share of them (that would
    // cost two atomic operations a message on the audio thread), so it must
    // not keep them.
    TrackMidiMessage m { original.message (std::nearbyint (beats * original.ticksPerQuarterNote)),
                         std::shared_ptr<MidiProperties> (std::shared_ptr<MidiProperties>(), original.properties),
                         std::shared_ptr<TrackFilterProperties> (std::shared_ptr<TrackFilterProperties>(), original.filter) };
    m.message.setNoteNumber (noteNumber);

    if (context.channelSum && m.message.getRawDataSize() > 0 && m.message.getRawData()[0] < 0xf0)
        m.message.setChannel (1);

    if (source.noteMap != nullptr)
        source.noteMap (m);

    // A note message keeps at most three bytes in a buffer.
    const auto keep = [&loaded, sample, position = original.position] (const juce::MidiMessage& message, int buffer)
    {
        LoadedClip::RenderedEvent event { sample, {}, (juce::uint8) juce::jmin (3, message.getRawDataSize()),
                                          (juce::uint8) buffer, position, 0 };
        std::memcpy (event.bytes, message.getRawData(), event.size);
        loaded.renderedEvents.push_back (event);
    };

    if (m.message.isNoteOff (true))
    {
        keep (m.message, afterNoteOns ? 2 : 0);
        return false;
    }

    if (! m.message.isNoteOn (false))
        return false;

    const auto* data = m.message.getRawData();
    keep (juce::MidiMessage (data[0], data[1], velocityFor (data[2], context)), 1);
    return true;
}

bool MidiPlayerProcessor::renderPlainMessage (const juce::uint8* bytes, const RenderNote& note, int noteNumber, int sample,
                                             bool afterNoteOns, const RenderContext& context, LoadedClip& loaded)
{
    // What renderMessage does with a plain note's message when the source
    // maps no notes.
    if (sample < 0)
        return false;

    if (const auto* filter = note.filter)
    {
        const auto isNoteOn = (bytes[0] & 0xf0) == 0x90 && bytes[2] != 0;

        if (isNoteOn ? filter->noteOnFiltered : filter->noteOffFiltered)
            return false;
    }

    return renderPlainBytes (bytes, note.position, noteNumber, sample, afterNoteOns, context, loaded);
}

bool MidiPlayerProcessor::renderPlainBytes (const juce::uint8* bytes, int position, int noteNumber, int sample,
                                           bool afterNoteOns, const RenderContext& context, LoadedClip& loaded)
{
    // What renderMessage makes of a plain note's three bytes when no hook can
    // change them, without building the message: most notes of a block come
    // this way.
    LoadedClip::RenderedEvent event { sample, { bytes[0], (juce::uint8) (noteNumber & 0x7f), bytes[2] }, 3, 0, position, 0 };

    if (context.channelSum)
        event.bytes[0] = (juce::uint8) (event.bytes[0] & 0xf0);

    const auto type = event.bytes[0] & 0xf0;

    if (type == 0x80 || (type == 0x90 && event.bytes[2] == 0))
    {
        event.buffer = afterNoteOns ? 2 : 0;
        loaded.renderedEvents.push_back (event);
        return false;
    }

    if (type != 0x90)
        return false;

    event.bytes[2] = velocityFor (event.bytes[2], context);
    event.buffer = 1;
    loaded.renderedEvents.push_back (event);
    return true;
}

bool MidiPlayerProcessor::isRepeatedInGroup (const LoadedClip::RenderedEvent& event) noexcept
{
    const auto key = event.sample * renderedKinds + event.buffer;

    if (key != sendingGroupKey)
    {
        sendingGroupKey = key;

        // A new stamp forgets every entry at once; only its wrap-around has
        // to wipe them.
        if (++sendingGroup == 0)
        {
            groupSent.fill (0);
            sendingGroup = 1;
        }
    }

    // A group holds only note-ons or only note-offs, so the channel and the
    // note byte say whether a message repeats one already sent in it.
    const auto noteByte = event.size > 1 ? event.bytes[1] : 0;
    auto& sent = groupSent[(size_t) ((event.bytes[0] & 0x0f) * 256 + noteByte)];

    if (sent == sendingGroup)
        return true;

    sent = sendingGroup;
    return false;
}

void MidiPlayerProcessor::orderRendered (LoadedClip& loaded, int length)
{
    const auto& events = loaded.renderedEvents;
    auto& order = loaded.renderedOrder;
    order.resize (events.size());

    const auto keyOf = [] (const LoadedClip::RenderedEvent& event) { return event.sample * renderedKinds + event.buffer; };
    const auto keys = (size_t) juce::jmax (0, length) * renderedKinds;

    // A counting sort, which keeps the render order within a key; then,
    // within each key, the order the notes were found in. A block longer
    // than prepared for takes a comparison sort.
    if (keys >= eventsBefore.size())
    {
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = (int) i;

        std::sort (order.begin(), order.end(), [&] (int a, int b)
        {
            const auto& eventA = events[(size_t) a];
            const auto& eventB = events[(size_t) b];
            const auto keyA = keyOf (eventA);
            const auto keyB = keyOf (eventB);

            if (keyA != keyB)
                return keyA < keyB;

            return eventA.order != eventB.order ? eventA.order < eventB.order : a < b;
        });

        return;
    }

    std::fill (eventsBefore.begin(), eventsBefore.begin() + (std::ptrdiff_t) keys + 1, 0);

    for (const auto& event : events)
        ++eventsBefore[(size_t) keyOf (event) + 1];

    for (size_t k = 1; k <= keys; ++k)
        eventsBefore[k] += eventsBefore[k - 1];

    for (size_t i = 0; i < events.size(); ++i)
        order[(size_t) eventsBefore[(size_t) keyOf (events[i])]++] = (int) i;

    // Within a key, in the order their notes were found in (rendered from
    // unsorted notes, a key holds a few messages; a render from sorted notes
    // has them in order already). Key k's messages now end where
    // eventsBefore[k] says.
    size_t groupStart = 0;

    for (size_t k = 0; k < keys; ++k)
    {
        const auto groupEnd = (size_t) eventsBefore[k];

        for (auto i = groupStart + 1; i < groupEnd; ++i)
        {
            const auto moving = order[i];
            const auto movingOrder = events[(size_t) moving].order;
            auto j = i;

            for (; j > groupStart && events[(size_t) order[j - 1]].order > movingOrder; --j)
                order[j] = order[j - 1];

            order[j] = moving;
        }

        groupStart = groupEnd;
    }
}

bool MidiPlayerProcessor::ownsItsPair (const LoadedClip::RenderedEvent& event, juce::int64 windowStart) noexcept
{
    auto& owner = noteOwners[(size_t) ((event.bytes[0] & 0x0f) * 128 + (event.bytes[1] & 0x7f))];
    const auto isCurrent = owner.generation == ownerGeneration;

    if (event.buffer == 1)
    {
        const auto noteOffAt = event.noteOffSample == LoadedClip::heldNoteOff ? neverDue : windowStart + event.noteOffSample;
        owner = { ownerGeneration, event.note, noteOffAt, event.noteOffStatus, event.noteOffVelocity };
        anyOwner = true;
        return true;
    }

    // A note-off of a note whose pair a later note-on took over: that later
    // note is what sounds now, and its own note-off ends it.
    if (isCurrent && owner.note != event.note)
        return false;

    owner = {};
    return true;
}

const ClipWindowIndex::RunNote* MidiPlayerProcessor::pickRunNoteOffs (const ClipWindowIndex::RunNote* from) noexcept
{
    const auto* notes = endRun.first;
    const auto count = (size_t) (endRun.last - notes);
    auto* chosen = endRun.chosen;

    if (from == notes)
    {
        std::fill (chosen, chosen + count / 64 + 1, (std::uint64_t) 0);
        LoadedClip::RenderedEvent scratch { endRunSample, {}, 3, 0, 0, 0 };

        const auto choose = [chosen] (int i) { chosen[(size_t) i / 64] |= (std::uint64_t) 1 << (i % 64); };

        const auto passes = [&] (int i)
        {
            return ! endRun.startsInWindow (notes[i]) && runNoteOff (notes[i], scratch);
        };

        for (auto* pair = endRun.firstPair; pair != endRun.lastPair; ++pair)
        {
            const auto noteNumber = pair->noteNumber + basis.semitones;

            // Out of range, every note of the pair is held back.
            if (! juce::isPositiveAndBelow (noteNumber, 128))
                continue;

            const auto& owner = noteOwners[(size_t) (pair->channel * 128 + noteNumber)];
            const auto* first = endRun.pairNotes + pair->first;
            const auto* last = endRun.pairNotes + pair->last;

            // A sounding pair ends only with its owner's note-off; a pair
            // nobody owns, with the first note-off that is not held back.
            if (owner.generation == ownerGeneration)
            {
                const auto* match = std::lower_bound (first, last, owner.note,
                                                      [] (const ClipWindowIndex::RunPairNote& entry, int note)
                                                      { return entry.position < note; });

                if (match != last && match->position == owner.note && passes (match->index))
                    choose (match->index);

                continue;
            }

            for (; first != last; ++first)
            {
                if (passes (first->index))
                {
                    choose (first->index);
                    break;
                }
            }
        }
    }

    for (auto i = (size_t) (from - notes); i < count;)
    {
        const auto bits = chosen[i / 64] >> (i % 64);

        if (bits != 0)
            return notes + i + (size_t) __builtin_ctzll (bits);

        i = (i / 64 + 1) * 64;
    }

    return endRun.last;
}

bool MidiPlayerProcessor::isTrackOn (int trackIndex) const
{
    if (juce::isPositiveAndBelow (trackIndex, basis.numTrackSwitches))
        return basis.trackOn[(size_t) trackIndex];

    return renderTrackSwitches != nullptr && isOn (*renderTrackSwitches, trackIndex);
}

float MidiPlayerProcessor::inputVelocityOf (const MidiSamplerSource& source) noexcept
{
    const auto message = source.lastInputOnMidiMessageTemp.load();
    const auto* data = message.getRawData();

    if (message.getRawDataSize() < 3 || data[0] < 0x80 || data[0] > 0x9f)
        return 0.0f;

    return (float) data[2] * velocityScale;
}

juce::uint8 MidiPlayerProcessor::velocityFor (int fileVelocity, const RenderContext& context) noexcept
{
    const auto u = context.velocityMode == 0 ? context.inputVelocity
                                              : context.inputVelocity * ((float) fileVelocity * velocityScale);
    const auto velocity = juce::jlimit (0, 127, juce::roundToInt (u * 127.0f));

    // A note-on of velocity 0 is a note-off to every receiver: the quietest
    // note that still sounds is velocity 1.
    return (juce::uint8) juce::jmax (1, velocity);
}

} // namespace lm

#include "../../lm_midi.h"

#include <cmath>

namespace lm
{

namespace
{

// Each range holds one window render, cut to its part of the block.
constexpr int rangeEventCapacity = 512;

} // namespace

namespace slice_player
{
    // A key of the input: its channel and note number.
    int keyOf (const juce::uint8* data) noexcept
    {
        return (data[0] & 0x0f) * 128 + (data[1] & 0x7f);
    }

    // A note-on of some velocity presses a key; a note-off, or a note-on of
    // velocity 0, lets it go.
    bool isKeyDown (const juce::uint8* data, int numBytes) noexcept
    {
        return numBytes >= 3 && (data[0] & 0xf0) == 0x90 && data[2] > 0;
    }

    bool isKeyUp (const juce::uint8* data, int numBytes) noexcept
    {
        const auto type = numBytes >= 2 ? data[0] & 0xf0 : 0;
        return (type == 0x80 || type == 0x90) && ! isKeyDown (data, numBytes);
    }
} // namespace slice_player

MidiSampler::MidiSampler (ProcessorProperties& propertiesToUse, MidiPlayerProcessor::SourceGetter getter)
    : properties (propertiesToUse),
      player (propertiesToUse, getter),
      sourceGetter (std::move (getter)),
      sender (propertiesToUse.soundingNotes.join())
{
}

MidiSampler::~MidiSampler() = default;

void MidiSampler::prepareToPlay (double, int maximumBlockSize)
{
    const auto blockBytes = MidiPlayerProcessor::bytesForShortEvents (
        juce::jmax (MidiPlayerProcessor::renderEventCapacity, 2 * maximumBlockSize));

    for (auto& range : bufferProcessor.rangedBuffers)
        range.buffer.ensureSize (MidiPlayerProcessor::bytesForShortEvents (rangeEventCapacity));

    // Both players and the engine's control changes meet in the shared output.
    properties.outputMidi.ensureSize (3 * blockBytes);
    player.prepareToPlay (maximumBlockSize);
}

//==============================================================================
SliceRange MidiSampler::sliceOf (MidiSamplerSource& from, const juce::MidiMessage& message, bool isCombinedMode)
{
    if (message.isNoteOn (false))
        return from.getSliceOfNote (message.getNoteNumber());

    return isCombinedMode ? from.getSliceTemp() : SliceRange::none();
}

void MidiSampler::updateSlice (const juce::MidiMessage& message)
{
    player.collectRetiredClips();
    publishSlice (message, noteOnsPlayed.load());
}

void MidiSampler::reselectSlice()
{
    // The engine's 33 ms tick comes here: a good moment to free what the audio
    // thread has let go of.
    player.collectRetiredClips();

    // Counted before the note is read: a block stores its note-on before it
    // counts it, so a note-on counted here is the note read below or older
    // than it, and a note-on after this is newer than what is read.
    const auto seen = noteOnsPlayed.load();

    if (auto* current = source.load())
        publishSlice (current->lastInputMidiMessage.load(), seen);
}

void MidiSampler::publishSlice (const juce::MidiMessage& message, std::uint32_t noteOnsSeen)
{
    auto* current = source.load();

    if (current == nullptr)
        return;

    auto published = std::make_unique<PublishedSlice>();
    published->range = sliceOf (*current, message, properties.isCombinedMode.load());
    published->serial = ++publishedSerial;
    published->noteOnsSeen = noteOnsSeen;
    displaySlice = published->range;
    sliceHandOver.publish (std::move (published));
}

void MidiSampler::updateSliceFromNoteOn (const juce::MidiMessage& message) noexcept
{
    if (blockSource == nullptr)
        return;

    // The note is stored before it is counted: a tick that counts it reads
    // it, and one that read an older note counted less, so the slice it
    // publishes is dropped. The slice comes from the note itself: the message
    // thread may write the source's live note right after this stores it (a
    // preview from the pad grid, a slice chosen in the slice panel).
    blockSource->setLastInputMidiMessage (message);
    const auto range = blockSource->getSliceOfNote (message.getNoteNumber());
    noteOnsPlayed.fetch_add (1);

    player.sliceStart = range.start;
    player.sliceEnd = range.end;
}

void MidiSampler::takePublishedSlice() noexcept
{
    // Only a range published since the last one taken applies: the block's own
    // note-ons set the slice in between.
    const auto* published = sliceHandOver.acquire();

    if (published == nullptr || published->serial == appliedSerial)
        return;

    appliedSerial = published->serial;

    // Chosen from a note older than one a block has played since: that note
    // keeps its own slice.
    if (published->noteOnsSeen != noteOnsPlayed.load())
        return;

    player.sliceStart = published->range.start;
    player.sliceEnd = published->range.end;
}

MidiSamplerSource* MidiSampler::consumePendingChange() noexcept
{
    return pendingChange.exchange (nullptr);
}

void MidiSampler::markChanged (MidiSamplerSource* changed) noexcept
{
    if (changed != nullptr)
        pendingChange.store (changed);
}

//==============================================================================
void MidiSampler::processBlock()
{
    serveFlush();
    beginBlock (active.load());
    playBlock (nullptr);
}

void MidiSampler::serveFlush()
{
    // A block without samples has nowhere to put an event; a pending flush
    // waits for the next real block.
    if (player.getBlockLength() <= 0 || ! flush.exchange (false))
        return;

    player.stop();
    player.forgetNoteOwners();
    bufferProcessor.heldNotes.clearQuick();

    // What the other player's flush closed already is not closed twice.
    auto& bookkeeping = bufferProcessor.noteOffManager;
    MidiBufferAppender out (properties.outputMidi);

    for (const auto& owed : bookkeeping.pendingNoteOffs)
        properties.soundingNotes.add (out, owed.message, 0);

    bookkeeping.clear();
}

void MidiSampler::beginBlock (bool isActive)
{
    blockSource = source.load();
    geometrySource = blockSource;

    if (geometrySource != nullptr)
        geometrySource->beginGeometryBlock();

    player.startBlock (blockSource);
    takePublishedSlice();
    updateTimeBase();

    heard = isActive;
    releasedAt = -1;

    const auto length = player.getBlockLength();

    if (length <= 0)
        return;

    bufferProcessor.numRangedBuffers = 0;
    bufferProcessor.lastNoteOnSample = -1;

    if (! isActive)
    {
        // What sounds now was sent while the player was heard; from here on
        // nothing it renders could end it.
        if (wasHeard)
            player.detachSoundingNotes();

        readKeyUps (length);
    }

    wasHeard = isActive;
}

void MidiSampler::playBlock (MidiSampler* other)
{
    // Whichever way the block ends, the editor sees where it left the transport.
    const TransportPublisher publisher (*this);
    const GeometryBlockEnd geometryBlockEnd (geometrySource);

    const auto length = player.getBlockLength();

    if (length <= 0)
        return;

    // Only the active player reads the input and renders; the other one's
    // position moves on all the same, and the notes it sent end among the
    // heard player's events, or by themselves when neither is heard.
    if (heard)
    {
        readInput (length);
        playRanges (length, other != nullptr && ! other->heard ? other : nullptr);
    }
    else if (other == nullptr || ! other->heard)
    {
        MidiBufferAppender out (properties.outputMidi);
        sendOwnNoteOffsUpTo (out, length - 1);
    }

    if (bufferProcessor.heldNotes.isEmpty())
        player.stop();

    advance (length);

    // Everything either player added this block: the player that runs second
    // also tracks the notes of the first.
    manageOutput();
}

void MidiSampler::publishTransport() noexcept
{
    shownPlaying = player.playing;
    shownSliceStart = player.sliceStart;
    shownSliceEnd = player.sliceEnd;
    shownProgress = player.hasPlayableSlice() && player.playing
                        ? juce::jlimit (0.0, 1.0, (player.position - player.sliceStart) / (player.sliceEnd - player.sliceStart))
                        : 0.0;
}

MidiSampler::TransportView MidiSampler::getTransportView() const noexcept
{
    return { shownPlaying.load(), shownSliceStart.load(), shownSliceEnd.load(), shownProgress.load() };
}

void MidiSampler::updateTimeBase() noexcept
{
    auto beatsPerMinute = tempo.load();
    auto factor = tempoFactor.load();

    if (! (std::isfinite (beatsPerMinute) && beatsPerMinute > 0.0))
        beatsPerMinute = fallbackTempo;

    if (! (std::isfinite (factor) && factor > 0.0))
        factor = 1.0;

    player.midiProperties.tempo = beatsPerMinute;
    player.midiProperties.timeScale = factor;
}

void MidiSampler::readInput (int length)
{
    for (const auto event : properties.inputMidi)
    {
        if (event.numBytes < 1)
            continue;

        // A host event stamped outside the block is played at its nearest sample.
        const auto sample = juce::jlimit (0, length - 1, event.samplePosition);
        const auto* data = event.data;

        if (slice_player::isKeyDown (data, event.numBytes))
            noteOn (juce::MidiMessage (data[0], data[1], data[2]), sample, length);
        else if (slice_player::isKeyUp (data, event.numBytes))
            noteOff (slice_player::keyOf (data), sample, length);
    }
}

void MidiSampler::readKeyUps (int length) noexcept
{
    // A player that is not heard takes no new key, but a key it holds comes
    // up all the same: the host sends that key-up once, to whichever player
    // is heard then. When the last one comes up, the player stops there.
    auto& held = bufferProcessor.heldNotes;

    for (const auto event : properties.inputMidi)
    {
        if (held.isEmpty())
            return;

        const auto* data = event.data;

        if (! slice_player::isKeyUp (data, event.numBytes))
            continue;

        const auto index = held.indexOf (slice_player::keyOf (data));

        if (index < 0)
            continue;

        held.remove (index);

        if (held.isEmpty())
            releasedAt = juce::jlimit (0, length - 1, event.samplePosition);
    }
}

void MidiSampler::sendOwnNoteOffsUpTo (MidiBufferAppender& out, int lastSample)
{
    // Only in a block in which this player is not heard: each sent note ends
    // on its own note-off sample, unless its keys all came up before, and
    // then at that key-up. A note-off of a note the other player has since
    // cut short ends nothing (see SoundingNotes).
    auto& sounding = properties.soundingNotes;

    const auto send = [&] (const juce::uint8* data, int numBytes, int samplePosition)
    {
        if (sounding.add (out, data, numBytes, samplePosition, sender))
            manage (data, numBytes);
    };

    if (releasedAt >= 0 && lastSample >= releasedAt)
    {
        player.sendDueNoteOffs (releasedAt - 1, send);
        player.closeSentNotes (releasedAt, send);
        releasedAt = -1;
        return;
    }

    player.sendDueNoteOffs (lastSample, send);
}

void MidiSampler::noteOn (const juce::MidiMessage& message, int sample, int length)
{
    continuePlaybackBefore (sample, length);
    updateSliceFromNoteOn (message);
    markChanged (blockSource);
    player.restart();
    closeRangesAt (sample);

    // Everything sounding is closed at the start of this range.
    player.forgetNoteOwners();

    auto& range = nextRange();
    range.startSample = sample;
    range.endSample = juce::jmax (sample, length);
    range.continuesPlayback = false;
    player.getBlockMidiBufferAtPosition (sample, range.buffer);

    auto& held = bufferProcessor.heldNotes;

    if (held.size() < MidiBufferProcessor::maxHeldNotes)
        held.add (slice_player::keyOf (message.getRawData()));

    bufferProcessor.lastNoteOnSample = sample;
}

void MidiSampler::noteOff (int key, int sample, int length)
{
    auto& held = bufferProcessor.heldNotes;
    const auto index = held.indexOf (key);

    // A release of a key this player never saw (one held before a flush or a
    // mode switch, or never pressed) is not a release of anything it plays.
    if (index < 0)
        return;

    markChanged (blockSource);

    if (held.size() == 1)
        continuePlaybackBefore (sample, length);

    held.remove (index);

    if (! held.isEmpty())
        return;

    auto& marker = nextRange();
    marker.startSample = sample;
    marker.endSample = sample;
    marker.continuesPlayback = false;
    marker.buffer.clear();
    closeRangesAt (sample);
    player.forgetNoteOwners();
}

void MidiSampler::continuePlaybackBefore (int sample, int length)
{
    // The slice that was playing when the block began goes on until the block's
    // first note-on or last release; without this the block's samples before
    // that event would be silent.
    if (bufferProcessor.numRangedBuffers != 0 || ! player.playing || sample <= 0)
        return;

    auto& range = nextRange();
    range.startSample = 0;
    range.endSample = length;
    range.continuesPlayback = true;
    player.getBlockMidiBufferAtPosition (0, range.buffer);
}

RangedMidiBuffer& MidiSampler::nextRange() noexcept
{
    auto& pool = bufferProcessor.rangedBuffers;
    auto& used = bufferProcessor.numRangedBuffers;

    if (used < pool.size())
        return pool.getReference (used++);

    return pool.getReference (pool.size() - 1);
}

void MidiSampler::closeRangesAt (int sample) noexcept
{
    for (int i = 0; i < bufferProcessor.numRangedBuffers; ++i)
        bufferProcessor.rangedBuffers.getReference (i).closeAt (sample);
}

void MidiSampler::playRanges (int length, MidiSampler* quiet)
{
    auto& sounding = properties.soundingNotes;
    MidiBufferAppender out (properties.outputMidi);

    // The player that is not heard sends what it owes through this stream,
    // up to each sample before this player's events there, so that per pair
    // the output keeps its time order.
    if (quiet != nullptr && ! quiet->owesNoteOffs())
        quiet = nullptr;

    const auto quietUpTo = [&] (int sample)
    {
        if (quiet != nullptr)
            quiet->sendOwnNoteOffsUpTo (out, sample);
    };

    if (bufferProcessor.numRangedBuffers == 0)
    {
        player.renderWindow (0, [&] (const juce::uint8* data, int numBytes, int samplePosition)
        {
            if (! juce::isPositiveAndBelow (samplePosition, length))
                return;

            quietUpTo (samplePosition);
            sounding.add (out, data, numBytes, samplePosition, sender);
        });

        quietUpTo (length - 1);
        return;
    }

    // The ranges follow one another in time, each cut where the next starts,
    // so their events go out in time order.
    auto& bookkeeping = bufferProcessor.noteOffManager;

    for (int i = 0; i < bufferProcessor.numRangedBuffers; ++i)
    {
        const auto& range = bufferProcessor.rangedBuffers.getReference (i);

        // Sent before the range's own events, so at one sample the notes that
        // end come before the notes that start.
        if (! range.continuesPlayback)
        {
            if (! bookkeeping.pendingNoteOffs.isEmpty())
                quietUpTo (range.startSample);

            for (const auto& noteOff : bookkeeping.pendingNoteOffs)
                sounding.add (out, noteOff.message, range.startSample);

            bookkeeping.clear();
        }

        MidiBufferEvents::forEach (range.buffer, [&] (const juce::uint8* data, int numBytes, int samplePosition)
        {
            if (samplePosition < range.startSample || samplePosition >= range.endSample)
                return;

            quietUpTo (samplePosition);

            if (sounding.add (out, data, numBytes, samplePosition, sender))
                manage (data, numBytes);
        });
    }

    quietUpTo (length - 1);
}

void MidiSampler::advance (int length) noexcept
{
    const auto spb = player.samplesPerBeat();

    // Without a time base the position cannot move.
    if (spb <= 0.0)
        return;

    // Counted from the block's last note-on, which anchored the clock.
    const auto played = length - juce::jmax (bufferProcessor.lastNoteOnSample, 0);
    player.advance (played, spb);
}

void MidiSampler::manageOutput()
{
    MidiBufferEvents::forEach (properties.outputMidi, [this] (const juce::uint8* data, int numBytes, int)
    {
        manage (data, numBytes);
    });
}

void MidiSampler::manage (const juce::uint8* data, int numBytes) noexcept
{
    // Only note messages matter, and they are short.
    if (numBytes < 1 || numBytes > 3)
        return;

    bufferProcessor.noteOffManager.manage (data, numBytes);
}

} // namespace lm

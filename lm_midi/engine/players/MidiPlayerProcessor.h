#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "../../model/IndexedNoteSequence.h"
#include "../../model/MidiProperties.h"
#include "../../model/NoteSequence.h"
#include "LoadedClip.h"
#include "../sources/MidiSamplerSource.h"
#include "../parameters/ProcessorProperties.h"
#include "../utilities/RealtimeHandOver.h"
#include "TrackMidiBuffer.h"
#include "Transport.h"

#include <array>
#include <atomic>
#include <functional>
#include <limits>

namespace lm
{

// The part of a slice player that renders windows of its clip into MIDI.
//
// Threads: tryLoadSource, loadedMidi and the display fields belong to the
// message thread; everything else runs on the audio thread, inside one block
// that starts with startBlock. The clip crosses over only through the
// hand-over: the audio thread reads the clip it took at the start of the block
// and nothing the message thread is building. transposition, channelSum and
// freeze are written by the engine on the message thread and read whole.
//
// Every note sent ends as it was sent: on its channel and note number, on the
// sample its own note-off had when its note-on went out. While what a render
// decides that by stays as it was (the clip, the slice, the time base, the
// source and its filter switches, the transposition, the channel sum and
// freeze), the note's note-off in the clip comes on that very sample and
// ends it. A render that finds any of them changed first detaches the notes
// sent before (see detachSentNotes): from then on those end on their own
// samples whatever the clip renders, and only the notes sent after the
// change follow the new settings. A player that stops rendering while its
// notes sound detaches them the same way (see detachSoundingNotes).
class MidiPlayerProcessor : public Transport
{
public:
    using SourceGetter = std::function<MidiSamplerSource*()>;

    MidiPlayerProcessor (ProcessorProperties& properties, SourceGetter sourceGetter);
    virtual ~MidiPlayerProcessor();

    // Message thread: the scratch buffers of one render get room for a block of
    // up to maximumBlockSize samples (more is fine: they then grow).
    void prepareToPlay (int maximumBlockSize);

    // Message thread: copies the current source's processable MIDI into
    // loadedMidi and hands a separate copy to the audio thread, which plays it
    // from its next block. Without a source (or MIDI) the previous clip stays.
    void tryLoadSource();

    // Message thread: deletes the clips the audio thread has let go of.
    void collectRetiredClips();

    // Audio thread, at the start of every block: takes the newest loaded clip
    // over, and the source whose filters, note map and live note this block's
    // renders use (null renders nothing).
    void startBlock (MidiSamplerSource* sourceForBlock) noexcept;

    // Audio thread: every note this player sent has been closed (a note-on
    // restarted the slice, the last key was released, a flush), so no note of
    // the renders before decides any more which note-off goes out, and none
    // is owed a note-off of its own.
    void forgetNoteOwners() noexcept;

    // Audio thread: the player stops rendering while notes it sent still
    // sound (the other player is heard now). Each of them is detached (see
    // detachSentNotes): it ends on the sample of its own note-off, which
    // sendDueNoteOffs sends while nothing renders, and nothing the player
    // renders once it is heard again ends it a second time.
    void detachSoundingNotes() noexcept;

    // Audio thread, in a block in which the player renders nothing: sends,
    // in time order and each on its own sample, the note-offs of its detached
    // notes due up to lastSample of the block. Called again with a later
    // lastSample, it goes on from there.
    template <typename Send>
    void sendDueNoteOffs (int lastSample, Send&& send)
    {
        if (nextDetached < numDetached)
            sendDetachedNoteOffs (0, lastSample, send);
    }

    // Audio thread: whether a detached note is owed a note-off due on some
    // sample (a frozen one waits for closeSentNotes).
    bool owesDueNoteOffs() const noexcept { return nextDetached < numDetached; }

    // Audio thread: every note this player sent that still sounds, a frozen
    // one too, ends at sample with its own note-off, on its own channel and
    // note; then nothing is owed (as forgetNoteOwners).
    template <typename Send>
    void closeSentNotes (int sample, Send&& send)
    {
        if (anyOwner)
        {
            for (int slot = 0; slot < (int) noteOwners.size(); ++slot)
            {
                auto& owner = noteOwners[(size_t) slot];

                if (owner.generation != ownerGeneration)
                    continue;

                const auto noteOff = noteOffOf (owner, slot);
                owner = {};
                send (noteOff.data(), 3, sample);
            }
        }

        forgetNoteOwners();
    }

    // Audio thread: out := the events of the slice from the clock's current
    // sample (see LoopClock) up to the block's end, each on its own sample,
    // shifted by samplePosition: the block sample at which that window starts.
    void getBlockMidiBufferAtPosition (int samplePosition, juce::MidiBuffer& out);

    // Audio thread: renders the same window as getBlockMidiBufferAtPosition
    // and hands its events, in the same order, to send (data, numBytes,
    // samplePosition) instead of collecting them in a buffer.
    template <typename Send>
    void renderWindow (int samplePosition, Send&& send)
    {
        const auto length = renderWindowEvents (samplePosition);

        // The note-offs of detached notes go out among the window's events
        // in time order: at a sample, before everything the render sends there.
        const auto sendDetachedUpTo = [&] (int lastSample)
        {
            if (nextDetached < numDetached)
                sendDetachedNoteOffs (samplePosition, lastSample, send);
        };

        if (length <= 0)
        {
            if (samplePosition < getBlockLength())
                sendDetachedUpTo (getBlockLength() - 1);

            return;
        }

        const auto& events = blockClip->renderedEvents;
        const auto windowStart = blockStart + samplePosition;

        // What falls beyond the window is left out: the next block renders it.
        const auto sendEvent = [&] (const LoadedClip::RenderedEvent& event)
        {
            const auto at = event.sample + samplePosition;

            if (event.sample >= length || at < 0)
                return;

            // Before a note-on takes a detached note's pair over.
            sendDetachedUpTo (at);

            if (! ownsItsPair (event, windowStart) || isRepeatedInGroup (event))
                return;

            send (event.bytes, (int) event.size, at);
        };

        // A handed-over run's note-offs join their group (the first kind at
        // their sample) in ascending position among the notes found before
        // its followers.
        const auto runKey = endRunSample * renderedKinds;
        auto* runNext = endRunSample >= 0 ? endRun.first : endRun.last;

        // Filled in place field by field and read the same way: a copy of
        // the whole would wait for the small writes that built it.
        LoadedClip::RenderedEvent runEvent { endRunSample, {}, 3, 0, 0, 0 };

        // Without a channel sum, at most one note-off of a run goes out per
        // channel and note: the rest fail the owner check or repeat it. The
        // run's first group picks that note per pair, as the owners stand
        // then, and sends only the picked ones.
        const auto byPairs = runNext != endRun.last && ! basis.channelSum && endRun.chosen != nullptr;
        auto picked = false;

        const auto sendRunUpTo = [&] (int position)
        {
            sendDetachedUpTo (endRunSample + samplePosition);

            if (! byPairs)
            {
                for (; runNext != endRun.last && runNext->position < position; ++runNext)
                    if (! endRun.startsInWindow (*runNext) && runNoteOff (*runNext, runEvent))
                        sendEvent (runEvent);

                return;
            }

            if (! picked)
            {
                picked = true;
                runNext = pickRunNoteOffs (endRun.first);
            }

            for (; runNext != endRun.last && runNext->position < position; runNext = pickRunNoteOffs (runNext + 1))
                if (runNoteOff (*runNext, runEvent))
                    sendEvent (runEvent);
        };

        for (const auto i : blockClip->renderedOrder)
        {
            const auto& event = events[(size_t) i];

            if (runNext != endRun.last)
            {
                const auto key = event.sample * renderedKinds + event.buffer;

                if (key > runKey || (key == runKey && i >= firstRunFollower))
                    sendRunUpTo (std::numeric_limits<int>::max());
                else if (key == runKey)
                    sendRunUpTo (event.note);
            }

            sendEvent (event);
        }

        sendRunUpTo (std::numeric_limits<int>::max());
        sendDetachedUpTo (samplePosition + length - 1);
    }

    // Audio thread: the block length and the time base of the current block
    // (0 when there is none: no sample rate, or no usable tempo).
    int getBlockLength() const noexcept;
    double samplesPerBeat() const noexcept;

    // Room, in bytes, for this many events of at most three bytes in a juce::MidiBuffer.
    static constexpr size_t bytesForShortEvents (int count) noexcept
    {
        return (size_t) count * (sizeof (juce::int32) + sizeof (juce::uint16) + 3);
    }

    // The events one window render has room for without growing its buffers; a
    // denser window still works, it just allocates.
    static constexpr int renderEventCapacity = 4096;

    ProcessorProperties& properties;
    SourceGetter sourceGetter;

    // The message thread's copy of the loaded clip, for the display; the audio
    // thread plays its own copy.
    IndexedNoteSequence loadedMidi;

    // Audio thread: tempo and timeScale drive the time base; written at the
    // start of every block.
    MidiProperties midiProperties;

    NoteSequence displaySlice;
    NoteSequence displayInstantSlice;

    std::atomic<int> transposition { 0 };
    std::atomic<bool> channelSum { false };
    std::atomic<bool> freeze { false };

private:
    // The kinds of message a render sorts by: note-offs, note-ons, note-offs after the note-ons.
    static constexpr int renderedKinds = 3;

    // The track switches a render reads into a table; a source with more reads
    // the rest one by one.
    static constexpr int maxTrackSwitches = 128;

    // What decides, note by note, whether a render sends a note, on which
    // channel and note number, and on which sample its note-off falls: read
    // once per render, before any note.
    struct SendBasis
    {
        const LoadedClip* clip = nullptr;
        const MidiSamplerSource* source = nullptr;
        double sliceStart = 0.0;
        double sliceEnd = 0.0;
        double samplesPerBeat = 0.0;
        int semitones = 0;
        bool channelSum = false;
        bool freeze = false;
        juce::uint32 channelsOn = 0;    // bit c for channel c + 1
        int numTrackSwitches = 0;
        std::array<bool, maxTrackSwitches> trackOn {};

        bool operator== (const SendBasis& other) const noexcept;
    };

    // What a window render reads once for all its notes.
    struct RenderContext
    {
        int length = 0;

        // The clock as the window starts, and the sample it starts on.
        LoopClock clock;
        double windowStart = 0.0;
        double sliceStart = 0.0;
        double sliceLength = 0.0;

        // The loop beat of the slice start in the loop the window starts in
        // and in the loop that follows it (n x L and (n + 1) x L), and the
        // first found note of the second: a wrap's notes keep their own
        // beats and take the next loop's.
        double firstLoopBeats = 0.0;
        double wrappedLoopBeats = 0.0;
        size_t firstWrapped = 0;

        double loopBeatsOf (size_t foundNote) const noexcept
        {
            return foundNote < firstWrapped ? firstLoopBeats : wrappedLoopBeats;
        }
        bool channelSum = false;
        bool frozen = false;
        int velocityMode = 1;
        float inputVelocity = 0.0f;
        bool mapNotes = true;

        // The notes with a filter object of their own were filtered in
        // place of their flags (see filterCollectedNotes).
        bool ownFiltersUnwritten = false;
    };

    // One message of a clip note as a render starts from: the three bytes of a
    // plain note's message, or the note's own message.
    struct NoteMessage
    {
        NoteMessage (const juce::uint8* noteBytes, TrackFilterProperties* filterToUse,
                     MidiProperties* propertiesToUse, double ticks, int clipPosition) noexcept
            : bytes (noteBytes), filter (filterToUse), properties (propertiesToUse), ticksPerQuarterNote (ticks),
              position (clipPosition)
        {
        }

        NoteMessage (const TrackMidiMessage& message, double ticks, int clipPosition) noexcept
            : whole (&message.message), filter (message.filterProperties.get()),
              properties (message.properties.get()), ticksPerQuarterNote (ticks), position (clipPosition)
        {
        }

        bool isNoteOn() const noexcept
        {
            return whole != nullptr ? whole->isNoteOn (false) : ((bytes[0] & 0xf0) == 0x90 && bytes[2] != 0);
        }

        juce::MidiMessage message (double timeStamp) const
        {
            if (whole != nullptr)
                return juce::MidiMessage (*whole, timeStamp);

            return juce::MidiMessage (bytes[0], bytes[1], bytes[2], timeStamp);
        }

        const juce::uint8* bytes = nullptr;
        const juce::MidiMessage* whole = nullptr;
        TrackFilterProperties* filter;
        MidiProperties* properties;
        double ticksPerQuarterNote;
        int position;
    };

    // Finds the notes of the window from windowStart to windowEnd (beats of
    // the clip, the end past the slice end for a window that wraps); returns
    // the first found note of the wrap (the number of notes found for none).
    size_t collectWindowNotes (LoadedClip& loaded, double windowStart, double windowEnd, double startsBefore,
                               ClipWindowIndex::Ordering ordering);
    void filterCollectedNotes (LoadedClip& loaded, bool frozen, size_t frozenStartsBefore, bool ownFiltersUnwritten);
    void renderNote (LoadedClip& loaded, size_t index, const RenderContext& context, MidiSamplerSource& source);
    static double offsetOf (double beats, double loopBeats, const RenderContext& context) noexcept;
    static int placeOf (double offset, const RenderContext& context) noexcept;
    static int noteOffSampleOf (double offset, const RenderContext& context) noexcept;
    bool renderMessage (const NoteMessage& original, double beats, int noteNumber, int sample, bool afterNoteOns,
                        const RenderContext& context, MidiSamplerSource& source, LoadedClip& loaded);
    static bool renderPlainMessage (const juce::uint8* bytes, const RenderNote& note, int noteNumber, int sample,
                                    bool afterNoteOns, const RenderContext& context, LoadedClip& loaded);
    static bool renderPlainBytes (const juce::uint8* bytes, int position, int noteNumber, int sample, bool afterNoteOns,
                                  const RenderContext& context, LoadedClip& loaded);
    // Renders the notes of the window from samplePosition to the block's end
    // and puts their messages in the order the block sends them; the
    // window's length, or 0 for nothing to send.
    int renderWindowEvents (int samplePosition);
    void orderRendered (LoadedClip& loaded, int length);
    bool ownsItsPair (const LoadedClip::RenderedEvent& event, juce::int64 windowStart) noexcept;

    // Reads this render's SendBasis; when it differs from the last render's
    // while notes sent then still sound, detaches them first.
    void takeSendBasis (double spb);
    void detachSentNotes() noexcept;

    // Sends, each at its own sample (none before firstSample), the note-offs
    // of detached notes due up to lastSample of the block.
    template <typename Send>
    void sendDetachedNoteOffs (int firstSample, int lastSample, Send& send)
    {
        for (; nextDetached < numDetached; ++nextDetached)
        {
            const auto slot = (int) (detached[(size_t) nextDetached] & slotMask);
            auto& owner = noteOwners[(size_t) slot];

            // A note-on of the pair since took the pair over: that note sounds now.
            if (owner.generation != ownerGeneration || owner.note != detachedNote)
                continue;

            const auto due = owner.noteOffAt - blockStart;

            if (due > lastSample)
                return;

            const auto noteOff = noteOffOf (owner, slot);
            owner = {};
            send (noteOff.data(), 3, (int) juce::jmax ((juce::int64) firstSample, due));
        }
    }
    bool isRepeatedInGroup (const LoadedClip::RenderedEvent& event) noexcept;
    bool isTrackOn (int trackIndex) const;

    // event := the note-off a note of the handed-over run renders, as
    // renderNote would render it; false when its filter holds it back. The
    // event's sample, size and kind are the run's already.
    bool runNoteOff (const ClipWindowIndex::RunNote& note, LoadedClip::RenderedEvent& event) const
    {
        const auto transposed = note.noteNumber + basis.semitones;
        const auto inRange = juce::isPositiveAndBelow (transposed, 128);

        // A filter object of its own has the flags the filter steps would
        // set from this note alone; they are worked out here, not written.
        if (note.filter != nullptr)
        {
            if (note.ownFilter)
            {
                const auto channelIndex = note.sentChannel - 1;
                const auto channelPasses = juce::isPositiveAndBelow (channelIndex, 16)
                                        && (basis.channelsOn & (1u << channelIndex)) != 0;

                if (! inRange || ! channelPasses || ! isTrackOn (note.trackIndex))
                    return false;
            }
            else if (note.filter->noteOffFiltered)
            {
                return false;
            }
        }

        const auto noteNumber = inRange ? transposed : 0;
        event.bytes[0] = basis.channelSum ? (juce::uint8) (note.noteOffStatus & 0xf0) : note.noteOffStatus;
        event.bytes[1] = (juce::uint8) (noteNumber & 0x7f);
        event.bytes[2] = note.noteOffVelocity;
        event.note = note.position;
        return true;
    }

    // With `from` the run's first note: marks, per channel and note of the
    // run, the one note whose note-off can pass the owner check as the owners
    // stand now. Then: the first marked note from `from` on (the run's end for none).
    const ClipWindowIndex::RunNote* pickRunNoteOffs (const ClipWindowIndex::RunNote* from) noexcept;

    static float inputVelocityOf (const MidiSamplerSource& source) noexcept;
    static juce::uint8 velocityFor (int fileVelocity, const RenderContext& context) noexcept;

    RealtimeHandOver<LoadedClip> clipHandOver;
    LoadedClip* blockClip = nullptr;
    MidiSamplerSource* blockSource = nullptr;

    // Per sample of the block and kind of message, where its rendered messages
    // start in the order they are added in (a counting sort).
    std::vector<int> eventsBefore;

    // The run of notes ending together that the window's first find handed
    // over whole, and the sample of their note-offs (-1 for none); the
    // transposition and the channel sum they render with are the basis's.
    ClipWindowIndex::EndRun endRun;
    int endRunSample = -1;

    // What this render sends notes by, and where it reads the track
    // switches past the table.
    SendBasis basis;
    const AudioParamBoolGroup::Parameters* renderTrackSwitches = nullptr;

    // The first rendered event of the notes found after the handed-over run.
    int firstRunFollower = 0;

    // A render sends the messages of one sample and kind together (a group):
    // the note-offs, the note-ons, then the note-offs of notes that start and
    // end on that sample, so that such a note is not left sounding. Within a
    // group a second message of the same channel and note byte is a duplicate
    // and is dropped. Per channel and note byte, the group that last sent one;
    // an entry of an older group is no entry.
    std::array<juce::uint32, 16 * 256> groupSent {};
    juce::uint32 sendingGroup = 0;
    int sendingGroupKey = -1;

    // Per channel and note: the clip note whose note-on this player rendered
    // last since the owners were forgotten, and its own note-off as it was
    // then: its sample (of the player's own count), status and velocity. A
    // note-on of a pair that is already sounding cuts the earlier note short
    // (the output gets that pair's note-off first), and that earlier note's
    // own note-off must then not end the later one. An entry of an older
    // generation is no entry. A detached note's entry names no clip note: no
    // note-off the clip renders ends it, its own does (a held one's: the
    // bookkeeping's, when everything is closed).
    struct NoteOwner
    {
        juce::uint32 generation = 0;
        int note = -1;
        juce::int64 noteOffAt = 0;
        juce::uint8 noteOffStatus = 0x80;
        juce::uint8 noteOffVelocity = 0;
    };

    // The note-off a sounding note was sent with, on its channel and note.
    static std::array<juce::uint8, 3> noteOffOf (const NoteOwner& owner, int slot) noexcept
    {
        return { (juce::uint8) (owner.noteOffStatus | (slot >> 7)), (juce::uint8) (slot & 0x7f), owner.noteOffVelocity };
    }

    static constexpr int detachedNote = -2;
    static constexpr juce::int64 neverDue = std::numeric_limits<juce::int64>::max();

    std::array<NoteOwner, 16 * 128> noteOwners {};
    juce::uint32 ownerGeneration = 1;

    // Whether any note-on was rendered since the owners were forgotten.
    bool anyOwner = false;

    // The detached notes that are owed a note-off of their own, by the sample
    // it is due on: each the sample (counted from the block that detached it)
    // above its channel and note slot. Those before nextDetached went out.
    static constexpr int slotBits = 11;
    static constexpr std::uint64_t slotMask = ((std::uint64_t) 1 << slotBits) - 1;
    std::array<std::uint64_t, 16 * 128> detached {}, detachedScratch {};
    int numDetached = 0;
    int nextDetached = 0;

    // The player's own sample count at the start of the current block, and
    // the length of the block before.
    juce::int64 blockStart = 0;
    int lastBlockLength = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiPlayerProcessor)
};

} // namespace lm

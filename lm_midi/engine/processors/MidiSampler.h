#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include "../../model/NoteSequence.h"
#include "../players/MidiBufferProcessor.h"
#include "../players/MidiPlayerProcessor.h"
#include "../sources/MidiSamplerSource.h"
#include "../parameters/ProcessorProperties.h"
#include "../utilities/RealtimeHandOver.h"
#include "../sources/SliceRange.h"

#include <atomic>
#include <cstdint>

namespace lm
{

// A slice player: host notes pick slices of its source's MIDI, and the slice is
// played from each note-on, sample-accurately and looping, until the last key
// is released. Every note it sends is closed again (see NoteOffManager).
//
// Every note event it sends goes into the engine's output through the shared
// SoundingNotes, so that with the other player's output it alternates note-on
// and note-off per pair.
//
// A player that is not heard (the other one is active) takes no new note-on
// and renders nothing, but what it sent still ends as it was sent: each note
// on the sample of its own note-off, and every note it still has sounding
// when the last of its held keys comes up, at that key-up. Those note-offs go
// out in time order among the heard player's events.
//
// Threads. processBlock runs on the audio thread and neither allocates, locks,
// waits nor touches files once prepareToPlay ran and a clip was loaded. The
// engine writes source, tempo, tempoFactor, active and flush (and the player's
// transposition, channelSum and freeze) on the message thread; each is atomic
// and takes effect at the next block. updateSlice and reselectSlice from the
// message thread hand their slice over whole through a RealtimeHandOver, taken
// at the next block start. They only read the source's notes: its live note,
// whose velocity the block's notes take, is written by the blocks' note-ons,
// never by the player's message-thread side. A flush request is served and
// cleared at the start of the next block.
// The source's change broadcast cannot be sent from the audio thread (posting
// a message may lock and allocate): the block only marks it, and the engine's
// timer sends it after consumePendingChange().
class MidiSampler : public juce::ChangeBroadcaster
{
public:
    MidiSampler (ProcessorProperties& properties, MidiPlayerProcessor::SourceGetter sourceGetter);
    ~MidiSampler() override;

    // Message thread, before playback: reserves all storage a block needs.
    void prepareToPlay (double sampleRate, int maximumBlockSize);

    // Audio thread: one block of properties for a player that is alone:
    // serveFlush, then beginBlock as the active flag says and playBlock.
    void processBlock();

    // Audio thread: when a flush was asked for, sends at sample 0 of this block
    // the note-offs this player owes, stops and lets go of its held keys; the
    // block then plays as usual, so a note arriving in it is played. The
    // engine serves both players' flushes before either plays, so that their
    // note-offs come before anything the block starts.
    void serveFlush();

    // Audio thread, after any flush and before any player plays the block:
    // takes the block's source, clip, slice and time base. A player that is
    // not heard (isActive false) reads only the key-ups of its held keys, so
    // that it knows before anything is sent where its notes end in the block.
    void beginBlock (bool isActive);

    // Audio thread, after beginBlock: a heard player reads the input and sends
    // what plays, with the note-offs that other (when it is not heard) owes
    // in the block among its events, in time order. A player that is not
    // heard sends its own only when other is null or not heard either. Then
    // keeps the bookkeeping of the whole output.
    void playBlock (MidiSampler* other);

    // Message thread: sets the slice from the source, as the given message
    // selects it (a note-on its note's slice; anything else none, or the live
    // note's slice in combined mode); playback takes it over at the next block.
    // The source's notes are left as they are.
    void updateSlice (const juce::MidiMessage& message);

    // Message thread, the engine's tick: updateSlice with the source's last
    // message, so that a held key follows a change of the slice settings or
    // of the combined layout. It reads the source's notes and writes none. A
    // note-on that a block plays meanwhile is newer than what the tick read, so
    // the tick's slice is then dropped and that note keeps its own.
    void reselectSlice();

    // Message thread: the source whose change broadcast a block asked for since
    // the last call (null for none); the caller sends it.
    MidiSamplerSource* consumePendingChange() noexcept;

    // Message thread: the slice the last updateSlice set, for the display.
    SliceRange getDisplaySlice() const noexcept { return displaySlice; }

    ProcessorProperties& properties;
    MidiPlayerProcessor player;
    MidiPlayerProcessor::SourceGetter sourceGetter;

    std::atomic<MidiSamplerSource*> source { nullptr };
    std::atomic<double> tempo { 120.0 };
    std::atomic<double> tempoFactor { 1.0 };
    std::atomic<bool> active { false };
    std::atomic<bool> flush { false };

    NoteSequence displaySequence;
    MidiBufferProcessor bufferProcessor;
    juce::SpinLock displayLock;

    static constexpr double fallbackTempo = 120.0;

    // What the editor's views show of the transport: whether the player
    // plays, the slice it loops (beats of its source's MIDI) and how far
    // through it the latest block got (0 to 1).
    struct TransportView
    {
        bool playing = false;
        double sliceStart = 0.0;
        double sliceEnd = 0.0;
        double progress = 0.0;
    };

    // Any thread: the transport as the latest block left it. Each value is
    // whole; the four may come from two neighbouring blocks.
    TransportView getTransportView() const noexcept;

private:
    // Audio thread, at the end of every block: publishes the transport.
    void publishTransport() noexcept;

    struct TransportPublisher
    {
        explicit TransportPublisher (MidiSampler& s) noexcept : sampler (s) {}
        ~TransportPublisher() { sampler.publishTransport(); }
        MidiSampler& sampler;
    };

    // The block's source reads the slice geometry it took over at the block's
    // start, as one set, until the block ends (beginBlock to playBlock).
    struct GeometryBlockEnd
    {
        explicit GeometryBlockEnd (MidiSamplerSource*& s) noexcept : source (s) {}

        ~GeometryBlockEnd()
        {
            if (source != nullptr)
                source->endGeometryBlock();

            source = nullptr;
        }

        MidiSamplerSource*& source;
    };

    std::atomic<bool> shownPlaying { false };
    std::atomic<double> shownSliceStart { 0.0 };
    std::atomic<double> shownSliceEnd { 0.0 };
    std::atomic<double> shownProgress { 0.0 };

    struct PublishedSlice
    {
        SliceRange range;
        std::uint64_t serial = 0;
        std::uint32_t noteOnsSeen = 0;    // noteOnsPlayed before the slice was chosen
    };

    // The slice the message selects in the source; reads, writes nothing.
    static SliceRange sliceOf (MidiSamplerSource& from, const juce::MidiMessage& message, bool isCombinedMode);

    void publishSlice (const juce::MidiMessage& message, std::uint32_t noteOnsSeen);

    void updateSliceFromNoteOn (const juce::MidiMessage& message) noexcept;
    void takePublishedSlice() noexcept;
    void updateTimeBase() noexcept;
    void readInput (int length);
    void readKeyUps (int length) noexcept;
    void sendOwnNoteOffsUpTo (MidiBufferAppender& out, int lastSample);
    bool owesNoteOffs() const noexcept { return releasedAt >= 0 || player.owesDueNoteOffs(); }
    void noteOn (const juce::MidiMessage& message, int sample, int length);
    void noteOff (int key, int sample, int length);
    void continuePlaybackBefore (int sample, int length);
    RangedMidiBuffer& nextRange() noexcept;
    void closeRangesAt (int sample) noexcept;
    void playRanges (int length, MidiSampler* quiet);
    void advance (int length) noexcept;
    void manageOutput();
    void manage (const juce::uint8* data, int numBytes) noexcept;
    void markChanged (MidiSamplerSource* changed) noexcept;

    RealtimeHandOver<PublishedSlice> sliceHandOver;
    std::uint64_t publishedSerial = 0;   // message thread
    std::uint64_t appliedSerial = 0;     // audio thread
    SliceRange displaySlice;             // message thread

    std::atomic<MidiSamplerSource*> pendingChange { nullptr };

    // Counted by the blocks at every note-on that selects a slice, once the
    // note is stored in the source.
    std::atomic<std::uint32_t> noteOnsPlayed { 0 };

    MidiSamplerSource* blockSource = nullptr;

    // The source whose geometry block beginBlock opened; playBlock closes it.
    MidiSamplerSource* geometrySource = nullptr;

    // Whether the player is heard in this block and was in the block before,
    // and for a block in which it is not heard, the sample at which its last
    // held key came up (-1 for none, or once its notes were closed there).
    bool heard = false;
    bool wasHeard = false;
    int releasedAt = -1;

    // What this player's note events are told apart by in the shared output.
    const SoundingNotes::Sender sender;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiSampler)
};

} // namespace lm

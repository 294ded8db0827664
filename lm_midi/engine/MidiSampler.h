#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include "../model/NoteSequence.h"
#include "MidiBufferProcessor.h"
#include "MidiPlayerProcessor.h"
#include "MidiSamplerSource.h"
#include "ProcessorProperties.h"
#include "RealtimeHandOver.h"
#include "SliceRange.h"

#include <atomic>
#include <cstdint>

namespace lm
{

// A slice player: host notes pick slices of its source's MIDI, and the slice is
// played from each note-on, sample-accurately and looping, until the last key
// is released. Every note it sends is closed again (see NoteOffManager).
//
// Threads. processBlock runs on the audio thread and neither allocates, locks,
// waits nor touches files once prepareToPlay ran and a clip was loaded. The
// engine writes source, tempo, tempoFactor, active and flush (and the player's
// transposition, channelSum and freeze) on the message thread; each is atomic
// and takes effect at the next block. updateSlice from the message thread hands
// its slice over whole through a RealtimeHandOver, taken at the next block
// start. A flush request is served and cleared at the start of the next block.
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

    // Audio thread: one block of properties.
    void processBlock();

    // Message thread: sets the slice from the source, as the given message
    // selects it; playback takes it over at the next block.
    void updateSlice (juce::MidiMessage& message);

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

    std::atomic<bool> shownPlaying { false };
    std::atomic<double> shownSliceStart { 0.0 };
    std::atomic<double> shownSliceEnd { 0.0 };
    std::atomic<double> shownProgress { 0.0 };

    struct PublishedSlice
    {
        SliceRange range;
        std::uint64_t serial = 0;
    };

    // The slice the message selects in the source; a note-on also becomes the
    // source's live note.
    static SliceRange selectSlice (MidiSamplerSource& from, const juce::MidiMessage& message, bool isCombinedMode);

    void updateSliceFromNoteOn (const juce::MidiMessage& message) noexcept;
    void takePublishedSlice() noexcept;
    void updateTimeBase() noexcept;
    void flushBlock();
    void readInput (int length);
    void noteOn (const juce::MidiMessage& message, int sample, int length);
    void noteOff (int sample, int length);
    void continuePlaybackBefore (int sample, int length);
    RangedMidiBuffer& nextRange() noexcept;
    void closeRangesAt (int sample) noexcept;
    void renderRanges();
    void advance (int length) noexcept;
    void appendToOutput (int length);
    void manageOutput();
    void manage (const juce::MidiMessageMetadata& event);
    void markChanged (MidiSamplerSource* changed) noexcept;

    RealtimeHandOver<PublishedSlice> sliceHandOver;
    std::uint64_t publishedSerial = 0;   // message thread
    std::uint64_t appliedSerial = 0;     // audio thread
    SliceRange displaySlice;             // message thread

    std::atomic<MidiSamplerSource*> pendingChange { nullptr };

    MidiSamplerSource* blockSource = nullptr;
    juce::MidiBuffer blockBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiSampler)
};

} // namespace lm

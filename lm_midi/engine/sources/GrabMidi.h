#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <vector>

#include "../utilities/AppTempFileDeleter.h"
#include "../utilities/WholeFileReader.h"
#include "../../model/MidiProperties.h"

namespace lm
{

// Records the MIDI that passes through the plug-in while capture is armed and
// the host plays, stamped in ticks from the first recorded sample, and writes
// every finished take of at least two events as a temporary file "rec-<n>.mid".
//
// Threads: processBlock runs on the audio thread and only stamps events and
// queues them in a preallocated lock-free queue; it never allocates, locks or
// touches a file. The message thread drains the queue (a timer every 25 ms, or
// drainPendingTakes), builds the take, writes its file and calls onRecorded.
class GrabMidi
{
public:
    // Room for this many queued events (minus one) between two drains.
    static constexpr int queueCapacity = 16384;

    GrabMidi();
    ~GrabMidi();

    // The position assumed until a host gives one: 120 bpm, 4/4, all times
    // and positions 0, 23.976 fps, not playing, not recording, not looping.
    static juce::AudioPlayHead::PositionInfo defaultPosition();

    // Audio thread, once per block whether or not capture is armed. Reads the
    // buffers and changes neither.
    void processBlock (juce::AudioPlayHead::PositionInfo position, double blockSampleRate,
                       juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    // Message thread: moves queued events into recordingSequence and finishes
    // each take whose end has been queued (file, then onRecorded). The timer
    // calls it; callers that cannot wait for the timer may call it directly.
    void drainPendingTakes();

    // The playing flag and tempo of the latest block, for any thread.
    bool isHostPlaying() const noexcept     { return hostPlaying.load(); }
    double getHostTempo() const noexcept    { return hostTempo.load(); }

    // Message thread; runs after a take has been written to lastRecordedFile.
    // Not called for a take that was too short or whose file failed.
    std::function<void()> onRecorded;

    juce::SharedResourcePointer<AppTempFileDeleter> tempFolderGuard;

    // Audio thread only: the position given with the latest block.
    juce::AudioPlayHead::PositionInfo positionInfo { defaultPosition() };

    // Message thread only: the last finished take (matched note pairs) and
    // the take being assembled from the queue; stamps are ticks.
    juce::MidiMessageSequence recordedSequence;
    juce::MidiMessageSequence recordingSequence;

    // Samples since the take began; 64-bit, so a long take never wraps.
    // Reset by the processor when playback is prepared.
    std::atomic<juce::int64> recordedSamples { 0 };

    // Its resolution and time scale stamp the events; the audio thread writes
    // the host's tempo into it every block.
    MidiProperties midiProperties;

    // Message thread only: the file of the last take, empty when its write failed.
    juce::File lastRecordedFile;

    // Message thread only: a take whose file would be larger than this is not
    // kept (written, then removed), as a failed write: the pad it was meant
    // for could not read it back (MidiFileReader refuses larger files).
    juce::int64 maxTakeBytes = WholeFileReader::maxMidiFileBytes;

    std::atomic<bool> isRecording { false };
    std::atomic<double> sampleRate { 0.0 };

    // Written by the pad menu on the message thread, read by the audio thread.
    std::atomic<bool> armed { false };
    std::atomic<bool> captureInput { false };

    // Draws the number of a take's file name, 0 to 99999. Replaceable so that
    // a caller can make names predictable.
    std::function<int()> drawTakeNumber;

private:
    struct QueuedEvent
    {
        double tick = 0.0;
        juce::uint8 bytes[3] {};
        juce::uint8 size = 0;
        bool endOfTake = false;
    };

    class DrainTimer : public juce::Timer
    {
    public:
        explicit DrainTimer (GrabMidi& ownerToDrain) : owner (ownerToDrain) {}
        void timerCallback() override { owner.drainPendingTakes(); }

    private:
        GrabMidi& owner;
    };

    static int drawRandomTakeNumber();
    static double tempoOf (const juce::AudioPlayHead::PositionInfo& position);

    void recordBlock (const juce::MidiBuffer& midi, juce::int64 samplesBefore, double blockSampleRate);
    void queueEndOfTake();
    bool push (const QueuedEvent& event, int slotsToKeepFree);
    bool pop (QueuedEvent& event);
    void finishTake();
    static juce::MidiMessageSequence unpairedCopyOf (const juce::MidiMessageSequence& sequence);

    std::vector<QueuedEvent> queue;
    juce::AbstractFifo fifo;

    // Audio thread only: the end of a take that found the queue full; it is
    // queued before anything else as soon as there is room.
    bool endOfTakePending = false;

    std::atomic<bool> hostPlaying { false };
    std::atomic<double> hostTempo { 120.0 };

    // Last, so that it stops before anything it drains into goes.
    DrainTimer drainTimer { *this };

    JUCE_DECLARE_NON_COPYABLE (GrabMidi)
};

} // namespace lm

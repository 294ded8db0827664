#include "GrabMidi.h"

#include "../../model/MidiFunctions.h"
#include "../utilities/ProductFolders.h"

#include <cmath>

namespace lm
{

namespace
{
    constexpr int drainIntervalMs = 25;
    constexpr int takeNumberLimit = 100000;
    constexpr double defaultTempo = 120.0;

    // Messages longer than this (sysex) never reach a capture file, which
    // holds only note and meta events, so they are not queued at all.
    constexpr int maxQueuedBytes = 3;

    static_assert (std::atomic<juce::int64>::is_always_lock_free, "the audio thread must not lock");
    static_assert (std::atomic<double>::is_always_lock_free, "the audio thread must not lock");
}

GrabMidi::GrabMidi()
    : drawTakeNumber (&GrabMidi::drawRandomTakeNumber),
      queue ((size_t) queueCapacity),
      fifo (queueCapacity)
{
    drainTimer.startTimer (drainIntervalMs);
}

GrabMidi::~GrabMidi()
{
    drainTimer.stopTimer();
}

juce::AudioPlayHead::PositionInfo GrabMidi::defaultPosition()
{
    juce::AudioPlayHead::PositionInfo position;
    position.setBpm (defaultTempo);
    position.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    position.setTimeInSamples (0);
    position.setTimeInSeconds (0.0);
    position.setEditOriginTime (0.0);
    position.setPpqPosition (0.0);
    position.setPpqPositionOfLastBarStart (0.0);
    position.setFrameRate (juce::AudioPlayHead::FrameRate().withBaseRate (24).withPullDown());
    position.setIsPlaying (false);
    position.setIsRecording (false);
    position.setLoopPoints (juce::AudioPlayHead::LoopPoints { 0.0, 0.0 });
    position.setIsLooping (false);
    return position;
}

int GrabMidi::drawRandomTakeNumber()
{
    juce::Random random;
    random.setSeedRandomly();
    return random.nextInt (takeNumberLimit);
}

double GrabMidi::tempoOf (const juce::AudioPlayHead::PositionInfo& position)
{
    // A position without a tempo means what it meant to the framework's
    // older position record: 120 bpm.
    return position.getBpm().orFallback (defaultTempo);
}

void GrabMidi::processBlock (juce::AudioPlayHead::PositionInfo position, double blockSampleRate,
                             juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    positionInfo = position;
    sampleRate.store (blockSampleRate);
    midiProperties.tempo = tempoOf (position);
    hostTempo.store (midiProperties.tempo);
    hostPlaying.store (position.getIsPlaying());

    if (endOfTakePending)
        queueEndOfTake();

    if (! armed.load())
        return;

    if (position.getIsPlaying())
    {
        recordBlock (midi, recordedSamples.load(), blockSampleRate);
        recordedSamples.fetch_add (buffer.getNumSamples());
        isRecording.store (true);
    }
    else if (isRecording.load())
    {
        queueEndOfTake();
        recordedSamples.store (0);
        isRecording.store (false);
    }
}

void GrabMidi::recordBlock (const juce::MidiBuffer& midi, juce::int64 samplesBefore, double blockSampleRate)
{
    // Events of a new take must not overtake the end of the previous one.
    if (endOfTakePending)
        return;

    const auto ticksPerQuarterNote = (double) midiProperties.ticksPerQuarterNote;
    const auto samplesPerBeat = (1.0 / (midiProperties.tempo * midiProperties.timeScale / 60.0)) * blockSampleRate;

    for (const auto metadata : midi)
    {
        if (metadata.numBytes > maxQueuedBytes)
            continue;

        const auto elapsed = (double) (samplesBefore + metadata.samplePosition);
        QueuedEvent event;
        // Nearest with halves to even (the default rounding mode).
        event.tick = std::nearbyint (ticksPerQuarterNote * elapsed / samplesPerBeat);

        // A rate or tempo of 0 gives no place in time; such an event cannot be
        // stamped, and a non-finite stamp would corrupt the written file.
        if (! std::isfinite (event.tick))
            continue;

        event.size = (juce::uint8) metadata.numBytes;
        std::copy (metadata.data, metadata.data + metadata.numBytes, event.bytes);

        // One slot stays free for the end of the take. An event that finds
        // no room is dropped: the audio thread cannot wait for the drain.
        push (event, 1);
    }
}

void GrabMidi::queueEndOfTake()
{
    QueuedEvent marker;
    marker.endOfTake = true;
    endOfTakePending = ! push (marker, 0);
}

bool GrabMidi::push (const QueuedEvent& event, int slotsToKeepFree)
{
    if (fifo.getFreeSpace() < 1 + slotsToKeepFree)
        return false;

    const auto scope = fifo.write (1);
    scope.forEach ([this, &event] (int index) { queue[(size_t) index] = event; });
    return true;
}

bool GrabMidi::pop (QueuedEvent& event)
{
    bool popped = false;
    const auto scope = fifo.read (1);
    scope.forEach ([this, &event, &popped] (int index)
    {
        event = queue[(size_t) index];
        popped = true;
    });
    return popped;
}

void GrabMidi::drainPendingTakes()
{
    QueuedEvent event;

    // One at a time, so that the queue has its room back before a finished
    // take is written and handed on.
    while (pop (event))
    {
        if (event.endOfTake)
            finishTake();
        else
            recordingSequence.addEvent (juce::MidiMessage (event.bytes, (int) event.size, event.tick));
    }
}

// The writer pairs what it writes itself, so it gets the paired take's
// events without their pairs: JUCE copies a paired sequence in time of its
// notes times the events each one lasts.
juce::MidiMessageSequence GrabMidi::unpairedCopyOf (const juce::MidiMessageSequence& sequence)
{
    MessageSequenceBuilder copy;
    copy.reserve ((size_t) sequence.getNumEvents());

    for (const auto* holder : sequence)
        copy.add (holder->message);

    return copy.build();
}

void GrabMidi::finishTake()
{
    bool written = false;

    if (recordingSequence.getNumEvents() >= 2)
    {
        recordedSequence = recordingSequence;
        NoteOffPairing::pair (recordedSequence);

        const auto number = drawTakeNumber != nullptr ? drawTakeNumber() : drawRandomTakeNumber();
        lastRecordedFile = MidiFunctions::midiToTempFile (ProductFolders::getTemporaryFolder(),
                                                         "rec-" + juce::String (number), unpairedCopyOf (recordedSequence),
                                                         midiProperties.ticksPerQuarterNote, 1.0, -1);
        // A take too large to be read back goes as an unwritten one.
        if (lastRecordedFile != juce::File() && lastRecordedFile.getSize() > maxTakeBytes)
        {
            lastRecordedFile.deleteFile();
            lastRecordedFile = juce::File();
        }

        // An unwritten take must not be handed on as if it had been loaded.
        written = lastRecordedFile != juce::File();
    }

    recordingSequence.clear();

    if (written && onRecorded != nullptr)
        onRecorded();
}

} // namespace lm

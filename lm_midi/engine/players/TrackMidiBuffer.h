#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "../../model/TrackMidiMessage.h"

#include <vector>

namespace lm
{

// A MIDI buffer that refuses a second copy of the same note event at one sample.
//
// A window render adds hundreds of events in no particular time order, and at
// a slice end thousands of note-offs can meet on one sample. Once prepared,
// the buffer keeps beside its events an index of their positions, to put each
// new one in its place without walking the buffer, and a table of the note
// events it holds, to find a duplicate without scanning. Without preparation,
// or once an index is full, it works as a plain buffer that scans; the result
// is the same. Change it through this class only (clear() included): the
// index notices any other change by the byte count and is then rebuilt.
class TrackMidiBuffer : public juce::MidiBuffer
{
public:
    // Message thread: room for this many events (and their bytes) without
    // allocating. Events beyond it are still added; the buffer then allocates.
    void prepare (int maximumEvents);

    // Empties the buffer and its index.
    void clear() noexcept;

    // Adds the message unless an event at the same sample already has its
    // channel, note number and kind (both note-ons with a velocity above 0, or
    // both note-offs); velocities are not compared. Allocates nothing while the
    // buffer has room.
    void addEventIfNotAlreadyThere (TrackMidiMessage message, int samplePosition);
    void addEventIfNotAlreadyThere (const juce::MidiMessage& message, int samplePosition);
    void addEventIfNotAlreadyThere (const juce::uint8* data, int numBytes, int samplePosition);

private:
    enum class NoteKind { noteOn, noteOff, other };

    // Per channel, note byte and kind: where this render last added such an
    // event, and at how many positions (counting stops at 2: more than one
    // means a look at the events of the sample itself).
    struct NoteSeen
    {
        juce::uint32 stamp = 0;
        int lastSample = 0;
        int positions = 0;
    };

    static NoteKind kindOf (const juce::uint8* data, int numBytes) noexcept;
    static int channelOf (const juce::uint8* data, int numBytes) noexcept;
    static int noteByteOf (const juce::uint8* data, int numBytes) noexcept;
    static bool sameNoteEvent (const juce::uint8* a, int aBytes, const juce::uint8* b, int bBytes) noexcept;
    static int seenSlotOf (const juce::uint8* data, int numBytes) noexcept;

    bool holdsEquivalentAt (const juce::uint8* data, int numBytes, int samplePosition) const noexcept;
    bool indexedHoldsEquivalentAt (const juce::uint8* data, int numBytes, int samplePosition) const noexcept;
    bool indexIsCurrent() const noexcept;
    void rebuildIndex() noexcept;
    void restartSeen() noexcept;
    void noteAdded (const juce::uint8* data, int numBytes, int samplePosition) noexcept;
    bool addIndexed (const juce::uint8* data, int numBytes, int samplePosition);

    // Sample positions and byte offsets of the events, in buffer order.
    std::vector<int> times;
    std::vector<int> offsets;
    std::vector<NoteSeen> seen;
    juce::uint32 stamp = 1;
    int indexedBytes = 0;
    bool indexed = false;
};

} // namespace lm

/*
 * Adds note events to a juce::MidiBuffer only when no event of the same kind, channel and note
 * byte already sits at that sample. addEventIfNotAlreadyThere first rebuilds the index if the byte
 * count shows an outside change, then asks the stamped seen table, and inserts through addIndexed,
 * which keeps times and offsets sorted in step with the bytes. When the buffer is unprepared,
 * meets an event that is not short, or outgrows its reserved capacity, indexing switches off and
 * the same check is made by scanning the events at that sample; clear() turns it back on.
 */
#include "../../lm_midi.h"

#include <algorithm>

namespace lm
{

namespace
{

// Two kinds, sixteen channels, every value of the note byte.
constexpr int seenSlots = 2 * 16 * 256;

} // namespace

// Every 0x80 message counts as a note-off, and so does a 0x90 of velocity 0 or one too short to
// carry a velocity.
TrackMidiBuffer::NoteKind TrackMidiBuffer::kindOf (const juce::uint8* data, int numBytes) noexcept
{
    if (numBytes < 1)
        return NoteKind::other;

    const auto type = data[0] & 0xf0;
    const auto velocity = numBytes > 2 ? data[2] : 0;

    if (type == 0x90 && velocity > 0)
        return NoteKind::noteOn;

    if (type == 0x80 || type == 0x90)
        return NoteKind::noteOff;

    return NoteKind::other;
}

int TrackMidiBuffer::channelOf (const juce::uint8* data, int numBytes) noexcept
{
    // As juce::MidiMessage::getChannel: 1 to 16, and 0 for system messages.
    if (numBytes < 1 || data[0] >= 0xf0)
        return 0;

    return (data[0] & 0x0f) + 1;
}

int TrackMidiBuffer::noteByteOf (const juce::uint8* data, int numBytes) noexcept
{
    return numBytes > 1 ? (int) data[1] : 0;
}

// Velocities are not compared: a note-on of velocity 100 matches one of velocity 1 on the same
// channel and note byte.
bool TrackMidiBuffer::sameNoteEvent (const juce::uint8* a, int aBytes, const juce::uint8* b, int bBytes) noexcept
{
    const auto kind = kindOf (a, aBytes);

    return kind != NoteKind::other
        && kindOf (b, bBytes) == kind
        && channelOf (b, bBytes) == channelOf (a, aBytes)
        && noteByteOf (b, bBytes) == noteByteOf (a, aBytes);
}

int TrackMidiBuffer::seenSlotOf (const juce::uint8* data, int numBytes) noexcept
{
    const auto kind = kindOf (data, numBytes);

    if (kind == NoteKind::other)
        return -1;

    // A note message's status byte always carries a channel.
    const auto kindIndex = kind == NoteKind::noteOn ? 1 : 0;
    // Kind, then channel, then the unmasked note byte: a note-on on channel 3, note 60 lands at
    // (16 + 2) * 256 + 60 = 4668, and the highest slot is 8191, inside the 8192 allotted.
    return (kindIndex * 16 + (data[0] & 0x0f)) * 256 + noteByteOf (data, numBytes);
}

//==============================================================================
void TrackMidiBuffer::prepare (int maximumEvents)
{
    // A count of 0 or below leaves the buffer unindexed, working as a plain buffer.
    const auto events = (size_t) juce::jmax (0, maximumEvents);

    // The bytes reserved assume three-byte events, each with its header.
    ensureSize (events * (size_t) (MidiBufferAppender::eventHeaderBytes + 3));
    times.reserve (events);
    offsets.reserve (events);
    // Every entry starts at stamp 0, which no live stamp equals, so nothing reads as seen.
    seen.assign ((size_t) seenSlots, {});
    stamp = 1;
    indexed = events > 0;
    rebuildIndex();
}

void TrackMidiBuffer::clear() noexcept
{
    juce::MidiBuffer::clear();
    times.clear();
    offsets.clear();
    indexedBytes = 0;
    // Turns indexing back on after an overflow switched it off, as long as prepare() made the
    // storage.
    indexed = ! seen.empty() && times.capacity() > 0;
    restartSeen();
}

void TrackMidiBuffer::restartSeen() noexcept
{
    if (seen.empty())
        return;

    // A new stamp forgets every entry at once; only its wrap-around has to
    // wipe them.
    if (++stamp == 0)
    {
        for (auto& entry : seen)
            entry.stamp = 0;

        stamp = 1;
    }
}

bool TrackMidiBuffer::indexIsCurrent() const noexcept
{
    return data.size() == indexedBytes;
}

void TrackMidiBuffer::rebuildIndex() noexcept
{
    times.clear();
    offsets.clear();
    restartSeen();
    indexedBytes = data.size();

    if (! indexed)
        return;

    for (const auto event : *this)
    {
        // Running out of reserved room turns the index off instead of growing the vectors, so a
        // rebuild allocates nothing.
        if (times.size() == times.capacity())
        {
            indexed = false;
            return;
        }

        times.push_back (event.samplePosition);
        // event.data points past the header; the offset kept is where the event's header starts.
        offsets.push_back ((int) (event.data - MidiBufferAppender::eventHeaderBytes - data.begin()));
        noteAdded (event.data, event.numBytes, event.samplePosition);
    }
}

void TrackMidiBuffer::noteAdded (const juce::uint8* eventData, int numBytes, int samplePosition) noexcept
{
    const auto slot = seenSlotOf (eventData, numBytes);

    if (slot < 0)
        return;

    auto& entry = seen[(size_t) slot];

    // A stale stamp means this render has added no such event yet. Example: a note-on on channel
    // 1, note 60 at sample 10 gives {10, 1}; again at 10 leaves it; at 20 gives {20, 2}, and
    // positions stays 2 from then on.
    if (entry.stamp != stamp)
        entry = { stamp, samplePosition, 1 };
    else if (entry.lastSample != samplePosition)
        entry = { stamp, samplePosition, 2 };
}

bool TrackMidiBuffer::indexedHoldsEquivalentAt (const juce::uint8* eventData, int numBytes, int samplePosition) const noexcept
{
    const auto slot = seenSlotOf (eventData, numBytes);

    if (slot < 0)
        return false;

    const auto& entry = seen[(size_t) slot];

    if (entry.stamp != stamp)
        return false;

    // With one position on record, a match there answers at once and any other sample cannot hold
    // the event.
    if (entry.lastSample == samplePosition)
        return true;

    if (entry.positions < 2)
        return false;

    // The same note event at several positions: look at the events of this one.
    const auto first = std::lower_bound (times.begin(), times.end(), samplePosition);

    for (auto i = (size_t) (first - times.begin()); i < times.size() && times[i] == samplePosition; ++i)
    {
        const auto* event = data.begin() + offsets[i];
        // Each event's header is an int32 sample position followed by a uint16 byte count.
        const auto bytes = (int) juce::readUnaligned<juce::uint16> (event + sizeof (juce::int32));

        if (sameNoteEvent (eventData, numBytes, event + MidiBufferAppender::eventHeaderBytes, bytes))
            return true;
    }

    return false;
}

bool TrackMidiBuffer::holdsEquivalentAt (const juce::uint8* eventData, int numBytes, int samplePosition) const noexcept
{
    if (kindOf (eventData, numBytes) == NoteKind::other)
        return false;

    // findNextSamplePosition gives the first event at or after the sample; the loop stops at the
    // first later one.
    for (auto it = findNextSamplePosition (samplePosition); it != cend(); ++it)
    {
        const auto event = *it;

        if (event.samplePosition != samplePosition)
            break;

        if (sameNoteEvent (eventData, numBytes, event.data, event.numBytes))
            return true;
    }

    return false;
}

bool TrackMidiBuffer::addIndexed (const juce::uint8* eventData, int numBytes, int samplePosition)
{
    const auto length = MidiBufferAppender::shortEventLength (eventData, numBytes);

    // Anything but a short channel message, or one event too many, leaves the
    // rest of this render to the plain buffer.
    if (length <= 0 || times.size() == times.capacity())
    {
        indexed = false;
        return false;
    }

    // After every event at the same position, as juce::MidiBuffer::addEvent
    // puts it: mostly at the end.
    if (times.empty() || samplePosition >= times.back())
    {
        times.push_back (samplePosition);
        // The new event's header starts at the current end of the data.
        offsets.push_back (data.size());
        MidiBufferAppender::insertShortEvent (*this, data.size(), eventData, length, samplePosition);
    }
    else
    {
        // upper_bound finds the first event later than the new one; inserting at its offset puts
        // the new event after every event at the same sample.
        const auto at = (size_t) (std::upper_bound (times.begin(), times.end(), samplePosition) - times.begin());
        const auto offset = offsets[at];
        const auto added = MidiBufferAppender::insertShortEvent (*this, offset, eventData, length, samplePosition);

        times.insert (times.begin() + (std::ptrdiff_t) at, samplePosition);
        offsets.insert (offsets.begin() + (std::ptrdiff_t) at, offset);

        // insertShortEvent returns the bytes it inserted, and every later event's offset moves by
        // that much.
        for (auto i = at + 1; i < offsets.size(); ++i)
            offsets[i] += added;
    }

    // Recording the new byte count keeps the index current, so the next call does not rebuild it.
    indexedBytes = data.size();
    noteAdded (eventData, length, samplePosition);
    return true;
}

void TrackMidiBuffer::addEventIfNotAlreadyThere (const juce::MidiMessage& message, int samplePosition)
{
    addEventIfNotAlreadyThere (message.getRawData(), message.getRawDataSize(), samplePosition);
}

void TrackMidiBuffer::addEventIfNotAlreadyThere (const juce::uint8* eventData, int numBytes, int samplePosition)
{
    // An outside change shows as a different byte count and forces a rebuild before the table is
    // trusted.
    if (indexed && ! indexIsCurrent())
        rebuildIndex();

    if (indexed)
    {
        if (indexedHoldsEquivalentAt (eventData, numBytes, samplePosition))
            return;

        // If addIndexed gave up, indexed is now false and the event falls through to the scanning
        // path below.
        if (addIndexed (eventData, numBytes, samplePosition))
            return;
    }

    // The scanning path, used without preparation or after the index is switched off, finds the
    // same duplicates the table would.
    if (! holdsEquivalentAt (eventData, numBytes, samplePosition))
        addEvent (eventData, numBytes, samplePosition);
}

void TrackMidiBuffer::addEventIfNotAlreadyThere (TrackMidiMessage message, int samplePosition)
{
    addEventIfNotAlreadyThere (message.message, samplePosition);
}

} // namespace lm

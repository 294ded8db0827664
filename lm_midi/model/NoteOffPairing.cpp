#include "NoteOffPairing.h"

#include <climits>
#include <limits>
#include <vector>

namespace lm
{

namespace
{

using Holder = juce::MidiMessageSequence::MidiEventHolder;

// A key is a channel and a note number as JUCE compares them: the note number
// is the raw second byte, which a damaged file can set above 127.
constexpr int keyCount = 16 * 256;

int keyOf (const juce::uint8* data) noexcept
{
    return (data[0] & 0x0f) * 256 + data[1];
}

// MidiMessage::isNoteOn() and isNoteOff(), reading the same bytes.
bool startsANote (const juce::uint8* data) noexcept
{
    return (data[0] & 0xf0) == 0x90 && data[2] != 0;
}

bool endsANote (const juce::uint8* data) noexcept
{
    return (data[0] & 0xf0) == 0x80 || ((data[0] & 0xf0) == 0x90 && data[2] == 0);
}

// Each event's partner, by code: an event index, the n-th inserted note-off
// (-2 - n), none, or no code for an event that is no note-on.
constexpr int notANoteOn = INT_MIN;
constexpr int noPartner = -1;

int codeOfInserted (size_t n) noexcept   { return -2 - (int) n; }
size_t insertedOfCode (int code) noexcept { return (size_t) (-2 - code); }

struct Insertion
{
    int before;   // the index of the note-on it goes in front of
    int noteOn;   // the index of the note-on it ends
};

struct Pairing
{
    std::vector<int> partners;
    std::vector<Insertion> insertions;   // in the order of `before`
};

// One walk over the events, holding per key the note-on that waits for its
// partner; the first note event of its key after it decides.
Pairing pairingOf (const std::vector<Holder*>& events)
{
    const auto count = (int) events.size();
    Pairing result;
    result.partners.assign (events.size(), notANoteOn);
    std::vector<int> waiting ((size_t) keyCount, -1);

    for (int j = 0; j < count; ++j)
    {
        const auto* data = events[(size_t) j]->message.getRawData();
        const bool on = startsANote (data);

        if (! on && ! endsANote (data))
            continue;

        auto& waiter = waiting[(size_t) keyOf (data)];

        if (! on)
        {
            if (waiter >= 0)
                result.partners[(size_t) waiter] = j;

            waiter = -1;
            continue;
        }

        if (waiter >= 0)
        {
            const auto inserted = codeOfInserted (result.insertions.size());
            result.insertions.push_back ({ j, waiter });
            result.partners[(size_t) waiter] = inserted;

            // The inserted note-off masks its note number to 7 bits. For a
            // note number above 127 that is another key, and a note-on of
            // that key waiting after the one it ends meets it on its own
            // walk in JUCE, which pairs note-ons in order: it is its partner.
            const auto insertedKey = (data[0] & 0x0f) * 256 + (data[1] & 0x7f);
            auto& other = waiting[(size_t) insertedKey];

            if (insertedKey != keyOf (data) && other > waiter)
            {
                result.partners[(size_t) other] = inserted;
                other = -1;
            }
        }

        result.partners[(size_t) j] = noPartner;
        waiter = j;
    }

    return result;
}

// Adds the inserted note-offs after the last event, where addEvent finds
// their place at once, and returns them. Their stamps are set afterwards.
std::vector<Holder*> appendInserted (juce::MidiMessageSequence& sequence, const std::vector<Holder*>& events,
                                     const std::vector<Insertion>& insertions)
{
    std::vector<Holder*> inserted;
    inserted.reserve (insertions.size());

    // addEvent looks back from the end for a stamp not above the new one;
    // the last stamp could be one that compares with nothing (NaN).
    auto& last = events.back()->message;
    const auto lastStamp = last.getTimeStamp();
    last.setTimeStamp (0.0);

    for (const auto& insertion : insertions)
    {
        // The bytes of MidiMessage::noteOff (channel, note), which asserts in
        // debug builds on the note numbers above 127 of a damaged file.
        const auto* on = events[(size_t) insertion.noteOn]->message.getRawData();
        juce::MidiMessage off (0x80 | (on[0] & 0x0f), on[1] & 0x7f, 0);
        off.setTimeStamp (std::numeric_limits<double>::infinity());
        inserted.push_back (sequence.addEvent (std::move (off)));
    }

    last.setTimeStamp (lastStamp);

    for (size_t n = 0; n < insertions.size(); ++n)
        inserted[n]->message.setTimeStamp (events[(size_t) insertions[n].before]->message.getTimeStamp());

    return inserted;
}

// Lays the sequence's list out in its final order in one pass: each inserted
// note-off just before the note-on it was inserted for.
void interleave (juce::MidiMessageSequence& sequence, const std::vector<Holder*>& events,
                 const std::vector<Holder*>& inserted, const std::vector<Insertion>& insertions)
{
    auto* out = sequence.begin();
    size_t next = 0;

    for (size_t j = 0; j < events.size(); ++j)
    {
        if (next < insertions.size() && (size_t) insertions[next].before == j)
            *out++ = inserted[next++];

        *out++ = events[j];
    }
}

} // namespace

void NoteOffPairing::pair (juce::MidiMessageSequence& sequence)
{
    const std::vector<Holder*> events (sequence.begin(), sequence.end());
    const auto pairing = pairingOf (events);
    std::vector<Holder*> inserted;

    if (! pairing.insertions.empty())
    {
        inserted = appendInserted (sequence, events, pairing.insertions);
        interleave (sequence, events, inserted, pairing.insertions);
    }

    for (size_t i = 0; i < events.size(); ++i)
    {
        const auto code = pairing.partners[i];

        if (code == notANoteOn)
            continue;

        if (code >= 0)
            events[i]->noteOffObject = events[(size_t) code];
        else if (code == noPartner)
            events[i]->noteOffObject = nullptr;
        else
            events[i]->noteOffObject = inserted[insertedOfCode (code)];
    }
}

void NoteOffPairing::pair (juce::MidiFile& file)
{
    // MidiFile hands its tracks out as const only; each is an object of the
    // file's own, and the file is not const here.
    for (int t = 0; t < file.getNumTracks(); ++t)
        pair (const_cast<juce::MidiMessageSequence&> (*file.getTrack (t)));
}

} // namespace lm

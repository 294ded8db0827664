// lm::NoteOffPairing must give exactly what JUCE's updateMatchedPairs gives:
// the same events in the same order, the same holders, the same partners.
// Random sequences are paired both ways and compared; a table shows the cases
// that matter; MIDI files read through the product are compared with JUCE's
// own reading with pairing.
#include <gtest/gtest.h>

#include <lm_midi/lm_midi.h>

#include "FuzzSupport.h"
#include "TestSupport.h"

#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace note_off_pairing_tests
{

namespace
{

using Holder = juce::MidiMessageSequence::MidiEventHolder;
constexpr int notInTheList = -2;

// One event as a test sees it: its bytes, its stamp and the index of its
// partner (-1 for none).
struct Event
{
    std::vector<juce::uint8> bytes;
    double stamp = 0.0;
    int partner = -1;

    bool operator== (const Event& other) const
    {
        const bool sameStamp = stamp == other.stamp || (std::isnan (stamp) && std::isnan (other.stamp));
        return bytes == other.bytes && sameStamp && partner == other.partner;
    }
};

std::vector<Event> eventsOf (const juce::MidiMessageSequence& sequence)
{
    std::unordered_map<const Holder*, int> indexOf;

    for (int i = 0; i < sequence.getNumEvents(); ++i)
        indexOf[sequence.getEventPointer (i)] = i;

    std::vector<Event> events;

    for (const auto* holder : sequence)
    {
        const auto& m = holder->message;
        const auto found = indexOf.find (holder->noteOffObject);
        const auto partner = holder->noteOffObject == nullptr ? -1 : found != indexOf.end() ? found->second : notInTheList;
        events.push_back ({ { m.getRawData(), m.getRawData() + m.getRawDataSize() }, m.getTimeStamp(), partner });
    }

    return events;
}

juce::String describe (const std::vector<Event>& events)
{
    juce::String text;

    for (size_t i = 0; i < events.size(); ++i)
    {
        text << "\n  " << (int) i << ": " << juce::String::toHexString (events[i].bytes.data(), (int) events[i].bytes.size())
             << " @" << events[i].stamp << " -> " << events[i].partner;
    }

    return text;
}

// The messages in exactly this list order, whatever their stamps: added at
// one stamp, then given their own.
juce::MidiMessageSequence inListOrder (const std::vector<juce::MidiMessage>& messages)
{
    juce::MidiMessageSequence sequence;

    for (const auto& m : messages)
        sequence.addEvent (m.withTimeStamp (0.0));

    for (int i = 0; i < sequence.getNumEvents(); ++i)
        sequence.getEventPointer (i)->message.setTimeStamp (messages[(size_t) i].getTimeStamp());

    return sequence;
}

// Pairs `ours` with NoteOffPairing and `juces` with JUCE, and checks that
// both give the same, and that every holder `ours` had stays, in its order.
void expectPairedAlike (juce::MidiMessageSequence& juces, juce::MidiMessageSequence& ours, const juce::String& context)
{
    const std::vector<Holder*> before (ours.begin(), ours.end());

    juces.updateMatchedPairs();
    lm::NoteOffPairing::pair (ours);

    const auto expected = eventsOf (juces);
    const auto got = eventsOf (ours);
    ASSERT_EQ (got, expected) << context << "\nJUCE:" << describe (expected) << "\nours:" << describe (got);

    const std::unordered_set<const Holder*> kept (before.begin(), before.end());
    std::vector<Holder*> keptInOrder;

    for (auto* holder : ours)
        if (kept.count (holder) > 0)
            keptInOrder.push_back (holder);

    ASSERT_EQ (keptInOrder, before) << context << ": the holders are not the ones the sequence had";
}

//==============================================================================
// Random messages over a few keys of two channels: note-ons, note-offs with
// any velocity, note-ons of velocity 0, and other messages whose second byte
// is a note number of the same channel. Now and then a note number above 127,
// which a damaged file can hold and which JUCE masks in the note-off it
// inserts (and asserts about in debug builds, so not too often).
juce::MidiMessage randomMessage (juce::Random& random)
{
    const int channel = random.nextInt (2);
    const int note = (random.nextInt (32) == 0 ? 128 : 0) + 60 + random.nextInt (2);
    const int value = random.nextInt (128);

    switch (random.nextInt (12))
    {
        case 0: case 1: case 2: case 3: return juce::MidiMessage (0x90 | channel, note, 1 + random.nextInt (127));
        case 4: case 5:                 return juce::MidiMessage (0x80 | channel, note, value);
        case 6:                         return juce::MidiMessage (0x90 | channel, note, 0);
        case 7:                         return juce::MidiMessage (0xa0 | channel, note, value);
        case 8:                         return juce::MidiMessage (0xb0 | channel, note, value);
        case 9:                         return juce::MidiMessage (0xe0 | channel, note, value);
        case 10:                        return juce::MidiMessage (0xc0 | channel, note);
        default:                        return juce::MidiMessage (0xff, note & 0x7f, 0);   // a meta event of no length
    }
}

std::vector<juce::MidiMessage> randomMessages (juce::Random& random)
{
    std::vector<juce::MidiMessage> messages;
    const int count = random.nextInt (40);

    // Stamps from a few ticks, so that many are equal; now and then out of
    // order, and the last one now and then not a number.
    const bool anyOrder = random.nextInt (4) == 0;
    double stamp = 0.0;

    for (int i = 0; i < count; ++i)
    {
        stamp = anyOrder ? (double) random.nextInt (4) : stamp + (double) random.nextInt (2);
        messages.push_back (randomMessage (random).withTimeStamp (stamp));
    }

    if (anyOrder && count > 0 && random.nextInt (4) == 0)
        messages.back().setTimeStamp (std::numeric_limits<double>::quiet_NaN());

    return messages;
}

//==============================================================================
struct Row
{
    const char* name;
    std::vector<juce::MidiMessage> events;   // in list order
    std::vector<Event> expected;
};

juce::MidiMessage on (int channel, int note, int velocity, double stamp)
{
    return juce::MidiMessage (0x90 | (channel - 1), note, velocity).withTimeStamp (stamp);
}

juce::MidiMessage off (int channel, int note, double stamp)
{
    return juce::MidiMessage (0x80 | (channel - 1), note, 0).withTimeStamp (stamp);
}

juce::MidiMessage other (int status, int note, double stamp)
{
    return juce::MidiMessage (status, note, 5).withTimeStamp (stamp);
}

std::vector<juce::uint8> onBytes (int channel, int note, int velocity)
{
    return { (juce::uint8) (0x90 | (channel - 1)), (juce::uint8) note, (juce::uint8) velocity };
}

std::vector<juce::uint8> offBytes (int channel, int note)
{
    return { (juce::uint8) (0x80 | (channel - 1)), (juce::uint8) note, 0 };
}

std::vector<juce::uint8> otherBytes (int status, int note)
{
    return { (juce::uint8) status, (juce::uint8) note, 5 };
}

std::vector<Row> rows()
{
    return {
        { "a_note_off_ends_the_note_on_before_it",
          { on (1, 60, 100, 0), off (1, 60, 1) },
          { { onBytes (1, 60, 100), 0, 1 }, { offBytes (1, 60), 1, -1 } } },

        { "a_note_on_of_velocity_0_ends_it_too",
          { on (1, 60, 100, 0), on (1, 60, 0, 1) },
          { { onBytes (1, 60, 100), 0, 1 }, { onBytes (1, 60, 0), 1, -1 } } },

        { "a_second_note_on_of_the_key_gets_a_note_off_inserted_before_it_at_its_stamp",
          { on (1, 60, 100, 0), on (1, 60, 90, 2), off (1, 60, 3) },
          { { onBytes (1, 60, 100), 0, 1 }, { offBytes (1, 60), 2, -1 }, { onBytes (1, 60, 90), 2, 3 },
            { offBytes (1, 60), 3, -1 } } },

        { "a_note_on_that_nothing_of_its_key_follows_has_no_partner",
          { on (1, 60, 100, 0), off (1, 61, 1), off (2, 60, 1) },
          { { onBytes (1, 60, 100), 0, -1 }, { offBytes (1, 61), 1, -1 }, { offBytes (2, 60), 1, -1 } } },

        { "other_messages_on_the_same_bytes_are_passed_over",
          { on (1, 60, 100, 0), other (0xa0, 60, 1), other (0xb0, 60, 1), other (0xe0, 60, 1), off (1, 60, 2) },
          { { onBytes (1, 60, 100), 0, 4 }, { otherBytes (0xa0, 60), 1, -1 }, { otherBytes (0xb0, 60), 1, -1 },
            { otherBytes (0xe0, 60), 1, -1 }, { offBytes (1, 60), 2, -1 } } },

        { "the_same_note_on_another_channel_is_another_key",
          { on (1, 60, 100, 0), on (2, 60, 100, 0), off (1, 60, 1) },
          { { onBytes (1, 60, 100), 0, 2 }, { onBytes (2, 60, 100), 0, -1 }, { offBytes (1, 60), 1, -1 } } },

        { "the_partner_is_the_next_in_the_list_whatever_the_stamps",
          { on (1, 60, 100, 5), off (1, 60, 1), off (1, 60, 9) },
          { { onBytes (1, 60, 100), 5, 1 }, { offBytes (1, 60), 1, -1 }, { offBytes (1, 60), 9, -1 } } },

        { "overlapping_notes_of_two_keys_each_find_their_own",
          { on (1, 60, 100, 0), on (1, 61, 100, 0), off (1, 60, 1), off (1, 61, 1) },
          { { onBytes (1, 60, 100), 0, 2 }, { onBytes (1, 61, 100), 0, 3 }, { offBytes (1, 60), 1, -1 },
            { offBytes (1, 61), 1, -1 } } },

        // The note-off inserted for note byte 188 is one of note 60: a note-on
        // of 60 waiting after the one it ends meets it first.
        { "a_note_off_inserted_for_a_note_above_127_ends_a_later_note_on_of_the_masked_note",
          { on (1, 188, 100, 0), on (1, 60, 100, 1), on (1, 188, 100, 2) },
          { { onBytes (1, 188, 100), 0, 2 }, { onBytes (1, 60, 100), 1, 2 }, { offBytes (1, 60), 2, -1 },
            { onBytes (1, 188, 100), 2, -1 } } },

        // ... but not one that came before it: that one had its walk first.
        { "a_note_off_inserted_for_a_note_above_127_leaves_an_earlier_note_on_of_the_masked_note",
          { on (1, 60, 100, 0), on (1, 188, 100, 1), on (1, 188, 100, 2) },
          { { onBytes (1, 60, 100), 0, -1 }, { onBytes (1, 188, 100), 1, 2 }, { offBytes (1, 60), 2, -1 },
            { onBytes (1, 188, 100), 2, -1 } } },
    };
}

//==============================================================================
void appendBigEndian (std::vector<juce::uint8>& out, juce::uint32 value, int byteCount)
{
    for (int shift = (byteCount - 1) * 8; shift >= 0; shift -= 8)
        out.push_back ((juce::uint8) (value >> shift));
}

// A file of three tracks of what pairing meets: note-ons never ended, keys
// struck again, velocity 0, note bytes above 127, running status, a note-off
// and a note-on on one tick in either order.
std::vector<juce::uint8> fileToPair()
{
    const std::vector<std::vector<juce::uint8>> tracks {
        { 0, 0x90, 60, 100, 1, 60, 90, 0, 61, 100, 0, 0xbc, 60, 5, 2, 0x90, 60, 0, 0, 61, 80 },
        { 0, 0x91, 188, 100, 0, 0x91, 60, 100, 1, 0x91, 188, 100, 0, 0x81, 60, 0, 0, 0x91, 60, 100, 5, 0x80, 61, 0 },
        { 0, 0x92, 70, 100, 3, 0x82, 70, 0, 0, 0x92, 70, 100, 0, 0xff, 0x2f, 0 },
    };

    std::vector<juce::uint8> file { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 3, 0, 96 };

    for (const auto& body : tracks)
    {
        file.insert (file.end(), { 'M', 'T', 'r', 'k' });
        appendBigEndian (file, (juce::uint32) body.size(), 4);
        file.insert (file.end(), body.begin(), body.end());
    }

    return file;
}

juce::MidiFile readByJuce (const std::vector<juce::uint8>& bytes)
{
    juce::MidiFile file;
    juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
    file.readFrom (in, true);
    return file;
}

} // namespace

//==============================================================================
TEST (NoteOffPairing, random_sequences_pair_as_juce_pairs_them_event_for_event)
{
    juce::Random random (fuzz::seed (0x70616972));
    const int count = fuzz::cases (20000, 4000);

    for (int i = 0; i < count; ++i)
    {
        const auto messages = randomMessages (random);
        auto juces = inListOrder (messages);
        auto ours = inListOrder (messages);
        const auto context = "case " + juce::String (i);

        expectPairedAlike (juces, ours, context);

        // Paired again after some messages changed in place: the events
        // that are no note-ons now keep the partners they were given.
        if (random.nextBool())
        {
            for (int changes = random.nextInt (4); --changes >= 0 && juces.getNumEvents() > 0;)
            {
                const auto index = random.nextInt (juces.getNumEvents());
                const auto message = randomMessage (random);
                juces.getEventPointer (index)->message = message;
                ours.getEventPointer (index)->message = message;
            }

            expectPairedAlike (juces, ours, context + " paired again");
        }

        if (HasFatalFailure())
            return;
    }
}

TEST (NoteOffPairing, each_case_that_matters_pairs_as_the_rule_says_and_as_juce_does)
{
    for (const auto& row : rows())
    {
        auto ours = inListOrder (row.events);
        lm::NoteOffPairing::pair (ours);
        EXPECT_EQ (eventsOf (ours), row.expected) << row.name << describe (eventsOf (ours));

        auto juces = inListOrder (row.events);
        juces.updateMatchedPairs();
        EXPECT_EQ (eventsOf (juces), row.expected) << row.name << " (JUCE)" << describe (eventsOf (juces));
    }
}

TEST (NoteOffPairing, an_empty_sequence_stays_empty)
{
    juce::MidiMessageSequence sequence;
    lm::NoteOffPairing::pair (sequence);
    EXPECT_EQ (sequence.getNumEvents(), 0);
}

TEST (NoteOffPairing, a_midi_file_reads_with_the_note_offs_and_partners_juce_gives_it)
{
    const auto bytes = fileToPair();

    // Whole, and cut short at every byte: the tracks before the cut are kept.
    for (size_t size = bytes.size(); size > 0; --size)
    {
        const std::vector<juce::uint8> prefix (bytes.begin(), bytes.begin() + (std::ptrdiff_t) size);
        const auto ours = lm::MidiFunctions::midiFileFromBytes (prefix.data(), prefix.size());
        const auto juces = readByJuce (prefix);

        ASSERT_EQ (ours.getNumTracks(), juces.getNumTracks()) << size << " bytes";
        EXPECT_EQ (ours.getTimeFormat(), juces.getTimeFormat()) << size << " bytes";

        for (int t = 0; t < ours.getNumTracks(); ++t)
            ASSERT_EQ (eventsOf (*ours.getTrack (t)), eventsOf (*juces.getTrack (t)))
                << size << " bytes, track " << t << "\nJUCE:" << describe (eventsOf (*juces.getTrack (t)))
                << "\nours:" << describe (eventsOf (*ours.getTrack (t)));
    }
}

} // namespace note_off_pairing_tests

/*
 * Tests how lm::NoteOffManager keeps its list of owed note-offs. Messages go in through manage,
 * and pendingNoteOffs is read back as (channel, note) pairs and compared with the expected lists.
 * A parameterised table covers short sequences. Separate tests check each entry's bytes, the full
 * 16×128 set with no pair held twice, and the wrapper's equality. They also compare a long random
 * stream against a slow vector reference, fed both as messages and as raw bytes, and check that
 * clear restarts the order.
 */
#include <gtest/gtest.h>

#include "lm_midi/lm_midi.h"

#include <algorithm>
#include <vector>

namespace note_off_manager_tests
{

namespace
{

using Pair = std::pair<int, int>; // channel, note number

// Reads the pending list in its stored order, so every comparison checks the order of the owed
// pairs as well as which pairs are owed.
std::vector<Pair> owedPairs (const lm::NoteOffManager& manager)
{
    std::vector<Pair> pairs;

    for (const auto& entry : manager.pendingNoteOffs)
        pairs.push_back ({ entry.message.getChannel(), entry.message.getNoteNumber() });

    return pairs;
}

void feed (lm::NoteOffManager& manager, juce::MidiMessage message)
{
    manager.manage (message);
}

juce::MidiMessage on (int channel, int note, int velocity = 100)
{
    // The velocity defaults to 100, so a plain on() is never a velocity-0 note-on, which the
    // manager would treat as a note-off.
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
}

juce::MidiMessage off (int channel, int note)
{
    return juce::MidiMessage::noteOff (channel, note);
}

struct BookkeepingCase
{
    const char* name;
    std::vector<juce::MidiMessage> messages;
    std::vector<Pair> owed;

    friend void PrintTo (const BookkeepingCase& c, std::ostream* os) { *os << c.name; }
};

class NoteOffBookkeeping : public ::testing::TestWithParam<BookkeepingCase>
{
};

TEST_P (NoteOffBookkeeping, owesExactlyTheNotesStillSounding)
{
    lm::NoteOffManager manager;

    for (auto m : GetParam().messages)
        manager.manage (m);

    // Comparing vectors makes order count. In the last case the second note-on of 61 does not move
    // it, so {1,61} stays ahead of {1,60}.
    EXPECT_EQ (owedPairs (manager), GetParam().owed);
}

// Two note-ons of one pair are owed once, so one note-off settles both and a later one finds
// nothing. Status 0x94 with velocity 0 is a note-on on channel 5 that counts as its note-off.
INSTANTIATE_TEST_SUITE_P (
    Cases, NoteOffBookkeeping,
    ::testing::Values (
        BookkeepingCase { "noteOffClosesItsNote", { on (3, 60), off (3, 60) }, {} },
        BookkeepingCase { "overlappingNotesOfOnePairCountAsOne", { on (1, 64), on (1, 64), off (1, 64) }, {} },
        BookkeepingCase { "aFurtherNoteOffChangesNothing", { on (1, 64), on (1, 64), off (1, 64), off (1, 64), on (2, 1) }, { { 2, 1 } } },
        BookkeepingCase { "noteOnWithVelocityZeroIsANoteOff", { on (5, 70), juce::MidiMessage (0x94, 70, 0) }, {} },
        BookkeepingCase { "unknownNoteOffChangesNothing", { on (1, 60), off (1, 61), off (2, 60) }, { { 1, 60 } } },
        BookkeepingCase { "controllersAndSystemMessagesChangeNothing",
                          { on (1, 60), juce::MidiMessage::controllerEvent (1, 60, 0), juce::MidiMessage::pitchWheel (1, 0),
                            juce::MidiMessage::aftertouchChange (1, 60, 0), juce::MidiMessage::midiClock() },
                          { { 1, 60 } } },
        BookkeepingCase { "removingKeepsTheOrderOfTheRest", { on (1, 60), on (2, 60), on (1, 61), off (2, 60) }, { { 1, 60 }, { 1, 61 } } },
        BookkeepingCase { "listsNotesInTheOrderOfTheirFirstNoteOn", { on (1, 61), on (1, 60), on (1, 61) }, { { 1, 61 }, { 1, 60 } } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (NoteOffBookkeepingEntries, everyEntryIsAVelocityZeroNoteOffOnTheChannelAndNoteOfItsNoteOn)
{
    lm::NoteOffManager manager;
    feed (manager, on (16, 127, 127));
    feed (manager, on (9, 0, 1));

    ASSERT_EQ (manager.pendingNoteOffs.size(), 2);

    const auto& first = manager.pendingNoteOffs.getReference (0).message;
    EXPECT_EQ (first.getRawDataSize(), 3);
    // 0x8f is a note-off on channel 16 (0x80 plus channel minus one). The velocity byte is 0 and
    // the stamp is 0, whatever the note-on's velocity was.
    EXPECT_EQ (first.getRawData()[0], 0x8f);
    EXPECT_EQ (first.getRawData()[1], 127);
    EXPECT_EQ (first.getRawData()[2], 0);
    EXPECT_EQ (first.getTimeStamp(), 0.0);

    const auto& second = manager.pendingNoteOffs.getReference (1).message;
    EXPECT_EQ (second.getRawData()[0], 0x88);
    EXPECT_EQ (second.getRawData()[1], 0);
}

TEST (NoteOffBookkeepingEntries, everyPairFitsAndTheListNeverHoldsAPairTwice)
{
    lm::NoteOffManager manager;

    // The second round repeats every pair, so the list must stay at 16 * 128 = 2048 entries, one
    // per pair.
    for (int round = 0; round < 2; ++round)
        for (int channel = 1; channel <= 16; ++channel)
            for (int note = 0; note < 128; ++note)
                feed (manager, on (channel, note));

    EXPECT_EQ (manager.pendingNoteOffs.size(), 16 * 128);

    for (int channel = 1; channel <= 16; ++channel)
        for (int note = 0; note < 128; ++note)
            feed (manager, off (channel, note));

    EXPECT_TRUE (manager.pendingNoteOffs.isEmpty());
}

TEST (NoteOffBookkeepingEntries, wrapperComparesChannelAndNoteNumberOnly)
{
    // a and b differ in status and velocity but share channel 4 and note 50, so they compare
    // equal. c and d each change only one of the two.
    const lm::ChannelNoteNumberMidiMessageWrapper a { on (4, 50, 90) };
    const lm::ChannelNoteNumberMidiMessageWrapper b { off (4, 50) };
    const lm::ChannelNoteNumberMidiMessageWrapper c { on (5, 50, 90) };
    const lm::ChannelNoteNumberMidiMessageWrapper d { on (4, 51, 90) };

    EXPECT_TRUE (a == b);
    EXPECT_FALSE (a == c);
    EXPECT_FALSE (a == d);
}

// The list as a plain vector of pairs kept the slow way, to check the chain
// against over a long random stream.
struct ReferenceList
{
    void feed (const juce::MidiMessage& m)
    {
        // Keys pairs by channel clamped into 1..16 and note masked to 0..127. isNoteOn(false)
        // rejects velocity-0 note-ons, while isNoteOff(true) counts them, so such a message can
        // only remove a pair.
        const Pair pair { juce::jlimit (1, 16, m.getChannel()), m.getNoteNumber() & 0x7f };
        const auto at = std::find (pairs.begin(), pairs.end(), pair);

        if (m.isNoteOn (false) && at == pairs.end())
            pairs.push_back (pair);

        if (m.isNoteOff (true) && at != pairs.end())
            pairs.erase (at);
    }

    std::vector<Pair> pairs;
};

TEST (NoteOffBookkeepingEntries, aLongRandomStreamKeepsTheStartingOrderThroughEveryRemoval)
{
    // One manager takes the message and the other its raw bytes, and both must track the reference
    // after every step.
    lm::NoteOffManager fedMessages, fedBytes;
    ReferenceList reference;
    juce::Random random (5);

    for (int i = 0; i < 20000; ++i)
    {
        // Few pairs, so that most messages meet a sounding pair.
        const auto channel = 1 + random.nextInt (3);
        const auto note = 60 + random.nextInt (12);
        const auto kind = random.nextInt (10);
        // Half are note-ons, three in ten note-offs, one in ten velocity-0 note-ons, and one in
        // ten controllers whose data byte equals a note number and must change nothing.
        auto m = kind < 5 ? on (channel, note) : kind < 8 ? off (channel, note)
               : kind == 8 ? juce::MidiMessage (0x90 | (channel - 1), note, 0) : juce::MidiMessage::controllerEvent (channel, note, 1);

        feed (fedMessages, m);
        fedBytes.manage (m.getRawData(), m.getRawDataSize());
        reference.feed (m);

        // All three lists are emptied together every 997 messages, starting right after message 0,
        // so the test checks clear partway through the stream.
        if (i % 997 == 0)
        {
            fedMessages.clear();
            fedBytes.clear();
            reference.pairs.clear();
        }

        ASSERT_EQ (owedPairs (fedMessages), reference.pairs) << "after message " << i;
        ASSERT_EQ (owedPairs (fedBytes), reference.pairs) << "after message " << i;
        ASSERT_EQ (fedMessages.pendingNoteOffs.size(), (int) reference.pairs.size());
    }
}

TEST (NoteOffBookkeepingEntries, clearOwesNothingAndTheNextPairsStartAFreshOrder)
{
    lm::NoteOffManager manager;
    feed (manager, on (1, 60));
    feed (manager, on (2, 61));
    // After clear the pairs are ordered by their new first note-ons, so feeding them again in
    // reverse gives {2,61} before {1,60}.
    manager.clear();

    EXPECT_TRUE (manager.pendingNoteOffs.isEmpty());

    feed (manager, on (2, 61));
    feed (manager, on (1, 60));
    EXPECT_EQ (owedPairs (manager), (std::vector<Pair> { { 2, 61 }, { 1, 60 } }));
}

} // namespace

} // namespace note_off_manager_tests

/*
 * Checks two buffer helpers against plain juce::MidiBuffer behaviour.
 * lm::TrackMidiBuffer::addEventIfNotAlreadyThere must keep exactly the events, in the same order,
 * that a slow scan followed by addEvent keeps, whether the buffer was prepared, unprepared or
 * outgrown. lm::MidiBufferAppender must build the same buffer as addEvent, with events in any
 * order, across flushes and past its gathered room. Every comparison flattens a buffer with
 * contentOf, so order counts as much as content.
 */
#include <gtest/gtest.h>

#include "lm_midi/lm_midi.h"

#include <vector>

namespace track_midi_buffer_tests
{

namespace
{

// One event as its sample and bytes, so that whole buffers compare with == and a failing assertion
// prints both sides through the operator<< below.
struct Stored
{
    int sample;
    std::vector<int> bytes;

    bool operator== (const Stored& o) const { return sample == o.sample && bytes == o.bytes; }
};

std::ostream& operator<< (std::ostream& os, const Stored& s)
{
    os << "@" << s.sample << ":";

    for (const auto b : s.bytes)
        os << " " << b;

    return os;
}

// Walks the buffer in its own iteration order, so two results are equal only if the events also
// come in the same order.
std::vector<Stored> contentOf (const juce::MidiBuffer& buffer)
{
    std::vector<Stored> result;

    for (const auto event : buffer)
        result.push_back ({ event.samplePosition, std::vector<int> (event.data, event.data + event.numBytes) });

    return result;
}

// The duplicate rule the slow way: a scan of the events at the same sample,
// then juce::MidiBuffer::addEvent.
void addTheSlowWay (juce::MidiBuffer& buffer, const juce::MidiMessage& m, int sample)
{
    // Sorts a message into 1 for a note-on with velocity above 0 and 2 for a note-off or a
    // zero-velocity note-on, since both end a note; anything else is 0. For example, 0x91 60 0 and
    // 0x81 60 64 both give 2.
    const auto kindOf = [] (const juce::uint8* d, int n)
    {
        const auto type = d[0] & 0xf0;
        const auto velocity = n > 2 ? d[2] : 0;
        return type == 0x90 && velocity > 0 ? 1 : (type == 0x80 || type == 0x90) ? 2 : 0;
    };

    const auto kind = kindOf (m.getRawData(), m.getRawDataSize());

    // Only note messages are checked for duplicates. A match needs the same sample, kind, channel
    // (the low nibble) and second byte, and events of kind 0 are always added.
    if (kind != 0)
        for (const auto event : buffer)
            if (event.samplePosition == sample && kindOf (event.data, event.numBytes) == kind
                && (event.data[0] & 0x0f) == (m.getRawData()[0] & 0x0f)
                && (event.numBytes > 1 ? event.data[1] : 0) == (m.getRawDataSize() > 1 ? m.getRawData()[1] : 0))
                return;

    buffer.addEvent (m, sample);
}

juce::MidiMessage randomMessage (juce::Random& random)
{
    // Two channels and four notes keep the choices few, so the same note event often lands twice
    // on one sample.
    const auto channel = 1 + random.nextInt (2);
    const auto note = 60 + random.nextInt (4);

    switch (random.nextInt (6))
    {
        case 0:  return juce::MidiMessage::noteOff (channel, note);
        // A note-on built with velocity 0, which kindOf counts with note-offs.
        case 1:  return juce::MidiMessage (0x90 | (channel - 1), note, 0);
        case 2:  return juce::MidiMessage::controllerEvent (channel, note, 3);
        case 3:  return juce::MidiMessage::programChange (channel, note);
        default: return juce::MidiMessage::noteOn (channel, note, (juce::uint8) (1 + random.nextInt (126)));
    }
}

// prepared: how many events the buffer is prepared for (0: not at all).
void expectSameAsTheSlowWay (int prepared, int seed)
{
    lm::TrackMidiBuffer buffer;

    if (prepared > 0)
        buffer.prepare (prepared);

    juce::MidiBuffer reference;
    juce::Random random (seed);

    for (int round = 0; round < 40; ++round)
    {
        buffer.clear();
        reference.clear();

        // Mostly in time order, as a render's buffers get them, with strays.
        auto sample = 0;

        for (int i = 0; i < 150; ++i)
        {
            // One draw in ten jumps anywhere in [0, 31]; otherwise the sample stays or moves up by
            // one, capped at 31.
            sample = random.nextInt (10) == 0 ? random.nextInt (32) : juce::jmin (31, sample + random.nextInt (2));
            const auto m = randomMessage (random);

            // Now and then something else writes to the buffer.
            if (random.nextInt (100) == 0)
            {
                // Both sides skip the duplicate check here, so later checks must also see events
                // they did not add themselves.
                buffer.addEvent (m, sample);
                reference.addEvent (m, sample);
                continue;
            }

            buffer.addEventIfNotAlreadyThere (m, sample);
            addTheSlowWay (reference, m, sample);
        }

        ASSERT_EQ (contentOf (buffer), contentOf (reference)) << "round " << round;
    }
}

TEST (TrackMidiBufferDuplicates, keepsWhatTheSlowScanKeepsInTheSameOrder)
{
    expectSameAsTheSlowWay (4096, 1);
}

TEST (TrackMidiBufferDuplicates, anUnpreparedOrOverfullBufferKeepsTheSameToo)
{
    expectSameAsTheSlowWay (0, 2);
    // 40 prepared events against 150 per round, so the buffer outgrows what it was prepared for.
    expectSameAsTheSlowWay (40, 3);
}

TEST (MidiBufferAppender, givesTheBufferJuceGivesWhateverTheOrder)
{
    juce::Random random (4);
    juce::MidiBuffer appended, added;

    // Raw byte events that randomMessage never makes: a sysex, and a short message whose first
    // byte is below 0x80.
    const juce::uint8 sysex[] = { 0xf0, 0x01, 0x02, 0xf7 };
    const juce::uint8 stray[] = { 0x40, 0x01 };

    for (int i = 0; i < 2000; ++i)
    {
        // A fresh appender over a buffer that already holds events.
        lm::MidiBufferAppender appender (appended);

        // The inner loop also advances i, so each appender takes five events and i climbs by six
        // per outer pass. Most samples therefore follow the slowly rising 20 + i / 20, and one in
        // five lands anywhere in [0, 99].
        for (int j = 0; j < 5; ++j, ++i)
        {
            const auto sample = random.nextInt (5) == 0 ? random.nextInt (100) : 20 + i / 20;
            const auto choice = random.nextInt (12);

            if (choice == 0)
            {
                appender.add (sysex, (int) sizeof (sysex), sample);
                added.addEvent (sysex, (int) sizeof (sysex), sample);
            }
            else if (choice == 1)
            {
                appender.add (stray, (int) sizeof (stray), sample);
                added.addEvent (stray, (int) sizeof (stray), sample);
            }
            else
            {
                const auto m = randomMessage (random);
                appender.add (m, sample);
                added.addEvent (m, sample);
            }
        }
    }

    EXPECT_EQ (contentOf (appended), contentOf (added));
}

TEST (MidiBufferAppender, eventsGatheredBeyondItsRoomAreNeitherLostNorReordered)
{
    // Per case: how many events one appender takes, and how often one of them
    // comes out of order (0 for never); enough events to fill the gathered
    // room several times, and counts on either side of where it is full.
    struct Case { int events; int outOfOrderEvery; };
    const Case cases[] = { { 0, 0 }, { 1, 0 }, { 113, 0 }, { 114, 0 }, { 115, 0 }, { 500, 0 }, { 500, 7 }, { 500, 113 }, { 2000, 50 } };

    for (const auto& c : cases)
    {
        juce::Random random (c.events * 31 + c.outOfOrderEvery);
        juce::MidiBuffer appended, added;
        const auto before = juce::MidiMessage::noteOn (1, 1, (juce::uint8) 1);
        appended.addEvent (before, 3);
        added.addEvent (before, 3);

        {
            // The appender's scope ends before the comparison below, so appended is read only
            // after the appender is gone.
            lm::MidiBufferAppender appender (appended);

            for (int i = 0; i < c.events; ++i)
            {
                const auto outOfOrder = c.outOfOrderEvery > 0 && i % c.outOfOrderEvery == c.outOfOrderEvery - 1;
                // In-order samples start at 4, never before the event already at sample 3. An
                // out-of-order one is drawn from [0, 3 + i / 8], for example [0, 3] at i = 6, so
                // it can land before that event.
                const auto sample = outOfOrder ? random.nextInt (4 + i / 8) : 4 + i / 8;
                const auto m = randomMessage (random);
                appender.add (m, sample);
                added.addEvent (m, sample);
            }
        }

        EXPECT_EQ (contentOf (appended), contentOf (added)) << c.events << " events, out of order every " << c.outOfOrderEvery;
    }
}

TEST (MidiBufferAppender, aFlushLeavesTheBufferWholeWhileTheAppenderLivesOn)
{
    juce::MidiBuffer appended, added;
    lm::MidiBufferAppender appender (appended);

    for (int i = 0; i < 300; ++i)
    {
        const auto m = juce::MidiMessage::noteOn (1 + i % 16, i % 128, (juce::uint8) (1 + i % 127));
        appender.add (m, i / 3);
        added.addEvent (m, i / 3);

        // The appender is flushed every 37 events while it stays alive, the first time after event
        // 0, and the buffer must already be complete after each flush.
        if (i % 37 == 0)
        {
            appender.flush();
            ASSERT_EQ (contentOf (appended), contentOf (added)) << "after event " << i;
        }
    }

    appender.flush();
    EXPECT_EQ (contentOf (appended), contentOf (added));
}

} // namespace

} // namespace track_midi_buffer_tests

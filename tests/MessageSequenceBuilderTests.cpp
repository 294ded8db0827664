// lm::MessageSequenceBuilder must build the very sequence that adding the
// same messages one by one with addEvent builds.
#include <gtest/gtest.h>

#include <lm_midi/lm_midi.h>

#include "FuzzSupport.h"

#include <vector>

namespace message_sequence_builder_tests
{

namespace
{

struct Event
{
    std::vector<juce::uint8> bytes;
    double stamp;
    bool paired;

    bool operator== (const Event& other) const
    {
        return bytes == other.bytes && stamp == other.stamp && paired == other.paired;
    }
};

std::vector<Event> eventsOf (const juce::MidiMessageSequence& sequence)
{
    std::vector<Event> events;

    for (const auto* holder : sequence)
    {
        const auto& m = holder->message;
        events.push_back ({ { m.getRawData(), m.getRawData() + m.getRawDataSize() }, m.getTimeStamp(),
                            holder->noteOffObject != nullptr });
    }

    return events;
}

} // namespace

// Messages of a few stamps in any order, as the tracks of a file come one
// after another: equal stamps must keep the order they were added in.
TEST (MessageSequenceBuilder, random_messages_come_out_as_adding_them_one_by_one_lays_them_out)
{
    juce::Random random (fuzz::seed (0x62756c64));
    const int count = fuzz::cases (3000, 600);

    for (int i = 0; i < count; ++i)
    {
        juce::MidiMessageSequence added;
        lm::MessageSequenceBuilder builder;

        if (random.nextBool())
            builder.reserve ((size_t) random.nextInt (8));

        for (int n = random.nextInt (60); --n >= 0;)
        {
            const auto message = juce::MidiMessage (0x90 | random.nextInt (16), random.nextInt (128), random.nextInt (128))
                                     .withTimeStamp ((double) random.nextInt (6) * 0.5);
            added.addEvent (message);
            builder.add (message);
        }

        const auto built = builder.build();
        ASSERT_EQ (eventsOf (built), eventsOf (added)) << "case " << i;

        // The builder is empty again afterwards.
        ASSERT_EQ (builder.build().getNumEvents(), 0) << "case " << i;
    }
}

} // namespace message_sequence_builder_tests

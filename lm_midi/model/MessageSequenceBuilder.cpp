#include "MessageSequenceBuilder.h"

#include <algorithm>

namespace lm
{

void MessageSequenceBuilder::reserve (size_t count)
{
    messages.reserve (count);
}

void MessageSequenceBuilder::add (const juce::MidiMessage& message)
{
    messages.push_back (message);
}

juce::MidiMessageSequence MessageSequenceBuilder::build()
{
    std::stable_sort (messages.begin(), messages.end(), [] (const juce::MidiMessage& a, const juce::MidiMessage& b)
    {
        return a.getTimeStamp() < b.getTimeStamp();
    });

    // In stamp order, addEvent finds each place at the end at once.
    juce::MidiMessageSequence sequence;

    for (auto& message : messages)
        sequence.addEvent (std::move (message));

    messages = {};
    return sequence;
}

} // namespace lm

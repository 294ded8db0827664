#include "../lm_midi.h"

namespace lm
{

NoteOffManager::NoteOffManager()
{
    pendingNoteOffs.ensureStorageAllocated (maxPendingNoteOffs);
}

juce::MidiMessage NoteOffManager::noteOffFor (const juce::MidiMessage& message) noexcept
{
    // A system message has channel 0, and its entry lands on channel 1.
    const auto channelIndex = juce::jlimit (0, 15, message.getChannel() - 1);
    const auto note = ChannelNoteNumberMidiMessageWrapper::noteByteOf (message) & 0x7f;
    return juce::MidiMessage (0x80 | channelIndex, note, 0, 0.0);
}

void NoteOffManager::manage (juce::MidiMessage& message)
{
    const ChannelNoteNumberMidiMessageWrapper candidate { noteOffFor (message) };

    // Overlapping notes of one pair count as one: a second note-on adds nothing,
    // and the first note-off settles the pair.
    if (message.isNoteOn (false))
    {
        if (! pendingNoteOffs.contains (candidate) && pendingNoteOffs.size() < maxPendingNoteOffs)
            pendingNoteOffs.add (candidate);
    }

    if (message.isNoteOff (true))
        pendingNoteOffs.removeFirstMatchingValue (candidate);
}

} // namespace lm

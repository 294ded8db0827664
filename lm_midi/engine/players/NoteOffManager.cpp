/*
 * Keeps the pending note-off list in step with each note message sent: a note-on with velocity
 * links its (channel, note) slot at the tail, a note-off unlinks it, and clear() unlinks them all.
 * One slot index, channel index times 128 plus note number, selects both the link and the note-off
 * entry the constructor prepared for that pair.
 */
#include "../../lm_midi.h"

namespace lm
{

NoteOffManager::PendingList::PendingList()
    : links ((size_t) maxPendingNoteOffs)
{
    entries.reserve ((size_t) maxPendingNoteOffs);

    // Entry n is the note-off for slot n: n >> 7 is the channel index and n & 0x7f the note, so
    // slot 130 gives status 0x81 with note 2, a note-off on channel 2.
    for (int slot = 0; slot < maxPendingNoteOffs; ++slot)
        entries.emplace_back (juce::MidiMessage (0x80 | (slot >> 7), slot & 0x7f, 0, 0.0));
}

const ChannelNoteNumberMidiMessageWrapper& NoteOffManager::PendingList::getReference (int index) const noexcept
{
    jassert (juce::isPositiveAndBelow (index, count));

    auto slot = head;

    // Cost grows with index, one link per step; the walk stops at the tail if the links run out
    // first.
    for (int i = 0; i < index && links[(size_t) slot].next != none; ++i)
        slot = links[(size_t) slot].next;

    return entries[(size_t) juce::jmax (0, slot)];
}

void NoteOffManager::PendingList::append (int slot) noexcept
{
    auto& link = links[(size_t) slot];

    // A second note-on of a sounding pair adds nothing.
    if (link.listed)
        return;

    link.listed = true;
    link.previous = (juce::int16) tail;
    link.next = none;

    // Linking at the tail means a walk from head meets pairs in the order they started.
    if (tail != none)
        links[(size_t) tail].next = (juce::int16) slot;
    else
        head = slot;

    tail = slot;
    ++count;
}

void NoteOffManager::PendingList::remove (int slot) noexcept
{
    auto& link = links[(size_t) slot];

    if (! link.listed)
        return;

    if (link.previous != none)
        links[(size_t) link.previous].next = link.next;
    else
        head = link.next;

    if (link.next != none)
        links[(size_t) link.next].previous = link.previous;
    else
        tail = link.previous;

    // Resetting the link clears listed, so a later note-on of the pair can append it again.
    link = {};
    --count;
}

void NoteOffManager::PendingList::clear() noexcept
{
    // Visits only listed slots, so the cost follows count rather than all 2048 slots.
    for (auto slot = head; slot != none;)
    {
        const auto next = links[(size_t) slot].next;
        links[(size_t) slot] = {};
        slot = next;
    }

    head = tail = none;
    count = 0;
}

//==============================================================================
NoteOffManager::NoteOffManager() = default;

int NoteOffManager::slotOf (const juce::MidiMessage& message) noexcept
{
    // getChannel gives 0 for system messages, which the clamp turns into channel index 0.
    const auto channelIndex = juce::jlimit (0, 15, message.getChannel() - 1);
    return PendingList::slotOf (channelIndex, ChannelNoteNumberMidiMessageWrapper::noteByteOf (message));
}

void NoteOffManager::manage (juce::MidiMessage& message)
{
    // Overlapping notes of one pair count as one: a second note-on adds nothing,
    // and the first note-off settles the pair.
    if (message.isNoteOn (false))
        pendingNoteOffs.append (slotOf (message));

    // isNoteOff(true) also takes a note-on of velocity 0; it and isNoteOn(false) never both hold,
    // so one message appends or removes, not both.
    if (message.isNoteOff (true))
        pendingNoteOffs.remove (slotOf (message));
}

void NoteOffManager::manage (const juce::uint8* data, int numBytes) noexcept
{
    if (data == nullptr || numBytes < 1)
        return;

    const auto type = data[0] & 0xf0;

    if (type != 0x80 && type != 0x90)
        return;

    // A note message's status byte always carries a channel.
    const auto slot = PendingList::slotOf (data[0] & 0x0f, numBytes > 1 ? data[1] : 0);
    // A missing velocity reads as 0, so a two-byte 0x90 removes the pair; a missing note byte
    // reads as note 0.
    const auto velocity = numBytes > 2 ? data[2] : 0;

    if (type == 0x90 && velocity != 0)
        pendingNoteOffs.append (slot);
    else
        pendingNoteOffs.remove (slot);
}

void NoteOffManager::clear() noexcept
{
    pendingNoteOffs.clear();
}

} // namespace lm

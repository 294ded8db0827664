#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "ChannelNoteNumberMidiMessageWrapper.h"

#include <vector>

namespace lm
{

// The note-offs one MIDI stream still owes: one entry per sounding (channel,
// note number) pair, in the order the pairs started. It is fed every message
// that goes out and sends nothing itself; its owner emits the list and empties
// it with clear().
//
// Audio thread only. A dense stream keeps well over a thousand pairs sounding
// and feeds hundreds of messages a block, so the list is a chain through one
// fixed slot per pair: finding, adding and removing a pair cost the same
// however long the list is, while walking it still gives the starting order.
// All storage is made by the constructor; feeding and clearing never allocate.
class NoteOffManager
{
public:
    NoteOffManager();

    // Brings the list up to date with one message that was, or is about to be, sent.
    void manage (juce::MidiMessage& message);

    // The same for the raw bytes of a buffered event, without building a message.
    void manage (const juce::uint8* data, int numBytes) noexcept;

    // Nothing is owed any more.
    void clear() noexcept;

    // Every (channel, note number) pair there can be.
    static constexpr int maxPendingNoteOffs = 16 * 128;

    // The owed note-offs as their owner reads them, oldest pair first. Each is
    // a note-off of velocity 0, time stamp 0, on the pair's channel and note.
    class PendingList
    {
    public:
        class Iterator
        {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = ChannelNoteNumberMidiMessageWrapper;
            using difference_type = std::ptrdiff_t;
            using pointer = const value_type*;
            using reference = const value_type&;

            Iterator (const PendingList& list, int slot) noexcept : owner (&list), current (slot) {}

            reference operator*() const noexcept { return owner->entries[(size_t) current]; }
            pointer operator->() const noexcept { return &operator*(); }
            Iterator& operator++() noexcept { current = owner->links[(size_t) current].next; return *this; }
            bool operator== (const Iterator& other) const noexcept { return current == other.current; }
            bool operator!= (const Iterator& other) const noexcept { return current != other.current; }

        private:
            const PendingList* owner;
            int current;
        };

        int size() const noexcept { return count; }
        bool isEmpty() const noexcept { return count == 0; }

        // Walks the list to the index-th entry: for occasional reads only.
        const ChannelNoteNumberMidiMessageWrapper& getReference (int index) const noexcept;

        Iterator begin() const noexcept { return { *this, head }; }
        Iterator end() const noexcept { return { *this, none }; }

    private:
        friend class NoteOffManager;

        static constexpr int none = -1;

        struct Link
        {
            juce::int16 previous = none;
            juce::int16 next = none;
            bool listed = false;
        };

        PendingList();

        static int slotOf (int channelIndex, int noteByte) noexcept { return channelIndex * 128 + (noteByte & 0x7f); }

        void append (int slot) noexcept;
        void remove (int slot) noexcept;
        void clear() noexcept;

        // One prepared entry and one link per pair, indexed by slotOf.
        std::vector<ChannelNoteNumberMidiMessageWrapper> entries;
        std::vector<Link> links;
        int head = none;
        int tail = none;
        int count = 0;
    };

    PendingList pendingNoteOffs;

private:
    // The slot of the pair whose note-off the message would be owed: its
    // channel (a system message's lands on channel 1) and note number.
    static int slotOf (const juce::MidiMessage& message) noexcept;

    JUCE_LEAK_DETECTOR (NoteOffManager)
};

} // namespace lm

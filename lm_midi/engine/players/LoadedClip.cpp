#include "../../lm_midi.h"

#include <array>
#include <unordered_map>

namespace lm
{

namespace
{

// Gives every distinct shared object of the source one copy of its own per
// destination, so that what the source's notes shared their copies share too.
template <typename Object, size_t numDestinations>
class DeepCopier
{
public:
    using Copies = std::array<std::shared_ptr<Object>, numDestinations>;

    // The copies of original, one per destination; valid until the next call.
    // A null original gets new default objects each time.
    const Copies& copiesOf (const std::shared_ptr<Object>& original)
    {
        if (original == nullptr)
        {
            for (auto& copy : fresh)
                copy = std::make_shared<Object>();

            return fresh;
        }

        // Runs of notes share one object (a clip's notes mostly share one
        // properties object): the last answer spares the map lookup.
        if (original.get() == lastOriginal)
            return *lastCopies;

        auto& copies = copied[original.get()];

        if (copies[0] == nullptr)
            for (auto& copy : copies)
                copy = std::make_shared<Object> (*original);

        // The map's nodes stay where they are when it grows.
        lastOriginal = original.get();
        lastCopies = &copies;
        return copies;
    }

    // Room for this many distinct objects, so that filling the map never
    // rehashes it.
    void reserve (int count)
    {
        copied.reserve ((size_t) juce::jmax (0, count));
    }

    void add (const std::shared_ptr<Object>& original, Copies copies)
    {
        copied[original.get()] = std::move (copies);
        lastOriginal = nullptr;
        lastCopies = nullptr;
    }

private:
    std::unordered_map<const Object*, Copies> copied;
    Copies fresh;
    const Object* lastOriginal = nullptr;
    const Copies* lastCopies = nullptr;
};

// Every destination := a deep copy of source (see LoadedClip::copyDeep), all
// made in one pass over the source's notes.
template <size_t numDestinations>
void copyDeepInto (const IndexedNoteSequence& source, const std::array<IndexedNoteSequence*, numDestinations>& destinations)
{
    DeepCopier<MidiProperties, numDestinations> properties;
    DeepCopier<TrackFilterProperties, numDestinations> filters;
    const auto& sourceNotes = source.sequence.notes;

    // Notes mostly have a filter object each.
    filters.reserve (sourceNotes.size());

    const auto& sourceProperties = source.sequence.properties;
    typename DeepCopier<MidiProperties, numDestinations>::Copies clipProperties;

    for (size_t d = 0; d < numDestinations; ++d)
    {
        clipProperties[d] = std::make_shared<MidiProperties> (*sourceProperties);
        destinations[d]->sequence.properties = clipProperties[d];
        destinations[d]->sequence.notes.clearQuick();
        destinations[d]->sequence.notes.ensureStorageAllocated (sourceNotes.size());
    }

    properties.add (sourceProperties, clipProperties);

    std::array<Note*, numDestinations> made;

    for (const auto& original : sourceNotes)
    {
        for (size_t d = 0; d < numDestinations; ++d)
        {
            auto& notes = destinations[d]->sequence.notes;
            notes.add (original);
            made[d] = &notes.getReference (notes.size() - 1);
        }

        const auto share = [&made] (auto& copier, const auto& originalObject, auto Note::* objectOfNote)
        {
            const auto& copies = copier.copiesOf (originalObject);

            for (size_t d = 0; d < numDestinations; ++d)
                (made[d]->*objectOfNote) = copies[d];
        };

        const auto shareInMessage = [&made] (auto& copier, const auto& originalObject, auto Note::* messageOfNote,
                                             auto TrackMidiMessage::* objectOfMessage)
        {
            const auto& copies = copier.copiesOf (originalObject);

            for (size_t d = 0; d < numDestinations; ++d)
                ((made[d]->*messageOfNote).*objectOfMessage) = copies[d];
        };

        share (properties, original.properties, &Note::properties);
        share (filters, original.filterProperties, &Note::filterProperties);
        shareInMessage (properties, original.noteOn.properties, &Note::noteOn, &TrackMidiMessage::properties);
        shareInMessage (filters, original.noteOn.filterProperties, &Note::noteOn, &TrackMidiMessage::filterProperties);
        shareInMessage (properties, original.noteOff.properties, &Note::noteOff, &TrackMidiMessage::properties);
        shareInMessage (filters, original.noteOff.filterProperties, &Note::noteOff, &TrackMidiMessage::filterProperties);
    }

    for (auto* destination : destinations)
    {
        destination->bucketBeats = source.bucketBeats;
        destination->buckets = source.buckets;
    }
}

} // namespace

LoadedClip::LoadedClip (const IndexedNoteSequence& source)
{
    copyDeepInto<1> (source, { &clip });
    prepare();
}

LoadedClip::LoadedClip (const IndexedNoteSequence& source, IndexedNoteSequence& messageThreadCopy)
{
    copyDeepInto<2> (source, { &clip, &messageThreadCopy });
    prepare();
}

void LoadedClip::prepare()
{
    ticksPerQuarterNote = clip.sequence.properties->ticksPerQuarterNote;

    windowIndex = std::make_unique<ClipWindowIndex> (clip);

    const auto count = (size_t) getNumNotes();
    // Filled once here, so that the first dense block does not meet freshly
    // mapped memory (page faults on the audio thread).
    windowNotes.resize (2 * count);
    windowNoteNumbers.resize (2 * count);
    renderedEvents.resize (4 * count);
    renderedOrder.resize (4 * count);

    windowNotes.clear();
    windowNoteNumbers.clear();
    renderedEvents.clear();
    renderedOrder.clear();
}

void LoadedClip::copyDeep (const IndexedNoteSequence& source, IndexedNoteSequence& destination)
{
    copyDeepInto<1> (source, { &destination });
}

} // namespace lm

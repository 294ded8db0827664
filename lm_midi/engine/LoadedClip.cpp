#include "../lm_midi.h"

#include <unordered_map>

namespace lm
{

namespace
{

// Gives every distinct shared object of the source one copy of its own, so
// that what the source's notes shared their copies share too.
template <typename Object>
class DeepCopier
{
public:
    std::shared_ptr<Object> copyOf (const std::shared_ptr<Object>& original)
    {
        if (original == nullptr)
            return std::make_shared<Object>();

        // Runs of notes share one object (a clip's notes mostly share one
        // properties object): the last answer spares the map lookup.
        if (original.get() == lastOriginal)
            return lastCopy;

        auto& copy = copies[original.get()];

        if (copy == nullptr)
            copy = std::make_shared<Object> (*original);

        lastOriginal = original.get();
        lastCopy = copy;
        return copy;
    }

    void add (const std::shared_ptr<Object>& original, std::shared_ptr<Object> copy)
    {
        copies[original.get()] = std::move (copy);
        lastOriginal = nullptr;
        lastCopy = nullptr;
    }

private:
    std::unordered_map<const Object*, std::shared_ptr<Object>> copies;
    const Object* lastOriginal = nullptr;
    std::shared_ptr<Object> lastCopy;
};

} // namespace

LoadedClip::LoadedClip (const IndexedNoteSequence& source)
{
    copyDeep (source, clip);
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
    DeepCopier<MidiProperties> properties;
    DeepCopier<TrackFilterProperties> filters;

    const auto& sourceProperties = source.sequence.properties;
    destination.sequence.properties = std::make_shared<MidiProperties> (*sourceProperties);
    properties.add (sourceProperties, destination.sequence.properties);

    auto& notes = destination.sequence.notes;
    notes.clearQuick();
    notes.ensureStorageAllocated (source.sequence.notes.size());

    for (const auto& original : source.sequence.notes)
    {
        auto note = original;
        note.properties = properties.copyOf (original.properties);
        note.filterProperties = filters.copyOf (original.filterProperties);
        note.noteOn.properties = properties.copyOf (original.noteOn.properties);
        note.noteOn.filterProperties = filters.copyOf (original.noteOn.filterProperties);
        note.noteOff.properties = properties.copyOf (original.noteOff.properties);
        note.noteOff.filterProperties = filters.copyOf (original.noteOff.filterProperties);
        notes.add (std::move (note));
    }

    destination.bucketBeats = source.bucketBeats;
    destination.buckets = source.buckets;
}

} // namespace lm

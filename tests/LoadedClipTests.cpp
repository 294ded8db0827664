#include <gtest/gtest.h>

#include "lm_midi/lm_midi.h"

#include <memory>
#include <set>
#include <vector>

namespace loaded_clip_tests
{

namespace
{

// Notes whose shared objects come in every arrangement a copy must keep apart:
// two notes sharing one filter object, properties objects that alternate from
// note to note (so that the object of the note before is not the one wanted),
// a note whose messages hold objects of their own, and a note without a filter.
struct SharingClip
{
    SharingClip()
    {
        clip.sequence.properties = std::make_shared<lm::MidiProperties>();
        clip.sequence.properties->lengthBeats = 8.0;

        auto otherProperties = std::make_shared<lm::MidiProperties>();
        otherProperties->lengthBeats = 3.0;
        auto shared = std::make_shared<lm::TrackFilterProperties>();
        shared->trackIndex = 4;

        const auto add = [this] (std::shared_ptr<lm::MidiProperties> properties,
                                 std::shared_ptr<lm::TrackFilterProperties> filter, int noteNumber, double start)
        {
            clip.sequence.notes.add (lm::Note (std::move (properties), std::move (filter), 1, noteNumber, 0.5f, start, start + 1.0));
        };

        add (clip.sequence.properties, shared, 60, 0.0);
        add (otherProperties, std::make_shared<lm::TrackFilterProperties>(), 61, 1.0);
        add (clip.sequence.properties, shared, 62, 2.0);
        add (otherProperties, std::make_shared<lm::TrackFilterProperties>(), 63, 3.0);

        lm::Note ownMessages (clip.sequence.properties, std::make_shared<lm::TrackFilterProperties>(), 2, 64, 0.5f, 4.0, 5.0);
        ownMessages.noteOn.filterProperties = std::make_shared<lm::TrackFilterProperties>();
        ownMessages.noteOff.properties = std::make_shared<lm::MidiProperties>();
        clip.sequence.notes.add (ownMessages);

        lm::Note withoutFilter (clip.sequence.properties, nullptr, 3, 65, 0.5f, 5.0, 6.0);
        withoutFilter.noteOn.filterProperties = nullptr;
        withoutFilter.noteOff.filterProperties = nullptr;
        clip.sequence.notes.add (withoutFilter);

        clip.run();
    }

    lm::IndexedNoteSequence clip;
};

// Every shared object of a clip, in the order the notes name them: the clip's
// properties, then per note its properties and filter and those of both
// messages.
std::vector<const void*> objectsOf (const lm::IndexedNoteSequence& clip)
{
    std::vector<const void*> objects { clip.sequence.properties.get() };

    for (const auto& note : clip.sequence.notes)
        for (const void* object : { (const void*) note.properties.get(), (const void*) note.filterProperties.get(),
                                    (const void*) note.noteOn.properties.get(), (const void*) note.noteOn.filterProperties.get(),
                                    (const void*) note.noteOff.properties.get(), (const void*) note.noteOff.filterProperties.get() })
            objects.push_back (object);

    return objects;
}

// Which places name the same object as an earlier place (its index), or -1.
std::vector<int> sharingOf (const std::vector<const void*>& objects)
{
    std::vector<int> firstPlace;

    for (size_t i = 0; i < objects.size(); ++i)
    {
        int earlier = -1;

        for (size_t j = 0; j < i && earlier < 0; ++j)
            if (objects[j] == objects[i])
                earlier = (int) j;

        firstPlace.push_back (earlier);
    }

    return firstPlace;
}

void expectSameContent (const lm::IndexedNoteSequence& copy, const lm::IndexedNoteSequence& source)
{
    ASSERT_EQ (copy.sequence.notes.size(), source.sequence.notes.size());
    EXPECT_EQ (copy.sequence.properties->lengthBeats, source.sequence.properties->lengthBeats);
    EXPECT_EQ (copy.bucketBeats, source.bucketBeats);
    EXPECT_EQ (copy.mergeIndices (0, 1000), source.mergeIndices (0, 1000)) << "the index came along";

    for (int i = 0; i < source.sequence.notes.size(); ++i)
    {
        const auto& a = copy.sequence.notes.getReference (i);
        const auto& b = source.sequence.notes.getReference (i);
        EXPECT_EQ (a.noteNumber, b.noteNumber) << i;
        EXPECT_EQ (a.startBeats, b.startBeats) << i;
        EXPECT_EQ (a.properties->lengthBeats, b.properties->lengthBeats) << i;

        if (b.filterProperties != nullptr)
        {
            EXPECT_EQ (a.filterProperties->trackIndex, b.filterProperties->trackIndex) << i;
        }
    }
}

} // namespace

TEST (LoadedClip, the_message_threads_copy_shares_no_object_with_the_audio_threads_clip_and_both_keep_the_sources_sharing)
{
    const SharingClip source;
    lm::IndexedNoteSequence messageThreadCopy;
    const lm::LoadedClip loaded (source.clip, messageThreadCopy);

    const auto sourceObjects = objectsOf (source.clip);
    const auto clipObjects = objectsOf (loaded.clip);
    const auto copyObjects = objectsOf (messageThreadCopy);

    // What the audio thread writes (filter flags) never reaches the source or
    // the message thread's copy, and the other way round.
    const std::set<const void*> fromSource (sourceObjects.begin(), sourceObjects.end());
    const std::set<const void*> inCopy (copyObjects.begin(), copyObjects.end());

    for (const auto* object : clipObjects)
    {
        ASSERT_NE (object, nullptr) << "a note without a filter gets one of its own";
        EXPECT_EQ (fromSource.count (object), 0u);
        EXPECT_EQ (inCopy.count (object), 0u);
    }

    for (const auto* object : copyObjects)
    {
        ASSERT_NE (object, nullptr);
        EXPECT_EQ (fromSource.count (object), 0u);
    }

    // Places that shared an object in the source share one in each copy, and
    // places that did not, do not (a missing filter aside: each gets its own).
    auto expected = sharingOf (sourceObjects);

    for (size_t i = 0; i < sourceObjects.size(); ++i)
        if (sourceObjects[i] == nullptr)
            expected[i] = -1;

    EXPECT_EQ (sharingOf (clipObjects), expected);
    EXPECT_EQ (sharingOf (copyObjects), expected);

    expectSameContent (loaded.clip, source.clip);
    expectSameContent (messageThreadCopy, source.clip);
    EXPECT_EQ (loaded.getNumNotes(), source.clip.sequence.notes.size());
}

TEST (LoadedClip, a_second_load_into_the_same_copy_replaces_its_notes_and_does_not_append)
{
    const SharingClip source;
    lm::IndexedNoteSequence messageThreadCopy;
    const lm::LoadedClip first (source.clip, messageThreadCopy);
    const lm::LoadedClip second (source.clip, messageThreadCopy);

    expectSameContent (messageThreadCopy, source.clip);
    EXPECT_NE (objectsOf (messageThreadCopy)[0], objectsOf (second.clip)[0]);
}

} // namespace loaded_clip_tests

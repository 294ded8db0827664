#include "NoteSequence.h"

#include "MessageSequenceBuilder.h"
#include "NoteOffPairing.h"

namespace lm
{

NoteSequence::NoteSequence() = default;

NoteSequence::NoteSequence (const NoteSequence& other)
    : Midi(),
      notes (other.notes)
{
    properties = std::make_shared<MidiProperties> (*other.properties);
}

NoteSequence& NoteSequence::operator= (const NoteSequence& other)
{
    properties = other.properties;
    notes = other.notes;
    return *this;
}

NoteSequence::~NoteSequence() = default;

juce::MidiMessageSequence NoteSequence::midi() const
{
    MessageSequenceBuilder builder;
    builder.reserve ((size_t) notes.size() * 2);

    for (const auto& note : notes)
    {
        builder.add (note.noteOn.message);
        builder.add (note.noteOff.message);
    }

    auto result = builder.build();
    NoteOffPairing::pair (result);
    return result;
}

bool NoteSequence::isEmpty()
{
    return notes.isEmpty();
}

void NoteSequence::clear()
{
    notes.clear();
    resetProperties();
}

void NoteSequence::clearForRefill()
{
    notes.clearQuick();
    resetProperties();
}

void NoteSequence::resetProperties()
{
    auto& p = *properties;
    p.fileTicksPerQuarterNote = 1024;
    p.ticksPerQuarterNote = 1024;
    p.tempo = 80.0;
    p.timeScale = 1.0;
    p.tracks.clear();
    p.lengthBeats = 0.0;
}

void NoteSequence::addNotes (const juce::Array<Note>& newNotes, double length)
{
    if (&newNotes == &notes)
    {
        // Appending a sequence to itself must not read from storage it is growing.
        const auto copies = newNotes;
        notes.addArray (copies);
    }
    else
    {
        notes.addArray (newNotes);
    }

    setLengthAfterAdding (length);
}

void NoteSequence::setLengthAfterAdding (double length)
{
    if (length > 0.0)
    {
        properties->lengthBeats = length;
        return;
    }

    // The stamp of midi()'s last event, without making it: a file of many
    // tracks adds notes once a track, and rendering every note so far each
    // time cost time quadratic in the tracks.
    if (notes.isEmpty())
    {
        properties->lengthBeats = 0.0;
        return;
    }

    auto lastStamp = notes.getReference (0).noteOn.message.getTimeStamp();

    for (const auto& note : notes)
        lastStamp = juce::jmax (lastStamp, note.noteOn.message.getTimeStamp(), note.noteOff.message.getTimeStamp());

    properties->lengthBeats = std::trunc (lastStamp) / (double) properties->ticksPerQuarterNote;
}

void NoteSequence::appendNotes (NoteSequence& source, double offset, double spacing, int count)
{
    for (int i = 0; i < count; ++i)
    {
        NoteSequence copy (source);
        copy.shiftNotesBy (offset + i * spacing);

        // The copy is this step's own: its notes move over rather than being
        // copied a second time.
        notes.ensureStorageAllocated (notes.size() + copy.notes.size());

        for (auto& note : copy.notes)
        {
            note.applyNoteNumber();
            notes.add (std::move (note));
        }

        setLengthAfterAdding (offset + count * spacing);
    }
}

NoteSequence NoteSequence::glueChordNotes (double length)
{
    NoteSequence result;
    result.properties = std::make_shared<MidiProperties> (*properties);

    for (auto& note : notes)
    {
        if (note.startBeats != 0.0)
            continue;

        note.setPosition (note.startBeats, length);
        result.notes.add (note);
    }

    return result;
}

void NoteSequence::shiftNotesBy (double beats)
{
    for (auto& note : notes)
        note.setPosition (note.startBeats + beats, note.endBeats + beats);
}

void NoteSequence::filterMidiTracks (NoteSequence& sequence, const FilterSwitches& trackSwitches)
{
    for (auto& note : sequence.notes)
        if (note.filterProperties != nullptr)
            note.setFiltered (! trackSwitches.isOn (note.filterProperties->trackIndex));
}

NoteSequence NoteSequence::filterNotes (NoteSequence sequence,
                                        const FilterSwitches& trackSwitches,
                                        const FilterSwitches& channelSwitches,
                                        int transpose)
{
    filterMidiTracks (sequence, trackSwitches);

    // The channel switch is chosen by the channel the messages go out on, so a
    // stored channel outside 1..16 still lands on one of the sixteen switches.
    for (auto& note : sequence.notes)
        note.setFiltered (note.isFiltered() || ! channelSwitches.isOn (note.sentChannel() - 1));

    for (auto& note : sequence.notes)
    {
        const auto transposed = note.noteNumber + transpose;
        const auto inRange = juce::isPositiveAndBelow (transposed, 128);

        note.setNoteNumber (inRange ? transposed : 0);
        note.setFiltered (note.isFiltered() || ! inRange);
    }

    NoteSequence result;
    result.properties = std::make_shared<MidiProperties> (*sequence.properties);

    for (const auto& note : sequence.notes)
        if (! note.isFiltered())
            result.notes.add (note);

    return result;
}

} // namespace lm


#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "FilterSwitches.h"
#include "Midi.h"
#include "Note.h"

namespace lm
{

// The notes of one clip, in the order they were added, with the clip's
// properties. Copy construction gives the copy its own properties; copy
// assignment makes both sequences share one properties object.
class NoteSequence : public Midi
{
public:
    NoteSequence();
    NoteSequence (const NoteSequence& other);
    NoteSequence& operator= (const NoteSequence& other);
    ~NoteSequence() override;

    juce::MidiMessageSequence midi() const override;
    bool isEmpty() override;

    // Removes the notes and resets the properties this sequence holds, leaving
    // the key tables and the signature lists alone.
    void clear();

    // The same, but the notes' storage stays allocated for notes about to be
    // added: refilling a sequence with a clip of similar size then costs no
    // large allocation and free.
    void clearForRefill();

    // Appends copies of the notes; a positive length becomes the clip length,
    // otherwise the clip ends at its last message.
    void addNotes (const juce::Array<Note>& newNotes, double length);

    // Appends count copies of source, the i-th shifted by offset + i * spacing.
    void appendNotes (NoteSequence& source, double offset, double spacing, int count);

    // Stretches the notes starting at beat 0 to the given length (in this
    // sequence too) and returns them as a new sequence.
    NoteSequence glueChordNotes (double length);

    void shiftNotesBy (double beats);

    // Sets the filter flags of the sequence's notes from their track's switch.
    static void filterMidiTracks (NoteSequence& sequence, const FilterSwitches& trackSwitches);

    // The notes that pass the track and channel filters, transposed. The flags of
    // the caller's notes change too, because copies share their filter objects.
    static NoteSequence filterNotes (NoteSequence sequence,
                                     const FilterSwitches& trackSwitches,
                                     const FilterSwitches& channelSwitches,
                                     int transpose);

    juce::Array<Note> notes;

private:
    void resetProperties();

    // The length addNotes gives the clip after adding its notes.
    void setLengthAfterAdding (double length);

    JUCE_LEAK_DETECTOR (NoteSequence)
};

} // namespace lm

/*
 * Keeps one MIDI file's text form, parsed file and imported notes in step. loadMidiFile parses the
 * text into midiFile, getEditMidi imports notes from midiFile on demand, and importNotes records
 * the path, text and count it imported from. When that import gave no notes, getEditMidi skips
 * importing again until one of those three changes or loadMidiFile replaces the file.
 */
#include "../../lm_midi.h"

namespace lm
{

SingleMidiState::SingleMidiState()
{
    toDefault();
}

void SingleMidiState::toDefault()
{
    tempMidiFile = juce::File();
    midiPath = {};
    midiBinaryDataString = {};
    midiBinaryDataSize = 0;
    midiFile.clear();

    notes.sequence.clear();
    notes.bucketBeats = 0.125;
    notes.buckets.clear();

    lastImportWasEmpty = false;
}

void SingleMidiState::reloadSourceNotes()
{
    importNotes();
}

void SingleMidiState::loadMidiFile()
{
    if (midiBinaryDataString.isEmpty() || midiBinaryDataSize <= 0)
        return;

    // A parsed file with events past time 0 is kept; one whose events all lie at 0 is parsed
    // again.
    if (midiFile.getNumTracks() > 0 && midiFile.getLastTimestamp() != 0.0)
        return;

    midiFile = MidiFunctions::midiFileFromBinaryDataString (midiBinaryDataString, midiBinaryDataSize);

    // The notes came from the file that was just replaced.
    lastImportWasEmpty = false;
}

IndexedNoteSequence* SingleMidiState::getEditMidi()
{
    if (! notes.sequence.notes.isEmpty())
        return &notes;

    if (midiBinaryDataString.isEmpty() || midiBinaryDataSize <= 0)
        return &notes;

    if (! isKnownToHoldNoNotes())
        importNotes();

    return &notes;
}

void SingleMidiState::importNotes()
{
    notes.fromMidiFile (midiFile);

    // The inputs are recorded on every import, but only read while lastImportWasEmpty holds.
    lastImportWasEmpty = notes.sequence.notes.isEmpty();
    emptyImportPath = midiPath;
    emptyImportText = midiBinaryDataString;
    emptyImportSize = midiBinaryDataSize;
}

bool SingleMidiState::isKnownToHoldNoNotes() const
{
    // Equal texts usually share one buffer, so this compares pointers only.
    return lastImportWasEmpty
        && emptyImportSize == midiBinaryDataSize
        && emptyImportPath == midiPath
        && emptyImportText == midiBinaryDataString;
}

} // namespace lm

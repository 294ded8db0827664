#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "../../model/IndexedNoteSequence.h"

namespace lm
{

// One loaded MIDI file as the pads use it: its path, its MIDI-as-text form and
// byte count, the parsed file and its notes. Always held by std::shared_ptr:
// the pad bank's cache and every pad loaded from the same path share one.
// Message-thread only; players never read a state, only copies of a pad's MIDI.
class SingleMidiState
{
public:
    SingleMidiState();

    // Empties the state; the tag stays.
    void toDefault();

    // notes := the notes of a copy of midiFile.
    void reloadSourceNotes();

    // Rebuilds midiFile from the text form, unless the text is empty, the
    // count is not positive or midiFile already holds events.
    void loadMidiFile();

    // The notes, imported from midiFile first when there are none and the text
    // form is set. Content found to hold no notes is not imported again until
    // the path, text or count change.
    IndexedNoteSequence* getEditMidi();

    juce::String midiPath;
    juce::String midiBinaryDataString;
    int midiBinaryDataSize = 0;
    juce::MidiFile midiFile;
    IndexedNoteSequence notes;
    juce::File tempMidiFile;
    juce::String tagName { "State" };

private:
    void importNotes();
    bool isKnownToHoldNoNotes() const;

    // What the last import that gave no notes was made from. Pads ask for their
    // notes every 100 ms; a file without notes (a tempo map, an unparsable
    // text) must not be parsed again on each of those ticks.
    bool lastImportWasEmpty = false;
    juce::String emptyImportPath;
    juce::String emptyImportText;
    int emptyImportSize = 0;

    JUCE_LEAK_DETECTOR (SingleMidiState)
};

} // namespace lm

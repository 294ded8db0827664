#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include "Midi.h"

namespace lm
{

// Moves MIDI between the bytes of Standard MIDI Files, juce::MidiFile objects,
// temporary MIDI files and the MIDI-as-text form that the saved state carries.
//
// The MIDI-as-text form of a file of n bytes is the bytes as unsigned decimal
// numbers separated by single spaces, followed by " 0 0"; the byte count n is
// kept apart from the text.
//
// Temporary files go to the folder the caller gives (the plug-in gives its
// deliverable's temporary folder, which every instance shares); a missing
// folder is created. A writer never overwrites a file: it claims a free name
// exclusively, so instances racing for one name get "name.mid", "name(2).mid"
// and so on. Every writer returns an empty juce::File() when it could not write
// the whole file (no folder given, folder not creatable or not writable, write
// failed); no partial file is then left behind. Callers must check for that
// before using the file.
//
// Stateless and reentrant; nothing here takes a lock or starts a thread.
namespace MidiFunctions
{
    // The file these bytes hold, parsed with matching note-offs, or a file
    // without tracks when they are no MIDI file (a file cut short keeps the
    // tracks before the cut). Nothing here reads a disk: the engine reads the
    // file whole, within its size limit (MidiFileReader), and hands the bytes
    // over.
    juce::MidiFile midiFileFromBytes (const void* data, size_t size);

    // Writes the file as type 1 under the caller's name (made legal, ".mid"
    // appended, numbered when taken). Returns juce::File() on failure.
    juce::File midiToTempFile (const juce::File& folder, juce::String name, const juce::MidiFile& file);

    // Writes one track holding the sequence's notes and meta events; every
    // other event is dropped. Stamps are multiplied by timeScale and rounded
    // to whole ticks. A channel of 1 to 16 moves all notes to that channel;
    // any other value keeps theirs. Returns juce::File() on failure.
    juce::File midiToTempFile (const juce::File& folder, juce::String name, juce::MidiMessageSequence sequence,
                               short ticksPerQuarterNote, double timeScale, int channel);

    // Writes the clip's rendering at its own resolution and time scale.
    // Returns juce::File() on failure or for a null clip.
    juce::File midiToTempFile (const juce::File& folder, juce::String name, lm::Midi* clip);

    // The same, and `written` receives the file as reading the written file
    // back would give it, parsed from the bytes in memory instead; an empty
    // juce::MidiFile when nothing was written.
    juce::File midiToTempFile (const juce::File& folder, juce::String name, lm::Midi* clip, juce::MidiFile& written);

    // What that writer would write, kept in memory: `bytes` receives the
    // file's bytes and `written` the file parsed from them. False, with both
    // emptied, for a null clip or a file that cannot be serialised.
    bool clipToMidiBytes (lm::Midi* clip, juce::MemoryBlock& bytes, juce::MidiFile& written);

    // Writes bytes that clipToMidiBytes made as a temporary file, named as
    // midiToTempFile names its files. Returns juce::File() on failure.
    juce::File midiBytesToTempFile (const juce::File& folder, juce::String name, const juce::MemoryBlock& bytes);

    // The MIDI-as-text form of the file as written in type 1; size receives
    // the byte count. Returns an empty text and leaves size alone when the
    // file cannot be serialised.
    juce::String binaryDataStringFromMidiFile (const juce::MidiFile& file, int& size);

    // Rebuilds a file from its MIDI-as-text form. The size comes from stored
    // state and is not trusted: a size of 0 or less, or one larger than the
    // number of tokens in the text, gives an empty juce::MidiFile. The text is
    // read byte by byte and never decoded, so any bytes, also ones that are
    // not UTF-8, only read as characters that are not digits.
    juce::MidiFile midiFileFromBinaryDataString (juce::String text, int size);
}

} // namespace lm

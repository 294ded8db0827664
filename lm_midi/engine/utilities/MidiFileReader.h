#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include "WholeFileReader.h"

namespace lm
{

// Every MIDI file the plug-in reads from disk comes through here: a file
// dropped on a pad or chosen in the browser, a capture or a temporary file
// read back, a pad's rhythm file. The file is read whole by WholeFileReader,
// up to WholeFileReader::maxMidiFileBytes, and the model parses the bytes
// (MidiFunctions::midiFileFromBytes), which touches no disk.
//
// A larger file is refused from the size its open descriptor tells, before
// anything is read or allocated for it; what is no regular file (a folder, a
// named pipe, a device, a looping link) is never read either. Such a file
// reads as one that is no MIDI file: a juce::MidiFile without tracks.
//
// Message thread; stateless.
class MidiFileReader
{
public:
    // The parsed file, or a file without tracks when the file is missing,
    // could not be read, is refused or holds no MIDI. `outcome`, when given,
    // receives what reading the file gave.
    static juce::MidiFile read (const juce::File& file, WholeFileReader::Outcome* outcome = nullptr);
};

} // namespace lm

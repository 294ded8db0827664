#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace testing_support
{

// A scratch folder of this test process. The test main points XDG_CACHE_HOME,
// XDG_CONFIG_HOME, XDG_DATA_HOME, HOME and TMPDIR below it before any test runs,
// so no test touches the real home or the shared /tmp.
juce::File scratchFolder();

// A fresh, empty sub-folder of the scratch folder.
juce::File freshFolder (const juce::String& name);

// The shared corpus of real MIDI files, read in place.
juce::File corpusFolder();

// The bytes of a MIDI file as JUCE writes it (format 1).
juce::MemoryBlock bytesOf (const juce::MidiFile& file);

// Builds a format-1 file at the given ticks per quarter note with one track per sequence.
juce::MidiFile makeMidiFile (int ticksPerQuarterNote, std::initializer_list<juce::MidiMessageSequence> tracks);

// Parses bytes the way the product does (juce::MidiFile::readFrom with matched note-offs).
juce::MidiFile parseMidi (const void* data, size_t size);

} // namespace testing_support

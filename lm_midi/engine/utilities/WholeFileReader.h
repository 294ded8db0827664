#pragma once

#include <juce_core/juce_core.h>

#include "FileIdentity.h"

namespace lm
{

// Reads a file that other instances replace whole (WholeFileWriter) while it
// is read. juce::File::loadFileAsData opens the file but takes its length
// from the name again as it reads: when a rename puts another version in
// place meanwhile, it stops at that version's length, so a read can be cut
// short although no file on disk ever was. This reads the one file it opened,
// to its end.
//
// Callers must tell a file that is not there from one that is there but
// could not be read this time: the settings file is merged into at every
// save, and one taken for empty would be written over with less than it holds.
//
// Every file read whole comes from the user's folders (settings, presets,
// binding presets) or from anywhere (MIDI files dropped onto pads), where
// anything may stand, also a file of many gigabytes (a sparse one takes no
// disk at all). Reading one into memory would fail to allocate inside a
// host's call, which ends the host or its loading of the plug-in; one that
// fits would hold the message thread for as long as it reads. So each read is given the most bytes a file of its kind may hold,
// and a larger file, as its open descriptor tells, is refused before
// anything is allocated for it. The plug-in writes no file of a kind larger
// than its limit, so that every file it writes reads back.
class WholeFileReader
{
public:
    // The limits, far above what the plug-in writes. The settings with their
    // favourite folders take a few kilobytes, a binding preset's 120 slots
    // less. A preset holds every pad's MIDI file and slice as text, about
    // three and a half bytes for each byte of the pads' files: 128 pads
    // holding files of 20 KB make 8.4 MiB (StateBenchmark), and its limit
    // leaves room for pads of files thirty times that.
    static constexpr juce::int64 maxSettingsBytes = (juce::int64) 4 << 20;
    static constexpr juce::int64 maxBindingPresetBytes = (juce::int64) 4 << 20;
    static constexpr juce::int64 maxPresetBytes = (juce::int64) 256 << 20;

    // A MIDI file loaded onto a pad. Real files are small: the largest of the
    // corpus of real files takes 86 KB, a long song of many tracks rarely a
    // megabyte, hours of a live recording with its pedal a few. Loading one
    // holds the message thread and memory in step with its size: a file of
    // dense notes costs about 0.4 s and 65 MiB a megabyte, so one at this
    // limit (1.4 million notes) holds the window some 3.5 s and takes half a
    // gibibyte. The limit stays near what real files need rather than near
    // what memory allows. A pad keeps its file as text in the state, about
    // 28 MiB for a file at the limit, so a preset (maxPresetBytes) still
    // holds nine such pads. A capture larger than the limit is not kept
    // (GrabMidi), so every MIDI file the plug-in writes for itself reads back.
    static constexpr juce::int64 maxMidiFileBytes = (juce::int64) 8 << 20;

    enum class Outcome
    {
        read,      // all of the file
        missing,   // nothing at the path (also a link to nothing)
        notAFile,  // a folder, named pipe, socket, device or looping link: never read
        failed,    // a file that could not be read whole this time: no permission,
                   // no descriptor free, an I/O error, or a size that changed while
                   // it was read (written in place meanwhile)
        tooLarge   // a file larger than the limit it was read with: never read
    };

    // Replaces `bytes` with all of the file; leaves `bytes` empty on any
    // other outcome. What is no regular file is never opened where that can
    // be seen beforehand (opening a device can act on it; a named pipe would
    // wait for a writer), and never read. When the file is read and
    // `identity` is given, it gets the identity of the version that was read.
    // A file larger than `maxBytes` is tooLarge, never read.
    static Outcome readWhole (const juce::File& file, juce::MemoryBlock& bytes, juce::int64 maxBytes,
                              FileIdentity* identity = nullptr);

    // Whether readWhole read the file.
    static bool read (const juce::File& file, juce::MemoryBlock& bytes, juce::int64 maxBytes);
};

} // namespace lm

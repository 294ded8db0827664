#pragma once

#include <juce_core/juce_core.h>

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
class WholeFileReader
{
public:
    enum class Outcome
    {
        read,      // all of the file
        missing,   // nothing at the path (also a link to nothing)
        notAFile,  // a folder, named pipe, socket, device or looping link: never read
        failed     // a file that could not be read whole this time: no permission,
                   // no descriptor free, an I/O error, or a size that changed while
                   // it was read (written in place meanwhile)
    };

    // Replaces `bytes` with all of the file; leaves `bytes` empty on any
    // other outcome. What is no regular file is never opened where that can
    // be seen beforehand (opening a device can act on it; a named pipe would
    // wait for a writer), and never read.
    static Outcome readWhole (const juce::File& file, juce::MemoryBlock& bytes);

    // Whether readWhole read the file.
    static bool read (const juce::File& file, juce::MemoryBlock& bytes);
};

} // namespace lm

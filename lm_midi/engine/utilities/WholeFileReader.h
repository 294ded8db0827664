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
class WholeFileReader
{
public:
    // Replaces `bytes` with all of the file. False, leaving `bytes` empty,
    // when it is no regular file (a folder, a named pipe), cannot be opened
    // or read, or when what was read is not the size the open file has (it
    // was written in place meanwhile).
    static bool read (const juce::File& file, juce::MemoryBlock& bytes);
};

} // namespace lm

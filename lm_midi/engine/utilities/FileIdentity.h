#pragma once

#include <juce_core/juce_core.h>

#include <optional>

struct stat;

namespace lm
{

// Which version of a file stands at a path, told without reading it: the
// device and inode of the file at the end of the path's chain of links, its
// size and its modification time to the nanosecond. A version renamed into
// place whole (WholeFileWriter) is another inode; a file written in place
// changes its size or its time. So a copy of the settings that cannot read
// the file now can still tell whether the file is the one it last read or
// wrote, and only then stand in for it. JUCE tells no inode: this asks POSIX.
class FileIdentity
{
public:
    // The file the path leads to now; none when nothing is there or the path
    // cannot be looked at (a folder on the way that cannot be searched).
    static std::optional<FileIdentity> at (const juce::File& file);

    // The file described by a status taken from it (fstat of a descriptor
    // that read or wrote it, so that it is exactly that version).
    static FileIdentity of (const struct stat& status) noexcept;

    bool operator== (const FileIdentity& other) const noexcept;
    bool operator!= (const FileIdentity& other) const noexcept { return ! operator== (other); }

private:
    juce::uint64 device = 0;
    juce::uint64 inode = 0;
    juce::int64 size = 0;
    juce::int64 seconds = 0;
    juce::int64 nanoseconds = 0;
};

} // namespace lm

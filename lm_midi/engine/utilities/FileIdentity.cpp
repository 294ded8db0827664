/*
 * Reads a file's device, inode, size and nanosecond modification time from POSIX stat so that two
 * readings compare equal only for the same file version.
 */
#include "../../lm_midi.h"

#include <sys/stat.h>

namespace lm
{

std::optional<FileIdentity> FileIdentity::at (const juce::File& file)
{
    struct stat status {};

    // stat follows links, and any failure gives no identity.
    if (::stat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return std::nullopt;

    return of (status);
}

FileIdentity FileIdentity::of (const struct stat& status) noexcept
{
    FileIdentity identity;
    identity.device = (juce::uint64) status.st_dev;
    identity.inode = (juce::uint64) status.st_ino;
    identity.size = (juce::int64) status.st_size;
    // st_mtim carries whole seconds and nanoseconds separately.
    identity.seconds = (juce::int64) status.st_mtim.tv_sec;
    identity.nanoseconds = (juce::int64) status.st_mtim.tv_nsec;
    return identity;
}

bool FileIdentity::operator== (const FileIdentity& other) const noexcept
{
    return device == other.device && inode == other.inode && size == other.size
           && seconds == other.seconds && nanoseconds == other.nanoseconds;
}

} // namespace lm

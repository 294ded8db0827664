#include "../../lm_midi.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lm
{

namespace whole_file_reader
{
    // Why a path could not be looked at or opened.
    WholeFileReader::Outcome outcomeOf (int error)
    {
        switch (error)
        {
            case ENOENT:
            case ENOTDIR: return WholeFileReader::Outcome::missing;
            // A looping link; a socket, which cannot be opened.
            case ELOOP:
            case ENXIO:   return WholeFileReader::Outcome::notAFile;
            default:      return WholeFileReader::Outcome::failed;
        }
    }

    // Appends the rest of the open file, up to `limit` bytes. False at a
    // read error, and when the file holds more than that.
    bool readToEnd (int fd, juce::MemoryOutputStream& out, juce::int64 limit)
    {
        char buffer[16384];

        for (;;)
        {
            const auto count = ::read (fd, buffer, sizeof (buffer));

            if (count < 0 && errno == EINTR)
                continue;

            if (count <= 0)
                return count == 0;

            if ((juce::int64) out.getDataSize() + count > limit)
                return false;

            out.write (buffer, (size_t) count);
        }
    }
} // namespace whole_file_reader

WholeFileReader::Outcome WholeFileReader::readWhole (const juce::File& file, juce::MemoryBlock& bytes, juce::int64 maxBytes,
                                                     FileIdentity* identity)
{
    bytes.reset();
    const auto path = file.getFullPathName();
    struct stat status {};

    if (::stat (path.toRawUTF8(), &status) != 0)
        return whole_file_reader::outcomeOf (errno);

    if (! S_ISREG (status.st_mode))
        return Outcome::notAFile;

    // Without waiting, and never taking a terminal as this process's own: a
    // named pipe or device put in place since the look above would block the
    // open until something writes to it. It is then no regular file, and refused.
    const auto fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (fd < 0)
        return whole_file_reader::outcomeOf (errno);

    auto outcome = Outcome::read;

    if (::fstat (fd, &status) != 0)
    {
        outcome = Outcome::failed;
    }
    else if (! S_ISREG (status.st_mode))
    {
        outcome = Outcome::notAFile;
    }
    else if ((juce::int64) status.st_size > maxBytes)
    {
        // Told by the descriptor that would be read: nothing is allocated.
        outcome = Outcome::tooLarge;
    }
    else
    {
        {
            juce::MemoryOutputStream out (bytes, false);
            out.preallocate ((size_t) status.st_size);

            // A file that grows while it is read is read no further than the
            // limit: it is being written, and fails below.
            if (! whole_file_reader::readToEnd (fd, out, maxBytes))
                outcome = Outcome::failed;
        }

        // Written in place meanwhile: what was read is no version of the file.
        if (outcome == Outcome::read
            && (::fstat (fd, &status) != 0 || (juce::uint64) status.st_size != (juce::uint64) bytes.getSize()))
            outcome = Outcome::failed;

        if (outcome == Outcome::read && identity != nullptr)
            *identity = FileIdentity::of (status);
    }

    ::close (fd);

    if (outcome != Outcome::read)
        bytes.reset();

    return outcome;
}

bool WholeFileReader::read (const juce::File& file, juce::MemoryBlock& bytes, juce::int64 maxBytes)
{
    return readWhole (file, bytes, maxBytes) == Outcome::read;
}

} // namespace lm

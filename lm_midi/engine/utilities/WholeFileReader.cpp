#include "../../lm_midi.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lm
{

bool WholeFileReader::read (const juce::File& file, juce::MemoryBlock& bytes)
{
    bytes.reset();

    // Without waiting: a named pipe in place of the file would block the open
    // until something writes to it. It is then no regular file, and refused.
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return false;

    struct stat opened {};
    bool ok = ::fstat (fd, &opened) == 0 && S_ISREG (opened.st_mode);

    if (ok)
    {
        juce::MemoryOutputStream out (bytes, false);
        out.preallocate ((size_t) opened.st_size);
        char buffer[16384];

        for (;;)
        {
            const auto count = ::read (fd, buffer, sizeof (buffer));

            if (count < 0 && errno == EINTR)
                continue;

            if (count <= 0)
            {
                ok = count == 0;
                break;
            }

            out.write (buffer, (size_t) count);
        }
    }

    ok = ok && ::fstat (fd, &opened) == 0 && (juce::uint64) opened.st_size == (juce::uint64) bytes.getSize();
    ::close (fd);

    if (! ok)
        bytes.reset();

    return ok;
}

} // namespace lm

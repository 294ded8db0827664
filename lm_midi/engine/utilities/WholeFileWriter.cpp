#include "../../lm_midi.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lm
{

namespace whole_file
{
    // Every byte, from where the file stands (its start, for a file just
    // created), going on after a write that took only some of them. A write
    // that takes nothing more is a failure: the disk is full.
    bool writeAll (int fd, const char* data, size_t size)
    {
        while (size > 0)
        {
            const auto count = ::write (fd, data, size);

            if (count < 0 && errno == EINTR)
                continue;

            if (count <= 0)
                return false;

            data += count;
            size -= (size_t) count;
        }

        return true;
    }

    // Writes, checks and closes the temporary file; `written` is its status
    // once written. The replaced file keeps its permissions.
    bool fill (int fd, const juce::MemoryBlock& bytes, const struct stat* replaced, struct stat& written)
    {

        if (replaced != nullptr)
            ::fchmod (fd, replaced->st_mode & 0777);

        const auto ok = writeAll (fd, static_cast<const char*> (bytes.getData()), bytes.getSize())
                        && ::fstat (fd, &written) == 0
                        && (juce::uint64) written.st_size == (juce::uint64) bytes.getSize()
                        && ::fsync (fd) == 0;

        // A file system may report a failed write only when the file is closed.
        return ::close (fd) == 0 && ok;
    }

    // So that the rename lasts through a power cut too. The new file is in
    // place already: a failure here changes nothing.
    void syncFolder (const juce::File& folder)
    {
        const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (fd >= 0)
        {
            ::fsync (fd);
            ::close (fd);
        }
    }

    // The real place of a folder, links and ".." resolved by the kernel;
    // empty when it is missing.
    std::string realFolder (const std::string& folder)
    {
        auto* real = ::realpath (folder.empty() ? "/" : folder.c_str(), nullptr);

        if (real == nullptr)
            return {};

        std::string resolved (real);
        std::free (real);
        return resolved;
    }
} // namespace whole_file

juce::File WholeFileWriter::finalTargetOf (const juce::File& path)
{
    // As many links as the kernel follows in one path before it reports a loop.
    constexpr int maxLinks = 40;
    auto current = path.getFullPathName().toStdString();

    for (int links = 0; links <= maxLinks; ++links)
    {
        struct stat entry {};

        // Whatever is no link (also nothing at all) is what gets replaced.
        if (::lstat (current.c_str(), &entry) != 0 || ! S_ISLNK (entry.st_mode))
            return links == 0 ? path : juce::File (juce::String::fromUTF8 (current.c_str()));

        std::vector<char> text (PATH_MAX + 1);
        const auto length = ::readlink (current.c_str(), text.data(), text.size() - 1);

        if (length <= 0)
            return {};

        const std::string linked (text.data(), (size_t) length);

        // A relative link counts from the folder it is in. The folder part is
        // resolved by the kernel, not by name: "../x" from a folder reached
        // through a link is beside that link's target, not beside the link.
        const auto named = linked.front() == '/' ? linked : current.substr (0, current.rfind ('/')) + "/" + linked;
        const auto slash = named.rfind ('/');
        const auto folder = whole_file::realFolder (named.substr (0, slash));

        if (folder.empty())
            return {};

        current = (folder == "/" ? folder : folder + "/") + named.substr (slash + 1);
    }

    return {};
}

juce::File WholeFileWriter::uniqueTemporaryFileFor (const juce::File& target)
{
    static std::atomic<juce::uint32> writes { 0 };

    // A Random of its own: the shared one is not safe from several threads.
    const auto randomBits = (juce::uint32) juce::Random().nextInt();

    return target.getSiblingFile (target.getFileNameWithoutExtension()
                                  + "-saving-" + juce::String ((int) ::getpid())
                                  + "-" + juce::String (++writes)
                                  + "-" + juce::String::toHexString ((int) randomBits)
                                  + ".tmp");
}

namespace whole_file
{
    juce::File uniqueName (const juce::File& file, int)
    {
        return WholeFileWriter::uniqueTemporaryFileFor (file);
    }
} // namespace whole_file

bool WholeFileWriter::replace (const juce::File& target, const juce::MemoryBlock& bytes)
{
    return replace (target, bytes, whole_file::uniqueName);
}

bool WholeFileWriter::replace (const juce::File& target, const juce::MemoryBlock& bytes, FileIdentity& written)
{
    return replace (target, bytes, whole_file::uniqueName, &written);
}

bool WholeFileWriter::replace (const juce::File& target, const juce::MemoryBlock& bytes, const TemporaryNames& names,
                               FileIdentity* written)
{
    if (target.isDirectory() || ! target.getParentDirectory().createDirectory())
        return false;

    // Where a link leads; its folder is never created for it.
    const auto file = finalTargetOf (target);

    if (file == juce::File() || file.isDirectory())
        return false;

    struct stat replaced {};
    const auto replacesAFile = ::stat (file.getFullPathName().toRawUTF8(), &replaced) == 0;

    // A link to /dev/null says "keep nothing". Renamed over, as the superuser
    // can, the device would be gone for every program on the machine.
    if (replacesAFile && (S_ISCHR (replaced.st_mode) || S_ISBLK (replaced.st_mode)))
        return false;

    for (int attempt = 0; attempt < maxAttempts; ++attempt)
    {
        const auto temporary = names (file, attempt);
        const auto temporaryPath = temporary.getFullPathName().toStdString();

        // Never a file that exists: it may be another writer's, being written.
        const auto fd = ::open (temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

        if (fd < 0)
        {
            if (errno == EEXIST || errno == EINTR)
                continue;

            return false;
        }

        struct stat status {};

        if (! whole_file::fill (fd, bytes, replacesAFile ? &replaced : nullptr, status)
            || ::rename (temporaryPath.c_str(), file.getFullPathName().toRawUTF8()) != 0)
        {
            ::unlink (temporaryPath.c_str());
            return false;
        }

        // The rename moved this very file into place: its device, inode, size
        // and time are the ones its descriptor told once it was written.
        if (written != nullptr)
            *written = FileIdentity::of (status);

        whole_file::syncFolder (file.getParentDirectory());
        return true;
    }

    return false;
}

} // namespace lm

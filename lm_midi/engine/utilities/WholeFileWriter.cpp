#include "../../lm_midi.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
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

    // Creates the temporary file for a write to `file` under the first of the
    // names that no file has, and writes and checks the bytes in it; none when
    // any step fails, with nothing left behind. `status` is the file's once
    // written; it takes the permissions of `replaced` when given.
    juce::File writeTemporary (const juce::File& file, const juce::MemoryBlock& bytes, const WholeFileWriter::TemporaryNames& names,
                               const struct stat* replaced, struct stat& status)
    {
        for (int attempt = 0; attempt < WholeFileWriter::maxAttempts; ++attempt)
        {
            const auto temporary = names (file, attempt);
            const auto temporaryPath = temporary.getFullPathName().toStdString();

            // Never a file that exists: it may be another writer's, being written.
            const auto fd = ::open (temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

            if (fd < 0)
            {
                if (errno == EEXIST || errno == EINTR)
                    continue;

                return {};
            }

            if (fill (fd, bytes, replaced, status))
                return temporary;

            ::unlink (temporaryPath.c_str());
            return {};
        }

        return {};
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

    struct stat status {};
    const auto temporary = whole_file::writeTemporary (file, bytes, names, replacesAFile ? &replaced : nullptr, status);

    if (temporary == juce::File())
        return false;

    if (::rename (temporary.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0)
    {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        return false;
    }

    // The rename moved this very file into place: its device, inode, size
    // and time are the ones its descriptor told once it was written.
    if (written != nullptr)
        *written = FileIdentity::of (status);

    whole_file::syncFolder (file.getParentDirectory());
    return true;
}

WholeFileWriter::Placed WholeFileWriter::moveWithoutReplacing (const juce::File& from, const juce::File& to)
{
    const auto source = from.getFullPathName().toStdString();
    const auto destination = to.getFullPathName().toStdString();

    if (::renameat2 (AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0)
        return Placed::placed;

    if (errno == EEXIST)
        return Placed::taken;

    // Only a file system (or a kernel) that cannot rename that way gets the
    // link: any other failure would fail the link as well.
    if (errno != EINVAL && errno != ENOSYS)
        return Placed::failed;

    // Flags 0: a symbolic link is linked as itself, not what it leads to.
    if (::linkat (AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), 0) != 0)
        return errno == EEXIST ? Placed::taken : Placed::failed;

    if (::unlink (source.c_str()) == 0)
        return Placed::placed;

    // The entry stays where it was, under its old name only.
    ::unlink (destination.c_str());
    return Placed::failed;
}

bool WholeFileWriter::createNew (const juce::Array<juce::File>& names, const juce::MemoryBlock& bytes)
{
    if (names.isEmpty())
        return false;

    struct stat status {};
    const auto temporary = whole_file::writeTemporary (names.getFirst(), bytes, whole_file::uniqueName, nullptr, status);

    if (temporary == juce::File())
        return false;

    for (const auto& name : names)
    {
        const auto placed = moveWithoutReplacing (temporary, name);

        if (placed == Placed::placed)
        {
            whole_file::syncFolder (name.getParentDirectory());
            return true;
        }

        if (placed == Placed::failed)
            break;
    }

    ::unlink (temporary.getFullPathName().toRawUTF8());
    return false;
}

} // namespace lm

#include "../../lm_midi.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lm
{

std::function<int (int, int)> FileLock::lockOperation;
std::function<void (const juce::File&)> FileLock::beforeOpening;
std::function<void (const juce::File&)> FileLock::beforeLocking;

namespace file_lock
{
    // Tries an entry that changes under each of them gets, before it counts
    // as a place that something else keeps taking.
    constexpr int maxTries = 4;

    // Never through a link, never waiting (a named pipe would wait for a
    // writer), and nothing that becomes our terminal.
    constexpr auto openFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

    bool sameFile (const struct stat& a, const struct stat& b)
    {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }

    // What opening the lock file came to.
    enum class Opened { file, changed, placeTaken, failed };

    // A descriptor of the plain file at that path in `fd`, made when nothing
    // stands there; `error` tells why not when it failed. Nothing that is no
    // plain file at the look is opened; the file opened must be the one
    // looked at, else the entry changed meanwhile.
    Opened openLockFile (const juce::File& lockFile, int& fd, int& error)
    {
        const auto path = lockFile.getFullPathName().toStdString();
        struct stat seen {};

        if (::lstat (path.c_str(), &seen) != 0)
        {
            error = errno;

            if (error != ENOENT)
                return Opened::failed;

            if (FileLock::beforeOpening != nullptr)
                FileLock::beforeOpening (lockFile);

            // Made here, or whatever was put there meanwhile is looked at anew.
            fd = ::open (path.c_str(), O_RDWR | O_CREAT | O_EXCL | openFlags, 0644);
            error = errno;
            return fd >= 0 ? Opened::file : (error == EEXIST ? Opened::changed : Opened::failed);
        }

        if (! S_ISREG (seen.st_mode))
            return Opened::placeTaken;

        if (FileLock::beforeOpening != nullptr)
            FileLock::beforeOpening (lockFile);

        fd = ::open (path.c_str(), O_RDWR | openFlags);

        // A lock file that may only be read locks as well.
        if (fd < 0 && errno == EACCES)
            fd = ::open (path.c_str(), O_RDONLY | openFlags);

        if (fd < 0)
        {
            // Removed, or a link put there, since the look; else a file that
            // cannot be opened.
            error = errno;
            return error == ENOENT || error == ELOOP ? Opened::changed : Opened::placeTaken;
        }

        struct stat opened {};

        if (::fstat (fd, &opened) != 0 || ! S_ISREG (opened.st_mode) || ! sameFile (opened, seen))
        {
            ::close (fd);
            fd = -1;
            return Opened::changed;
        }

        return Opened::file;
    }

    // A descriptor of the folder itself, for its lock alone. Links on the way
    // are followed: all holders reach the one folder by the same path, and a
    // lock on it makes and changes nothing there. Nothing but a folder is
    // opened.
    int openFolder (const juce::File& folder)
    {
        return ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    }

    // A folder where no file can be made.
    bool refusesFiles (int error)
    {
        return error == EACCES || error == EPERM || error == EROFS;
    }

    // One try without waiting: 0 when taken, else the error (EWOULDBLOCK
    // while another holds it).
    int tryLock (int fd, int operation)
    {
        if (FileLock::lockOperation != nullptr)
            return FileLock::lockOperation (fd, operation | LOCK_NB);

        for (;;)
        {
            if (::flock (fd, operation | LOCK_NB) == 0)
                return 0;

            if (errno != EINTR)
                return errno;
        }
    }

    // Tries until the lock is taken (0), another kept it until
    // maxWaitMilliseconds after `start` (EWOULDBLOCK), or the file system
    // refuses it (its error).
    int lockWaiting (int fd, int operation, double start, int maxWaitMilliseconds, const FileLock::WhileWaiting& whileWaiting)
    {
        auto pause = 1;

        for (;;)
        {
            const auto result = tryLock (fd, operation);

            if (result != EWOULDBLOCK)
                return result;

            const auto waited = juce::Time::getMillisecondCounterHiRes() - start;
            const auto left = maxWaitMilliseconds - waited;

            if (left <= 0)
                return EWOULDBLOCK;

            if (whileWaiting != nullptr)
                whileWaiting (waited);

            // Short steps: the holder keeps it for milliseconds.
            juce::Thread::sleep (juce::jmax (1, juce::jmin (pause, (int) left)));
            pause = juce::jmin (pause * 2, 16);
        }
    }

    // Whether what a held lock is on still stands at its path: neither
    // removed (no name left to it) nor replaced there.
    bool stillAt (int fd, const juce::File& path, FileLock::Target target)
    {
        struct stat held {}, there {};
        const auto* name = path.getFullPathName().toRawUTF8();
        const auto looked = target == FileLock::Target::folder ? ::stat (name, &there) : ::lstat (name, &there);
        return ::fstat (fd, &held) == 0 && looked == 0 && held.st_nlink > 0 && sameFile (held, there);
    }
} // namespace file_lock

FileLock::FileLock (const juce::File& path, Mode mode, int maxWaitMilliseconds, const WhileWaiting& whileWaiting, Target target)
{
    const auto operation = mode == Mode::shared ? LOCK_SH : LOCK_EX;
    const auto start = juce::Time::getMillisecondCounterHiRes();

    for (int attempt = 0; attempt < file_lock::maxTries; ++attempt)
        if (lockOnce (path, operation, target, start, maxWaitMilliseconds, whileWaiting) != Outcome::changed)
            return;

    // Something keeps changing what stands there: it is not ours to lock.
    placeTaken = target == Target::lockFile;
}

FileLock::Outcome FileLock::lockOnce (const juce::File& path, int operation, Target target, double start,
                                      int maxWaitMilliseconds, const WhileWaiting& whileWaiting)
{
    int fd = -1;

    if (target == Target::folder)
    {
        fd = file_lock::openFolder (path);

        if (fd < 0)
            return Outcome::notOpened;
    }
    else
    {
        int error = 0;

        switch (file_lock::openLockFile (path, fd, error))
        {
            case file_lock::Opened::file:       break;
            case file_lock::Opened::changed:    return Outcome::changed;
            case file_lock::Opened::placeTaken: placeTaken = true; return Outcome::notOpened;
            case file_lock::Opened::failed:     refusedByFolder = file_lock::refusesFiles (error); return Outcome::notOpened;
        }

        if (beforeLocking != nullptr)
            beforeLocking (path);
    }

    const auto result = file_lock::lockWaiting (fd, operation, start, maxWaitMilliseconds, whileWaiting);

    if (result == 0 && file_lock::stillAt (fd, path, target))
    {
        descriptor = fd;
        return Outcome::held;
    }

    if (result == 0)
        ::flock (fd, LOCK_UN);

    ::close (fd);

    if (result == 0)
        return Outcome::changed;

    if (result == EWOULDBLOCK)
    {
        busy = true;
        return Outcome::busy;
    }

    refused = true;
    return Outcome::refused;
}

FileLock::~FileLock()
{
    release();
}

bool FileLock::tryToMakeExclusive()
{
    if (descriptor < 0)
        return false;

    const auto result = file_lock::tryLock (descriptor, LOCK_EX);

    if (result == 0)
        return true;

    refused = result != EWOULDBLOCK;
    release();
    return false;
}

void FileLock::release()
{
    if (descriptor < 0)
        return;

    // Released here, also when a child forked meanwhile shares the descriptor.
    ::flock (descriptor, LOCK_UN);
    ::close (descriptor);
    descriptor = -1;
}

} // namespace lm

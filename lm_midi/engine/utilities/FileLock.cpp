#include "../../lm_midi.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lm
{

namespace file_lock
{
    // Whether anything stands at the path, a link itself included.
    bool standsAt (const std::string& path)
    {
        struct stat status {};
        return ::lstat (path.c_str(), &status) == 0;
    }

    // A descriptor of the lock file at that path, made when missing; -1 with
    // `error` set when none can be had, and `placeTaken` when that is for
    // something else standing there. Never through a link, and never
    // anything that is no file (a terminal there would not become ours).
    int openLockFile (const juce::File& lockFile, int& error, bool& placeTaken)
    {
        const auto path = lockFile.getFullPathName().toStdString();
        constexpr auto flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        auto fd = ::open (path.c_str(), O_RDWR | O_CREAT | flags, 0644);

        // A lock file that may only be read locks as well.
        if (fd < 0 && errno == EACCES)
        {
            fd = ::open (path.c_str(), O_RDONLY | flags);

            if (fd < 0)
                errno = EACCES;
        }

        if (fd < 0)
        {
            error = errno;
            placeTaken = standsAt (path);
            return -1;
        }

        struct stat status {};

        if (::fstat (fd, &status) != 0 || ! S_ISREG (status.st_mode))
        {
            ::close (fd);
            error = EINVAL;
            placeTaken = true;
            return -1;
        }

        return fd;
    }

    // A descriptor of the folder itself, for its lock alone. Links on the way
    // are followed: all holders reach the one folder by the same path, and a
    // lock on it makes and changes nothing there.
    int openFolder (const juce::File& folder, int& error)
    {
        const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);

        if (fd < 0)
            error = errno;

        return fd;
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
        for (;;)
        {
            if (::flock (fd, operation | LOCK_NB) == 0)
                return 0;

            if (errno != EINTR)
                return errno;
        }
    }
} // namespace file_lock

FileLock::FileLock (const juce::File& path, Mode mode, int maxWaitMilliseconds, const WhileWaiting& whileWaiting, Target target)
{
    int error = 0;
    const auto fd = target == Target::folder ? file_lock::openFolder (path, error)
                                             : file_lock::openLockFile (path, error, placeTaken);

    if (fd < 0)
    {
        refusedByFolder = target == Target::lockFile && ! placeTaken && file_lock::refusesFiles (error);
        return;
    }

    const auto operation = mode == Mode::shared ? LOCK_SH : LOCK_EX;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    auto pause = 1;

    for (;;)
    {
        const auto result = file_lock::tryLock (fd, operation);

        if (result == 0)
        {
            descriptor = fd;
            return;
        }

        if (result != EWOULDBLOCK)
            break;

        const auto waited = juce::Time::getMillisecondCounterHiRes() - start;
        const auto left = maxWaitMilliseconds - waited;

        if (left <= 0)
        {
            busy = true;
            break;
        }

        if (whileWaiting != nullptr)
            whileWaiting (waited);

        // Short steps: the holder keeps it for milliseconds.
        juce::Thread::sleep (juce::jmax (1, juce::jmin (pause, (int) left)));
        pause = juce::jmin (pause * 2, 16);
    }

    ::close (fd);
}

FileLock::~FileLock()
{
    release();
}

bool FileLock::tryToMakeExclusive()
{
    if (descriptor < 0)
        return false;

    if (file_lock::tryLock (descriptor, LOCK_EX) == 0)
        return true;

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

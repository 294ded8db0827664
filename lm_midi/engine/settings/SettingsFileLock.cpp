#include "../../lm_midi.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lm
{

std::function<void()> SettingsFileLock::onWaiting;

namespace settings_lock
{
    // A descriptor of the lock file at that path, made when missing; -1 with
    // `error` set when none can be had. Never through a link, and never
    // anything that is no file (a named pipe put there would make an open
    // for reading wait for a writer).
    int openLockFile (const juce::File& lockFile, int& error)
    {
        const auto path = lockFile.getFullPathName().toStdString();
        auto fd = ::open (path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);

        // A lock file that may only be read locks as well.
        if (fd < 0 && errno == EACCES)
        {
            fd = ::open (path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

            if (fd < 0)
                errno = EACCES;
        }

        if (fd < 0)
        {
            error = errno;
            return -1;
        }

        struct stat status {};

        if (::fstat (fd, &status) != 0 || ! S_ISREG (status.st_mode))
        {
            ::close (fd);
            error = EINVAL;
            return -1;
        }

        return fd;
    }

    // A folder where no file can be made.
    bool refusesFiles (int error)
    {
        return error == EACCES || error == EPERM || error == EROFS;
    }
} // namespace settings_lock

SettingsFileLock::SettingsFileLock (const juce::File& settingsFile, int maxWaitMilliseconds)
{
    // The first save of all makes the settings folder, as its write would.
    settingsFile.getParentDirectory().createDirectory();

    int error = 0;
    auto fd = settings_lock::openLockFile (lockFileFor (settingsFile), error);

    if (fd < 0 && settings_lock::refusesFiles (error) && settingsFile.isSymbolicLink())
    {
        const auto linked = WholeFileWriter::finalTargetOf (settingsFile);

        if (linked != juce::File())
            fd = settings_lock::openLockFile (lockFileFor (linked), error);
    }

    if (fd < 0)
        return;

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + maxWaitMilliseconds;
    auto pause = 1;
    auto waited = false;

    for (;;)
    {
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        {
            descriptor = fd;
            return;
        }

        if (errno == EINTR)
            continue;

        if (errno != EWOULDBLOCK)
            break;

        const auto left = deadline - juce::Time::getMillisecondCounterHiRes();

        if (left <= 0)
        {
            busy = true;
            break;
        }

        if (! waited && onWaiting != nullptr)
            onWaiting();

        waited = true;

        // Short steps: the holder's save takes milliseconds.
        juce::Thread::sleep (juce::jmax (1, juce::jmin (pause, (int) left)));
        pause = juce::jmin (pause * 2, 16);
    }

    ::close (fd);
}

SettingsFileLock::~SettingsFileLock()
{
    if (descriptor < 0)
        return;

    // Released here, also when a child forked meanwhile shares the descriptor.
    ::flock (descriptor, LOCK_UN);
    ::close (descriptor);
}

juce::File SettingsFileLock::lockFileFor (const juce::File& settingsFile)
{
    return settingsFile.getSiblingFile (settingsFile.getFileName() + ".lock");
}

} // namespace lm

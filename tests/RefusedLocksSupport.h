#pragma once

// File systems that refuse a lock (flock) rather than report it held: the
// tests stand in for them through FileLock's seam, in the process that sets
// it (a child process sets its own).
#include <lm_midi/lm_midi.h>

#include <cerrno>
#include <ostream>

#include <fcntl.h>
#include <sys/file.h>

namespace refused_locks_support
{

enum class Refusal
{
    // NFS, where flock is a lock of the server's: an exclusive lock needs a
    // descriptor open for writing (EBADF otherwise), so a folder, which opens
    // only for reading, cannot be locked exclusively.
    exclusiveOnReadOnlyDescriptor,
    // A server whose lock manager cannot be reached: every lock fails.
    noLockManager
};

inline void PrintTo (Refusal refusal, std::ostream* os)
{
    *os << (refusal == Refusal::noLockManager ? "no lock manager" : "exclusive on a read-only descriptor");
}

// While it lives, this process's FileLocks meet that refusal; every other
// lock is a real flock.
class ScopedRefusedLocks
{
public:
    explicit ScopedRefusedLocks (Refusal refusal)
    {
        lm::FileLock::lockOperation = [refusal] (int descriptor, int operation)
        {
            if (refusal == Refusal::noLockManager)
                return ENOLCK;

            if ((operation & LOCK_EX) != 0 && (::fcntl (descriptor, F_GETFL) & O_ACCMODE) == O_RDONLY)
                return EBADF;

            for (;;)
            {
                if (::flock (descriptor, operation) == 0)
                    return 0;

                if (errno != EINTR)
                    return errno;
            }
        };
    }

    ~ScopedRefusedLocks() { lm::FileLock::lockOperation = nullptr; }

    ScopedRefusedLocks (const ScopedRefusedLocks&) = delete;
    ScopedRefusedLocks& operator= (const ScopedRefusedLocks&) = delete;
};

} // namespace refused_locks_support

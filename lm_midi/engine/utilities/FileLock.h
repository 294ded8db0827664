#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace lm
{

// A lock that plug-in instances share across processes (a host that runs
// each plug-in in a process of its own, two hosts open at once): a lock
// (flock) on an empty file of our own, made when missing and left there.
// Shared, many hold it at once; exclusive, one alone. Every holder is its
// own open file, so two holders in one process keep each other out as two
// processes do, which the POSIX record lock behind JUCE's InterProcessLock
// does not; and JUCE keeps that one's file in /var/tmp, shared by every user
// and program. The kernel releases the lock when its holder ends, also in a
// crash, so no stale lock is ever left behind.
//
// The lock file is looked at before it is opened, and opened only when it
// is a plain file: nothing else that stands at its place is ever opened (a
// named pipe opened there would wake a reader waiting on it, a terminal
// could become ours). The open itself never follows a link (one put there
// would make the lock, or the file made for it, land wherever it leads) and
// never waits (a named pipe put there after the look would make an open for
// reading wait for a writer); the file opened must then be the one looked
// at, and a missing one is made only where nothing stands. A lock file that
// may only be read locks as well. Where none can be opened, no lock is held,
// and the caller decides what is safe without one: it may lock a folder
// instead.
//
// A lock counts only on the file that stands at the path once it is held:
// one removed or replaced between the open and the lock (another process
// cleaning up, a dotfile tool) keeps out no one who opens the path now, so
// the lock is let go and taken again on what stands there.
//
// A folder locks on a descriptor of the folder itself, reached as its path
// leads, links on the way followed: nothing is made or written there, and
// every holder that opens the same path meets at the same folder.
//
// A file system may refuse a lock outright rather than report it held by
// another: NFS refuses an exclusive lock on a descriptor open only for
// reading (as a folder is, and a lock file that may only be read), and every
// lock while its lock manager cannot be reached; some file systems have no
// locks at all. No wait helps there, and the caller is told so.
//
// Waits are bounded and short, on the message thread: the holders keep it
// for a save or a deletion.
class FileLock
{
public:
    enum class Mode { shared, exclusive };

    // What the lock is taken on: the lock file at the path, or the folder
    // the path names.
    enum class Target { lockFile, folder };

    // Called at each try of a wait that found the lock held by another (not
    // when the wait is over), with the milliseconds waited so far.
    using WhileWaiting = std::function<void (double waitedMilliseconds)>;

    // Opens the lock file, made when missing (its folder must be there), or
    // the folder, and takes the lock in that mode, waiting at most
    // maxWaitMilliseconds.
    FileLock (const juce::File& path, Mode mode, int maxWaitMilliseconds, const WhileWaiting& whileWaiting = nullptr,
              Target target = Target::lockFile);
    // Lets go of the lock.
    ~FileLock();

    // True while this holds the lock.
    bool isHeld() const noexcept { return descriptor >= 0; }

    // True when another holder kept the lock for the whole wait; false when
    // it was taken, refused, or when nothing could be opened to lock at all.
    bool wasBusy() const noexcept { return busy; }

    // True when the lock file or folder was opened but the file system
    // refused the lock itself (not another holder: no wait would help).
    bool wasRefused() const noexcept { return refused; }

    // True when no lock file could be opened because its folder lets no file
    // be made there (no permission, a read-only file system).
    bool wasRefusedByFolder() const noexcept { return refusedByFolder; }

    // True when no lock file could be opened because something else stands
    // at its place: a link (never followed), a folder, a named pipe, socket
    // or device, a file that cannot be opened, or an entry that kept
    // changing while it was looked at. It is left as it is.
    bool wasPlaceTaken() const noexcept { return placeTaken; }

    // Makes the shared lock this holds the exclusive one, at once, when no
    // other holds the lock now. False when another does, when the file
    // system refuses the exclusive lock, or when this holds none: this then
    // holds no lock at all (flock lets go of the shared lock before it asks
    // for the exclusive one, so another may come in between).
    bool tryToMakeExclusive();

    // Lets go of the lock now; the destructor then has nothing to do.
    void release();

    // Tests only: stands in for flock (a file system that refuses locks);
    // called with the descriptor and the operation, returns 0 or an errno
    // value. Null otherwise.
    static std::function<int (int descriptor, int operation)> lockOperation;

    // Tests only: called with the lock file's path after it was looked at
    // and before it is opened, and after it was opened and before it is
    // locked, so that a test can change what stands there, or run another
    // process's step, at that moment. Null otherwise.
    static std::function<void (const juce::File&)> beforeOpening;
    static std::function<void (const juce::File&)> beforeLocking;

private:
    // What one try of opening and locking came to.
    enum class Outcome { held, busy, refused, notOpened, changed };

    // Opens and locks once, within the wait that began at `start`.
    Outcome lockOnce (const juce::File& path, int operation, Target target, double start, int maxWaitMilliseconds,
                      const WhileWaiting& whileWaiting);

    int descriptor = -1;
    bool busy = false;
    bool refused = false;
    bool refusedByFolder = false;
    bool placeTaken = false;

    JUCE_DECLARE_NON_COPYABLE (FileLock)
};

} // namespace lm

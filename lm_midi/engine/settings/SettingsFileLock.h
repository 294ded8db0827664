#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

#include "../utilities/FileLock.h"

namespace lm
{

// Keeps other savers of the settings file out while one reads it, merges and
// renames its new version into place: without it, another process (a host
// that runs each plug-in in its own process, a second host) could rename its
// own version in between, and the later rename would drop that one's keys
// while both saves reported success.
//
// Every save takes two exclusive FileLocks, in this order: one on the
// settings folder itself, and one on an empty file of our own beside the
// settings path, its name with ".lock" appended, made when missing and left
// there. Every instance saves through the same path, so they meet at the
// same folder and the same lock file, and a link at the settings path keeps
// that file in the product's folder (never beside the user's own file).
// Where the settings folder allows no lock file to be made (a folder that
// cannot be written, with a link at the path into one that can), the lock
// file lies beside the file the link leads to instead.
//
// The folder's lock keeps every save out of every other, whatever stands at
// the lock file's place and however that changes meanwhile: a link there (a
// dotfile manager that links every file of a folder makes one), a folder, a
// named pipe, is never replaced, removed or followed, and a save that finds
// one there, or finds another entry than a save that holds the lock found,
// still waits for that save at the folder. The lock file's lock is what
// keeps saves out where the folder cannot be locked: file systems that lock
// over the network (NFS) refuse an exclusive lock on a descriptor open only
// for reading, and a folder opens only so. There only a change at the lock
// file's place while saves run may let one save meet another that locked
// what stood there before.
//
// A file system may refuse every lock (an NFS server whose lock manager
// cannot be reached, a file system without locks, or NFS with something else
// at the lock file's place): no wait would help there, and no holder can
// keep another out. Saves there go on without the lock, as they did before
// there was one (allowsWriting); only one that finds a lock held by another
// waits, and fails when that wait runs out.
//
// A save waits for the lock only a short while (waitMilliseconds), on the
// message thread: another holder keeps it for one read, merge and write of
// a few kilobytes with one flush to the disk, a few milliseconds, and a
// quarter of a second covers a slow disk many times over and still passes
// for a short stall. A save that cannot get it fails, its changes pending.
//
// The last save of an instance that closes has no later save to leave its
// changes to, so it waits longer (closingWaitMilliseconds): two seconds
// cover a holder's flush on a busy or slow disk, which can take a second,
// and still end the wait when the holder is stuck (stopped, hung) rather
// than hang the host's close with it. Only an instance with changes not yet
// saved waits, so a host closing many at once stalls only for those.
class SettingsFileLock
{
public:
    static constexpr int waitMilliseconds = 250;
    static constexpr int closingWaitMilliseconds = 2000;

    // Takes the lock for the settings file, waiting at most that long in all.
    explicit SettingsFileLock (const juce::File& settingsFile, int maxWaitMilliseconds = waitMilliseconds);

    // True while this holds a lock that keeps other saves out: the folder's,
    // the lock file's, or both, with neither held by another.
    bool isHeld() const noexcept;

    // True when another holder kept the folder's or the lock file's lock for
    // the whole wait.
    bool wasBusy() const noexcept;

    // True when no lock is held or kept by another because the file system
    // refused the locks that could be tried: no lock works here.
    bool wasRefused() const noexcept;

    // Whether a save may read and write now: while it holds the lock, or
    // where the file system refuses every lock, without one. False when
    // another holder kept the lock, or when nothing could be opened to lock
    // (no descriptor free, a folder that cannot be read and something else
    // at the lock file's place).
    bool allowsWriting() const noexcept { return isHeld() || wasRefused(); }

    // The lock file for a settings path (beside it).
    static juce::File lockFileFor (const juce::File& settingsFile);

    // Tests only: called once in a wait, when the lock was found held by
    // another, so that a test can tell a saver is waiting. Null otherwise.
    static std::function<void()> onWaiting;

    // Tests only: called at each try of a wait that found the lock held, with
    // the milliseconds waited so far, so that a test can let go of the lock
    // at a point of the wait. Null otherwise.
    static FileLock::WhileWaiting whileWaiting;

private:
    // The lock file beside that settings path.
    void lockFileBeside (const juce::File& settingsFile, int maxWaitMilliseconds, const FileLock::WhileWaiting& tell);

    // Taken in this order, and let go of in the other.
    std::optional<FileLock> folderLock;
    std::optional<FileLock> fileLock;

    JUCE_DECLARE_NON_COPYABLE (SettingsFileLock)
};

} // namespace lm

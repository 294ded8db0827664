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
// The lock is the exclusive FileLock on an empty file of our own beside the
// settings path, its name with ".lock" appended, made when missing and left
// there: every instance saves through the same path, so they meet at the
// same lock file, and a link at the settings path keeps it in the product's
// folder (never beside the user's own file). Where the settings folder
// allows no lock file to be made (a folder that cannot be written, with a
// link at the path into one that can), it lies beside the file the link
// leads to instead.
//
// Where something else stands at the lock file's place (a link, as a dotfile
// manager that links every file of a folder makes, a folder, a named pipe),
// it is never replaced, removed or followed: the lock is then the one on the
// folder itself, which every saver that finds the same thing there takes.
// Only a save that runs while that place changes (a link put there, or
// taken away) may meet one that decided the other way, once; afterwards
// every saver decides the same. A folder lock for every save would close
// that too, but a folder can be locked only for reading, which file systems
// that lock over the network refuse for an exclusive lock.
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

    // Takes the lock for the settings file, waiting at most that long.
    explicit SettingsFileLock (const juce::File& settingsFile, int maxWaitMilliseconds = waitMilliseconds);

    // True while this holds the lock.
    bool isHeld() const noexcept { return lock->isHeld(); }

    // True when another holder kept the lock for the whole wait; false when
    // it was taken, or when no lock file could be opened at all.
    bool wasBusy() const noexcept { return lock->wasBusy(); }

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
    // The lock file beside that settings path, or its folder where something
    // else stands at the lock file's place.
    void lockBeside (const juce::File& settingsFile, int maxWaitMilliseconds, const FileLock::WhileWaiting& tell);

    std::optional<FileLock> lock;

    JUCE_DECLARE_NON_COPYABLE (SettingsFileLock)
};

} // namespace lm

#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

#include "FileLock.h"

namespace lm
{

// Keeps the deliverable's temporary folder (capture takes, slice files, every
// temporary MIDI file) and deletes it with everything in it when the last
// plug-in instance that uses it goes, in this process or any other.
//
// Only ever reached through juce::SharedResourcePointer<AppTempFileDeleter>:
// every recorder and settings object of the deliverable holds one, so there
// is one a process while any instance there lives. Each holds a shared
// FileLock on a lock file beside the folder (not in it: the folder goes) for
// its whole life, so the lock is shared by every process that uses the
// folder (a host that runs each plug-in in its own process, two hosts). The
// last one of a process removes the folder only when it can make its lock
// the exclusive one at once, that is when no other process holds it. Under
// the exclusive lock it only renames the folder to a name of its own beside
// it ("<name>.deleting-<pid>-<random>"), which takes no time whatever the
// folder holds; it then lets go of the lock and deletes the renamed folder,
// which no one else uses, however long that takes. One starting meanwhile
// waits for the rename alone, and makes the folder anew. A crash leaves no
// lock behind (the kernel releases it), so a folder a crashed process used
// goes with the last instance of the others; and a renamed folder whose
// deletion a crash cut short is deleted by the next last instance.
//
// Where no lock file can be had (no lock file can be made beside the folder,
// a link or something else that is no file stands at its place), no process
// can hold the lock: none removes the folder, and this one uses it as it is.
// Where another kept the lock exclusive for the whole wait (a process stopped
// between taking it and renaming), that one may still rename the folder with
// whatever is in it: this process then works in a folder of its own beside
// it ("<name>.own-<pid>-<random>", ProductFolders::setOwnTemporaryFolder),
// which it keeps locked while it lives and deletes when it goes. A later
// last instance deletes such a folder only once its lock is free, that is
// once the process that made it crashed. The owner's lock counts only once
// it is held on the lock file that stands in that folder then (FileLock): a
// last instance that found the lock free in between, before it was taken,
// has taken the folder away, and the owner makes another. One removed from
// outside while its owner lives is never made anew without its lock either.
//
// Where the file system refuses the lock (an NFS server whose lock manager
// cannot be reached), nothing would tell a last instance that can lock it
// later that this process uses the shared folder: this process works in a
// folder of its own that no lock keeps ("<name>.unlocked-<pid>-<random>"),
// which no other process ever deletes and it deletes when it goes (a crash
// leaves it behind). The last instance removes the shared folder only when
// the file system lets its lock become the exclusive one; where it refuses
// that, the folder stays.
//
// It deletes the product's own folders only, never the system's temporary
// folder that other programs share, and never through a link. Message
// thread: built and released with the plug-in instances, never on the audio
// thread.
class AppTempFileDeleter
{
public:
    // How long one starting waits while another process renames the folder:
    // a rename takes microseconds, and two seconds cover a busy disk many
    // times over while still bounding the start of a plug-in instance when
    // something else keeps the lock.
    static constexpr int waitMilliseconds = 2000;

    AppTempFileDeleter();
    ~AppTempFileDeleter();

    // The lock file for a temporary folder (beside it, its name with ".lock"
    // appended).
    static juce::File lockFileFor (const juce::File& folder);

    // Tests only: called once when one starting finds the lock held
    // exclusive (another renames the folder); when the last holder holds it
    // exclusive, right before the rename of the folder itself; and when the
    // lock is released again, just before the renamed folder is deleted,
    // where a test stands for a slow deletion. Null otherwise.
    static std::function<void()> onWaiting;
    static std::function<void()> beforeSettingAside;
    static std::function<void()> beforeDeletingSetAside;

private:
    // Taken before the folder is made, so that a rename by another process
    // is over first.
    FileLock lock;

    // The shared folder as it was when the first holder joined: the one
    // whose files this guard keeps alive, even if the folder settings change
    // later.
    juce::File folder;

    // The folder of this process alone, and the lock inside it that tells
    // others it is still used (none where the file system refuses it); only
    // while the shared lock was kept from it or refused.
    juce::File ownFolder;
    std::unique_ptr<FileLock> ownFolderLock;

    // Makes a folder of this process's own and has the process write there;
    // one kept by its owner lock where the file system locks at all.
    void useOwnFolder (bool lockable);
    bool makeOwnFolder (bool lockable);
    juce::File renewOwnFolder (bool lockable);
    void deleteOwnFolder();
    void deleteSharedFolder();

    JUCE_DECLARE_NON_COPYABLE (AppTempFileDeleter)
};

} // namespace lm

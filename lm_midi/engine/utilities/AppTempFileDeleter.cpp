#include "AppTempFileDeleter.h"

#include "ProductFolders.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace lm
{

std::function<void()> AppTempFileDeleter::onWaiting;
std::function<void()> AppTempFileDeleter::beforeSettingAside;
std::function<void()> AppTempFileDeleter::beforeDeletingSetAside;

namespace app_temp_file_deleter
{
    // What follows the shared folder's name in the folders made beside it: a
    // later instance tells by it what it may clean up.
    const char* const setAsideTag = ".deleting-";
    const char* const ownTag = ".own-";

    // A folder of a process's own that no lock keeps (the file system
    // refuses locks): no other process ever deletes it, whatever it finds.
    const char* const unlockedTag = ".unlocked-";

    // Inside an own folder, so that its owner and one cleaning up lock the
    // same file, and it goes with the folder.
    const char* const ownerLockName = ".owner.lock";

    // The lock file of the temporary folder, with the folder it lies in made.
    juce::File preparedLockFile()
    {
        const auto lockFile = AppTempFileDeleter::lockFileFor (ProductFolders::getTemporaryFolderPath());
        lockFile.getParentDirectory().createDirectory();
        return lockFile;
    }

    FileLock::WhileWaiting tellOnce()
    {
        return [told = false] (double) mutable
        {
            if (! std::exchange (told, true) && AppTempFileDeleter::onWaiting != nullptr)
                AppTempFileDeleter::onWaiting();
        };
    }

    // A name beside the shared folder that no other process picks: its
    // process id, and random bits for an id that a crashed process had.
    juce::File uniqueSibling (const juce::File& sharedFolder, const char* tag)
    {
        return sharedFolder.getSiblingFile (sharedFolder.getFileName() + tag + juce::String ((int) ::getpid()) + "-"
                                            + juce::String::toHexString (juce::Random().nextInt64()));
    }

    // Renames the folder to a fresh name that marks it for deletion; an empty
    // File when it could not (it is gone, or its parent lets nothing be
    // renamed). A rename and nothing else: JUCE's move copies what it cannot
    // rename, which would be the slow deletion again. A name taken already
    // is a folder set aside before, no one's: replacing it when empty is
    // harmless. `beforeRenaming` (tests) runs right before the rename itself.
    juce::File setAside (const juce::File& folder, const juce::File& sharedFolder,
                         const std::function<void()>& beforeRenaming = nullptr)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            const auto aside = uniqueSibling (sharedFolder, setAsideTag);

            if (attempt == 0 && beforeRenaming != nullptr)
                beforeRenaming();

            if (std::rename (folder.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0)
                return aside;

            if (errno != EEXIST && errno != ENOTEMPTY)
                break;
        }

        return {};
    }

    // An own folder whose lock is free belongs to a process that crashed
    // (or one that made it a moment ago and lost it to this lock: that one
    // then makes another). Set aside under its lock, so that its owner
    // cannot come back to it.
    void deleteIfOwnerGone (const juce::File& own, const juce::File& sharedFolder)
    {
        FileLock ownerLock (own.getChildFile (ownerLockName), FileLock::Mode::exclusive, 0);

        if (! ownerLock.isHeld())
            return;

        const auto aside = setAside (own, sharedFolder);
        ownerLock.release();

        if (aside != juce::File())
            aside.deleteRecursively (false);
    }

    // What earlier deletions left beside the shared folder: folders set
    // aside whose deletion a crash cut short (another process may still be
    // deleting one: deleting it twice at once does no harm), and own folders
    // of crashed processes. Links are never made there, and are left alone.
    void deleteLeftoversBeside (const juce::File& sharedFolder)
    {
        const auto name = sharedFolder.getFileName();

        for (const auto& entry : sharedFolder.getParentDirectory().findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::no))
        {
            if (entry.isSymbolicLink())
                continue;

            const auto entryName = entry.getFileName();

            if (entryName.startsWith (name + setAsideTag))
                entry.deleteRecursively (false);
            else if (entryName.startsWith (name + ownTag))
                deleteIfOwnerGone (entry, sharedFolder);
        }
    }
} // namespace app_temp_file_deleter

AppTempFileDeleter::AppTempFileDeleter()
    : lock (app_temp_file_deleter::preparedLockFile(), FileLock::Mode::shared, waitMilliseconds,
            app_temp_file_deleter::tellOnce()),
      folder (ProductFolders::getTemporaryFolderPath())
{
    // Another kept the lock exclusive for the whole wait: it may yet rename
    // the shared folder, with whatever this process writes there meanwhile.
    // Where the file system refuses the lock, nothing tells the others that
    // this process uses the shared folder: the last one that can lock it
    // would remove it.
    if (lock.wasBusy() || lock.wasRefused())
        useOwnFolder (! lock.wasRefused());

    // Made at once, so that the first file an instance writes finds it there.
    ProductFolders::getTemporaryFolder();
}

AppTempFileDeleter::~AppTempFileDeleter()
{
    if (ownFolder != juce::File())
        deleteOwnFolder();
    else
        deleteSharedFolder();
}

void AppTempFileDeleter::useOwnFolder (bool lockable)
{
    if (makeOwnFolder (lockable))
        ProductFolders::setOwnTemporaryFolder (ownFolder, [this, lockable] { return renewOwnFolder (lockable); });

    // No folder of its own: the shared one, as the only place left to write.
}

juce::File AppTempFileDeleter::renewOwnFolder (bool lockable)
{
    // Under ProductFolders' lock, which the destructor takes before it
    // touches the folder: never while this goes.
    return makeOwnFolder (lockable) ? ownFolder : juce::File();
}

bool AppTempFileDeleter::makeOwnFolder (bool lockable)
{
    for (int attempt = 0; lockable && attempt < 3; ++attempt)
    {
        const auto candidate = app_temp_file_deleter::uniqueSibling (folder, app_temp_file_deleter::ownTag);

        // mkdir rather than createDirectory: a folder already there is
        // someone else's.
        if (::mkdir (candidate.getFullPathName().toRawUTF8(), 0777) != 0)
        {
            if (errno == EEXIST)
                continue;

            return false;
        }

        // Held only on the lock file that stands in the folder once it is
        // held (FileLock): a last instance that cleaned up as it was being
        // taken has taken the folder away, and another one is made.
        auto candidateLock = std::make_unique<FileLock> (candidate.getChildFile (app_temp_file_deleter::ownerLockName),
                                                         FileLock::Mode::exclusive, 0);

        if (candidateLock->isHeld())
        {
            ownFolder = candidate;
            ownFolderLock = std::move (candidateLock);
            return true;
        }

        // The file system refuses the lock that would keep the folder: it
        // goes again (others may take it away first, empty), and one that
        // needs no lock is made instead.
        if (candidateLock->wasRefused())
        {
            candidateLock.reset();
            candidate.deleteRecursively (false);
            lockable = false;
        }
    }

    for (int attempt = 0; ! lockable && attempt < 3; ++attempt)
    {
        const auto candidate = app_temp_file_deleter::uniqueSibling (folder, app_temp_file_deleter::unlockedTag);

        if (::mkdir (candidate.getFullPathName().toRawUTF8(), 0777) == 0)
        {
            ownFolder = candidate;
            ownFolderLock.reset();
            return true;
        }

        if (errno != EEXIST)
            break;
    }

    return false;
}

void AppTempFileDeleter::deleteOwnFolder()
{
    // No renewal from now on.
    ProductFolders::setOwnTemporaryFolder ({});

    // Locked while it goes: a crash midway leaves the lock free, and the
    // next last instance deletes the rest.
    ownFolder.deleteRecursively (false);
    ownFolderLock.reset();
}

void AppTempFileDeleter::deleteSharedFolder()
{
    // Another process's shared lock, or none of our own to tell by: the
    // folder may be in use, and stays.
    if (! lock.tryToMakeExclusive())
        return;

    // A folder that cannot be renamed stays as it is rather than be deleted
    // in place: deleting under the lock could outlast a starter's wait, and
    // deleting without it could take what a starter writes.
    const auto aside = app_temp_file_deleter::setAside (folder, folder, beforeSettingAside);
    lock.release();

    if (aside != juce::File())
    {
        if (beforeDeletingSetAside != nullptr)
            beforeDeletingSetAside();

        // A link inside the folder is removed as a link: whatever it points
        // to belongs to someone else.
        aside.deleteRecursively (false);
    }

    app_temp_file_deleter::deleteLeftoversBeside (folder);
}

juce::File AppTempFileDeleter::lockFileFor (const juce::File& folder)
{
    return folder.getSiblingFile (folder.getFileName() + ".lock");
}

} // namespace lm

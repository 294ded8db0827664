#include "AppTempFileDeleter.h"

#include "ProductFolders.h"

#include <utility>

namespace lm
{

std::function<void()> AppTempFileDeleter::onWaiting;
std::function<void()> AppTempFileDeleter::beforeDeleting;

namespace app_temp_file_deleter
{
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
} // namespace app_temp_file_deleter

AppTempFileDeleter::AppTempFileDeleter()
    : lock (app_temp_file_deleter::preparedLockFile(), FileLock::Mode::shared, waitMilliseconds,
            app_temp_file_deleter::tellOnce()),
      folder (ProductFolders::getTemporaryFolder())
{
}

AppTempFileDeleter::~AppTempFileDeleter()
{
    // Another process's shared lock, or none of our own to tell by: the
    // folder may be in use, and stays.
    if (! lock.tryToMakeExclusive())
        return;

    if (beforeDeleting != nullptr)
        beforeDeleting();

    // A link inside the folder is removed as a link: whatever it points to
    // belongs to someone else.
    folder.deleteRecursively (false);
    lock.release();
}

juce::File AppTempFileDeleter::lockFileFor (const juce::File& folder)
{
    return folder.getSiblingFile (folder.getFileName() + ".lock");
}

} // namespace lm

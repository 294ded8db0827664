/*
 * Takes the settings lock in two steps: an exclusive lock on the settings folder, then one on a
 * ".lock" file beside the settings path, both sharing a single time budget. When the lock file's
 * lock reports the folder refused it and the path is a symbolic link, the lock file is taken
 * beside the link's final target instead. The queries combine both FileLocks: busy when either was
 * busy, held when either is held and none busy.
 */
#include "../../lm_midi.h"

#include <utility>

namespace lm
{

std::function<void()> SettingsFileLock::onWaiting;
FileLock::WhileWaiting SettingsFileLock::whileWaiting;

SettingsFileLock::SettingsFileLock (const juce::File& settingsFile, int maxWaitMilliseconds)
{
    // The first save of all makes the settings folder, as its write would.
    const auto folder = settingsFile.getParentDirectory();
    folder.createDirectory();

    auto firstTry = true;

    // onWaiting fires only on the first report, since std::exchange clears firstTry; every report
    // still reaches whileWaiting.
    const FileLock::WhileWaiting tell = [&firstTry] (double waited)
    {
        if (std::exchange (firstTry, false) && onWaiting != nullptr)
            onWaiting();

        if (whileWaiting != nullptr)
            whileWaiting (waited);
    };

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // The budget not yet spent, never below zero: with 250 ms and 180 spent on the folder, the
    // lock file gets 70.
    const auto left = [&] { return juce::jmax (0, maxWaitMilliseconds - (int) (juce::Time::getMillisecondCounterHiRes() - start)); };

    folderLock.emplace (folder, FileLock::Mode::exclusive, maxWaitMilliseconds, tell, FileLock::Target::folder);

    // A folder held by another ends the attempt here; no lock file is tried.
    if (folderLock->wasBusy())
        return;

    lockFileBeside (settingsFile, left(), tell);

    if (fileLock->wasRefusedByFolder() && settingsFile.isSymbolicLink())
    {
        const auto linked = WholeFileWriter::finalTargetOf (settingsFile);

        if (linked != juce::File())
            lockFileBeside (linked, left(), tell);
    }
}

void SettingsFileLock::lockFileBeside (const juce::File& settingsFile, int maxWaitMilliseconds, const FileLock::WhileWaiting& tell)
{
    // What the user put at the lock file's place stays as it is; the
    // folder's lock keeps the saves apart there.
    fileLock.reset();
    // Resetting first lets go of any earlier lock file before the one beside the link's target is
    // taken.
    fileLock.emplace (lockFileFor (settingsFile), FileLock::Mode::exclusive, maxWaitMilliseconds, tell);
}

bool SettingsFileLock::wasBusy() const noexcept
{
    return folderLock->wasBusy() || (fileLock.has_value() && fileLock->wasBusy());
}

bool SettingsFileLock::isHeld() const noexcept
{
    return ! wasBusy() && (folderLock->isHeld() || (fileLock.has_value() && fileLock->isHeld()));
}

bool SettingsFileLock::wasRefused() const noexcept
{
    return ! wasBusy() && ! isHeld() && (folderLock->wasRefused() || (fileLock.has_value() && fileLock->wasRefused()));
}

juce::File SettingsFileLock::lockFileFor (const juce::File& settingsFile)
{
    return settingsFile.getSiblingFile (settingsFile.getFileName() + ".lock");
}

} // namespace lm

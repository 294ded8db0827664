#include "../../lm_midi.h"

#include <utility>

namespace lm
{

std::function<void()> SettingsFileLock::onWaiting;
FileLock::WhileWaiting SettingsFileLock::whileWaiting;

SettingsFileLock::SettingsFileLock (const juce::File& settingsFile, int maxWaitMilliseconds)
{
    // The first save of all makes the settings folder, as its write would.
    settingsFile.getParentDirectory().createDirectory();

    auto firstTry = true;

    const FileLock::WhileWaiting tell = [&firstTry] (double waited)
    {
        if (std::exchange (firstTry, false) && onWaiting != nullptr)
            onWaiting();

        if (whileWaiting != nullptr)
            whileWaiting (waited);
    };

    lockBeside (settingsFile, maxWaitMilliseconds, tell);

    if (lock->wasRefusedByFolder() && settingsFile.isSymbolicLink())
    {
        const auto linked = WholeFileWriter::finalTargetOf (settingsFile);

        if (linked != juce::File())
            lockBeside (linked, maxWaitMilliseconds, tell);
    }
}

void SettingsFileLock::lockBeside (const juce::File& settingsFile, int maxWaitMilliseconds, const FileLock::WhileWaiting& tell)
{
    lock.emplace (lockFileFor (settingsFile), FileLock::Mode::exclusive, maxWaitMilliseconds, tell);

    // What the user put at the lock file's place stays as it is; every saver
    // finds it there too, and they meet at the folder instead.
    if (lock->wasPlaceTaken())
        lock.emplace (settingsFile.getParentDirectory(), FileLock::Mode::exclusive, maxWaitMilliseconds, tell, FileLock::Target::folder);
}

juce::File SettingsFileLock::lockFileFor (const juce::File& settingsFile)
{
    return settingsFile.getSiblingFile (settingsFile.getFileName() + ".lock");
}

} // namespace lm

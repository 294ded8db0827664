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

    lock.emplace (lockFileFor (settingsFile), FileLock::Mode::exclusive, maxWaitMilliseconds, tell);

    if (lock->wasRefusedByFolder() && settingsFile.isSymbolicLink())
    {
        const auto linked = WholeFileWriter::finalTargetOf (settingsFile);

        if (linked != juce::File())
            lock.emplace (lockFileFor (linked), FileLock::Mode::exclusive, maxWaitMilliseconds, tell);
    }
}

juce::File SettingsFileLock::lockFileFor (const juce::File& settingsFile)
{
    return settingsFile.getSiblingFile (settingsFile.getFileName() + ".lock");
}

} // namespace lm

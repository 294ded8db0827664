#include "../lm_midi.h"

namespace lm
{

SettingsFileAccess::~SettingsFileAccess()
{
    closeFiles();
}

void SettingsFileAccess::setStorageParameters (const juce::PropertiesFile::Options& newOptions)
{
    options = newOptions;
}

juce::PropertiesFile* SettingsFileAccess::getUserSettings()
{
    if (userSettings == nullptr && options.applicationName.isNotEmpty())
        userSettings = std::make_unique<juce::PropertiesFile> (getSettingsFile(), options);

    return userSettings.get();
}

bool SettingsFileAccess::saveIfNeeded()
{
    return userSettings == nullptr || userSettings->saveIfNeeded();
}

void SettingsFileAccess::closeFiles()
{
    // The properties file saves pending changes when it is destroyed.
    userSettings.reset();
}

juce::File SettingsFileAccess::getSettingsFile() const
{
    // Only the file name is taken from the framework's placement rule.
    return ProductFolders::getSettingsFolder().getChildFile (options.getDefaultFile().getFileName());
}

} // namespace lm

#include "../lm_midi.h"

#include <algorithm>
#include <cstring>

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
        userSettings = openSettings (getSettingsFile());

    return userSettings.get();
}

std::unique_ptr<juce::PropertiesFile> SettingsFileAccess::openSettings (const juce::File& file) const
{
    juce::MemoryBlock bytes;

    // A missing file, a folder, or one that cannot be read: JUCE's reader
    // reads nothing there either.
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes) || holdsReadableSettings (bytes))
        return std::make_unique<juce::PropertiesFile> (file, options);

    if (file.moveFileTo (getUnreadableCopy()))
        return std::make_unique<juce::PropertiesFile> (file, options);

    // Neither readable nor movable: settings in memory only, never saved over
    // the file.
    return std::make_unique<juce::PropertiesFile> (juce::File(), options);
}

juce::File SettingsFileAccess::getUnreadableCopy() const
{
    const auto file = getSettingsFile();
    return file.getSiblingFile (file.getFileName() + ".unreadable");
}

namespace settings_file
{
    // Text beside elements in one element: JUCE's single-line writer, which
    // its reader runs on every stored XML value, then writes a null line break.
    bool holdsMixedContent (const juce::XmlElement& element)
    {
        bool text = false, elements = false;

        for (const auto* child : element.getChildIterator())
        {
            if (child->isTextElement())
            {
                text = true;
            }
            else
            {
                elements = true;

                if (holdsMixedContent (*child))
                    return true;
            }
        }

        return text && elements;
    }
} // namespace settings_file

bool SettingsFileAccess::holdsReadableSettings (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();

    // A byte order mark, which JUCE's reader skips.
    if (size >= 3 && std::memcmp (data, "\xef\xbb\xbf", 3) == 0)
    {
        data += 3;
        size -= 3;
    }

    // JUCE tries its binary formats first; the document must start with markup.
    const auto* first = std::find_if (data, data + size, [] (char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; });

    if (first == data + size || *first != '<')
        return false;

    const auto root = GuardedXml::parseUntrustedBytes (data, size);
    return root != nullptr && root->hasTagName ("PROPERTIES") && ! settings_file::holdsMixedContent (*root);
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

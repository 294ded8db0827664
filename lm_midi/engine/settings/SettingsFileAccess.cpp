#include "../../lm_midi.h"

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

MergingPropertiesFile* SettingsFileAccess::getUserSettings()
{
    if (userSettings == nullptr && options.applicationName.isNotEmpty())
        userSettings = openSettings (getSettingsFile());

    return userSettings.get();
}

std::unique_ptr<MergingPropertiesFile> SettingsFileAccess::openSettings (const juce::File& file) const
{
    juce::MemoryBlock bytes;

    // A missing file, a folder, or one that cannot be read: JUCE's reader
    // reads nothing there either.
    if (! file.existsAsFile() || ! WholeFileReader::read (file, bytes) || holdsReadableSettings (bytes))
        return std::make_unique<MergingPropertiesFile> (file, options);

    if (file.moveFileTo (getUnreadableCopy()))
        return std::make_unique<MergingPropertiesFile> (file, options);

    // Neither readable nor movable: settings in memory only, never saved over
    // the file.
    return std::make_unique<MergingPropertiesFile> (juce::File(), options);
}

juce::File SettingsFileAccess::getUnreadableCopy() const
{
    return getUnreadableCopyOf (getSettingsFile());
}

juce::File SettingsFileAccess::getUnreadableCopyOf (const juce::File& settingsFile)
{
    return settingsFile.getSiblingFile (settingsFile.getFileName() + ".unreadable");
}

bool SettingsFileAccess::readStoredValues (const juce::File& file, juce::StringPairArray& values)
{
    juce::MemoryBlock bytes;

    // As when the file is opened: what cannot be read holds nothing.
    if (! file.existsAsFile() || ! WholeFileReader::read (file, bytes))
    {
        values.clear();
        return true;
    }

    if (! holdsReadableSettings (bytes))
        return false;

    const auto root = GuardedXml::parseUntrustedBytes (bytes.getData(), bytes.getSize());

    if (root == nullptr)
        return false;

    values.clear();

    // The layout JUCE's XML properties reader reads: a value is the "val"
    // attribute, or the element it holds, written on one line.
    for (const auto* entry : root->getChildWithTagNameIterator ("VALUE"))
    {
        const auto name = entry->getStringAttribute ("name");

        if (name.isEmpty())
            continue;

        if (const auto* element = entry->getFirstChildElement())
            values.set (name, element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        else
            values.set (name, entry->getStringAttribute ("val"));
    }

    return true;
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

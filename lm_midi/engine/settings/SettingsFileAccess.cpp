#include "../../lm_midi.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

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

namespace settings_file
{
    // What opening the settings must set aside at the settings path.
    enum class Aside
    {
        nothing,     // settings, nothing, or what is left where it is
        entry,       // renamed aside unread (a pipe, a socket, a looping
                     // link, a file too large) or read and no settings
        bytes,       // no settings behind a link: the bytes are copied aside
        unkeepable   // too large behind a link: kept only by reading it
    };

    Aside asideAt (const juce::File& file, juce::MemoryBlock& bytes)
    {
        switch (SettingsFileAccess::entryAt (file))
        {
            // Nothing to read; a folder is never written over either. What
            // cannot be looked at now is not known to be damaged, and a
            // device is the user's choice of no settings file: both stay as
            // they are, unopened.
            case SettingsFileAccess::Entry::nothing:
            case SettingsFileAccess::Entry::folder:
            case SettingsFileAccess::Entry::unreachable:
            case SettingsFileAccess::Entry::device:
                return Aside::nothing;

            // Never opened: a named pipe would wait for a writer.
            case SettingsFileAccess::Entry::other:
                return Aside::entry;

            case SettingsFileAccess::Entry::regularFile:
                break;
        }

        const auto outcome = WholeFileReader::readWhole (file, bytes, WholeFileReader::maxSettingsBytes);

        // Renamed aside unread, since it is no file the plug-in wrote; behind a
        // link the file stays, unread, and nothing is saved over it.
        if (outcome == WholeFileReader::Outcome::tooLarge)
            return file.isSymbolicLink() ? Aside::unkeepable : Aside::entry;

        // Only bytes that were read whole and are no settings are set aside. A
        // file that cannot be read now may hold every setting the user has: it
        // stays, and the settings object opens it without knowing what it holds.
        if (outcome != WholeFileReader::Outcome::read || SettingsFileAccess::holdsReadableSettings (bytes))
            return Aside::nothing;

        // Moved, so that no other instance reads it meanwhile; a link stays, and
        // so does the file it leads to until the next save replaces it.
        return file.isSymbolicLink() ? Aside::bytes : Aside::entry;
    }
} // namespace settings_file

std::unique_ptr<MergingPropertiesFile> SettingsFileAccess::openSettings (const juce::File& file) const
{
    const auto opened = [this] (const juce::File& settingsFile) { return std::make_unique<MergingPropertiesFile> (settingsFile, options); };
    juce::MemoryBlock bytes;

    switch (settings_file::asideAt (file, bytes))
    {
        case settings_file::Aside::nothing:    return opened (file);
        case settings_file::Aside::unkeepable: return opened (juce::File());
        case settings_file::Aside::entry:
        case settings_file::Aside::bytes:      break;
    }

    // Another process may be setting the same file aside or saving over it
    // at this moment: what it found is looked at again under the lock (or
    // without one where the file system refuses every lock). One held by
    // another sets nothing aside; the settings then open on the file, which
    // holds none for them, and the first save that gets the lock keeps it
    // aside (or fails, for a file too large) before writing.
    const SettingsFileLock lock (file);

    if (! lock.allowsWriting())
        return opened (file);

    // Nothing kept aside: settings in memory only, never saved over the file.
    switch (settings_file::asideAt (file, bytes))
    {
        case settings_file::Aside::nothing:    return opened (file);
        case settings_file::Aside::entry:      return opened (moveAside (file) ? file : juce::File());
        case settings_file::Aside::bytes:      return opened (keepBytesAside (file, bytes) ? file : juce::File());
        case settings_file::Aside::unkeepable: break;
    }

    return opened (juce::File());
}

SettingsFileAccess::Entry SettingsFileAccess::entryAt (const juce::File& settingsFile)
{
    struct stat status {};

    if (::stat (settingsFile.getFullPathName().toRawUTF8(), &status) != 0)
    {
        switch (errno)
        {
            case ENOENT:
            case ENOTDIR: return Entry::nothing;
            case ELOOP:   return Entry::other;
            default:      return Entry::unreachable;
        }
    }

    if (S_ISREG (status.st_mode))
        return Entry::regularFile;

    if (S_ISDIR (status.st_mode))
        return Entry::folder;

    return S_ISCHR (status.st_mode) || S_ISBLK (status.st_mode) ? Entry::device : Entry::other;
}

bool SettingsFileAccess::moveAside (const juce::File& settingsFile)
{
    // Not juce::File::moveFileTo: where its rename fails it copies, opening
    // the thing, and a named pipe would wait there for a writer; and it
    // replaces what stands at the new name, an earlier copy the user may
    // still want.
    for (const auto& copy : getUnreadableCopiesOf (settingsFile))
    {
        switch (WholeFileWriter::moveWithoutReplacing (settingsFile, copy))
        {
            case WholeFileWriter::Placed::placed: return true;
            case WholeFileWriter::Placed::taken:  continue;
            case WholeFileWriter::Placed::failed: return false;
        }
    }

    return false;
}

bool SettingsFileAccess::keepBytesAside (const juce::File& settingsFile, const juce::MemoryBlock& bytes)
{
    const auto copies = getUnreadableCopiesOf (settingsFile);

    // Kept already: a file behind a link stays as it is until a save replaces
    // it, and every opening and save until then, in any process, finds the
    // same bytes; one copy of them is enough.
    for (const auto& copy : copies)
    {
        juce::MemoryBlock kept;

        if (WholeFileReader::read (copy, kept, WholeFileReader::maxSettingsBytes) && kept == bytes)
            return true;
    }

    return WholeFileWriter::createNew (copies, bytes);
}

juce::File SettingsFileAccess::getUnreadableCopy() const
{
    return getUnreadableCopyOf (getSettingsFile());
}

juce::File SettingsFileAccess::getUnreadableCopyOf (const juce::File& settingsFile)
{
    return settingsFile.getSiblingFile (settingsFile.getFileName() + ".unreadable");
}

juce::Array<juce::File> SettingsFileAccess::getUnreadableCopiesOf (const juce::File& settingsFile)
{
    juce::Array<juce::File> copies { getUnreadableCopyOf (settingsFile) };

    for (int number = 2; number <= maxUnreadableCopies; ++number)
        copies.add (settingsFile.getSiblingFile (settingsFile.getFileName() + "(" + juce::String (number) + ").unreadable"));

    return copies;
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

    // The document of a settings file, when its bytes are the XML properties
    // document that JUCE writes and safe to give to its reader.
    std::unique_ptr<juce::XmlElement> readableSettings (const juce::MemoryBlock& bytes)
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
            return {};

        auto root = GuardedXml::parseUntrustedBytes (data, size);

        if (root == nullptr || ! root->hasTagName ("PROPERTIES") || holdsMixedContent (*root))
            return {};

        return root;
    }
} // namespace settings_file

bool SettingsFileAccess::holdsReadableSettings (const juce::MemoryBlock& bytes)
{
    return settings_file::readableSettings (bytes) != nullptr;
}

SettingsFileAccess::Stored SettingsFileAccess::readStoredValues (const juce::File& file, juce::StringPairArray& values,
                                                                 std::optional<FileIdentity>* identity)
{
    FileIdentity read;

    switch (entryAt (file))
    {
        case Entry::nothing:
            values.clear();

            if (identity != nullptr)
                identity->reset();

            return Stored::values;

        case Entry::folder:
        case Entry::unreachable: return Stored::cannotReadNow;
        case Entry::device:      return Stored::device;
        case Entry::other:       return Stored::notSettings;
        case Entry::regularFile: break;
    }

    juce::MemoryBlock bytes;

    switch (WholeFileReader::readWhole (file, bytes, WholeFileReader::maxSettingsBytes, &read))
    {
        // Removed since it was looked at.
        case WholeFileReader::Outcome::missing:
            values.clear();

            if (identity != nullptr)
                identity->reset();

            return Stored::values;

        // Replaced since by a pipe or the like: treated as one found at the look.
        case WholeFileReader::Outcome::notAFile: return Stored::notSettings;
        case WholeFileReader::Outcome::failed:   return Stored::cannotReadNow;
        case WholeFileReader::Outcome::tooLarge: return Stored::tooLarge;
        case WholeFileReader::Outcome::read:     break;
    }

    const auto root = settings_file::readableSettings (bytes);

    if (root == nullptr)
        return Stored::notSettings;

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

    if (identity != nullptr)
        *identity = read;

    return Stored::values;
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

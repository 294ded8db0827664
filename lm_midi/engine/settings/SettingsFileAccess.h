#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include "MergingPropertiesFile.h"

#include <optional>

namespace lm
{

// The per-user settings file, with the calls of juce::ApplicationProperties
// that the product uses. juce::ApplicationProperties cannot be given a file: it
// places its file by the framework's rules (~/<folder>/ on Linux) and opens a
// machine-wide file beside it (/var/<folder>/), which would be written outside
// the product's folders. This one opens a single file in the settings folder
// that ProductFolders decides, taking its name and behaviour from the options.
// Saves merge with what other instances stored meanwhile (MergingPropertiesFile).
class SettingsFileAccess
{
public:
    SettingsFileAccess() = default;
    ~SettingsFileAccess();

    // Takes effect when the file is opened; an open file keeps its options.
    void setStorageParameters (const juce::PropertiesFile::Options& newOptions);
    const juce::PropertiesFile::Options& getStorageParameters() const noexcept { return options; }

    // Opens the file at the first call. Null while no application name has
    // been set.
    //
    // The file is read only through the guards that every other document
    // from outside gets (a DTD, unlimited nesting, text that is not UTF-8,
    // mixed content that JUCE's single-line writer cannot write back). A file
    // that fails them is moved aside (to the first of its unreadable copies'
    // names where nothing stands: an earlier copy is never replaced) and the
    // settings start empty; the next save writes a new file. Through a
    // symbolic link the bytes are copied aside instead, and the link stays
    // for the next save to write through. A named pipe, socket or looping
    // link is moved aside unread: opening a pipe waits for a writer. When
    // nothing can be kept aside (every name taken), the settings live in
    // memory only and the file is never written over. What is set aside is
    // decided and done under the settings' lock (SettingsFileLock), so that
    // another process's save or opening cannot come in between (without one
    // where the file system refuses every lock); while another holds the
    // lock nothing is set aside at opening, and the first save that gets it
    // does (see MergingPropertiesFile::save).
    //
    // A file that is there but cannot be read whole now (no permission, no
    // descriptor free, an I/O error) is not known to be damaged: it stays
    // where it is, untouched, and the settings start empty without knowing
    // what it holds, so that no save writes over it (see
    // MergingPropertiesFile::save). A device at the path, mostly a link to
    // /dev/null, is how a user switches a program's memory off: it is never
    // opened, moved or written, and the settings live in memory.
    //
    // A file larger than any settings file (WholeFileReader::maxBytes) holds
    // no settings of the plug-in's and is never read: it is moved aside
    // unread, as a damaged one, and the settings start empty. Through a link
    // its bytes could only be kept by reading them: the link and the file
    // stay, and the settings live in memory only.
    MergingPropertiesFile* getUserSettings();

    // Whether bytes of a settings file are the XML properties document that
    // JUCE writes and safe to give to its reader.
    static bool holdsReadableSettings (const juce::MemoryBlock& bytes);

    // What reading a settings path found.
    enum class Stored
    {
        values,         // the values the file holds; none when nothing is there
        cannotReadNow,  // a file there could not be read whole this time, a
                        // folder stands at the path, or one on the way cannot
                        // be searched
        notSettings,    // bytes that are no readable settings, or a named pipe,
                        // socket or looping link (never opened)
        tooLarge,       // a file larger than any settings file (never read)
        device          // a device: the user keeps no settings file (never opened)
    };

    // Reads the values a settings file holds now into `values`, which are
    // left alone unless the result is Stored::values. With Stored::values,
    // `identity` (when given) tells the version of the file that was read,
    // none when nothing was there.
    static Stored readStoredValues (const juce::File& file, juce::StringPairArray& values,
                                    std::optional<FileIdentity>* identity = nullptr);

    // Where an unreadable settings file is kept first: its name with
    // ".unreadable" appended.
    juce::File getUnreadableCopy() const;
    static juce::File getUnreadableCopyOf (const juce::File& settingsFile);

    // Every name an unreadable settings file may be kept under, in the order
    // they are taken: the first one, then numbered as JUCE numbers a file
    // that exists (File::getNonexistentSibling: "Morvix2.settings(2).unreadable"),
    // up to maxUnreadableCopies. Past them nothing more is kept: a file
    // damaged again and again does not fill the folder.
    static juce::Array<juce::File> getUnreadableCopiesOf (const juce::File& settingsFile);
    static constexpr int maxUnreadableCopies = 10;

    // What a settings path leads to, links followed. A link whose file is
    // missing leads to nothing (a save writes that file); one that loops, to
    // something other. Unreachable: the path could not be looked at now (a
    // folder on the way that cannot be searched, an I/O error).
    enum class Entry { nothing, regularFile, folder, device, other, unreachable };
    static Entry entryAt (const juce::File& settingsFile);

    // Renames what stands at the settings path (a link itself, not what it
    // leads to) to the first of its unreadable copies' names where nothing
    // stands, without ever opening it and without ever replacing anything
    // (WholeFileWriter::moveWithoutReplacing). False when it could not be
    // moved: every name taken, or the rename failed.
    static bool moveAside (const juce::File& settingsFile);

    // Writes the bytes of a settings file that cannot be read into a new
    // file under the first of its unreadable copies' names where nothing
    // stands (WholeFileWriter::createNew), for a file that stays in place (a
    // link's, or one a save replaces); nothing when a copy holds those very
    // bytes already. False when they could not be kept.
    static bool keepBytesAside (const juce::File& settingsFile, const juce::MemoryBlock& bytes);

    // True when nothing was pending, the pending changes were written, or
    // the settings live in memory by the user's choice (a device at the path).
    bool saveIfNeeded();

    // Saves pending changes and closes the file; the next getUserSettings
    // opens it anew.
    void closeFiles();

    // Where the file of the current options lives.
    juce::File getSettingsFile() const;

private:
    std::unique_ptr<MergingPropertiesFile> openSettings (const juce::File& file) const;

    juce::PropertiesFile::Options options;
    std::unique_ptr<MergingPropertiesFile> userSettings;

    JUCE_DECLARE_NON_COPYABLE (SettingsFileAccess)
};

} // namespace lm

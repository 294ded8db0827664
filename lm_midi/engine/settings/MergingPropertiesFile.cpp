#include "../../lm_midi.h"

namespace lm
{

std::function<void()> MergingPropertiesFile::pauseBeforeWriting;

MergingPropertiesFile::MergingPropertiesFile (const juce::File& file, const Options& options)
    : juce::PropertiesFile (juce::File(), options),
      settingsFile (file),
      settingsOptions (options)
{
    // One whole read of the file, also when another instance renames a new
    // version into place meanwhile (see WholeFileReader).
    juce::StringPairArray values (getAllProperties().getIgnoresCase());

    if (file != juce::File())
    {
        switch (SettingsFileAccess::readStoredValues (file, values, &syncedIdentity))
        {
            case SettingsFileAccess::Stored::values:        getAllProperties() = values; break;
            case SettingsFileAccess::Stored::cannotReadNow: knowsStoredValues = false; break;
            case SettingsFileAccess::Stored::device:        keptInMemory = true; break;
            // Kept aside already by SettingsFileAccess (or put there since,
            // which the first save finds): the settings start empty.
            case SettingsFileAccess::Stored::notSettings:
            case SettingsFileAccess::Stored::tooLarge:      break;
        }
    }

    lastSynced = getAllProperties();
}

MergingPropertiesFile::~MergingPropertiesFile()
{
    delayedSave.stopTimer();

    // No later save would write what is pending: this one waits longer for
    // another process's save to let go of the lock.
    {
        const juce::ScopedLock lock (getLock());

        if (needsToBeSaved())
            saveWaiting (SettingsFileLock::closingWaitMilliseconds);
    }

    // A save that found the lock busy armed it again.
    delayedSave.stopTimer();

    // The base would try once more with this copy whole.
    setNeedsToBeSaved (false);
}

bool MergingPropertiesFile::saveIfNeeded()
{
    const juce::ScopedLock lock (getLock());
    return ! needsToBeSaved() || save();
}

void MergingPropertiesFile::propertyChanged()
{
    // Under the lock that the change holds.
    const auto& values = getAllProperties();

    for (auto entry = defaultsWhileUnknown.begin(); entry != defaultsWhileUnknown.end();)
    {
        if (values.containsKey (entry->first) && values[entry->first] == entry->second)
            ++entry;
        else
            entry = defaultsWhileUnknown.erase (entry);
    }

    sendChangeMessage();
    setNeedsToBeSaved (true);

    // As the options ask: a delay, at once, or only when asked.
    if (settingsOptions.millisecondsBeforeSaving > 0)
        delayedSave.startTimer (settingsOptions.millisecondsBeforeSaving);
    else if (settingsOptions.millisecondsBeforeSaving == 0)
        saveIfNeeded();
}

void MergingPropertiesFile::DelayedSave::timerCallback()
{
    stopTimer();
    owner.saveIfNeeded();
}

void MergingPropertiesFile::setDefaultValue (const juce::String& key, const juce::var& value)
{
    const juce::ScopedLock lock (getLock());
    setValue (key, value);

    if (! knowsStoredValues)
        defaultsWhileUnknown[key] = getValue (key);
}

juce::String MergingPropertiesFile::getSyncedValue (const juce::String& key) const
{
    const juce::ScopedLock lock (getLock());
    return lastSynced[key];
}

void MergingPropertiesFile::setValueMerger (const juce::String& key, ValueMerger merger)
{
    const juce::ScopedLock lock (getLock());
    valueMergers[key] = std::move (merger);
}

juce::MemoryBlock MergingPropertiesFile::documentOf (const juce::StringPairArray& values)
{
    juce::XmlElement document ("PROPERTIES");
    const auto& keys = values.getAllKeys();
    const auto& texts = values.getAllValues();

    for (int i = 0; i < keys.size(); ++i)
    {
        auto* entry = document.createNewChildElement ("VALUE");
        entry->setAttribute ("name", keys[i]);

        // A value that is an XML document is stored as its element, as JUCE
        // stores it; anything else, which reads back the same, as text.
        if (auto element = GuardedXml::parseUntrustedDocument (texts[i]))
            entry->addChildElement (element.release());
        else
            entry->setAttribute ("val", texts[i]);
    }

    juce::MemoryBlock bytes;
    {
        juce::MemoryOutputStream out (bytes, false);
        document.writeTo (out);
    }
    return bytes;
}

namespace settings_file
{
    // This copy's changes since `synced` laid over the stored values; a key
    // that the file changed too is merged where a merger is given for it.
    juce::StringPairArray mergeChanges (const juce::StringPairArray& stored,
                                        const juce::StringPairArray& synced,
                                        const juce::StringPairArray& ours,
                                        const std::map<juce::String, MergingPropertiesFile::ValueMerger>& mergers)
    {
        auto merged = stored;
        const auto& keys = ours.getAllKeys();
        const auto& values = ours.getAllValues();

        for (int i = 0; i < keys.size(); ++i)
        {
            if (synced.containsKey (keys[i]) && synced[keys[i]] == values[i])
                continue;

            const auto merger = mergers.find (keys[i]);
            const auto storedChanged = stored.containsKey (keys[i])
                                       && (! synced.containsKey (keys[i]) || stored[keys[i]] != synced[keys[i]]);

            if (merger != mergers.end() && merger->second != nullptr && storedChanged)
                merged.set (keys[i], merger->second (stored[keys[i]], synced[keys[i]], values[i]));
            else
                merged.set (keys[i], values[i]);
        }

        for (const auto& key : synced.getAllKeys())
            if (! ours.containsKey (key))
                merged.remove (juce::StringRef (key));

        return merged;
    }

    // Once the stored values are known: a value the plug-in chose by itself
    // while they were not gives way to the value stored for its key, which
    // then counts as this copy's own, unchanged. The defaults are spent.
    void yieldDefaults (std::map<juce::String, juce::String>& defaults,
                        const juce::StringPairArray& stored, juce::StringPairArray& ours)
    {
        for (const auto& [key, value] : defaults)
            if (stored.containsKey (key) && ours.containsKey (key) && ours[key] == value)
                ours.set (key, stored[key]);

        defaults.clear();
    }

    // Keeps the bytes of a settings file that cannot be read, for the user,
    // before a save replaces them, under a name no earlier copy has. The file
    // itself stays in place until then: moved aside, it would be missing for
    // every other reader meanwhile.
    bool keepUnreadable (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        return WholeFileReader::read (file, bytes, WholeFileReader::maxSettingsBytes)
               && SettingsFileAccess::keepBytesAside (file, bytes);
    }
} // namespace settings_file

bool MergingPropertiesFile::save()
{
    return saveWaiting (SettingsFileLock::waitMilliseconds);
}

bool MergingPropertiesFile::saveWaiting (int lockWaitMilliseconds)
{
    const juce::ScopedLock lock (getLock());
    const auto file = getFile();

    // Settings kept in memory only (see SettingsFileAccess) are never written.
    if (file == juce::File() || settingsOptions.doNotSave)
        return false;

    // The user's choice of no settings file, also when made since the file
    // was opened: nothing is pending that a later save could write.
    if (keptInMemory || SettingsFileAccess::entryAt (file) == SettingsFileAccess::Entry::device)
    {
        keptInMemory = true;
        lastSynced = getAllProperties();
        setNeedsToBeSaved (false);
        return true;
    }

    // From the first look at the file to the rename of the new version, no
    // other process saves: what this save read is what it replaces. Where
    // the file system refuses every lock, none can keep another out, and the
    // save goes on without it, as saves did before there was a lock.
    const SettingsFileLock fileLock (file, lockWaitMilliseconds);

    if (! fileLock.allowsWriting())
    {
        // Another save held it for the whole wait: the delayed save tries
        // again. A lock that cannot be had at all (nothing to lock could be
        // opened) fails the save as the write would.
        if (fileLock.wasBusy() && settingsOptions.millisecondsBeforeSaving > 0)
            delayedSave.startTimer (settingsOptions.millisecondsBeforeSaving);

        return false;
    }

    // Put there meanwhile: never opened, and never replaced unkept.
    if (SettingsFileAccess::entryAt (file) == SettingsFileAccess::Entry::other && ! SettingsFileAccess::moveAside (file))
        return false;

    juce::StringPairArray stored (getAllProperties().getIgnoresCase());
    std::optional<FileIdentity> storedIdentity;
    auto& ours = getAllProperties();

    switch (SettingsFileAccess::readStoredValues (file, stored, &storedIdentity))
    {
        case SettingsFileAccess::Stored::values:
            settings_file::yieldDefaults (defaultsWhileUnknown, stored, ours);
            knowsStoredValues = true;
            break;

        // Not known to be damaged, and it may hold far more than this copy:
        // what this copy last read or wrote of it stands in for it only
        // while it is still that very version. Any other may hold keys that
        // another instance stored since, which this copy would write over.
        case SettingsFileAccess::Stored::cannotReadNow:
            if (! knowsStoredValues || ! syncedIdentity.has_value() || FileIdentity::at (file) != syncedIdentity)
                return false;

            stored = lastSynced;
            storedIdentity = syncedIdentity;
            break;

        // Written meanwhile by something else, and not safe to read: the
        // bytes are kept, as when the file is opened, and this copy is
        // written. Bytes that cannot be kept are not written over.
        case SettingsFileAccess::Stored::notSettings:
            if (! settings_file::keepUnreadable (file))
                return false;

            stored = lastSynced;
            break;

        // Put there meanwhile: its bytes cannot be kept aside without
        // reading them, so it is not written over. The next opening of the
        // settings sets it aside.
        case SettingsFileAccess::Stored::tooLarge:
            return false;

        // A device put there between the look above and the read: the next
        // save sees it.
        case SettingsFileAccess::Stored::device:
            return false;
    }

    const auto merged = settings_file::mergeChanges (stored, lastSynced, ours, valueMergers);
    ours = merged;

    // A file that no opening would read is not written: the one on disk stays.
    const auto document = documentOf (merged);
    FileIdentity writtenIdentity;

    if (pauseBeforeWriting != nullptr)
        pauseBeforeWriting();

    const auto written = (juce::int64) document.getSize() <= WholeFileReader::maxSettingsBytes
                         && WholeFileWriter::replace (file, document, writtenIdentity);

    // After a failed write the stored values are what this copy last saw of
    // the file, so that its own changes still count as changes next time.
    lastSynced = written ? merged : stored;
    syncedIdentity = written ? std::optional<FileIdentity> (writtenIdentity) : storedIdentity;

    if (written)
    {
        knowsStoredValues = true;
        defaultsWhileUnknown.clear();
        setNeedsToBeSaved (false);
    }

    return written;
}

} // namespace lm

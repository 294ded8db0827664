#include "../../lm_midi.h"

namespace lm
{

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
        switch (SettingsFileAccess::readStoredValues (file, values))
        {
            case SettingsFileAccess::Stored::values:        getAllProperties() = values; break;
            case SettingsFileAccess::Stored::cannotReadNow: knowsStoredValues = false; break;
            case SettingsFileAccess::Stored::device:        keptInMemory = true; break;
            // Kept aside already by SettingsFileAccess: the settings start empty.
            case SettingsFileAccess::Stored::notSettings:   break;
        }
    }

    lastSynced = getAllProperties();
}

MergingPropertiesFile::~MergingPropertiesFile()
{
    delayedSave.stopTimer();
    saveIfNeeded();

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

    // Keeps the bytes of a settings file that cannot be read, for the user,
    // before a save replaces them. The file itself stays in place until then:
    // moved aside, it would be missing for every other reader meanwhile.
    bool keepUnreadable (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        return WholeFileReader::read (file, bytes)
               && WholeFileWriter::replace (SettingsFileAccess::getUnreadableCopyOf (file), bytes);
    }
} // namespace settings_file

bool MergingPropertiesFile::save()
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

    // Put there meanwhile: never opened, and never replaced unkept.
    if (SettingsFileAccess::entryAt (file) == SettingsFileAccess::Entry::other && ! SettingsFileAccess::moveAside (file))
        return false;

    juce::StringPairArray stored (getAllProperties().getIgnoresCase());

    switch (SettingsFileAccess::readStoredValues (file, stored))
    {
        case SettingsFileAccess::Stored::values:
            knowsStoredValues = true;
            break;

        // Not known to be damaged, and it may hold far more than this copy:
        // only what this copy read of it can stand in for it.
        case SettingsFileAccess::Stored::cannotReadNow:
            if (! knowsStoredValues)
                return false;

            stored = lastSynced;
            break;

        // Written meanwhile by something else, and not safe to read: the
        // bytes are kept, as when the file is opened, and this copy is
        // written. Bytes that cannot be kept are not written over.
        case SettingsFileAccess::Stored::notSettings:
            if (! settings_file::keepUnreadable (file))
                return false;

            stored = lastSynced;
            break;

        // A device put there between the look above and the read: the next
        // save sees it.
        case SettingsFileAccess::Stored::device:
            return false;
    }

    auto& ours = getAllProperties();
    const auto merged = settings_file::mergeChanges (stored, lastSynced, ours, valueMergers);
    ours = merged;

    const auto written = WholeFileWriter::replace (file, documentOf (merged));

    // After a failed write the stored values are what this copy last saw of
    // the file, so that its own changes still count as changes next time.
    lastSynced = written ? merged : stored;

    if (written)
    {
        knowsStoredValues = true;
        setNeedsToBeSaved (false);
    }

    return written;
}

} // namespace lm

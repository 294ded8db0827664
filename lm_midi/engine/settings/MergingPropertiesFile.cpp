#include "../../lm_midi.h"

namespace lm
{

MergingPropertiesFile::MergingPropertiesFile (const juce::File& file, const Options& options)
    : juce::PropertiesFile (file, options),
      lastSynced (getAllProperties())
{
}

MergingPropertiesFile::~MergingPropertiesFile()
{
    saveIfNeeded();

    // The base would try once more with this copy whole.
    setNeedsToBeSaved (false);
}

bool MergingPropertiesFile::saveIfNeeded()
{
    const juce::ScopedLock lock (getLock());
    return ! needsToBeSaved() || save();
}

void MergingPropertiesFile::timerCallback()
{
    saveIfNeeded();
}

namespace settings_file
{
    // This copy's changes since `synced` laid over the stored values.
    juce::StringPairArray mergeChanges (const juce::StringPairArray& stored,
                                        const juce::StringPairArray& synced,
                                        const juce::StringPairArray& ours)
    {
        auto merged = stored;
        const auto& keys = ours.getAllKeys();
        const auto& values = ours.getAllValues();

        for (int i = 0; i < keys.size(); ++i)
            if (! synced.containsKey (keys[i]) || synced[keys[i]] != values[i])
                merged.set (keys[i], values[i]);

        for (const auto& key : synced.getAllKeys())
            if (! ours.containsKey (key))
                merged.remove (juce::StringRef (key));

        return merged;
    }
} // namespace settings_file

bool MergingPropertiesFile::save()
{
    const juce::ScopedLock lock (getLock());
    const auto file = getFile();

    // Settings kept in memory only (see SettingsFileAccess) have nothing to
    // merge with; the base refuses to write them.
    if (file == juce::File())
        return juce::PropertiesFile::save();

    juce::StringPairArray stored (getAllProperties().getIgnoresCase());

    if (! SettingsFileAccess::readStoredValues (file, stored))
    {
        // Written meanwhile by something else, and not safe to read: the
        // bytes are kept, as when the file is opened, and this copy is written.
        file.moveFileTo (SettingsFileAccess::getUnreadableCopyOf (file));
        stored = lastSynced;
    }

    auto& ours = getAllProperties();
    const auto merged = settings_file::mergeChanges (stored, lastSynced, ours);
    ours = merged;

    const auto written = juce::PropertiesFile::save();

    // After a failed write the stored values are what this copy last saw of
    // the file, so that its own changes still count as changes next time.
    lastSynced = written ? merged : stored;
    return written;
}

} // namespace lm

#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace lm
{

// The per-user settings file as one plug-in instance holds it. Every instance
// of both deliverables, in one host or in several processes, keeps its own
// copy of the one file in memory, and a plain save writes that copy whole:
// whatever another instance stored since this one read the file (favourite
// folders, the last folder, the window size) would be written back as it was.
// So a save here reads the file again first, through the same guards as
// opening it, and writes what it holds now with only the keys that this copy
// changed (set or removed) since it last read or wrote the file laid over it.
//
// JUCE's save and saveIfNeeded are not virtual: these hide them, and the
// delayed save after a change and the save at destruction use them too, so
// callers reach the merging versions through this type. JUCE's own write
// does not notice a write cut short (a full disk) and puts the cut file in
// place of the old one; these write through WholeFileWriter instead, which
// keeps the old file and reports the failure. Message thread.
class MergingPropertiesFile : public juce::PropertiesFile
{
public:
    // The file is read at once by JUCE's reader: the caller passes only a file
    // that is missing or holds readable settings (SettingsFileAccess).
    MergingPropertiesFile (const juce::File& file, const Options& options);
    ~MergingPropertiesFile() override;

    // Reads the file again and writes it with this copy's changes laid over;
    // this copy then holds what was written. A file that cannot be read safely
    // any more is kept aside (SettingsFileAccess::getUnreadableCopyOf) and this
    // copy is written whole. False when the file could not be written whole:
    // the file on disk is then as it was, and this copy's changes stay
    // pending for the next save.
    bool save();

    // The same, only when this copy changed since it last wrote.
    bool saveIfNeeded();

    // The settings document as JUCE's XML properties format lays it out.
    static juce::MemoryBlock documentOf (const juce::StringPairArray& values);

protected:
    // A change arms this copy's own delayed save: the base's would save
    // through JUCE's write.
    void propertyChanged() override;

private:
    class DelayedSave : public juce::Timer
    {
    public:
        explicit DelayedSave (MergingPropertiesFile& fileToSave) : owner (fileToSave) {}
        void timerCallback() override;

    private:
        MergingPropertiesFile& owner;
    };

    const Options settingsOptions;

    // The values as this copy last read or wrote them: a key whose value
    // differs from its value here is one this copy changed.
    juce::StringPairArray lastSynced;

    DelayedSave delayedSave { *this };

    JUCE_DECLARE_NON_COPYABLE (MergingPropertiesFile)
};

} // namespace lm

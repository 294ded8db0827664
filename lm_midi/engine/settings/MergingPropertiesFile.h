#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <map>
#include <optional>

#include "../utilities/FileIdentity.h"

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
//
// JUCE's reader never sees the file: it opens whatever stands at the path and
// waits there for a writer when that is a named pipe. The base is given no
// file, and this one reads it whole without waiting (WholeFileReader), so
// the base's getFile and reload know nothing of it.
class MergingPropertiesFile : public juce::PropertiesFile
{
public:
    // Reads the file at once; a file that is missing or holds no readable
    // settings gives none (SettingsFileAccess sets an unreadable one aside
    // before), and so does one larger than any settings file. So does one
    // that is there but cannot be read whole now; this copy then knows
    // nothing of what the file holds, and a save writes over it only after a
    // read succeeds. A device at the path (a link to /dev/null) keeps the
    // settings in memory for the life of this copy.
    MergingPropertiesFile (const juce::File& file, const Options& options);
    // Saves what is pending, waiting longer for the settings' lock than a
    // save does (SettingsFileLock::closingWaitMilliseconds): no later save
    // would write it.
    ~MergingPropertiesFile() override;

    // The settings file; hides the base's, which is none.
    const juce::File& getFile() const noexcept { return settingsFile; }

    // Reads the file again and writes it with this copy's changes laid over;
    // this copy then holds what was written. The bytes of a file that holds
    // no readable settings any more are copied aside first
    // (SettingsFileAccess::keepBytesAside), or nothing is written, and
    // this copy is written whole; a named pipe, socket or looping link put
    // in its place is moved aside unread, or nothing is written. A file that
    // cannot be read whole now (no permission, no descriptor free, an I/O
    // error) is never set aside or written over with less than it held: the
    // changes are laid over the values this copy last read or wrote only
    // while the file is still the very version it last read or wrote (the
    // same FileIdentity, told without reading it); any other version may
    // hold what another instance stored since, and the save fails until a
    // read succeeds. A file larger than any settings file put in place
    // meanwhile is neither read nor written over: the save fails.
    // From the first look at the file to the rename, the save holds the
    // settings' lock (SettingsFileLock), so that no other process saves in
    // between and has its keys written over; a save that another kept from
    // it for its short wait fails, and the delayed save tries again. Where
    // the file system refuses every lock, the save goes on without one. The
    // save when this copy goes waits longer
    // (SettingsFileLock::closingWaitMilliseconds).
    // False when the file could not be written whole: the file on disk is
    // then as it was, and this copy's changes stay pending for the next save.
    // True, writing nothing and taking no lock, when a device stands at the
    // path: the user keeps no settings file, and the values live in this
    // copy only.
    bool save();

    // The same, only when this copy changed since it last wrote.
    bool saveIfNeeded();

    // How a save merges one key that both this copy and the file changed
    // since this copy last read or wrote the file, for a value that holds
    // several things that instances change one by one (a list of favourite
    // folders): gets the value stored now, the value as this copy last read
    // or wrote it, and this copy's value, and returns the value to write.
    // Without one, this copy's value replaces the stored one. It outlives the
    // caller: it must hold nothing that may go before this file.
    using ValueMerger = std::function<juce::String (const juce::String& stored,
                                                    const juce::String& synced,
                                                    const juce::String& ours)>;
    void setValueMerger (const juce::String& key, ValueMerger merger);

    // Sets a value that the plug-in chose by itself where the user stored
    // none it could use (the folder a browser opens at by default). While
    // this copy knows what the file holds, that is an ordinary change. While
    // it does not (the file could not be read when this copy opened it), the
    // value is this copy's only: a stored value of the key, which it could
    // not see, is the user's, so the first save that reads the file takes
    // that one instead, and writes this one only where the file holds none.
    // A later change of the key (set or removed) is an ordinary change.
    void setDefaultValue (const juce::String& key, const juce::var& value);

    // A key's value as this copy last read or wrote the file (empty when it
    // held none): the best stand-in for the stored value while the file
    // cannot be read.
    juce::String getSyncedValue (const juce::String& key) const;

    // The settings document as JUCE's XML properties format lays it out.
    static juce::MemoryBlock documentOf (const juce::StringPairArray& values);

    // Tests only: called by every save that writes, while it holds the lock,
    // after its read and merge and just before it writes and renames the new
    // version, so that a test can let another process save at that moment.
    // Null otherwise.
    static std::function<void()> pauseBeforeWriting;

protected:
    // A change arms this copy's own delayed save: the base's would save
    // through JUCE's write. A default value whose key changed stops being one.
    void propertyChanged() override;

private:
    // save(), waiting that long at most for the settings' lock.
    bool saveWaiting (int lockWaitMilliseconds);

    class DelayedSave : public juce::Timer
    {
    public:
        explicit DelayedSave (MergingPropertiesFile& fileToSave) : owner (fileToSave) {}
        void timerCallback() override;

    private:
        MergingPropertiesFile& owner;
    };

    const juce::File settingsFile;
    const Options settingsOptions;

    // The values as this copy last read or wrote them: a key whose value
    // differs from its value here is one this copy changed. Advances only
    // with a write that succeeded (or to what the file was seen to hold).
    juce::StringPairArray lastSynced;

    // The version of the file that lastSynced holds the values of: none when
    // nothing was there, or when lastSynced is no version of what is there
    // (a damaged file that could not be written over).
    std::optional<FileIdentity> syncedIdentity;

    // False while the file was there but never read whole by this copy:
    // lastSynced is then no version of it, and nothing may replace it.
    bool knowsStoredValues = true;

    // The values setDefaultValue set while knowsStoredValues was false, by
    // key, as long as the key keeps that value.
    std::map<juce::String, juce::String> defaultsWhileUnknown;

    // A device at the path: nothing is read or written for the life of this copy.
    bool keptInMemory = false;

    std::map<juce::String, ValueMerger> valueMergers;

    DelayedSave delayedSave { *this };

    JUCE_DECLARE_NON_COPYABLE (MergingPropertiesFile)
};

} // namespace lm

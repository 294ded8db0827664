#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace lm
{

// The one place that decides where the product keeps its files. On Linux the
// folders follow the XDG base-directory variables, so a test (or a user) can
// move all of them by setting XDG_CACHE_HOME, XDG_CONFIG_HOME and XDG_DATA_HOME.
//
//   temporary MIDI files   $XDG_CACHE_HOME/Larkmoor/<deliverable name>/
//   settings file          $XDG_CONFIG_HOME/Larkmoor/
//   presets, bindings      $XDG_CONFIG_HOME/Larkmoor/Morvix2/
//   MIDI and instruments   $XDG_DATA_HOME/Larkmoor/Morvix2/
//   volumes                visible folders in /media/$USER, /run/media/$USER, /mnt
class ProductFolders
{
public:
    // "Morvix 2" or "Morvix 2 MFX": each deliverable has its own temporary folder.
    static juce::String getDeliverableName();

    // Created on demand; shared by every instance of the deliverable, unless
    // this process was given a folder of its own (below).
    static juce::File getTemporaryFolder();
    // The shared folder's path, nothing created: for what must come before
    // the folder is made (its lock, AppTempFileDeleter).
    static juce::File getTemporaryFolderPath();

    // Makes getTemporaryFolder give that folder in place of the shared one,
    // for the whole process; an empty File goes back to the shared one. Only
    // AppTempFileDeleter sets it, when it could not share the lock that keeps
    // other processes from removing the shared folder. Such a folder is
    // never made anew where it went missing (removed from outside): made
    // without what keeps it, another process would take it for a crashed
    // one's and delete it. getTemporaryFolder asks `renew` for another one
    // instead (under a lock of its own, so that a renewal never runs once
    // the folder is set back), and gives the missing one where that fails.
    static void setOwnTemporaryFolder (const juce::File& folder, std::function<juce::File()> renew = nullptr);

    static juce::File getSettingsFolder();
    static juce::File getUserDataFolder();
    static juce::File getPresetFolder();
    static juce::File getMappingPresetFolder();
    static juce::File getMachineDataFolder();

    // The folders directly inside the volume parents (hidden ones included), in
    // the order the file system lists them; missing parents are skipped.
    static juce::Array<juce::File> getVolumeRoots();

    // Replaces the parents that getVolumeRoots searches, so that tests never
    // look at the machine's real mounts; an empty list searches nothing.
    static void setVolumeParents (const juce::Array<juce::File>& parents);
    // Goes back to /media/$USER, /run/media/$USER and /mnt.
    static void useDefaultVolumeParents();

    // True when the file lies below the folder (the folder itself is not inside).
    static bool isInside (const juce::File& file, const juce::File& folder);

private:
    static juce::File xdgFolder (const char* variable, const juce::String& defaultBelowHome);
    static juce::File makerFolder (const juce::File& base);
    static juce::Array<juce::File> getVolumeParents();
};

} // namespace lm

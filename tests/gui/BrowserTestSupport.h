#pragma once

// Shared by the file browser tests: a scratch folder of generated folders and
// MIDI files, waiting for a directory list's scan, mouse events built for a
// component, and a plug-in instance whose folders are the test's own.
#include "GuiTestSupport.h"
#include "PadSourceTestSupport.h"

#include <memory>

namespace browser_test
{

// A folder to browse: three folders, three MIDI files (each of one note, of
// its own pitch), a text file and a folder named like a MIDI file.
struct Tree
{
    explicit Tree (const juce::String& name);

    juce::File root, kit2, kit10, alpha, folderNamedMid;
    juce::File a, b, c, text;

    // A MIDI file of one note, one beat long, in a clip of four beats.
    static juce::File writeNoteFile (const juce::File& file, int note);
};

// Runs the message loop until the list has scanned its folder and told its
// listeners.
void waitForScan (juce::DirectoryContentsList& list);

// A mouse event at a point of the component, as the framework would deliver it.
juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> at, juce::ModifierKeys modifiers = {},
                          int clicks = 1);

// The folder the browser shows, as a plug-in stored it last in the settings.
juce::String storedBrowsedFolder();

// The entry's index in the directory list, or -1.
int rowOf (juce::DirectoryContentsList& list, const juce::File& file);

// No mounted volumes while it lives, and no settings file left by an earlier
// test of the process, nor for a later one: made before the processor (and
// so gone after it), so that folder lists hold only what the test made.
struct NoVolumes
{
    NoVolumes()
    {
        lm::ProductFolders::setVolumeParents ({});
        settingsFile().deleteFile();
    }

    ~NoVolumes()
    {
        lm::ProductFolders::useDefaultVolumeParents();
        settingsFile().deleteFile();
    }

    static juce::File settingsFile() { return lm::ProductFolders::getSettingsFolder().getChildFile ("Morvix2.settings"); }
};

// Records what a browser or list tells its listeners.
class RecordingListener : public juce::FileBrowserListener
{
public:
    void selectionChanged() override { ++selectionChanges; }
    void fileClicked (const juce::File& f, const juce::MouseEvent&) override { clicked.add (f); }
    void fileDoubleClicked (const juce::File& f) override { doubleClicked.add (f); }
    void browserRootChanged (const juce::File& f) override { roots.add (f); }

    int selectionChanges = 0;
    juce::Array<juce::File> clicked, doubleClicked, roots;
};

// Replaces the desktop hooks for its lifetime and records what reached them.
class RecordedDesktop
{
public:
    RecordedDesktop();
    ~RecordedDesktop();

    juce::Array<juce::File> revealed;
    juce::StringArray draggedOut;
    bool hostActive = true;

private:
    decltype (lm::DesktopHooks::revealFile) previousReveal;
    decltype (lm::DesktopHooks::dragFilesOut) previousDrag;
    decltype (lm::DesktopHooks::isHostActive) previousActive;
};

// The favourites entry with exactly this path, or null.
const lm::FavPath* entryFor (lm::MorvixMixerProcessor& processor, const juce::File& folder);

} // namespace browser_test

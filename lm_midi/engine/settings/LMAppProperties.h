#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>

#include "../utilities/AppTempFileDeleter.h"
#include "InstrumentFileFilter.h"
#include "MidiFileFilter.h"
#include "SettingsFileAccess.h"

namespace lm
{

// One plug-in instance's access to the per-user settings file, the file
// filters and the product's folders. Every instance of both deliverables
// shares the one file; each keeps its own copy, and a save merges the keys
// this copy changed into what the file holds then (MergingPropertiesFile).
// Message thread only.
class LMAppProperties
{
public:
    static const juce::String GUI_MAIN_PANEL_WIDTH_KEY;
    static const juce::String GUI_MAIN_PANEL_HEIGHT_KEY;
    static const juce::String SHOW_BROWSER_KEY;

    static constexpr int widthWithBrowser = 1086;
    static constexpr int widthWithoutBrowser = 722;

    // Keeps the temporary folder alive while this settings object lives.
    juce::SharedResourcePointer<AppTempFileDeleter> tempFileDeleter;
    std::unique_ptr<SettingsFileAccess> appProperties;
    std::unique_ptr<MidiFileFilter> midiFileFilter;
    // Nothing in the product browses instruments yet.
    std::unique_ptr<InstrumentFileFilter> instrumentFileFilter;

    LMAppProperties();
    // Writes pending settings before anything is released.
    ~LMAppProperties();

    // Sets the settings-file options (on every call) and returns the access;
    // callers read and write through its getUserSettings().
    SettingsFileAccess& getGlobalAppProperties();

    void setGUIMainPanelSize (int width, int height);

    // The stored width, else the default width for the browser being shown or not.
    int getGUIMainPanelWidth();

    // These only build paths: nothing is created or checked.
    static juce::File getPresetDirectory();
    static juce::File getMappingPresetDirectory();
    static juce::File getLMMIDIDirectory();
    static juce::File getFactoryInstrumentsDirectory();

    // Creates the folders that must exist from the start: the user product
    // folder, the MIDI folder with its factory, user and expansion folders, the
    // factory instruments folder and the preset folder. Existing folders stay
    // as they are; a folder that cannot be created is left out silently.
    static void createProductFolders();

    static juce::PropertiesFile::Options getSettingsOptions();

private:
    JUCE_DECLARE_NON_COPYABLE (LMAppProperties)
};

} // namespace lm

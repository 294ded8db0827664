#include "../../lm_midi.h"

#include <limits>

namespace lm
{

const juce::String LMAppProperties::GUI_MAIN_PANEL_WIDTH_KEY ("GUIMainPanelWidth");
const juce::String LMAppProperties::GUI_MAIN_PANEL_HEIGHT_KEY ("GUIMainPanelHeight");
const juce::String LMAppProperties::SHOW_BROWSER_KEY ("ShowBrowser");

LMAppProperties::LMAppProperties()
    : appProperties (std::make_unique<SettingsFileAccess>()),
      midiFileFilter (std::make_unique<MidiFileFilter>()),
      instrumentFileFilter (std::make_unique<InstrumentFileFilter>())
{
    getGlobalAppProperties();
}

LMAppProperties::~LMAppProperties()
{
    // The settings' own last save waits longer for the lock than a save
    // (MergingPropertiesFile): a save here first would add its wait to that.
    appProperties->closeFiles();
}

juce::PropertiesFile::Options LMAppProperties::getSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Morvix2";
    options.filenameSuffix = ".settings";
    options.folderName = "Larkmoor";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

SettingsFileAccess& LMAppProperties::getGlobalAppProperties()
{
    appProperties->setStorageParameters (getSettingsOptions());
    return *appProperties;
}

void LMAppProperties::setGUIMainPanelSize (int width, int height)
{
    if (auto* settings = getGlobalAppProperties().getUserSettings())
    {
        settings->setValue (GUI_MAIN_PANEL_WIDTH_KEY, width);
        settings->setValue (GUI_MAIN_PANEL_HEIGHT_KEY, height);
    }
}

int LMAppProperties::getGUIMainPanelWidth()
{
    auto* settings = getGlobalAppProperties().getUserSettings();

    if (settings == nullptr)
        return widthWithBrowser;

    if (settings->containsKey (GUI_MAIN_PANEL_WIDTH_KEY))
    {
        // The file may have been edited by hand: a text without a number reads
        // as 0, and a negative or overlong number is kept inside the int range
        // that a layout can use, instead of wrapping around.
        juce::XmlElement stored ("Setting");
        stored.setAttribute (GUI_MAIN_PANEL_WIDTH_KEY, settings->getValue (GUI_MAIN_PANEL_WIDTH_KEY));
        return GuardedXml::readInt (stored, GUI_MAIN_PANEL_WIDTH_KEY, 0, 0, std::numeric_limits<int>::max());
    }

    const bool browserShown = ! settings->containsKey (SHOW_BROWSER_KEY)
                              || settings->getBoolValue (SHOW_BROWSER_KEY);

    return browserShown ? widthWithBrowser : widthWithoutBrowser;
}

juce::File LMAppProperties::getPresetDirectory()
{
    return ProductFolders::getPresetFolder();
}

juce::File LMAppProperties::getMappingPresetDirectory()
{
    return ProductFolders::getMappingPresetFolder();
}

juce::File LMAppProperties::getLMMIDIDirectory()
{
    return ProductFolders::getMachineDataFolder().getChildFile ("LM MIDI");
}

juce::File LMAppProperties::getFactoryInstrumentsDirectory()
{
    return ProductFolders::getMachineDataFolder().getChildFile ("Factory Instruments");
}

void LMAppProperties::createProductFolders()
{
    const auto midiFolder = getLMMIDIDirectory();

    // The binding-preset folder is left to the first saved binding preset.
    for (const auto& folder : { ProductFolders::getUserDataFolder(),
                                midiFolder,
                                getFactoryInstrumentsDirectory(),
                                midiFolder.getChildFile ("Factory MIDI"),
                                midiFolder.getChildFile ("User MIDI"),
                                getPresetDirectory(),
                                midiFolder.getChildFile ("LM Expansion MIDI") })
    {
        folder.createDirectory();
    }
}

} // namespace lm

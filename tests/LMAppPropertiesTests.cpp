#include <gtest/gtest.h>

#include <lm_midi/lm_midi.h>

#include "TestSupport.h"

#include <climits>
#include <cstdlib>
#include <string>

namespace
{

juce::File environmentFolder (const char* variable)
{
    return juce::File (juce::String::fromUTF8 (std::getenv (variable)));
}

juce::File settingsFile()
{
    return environmentFolder ("XDG_CONFIG_HOME").getChildFile ("Larkmoor/Morvix2.settings");
}

// Every test starts without a settings file, as on a fresh machine.
class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override { settingsFile().deleteFile(); }
    void TearDown() override { settingsFile().deleteFile(); }
};

} // namespace

//==============================================================================
TEST_F (SettingsFileTest, settings_are_saved_in_the_config_folder_and_not_in_the_home_folder)
{
    {
        lm::LMAppProperties settings;
        settings.setGUIMainPanelSize (1086, 543);
    }

    ASSERT_TRUE (settingsFile().existsAsFile());
    EXPECT_FALSE (environmentFolder ("HOME").getChildFile ("Larkmoor").exists());

    const auto xml = juce::parseXML (settingsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
}

TEST_F (SettingsFileTest, the_settings_file_options_are_those_of_the_product)
{
    lm::LMAppProperties settings;
    const auto& options = settings.getGlobalAppProperties().getStorageParameters();

    EXPECT_EQ (options.applicationName, "Morvix2");
    EXPECT_EQ (options.filenameSuffix, ".settings");
    EXPECT_EQ (options.folderName, "Larkmoor");
    EXPECT_FALSE (options.commonToAllUsers);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (settings.getGlobalAppProperties().getSettingsFile(), settingsFile());
}

TEST_F (SettingsFileTest, a_large_gui_size_written_by_one_instance_is_read_by_the_next)
{
    {
        lm::LMAppProperties writer;
        writer.setGUIMainPanelSize (1352, 676);
        ASSERT_TRUE (writer.getGlobalAppProperties().saveIfNeeded());
    }

    lm::LMAppProperties reader;
    auto* settings = reader.getGlobalAppProperties().getUserSettings();

    ASSERT_NE (settings, nullptr);
    EXPECT_TRUE (settings->containsKey ("GUIMainPanelHeight"));
    EXPECT_EQ (settings->getIntValue ("GUIMainPanelHeight"), 676);
    EXPECT_EQ (reader.getGUIMainPanelWidth(), 1352);
}

TEST_F (SettingsFileTest, pending_changes_are_saved_when_the_settings_object_goes)
{
    {
        lm::LMAppProperties writer;
        writer.getGlobalAppProperties().getUserSettings()->setValue ("ShowBrowser", false);
    }

    lm::LMAppProperties reader;
    EXPECT_EQ (reader.getGUIMainPanelWidth(), 722);
}

TEST_F (SettingsFileTest, keys_are_case_sensitive)
{
    lm::LMAppProperties settings;
    settings.getGlobalAppProperties().getUserSettings()->setValue ("showbrowser", false);

    EXPECT_EQ (settings.getGUIMainPanelWidth(), 1086);
}

//==============================================================================
struct UnreadableCase
{
    const char* name;
    std::string content;

    friend void PrintTo (const UnreadableCase& c, std::ostream* os) { *os << c.name; }
};

class UnreadableSettings : public SettingsFileTest,
                           public ::testing::WithParamInterface<UnreadableCase>
{
protected:
    void TearDown() override
    {
        unreadableCopy().deleteFile();
        SettingsFileTest::TearDown();
    }

    static juce::File unreadableCopy() { return settingsFile().getSiblingFile ("Morvix2.settings.unreadable"); }
};

// JUCE's own reader of the settings file would crash, hang or run out of
// memory on these: none of it reaches that reader. The settings start empty,
// the file is kept beside under another name, and the next save writes a new
// file that reads again.
TEST_P (UnreadableSettings, an_unreadable_settings_file_gives_empty_settings_and_is_kept_aside)
{
    const auto& c = GetParam();
    settingsFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (settingsFile().replaceWithData (c.content.data(), c.content.size()));

    {
        lm::LMAppProperties settings;
        EXPECT_EQ (settings.getGUIMainPanelWidth(), 1086);
        EXPECT_EQ (settings.getGlobalAppProperties().getUserSettings()->getAllProperties().size(), 0);
        settings.setGUIMainPanelSize (1352, 676);
    }

    juce::MemoryBlock kept;
    ASSERT_TRUE (unreadableCopy().loadFileAsData (kept));
    EXPECT_EQ (kept, juce::MemoryBlock (c.content.data(), c.content.size()));

    lm::LMAppProperties next;
    EXPECT_EQ (next.getGUIMainPanelWidth(), 1352);
}

namespace
{
std::string settingsDocument (const std::string& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n" + values + "\n</PROPERTIES>\n";
}

std::string nestedTooDeep()
{
    std::string levels;

    for (int i = 0; i < 1000; ++i)
        levels += "<a>";

    for (int i = 0; i < 1000; ++i)
        levels += "</a>";

    return settingsDocument ("<VALUE name=\"x\">" + levels + "</VALUE>");
}
} // namespace

INSTANTIATE_TEST_SUITE_P (
    LMAppProperties, UnreadableSettings,
    ::testing::Values (
        UnreadableCase { "not_utf8", settingsDocument ("<VALUE name=\"GUIMainPanelWidth\" val=\"9\xa0" "00\"/>") },
        UnreadableCase { "utf16", std::string ("\xff\xfe<\0P\0/\0>\0", 10) },
        UnreadableCase { "entity_bomb", "<!DOCTYPE PROPERTIES [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                                        "<PROPERTIES><VALUE name=\"x\" val=\"&b;\"/></PROPERTIES>" },
        UnreadableCase { "nested_too_deep", nestedTooDeep() },
        // JUCE's reader turns a stored XML value back into text with its
        // single-line writer, which writes a null line break after text
        // followed by an element.
        UnreadableCase { "mixed_content_in_a_stored_value",
                         settingsDocument ("<VALUE name=\"FavMidiDirectory\"><FavMidiDirectory>text<FavPath absPath=\""
                                           + std::string (80, 'p') + "\" isFav=\"1\"/></FavMidiDirectory></VALUE>") },
        UnreadableCase { "binary_properties", std::string ("PROP\1\0\0\0\0\0\0\0", 12) },
        UnreadableCase { "another_root", settingsDocument ("").replace (settingsDocument ("").find ("PROPERTIES"), 10, "SETTINGS") },
        UnreadableCase { "cut_short", settingsDocument ("<VALUE name=\"ShowBrowser\" val=\"0\"/>").substr (0, 60) }));

TEST_F (SettingsFileTest, a_settings_file_edited_by_hand_with_a_byte_order_mark_and_non_ascii_values_reads)
{
    const auto content = "\xef\xbb\xbf" + settingsDocument ("  <VALUE name=\"ShowBrowser\" val=\"0\"/>\n"
                                                         "  <VALUE name=\"LastBrowsedMidiDirectory\" val=\"/M\xc3\xbcsik\"/>");
    settingsFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (settingsFile().replaceWithData (content.data(), content.size()));

    lm::LMAppProperties settings;
    EXPECT_EQ (settings.getGUIMainPanelWidth(), 722);
    EXPECT_EQ (settings.getGlobalAppProperties().getUserSettings()->getValue ("LastBrowsedMidiDirectory"),
               juce::String::fromUTF8 ("/M\xc3\xbcsik"));
    EXPECT_FALSE (settingsFile().getSiblingFile ("Morvix2.settings.unreadable").exists());
}

//==============================================================================
struct WidthCase
{
    const char* showBrowser; // stored text, or null for no key
    const char* width;       // stored text, or null for no key
    int expected;
};

class SettingsWidth : public SettingsFileTest,
                      public ::testing::WithParamInterface<WidthCase> {};

TEST_P (SettingsWidth, the_panel_width_follows_the_stored_width_or_the_browser)
{
    const auto c = GetParam();
    lm::LMAppProperties settings;
    auto* stored = settings.getGlobalAppProperties().getUserSettings();

    if (c.showBrowser != nullptr)
        stored->setValue ("ShowBrowser", c.showBrowser);

    if (c.width != nullptr)
        stored->setValue ("GUIMainPanelWidth", c.width);

    EXPECT_EQ (settings.getGUIMainPanelWidth(), c.expected)
        << (c.showBrowser != nullptr ? c.showBrowser : "-") << " / " << (c.width != nullptr ? c.width : "-");
}

INSTANTIATE_TEST_SUITE_P (
    LMAppProperties, SettingsWidth,
    ::testing::Values (
        WidthCase { nullptr, nullptr, 1086 },
        WidthCase { "1", nullptr, 1086 },
        WidthCase { "0", nullptr, 722 },
        WidthCase { "0", "1352", 1352 },
        WidthCase { "1", "722", 722 },
        // Hand-edited files: no number, a negative one, and one past the int range.
        WidthCase { nullptr, "wide", 0 },
        WidthCase { nullptr, "-40", 0 },
        WidthCase { nullptr, "4294968382", INT_MAX }));

//==============================================================================
struct FilterCase
{
    const char* name;
    bool makeFile;   // a file of that name, else a folder
    bool create;     // false: nothing of that name exists
    bool midi;       // expected of the MIDI filter
    bool instrument; // expected of the instrument filter
};

class FileFilters : public ::testing::TestWithParam<FilterCase> {};

TEST_P (FileFilters, only_existing_files_with_a_matching_extension_are_suitable)
{
    const auto c = GetParam();
    const auto folder = testing_support::freshFolder ("filters");
    const auto item = folder.getChildFile (c.name);

    if (c.create)
    {
        ASSERT_TRUE (c.makeFile ? item.replaceWithText ("x") : item.createDirectory().wasOk());
    }

    const lm::MidiFileFilter midi;
    const lm::InstrumentFileFilter instrument;

    EXPECT_EQ (midi.isFileSuitable (item), c.midi) << c.name;
    EXPECT_EQ (instrument.isFileSuitable (item), c.instrument) << c.name;
}

INSTANTIATE_TEST_SUITE_P (
    LMAppProperties, FileFilters,
    ::testing::Values (
        FilterCase { "drums.mid", true, true, true, false },
        FilterCase { "DRUMS.MID", true, true, true, false },
        FilterCase { "bass.Midi", true, true, true, false },
        FilterCase { "folder.mid", false, true, false, false },
        FilterCase { "missing.mid", true, false, false, false },
        FilterCase { "notes.mid.txt", true, true, false, false },
        FilterCase { "piano.sfz", true, true, false, true },
        FilterCase { "piano.SFZ", true, true, false, true },
        FilterCase { "folder.sfz", false, true, false, false },
        FilterCase { "missing.sfz", true, false, false, false }));

TEST (LMAppProperties, every_folder_passes_the_file_filters)
{
    const auto folder = testing_support::freshFolder ("filter-folders");

    EXPECT_TRUE (lm::MidiFileFilter().isDirectorySuitable (folder));
    EXPECT_TRUE (lm::InstrumentFileFilter().isDirectorySuitable (folder));
}

//==============================================================================
TEST (LMAppProperties, the_folders_lie_below_the_redirected_config_and_data_folders)
{
    const auto config = environmentFolder ("XDG_CONFIG_HOME");
    const auto data = environmentFolder ("XDG_DATA_HOME");

    EXPECT_EQ (lm::LMAppProperties::getPresetDirectory(), config.getChildFile ("Larkmoor/Morvix2/Presets"));
    EXPECT_EQ (lm::LMAppProperties::getMappingPresetDirectory(), config.getChildFile ("Larkmoor/Morvix2/Mapping"));
    EXPECT_EQ (lm::LMAppProperties::getLMMIDIDirectory(), data.getChildFile ("Larkmoor/Morvix2/LM MIDI"));
    EXPECT_EQ (lm::LMAppProperties::getFactoryInstrumentsDirectory(), data.getChildFile ("Larkmoor/Morvix2/Factory Instruments"));
}

TEST (LMAppProperties, creating_the_folders_makes_the_tree_and_leaves_existing_content_alone)
{
    const auto config = environmentFolder ("XDG_CONFIG_HOME");
    const auto data = environmentFolder ("XDG_DATA_HOME");
    config.getChildFile ("Larkmoor/Morvix2").deleteRecursively();
    data.getChildFile ("Larkmoor/Morvix2").deleteRecursively();

    lm::LMAppProperties::createProductFolders();

    for (const auto* path : { "Larkmoor/Morvix2/Presets" })
        EXPECT_TRUE (config.getChildFile (path).isDirectory()) << path;

    for (const auto* path : { "Larkmoor/Morvix2/LM MIDI/Factory MIDI",
                              "Larkmoor/Morvix2/LM MIDI/User MIDI",
                              "Larkmoor/Morvix2/LM MIDI/LM Expansion MIDI",
                              "Larkmoor/Morvix2/Factory Instruments" })
        EXPECT_TRUE (data.getChildFile (path).isDirectory()) << path;

    // The binding-preset folder appears only with the first binding preset.
    EXPECT_FALSE (lm::LMAppProperties::getMappingPresetDirectory().exists());

    const auto preset = lm::LMAppProperties::getPresetDirectory().getChildFile ("mine.mvx");
    ASSERT_TRUE (preset.replaceWithText ("kept"));

    lm::LMAppProperties::createProductFolders();

    EXPECT_EQ (preset.loadFileAsString(), "kept");
}

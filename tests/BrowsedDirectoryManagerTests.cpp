/*
 * Tests the browsed-directory managers, which build a list of folder entries from volume roots, a
 * list stored as XML in the user settings, and default folders. The fixture points volume
 * discovery at a scratch folder holding two visible disks, a dot-folder and a plain file, and
 * deletes the settings file before and after each test, so each list depends only on what the test
 * stores. Managers are made by calling reset and then, for MIDI, addDefaultPaths. The tests read
 * back each entry's absPath order, isFav and isDefault flags, and the current entry.
 */
#include <gtest/gtest.h>

#include <lm_midi/lm_midi.h>

#include "TestSupport.h"

#include <type_traits>

namespace browsed_directory_manager_tests
{

// The helpers return unique_ptr<BrowsedDirectoryManager> holding derived objects. That deletion
// runs the derived destructor only when the base one is virtual.
static_assert (std::has_virtual_destructor_v<lm::BrowsedDirectoryManager>,
               "managers are deleted through base pointers");

namespace
{

// The MIDI manager's last default entry, and also its current entry after it is built.
juce::String homePath()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
}

// Volumes come from a scratch folder instead of the machine's mounts, and
// every test starts without a settings file.
class BrowsedFolders : public ::testing::Test
{
protected:
    // Each test gets a fresh volumes folder, so folders from one test never show up in another.
    void SetUp() override
    {
        // The folders are made with Disk B first. Expected lists come from getVolumeRoots rather
        // than being written out, so no test depends on the order the file system lists them in.
        volumesParent = testing_support::freshFolder ("volumes");

        for (auto name : { "Disk B", "Disk A", ".hidden" })
            volumesParent.getChildFile (name).createDirectory();

        // A plain file beside the folders. The first test expects exactly two visible volumes, so
        // getVolumeRoots must not return it.
        volumesParent.getChildFile ("notes.txt").replaceWithText ("not a volume");
        lm::ProductFolders::setVolumeParents ({ volumesParent });
        // The file is deleted before LMAppProperties is created, so no list stored by an earlier
        // run is loaded.
        settingsFile().deleteFile();
        settings = std::make_shared<lm::LMAppProperties>();
    }

    void TearDown() override
    {
        // Settings are released before their file is removed. The default volume parents are then
        // restored so that later suites see the machine's real mounts.
        settings.reset();
        settingsFile().deleteFile();
        lm::ProductFolders::useDefaultVolumeParents();
    }

    // The file that SetUp and TearDown delete, in the product's settings folder.
    static juce::File settingsFile()
    {
        return lm::ProductFolders::getSettingsFolder().getChildFile ("Morvix2.settings");
    }

    // Tests call this before making a manager, so the value is already in place when that manager
    // loads its list. The key is one of the manager's ids, such as FavMidiDirectory.
    void store (const juce::String& key, const juce::String& value)
    {
        settings->getGlobalAppProperties().getUserSettings()->setValue (key, value);
    }

    // The visible volumes in the order the file system lists them.
    juce::StringArray volumePaths() const
    {
        juce::StringArray paths;

        // Dot-prefixed names are dropped here. The first test separately checks that the manager
        // never lists the .hidden folder.
        for (const auto& volume : lm::ProductFolders::getVolumeRoots())
            if (! volume.getFileName().startsWithChar ('.'))
                paths.add (volume.getFullPathName());

        return paths;
    }

    juce::String volume (const char* name) const
    {
        return volumesParent.getChildFile (name).getFullPathName();
    }

    // Built as the combined source builds it.
    std::unique_ptr<lm::BrowsedDirectoryManager> makeMidiManager()
    {
        // The MIDI manager is built in three steps. As the tests observe, reset yields the empty
        // entry, the volumes and any stored entries, and addDefaultPaths then appends the MIDI
        // folder and home.
        auto manager = std::make_unique<lm::MidiBrowsedDirectoryManager> (settings);
        manager->reset();
        manager->addDefaultPaths();
        return manager;
    }

    std::unique_ptr<lm::BrowsedDirectoryManager> makeInstrumentManager()
    {
        // No addDefaultPaths here. Only the_instrument_defaults_are_starred adds the instrument
        // defaults, and does so itself.
        auto manager = std::make_unique<lm::InstrumentBrowsedDirectoryManager> (settings);
        manager->reset();
        return manager;
    }

    static juce::StringArray pathsOf (const lm::BrowsedDirectoryManager& manager)
    {
        juce::StringArray result;

        // The paths come back in list order, so comparisons check order as well as content.
        for (const auto& entry : manager.favPathListModel->paths)
            result.add (entry.absPath);

        return result;
    }

    // The comparison is case-sensitive and returns the first match, or nullptr when the path is
    // absent. Tests that may miss assert on null before they dereference.
    static const lm::FavPath* find (const lm::BrowsedDirectoryManager& manager, const juce::String& path)
    {
        for (const auto& entry : manager.favPathListModel->paths)
            if (entry.absPath == path)
                return &entry;

        return nullptr;
    }

    juce::File volumesParent;
    // Shared with every manager made from it. A test can replace it to act as the next instance of
    // the app reading the same file.
    std::shared_ptr<lm::LMAppProperties> settings;
};

} // namespace

//==============================================================================
TEST_F (BrowsedFolders, a_new_midi_manager_lists_volumes_the_midi_folder_and_home_with_home_current)
{
    const auto manager = makeMidiManager();

    // A one-string constructor, so the list starts with a single empty entry. Volumes, the MIDI
    // folder and home follow.
    juce::StringArray expected ("");
    expected.addArray (volumePaths());
    expected.add (lm::LMAppProperties::getLMMIDIDirectory().getFullPathName());
    expected.add (homePath());

    // Confirms the fixture yields two visible volumes, so the flag loops below are not empty.
    EXPECT_EQ (volumePaths().size(), 2);
    EXPECT_EQ (pathsOf (*manager), expected);

    for (const auto& path : volumePaths())
    {
        EXPECT_TRUE (find (*manager, path)->isFav) << path;
        EXPECT_TRUE (find (*manager, path)->isDefault) << path;
    }

    // The MIDI folder and home are defaults but not favourites, unlike the volumes.
    for (const auto& path : { lm::LMAppProperties::getLMMIDIDirectory().getFullPathName(), homePath() })
    {
        EXPECT_FALSE (find (*manager, path)->isFav) << path;
        EXPECT_TRUE (find (*manager, path)->isDefault) << path;
    }

    EXPECT_EQ (manager->favPathListModel->current.absPath, homePath());
    EXPECT_FALSE (pathsOf (*manager).contains (volume (".hidden")));
}

TEST_F (BrowsedFolders, adding_the_default_folders_again_duplicates_nothing)
{
    const auto manager = makeMidiManager();
    const auto before = pathsOf (*manager);

    // A second call finds every default already listed and adds nothing.
    manager->addDefaultPaths();

    EXPECT_EQ (pathsOf (*manager), before);
}

TEST_F (BrowsedFolders, missing_volume_parents_give_no_volume_entries)
{
    // A parent folder that does not exist. The list falls back to the empty entry and the two
    // defaults.
    lm::ProductFolders::setVolumeParents ({ volumesParent.getChildFile ("nowhere") });
    const auto manager = makeMidiManager();

    EXPECT_EQ (pathsOf (*manager),
               juce::StringArray ("", lm::LMAppProperties::getLMMIDIDirectory().getFullPathName(), homePath()));
}

TEST_F (BrowsedFolders, the_ids_and_default_folders_of_each_kind)
{
    // These getters need no reset. The ids are the settings keys that store() writes.
    const lm::MidiBrowsedDirectoryManager midi (settings);
    const lm::InstrumentBrowsedDirectoryManager instrument (settings);

    EXPECT_EQ (midi.getFavDirectoryId(), "FavMidiDirectory");
    EXPECT_EQ (midi.getLastBrowsedDirectoryId(), "LastBrowsedMidiDirectory");
    EXPECT_EQ (midi.getLastSelectedDirectoryId(), "LastSelectedMidiDirectory");
    EXPECT_EQ (midi.getDefaultBrowsedDirectory(), lm::LMAppProperties::getLMMIDIDirectory().getChildFile ("Factory MIDI"));

    EXPECT_EQ (instrument.getFavDirectoryId(), "FavInstrumentDirectory");
    EXPECT_EQ (instrument.getLastBrowsedDirectoryId(), "LastBrowsedInstrumentDirectory");
    EXPECT_EQ (instrument.getLastSelectedDirectoryId(), "LastSelectedInstrumentDirectory");
    EXPECT_EQ (instrument.getDefaultBrowsedDirectory(), lm::LMAppProperties::getFactoryInstrumentsDirectory());
}

//==============================================================================
TEST_F (BrowsedFolders, a_stored_volume_path_in_other_case_is_skipped_and_the_volume_keeps_its_flags)
{
    // The stored path is the Disk A path upper-cased, with both flags 0. The manager treats it as
    // the volume already listed, drops it, and the volume entry keeps true flags.
    store ("FavMidiDirectory", "<FavMidiDirectory><FavPath absPath=\"" + volume ("Disk A").toUpperCase()
                                   + "\" isFav=\"0\" isDefault=\"0\"/></FavMidiDirectory>");

    const auto manager = makeMidiManager();

    EXPECT_EQ (find (*manager, volume ("Disk A").toUpperCase()), nullptr);
    ASSERT_NE (find (*manager, volume ("Disk A")), nullptr);
    EXPECT_TRUE (find (*manager, volume ("Disk A"))->isFav);
    EXPECT_TRUE (find (*manager, volume ("Disk A"))->isDefault);
}

TEST_F (BrowsedFolders, stored_entries_of_any_tag_are_appended_after_the_volumes_and_those_without_a_path_skipped)
{
    // The first element has no absPath and is dropped. A Folder element is taken like a FavPath
    // element. The two stored entries land after the volumes and before the MIDI folder and home.
    store ("FavMidiDirectory", "<FavMidiDirectory>"
                               "<FavPath isFav=\"1\" isDefault=\"1\"/>"
                               "<FavPath absPath=\"/stored/one\" isFav=\"1\" isDefault=\"0\"/>"
                               "<Folder absPath=\"/stored/two\" isFav=\"1\" isDefault=\"0\"/>"
                               "</FavMidiDirectory>");

    const auto manager = makeMidiManager();

    juce::StringArray expected ("");
    expected.addArray (volumePaths());
    expected.addArray ({ "/stored/one", "/stored/two",
                         lm::LMAppProperties::getLMMIDIDirectory().getFullPathName(), homePath() });
    EXPECT_EQ (pathsOf (*manager), expected);
}

struct FlagCase
{
    // When null, the stored element carries no isFav attribute at all.
    const char* attribute; // the stored isFav attribute, or null for none
    bool expected;
};

class StoredFlag : public BrowsedFolders,
                   public ::testing::WithParamInterface<FlagCase> {};

TEST_P (StoredFlag, a_stored_flag_is_true_only_when_its_text_begins_with_a_yes)
{
    const auto c = GetParam();
    // An empty string when the case has no attribute, so the element is written without isFav.
    const juce::String attribute = c.attribute != nullptr ? " isFav=\"" + juce::String (c.attribute) + "\"" : juce::String();
    store ("FavMidiDirectory", "<FavMidiDirectory><FavPath absPath=\"/stored/flag\"" + attribute
                                   + " isDefault=\"0\"/></FavMidiDirectory>");

    const auto manager = makeMidiManager();
    const auto* entry = find (*manager, "/stored/flag");

    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->isFav, c.expected) << (c.attribute != nullptr ? c.attribute : "(none)");
    // Every case stores isDefault as 0, so it must stay false whatever isFav holds.
    EXPECT_FALSE (entry->isDefault);
}

// Leading spaces in "  yes" and a bare "Y" still read as true. An empty value and a missing
// attribute both read as false.
INSTANTIATE_TEST_SUITE_P (
    BrowsedDirectoryManager, StoredFlag,
    ::testing::Values (
        FlagCase { "1", true },
        FlagCase { "  yes", true },
        FlagCase { "Y", true },
        FlagCase { "true", true },
        FlagCase { "0", false },
        FlagCase { "false", false },
        FlagCase { "", false },
        FlagCase { nullptr, false }));

class MalformedStore : public BrowsedFolders,
                       public ::testing::WithParamInterface<const char*> {};

TEST_P (MalformedStore, a_stored_list_that_is_not_xml_leaves_the_defaults)
{
    // The baseline comes from a manager made before anything is stored, so it is the plain default
    // list.
    const auto expected = pathsOf (*makeMidiManager());

    store ("FavMidiDirectory", GetParam());
    const auto manager = makeMidiManager();

    // None of these values changes the list or moves current off home. That includes the
    // well-formed but childless empty root and the root holding only text.
    EXPECT_EQ (pathsOf (*manager), expected);
    EXPECT_EQ (manager->favPathListModel->current.absPath, homePath());
}

INSTANTIATE_TEST_SUITE_P (
    BrowsedDirectoryManager, MalformedStore,
    ::testing::Values (
        "",
        "FavMidiDirectory",
        "<FavMidiDirectory><FavPath absPath=\"/cut",
        "<<<>>>",
        "<FavMidiDirectory>just text</FavMidiDirectory>",
        "<FavMidiDirectory/>",
        // A value from the settings file is parsed with the guards of every
        // document from outside: no DTD, bounded nesting.
        "<!DOCTYPE FavMidiDirectory [<!ENTITY e \"/x\">]><FavMidiDirectory><FavPath absPath=\"&e;\" isFav=\"1\"/></FavMidiDirectory>",
        "<FavMidiDirectory><FavPath absPath=\"/x&#xD800;\" isFav=\"1\"/></FavMidiDirectory>"));

TEST_F (BrowsedFolders, a_list_written_by_the_browser_is_read_back_by_the_next_instance)
{
    // A real folder is created, so the stored path exists on disk.
    const auto kit = testing_support::freshFolder ("stored-kit").getFullPathName();
    {
        // Inside a block, so the writer is destroyed before the reader is made.
        auto writer = makeMidiManager();
        writer->favPathListModel->setFav (kit, true, false);
        auto& file = *settings->getGlobalAppProperties().getUserSettings();
        // The writer's own toXml output, keyed by its fav id, is what the next instance has to
        // parse.
        file.setValue (writer->getFavDirectoryId(), writer->favPathListModel->toXml (writer->getFavDirectoryId()).get());
        ASSERT_TRUE (file.saveIfNeeded());
    }

    // A new LMAppProperties loads the file saved above instead of the one held in memory.
    settings = std::make_shared<lm::LMAppProperties>();
    const auto reader = makeMidiManager();

    ASSERT_NE (find (*reader, kit), nullptr);
    EXPECT_TRUE (find (*reader, kit)->isFav);
    EXPECT_FALSE (find (*reader, kit)->isDefault);
    // With two volumes, index 0 is the empty entry and 1–2 are the volumes. Two entries then
    // precede kit, putting it at 5 = 2 + 3.
    EXPECT_EQ (pathsOf (*reader).indexOf (kit), volumePaths().size() + 3);
}

//==============================================================================
TEST_F (BrowsedFolders, an_instrument_manager_lists_only_volumes_and_its_own_stored_favourites)
{
    // The MIDI favourite sits under the other key. The instrument list must not pick it up.
    store ("FavMidiDirectory", "<FavMidiDirectory><FavPath absPath=\"/midi/fav\" isFav=\"1\" isDefault=\"0\"/></FavMidiDirectory>");
    store ("FavInstrumentDirectory", "<FavInstrumentDirectory><FavPath absPath=\"/sfz/fav\" isFav=\"1\" isDefault=\"0\"/></FavInstrumentDirectory>");

    const auto manager = makeInstrumentManager();

    // Only the empty entry, the volumes and /sfz/fav. No defaults appear, since addDefaultPaths is
    // not called.
    juce::StringArray expected ("");
    expected.addArray (volumePaths());
    expected.add ("/sfz/fav");
    EXPECT_EQ (pathsOf (*manager), expected);
}

TEST_F (BrowsedFolders, the_instrument_defaults_are_starred)
{
    auto manager = makeInstrumentManager();
    manager->addDefaultPaths();

    // Unlike the MIDI defaults, the factory instruments folder is both favourite and default.
    const auto* factory = find (*manager, lm::LMAppProperties::getFactoryInstrumentsDirectory().getFullPathName());
    ASSERT_NE (factory, nullptr);
    EXPECT_TRUE (factory->isFav);
    EXPECT_TRUE (factory->isDefault);
    // Adding defaults does not move the current entry, which stays an empty path.
    EXPECT_EQ (manager->favPathListModel->current.absPath, juce::String());
}

TEST_F (BrowsedFolders, a_manager_without_settings_keeps_its_defaults)
{
    // With null settings, reset still builds the empty entry and the volumes, and reads nothing
    // stored.
    lm::MidiBrowsedDirectoryManager manager (nullptr);
    manager.reset();

    juce::StringArray expected ("");
    expected.addArray (volumePaths());
    EXPECT_EQ (pathsOf (manager), expected);
}

} // namespace browsed_directory_manager_tests

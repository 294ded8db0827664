// Several plug-in instances share the one settings file, each with its own
// copy in memory: a save merges this copy's changes into what the file holds
// now, so that no instance writes back values another one replaced meanwhile.
#include <gtest/gtest.h>

#include <lm_midi/lm_midi.h>

#include "plugin/PluginProcessor.h"
#include "TestSupport.h"

#include <unistd.h>

namespace
{

juce::File settingsFile()
{
    return lm::ProductFolders::getSettingsFolder().getChildFile ("Morvix2.settings");
}

bool isStarred (const lm::BrowsedDirectoryManager& manager, const juce::String& path)
{
    for (const auto& e : manager.favPathListModel->paths)
        if (e.absPath == path)
            return e.isFav;

    return false;
}

juce::File unreadableCopy()
{
    return settingsFile().getSiblingFile ("Morvix2.settings.unreadable");
}

// What a fresh instance would read.
juce::StringPairArray storedValues()
{
    juce::StringPairArray values (false);
    EXPECT_EQ (lm::SettingsFileAccess::readStoredValues (settingsFile(), values), lm::SettingsFileAccess::Stored::values);
    return values;
}

class SettingsMerge : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settingsFile().deleteFile();
        unreadableCopy().deleteFile();
        lm::ProductFolders::setVolumeParents ({});
    }

    void TearDown() override
    {
        lm::ProductFolders::useDefaultVolumeParents();
        settingsFile().deleteFile();
        unreadableCopy().deleteFile();
    }

    static lm::MergingPropertiesFile& settingsOf (lm::LMAppProperties& instance)
    {
        return *instance.getGlobalAppProperties().getUserSettings();
    }

};

//==============================================================================
TEST_F (SettingsMerge, a_save_keeps_the_keys_another_instance_stored_since_this_one_read_the_file)
{
    lm::LMAppProperties first, second;
    settingsOf (first).setValue ("GUIMainPanelHeight", 543);
    settingsOf (second).setValue ("FavMidiDirectory", "<FavMidiDirectory/>");

    ASSERT_TRUE (settingsOf (second).saveIfNeeded());
    ASSERT_TRUE (settingsOf (first).saveIfNeeded());

    const auto stored = storedValues();
    EXPECT_EQ (stored["GUIMainPanelHeight"], "543");
    EXPECT_EQ (stored["FavMidiDirectory"], "<FavMidiDirectory/>") << "the first instance wrote its stale copy over it";

    // The saving copy now holds what it wrote.
    EXPECT_EQ (settingsOf (first).getValue ("FavMidiDirectory"), "<FavMidiDirectory/>");
}

TEST_F (SettingsMerge, only_the_keys_this_copy_changed_or_removed_replace_the_stored_ones)
{
    {
        lm::LMAppProperties writer;
        settingsOf (writer).setValue ("ShowBrowser", true);
        settingsOf (writer).setValue ("GUIMainPanelWidth", 1086);
        settingsOf (writer).setValue ("LastBrowsedMidiDirectory", "/a");
    }

    lm::LMAppProperties first, second;

    // The second instance changes one key, removes one, adds one, and saves.
    settingsOf (second).setValue ("LastBrowsedMidiDirectory", "/b");
    settingsOf (second).removeValue ("ShowBrowser");
    settingsOf (second).setValue ("GUIMainPanelHeight", 676);
    ASSERT_TRUE (settingsOf (second).saveIfNeeded());

    // The first changes another key; its unchanged copies of the others are stale.
    settingsOf (first).setValue ("GUIMainPanelWidth", 1352);
    ASSERT_TRUE (settingsOf (first).saveIfNeeded());

    const auto stored = storedValues();
    EXPECT_EQ (stored["LastBrowsedMidiDirectory"], "/b");
    EXPECT_FALSE (stored.containsKey ("ShowBrowser")) << "a key another instance removed came back";
    EXPECT_EQ (stored["GUIMainPanelHeight"], "676");
    EXPECT_EQ (stored["GUIMainPanelWidth"], "1352");

    // A later change by the second copy does not bring back its old width.
    settingsOf (second).setValue ("ShowBrowser", false);
    ASSERT_TRUE (settingsOf (second).saveIfNeeded());
    EXPECT_EQ (storedValues()["GUIMainPanelWidth"], "1352");
}

TEST_F (SettingsMerge, the_delayed_save_after_a_change_merges_too)
{
    auto options = lm::LMAppProperties::getSettingsOptions();
    options.millisecondsBeforeSaving = 20;
    settingsFile().getParentDirectory().createDirectory();

    lm::MergingPropertiesFile first (settingsFile(), options), second (settingsFile(), options);
    second.setValue ("FavMidiDirectory", "<FavMidiDirectory/>");
    // The delayed saves are timers.
    ASSERT_TRUE (testing_support::runMessagesUntil ([&] { return ! second.needsToBeSaved(); })) << "the delayed save never ran";
    first.setValue ("ShowBrowser", false);
    ASSERT_TRUE (testing_support::runMessagesUntil ([&] { return ! first.needsToBeSaved(); })) << "the delayed save never ran";

    const auto stored = storedValues();
    EXPECT_EQ (stored["FavMidiDirectory"], "<FavMidiDirectory/>");
    EXPECT_EQ (stored["ShowBrowser"], "0");
}

TEST_F (SettingsMerge, a_copy_destroyed_with_pending_changes_merges_them)
{
    lm::LMAppProperties kept;
    settingsOf (kept).setValue ("FavMidiDirectory", "<FavMidiDirectory/>");
    ASSERT_TRUE (settingsOf (kept).saveIfNeeded());

    {
        lm::MergingPropertiesFile goes (settingsFile(), lm::LMAppProperties::getSettingsOptions());
        settingsOf (kept).setValue ("FavMidiDirectory", "<FavMidiDirectory><FavPath absPath=\"/x\"/></FavMidiDirectory>");
        ASSERT_TRUE (settingsOf (kept).saveIfNeeded());
        goes.setValue ("ShowBrowser", true);
    }

    const auto stored = storedValues();
    EXPECT_EQ (stored["ShowBrowser"], "1");
    EXPECT_EQ (stored["FavMidiDirectory"], "<FavMidiDirectory><FavPath absPath=\"/x\"/></FavMidiDirectory>");
}

TEST_F (SettingsMerge, a_file_made_unreadable_meanwhile_is_kept_aside_and_this_copy_is_written)
{
    lm::LMAppProperties instance;
    settingsOf (instance).setValue ("ShowBrowser", false);
    ASSERT_TRUE (settingsOf (instance).saveIfNeeded());

    const std::string damaged = "<!DOCTYPE PROPERTIES [<!ENTITY a \"aaaa\">]><PROPERTIES/>";
    ASSERT_TRUE (settingsFile().replaceWithData (damaged.data(), damaged.size()));

    settingsOf (instance).setValue ("GUIMainPanelHeight", 676);
    ASSERT_TRUE (settingsOf (instance).saveIfNeeded());

    juce::MemoryBlock kept;
    ASSERT_TRUE (unreadableCopy().loadFileAsData (kept));
    EXPECT_EQ (kept, juce::MemoryBlock (damaged.data(), damaged.size()));

    const auto stored = storedValues();
    EXPECT_EQ (stored["ShowBrowser"], "0");
    EXPECT_EQ (stored["GUIMainPanelHeight"], "676");
}

// A file written by hand with a byte order mark reads as settings at a save
// too: its values are merged, and it is not taken for an unreadable one.
TEST_F (SettingsMerge, a_file_with_a_byte_order_mark_written_meanwhile_is_merged_not_kept_aside)
{
    lm::LMAppProperties instance;
    settingsOf (instance).setValue ("GUIMainPanelHeight", 543);
    ASSERT_TRUE (settingsOf (instance).saveIfNeeded());

    const std::string edited = "\xef\xbb\xbf<PROPERTIES><VALUE name=\"ShowBrowser\" val=\"0\"/></PROPERTIES>";
    ASSERT_TRUE (settingsFile().replaceWithData (edited.data(), edited.size()));

    settingsOf (instance).setValue ("GUIMainPanelHeight", 676);
    ASSERT_TRUE (settingsOf (instance).saveIfNeeded());

    EXPECT_FALSE (unreadableCopy().exists());
    const auto stored = storedValues();
    EXPECT_EQ (stored["ShowBrowser"], "0") << "the edited file's value was dropped";
    EXPECT_EQ (stored["GUIMainPanelHeight"], "676");
}

//==============================================================================
// A damaged settings file whose bytes cannot be kept aside (something holding
// files sits where the copy goes) is never written over: the user's bytes
// stay, whether the file was damaged when the settings were opened (behind a
// link or not) or became so before a save. The settings live in memory.
struct CannotKeepCase
{
    const char* name;
    bool damagedBeforeOpening;
    bool behindALink;

    friend void PrintTo (const CannotKeepCase& c, std::ostream* os) { *os << c.name; }
};

class SettingsCannotKeepDamaged : public SettingsMerge, public ::testing::WithParamInterface<CannotKeepCase>
{
protected:
    void TearDown() override
    {
        unreadableCopy().deleteRecursively();
        SettingsMerge::TearDown();
    }
};

TEST_P (SettingsCannotKeepDamaged, a_damaged_file_whose_bytes_cannot_be_kept_aside_is_not_written_over)
{
    const auto& c = GetParam();
    const std::string damaged = "<!DOCTYPE PROPERTIES><PROPERTIES><VALUE name=\"ShowBrowser\" val=\"0\"/></PROPERTIES>";
    const auto obstacle = unreadableCopy().getChildFile ("inside.txt");
    ASSERT_TRUE (unreadableCopy().createDirectory().wasOk());
    ASSERT_TRUE (obstacle.replaceWithText ("kept"));

    auto file = settingsFile();

    if (c.behindALink)
    {
        file = testing_support::freshFolder ("dotfiles").getChildFile ("morvix.settings");
        ASSERT_TRUE (file.replaceWithText ("<PROPERTIES/>"));
        ASSERT_EQ (::symlink (file.getFullPathName().toRawUTF8(), settingsFile().getFullPathName().toRawUTF8()), 0);
    }

    if (c.damagedBeforeOpening)
    {
        ASSERT_TRUE (file.replaceWithData (damaged.data(), damaged.size()));
    }

    {
        lm::LMAppProperties instance;
        settingsOf (instance).setValue ("GUIMainPanelHeight", 543);

        if (c.damagedBeforeOpening)
        {
            EXPECT_FALSE (settingsOf (instance).containsKey ("ShowBrowser")) << "unreadable bytes were read";
        }
        else
        {
            ASSERT_TRUE (settingsOf (instance).saveIfNeeded());
            ASSERT_TRUE (file.replaceWithData (damaged.data(), damaged.size()));
            settingsOf (instance).setValue ("GUIMainPanelHeight", 676);
        }

        EXPECT_FALSE (settingsOf (instance).saveIfNeeded());
        EXPECT_EQ (settingsOf (instance).getValue ("GUIMainPanelHeight"), c.damagedBeforeOpening ? "543" : "676");
    }

    EXPECT_EQ (testing_support::contentOf (file), juce::MemoryBlock (damaged.data(), damaged.size()))
        << "the damaged file was written over, its bytes lost";
    EXPECT_EQ (obstacle.loadFileAsString(), "kept");

    if (c.behindALink)
    {
        EXPECT_EQ (settingsFile().getLinkedTarget(), file);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Table, SettingsCannotKeepDamaged,
    ::testing::Values (
        CannotKeepCase { "damaged_before_opening", true, false },
        CannotKeepCase { "damaged_before_opening_behind_a_link", true, true },
        CannotKeepCase { "damaged_before_a_save", false, false },
        CannotKeepCase { "damaged_before_a_save_behind_a_link", false, true }));

// Everything in the settings folder, by name.
juce::StringArray namesBesideTheSettings()
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (settingsFile().getParentDirectory(), false, "*",
                                                            juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());

    names.sort (false);
    return names;
}

TEST_F (SettingsMerge, a_change_whose_save_failed_is_written_by_the_next_save)
{
    lm::LMAppProperties instance;
    settingsOf (instance).setValue ("GUIMainPanelHeight", 676);

    // A folder where the file should be: nothing can be written.
    ASSERT_TRUE (settingsFile().createDirectory().wasOk());
    EXPECT_FALSE (settingsOf (instance).saveIfNeeded());
    EXPECT_TRUE (settingsOf (instance).needsToBeSaved());

    ASSERT_TRUE (settingsFile().deleteRecursively());
    ASSERT_TRUE (settingsOf (instance).saveIfNeeded());

    EXPECT_EQ (storedValues()["GUIMainPanelHeight"], "676") << "the change was counted as written by the failed save";
    EXPECT_EQ (settingsOf (instance).getValue ("GUIMainPanelHeight"), "676");
}

TEST_F (SettingsMerge, a_save_on_a_full_disk_fails_and_leaves_the_old_file_whole)
{
    auto instance = std::make_unique<lm::LMAppProperties>();
    settingsOf (*instance).setValue ("ShowBrowser", false);
    settingsOf (*instance).setValue ("FavMidiDirectory", "<FavMidiDirectory><FavPath absPath=\"/x\" isFav=\"1\"/></FavMidiDirectory>");
    ASSERT_TRUE (settingsOf (*instance).saveIfNeeded());

    juce::MemoryBlock before;
    ASSERT_TRUE (settingsFile().loadFileAsData (before));
    const auto namesBefore = namesBesideTheSettings();

    settingsOf (*instance).setValue ("GUIMainPanelHeight", 676);

    {
        const testing_support::ScopedFullDisk fullDisk;
        ASSERT_TRUE (fullDisk.isInEffect());
        EXPECT_FALSE (settingsOf (*instance).saveIfNeeded()) << "a save cut short reported success";
    }

    juce::MemoryBlock after;
    ASSERT_TRUE (settingsFile().loadFileAsData (after));
    EXPECT_EQ (after, before) << "the old settings file was not kept whole";
    EXPECT_EQ (namesBesideTheSettings(), namesBefore) << "a cut temporary file was left behind";

    // With room again, the change that could not be written is.
    ASSERT_TRUE (settingsOf (*instance).saveIfNeeded());
    EXPECT_EQ (storedValues()["GUIMainPanelHeight"], "676");

    // The save at destruction on a full disk keeps the file too.
    settingsOf (*instance).setValue ("GUIMainPanelHeight", 543);
    ASSERT_TRUE (settingsFile().loadFileAsData (before));

    {
        const testing_support::ScopedFullDisk fullDisk;
        ASSERT_TRUE (fullDisk.isInEffect());
        instance.reset();
    }

    ASSERT_TRUE (settingsFile().loadFileAsData (after));
    EXPECT_EQ (after, before);

    // The next instance starts with the settings, not with a file moved aside.
    lm::LMAppProperties next;
    EXPECT_FALSE (unreadableCopy().exists());
    EXPECT_EQ (settingsOf (next).getValue ("GUIMainPanelHeight"), "676");
    EXPECT_FALSE (settingsOf (next).getBoolValue ("ShowBrowser", true));
    EXPECT_TRUE (settingsOf (next).getValue ("FavMidiDirectory").contains ("/x"));
}

//==============================================================================
// Two plug-in instances in one host: the first browser's favourites and
// folder survive the second instance's later saves, and a third instance
// starts with them.
TEST_F (SettingsMerge, two_processors_do_not_undo_each_others_favourites_or_last_folder)
{
    const auto starred = testing_support::freshFolder ("merge-starred");
    auto first = std::make_unique<MorvixAudioProcessor>();
    auto second = std::make_unique<MorvixAudioProcessor>();

    auto settingsOfProcessor = [] (MorvixAudioProcessor& p) -> lm::MergingPropertiesFile&
    {
        return *p.midiProcessor->combinedSource->appProperties->getGlobalAppProperties().getUserSettings();
    };

    // The first instance's browser stars a folder, browses it and goes.
    auto& manager = *first->midiProcessor->combinedSource->midiDirectoryManager;
    manager.favPathListModel->setFav (starred.getFullPathName(), true, false);
    auto& firstSettings = settingsOfProcessor (*first);
    firstSettings.setValue (manager.getFavDirectoryId(), manager.favPathListModel->toXml (manager.getFavDirectoryId()).get());
    firstSettings.setValue (manager.getLastBrowsedDirectoryId(), starred.getFullPathName());
    ASSERT_TRUE (firstSettings.saveIfNeeded());

    // The second instance, whose copy predates that, saves a window size and goes.
    second->midiProcessor->combinedSource->appProperties->setGUIMainPanelSize (1352, 676);
    second.reset();
    first.reset();

    const auto stored = storedValues();
    EXPECT_EQ (stored["LastBrowsedMidiDirectory"], starred.getFullPathName());
    EXPECT_EQ (stored["GUIMainPanelHeight"], "676");

    MorvixAudioProcessor third;
    const auto& paths = third.midiProcessor->combinedSource->midiDirectoryManager->favPathListModel->paths;
    const auto found = std::find_if (paths.begin(), paths.end(), [&] (const lm::FavPath& p) { return p.absPath == starred.getFullPathName(); });
    ASSERT_NE (found, paths.end()) << "the starred folder was lost";
    EXPECT_TRUE (found->isFav);
}

TEST_F (SettingsMerge, two_instances_storing_their_favourites_keep_each_others_stars)
{
    const auto x = testing_support::freshFolder ("merge-x").getFullPathName();
    const auto y = testing_support::freshFolder ("merge-y").getFullPathName();

    MorvixAudioProcessor first, second;
    auto& firstFolders = *first.midiProcessor->combinedSource->midiDirectoryManager;
    auto& secondFolders = *second.midiProcessor->combinedSource->midiDirectoryManager;

    firstFolders.favPathListModel->setFav (x, true, false);
    secondFolders.favPathListModel->setFav (y, true, false);
    firstFolders.storeFavourites();
    secondFolders.storeFavourites();

    // The second instance now also knows the first one's star.
    EXPECT_TRUE (isStarred (secondFolders, x));

    // The first unstars its folder; the second, which never touched it, stores again.
    firstFolders.favPathListModel->setFav (x, false, false);
    firstFolders.storeFavourites();
    secondFolders.storeFavourites();

    MorvixAudioProcessor third;
    const auto& thirdFolders = *third.midiProcessor->combinedSource->midiDirectoryManager;
    EXPECT_TRUE (isStarred (thirdFolders, y));
    EXPECT_FALSE (isStarred (thirdFolders, x)) << "the second instance brought back a star the first removed";
}

TEST_F (SettingsMerge, a_star_one_instance_removed_does_not_come_back_when_the_other_stores_a_change)
{
    const auto x = testing_support::freshFolder ("merge-x").getFullPathName();
    const auto y = testing_support::freshFolder ("merge-y").getFullPathName();
    const auto z = testing_support::freshFolder ("merge-z").getFullPathName();

    MorvixAudioProcessor first, second;
    auto& firstFolders = *first.midiProcessor->combinedSource->midiDirectoryManager;
    auto& secondFolders = *second.midiProcessor->combinedSource->midiDirectoryManager;

    firstFolders.favPathListModel->setFav (x, true, false);
    firstFolders.storeFavourites();
    secondFolders.favPathListModel->setFav (y, true, false);
    secondFolders.storeFavourites();

    // The first unstars x; the second, which still shows x starred as it last
    // stored it, stars z and stores.
    firstFolders.favPathListModel->setFav (x, false, false);
    firstFolders.storeFavourites();
    secondFolders.favPathListModel->setFav (z, true, false);
    secondFolders.storeFavourites();

    MorvixAudioProcessor third;
    const auto& thirdFolders = *third.midiProcessor->combinedSource->midiDirectoryManager;
    EXPECT_FALSE (isStarred (thirdFolders, x)) << "the second instance brought back a star the first removed";
    EXPECT_TRUE (isStarred (thirdFolders, y));
    EXPECT_TRUE (isStarred (thirdFolders, z));
}

//==============================================================================
// A folder starred in the browser while the settings file cannot be written
// stays starred in memory and pending, and the next save that succeeds
// writes it, merged with what another instance stored meanwhile.
struct StarThroughFailedSaveCase
{
    const char* name;
    bool fullDisk;                 // else a folder stands where the file should be
    bool otherInstanceStarsMeanwhile;
    bool nextSaveIsTheBrowsers;    // else a save of another setting

    friend void PrintTo (const StarThroughFailedSaveCase& c, std::ostream* os) { *os << c.name; }
};

class SettingsStarThroughFailedSave : public SettingsMerge,
                                      public ::testing::WithParamInterface<StarThroughFailedSaveCase>
{
protected:
    static lm::MidiBrowsedDirectoryManager& foldersOf (MorvixAudioProcessor& p)
    {
        return *p.midiProcessor->combinedSource->midiDirectoryManager;
    }

    // Whether the favourites list in the settings file stars the folder.
    static bool storedAsStarred (const juce::String& path)
    {
        const auto list = lm::GuardedXml::parseUntrustedDocument (storedValues()["FavMidiDirectory"]);

        if (list == nullptr)
            return false;

        for (const auto& e : lm::FavPathListModel::readStored (*list))
            if (e.absPath == path)
                return e.isFav;

        return false;
    }
};

TEST_P (SettingsStarThroughFailedSave, a_star_made_while_saving_fails_is_kept_and_written_by_the_next_save)
{
    const auto& c = GetParam();
    const auto x = testing_support::freshFolder ("fail-starred-x").getFullPathName();
    const auto y = testing_support::freshFolder ("fail-starred-y").getFullPathName();

    MorvixAudioProcessor first, second;
    ASSERT_TRUE (foldersOf (first).storeFavourites());

    // The star in the browser, then the browser goes while nothing can be written.
    foldersOf (first).favPathListModel->setFav (x, true, false);

    if (c.fullDisk)
    {
        const testing_support::ScopedFullDisk fullDisk;
        ASSERT_TRUE (fullDisk.isInEffect());
        lm::MidiFileBrowser::storeFavourites (first);
    }
    else
    {
        ASSERT_TRUE (settingsFile().deleteFile());
        ASSERT_TRUE (settingsFile().createDirectory().wasOk());
        lm::MidiFileBrowser::storeFavourites (first);
        ASSERT_TRUE (settingsFile().deleteFile());
    }

    EXPECT_FALSE (storedAsStarred (x));
    EXPECT_TRUE (isStarred (foldersOf (first), x)) << "the failed save dropped the star from memory";

    if (c.otherInstanceStarsMeanwhile)
    {
        foldersOf (second).favPathListModel->setFav (y, true, false);
        ASSERT_TRUE (foldersOf (second).storeFavourites());
    }

    // Saving works again.
    if (c.nextSaveIsTheBrowsers)
    {
        lm::MidiFileBrowser::storeFavourites (first);
    }
    else
    {
        first.midiProcessor->combinedSource->appProperties->setGUIMainPanelSize (1352, 676);
        ASSERT_TRUE (settingsOf (*first.midiProcessor->combinedSource->appProperties).saveIfNeeded());
    }

    EXPECT_TRUE (isStarred (foldersOf (first), x)) << "the star was lost from memory";
    EXPECT_TRUE (storedAsStarred (x)) << "the star never reached the settings file";

    if (c.otherInstanceStarsMeanwhile)
    {
        EXPECT_TRUE (storedAsStarred (y)) << "the pending list was written over the other instance's star";
    }
}

INSTANTIATE_TEST_SUITE_P (
    Table, SettingsStarThroughFailedSave,
    ::testing::Values (
        StarThroughFailedSaveCase { "folder_in_place_then_the_browser_stores_again", false, false, true },
        StarThroughFailedSaveCase { "full_disk_then_the_browser_stores_again", true, false, true },
        StarThroughFailedSaveCase { "full_disk_then_another_setting_is_saved", true, false, false },
        StarThroughFailedSaveCase { "folder_in_place_another_instance_stars_then_another_setting_is_saved", false, true, false },
        StarThroughFailedSaveCase { "full_disk_another_instance_stars_then_the_browser_stores_again", true, true, true }));

//==============================================================================
// A folder starred while the settings file cannot be read: the stored list
// is not taken for an empty one, which would count every star this instance
// did not touch as removed by another instance and drop it, from memory and
// then from the file. The stars stay, and the file gets all of them.
class SettingsStarWhileUnreadable : public SettingsMerge,
                                    public ::testing::WithParamInterface<testing_support::ScopedUnreadableFile::Way> {};

TEST_P (SettingsStarWhileUnreadable, a_star_made_while_the_file_cannot_be_read_keeps_every_other_star)
{
    const auto x = testing_support::freshFolder ("unreadable-x").getFullPathName();
    const auto y = testing_support::freshFolder ("unreadable-y").getFullPathName();
    const auto z = testing_support::freshFolder ("unreadable-z").getFullPathName();

    {
        auto earlier = std::make_shared<lm::LMAppProperties>();
        lm::MidiBrowsedDirectoryManager folders (earlier);
        folders.favPathListModel->setFav (x, true, false);
        folders.favPathListModel->setFav (y, true, false);
        ASSERT_TRUE (folders.storeFavourites());
    }

    auto settings = std::make_shared<lm::LMAppProperties>();
    lm::MidiBrowsedDirectoryManager folders (settings);
    folders.reset();
    ASSERT_TRUE (isStarred (folders, x) && isStarred (folders, y));

    {
        const testing_support::ScopedUnreadableFile unreadable (settingsFile(), GetParam());
        ASSERT_TRUE (unreadable.isInEffect());

        folders.favPathListModel->setFav (z, true, false);
        folders.storeFavourites();
    }

    EXPECT_TRUE (isStarred (folders, x)) << "a star was dropped from memory";
    EXPECT_TRUE (isStarred (folders, y)) << "a star was dropped from memory";
    EXPECT_TRUE (isStarred (folders, z));

    ASSERT_TRUE (folders.storeFavourites());

    auto next = std::make_shared<lm::LMAppProperties>();
    lm::MidiBrowsedDirectoryManager stored (next);
    stored.reset();
    EXPECT_TRUE (isStarred (stored, x)) << "a star was lost from the file";
    EXPECT_TRUE (isStarred (stored, y)) << "a star was lost from the file";
    EXPECT_TRUE (isStarred (stored, z));
}

INSTANTIATE_TEST_SUITE_P (
    Table, SettingsStarWhileUnreadable,
    ::testing::Values (testing_support::ScopedUnreadableFile::Way::noPermission,
                       testing_support::ScopedUnreadableFile::Way::noFreeDescriptor),
    [] (const auto& info)
    {
        return std::string (info.param == testing_support::ScopedUnreadableFile::Way::noPermission ? "no_permission" : "no_descriptor_free");
    });

} // namespace

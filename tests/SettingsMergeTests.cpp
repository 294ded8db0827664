// Several plug-in instances share the one settings file, each with its own
// copy in memory: a save merges this copy's changes into what the file holds
// now, so that no instance writes back values another one replaced meanwhile.
#include <gtest/gtest.h>

#include <lm_midi/lm_midi.h>

#include "plugin/PluginProcessor.h"
#include "TestSupport.h"
#include "SettingsTestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace settings_merge_tests
{

using settings_test_support::settingsFile;
using settings_test_support::storedValues;
using settings_test_support::storedAsStarred;

namespace
{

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
// A damaged settings file whose bytes cannot be kept aside (every name a
// kept copy may take is taken: the first by a folder holding files, the
// others by earlier copies) is never written over: the user's bytes stay,
// whether the file was damaged when the settings were opened (behind a link
// or not) or became so before a save. The settings live in memory.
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
        for (const auto& copy : lm::SettingsFileAccess::getUnreadableCopiesOf (settingsFile()))
            copy.deleteRecursively();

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
    const auto copies = lm::SettingsFileAccess::getUnreadableCopiesOf (settingsFile());
    ASSERT_EQ (copies.getFirst(), unreadableCopy());

    for (int i = 1; i < copies.size(); ++i)
    {
        ASSERT_TRUE (copies[i].replaceWithText ("earlier copy " + juce::String (i)));
    }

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

    for (int i = 1; i < copies.size(); ++i)
    {
        EXPECT_EQ (copies[i].loadFileAsString(), "earlier copy " + juce::String (i)) << "an earlier copy was replaced";
    }

    EXPECT_FALSE (settingsFile().getSiblingFile ("Morvix2.settings(" + juce::String (copies.size() + 1) + ").unreadable").exists())
        << "more copies were kept than the bound";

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

lm::MidiBrowsedDirectoryManager& foldersOf (MorvixAudioProcessor& p)
{
    return *p.midiProcessor->combinedSource->midiDirectoryManager;
}

class SettingsStarThroughFailedSave : public SettingsMerge,
                                      public ::testing::WithParamInterface<StarThroughFailedSaveCase> {};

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

//==============================================================================
// A copy that cannot read the file at a save may stand in for it with what it
// last read or wrote only while the file is still that very version (device,
// inode, size and time). Any other version may hold what another instance or
// program stored since, which the stale copy would write over: such a save
// writes nothing and fails, its change pending, and the next save that reads
// the file merges the change into everything the file holds then.
struct StaleCopyCase
{
    const char* name;
    bool lastSyncedByWriting;   // else the copy last read the file, when it opened
    std::function<void()> meanwhile;   // done to the file after that, before the save
    bool otherVersion;          // meanwhile left another version: the save must not write
    std::function<void (const juce::StringPairArray& stored)> expectMeanwhileKept;

    friend void PrintTo (const StaleCopyCase& c, std::ostream* os) { *os << c.name; }
};

class SettingsStaleCopy : public SettingsMerge, public ::testing::WithParamInterface<StaleCopyCase> {};

// Another instance, which reads the file as it is now, saves a change.
void anotherInstanceSaves (const std::function<void (lm::MergingPropertiesFile&)>& change)
{
    lm::LMAppProperties other;
    change (*other.getGlobalAppProperties().getUserSettings());
    ASSERT_TRUE (other.getGlobalAppProperties().saveIfNeeded());
}

// Writes the file in place (the same inode), as a text editor may.
void rewriteInPlace (const std::string& text)
{
    const auto fd = ::open (settingsFile().getFullPathName().toRawUTF8(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE (fd, 0);
    ASSERT_EQ (::write (fd, text.data(), text.size()), (ssize_t) text.size());
    ::close (fd);
}

// Moves the file's modification time by that many seconds.
void shiftModificationTime (const juce::File& file, int seconds)
{
    struct stat status {};
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &status), 0);
    struct timespec times[2] = { status.st_atim, status.st_mtim };
    times[1].tv_sec += seconds;
    ASSERT_EQ (::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);
}

// Gives the file the modification time it had then, but for its
// nanoseconds, which differ: the same second, as a file written in place
// twice within one second shows.
void setModificationTimeWithinTheSameSecond (const juce::File& file, const struct timespec& then)
{
    struct stat status {};
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &status), 0);
    struct timespec times[2] = { status.st_atim, then };
    times[1].tv_nsec = (then.tv_nsec + 1) % 1000000000;
    ASSERT_EQ (::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);
}

std::string storedText()
{
    return testing_support::contentOf (settingsFile()).toString().toStdString();
}

TEST_P (SettingsStaleCopy, a_save_that_cannot_read_the_file_writes_only_over_the_version_it_last_read_or_wrote)
{
    const auto& c = GetParam();

    {
        lm::LMAppProperties writer;
        settingsOf (writer).setValue ("ShowBrowser", true);
        settingsOf (writer).setValue ("GUIMainPanelWidth", 1086);
        settingsOf (writer).setValue ("LastBrowsedMidiDirectory", "/a");
        ASSERT_TRUE (settingsOf (writer).saveIfNeeded());
    }

    lm::LMAppProperties instance;
    auto& values = settingsOf (instance);

    if (c.lastSyncedByWriting)
    {
        values.setValue ("GUIMainPanelHeight", 543);
        ASSERT_TRUE (values.saveIfNeeded());
    }

    c.meanwhile();
    const auto bytesBefore = testing_support::contentOf (settingsFile());
    values.setValue ("GUIMainPanelHeight", 676);

    {
        const testing_support::ScopedUnreadableFile unreadable (settingsFile(), testing_support::ScopedUnreadableFile::Way::noPermission);
        ASSERT_TRUE (unreadable.isInEffect());

        EXPECT_EQ (values.saveIfNeeded(), ! c.otherVersion) << (c.otherVersion ? "a stale copy reported writing over another version"
                                                                                : "the unchanged file was not written");
        EXPECT_EQ (values.needsToBeSaved(), c.otherVersion);
        EXPECT_EQ (values.getValue ("GUIMainPanelHeight"), "676");
    }

    if (c.otherVersion)
    {
        EXPECT_EQ (testing_support::contentOf (settingsFile()), bytesBefore) << "the stale copy was written over the file";

        // Readable again: the pending change is merged into the file.
        ASSERT_TRUE (values.saveIfNeeded());
    }

    const auto stored = storedValues();
    EXPECT_EQ (stored["GUIMainPanelHeight"], "676");
    EXPECT_EQ (stored["LastBrowsedMidiDirectory"], "/a");
    c.expectMeanwhileKept (stored);
    EXPECT_FALSE (values.needsToBeSaved());
}

const auto nothingElse = [] (const juce::StringPairArray&) {};

INSTANTIATE_TEST_SUITE_P (
    Table, SettingsStaleCopy,
    ::testing::Values (
        StaleCopyCase { "unchanged_since_this_copy_read_it", false, [] {}, false, nothingElse },
        StaleCopyCase { "unchanged_since_this_copy_wrote_it", true, [] {}, false, nothingElse },
        StaleCopyCase { "another_instance_stored_a_key", false,
                        [] { anotherInstanceSaves ([] (auto& v) { v.setValue ("FavMidiDirectory", "<FavMidiDirectory/>"); }); }, true,
                        [] (const auto& stored) { EXPECT_EQ (stored["FavMidiDirectory"], "<FavMidiDirectory/>") << "another instance's key was lost"; } },
        StaleCopyCase { "another_instance_changed_a_key_after_this_copy_wrote", true,
                        [] { anotherInstanceSaves ([] (auto& v) { v.setValue ("ShowBrowser", false); }); }, true,
                        [] (const auto& stored) { EXPECT_EQ (stored["ShowBrowser"], "0") << "another instance's change was undone"; } },
        StaleCopyCase { "another_instance_removed_a_key", false,
                        [] { anotherInstanceSaves ([] (auto& v) { v.removeValue ("GUIMainPanelWidth"); }); }, true,
                        [] (const auto& stored) { EXPECT_FALSE (stored.containsKey ("GUIMainPanelWidth")) << "a removed key came back"; } },
        // The same inode: the size tells.
        StaleCopyCase { "edited_in_place_to_another_size", false,
                        [] { auto text = storedText(); text.replace (text.find ("val=\"1086\""), 10, "val=\"10860\""); rewriteInPlace (text); }, true,
                        [] (const auto& stored) { EXPECT_EQ (stored["GUIMainPanelWidth"], "10860") << "the edit was undone"; } },
        // The same inode and size: the time tells.
        StaleCopyCase { "edited_in_place_to_the_same_size", false,
                        []
                        {
                            auto text = storedText();
                            text.replace (text.find ("val=\"1086\""), 10, "val=\"1352\"");
                            rewriteInPlace (text);
                            shiftModificationTime (settingsFile(), 2);
                        }, true,
                        [] (const auto& stored) { EXPECT_EQ (stored["GUIMainPanelWidth"], "1352") << "the edit was undone"; } },
        // The same inode, size and second: the nanoseconds tell.
        StaleCopyCase { "edited_in_place_to_the_same_size_within_the_same_second", false,
                        []
                        {
                            struct stat asRead {};
                            ASSERT_EQ (::stat (settingsFile().getFullPathName().toRawUTF8(), &asRead), 0);
                            auto text = storedText();
                            text.replace (text.find ("val=\"1086\""), 10, "val=\"1352\"");
                            rewriteInPlace (text);
                            setModificationTimeWithinTheSameSecond (settingsFile(), asRead.st_mtim);
                        }, true,
                        [] (const auto& stored) { EXPECT_EQ (stored["GUIMainPanelWidth"], "1352") << "the edit was undone"; } },
        // The same bytes and time in another file: only the inode tells, and
        // a copy cannot know that nothing else changed.
        StaleCopyCase { "replaced_by_a_copy_with_the_same_size_and_time", false,
                        []
                        {
                            const auto copy = settingsFile().getSiblingFile ("copy.tmp");
                            ASSERT_TRUE (settingsFile().copyFileTo (copy));
                            struct stat status {};
                            ASSERT_EQ (::stat (settingsFile().getFullPathName().toRawUTF8(), &status), 0);
                            const struct timespec times[2] = { status.st_atim, status.st_mtim };
                            ASSERT_EQ (::utimensat (AT_FDCWD, copy.getFullPathName().toRawUTF8(), times, 0), 0);
                            ASSERT_TRUE (copy.moveFileTo (settingsFile()));
                        }, true, nothingElse }));

//==============================================================================
// While the settings file could not be read when a copy opened it, what the
// copy holds are values the plug-in chose by itself (the browser's default
// folder) and the user's changes since. The first save that reads the file
// keeps the user's stored value of a key that got a default, and writes the
// default only where the file holds none. A default set while the stored
// values are known is an ordinary change.
struct DefaultValueCase
{
    const char* name;
    const char* stored;         // the stored last folder; none when null
    bool unreadableAtOpening;
    bool userChoosesAfterwards; // the user then shows "/chosen"
    const char* expected;

    friend void PrintTo (const DefaultValueCase& c, std::ostream* os) { *os << c.name; }
};

class SettingsDefaultValue : public SettingsMerge, public ::testing::WithParamInterface<DefaultValueCase> {};

TEST_P (SettingsDefaultValue, a_default_chosen_while_the_stored_values_are_unknown_never_replaces_a_stored_value)
{
    const auto& c = GetParam();
    const juce::String key ("LastBrowsedMidiDirectory");

    {
        lm::LMAppProperties user;
        settingsOf (user).setValue ("ShowBrowser", false);

        if (c.stored != nullptr)
            settingsOf (user).setValue (key, c.stored);

        ASSERT_TRUE (settingsOf (user).saveIfNeeded());
    }

    auto unreadable = std::make_unique<testing_support::ScopedUnreadableFile> (settingsFile(), testing_support::ScopedUnreadableFile::Way::noPermission);
    ASSERT_TRUE (unreadable->isInEffect());

    if (! c.unreadableAtOpening)
        unreadable.reset();

    lm::LMAppProperties instance;
    auto& values = settingsOf (instance);
    values.setDefaultValue (key, "/default");
    EXPECT_EQ (values.getValue (key), "/default");

    if (c.unreadableAtOpening)
    {
        EXPECT_FALSE (values.saveIfNeeded());
    }

    if (c.userChoosesAfterwards)
        values.setValue (key, "/chosen");

    unreadable.reset();
    ASSERT_TRUE (values.saveIfNeeded());

    const auto stored = storedValues();
    EXPECT_EQ (stored[key], c.expected);
    EXPECT_EQ (stored["ShowBrowser"], "0");
    EXPECT_EQ (values.getValue (key), c.expected);
    EXPECT_FALSE (values.needsToBeSaved());
}

INSTANTIATE_TEST_SUITE_P (
    Table, SettingsDefaultValue,
    ::testing::Values (
        DefaultValueCase { "the_users_stored_folder_stays", "/home/user/MIDI", true, false, "/home/user/MIDI" },
        DefaultValueCase { "a_folder_the_user_chose_since_is_written", "/home/user/MIDI", true, true, "/chosen" },
        DefaultValueCase { "the_default_is_written_where_none_is_stored", nullptr, true, false, "/default" },
        DefaultValueCase { "a_default_set_while_the_stored_values_are_known_is_a_change", "/gone", false, false, "/default" }));

//==============================================================================
// The favourites store saves through the same settings copy: a list stored
// while the file cannot be read is written only over the version the copy
// last read or wrote.
TEST_F (SettingsMerge, favourites_stored_while_the_file_cannot_be_read_never_write_over_another_instances_stars)
{
    const auto x = testing_support::freshFolder ("stale-favourites-x").getFullPathName();
    const auto y = testing_support::freshFolder ("stale-favourites-y").getFullPathName();

    MorvixAudioProcessor first, second;
    ASSERT_TRUE (foldersOf (first).storeFavourites());

    foldersOf (second).favPathListModel->setFav (y, true, false);
    ASSERT_TRUE (foldersOf (second).storeFavourites());
    const auto bytesBefore = testing_support::contentOf (settingsFile());

    foldersOf (first).favPathListModel->setFav (x, true, false);

    {
        const testing_support::ScopedUnreadableFile unreadable (settingsFile(), testing_support::ScopedUnreadableFile::Way::noPermission);
        ASSERT_TRUE (unreadable.isInEffect());
        EXPECT_FALSE (foldersOf (first).storeFavourites()) << "a stale list reported stored";
    }

    EXPECT_EQ (testing_support::contentOf (settingsFile()), bytesBefore) << "the stale list was written over the file";
    EXPECT_TRUE (isStarred (foldersOf (first), x)) << "the star was dropped from memory";

    // Readable again: the next store writes both.
    ASSERT_TRUE (foldersOf (first).storeFavourites());
    EXPECT_TRUE (storedAsStarred (x));
    EXPECT_TRUE (storedAsStarred (y)) << "the other instance's star was lost";
}

// The list a store stands in with while the file cannot be read is the one
// the settings copy last read or wrote: an earlier save of another setting
// may have brought another instance's stars into it, which the list as this
// browser last stored it lacks.
TEST_F (SettingsMerge, favourites_stored_over_an_unchanged_unreadable_file_keep_stars_an_earlier_save_brought_in)
{
    const auto x = testing_support::freshFolder ("unchanged-favourites-x").getFullPathName();
    const auto y = testing_support::freshFolder ("unchanged-favourites-y").getFullPathName();

    MorvixAudioProcessor first, second;
    ASSERT_TRUE (foldersOf (first).storeFavourites());

    foldersOf (second).favPathListModel->setFav (y, true, false);
    ASSERT_TRUE (foldersOf (second).storeFavourites());

    // The first instance saves a window size, which merges the second's list into its copy.
    first.midiProcessor->combinedSource->appProperties->setGUIMainPanelSize (1352, 676);
    ASSERT_TRUE (settingsOf (*first.midiProcessor->combinedSource->appProperties).saveIfNeeded());

    foldersOf (first).favPathListModel->setFav (x, true, false);

    {
        const testing_support::ScopedUnreadableFile unreadable (settingsFile(), testing_support::ScopedUnreadableFile::Way::noPermission);
        ASSERT_TRUE (unreadable.isInEffect());
        EXPECT_TRUE (foldersOf (first).storeFavourites()) << "the file is the version this copy wrote";
    }

    EXPECT_TRUE (storedAsStarred (x));
    EXPECT_TRUE (storedAsStarred (y)) << "the other instance's star was written over";
    EXPECT_EQ (storedValues()["GUIMainPanelHeight"], "676");
}

//==============================================================================
// A file larger than any settings file put in place after a copy read it is
// neither read nor written over: the save fails with the change pending, and
// the next opening of the settings sets the file aside.
TEST_F (SettingsMerge, a_file_grown_too_large_since_it_was_read_is_neither_read_nor_written_over)
{
    auto instance = std::make_unique<lm::LMAppProperties>();
    settingsOf (*instance).setValue ("ShowBrowser", false);
    ASSERT_TRUE (settingsOf (*instance).saveIfNeeded());

    const auto huge = settingsFile().getSiblingFile ("huge.tmp");
    ASSERT_TRUE (testing_support::setSparseLength (huge, (juce::int64) 64 << 30));
    ASSERT_TRUE (huge.moveFileTo (settingsFile()));
    const auto id = testing_support::fileIdOf (settingsFile());

    settingsOf (*instance).setValue ("GUIMainPanelHeight", 676);
    testing_support::callWithWatchdog ("a save over a file of 64 GiB", 10000,
                                       [&] { EXPECT_FALSE (settingsOf (*instance).saveIfNeeded()); });
    EXPECT_TRUE (settingsOf (*instance).needsToBeSaved());
    EXPECT_EQ (testing_support::fileIdOf (settingsFile()), id) << "the file was written over";
    EXPECT_FALSE (unreadableCopy().exists());

    testing_support::callWithWatchdog ("the save when the settings go", 10000, [&] { instance.reset(); });
    EXPECT_EQ (testing_support::fileIdOf (settingsFile()), id);

    // The next opening keeps it aside, whole, and starts empty.
    lm::LMAppProperties next;
    EXPECT_EQ (settingsOf (next).getAllProperties().size(), 0);
    EXPECT_EQ (testing_support::fileIdOf (unreadableCopy()), id);
    ASSERT_TRUE (unreadableCopy().deleteFile());
}

// Settings that no opening would read are never written: the next instance
// would set the file aside and start without any of them.
TEST_F (SettingsMerge, settings_larger_than_any_opening_reads_are_not_written_and_the_file_stays)
{
    lm::LMAppProperties instance;
    settingsOf (instance).setValue ("ShowBrowser", false);
    ASSERT_TRUE (settingsOf (instance).saveIfNeeded());
    const auto before = testing_support::contentOf (settingsFile());

    settingsOf (instance).setValue ("Huge", juce::String::repeatedString ("a", (int) lm::WholeFileReader::maxSettingsBytes));
    EXPECT_FALSE (settingsOf (instance).saveIfNeeded());
    EXPECT_TRUE (settingsOf (instance).needsToBeSaved());
    EXPECT_EQ (testing_support::contentOf (settingsFile()), before);

    settingsOf (instance).removeValue ("Huge");
    settingsOf (instance).setValue ("GUIMainPanelHeight", 676);
    ASSERT_TRUE (settingsOf (instance).saveIfNeeded());
    EXPECT_EQ (storedValues()["GUIMainPanelHeight"], "676");
    EXPECT_EQ (storedValues()["ShowBrowser"], "0");
}

} // namespace

} // namespace settings_merge_tests

// Plug-in instances in several processes (a host that runs each plug-in in
// a process of its own, two hosts open at once) save the one settings file.
// A save reads the file, merges its changes in and renames its new version
// into place: another process's save in between would be written over, its
// keys lost while it reported success. So a save holds a lock from its read
// to its rename, and a save that cannot get it fails with its changes
// pending. The other process here is this test program run again.
#include <gtest/gtest.h>

#include <lm_midi/lm_midi.h>

#include "TestSupport.h"
#include "SettingsTestSupport.h"
#include "RefusedLocksSupport.h"

#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace settings_lock_tests
{

using settings_test_support::settingsFile;
using settings_test_support::storedValues;
using settings_test_support::storedAsStarred;
using testing_support::answer;
using testing_support::ask;

namespace
{

//==============================================================================
// The other process: one plug-in instance's settings and favourites, driven
// by commands on its input, one answer a line.
std::string savedAnswer (bool saved)
{
    return saved ? "saved 1" : "saved 0";
}

int settingsInstance()
{
    // A cache folder of its own, so that its temporary folder and that
    // folder's lock are never the parent's.
    const auto cache = juce::File (juce::String::fromUTF8 (std::getenv ("XDG_CACHE_HOME"))).getChildFile ("child-" + juce::String ((int) ::getpid()));
    cache.createDirectory();
    ::setenv ("XDG_CACHE_HOME", cache.getFullPathName().toRawUTF8(), 1);

    const juce::ScopedJuceInitialiser_GUI juceInit;
    lm::ProductFolders::setVolumeParents ({});

    // Told to the parent, which waits for it.
    lm::SettingsFileLock::onWaiting = [] { answer ("waiting"); };

    std::shared_ptr<lm::LMAppProperties> settings;
    std::unique_ptr<lm::MidiBrowsedDirectoryManager> folders;
    std::unique_ptr<testing_support::ScopedOwnerPermissions> ownerPermissions;
    std::unique_ptr<lm::SettingsFileLock> heldLock;
    std::string line;

    while (std::getline (std::cin, line))
    {
        const auto space = line.find (' ');
        const auto command = line.substr (0, space);
        const auto argument = space == std::string::npos ? std::string() : line.substr (space + 1);
        auto* values = settings != nullptr ? settings->getGlobalAppProperties().getUserSettings() : nullptr;

        if (command == "open")
        {
            settings = std::make_shared<lm::LMAppProperties>();
            folders = std::make_unique<lm::MidiBrowsedDirectoryManager> (settings);
            folders->reset();
            answer ("opened");
        }
        else if (command == "lock")
        {
            // As a save of this process that holds the lock.
            heldLock = std::make_unique<lm::SettingsFileLock> (settingsFile());
            answer (heldLock->isHeld() ? "locked" : "busy");
        }
        else if (command == "unlock")
        {
            heldLock.reset();
            answer ("unlocked");
        }
        else if (values == nullptr)
        {
            answer ("not open");
        }
        else if (command == "set")
        {
            const auto key = argument.substr (0, argument.find (' '));
            values->setValue (key, juce::String (argument.substr (key.size() + 1)));
            answer ("done");
        }
        else if (command == "star")
        {
            folders->favPathListModel->setFav (argument, true, false);
            answer ("done");
        }
        else if (command == "save")
        {
            answer (savedAnswer (settings->getGlobalAppProperties().saveIfNeeded()));
        }
        else if (command == "save-paused")
        {
            // Holds the lock before writing until the parent says "go".
            lm::MergingPropertiesFile::pauseBeforeWriting = []
            {
                answer ("paused");
                std::string go;
                std::getline (std::cin, go);
            };

            answer (savedAnswer (settings->getGlobalAppProperties().saveIfNeeded()));
            lm::MergingPropertiesFile::pauseBeforeWriting = nullptr;
        }
        else if (command == "saves")
        {
            // "<prefix> <count>": that many keys, each set and saved on its
            // own, a save that failed tried again; then how many failed.
            const auto prefix = argument.substr (0, argument.find (' '));
            const auto count = std::stoi (argument.substr (prefix.size() + 1));
            const auto onWaiting = std::exchange (lm::SettingsFileLock::onWaiting, nullptr);
            int failed = 0;

            for (int i = 0; i < count && failed < 1000; ++i)
            {
                values->setValue (juce::String (prefix) + juce::String (i), "1");

                while (! settings->getGlobalAppProperties().saveIfNeeded() && ++failed < 1000) {}
            }

            lm::SettingsFileLock::onWaiting = onWaiting;
            answer ("done " + std::to_string (failed));
        }
        else if (command == "store")
        {
            answer (savedAnswer (folders->storeFavourites()));
        }
        else if (command == "pending")
        {
            answer (values->needsToBeSaved() ? "pending 1" : "pending 0");
        }
        else if (command == "owner-permissions")
        {
            ownerPermissions = std::make_unique<testing_support::ScopedOwnerPermissions>();
            answer (ownerPermissions->isInEffect() ? "done" : "failed");
        }
        else
        {
            answer ("unknown");
        }
    }

    folders.reset();
    settings.reset();
    return 0;
}

const testing_support::ChildMain settingsInstanceMain ("settings-instance", settingsInstance);

// Where the settings' lock file lies, and what stands there taken away.
juce::File lockPlace()
{
    return lm::SettingsFileLock::lockFileFor (settingsFile());
}

void removeLockPlace()
{
    const auto path = lockPlace().getFullPathName();
    ::chmod (path.toRawUTF8(), 0644);

    if (::unlink (path.toRawUTF8()) != 0)
        ::rmdir (path.toRawUTF8());
}

class SettingsLock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settingsFile().deleteFile();
        lm::ProductFolders::setVolumeParents ({});
    }

    void TearDown() override
    {
        lm::MergingPropertiesFile::pauseBeforeWriting = nullptr;
        lm::FileLock::beforeOpening = nullptr;
        lm::SettingsFileLock::onWaiting = nullptr;
        lm::SettingsFileLock::whileWaiting = nullptr;
        lm::ProductFolders::useDefaultVolumeParents();
        settingsFile().deleteFile();
    }
};

} // namespace

//==============================================================================
// Another process saves while this one holds the lock, just before its
// rename: it waits. Either this one goes on while it waits (it then gets the
// lock and merges, or its wait runs out), or this one holds the lock until
// its wait ran out (it fails, its change pending). Both save a key of their
// own, or both store their favourites; with the file readable, or with no
// permission to read it for either (a save then stands in with what it last
// read or wrote only while the file is still that very version). No save
// reports success while a key is lost, and in the end the file holds both.
struct AcrossProcessesCase
{
    const char* name;
    bool favourites;   // each stars a folder and stores its favourites; else each saves a key
    bool readable;     // else neither process may read the file
    bool outwaited;    // this process holds its lock until the other's wait ran out

    friend void PrintTo (const AcrossProcessesCase& c, std::ostream* os) { *os << c.name; }
};

class SettingsAcrossProcesses : public SettingsLock, public ::testing::WithParamInterface<AcrossProcessesCase> {};

TEST_P (SettingsAcrossProcesses, a_save_by_another_process_before_this_ones_rename_never_loses_a_key)
{
    const auto& c = GetParam();
    const auto x = testing_support::freshFolder ("across-x").getFullPathName();
    const auto y = testing_support::freshFolder ("across-y").getFullPathName();

    // What the user had.
    {
        lm::LMAppProperties earlier;
        earlier.getGlobalAppProperties().getUserSettings()->setValue ("ShowBrowser", false);
        ASSERT_TRUE (earlier.getGlobalAppProperties().saveIfNeeded());
    }

    auto settings = std::make_shared<lm::LMAppProperties>();
    lm::MidiBrowsedDirectoryManager folders (settings);
    folders.reset();
    auto& values = *settings->getGlobalAppProperties().getUserSettings();

    testing_support::ChildProgram other ("settings-instance");
    ASSERT_TRUE (other.isRunning());
    ASSERT_EQ (ask (other, "open"), "opened");

    if (c.favourites)
    {
        folders.favPathListModel->setFav (x, true, false);
        ASSERT_EQ (ask (other, "star " + y.toStdString()), "done");
    }
    else
    {
        values.setValue ("GUIMainPanelHeight", 676);
        ASSERT_EQ (ask (other, "set LastBrowsedMidiDirectory /other"), "done");
    }

    std::unique_ptr<testing_support::ScopedUnreadableFile> unreadable;

    if (! c.readable)
    {
        ASSERT_EQ (ask (other, "owner-permissions"), "done");
        unreadable = std::make_unique<testing_support::ScopedUnreadableFile> (settingsFile(), testing_support::ScopedUnreadableFile::Way::noPermission);
        ASSERT_TRUE (unreadable->isInEffect());
    }

    // The other's answers to its save, in order.
    std::vector<std::string> otherSaid;
    const auto isResult = [] (const std::string& line) { return line.rfind ("saved", 0) == 0; };

    auto paused = false;

    lm::MergingPropertiesFile::pauseBeforeWriting = [&]
    {
        if (std::exchange (paused, true) || ! other.send (c.favourites ? "store" : "save"))
            return;

        while (const auto line = other.readLine())
        {
            otherSaid.push_back (*line);

            if (isResult (*line) || (*line == "waiting" && ! c.outwaited))
                break;
        }
    };

    const auto saved = c.favourites ? folders.storeFavourites() : values.saveIfNeeded();
    lm::MergingPropertiesFile::pauseBeforeWriting = nullptr;
    EXPECT_TRUE (saved);

    if (! otherSaid.empty() && ! isResult (otherSaid.back()))
        if (const auto line = other.readLine())
            otherSaid.push_back (*line);

    ASSERT_FALSE (otherSaid.empty()) << "the other process never answered";
    EXPECT_EQ (otherSaid.front(), "waiting") << "the other process saved without waiting for the lock";
    ASSERT_TRUE (isResult (otherSaid.back())) << otherSaid.back();
    const auto otherSaved = otherSaid.back() == "saved 1";

    if (c.outwaited)
    {
        EXPECT_FALSE (otherSaved) << "a save reported success although another held the lock for its whole wait";
    }

    if (! c.readable)
    {
        EXPECT_FALSE (otherSaved) << "a save that could not read the file wrote over the version renamed meanwhile";
    }

    unreadable.reset();

    const auto ourKeyKept = [&] { return c.favourites ? storedAsStarred (x) : storedValues()["GUIMainPanelHeight"] == "676"; };
    const auto otherKeyKept = [&] { return c.favourites ? storedAsStarred (y) : storedValues()["LastBrowsedMidiDirectory"] == "/other"; };

    EXPECT_TRUE (ourKeyKept()) << "this save reported success, and its key was lost";

    if (otherSaved)
    {
        EXPECT_TRUE (otherKeyKept()) << "the other process's save reported success, and its key was lost";
    }
    else
    {
        // Pending, and written by its next save.
        EXPECT_EQ (ask (other, "pending"), "pending 1") << "the change that was not written was dropped";
        EXPECT_EQ (ask (other, c.favourites ? "store" : "save"), "saved 1");
    }

    EXPECT_TRUE (ourKeyKept());
    EXPECT_TRUE (otherKeyKept());
    EXPECT_EQ (storedValues()["ShowBrowser"], "0") << "what the user had was lost";
    EXPECT_EQ (other.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P (
    Table, SettingsAcrossProcesses,
    ::testing::Values (
        AcrossProcessesCase { "keys_the_other_waits", false, true, false },
        AcrossProcessesCase { "keys_the_others_wait_runs_out", false, true, true },
        AcrossProcessesCase { "keys_no_permission_to_read_the_other_waits", false, false, false },
        AcrossProcessesCase { "keys_no_permission_to_read_the_others_wait_runs_out", false, false, true },
        AcrossProcessesCase { "favourites_the_other_waits", true, true, false },
        AcrossProcessesCase { "favourites_the_others_wait_runs_out", true, true, true }));

//==============================================================================
// A save that finds the lock held for its whole wait fails at once (the
// message thread waits only a short while), writes nothing and keeps its
// change pending; the delayed save that found it held tries again, and writes
// once the lock is free.
TEST_F (SettingsLock, a_save_that_cannot_get_the_lock_fails_keeps_its_change_and_the_delayed_save_tries_again)
{
    auto options = lm::LMAppProperties::getSettingsOptions();
    options.millisecondsBeforeSaving = 20;
    settingsFile().getParentDirectory().createDirectory();

    lm::MergingPropertiesFile values (settingsFile(), options);
    values.setValue ("ShowBrowser", false);
    ASSERT_TRUE (values.saveIfNeeded());
    const auto bytesBefore = testing_support::contentOf (settingsFile());

    auto otherSave = std::make_unique<lm::SettingsFileLock> (settingsFile());
    ASSERT_TRUE (otherSave->isHeld());

    values.setValue ("GUIMainPanelHeight", 676);
    testing_support::callWithWatchdog ("a save while another holds the lock", 10000,
                                       [&] { EXPECT_FALSE (values.saveIfNeeded()) << "a save went on without the lock"; });
    EXPECT_TRUE (values.needsToBeSaved());
    EXPECT_EQ (testing_support::contentOf (settingsFile()), bytesBefore) << "the file was written without the lock";

    // The delayed save runs and finds it held too.
    int waits = 0;
    lm::SettingsFileLock::onWaiting = [&] { ++waits; };
    ASSERT_TRUE (testing_support::runMessagesUntil ([&] { return waits > 0; })) << "the delayed save never ran";
    EXPECT_TRUE (values.needsToBeSaved());

    otherSave.reset();
    ASSERT_TRUE (testing_support::runMessagesUntil ([&] { return ! values.needsToBeSaved(); })) << "no save tried again once the lock was free";
    EXPECT_EQ (storedValues()["GUIMainPanelHeight"], "676");
    EXPECT_EQ (storedValues()["ShowBrowser"], "0");
}

//==============================================================================
// A plug-in instance that closes with changes not yet saved has no later
// save: its last save waits past a save's ordinary wait for another
// process's save to let go of the lock, and writes. One that never lets go
// (stuck) still ends the wait within its bound, so the host's close goes on.
// That is one wait, the closing one: no ordinary save's wait before it adds
// to the time the host's close stands still.
struct ClosingCase
{
    const char* name;
    bool otherLetsGo;   // after a save's ordinary wait; else never

    friend void PrintTo (const ClosingCase& c, std::ostream* os) { *os << c.name; }
};

class SettingsClosingWhileLocked : public SettingsLock, public ::testing::WithParamInterface<ClosingCase> {};

TEST_P (SettingsClosingWhileLocked, an_instance_closing_while_another_process_saves_waits_for_the_lock_and_keeps_its_changes)
{
    const auto& c = GetParam();

    auto instance = std::make_unique<lm::LMAppProperties>();
    auto& values = *instance->getGlobalAppProperties().getUserSettings();
    values.setValue ("ShowBrowser", false);
    ASSERT_TRUE (values.saveIfNeeded());
    values.setValue ("GUIMainPanelHeight", 676);

    testing_support::ChildProgram other ("settings-instance");
    ASSERT_TRUE (other.isRunning());
    ASSERT_EQ (ask (other, "lock"), "locked");

    auto letGo = false;
    auto waits = 0;
    lm::SettingsFileLock::onWaiting = [&] { ++waits; };

    lm::SettingsFileLock::whileWaiting = [&] (double waited)
    {
        if (c.otherLetsGo && ! letGo && waited > lm::SettingsFileLock::waitMilliseconds)
            letGo = ask (other, "unlock") == "unlocked";
    };

    testing_support::callWithWatchdog ("closing the instance", 10000, [&] { instance.reset(); });
    lm::SettingsFileLock::whileWaiting = nullptr;
    lm::SettingsFileLock::onWaiting = nullptr;
    EXPECT_EQ (waits, 1) << "the closing instance waited for the lock more than once";

    if (c.otherLetsGo)
    {
        EXPECT_TRUE (letGo) << "the last save gave up within a save's ordinary wait";
        EXPECT_EQ (storedValues()["GUIMainPanelHeight"], "676") << "the change pending at closing was lost";
    }
    else
    {
        EXPECT_FALSE (storedValues().containsKey ("GUIMainPanelHeight")) << "written while another held the lock";
        EXPECT_EQ (ask (other, "unlock"), "unlocked");
    }

    EXPECT_EQ (storedValues()["ShowBrowser"], "0");
    EXPECT_EQ (other.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P (
    Table, SettingsClosingWhileLocked,
    ::testing::Values (ClosingCase { "the_other_lets_go_after_a_saves_wait", true },
                       ClosingCase { "the_other_never_lets_go", false }));

//==============================================================================
// What opening the settings sets aside (a damaged file, a named pipe) it sets
// aside under the lock, so that another process's save or opening cannot
// come in between. Opened while another holds the lock, the settings set
// nothing aside and start empty; the first save that gets the lock keeps it
// aside and writes the settings.
struct OpenedWhileLockedCase
{
    const char* name;
    bool namedPipe;   // else a damaged file

    friend void PrintTo (const OpenedWhileLockedCase& c, std::ostream* os) { *os << c.name; }
};

class SettingsOpenedWhileLocked : public SettingsLock, public ::testing::WithParamInterface<OpenedWhileLockedCase>
{
protected:
    void TearDown() override
    {
        ::unlink (lm::SettingsFileAccess::getUnreadableCopyOf (settingsFile()).getFullPathName().toRawUTF8());
        ::unlink (settingsFile().getFullPathName().toRawUTF8());
        SettingsLock::TearDown();
    }
};

TEST_P (SettingsOpenedWhileLocked, settings_opened_while_another_holds_the_lock_set_nothing_aside_until_a_save_gets_it)
{
    const auto& c = GetParam();
    const auto copy = lm::SettingsFileAccess::getUnreadableCopyOf (settingsFile());
    const std::string damaged = "<!DOCTYPE PROPERTIES><PROPERTIES/>";
    settingsFile().getParentDirectory().createDirectory();

    if (c.namedPipe)
    {
        ASSERT_EQ (::mkfifo (settingsFile().getFullPathName().toRawUTF8(), 0644), 0);
    }
    else
    {
        ASSERT_TRUE (settingsFile().replaceWithData (damaged.data(), damaged.size()));
    }

    struct stat before {};
    ASSERT_EQ (::lstat (settingsFile().getFullPathName().toRawUTF8(), &before), 0);

    lm::LMAppProperties settings;
    auto& access = settings.getGlobalAppProperties();

    {
        const lm::SettingsFileLock otherSave (settingsFile());
        ASSERT_TRUE (otherSave.isHeld());

        testing_support::callWithWatchdog ("opening the settings", 10000, [&] { access.getUserSettings(); });
        EXPECT_EQ (access.getUserSettings()->getAllProperties().size(), 0);

        struct stat during {};
        EXPECT_EQ (::lstat (settingsFile().getFullPathName().toRawUTF8(), &during), 0) << "set aside while another held the lock";
        EXPECT_EQ (during.st_ino, before.st_ino);
        EXPECT_FALSE (copy.exists() || copy.isSymbolicLink()) << "set aside while another held the lock";
    }

    settings.setGUIMainPanelSize (1352, 676);
    auto saved = false;
    testing_support::callWithWatchdog ("saving the settings", 10000, [&] { saved = access.saveIfNeeded(); });
    EXPECT_TRUE (saved);

    struct stat kept {};
    ASSERT_EQ (::lstat (copy.getFullPathName().toRawUTF8(), &kept), 0) << "nothing was kept aside";

    if (c.namedPipe)
    {
        EXPECT_TRUE (S_ISFIFO (kept.st_mode));
    }
    else
    {
        EXPECT_EQ (testing_support::contentOf (copy), juce::MemoryBlock (damaged.data(), damaged.size()));
    }

    EXPECT_EQ (storedValues()["GUIMainPanelHeight"], "676");
}

INSTANTIATE_TEST_SUITE_P (
    Table, SettingsOpenedWhileLocked,
    ::testing::Values (OpenedWhileLockedCase { "a_damaged_file", false },
                       OpenedWhileLockedCase { "a_named_pipe", true }));

//==============================================================================
// A settings folder where no lock file can be made (it cannot be written),
// with a link at the settings path into a folder that can: the lock lies
// beside the file the link leads to, and saves there hold it.
TEST_F (SettingsLock, a_settings_folder_where_no_lock_file_can_be_made_locks_beside_the_file_a_link_leads_to)
{
    const auto dotfiles = testing_support::freshFolder ("lock-dotfiles");
    const auto linked = dotfiles.getChildFile ("morvix.settings");
    ASSERT_TRUE (linked.replaceWithText ("<PROPERTIES><VALUE name=\"ShowBrowser\" val=\"0\"/></PROPERTIES>"));

    const auto folder = settingsFile().getParentDirectory();
    folder.createDirectory();
    lm::SettingsFileLock::lockFileFor (settingsFile()).deleteFile();
    ASSERT_EQ (::symlink (linked.getFullPathName().toRawUTF8(), settingsFile().getFullPathName().toRawUTF8()), 0);

    {
        lm::LMAppProperties instance;
        auto& access = instance.getGlobalAppProperties();
        access.getUserSettings()->setValue ("GUIMainPanelHeight", 676);

        const testing_support::ScopedOwnerPermissions ownerPermissions;
        ASSERT_TRUE (ownerPermissions.isInEffect());
        ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);

        const auto savedWithTheFolderReadOnly = access.saveIfNeeded();
        const auto lockBesideTheLinkedFile = lm::SettingsFileLock::lockFileFor (linked).existsAsFile();
        const auto lockInTheFolder = lm::SettingsFileLock::lockFileFor (settingsFile()).exists();

        // The same lock: another save holding it keeps this one out.
        bool savedWhileHeld = false;
        {
            const lm::SettingsFileLock otherSave (settingsFile());
            EXPECT_TRUE (otherSave.isHeld());
            access.getUserSettings()->setValue ("GUIMainPanelHeight", 543);
            savedWhileHeld = access.saveIfNeeded();
        }

        ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0755), 0);

        EXPECT_TRUE (savedWithTheFolderReadOnly) << "no save without a lock file in the settings folder";
        EXPECT_TRUE (lockBesideTheLinkedFile);
        EXPECT_FALSE (lockInTheFolder);
        EXPECT_FALSE (savedWhileHeld) << "a save went on while another held the lock beside the linked file";
        EXPECT_TRUE (access.saveIfNeeded());
    }

    juce::StringPairArray stored;
    ASSERT_EQ (lm::SettingsFileAccess::readStoredValues (linked, stored), lm::SettingsFileAccess::Stored::values);
    EXPECT_EQ (stored["GUIMainPanelHeight"], "543");
    EXPECT_EQ (stored["ShowBrowser"], "0");
    EXPECT_TRUE (settingsFile().isSymbolicLink());
}

//==============================================================================
// Something the user put at the lock file's place is no lock file: a link,
// as a dotfile manager that links every file of a folder makes (to a file,
// to one not there yet, into a folder that is missing, to a folder, to a
// device), a folder, a named pipe, or a file that cannot be opened. Saves
// still succeed there, and still keep each other out: a save waits while
// another save of this process or of another one holds the lock, and holds
// it itself from its read to its rename. What stands at that place, and
// whatever a link there leads to, stays exactly as it was: nothing replaced,
// removed, followed or made through it.
enum class LockPlace { linkToFile, linkToMissingFile, linkIntoMissingFolder, linkToFolder, linkToDevice, folder, namedPipe, unopenableFile };

struct TakenPlaceCase
{
    const char* name;
    LockPlace place;

    friend void PrintTo (const TakenPlaceCase& c, std::ostream* os) { *os << c.name; }
};

class SettingsLockPlaceTaken : public SettingsLock, public ::testing::WithParamInterface<TakenPlaceCase>
{
protected:
    void SetUp() override
    {
        SettingsLock::SetUp();
        settingsFile().getParentDirectory().createDirectory();
        removeLockPlace();
        outside = testing_support::freshFolder ("lock-place-outside");
    }

    void TearDown() override
    {
        removeLockPlace();
        SettingsLock::TearDown();
    }

    // Puts the case's entry at the lock file's place.
    bool putInPlace (LockPlace place) const
    {
        const auto path = lockPlace().getFullPathName().toStdString();
        const auto linkTo = [&] (const juce::File& target) { return ::symlink (target.getFullPathName().toRawUTF8(), path.c_str()) == 0; };

        switch (place)
        {
            case LockPlace::linkToFile:            return outside.getChildFile ("dotfile").replaceWithText ("the user's") && linkTo (outside.getChildFile ("dotfile"));
            case LockPlace::linkToMissingFile:     return linkTo (outside.getChildFile ("dotfile"));
            case LockPlace::linkIntoMissingFolder: return linkTo (outside.getChildFile ("missing").getChildFile ("dotfile"));
            case LockPlace::linkToFolder:          return outside.getChildFile ("folder").createDirectory() && linkTo (outside.getChildFile ("folder"));
            case LockPlace::linkToDevice:          return linkTo (juce::File ("/dev/null"));
            case LockPlace::folder:                return ::mkdir (path.c_str(), 0755) == 0;
            case LockPlace::namedPipe:             return ::mkfifo (path.c_str(), 0644) == 0;
            case LockPlace::unopenableFile:        return lockPlace().replaceWithText ("") && ::chmod (path.c_str(), 0) == 0;
        }

        return false;
    }

    // What stands at the lock file's place and what a link there leads to.
    std::string snapshot() const
    {
        const auto path = lockPlace().getFullPathName().toStdString();
        struct stat status {};

        if (::lstat (path.c_str(), &status) != 0)
            return "nothing";

        std::string text = "mode " + std::to_string (status.st_mode) + " inode " + std::to_string (status.st_ino);

        if (S_ISLNK (status.st_mode))
        {
            std::string target (4096, '\0');
            const auto length = ::readlink (path.c_str(), target.data(), target.size());
            text += " to " + target.substr (0, (size_t) juce::jmax ((ssize_t) 0, length));
        }

        if (S_ISDIR (status.st_mode))
            text += " holding [" + testing_support::namesIn (lockPlace()).joinIntoString (",").toStdString() + "]";

        const auto dotfile = outside.getChildFile ("dotfile");
        text += " outside [" + testing_support::namesIn (outside).joinIntoString (",").toStdString() + "]"
                + " folder [" + testing_support::namesIn (outside.getChildFile ("folder")).joinIntoString (",").toStdString() + "]"
                + " dotfile " + testing_support::fileIdOf (dotfile) + " " + dotfile.loadFileAsString().toStdString();
        return text;
    }

    juce::File outside;
};

TEST_P (SettingsLockPlaceTaken, saves_succeed_and_keep_each_other_out_while_something_else_stands_at_the_lock_files_place)
{
    const auto& c = GetParam();
    ASSERT_TRUE (putInPlace (c.place));
    const auto before = snapshot();

    // A file that cannot be opened is one for its owner too.
    std::unique_ptr<testing_support::ScopedOwnerPermissions> ownerPermissions;
    testing_support::ChildProgram other ("settings-instance");
    ASSERT_TRUE (other.isRunning());

    if (c.place == LockPlace::unopenableFile)
    {
        ownerPermissions = std::make_unique<testing_support::ScopedOwnerPermissions>();
        ASSERT_TRUE (ownerPermissions->isInEffect());
        ASSERT_EQ (ask (other, "open"), "opened");
        ASSERT_EQ (ask (other, "owner-permissions"), "done");
    }

    lm::LMAppProperties instance;
    auto& access = instance.getGlobalAppProperties();
    auto& values = *access.getUserSettings();

    values.setValue ("ShowBrowser", false);
    EXPECT_TRUE (access.saveIfNeeded()) << "no save with something else at the lock file's place";

    // Another save of this process holds the lock.
    {
        const lm::SettingsFileLock otherSave (settingsFile());
        EXPECT_TRUE (otherSave.isHeld());
        values.setValue ("GUIMainPanelHeight", 543);
        EXPECT_FALSE (access.saveIfNeeded()) << "a save went on while another save of this process held the lock";
    }

    // Another process's save holds it.
    ASSERT_EQ (ask (other, "lock"), "locked");
    EXPECT_FALSE (access.saveIfNeeded()) << "a save went on while another process held the lock";
    ASSERT_EQ (ask (other, "unlock"), "unlocked");

    // This save holds it from its read to its rename: another process that
    // tries then waits, and its wait runs out.
    std::vector<std::string> otherSaid;

    lm::MergingPropertiesFile::pauseBeforeWriting = [&]
    {
        otherSaid.push_back (ask (other, "lock"));

        if (otherSaid.back() == "waiting")
            if (const auto line = other.readLine())
                otherSaid.push_back (*line);
    };

    values.setValue ("GUIMainPanelHeight", 676);
    EXPECT_TRUE (access.saveIfNeeded());
    lm::MergingPropertiesFile::pauseBeforeWriting = nullptr;
    EXPECT_EQ (otherSaid, (std::vector<std::string> { "waiting", "busy" })) << "another process took the lock while a save held it";
    EXPECT_EQ (ask (other, "unlock"), "unlocked");

    ownerPermissions.reset();
    EXPECT_EQ (storedValues()["GUIMainPanelHeight"], "676");
    EXPECT_EQ (storedValues()["ShowBrowser"], "0");
    EXPECT_EQ (snapshot(), before) << "what stood at the lock file's place, or what it leads to, was changed";
    EXPECT_EQ (other.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P (
    Table, SettingsLockPlaceTaken,
    ::testing::Values (TakenPlaceCase { "a_link_to_a_file", LockPlace::linkToFile },
                       TakenPlaceCase { "a_link_to_a_missing_file", LockPlace::linkToMissingFile },
                       TakenPlaceCase { "a_link_into_a_missing_folder", LockPlace::linkIntoMissingFolder },
                       TakenPlaceCase { "a_link_to_a_folder", LockPlace::linkToFolder },
                       TakenPlaceCase { "a_link_to_a_device", LockPlace::linkToDevice },
                       TakenPlaceCase { "a_folder", LockPlace::folder },
                       TakenPlaceCase { "a_named_pipe", LockPlace::namedPipe },
                       TakenPlaceCase { "a_file_that_cannot_be_opened", LockPlace::unopenableFile }));

//==============================================================================
// A file system that refuses a lock is no other save holding it, and no wait
// would help: NFS refuses an exclusive lock on a descriptor open only for
// reading, as a folder is (the lock a save takes where something else stands
// at the lock file's place); a server whose lock manager cannot be reached
// refuses every lock. Saves there still write, keeping other saves out with
// the lock that works there (the lock file's, over NFS), or without a lock
// where none does, as saves did before there was one; and a change pending
// when an instance closes is written as it closes.
enum class AtLockPlace { nothing, lockFile, link, folder };

struct RefusedCase
{
    const char* name;
    refused_locks_support::Refusal refusal;
    AtLockPlace place;
    bool aLockWorks;   // the lock file's: another holder of it keeps a save out

    friend void PrintTo (const RefusedCase& c, std::ostream* os) { *os << c.name; }
};

class SettingsLockRefused : public SettingsLock, public ::testing::WithParamInterface<RefusedCase>
{
protected:
    void SetUp() override
    {
        SettingsLock::SetUp();
        settingsFile().getParentDirectory().createDirectory();
        removeLockPlace();
    }

    void TearDown() override
    {
        lm::FileLock::lockOperation = nullptr;
        removeLockPlace();
        SettingsLock::TearDown();
    }
};

TEST_P (SettingsLockRefused, a_save_where_the_file_system_refuses_the_lock_writes_and_a_change_pending_at_close_is_kept)
{
    const auto& c = GetParam();
    const auto place = lockPlace().getFullPathName();
    const auto dotfile = testing_support::freshFolder ("lock-refused-dotfiles").getChildFile ("dotfile");

    switch (c.place)
    {
        case AtLockPlace::nothing:  break;
        case AtLockPlace::lockFile: ASSERT_TRUE (lockPlace().create().wasOk()); break;
        case AtLockPlace::link:     ASSERT_EQ (::symlink (dotfile.getFullPathName().toRawUTF8(), place.toRawUTF8()), 0); break;
        case AtLockPlace::folder:   ASSERT_EQ (::mkdir (place.toRawUTF8(), 0755), 0); break;
    }

    const refused_locks_support::ScopedRefusedLocks refused (c.refusal);
    auto instance = std::make_unique<lm::LMAppProperties>();
    auto& access = instance->getGlobalAppProperties();
    auto& values = *access.getUserSettings();

    values.setValue ("ShowBrowser", false);
    auto saved = false;
    testing_support::callWithWatchdog ("a save", 10000, [&] { saved = access.saveIfNeeded(); });
    EXPECT_TRUE (saved) << "a save where the file system refuses the lock did not write";

    if (c.aLockWorks)
    {
        const lm::SettingsFileLock otherSave (settingsFile());
        EXPECT_TRUE (otherSave.isHeld());
        values.setValue ("GUIMainPanelHeight", 543);
        EXPECT_FALSE (access.saveIfNeeded()) << "a save went on while another held the lock that works there";
    }

    values.setValue ("GUIMainPanelHeight", 676);
    testing_support::callWithWatchdog ("closing the instance", 10000, [&] { instance.reset(); });

    EXPECT_EQ (storedValues()["ShowBrowser"], "0");
    EXPECT_EQ (storedValues()["GUIMainPanelHeight"], "676") << "the change pending as the instance closed was lost";
    EXPECT_FALSE (dotfile.exists()) << "a lock file was made through the link";
}

INSTANTIATE_TEST_SUITE_P (
    Table, SettingsLockRefused,
    ::testing::Values (
        RefusedCase { "nfs_no_lock_file_yet", refused_locks_support::Refusal::exclusiveOnReadOnlyDescriptor, AtLockPlace::nothing, true },
        RefusedCase { "nfs_a_lock_file", refused_locks_support::Refusal::exclusiveOnReadOnlyDescriptor, AtLockPlace::lockFile, true },
        RefusedCase { "nfs_a_link_at_the_lock_files_place", refused_locks_support::Refusal::exclusiveOnReadOnlyDescriptor, AtLockPlace::link, false },
        RefusedCase { "nfs_a_folder_at_the_lock_files_place", refused_locks_support::Refusal::exclusiveOnReadOnlyDescriptor, AtLockPlace::folder, false },
        RefusedCase { "no_lock_manager_a_lock_file", refused_locks_support::Refusal::noLockManager, AtLockPlace::lockFile, false },
        RefusedCase { "no_lock_manager_a_link_at_the_lock_files_place", refused_locks_support::Refusal::noLockManager, AtLockPlace::link, false }));

//==============================================================================
// What stands at the lock file's place changes while saves run: a dotfile
// tool puts a link there or a file back, a file is put in place of another,
// or removed. A save that looks at the place then may find another entry
// than the one a save holding the lock found there, and must still be kept
// out by it.
class SettingsLockPlaceChanges : public SettingsLock
{
protected:
    void SetUp() override
    {
        SettingsLock::SetUp();
        settingsFile().getParentDirectory().createDirectory();
        removeLockPlace();
        dotfile = testing_support::freshFolder ("lock-place-changes").getChildFile ("dotfile");
        ASSERT_TRUE (dotfile.replaceWithText ("the user's"));
    }

    void TearDown() override
    {
        removeLockPlace();
        SettingsLock::TearDown();
    }

    // A link to the user's file, or a new empty file, put at the lock file's
    // place in one step (renamed over what stands there), as such tools do.
    bool putInPlace (bool link) const
    {
        const auto staged = settingsFile().getSiblingFile (link ? "staged-link" : "staged-file").getFullPathName();
        ::unlink (staged.toRawUTF8());

        if (link)
        {
            if (::symlink (dotfile.getFullPathName().toRawUTF8(), staged.toRawUTF8()) != 0)
                return false;
        }
        else
        {
            const auto fd = ::open (staged.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

            if (fd < 0)
                return false;

            ::close (fd);
        }

        return std::rename (staged.toRawUTF8(), lockPlace().getFullPathName().toRawUTF8()) == 0;
    }

    juce::File dotfile;
};

enum class PlaceChange { fileToLink, linkToFile, fileToAnotherFile, fileRemoved };

struct PlaceChangeCase
{
    const char* name;
    PlaceChange change;

    friend void PrintTo (const PlaceChangeCase& c, std::ostream* os) { *os << c.name; }
};

class SettingsLockPlaceChanging : public SettingsLockPlaceChanges, public ::testing::WithParamInterface<PlaceChangeCase> {};

// One process's save holds the lock, paused before it writes; the place
// changes; another process's save must wait for it. Either that one then
// gets the lock and merges, or its wait runs out and its change stays
// pending; no key is lost.
TEST_P (SettingsLockPlaceChanging, a_save_that_finds_another_entry_at_the_lock_files_place_than_the_holder_found_still_waits_for_it)
{
    const auto& c = GetParam();
    ASSERT_TRUE (putInPlace (c.change == PlaceChange::linkToFile));

    testing_support::ChildProgram holder ("settings-instance");
    testing_support::ChildProgram saver ("settings-instance");
    ASSERT_TRUE (holder.isRunning() && saver.isRunning());
    ASSERT_EQ (ask (holder, "open"), "opened");
    ASSERT_EQ (ask (saver, "open"), "opened");
    ASSERT_EQ (ask (holder, "set GUIMainPanelHeight 676"), "done");
    ASSERT_EQ (ask (saver, "set LastBrowsedMidiDirectory /other"), "done");

    ASSERT_EQ (ask (holder, "save-paused"), "paused");

    switch (c.change)
    {
        case PlaceChange::fileToLink:        ASSERT_TRUE (putInPlace (true)); break;
        case PlaceChange::linkToFile:
        case PlaceChange::fileToAnotherFile: ASSERT_TRUE (putInPlace (false)); break;
        case PlaceChange::fileRemoved:       ASSERT_TRUE (lockPlace().deleteFile()); break;
    }

    const auto first = ask (saver, "save");
    EXPECT_EQ (first, "waiting") << "a save went on while another held the lock on what stood at the lock file's place before";

    ASSERT_TRUE (holder.send ("go"));
    EXPECT_EQ (holder.readLine().value_or ("<no answer>"), "saved 1");

    const auto saverSaved = first == "waiting" ? saver.readLine().value_or ("<no answer>") : first;

    if (saverSaved == "saved 0")
    {
        // Its wait ran out: pending, and written by its next save.
        EXPECT_EQ (ask (saver, "pending"), "pending 1");
        EXPECT_EQ (ask (saver, "save"), "saved 1");
    }
    else
    {
        EXPECT_EQ (saverSaved, "saved 1");
    }

    EXPECT_EQ (storedValues()["GUIMainPanelHeight"], "676") << "the holder's key was lost";
    EXPECT_EQ (storedValues()["LastBrowsedMidiDirectory"], "/other") << "the other save reported success, and its key was lost";
    EXPECT_EQ (dotfile.loadFileAsString(), "the user's");
    EXPECT_EQ (holder.finish(), 0);
    EXPECT_EQ (saver.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P (
    Table, SettingsLockPlaceChanging,
    ::testing::Values (PlaceChangeCase { "a_lock_file_replaced_by_a_link", PlaceChange::fileToLink },
                       PlaceChangeCase { "a_link_replaced_by_a_lock_file", PlaceChange::linkToFile },
                       PlaceChangeCase { "a_lock_file_replaced_by_another", PlaceChange::fileToAnotherFile },
                       PlaceChangeCase { "a_lock_file_removed", PlaceChange::fileRemoved }));

// Several processes save one key after another as fast as they can while
// the lock file's place flips between a link and a new file: every key a
// save reported written is in the file at the end.
TEST_F (SettingsLockPlaceChanges, processes_saving_continuously_while_the_lock_files_place_flips_lose_no_key)
{
    constexpr int processes = 4;
    constexpr int savesEach = 25;

    std::vector<std::unique_ptr<testing_support::ChildProgram>> savers;

    for (int p = 0; p < processes; ++p)
    {
        savers.push_back (std::make_unique<testing_support::ChildProgram> ("settings-instance"));
        ASSERT_TRUE (savers.back()->isRunning());
        ASSERT_EQ (ask (*savers.back(), "open"), "opened");
    }

    std::atomic<bool> stop { false };
    std::atomic<int> flips { 0 };

    std::thread flipper ([&]
    {
        for (auto link = true; ! stop; link = ! link)
        {
            if (putInPlace (link))
                ++flips;

            // A pace for the load only: the saves' outcome is what is checked.
            juce::Thread::sleep (1);
        }
    });

    for (int p = 0; p < processes; ++p)
        EXPECT_TRUE (savers[(size_t) p]->send ("saves c" + std::to_string (p) + "- " + std::to_string (savesEach)));

    for (int p = 0; p < processes; ++p)
    {
        const auto done = savers[(size_t) p]->readLine (10 * testing_support::hangMilliseconds).value_or ("<no answer>");
        EXPECT_EQ (done.rfind ("done ", 0), 0u) << done;
        EXPECT_LT (std::atoi (done.substr (juce::jmin (done.size(), (size_t) 5)).c_str()), 1000) << "a process could not save";
    }

    stop = true;
    flipper.join();
    EXPECT_GT (flips.load(), 0);

    const auto stored = storedValues();
    juce::StringArray lost;

    for (int p = 0; p < processes; ++p)
        for (int i = 0; i < savesEach; ++i)
            if (stored["c" + juce::String (p) + "-" + juce::String (i)] != "1")
                lost.add ("c" + juce::String (p) + "-" + juce::String (i));

    EXPECT_TRUE (lost.isEmpty()) << lost.size() << " of " << processes * savesEach << " keys saved were lost ("
                                 << flips.load() << " changes of the lock file's place): " << lost.joinIntoString (" ");
    EXPECT_EQ (dotfile.loadFileAsString(), "the user's");

    for (auto& saver : savers)
        EXPECT_EQ (saver->finish(), 0);
}

//==============================================================================
// A named pipe at the lock file's place is never opened: an open, even one
// that does not wait, would wake a reader waiting on the pipe (someone's
// tool, or a user's shell reading it).
TEST_F (SettingsLock, a_save_opens_no_named_pipe_at_the_lock_files_place_and_a_reader_waiting_on_it_stays_waiting)
{
    settingsFile().getParentDirectory().createDirectory();
    removeLockPlace();
    const auto path = lockPlace().getFullPathName().toStdString();
    ASSERT_EQ (::mkfifo (path.c_str(), 0644), 0);

    std::atomic<long> readerThread { 0 };

    std::thread reader ([&]
    {
        readerThread = ::syscall (SYS_gettid);
        const auto fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);

        if (fd >= 0)
            ::close (fd);
    });

    // Waiting in its open, as the kernel shows the thread.
    const auto readerWaits = [&]
    {
        std::ifstream call ("/proc/self/task/" + std::to_string (readerThread.load()) + "/syscall");
        long number = -1;
        return readerThread.load() != 0 && (call >> number) && number == SYS_openat;
    };

    ASSERT_TRUE (testing_support::runMessagesUntil (readerWaits)) << "the reader never waited on the pipe";

    testing_support::FolderEvents events (settingsFile().getParentDirectory(), IN_OPEN);
    ASSERT_TRUE (events.isWatching());

    {
        lm::LMAppProperties instance;
        auto& access = instance.getGlobalAppProperties();
        access.getUserSettings()->setValue ("GUIMainPanelHeight", 676);
        auto saved = false;
        testing_support::callWithWatchdog ("a save", 10000, [&] { saved = access.saveIfNeeded(); });
        EXPECT_TRUE (saved);
    }

    auto pipeOpened = 0;

    for (const auto& event : events.take())
        if (event.name == lockPlace().getFileName().toStdString())
            ++pipeOpened;

    EXPECT_EQ (pipeOpened, 0) << "a save opened the named pipe at the lock file's place, which wakes a reader waiting on it";
    EXPECT_TRUE (readerWaits()) << "the reader waiting on the pipe was woken";

    // Woken here, by this test.
    const auto writer = ::open (path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    reader.join();

    if (writer >= 0)
        ::close (writer);

    EXPECT_EQ (storedValues()["GUIMainPanelHeight"], "676");
    ::unlink (path.c_str());
}

// A named pipe that may only be read (or another user's) put at the lock
// file's place between a save's look at it and its open: an open for
// reading that waits for a writer would hold the save, and the host's
// message thread with it, for good. The tests run as root, whose open for
// writing never waits; the owner's permissions make the pipe one that this
// process may only read.
TEST_F (SettingsLock, a_named_pipe_that_may_only_be_read_put_at_the_lock_files_place_as_a_save_opens_it_never_holds_the_save)
{
    lm::LMAppProperties instance;
    auto& access = instance.getGlobalAppProperties();
    auto& values = *access.getUserSettings();
    values.setValue ("ShowBrowser", false);
    ASSERT_TRUE (access.saveIfNeeded());
    ASSERT_TRUE (lockPlace().existsAsFile());

    const auto path = lockPlace().getFullPathName().toStdString();
    auto swapped = false;

    lm::FileLock::beforeOpening = [&] (const juce::File& lockFile)
    {
        if (lockFile == lockPlace() && ! swapped)
            swapped = ::unlink (path.c_str()) == 0 && ::mkfifo (path.c_str(), 0444) == 0;
    };

    auto saved = false;

    {
        const testing_support::ScopedOwnerPermissions ownerPermissions;
        ASSERT_TRUE (ownerPermissions.isInEffect());
        values.setValue ("GUIMainPanelHeight", 676);
        testing_support::callWithWatchdog ("a save meeting a named pipe that may only be read", 10000, [&] { saved = access.saveIfNeeded(); });
    }

    lm::FileLock::beforeOpening = nullptr;
    EXPECT_TRUE (swapped);
    EXPECT_TRUE (saved);

    struct stat status {};
    ASSERT_EQ (::lstat (path.c_str(), &status), 0);
    EXPECT_TRUE (S_ISFIFO (status.st_mode)) << "what stood at the lock file's place was replaced";
    EXPECT_EQ (storedValues()["GUIMainPanelHeight"], "676");
    ::unlink (path.c_str());
}

} // namespace settings_lock_tests

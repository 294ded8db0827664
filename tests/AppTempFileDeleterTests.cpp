#include <gtest/gtest.h>

#include "lm_midi/lm_midi.h"

#include "TestSupport.h"
#include "RefusedLocksSupport.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace app_temp_file_deleter_tests
{

namespace
{

using Guard = juce::SharedResourcePointer<lm::AppTempFileDeleter>;
using testing_support::answer;
using testing_support::ask;

// Points the product's cache, and the system's temporary folder, at fresh
// folders of this test.
class AppTempFileDeleterLifetime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = testing_support::freshFolder ("temp-file-deleter");
        remember ("XDG_CACHE_HOME", root.getChildFile ("cache"));
        remember ("TMPDIR", root.getChildFile ("tmp"));
    }

    void TearDown() override
    {
        lm::FileLock::beforeLocking = nullptr;
        lm::FileLock::lockOperation = nullptr;

        for (const auto& [name, value] : previous)
            ::setenv (name, value.toRawUTF8(), 1);

        root.deleteRecursively();
    }

    void remember (const char* name, const juce::File& folder)
    {
        folder.createDirectory();
        previous.emplace_back (name, juce::String (std::getenv (name)));
        ::setenv (name, folder.getFullPathName().toRawUTF8(), 1);
    }

    static juce::File productFolder() { return lm::ProductFolders::getTemporaryFolder(); }

    juce::File root;
    std::vector<std::pair<const char*, juce::String>> previous;
};

TEST_F (AppTempFileDeleterLifetime, OnlyTheLastHolderRemovesTheFolderWithItsFiles)
{
    std::optional<Guard> first (std::in_place);
    ASSERT_EQ (first->getReferenceCount(), 1) << "another holder outlived its test";
    std::optional<Guard> second (std::in_place);

    const auto folder = productFolder();
    const auto take = folder.getChildFile ("rec-1.mid");
    ASSERT_TRUE (take.replaceWithText ("take"));
    ASSERT_TRUE (folder.getChildFile ("slices").getChildFile ("slice.mid").create().wasOk());

    first.reset();
    EXPECT_TRUE (take.existsAsFile()) << "one instance went while another still uses the folder";

    second.reset();
    EXPECT_FALSE (folder.exists());
}

TEST_F (AppTempFileDeleterLifetime, FilesOutsideTheProductFolderSurvive)
{
    const auto folder = productFolder();
    const auto beside = folder.getParentDirectory().getChildFile ("other-product.mid");
    const auto systemTemp = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("someone-else.mid");
    const auto linkedTarget = root.getChildFile ("linked").getChildFile ("keep.mid");

    ASSERT_TRUE (beside.replaceWithText ("beside"));
    ASSERT_TRUE (systemTemp.replaceWithText ("system"));
    ASSERT_TRUE (linkedTarget.create().wasOk());

    {
        const Guard guard;
        ASSERT_TRUE (linkedTarget.getParentDirectory().createSymbolicLink (folder.getChildFile ("link"), true));
    }

    EXPECT_FALSE (folder.exists());
    EXPECT_TRUE (beside.existsAsFile());
    EXPECT_TRUE (systemTemp.existsAsFile());
    EXPECT_TRUE (systemTemp.getParentDirectory().isDirectory());
    EXPECT_TRUE (linkedTarget.existsAsFile()) << "a link inside the folder must not take its target with it";
}

TEST_F (AppTempFileDeleterLifetime, ANewHolderAfterTheLastOneWritesIntoAFreshFolder)
{
    {
        const Guard guard;
        ASSERT_NE (lm::MidiFunctions::midiToTempFile (lm::ProductFolders::getTemporaryFolder(), "rec-7", juce::MidiFile()), juce::File());
    }

    const Guard guard;
    const auto file = lm::MidiFunctions::midiToTempFile (lm::ProductFolders::getTemporaryFolder(), "rec-7", juce::MidiFile());
    ASSERT_NE (file, juce::File());
    EXPECT_EQ (file.getFileName(), "rec-7.mid") << "the earlier take must have gone with its folder";
}

//==============================================================================
// Plug-in instances in several processes (a host that runs each plug-in in a
// process of its own, two hosts) share the temporary folder: the last
// instance of one process must not take with it the files another process
// still uses. The other process here is this test program run again, in
// the same cache folder.
int temporaryFolderInstance()
{
    // Told to the parent, which waits for it.
    lm::AppTempFileDeleter::onWaiting = [] { answer ("waiting"); };

    std::optional<Guard> guard;
    std::string line;

    while (std::getline (std::cin, line))
    {
        const auto space = line.find (' ');
        const auto command = line.substr (0, space);
        const auto argument = space == std::string::npos ? std::string() : line.substr (space + 1);

        if (command == "hold")
        {
            guard.emplace();
            answer ("held");
        }
        else if (command == "write")
        {
            // As an instance writes a take or a slice file.
            const auto written = lm::ProductFolders::getTemporaryFolder().getChildFile (argument).replaceWithText ("take");
            answer (written ? "written" : "failed");
        }
        else if (command == "let-go")
        {
            guard.reset();
            answer ("gone");
        }
        else if (command == "crash-while-deleting")
        {
            // Ends between the rename of the folder and its deletion.
            lm::AppTempFileDeleter::beforeDeletingSetAside = [] { ::raise (SIGKILL); };
            guard.reset();
            answer ("gone");
        }
        else if (command == "crash")
        {
            // Nothing of this process runs on: no destructor lets go of anything.
            ::raise (SIGKILL);
        }
        else
        {
            answer ("unknown");
        }
    }

    return 0;
}

const testing_support::ChildMain temporaryFolderInstanceMain ("temporary-folder-instance", temporaryFolderInstance);

enum class Other
{
    letsGoFirst,
    letsGoLast,
    crashes
};

// Has the other process start an instance and write a take into the
// temporary folder: what it says until it says one of the endings.
std::vector<std::string> holdAndWrite (testing_support::ChildProgram& other, std::initializer_list<std::string> endings)
{
    std::vector<std::string> said;

    if (! other.send ("hold") || ! other.send ("write new.mid"))
        return said;

    while (const auto line = other.readLine())
    {
        said.push_back (*line);

        if (std::find (endings.begin(), endings.end(), *line) != endings.end())
            break;
    }

    return said;
}

struct AcrossProcessesCase
{
    const char* name;
    Other other;

    friend void PrintTo (const AcrossProcessesCase& c, std::ostream* os) { *os << c.name; }
};

class TemporaryFolderAcrossProcesses : public AppTempFileDeleterLifetime,
                                       public ::testing::WithParamInterface<AcrossProcessesCase>
{
};

// Each process holds its guard and writes a take. The first to let go (or
// to crash) leaves the folder and both takes to the other; the last one
// anywhere takes the folder with it. A crash leaves no lock behind.
TEST_P (TemporaryFolderAcrossProcesses, the_folder_stays_while_another_process_uses_it_and_goes_with_the_last_holder_anywhere)
{
    const auto& c = GetParam();
    testing_support::ChildProgram other ("temporary-folder-instance");
    ASSERT_TRUE (other.isRunning());

    std::optional<Guard> ours (std::in_place);
    ASSERT_EQ (ours->getReferenceCount(), 1) << "another holder outlived its test";
    ASSERT_EQ (ask (other, "hold"), "held");
    ASSERT_EQ (ask (other, "write theirs.mid"), "written");

    const auto folder = productFolder();
    const auto our = folder.getChildFile ("ours.mid");
    const auto their = folder.getChildFile ("theirs.mid");
    ASSERT_TRUE (our.replaceWithText ("take"));
    ASSERT_TRUE (their.existsAsFile());

    switch (c.other)
    {
        case Other::letsGoFirst:
            ASSERT_EQ (ask (other, "let-go"), "gone");
            EXPECT_TRUE (our.existsAsFile()) << "another process's last instance deleted the files this one still uses";
            ours.reset();
            break;

        case Other::letsGoLast:
            ours.reset();
            EXPECT_TRUE (their.existsAsFile()) << "this process's last instance deleted the files another process still uses";
            EXPECT_TRUE (our.existsAsFile());
            ASSERT_EQ (ask (other, "let-go"), "gone");
            break;

        case Other::crashes:
            ASSERT_TRUE (other.send ("crash"));
            ASSERT_FALSE (other.readLine().has_value());
            other.finish();
            EXPECT_TRUE (our.existsAsFile());
            ours.reset();
            break;
    }

    EXPECT_FALSE (folder.exists()) << "the last holder anywhere left the folder";
    EXPECT_TRUE (lm::AppTempFileDeleter::lockFileFor (folder).existsAsFile()) << "the lock file must stay for the next one";
}

INSTANTIATE_TEST_SUITE_P (
    Table, TemporaryFolderAcrossProcesses,
    ::testing::Values (AcrossProcessesCase { "the_other_lets_go_first", Other::letsGoFirst },
                       AcrossProcessesCase { "the_other_lets_go_last", Other::letsGoLast },
                       AcrossProcessesCase { "the_other_crashes_holding_its_guard", Other::crashes }));

// A process that starts while the last holder of another renames the folder
// for its deletion waits for the rename to end: the folder it then makes,
// and the take it writes there, are not deleted with the old one.
TEST_F (AppTempFileDeleterLifetime, a_process_starting_while_another_sets_the_folder_aside_waits_and_keeps_what_it_writes)
{
    testing_support::ChildProgram other ("temporary-folder-instance");
    ASSERT_TRUE (other.isRunning());

    std::optional<Guard> ours (std::in_place);
    const auto folder = productFolder();
    const auto old = folder.getChildFile ("old.mid");
    ASSERT_TRUE (old.replaceWithText ("take"));

    std::vector<std::string> saidWhileDeleting;

    // Waiting, it answers nothing more until the rename is over; one that
    // did not wait writes its take now, before the rename.
    lm::AppTempFileDeleter::beforeSettingAside = [&]
    {
        saidWhileDeleting = holdAndWrite (other, { "waiting", "written", "failed" });
    };

    ours.reset();
    lm::AppTempFileDeleter::beforeSettingAside = nullptr;

    ASSERT_FALSE (saidWhileDeleting.empty()) << "the last holder renamed the folder without holding the lock";
    EXPECT_EQ (saidWhileDeleting.front(), "waiting") << "a process started during the rename without waiting for it";

    if (saidWhileDeleting.front() == "waiting")
    {
        EXPECT_EQ (other.readLine().value_or ("<no answer>"), "held");
        EXPECT_EQ (other.readLine().value_or ("<no answer>"), "written");
    }

    EXPECT_FALSE (old.exists());
    EXPECT_TRUE (folder.getChildFile ("new.mid").existsAsFile()) << "the deletion took the take of a process started meanwhile";

    EXPECT_EQ (ask (other, "let-go"), "gone");
    EXPECT_FALSE (folder.exists());
    EXPECT_EQ (other.finish(), 0);
}

// The names beside the shared folder: its lock file, and whatever else the
// test expects there.
juce::StringArray namesBeside (const juce::File& folder, juce::StringArray others = {})
{
    others.add (lm::AppTempFileDeleter::lockFileFor (folder).getFileName());
    others.sort (false);
    return others;
}

// The last holder's deletion is slowed past a starter's wait (it lasts until
// a process started meanwhile has written its take): that process neither
// waits for it nor loses its take to it, and the old files go all the same.
TEST_F (AppTempFileDeleterLifetime, a_process_starting_during_a_slow_deletion_neither_waits_for_it_nor_loses_what_it_writes)
{
    testing_support::ChildProgram other ("temporary-folder-instance");
    ASSERT_TRUE (other.isRunning());

    std::optional<Guard> ours (std::in_place);
    ASSERT_EQ (ours->getReferenceCount(), 1) << "another holder outlived its test";
    const auto folder = productFolder();
    const auto old = folder.getChildFile ("slices").getChildFile ("old.mid");
    ASSERT_TRUE (old.create().wasOk());

    std::vector<std::string> saidWhileDeleting;

    lm::AppTempFileDeleter::beforeDeletingSetAside = [&]
    {
        saidWhileDeleting = holdAndWrite (other, { "written", "failed" });
    };

    ours.reset();
    lm::AppTempFileDeleter::beforeDeletingSetAside = nullptr;

    EXPECT_EQ (saidWhileDeleting, (std::vector<std::string> { "held", "written" }))
        << "a process started during the deletion waited for it, or could not write";
    EXPECT_TRUE (folder.getChildFile ("new.mid").existsAsFile()) << "the deletion took the take of a process started meanwhile";
    EXPECT_FALSE (old.exists());
    EXPECT_EQ (testing_support::namesIn (folder.getParentDirectory()), namesBeside (folder, { folder.getFileName() }))
        << "the deleted folder left something beside the live one";

    EXPECT_EQ (ask (other, "let-go"), "gone");
    EXPECT_FALSE (folder.exists());
    EXPECT_EQ (other.finish(), 0);
}

// One kept from the lock for its whole wait: by another process stopped
// between taking the lock exclusive and renaming the folder, which renames
// it (with whatever is in it) when it goes on.
TEST_F (AppTempFileDeleterLifetime, a_process_kept_from_the_lock_writes_where_a_late_rename_does_not_reach)
{
    const auto folder = lm::ProductFolders::getTemporaryFolderPath();
    ASSERT_TRUE (folder.getParentDirectory().createDirectory());
    auto stoppedRemover = std::make_unique<lm::FileLock> (lm::AppTempFileDeleter::lockFileFor (folder), lm::FileLock::Mode::exclusive, 0);
    ASSERT_TRUE (stoppedRemover->isHeld());

    std::optional<Guard> ours (std::in_place);
    const auto take = lm::MidiFunctions::midiToTempFile (lm::ProductFolders::getTemporaryFolder(), "rec-1", juce::MidiFile());
    ASSERT_NE (take, juce::File());

    // Renamed and deleted: for what is in it, the same as deleted.
    folder.deleteRecursively (false);
    stoppedRemover.reset();

    EXPECT_TRUE (take.existsAsFile()) << "a rename by the process that kept the lock took the take of one that started meanwhile";

    ours.reset();
    EXPECT_FALSE (take.exists());
    EXPECT_EQ (testing_support::namesIn (folder.getParentDirectory()), namesBeside (folder))
        << "the folder of the process kept from the lock stayed behind";
    EXPECT_EQ (lm::ProductFolders::getTemporaryFolder(), folder) << "the next instance does not share the folder";
}

// A process kept from the lock makes a folder of its own and locks the owner
// lock inside it. A last instance elsewhere that cleans up between the open
// of that lock file and its lock finds the lock free, as a crashed owner
// leaves it, and takes the folder away: the owner's lock then holds a file
// no longer there. What the owner writes must still land in a folder that no
// last instance takes for a crashed process's while the owner lives.
TEST_F (AppTempFileDeleterLifetime, a_cleanup_between_the_open_and_the_lock_of_an_own_folders_owner_lock_leaves_the_owner_a_folder_no_one_deletes)
{
    const auto folder = lm::ProductFolders::getTemporaryFolderPath();
    ASSERT_TRUE (folder.getParentDirectory().createDirectory());
    testing_support::ChildProgram other ("temporary-folder-instance");
    ASSERT_TRUE (other.isRunning());

    auto stoppedRemover = std::make_unique<lm::FileLock> (lm::AppTempFileDeleter::lockFileFor (folder), lm::FileLock::Mode::exclusive, 0);
    ASSERT_TRUE (stoppedRemover->isHeld());

    std::vector<std::string> cleanup;

    lm::FileLock::beforeLocking = [&] (const juce::File& lockFile)
    {
        if (lockFile.getFileName() != ".owner.lock" || ! cleanup.empty())
            return;

        stoppedRemover.reset();
        cleanup = { ask (other, "hold"), ask (other, "let-go") };
    };

    std::optional<Guard> ours (std::in_place);
    lm::FileLock::beforeLocking = nullptr;
    ASSERT_EQ (ours->getReferenceCount(), 1) << "another holder outlived its test";
    ASSERT_EQ (cleanup, (std::vector<std::string> { "held", "gone" })) << "no last instance cleaned up as the owner lock was taken";

    const auto own = lm::ProductFolders::getTemporaryFolder();
    EXPECT_NE (own, folder) << "a process kept from the lock shares the folder";
    const auto take = own.getChildFile ("take.mid");
    ASSERT_TRUE (take.replaceWithText ("take"));

    // The next last instance elsewhere.
    EXPECT_EQ (ask (other, "hold"), "held");
    EXPECT_EQ (ask (other, "let-go"), "gone");
    EXPECT_TRUE (take.existsAsFile()) << "the folder of a live process was deleted as a crashed one's";

    ours.reset();
    EXPECT_FALSE (take.exists());
    EXPECT_EQ (testing_support::namesIn (folder.getParentDirectory()), namesBeside (folder))
        << "the folder of the process kept from the lock stayed behind";
    EXPECT_EQ (other.finish(), 0);
}

// A folder of a process's own removed from outside while it lives (a cache
// cleaner): the next file it writes goes to a folder that its lock keeps,
// never to one made anew without it, which the next last instance anywhere
// would take for a crashed process's.
TEST_F (AppTempFileDeleterLifetime, an_own_folder_removed_from_outside_is_not_made_anew_without_the_lock_that_keeps_it)
{
    const auto folder = lm::ProductFolders::getTemporaryFolderPath();
    ASSERT_TRUE (folder.getParentDirectory().createDirectory());
    testing_support::ChildProgram other ("temporary-folder-instance");
    ASSERT_TRUE (other.isRunning());

    auto stoppedRemover = std::make_unique<lm::FileLock> (lm::AppTempFileDeleter::lockFileFor (folder), lm::FileLock::Mode::exclusive, 0);
    ASSERT_TRUE (stoppedRemover->isHeld());
    std::optional<Guard> ours (std::in_place);
    ASSERT_EQ (ours->getReferenceCount(), 1) << "another holder outlived its test";
    stoppedRemover.reset();

    const auto own = lm::ProductFolders::getTemporaryFolder();
    ASSERT_NE (own, folder);
    ASSERT_TRUE (own.deleteRecursively (false));

    const auto take = lm::MidiFunctions::midiToTempFile (lm::ProductFolders::getTemporaryFolder(), "rec-1", juce::MidiFile());
    ASSERT_TRUE (take.existsAsFile()) << "nothing could be written after the folder was removed";

    EXPECT_EQ (ask (other, "hold"), "held");
    EXPECT_EQ (ask (other, "let-go"), "gone");
    EXPECT_TRUE (take.existsAsFile()) << "a folder made anew without its lock was deleted as a crashed process's";

    ours.reset();
    EXPECT_FALSE (take.exists());
    EXPECT_EQ (testing_support::namesIn (folder.getParentDirectory()), namesBeside (folder))
        << "a folder of the process stayed behind";
    EXPECT_EQ (other.finish(), 0);
}

// Where the file system refuses the lock (a server whose lock manager cannot
// be reached), no lock tells other processes that this one uses the folder:
// it works in a folder of its own that no other process deletes, and takes
// it with it when it goes. Nothing waits.
TEST_F (AppTempFileDeleterLifetime, a_process_whose_locks_are_refused_writes_where_no_other_process_deletes_and_takes_that_with_it)
{
    const auto folder = lm::ProductFolders::getTemporaryFolderPath();
    testing_support::ChildProgram other ("temporary-folder-instance");
    ASSERT_TRUE (other.isRunning());

    std::optional<refused_locks_support::ScopedRefusedLocks> refused (std::in_place, refused_locks_support::Refusal::noLockManager);
    std::optional<Guard> ours;
    testing_support::callWithWatchdog ("starting with the locks refused", 10000, [&] { ours.emplace(); });
    ASSERT_EQ (ours->getReferenceCount(), 1) << "another holder outlived its test";

    const auto take = lm::MidiFunctions::midiToTempFile (lm::ProductFolders::getTemporaryFolder(), "rec-1", juce::MidiFile());
    ASSERT_TRUE (take.existsAsFile());

    // Another process, whose locks work, uses the shared folder and goes.
    EXPECT_EQ (ask (other, "hold"), "held");
    EXPECT_EQ (ask (other, "write theirs.mid"), "written");
    EXPECT_EQ (ask (other, "let-go"), "gone");
    EXPECT_FALSE (folder.exists()) << "the last process that could lock the folder left it";
    EXPECT_TRUE (take.existsAsFile()) << "another process deleted what a process whose locks were refused wrote";

    testing_support::callWithWatchdog ("going with the locks refused", 10000, [&] { ours.reset(); });
    refused.reset();
    EXPECT_FALSE (take.exists()) << "the process whose locks were refused left its files";
    EXPECT_EQ (testing_support::namesIn (folder.getParentDirectory()), namesBeside (folder))
        << "a folder of the process whose locks were refused stayed behind";
    EXPECT_EQ (other.finish(), 0);
}

// What crashes left beside the folder: a renamed folder whose deletion was
// cut short, and the folder of a process kept from the lock. The next last
// instance deletes both, and leaves what another process kept from the lock
// still uses, what only looks alike, and what a link leads to.
TEST_F (AppTempFileDeleterLifetime, what_crashes_left_beside_the_folder_goes_with_the_next_last_instance)
{
    const auto folder = lm::ProductFolders::getTemporaryFolderPath();
    const auto makerFolder = folder.getParentDirectory();

    {
        testing_support::ChildProgram deleting ("temporary-folder-instance");
        ASSERT_EQ (ask (deleting, "hold"), "held");
        ASSERT_EQ (ask (deleting, "write old.mid"), "written");
        ASSERT_TRUE (deleting.send ("crash-while-deleting"));
        ASSERT_FALSE (deleting.readLine().has_value());
        deleting.finish();
    }

    const auto cutShort = makerFolder.findChildFiles (juce::File::findDirectories, false, folder.getFileName() + ".deleting-*");
    ASSERT_EQ (cutShort.size(), 1) << "the crash left no renamed folder to clean up";
    ASSERT_TRUE (cutShort.getFirst().getChildFile ("old.mid").existsAsFile());

    testing_support::ChildProgram live ("temporary-folder-instance");
    testing_support::ChildProgram crashed ("temporary-folder-instance");

    {
        const lm::FileLock stoppedRemover (lm::AppTempFileDeleter::lockFileFor (folder), lm::FileLock::Mode::exclusive, 0);
        ASSERT_TRUE (stoppedRemover.isHeld());
        ASSERT_TRUE (live.send ("hold") && crashed.send ("hold"));

        for (auto* other : { &live, &crashed })
        {
            ASSERT_EQ (other->readLine().value_or ("<no answer>"), "waiting");
            ASSERT_EQ (other->readLine().value_or ("<no answer>"), "held");
        }
    }

    ASSERT_EQ (ask (live, "write live.mid"), "written");
    ASSERT_EQ (ask (crashed, "write crashed.mid"), "written");
    ASSERT_TRUE (crashed.send ("crash"));
    ASSERT_FALSE (crashed.readLine().has_value());
    crashed.finish();

    const auto liveTake = makerFolder.findChildFiles (juce::File::findFiles, true, "live.mid");
    ASSERT_EQ (liveTake.size(), 1);

    const auto lookAlike = makerFolder.getChildFile (folder.getFileName() + "-other.deleting-1");
    const auto linkTarget = root.getChildFile ("elsewhere").getChildFile ("keep.mid");
    const auto link = makerFolder.getChildFile (folder.getFileName() + ".deleting-link");
    ASSERT_TRUE (lookAlike.getChildFile ("keep.mid").create().wasOk());
    ASSERT_TRUE (linkTarget.create().wasOk());
    ASSERT_TRUE (linkTarget.getParentDirectory().createSymbolicLink (link, true));

    {
        const Guard lastInstance;
    }

    EXPECT_EQ (testing_support::namesIn (makerFolder),
               namesBeside (folder, { liveTake.getFirst().getParentDirectory().getFileName(), lookAlike.getFileName(), link.getFileName() }));
    EXPECT_TRUE (liveTake.getFirst().existsAsFile()) << "the folder of a process kept from the lock went while it lives";
    EXPECT_TRUE (lookAlike.getChildFile ("keep.mid").existsAsFile());
    EXPECT_TRUE (linkTarget.existsAsFile());

    EXPECT_EQ (ask (live, "let-go"), "gone");
    EXPECT_FALSE (liveTake.getFirst().getParentDirectory().exists()) << "a process kept from the lock left its folder";
    EXPECT_EQ (live.finish(), 0);
}

//==============================================================================
// What stands beside the folder where its lock file goes, and whether the
// lock still counts. Where no lock can be had, the guard cannot tell whether
// another process uses the folder, and leaves it with its files; nothing is
// made or locked through a link, and nothing waits on a pipe. A folder that
// cannot be renamed for its deletion stays whole, rather than be emptied in
// place where one starting meanwhile writes.
enum class AtTheLockPlace
{
    linkToAFile,
    linkToNothing,
    namedPipe,
    folder,
    noLockFileCanBeMade,
    lockFileThatMayOnlyBeRead,
    lockHeldExclusiveForTheWholeWait,
    aLockButNoRenameBesideTheFolder
};

struct LockPlaceCase
{
    const char* name;
    AtTheLockPlace place;
    bool folderGoes;

    friend void PrintTo (const LockPlaceCase& c, std::ostream* os) { *os << c.name; }
};

class TemporaryFolderLockPlace : public AppTempFileDeleterLifetime,
                                 public ::testing::WithParamInterface<LockPlaceCase>
{
};

TEST_P (TemporaryFolderLockPlace, the_folder_is_deleted_only_where_the_lock_tells_that_no_other_process_uses_it)
{
    const auto& c = GetParam();
    const auto folder = lm::ProductFolders::getTemporaryFolderPath();
    const auto lockFile = lm::AppTempFileDeleter::lockFileFor (folder);
    const auto makerFolder = folder.getParentDirectory();
    const auto elsewhere = root.getChildFile ("elsewhere");
    const auto linkTarget = elsewhere.getChildFile (c.place == AtTheLockPlace::linkToAFile ? "user.txt" : "missing.lock");
    const auto take = folder.getChildFile ("take.mid");

    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (take.replaceWithText ("take"));
    ASSERT_TRUE (elsewhere.createDirectory());

    std::unique_ptr<testing_support::ScopedOwnerPermissions> ownerPermissions;
    std::unique_ptr<lm::FileLock> otherDeleting;

    switch (c.place)
    {
        case AtTheLockPlace::linkToAFile:
            ASSERT_TRUE (linkTarget.replaceWithText ("the user's"));
            [[fallthrough]];
        case AtTheLockPlace::linkToNothing:
            ASSERT_EQ (::symlink (linkTarget.getFullPathName().toRawUTF8(), lockFile.getFullPathName().toRawUTF8()), 0);
            break;

        case AtTheLockPlace::namedPipe:
            ASSERT_EQ (::mkfifo (lockFile.getFullPathName().toRawUTF8(), 0644), 0);
            break;

        case AtTheLockPlace::folder:
            ASSERT_TRUE (lockFile.createDirectory());
            break;

        case AtTheLockPlace::noLockFileCanBeMade:
            ownerPermissions = std::make_unique<testing_support::ScopedOwnerPermissions>();
            ASSERT_TRUE (ownerPermissions->isInEffect());
            ASSERT_EQ (::chmod (makerFolder.getFullPathName().toRawUTF8(), 0555), 0);
            break;

        case AtTheLockPlace::lockFileThatMayOnlyBeRead:
            ASSERT_TRUE (lockFile.create().wasOk());
            ASSERT_EQ (::chmod (lockFile.getFullPathName().toRawUTF8(), 0444), 0);
            ownerPermissions = std::make_unique<testing_support::ScopedOwnerPermissions>();
            ASSERT_TRUE (ownerPermissions->isInEffect());
            break;

        case AtTheLockPlace::aLockButNoRenameBesideTheFolder:
            // The lock file was there before its folder became read-only.
            ASSERT_TRUE (lockFile.create().wasOk());
            ownerPermissions = std::make_unique<testing_support::ScopedOwnerPermissions>();
            ASSERT_TRUE (ownerPermissions->isInEffect());
            ASSERT_EQ (::chmod (makerFolder.getFullPathName().toRawUTF8(), 0555), 0);
            break;

        case AtTheLockPlace::lockHeldExclusiveForTheWholeWait:
            // As another process whose deletion never ends.
            otherDeleting = std::make_unique<lm::FileLock> (lockFile, lm::FileLock::Mode::exclusive, 0);
            ASSERT_TRUE (otherDeleting->isHeld());
            break;
    }

    auto lockedThroughTheLink = false;

    testing_support::callWithWatchdog ("a guard's life", 10000, [&]
    {
        const Guard guard;

        if (c.place == AtTheLockPlace::linkToAFile)
            lockedThroughTheLink = ! lm::FileLock (linkTarget, lm::FileLock::Mode::exclusive, 0).isHeld();
    });

    otherDeleting.reset();
    ::chmod (makerFolder.getFullPathName().toRawUTF8(), 0755);
    ownerPermissions.reset();

    if (c.folderGoes)
    {
        EXPECT_FALSE (folder.exists()) << "the lock tells that no other process uses the folder, and it was left";
    }
    else
    {
        EXPECT_TRUE (take.existsAsFile()) << "the folder was emptied although no lock told that no other process uses it, or it could not be set aside";
    }

    EXPECT_FALSE (lockedThroughTheLink) << "the lock was taken through a link";

    if (c.place == AtTheLockPlace::linkToAFile)
    {
        EXPECT_TRUE (lockFile.isSymbolicLink());
        EXPECT_EQ (linkTarget.loadFileAsString(), "the user's");
    }

    if (c.place == AtTheLockPlace::linkToNothing)
    {
        EXPECT_TRUE (lockFile.isSymbolicLink());
        EXPECT_FALSE (linkTarget.exists()) << "a lock file was made through a link";
    }
}

INSTANTIATE_TEST_SUITE_P (
    Table, TemporaryFolderLockPlace,
    ::testing::Values (LockPlaceCase { "a_link_to_a_file", AtTheLockPlace::linkToAFile, false },
                       LockPlaceCase { "a_link_to_nothing", AtTheLockPlace::linkToNothing, false },
                       LockPlaceCase { "a_named_pipe", AtTheLockPlace::namedPipe, false },
                       LockPlaceCase { "a_folder", AtTheLockPlace::folder, false },
                       LockPlaceCase { "a_folder_where_no_lock_file_can_be_made", AtTheLockPlace::noLockFileCanBeMade, false },
                       LockPlaceCase { "a_lock_file_that_may_only_be_read", AtTheLockPlace::lockFileThatMayOnlyBeRead, true },
                       LockPlaceCase { "the_lock_held_exclusive_for_the_whole_wait", AtTheLockPlace::lockHeldExclusiveForTheWholeWait, false },
                       LockPlaceCase { "a_lock_but_a_folder_that_cannot_be_renamed", AtTheLockPlace::aLockButNoRenameBesideTheFolder, false }));

} // namespace

} // namespace app_temp_file_deleter_tests

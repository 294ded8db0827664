// A lock file is looked at, opened and then locked: what stands at its path
// may change in between (another process cleaning up removes it with its
// folder, a dotfile tool puts a link or another file there). A lock held on
// a file no longer at the path keeps out no one who opens the path now.
#include <gtest/gtest.h>

#include <lm_midi/lm_midi.h>

#include "TestSupport.h"

#include <cstdio>
#include <ostream>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace file_lock_tests
{

namespace
{

enum class Change { removed, replacedByAnotherFile, replacedByALink };

struct ChangeCase
{
    const char* name;
    Change change;

    friend void PrintTo (const ChangeCase& c, std::ostream* os) { *os << c.name; }
};

class FileLockPlaceChangedBeforeTheLock : public ::testing::TestWithParam<ChangeCase>
{
protected:
    void TearDown() override { lm::FileLock::beforeLocking = nullptr; }
};

// The lock is held on what stands at the path once it is held, so that
// another opening the path now is kept out; or, where no lock file stands
// there any more (a link), on nothing.
TEST_P (FileLockPlaceChangedBeforeTheLock, the_lock_is_held_on_what_stands_at_the_path_once_it_is_held)
{
    const auto& c = GetParam();
    const auto folder = testing_support::freshFolder ("file-lock-changed");
    const auto path = folder.getChildFile ("place.lock");
    const auto elsewhere = folder.getChildFile ("elsewhere");
    ASSERT_TRUE (path.create().wasOk());
    ASSERT_TRUE (elsewhere.replaceWithText ("the user's"));

    auto changed = false;

    lm::FileLock::beforeLocking = [&] (const juce::File& lockFile)
    {
        if (lockFile != path || std::exchange (changed, true))
            return;

        const auto staged = folder.getChildFile ("staged").getFullPathName();

        switch (c.change)
        {
            case Change::removed:
                ::unlink (path.getFullPathName().toRawUTF8());
                break;

            case Change::replacedByAnotherFile:
                ::close (::open (staged.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
                std::rename (staged.toRawUTF8(), path.getFullPathName().toRawUTF8());
                break;

            case Change::replacedByALink:
                ::symlink (elsewhere.getFullPathName().toRawUTF8(), staged.toRawUTF8());
                std::rename (staged.toRawUTF8(), path.getFullPathName().toRawUTF8());
                break;
        }
    };

    const lm::FileLock lock (path, lm::FileLock::Mode::exclusive, 0);
    lm::FileLock::beforeLocking = nullptr;
    ASSERT_TRUE (changed);

    const lm::FileLock other (path, lm::FileLock::Mode::exclusive, 0);

    if (c.change == Change::replacedByALink)
    {
        EXPECT_FALSE (lock.isHeld()) << "the lock is held on a file no longer at the path";
        EXPECT_TRUE (lock.wasPlaceTaken());
        EXPECT_TRUE (path.isSymbolicLink());
        EXPECT_EQ (elsewhere.loadFileAsString(), "the user's");
    }
    else
    {
        EXPECT_TRUE (lock.isHeld());
        EXPECT_FALSE (other.isHeld()) << "another that opened the path took the lock while this one held it";
        EXPECT_TRUE (other.wasBusy());
    }
}

INSTANTIATE_TEST_SUITE_P (
    Table, FileLockPlaceChangedBeforeTheLock,
    ::testing::Values (ChangeCase { "removed", Change::removed },
                       ChangeCase { "replaced_by_another_file", Change::replacedByAnotherFile },
                       ChangeCase { "replaced_by_a_link", Change::replacedByALink }));

} // namespace

} // namespace file_lock_tests

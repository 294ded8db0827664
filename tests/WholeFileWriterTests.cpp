// Settings and presets are written whole while other instances, in this
// process or others, may be writing or reading the same file: a write goes
// to a temporary file of its own and is renamed over the target, so that a
// reader sees the old file or the new one, never none and never a part.
#include "PadSourceTestSupport.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <climits>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace whole_file_writer_tests
{

using namespace pad_test;

namespace
{

juce::MemoryBlock blockOf (const std::string& text)
{
    return juce::MemoryBlock (text.data(), text.size());
}

using testing_support::contentOf;
using testing_support::namesIn;

std::string textOf (const juce::File& file)
{
    return contentOf (file).toString().toStdString();
}

// What happens to the entries of one folder, as the kernel reports it while
// it happens: a write that is seen here as a rename only was never seen by
// any reader as a missing or partly written file.
class FolderWatch
{
public:
    explicit FolderWatch (const juce::File& folder)
        : events (folder, IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO)
    {
    }

    bool isWatching() const noexcept { return events.isWatching(); }

    struct Event
    {
        std::string name;
        std::string what;
    };

    // Everything reported since the last call, in order.
    std::vector<Event> take()
    {
        std::vector<Event> taken;

        for (const auto& e : events.take())
            taken.push_back ({ e.name, nameOf (e.mask) });

        return taken;
    }

    // What happened to one name.
    static std::vector<std::string> to (const std::vector<Event>& events, const juce::String& name)
    {
        std::vector<std::string> what;

        for (const auto& e : events)
            if (e.name == name.toStdString())
                what.push_back (e.what);

        return what;
    }

private:
    static std::string nameOf (uint32_t mask)
    {
        for (const auto& [bit, name] : { std::pair<uint32_t, const char*> { IN_CREATE, "created" },
                                         { IN_DELETE, "deleted" }, { IN_MODIFY, "modified" },
                                         { IN_CLOSE_WRITE, "closed after writing" }, { IN_ATTRIB, "attributes changed" },
                                         { IN_MOVED_FROM, "moved away" }, { IN_MOVED_TO, "renamed into place" } })
            if ((mask & bit) != 0)
                return name;

        return "other";
    }

    testing_support::FolderEvents events;
};

//==============================================================================
// A write through each path that replaces a file: the target's name only
// ever appears through one rename.
struct RenameOnlyCase
{
    const char* name;
    const char* fileName;
    std::string oldContent;       // none: no target yet
    // Writes the target; true when it reported success.
    std::function<bool (const juce::File& target)> write;
    std::vector<const char*> alsoLeft;   // what the write keeps beside the target

    friend void PrintTo (const RenameOnlyCase& c, std::ostream* os) { *os << c.name; }
};

class WholeFileRenameOnly : public ::testing::TestWithParam<RenameOnlyCase>
{
protected:
    void SetUp() override { lm::ProductFolders::setVolumeParents ({}); }
    void TearDown() override { lm::ProductFolders::useDefaultVolumeParents(); }
};

TEST_P (WholeFileRenameOnly, a_reader_never_sees_the_target_missing_or_written_in_place)
{
    const auto& c = GetParam();
    const auto folder = testing_support::freshFolder ("rename-only-" + juce::String (c.name));
    const auto target = folder.getChildFile (c.fileName);

    if (! c.oldContent.empty())
    {
        ASSERT_TRUE (target.replaceWithData (c.oldContent.data(), c.oldContent.size()));
    }

    FolderWatch watch (folder);
    ASSERT_TRUE (watch.isWatching());

    ASSERT_TRUE (c.write (target));
    const auto events = watch.take();

    EXPECT_EQ (FolderWatch::to (events, target.getFileName()), std::vector<std::string> { "renamed into place" })
        << "the target was deleted, created, truncated or written in place";

    juce::StringArray expectedNames (target.getFileName());

    for (const auto* name : c.alsoLeft)
        expectedNames.add (name);

    expectedNames.sort (false);
    EXPECT_EQ (namesIn (folder), expectedNames) << "a temporary file was left behind";
}

bool replaceWithNew (const juce::File& target)
{
    return lm::WholeFileWriter::replace (target, blockOf ("new"));
}

bool saveSettings (const juce::File& target)
{
    auto options = lm::LMAppProperties::getSettingsOptions();
    options.millisecondsBeforeSaving = -1;
    lm::MergingPropertiesFile settings (target, options);
    settings.setValue ("ShowBrowser", false);
    return settings.save();
}

const std::string settingsDocument = "<PROPERTIES><VALUE name=\"GUIMainPanelHeight\" val=\"676\"/></PROPERTIES>";

INSTANTIATE_TEST_SUITE_P (
    Table, WholeFileRenameOnly,
    ::testing::Values (
        RenameOnlyCase { "replacing_a_file", "Target.bin", std::string (20000, 'o'), replaceWithNew, {} },
        RenameOnlyCase { "writing_a_new_file", "Target.bin", {}, replaceWithNew, {} },
        // The save's lock file stays, empty, for the next save.
        RenameOnlyCase { "saving_the_settings", "Morvix2.settings", settingsDocument, saveSettings, { "Morvix2.settings.lock" } },
        // Bytes that are no settings are kept aside, and the file is then
        // replaced, never moved away first.
        RenameOnlyCase { "saving_the_settings_over_unreadable_bytes", "Morvix2.settings", "<!DOCTYPE PROPERTIES><PROPERTIES/>",
                         saveSettings, { "Morvix2.settings.lock", "Morvix2.settings.unreadable" } },
        RenameOnlyCase { "saving_a_preset", "Groove.mvx", std::string (20000, 'o'),
                         [] (const juce::File& target)
                         {
                             auto processor = preparedProcessor (target.getParentDirectory(), target.getParentDirectory());
                             return processor->presetManager->saveAsPreset ("Groove");
                         },
                         {} }));

//==============================================================================
// A symbolic link at the target (a settings file or a preset kept elsewhere
// and linked into place) stays the user's link: the file it finally leads to
// is replaced, through a temporary file in that file's own folder.
std::string linkTextOf (const juce::File& file)
{
    char text[PATH_MAX] {};
    const auto length = ::readlink (file.getFullPathName().toRawUTF8(), text, sizeof (text));
    return length > 0 ? std::string (text, (size_t) length) : std::string();
}

bool makeLink (const juce::File& link, const std::string& text)
{
    return link.getParentDirectory().createDirectory() && ::symlink (text.c_str(), link.getFullPathName().toRawUTF8()) == 0;
}

struct LinkCase
{
    const char* name;
    // Lays out links and files in `base`; returns the file the write must
    // replace (none: the write must fail). The write goes to base/links/Morvix2.settings.
    std::function<juce::File (const juce::File& base)> make;

    friend void PrintTo (const LinkCase& c, std::ostream* os) { *os << c.name; }
};

class WholeFileThroughLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P (WholeFileThroughLink, a_link_stays_a_link_and_only_the_file_it_leads_to_is_replaced)
{
    const auto& c = GetParam();
    const auto base = testing_support::freshFolder ("link-" + juce::String (c.name));
    const auto path = base.getChildFile ("links/Morvix2.settings");
    const auto target = c.make (base);
    const auto linkText = linkTextOf (path);
    ASSERT_FALSE (linkText.empty());

    // Every folder of the layout, as the write must leave it (the replaced
    // file's folder gets that file if it had none).
    std::vector<std::pair<juce::File, juce::StringArray>> folders;

    for (const auto& folder : { base, base.getChildFile ("links"), base.getChildFile ("real"), base.getChildFile ("real/inner"),
                                base.getChildFile ("real/shared") })
        folders.emplace_back (folder, namesIn (folder));

    std::unique_ptr<FolderWatch> watch;

    if (target != juce::File())
    {
        watch = std::make_unique<FolderWatch> (target.getParentDirectory());
        ASSERT_TRUE (watch->isWatching());
    }

    EXPECT_EQ (lm::WholeFileWriter::replace (path, blockOf ("new")), target != juce::File());

    EXPECT_EQ (linkTextOf (path), linkText) << "the link was replaced or changed";

    if (target != juce::File())
    {
        EXPECT_EQ (textOf (target), "new");

        const auto events = watch->take();
        EXPECT_EQ (FolderWatch::to (events, target.getFileName()), std::vector<std::string> { "renamed into place" });
        EXPECT_TRUE (std::any_of (events.begin(), events.end(), [&] (const FolderWatch::Event& e)
                                  {
                                      return e.what == "created" && e.name != target.getFileName().toStdString();
                                  }))
            << "the temporary file was not written in the folder of the file the link leads to";
    }

    for (auto& [folder, before] : folders)
    {
        if (target != juce::File() && folder == target.getParentDirectory())
            before.addIfNotAlreadyThere (target.getFileName());

        before.sort (false);
        EXPECT_EQ (namesIn (folder), before) << folder.getFullPathName() << ": a temporary file was left, or something made or removed";
    }

    EXPECT_FALSE (base.getChildFile ("missing").exists()) << "a folder was made for a link";
}

juce::File withOld (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (juce::String::repeatedString ("o", 3000));
    return file;
}

INSTANTIATE_TEST_SUITE_P (
    Table, WholeFileThroughLink,
    ::testing::Values (
        LinkCase { "an_absolute_link",
                   [] (const juce::File& base)
                   {
                       const auto target = withOld (base.getChildFile ("real/Morvix2.settings"));
                       makeLink (base.getChildFile ("links/Morvix2.settings"), target.getFullPathName().toStdString());
                       return target;
                   } },
        LinkCase { "a_relative_link",
                   [] (const juce::File& base)
                   {
                       makeLink (base.getChildFile ("links/Morvix2.settings"), "../real/Dotfile.settings");
                       return withOld (base.getChildFile ("real/Dotfile.settings"));
                   } },
        LinkCase { "a_chain_of_links",
                   [] (const juce::File& base)
                   {
                       makeLink (base.getChildFile ("links/Morvix2.settings"), "../real/hop.settings");
                       makeLink (base.getChildFile ("real/hop.settings"), base.getChildFile ("real/shared/last.settings").getFullPathName().toStdString());
                       return withOld (base.getChildFile ("real/shared/last.settings"));
                   } },
        // The link's ".." is taken from the real place of its folder, which
        // is reached through a link of its own: by name, it would be base/shared.
        LinkCase { "a_relative_link_in_a_linked_folder",
                   [] (const juce::File& base)
                   {
                       base.getChildFile ("real/inner").createDirectory();
                       makeLink (base.getChildFile ("real/inner/Morvix2.settings"), "../shared/Morvix2.settings");
                       makeLink (base.getChildFile ("links"), "real/inner");
                       return withOld (base.getChildFile ("real/shared/Morvix2.settings"));
                   } },
        LinkCase { "a_dangling_link_into_a_folder_that_exists",
                   [] (const juce::File& base)
                   {
                       base.getChildFile ("real").createDirectory();
                       makeLink (base.getChildFile ("links/Morvix2.settings"), "../real/New.settings");
                       return base.getChildFile ("real/New.settings");
                   } },
        LinkCase { "a_dangling_link_into_a_missing_folder",
                   [] (const juce::File& base)
                   {
                       makeLink (base.getChildFile ("links/Morvix2.settings"), "../missing/Morvix2.settings");
                       return juce::File();
                   } },
        LinkCase { "a_loop_of_links",
                   [] (const juce::File& base)
                   {
                       makeLink (base.getChildFile ("links/Morvix2.settings"), "../real/back.settings");
                       makeLink (base.getChildFile ("real/back.settings"), "../links/Morvix2.settings");
                       return juce::File();
                   } },
        LinkCase { "a_link_to_a_folder",
                   [] (const juce::File& base)
                   {
                       base.getChildFile ("real/inner").createDirectory();
                       makeLink (base.getChildFile ("links/Morvix2.settings"), "../real/inner");
                       return juce::File();
                   } }));

// A link to a device (to /dev/null: "keep nothing") never has the device
// replaced; the superuser could rename a file over it, and every program on
// the machine would lose it. The device here is a node of the test's own,
// so that a fault cannot take the machine's /dev/null.
TEST (WholeFileWriter, a_link_to_a_device_never_has_the_device_replaced)
{
    const auto base = testing_support::freshFolder ("device-link");
    const auto device = base.getChildFile ("real/null");
    const auto path = base.getChildFile ("links/Morvix2.settings");
    ASSERT_TRUE (device.getParentDirectory().createDirectory());

    if (::mknod (device.getFullPathName().toRawUTF8(), S_IFCHR | 0666, ::makedev (1, 3)) != 0)
        GTEST_SKIP() << "no device node can be made here";

    ASSERT_TRUE (makeLink (path, device.getFullPathName().toStdString()));

    EXPECT_FALSE (lm::WholeFileWriter::replace (path, blockOf ("new")));

    struct stat status {};
    ASSERT_EQ (::stat (device.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_TRUE (S_ISCHR (status.st_mode)) << "the device was replaced";
    EXPECT_EQ (status.st_rdev, ::makedev (1, 3));
    EXPECT_EQ (linkTextOf (path), device.getFullPathName().toStdString());
    EXPECT_EQ (namesIn (device.getParentDirectory()), juce::StringArray ("null")) << "a temporary file was left";
}

//==============================================================================
// Temporary files that exist already: another writer's, being written, or
// one a crashed writer left. None is opened, appended to or removed, and none
// keeps the write from happening while a free name remains.
struct StaleCase
{
    const char* name;
    int staleNames;         // the first names the writer tries are taken
    bool written;

    friend void PrintTo (const StaleCase& c, std::ostream* os) { *os << c.name; }
};

class WholeFileStaleTemporary : public ::testing::TestWithParam<StaleCase> {};

TEST_P (WholeFileStaleTemporary, a_temporary_file_that_exists_is_neither_appended_to_nor_taken_over)
{
    const auto& c = GetParam();
    const auto folder = testing_support::freshFolder ("stale-" + juce::String (c.name));
    const auto target = folder.getChildFile ("Groove.mvx");
    const std::string old (300, 'o'), stale (5000, 's'), fresh = "new bytes";
    ASSERT_TRUE (target.replaceWithData (old.data(), old.size()));

    auto nameOf = [&] (int attempt) { return folder.getChildFile ("Groove-saving-" + juce::String (attempt) + ".tmp"); };

    for (int i = 0; i < c.staleNames; ++i)
        ASSERT_TRUE (nameOf (i).replaceWithData (stale.data(), stale.size()));

    const auto before = namesIn (folder);

    EXPECT_EQ (lm::WholeFileWriter::replace (target, blockOf (fresh), [&] (const juce::File&, int attempt) { return nameOf (attempt); }),
               c.written);

    EXPECT_EQ (textOf (target), c.written ? fresh : old) << "the target holds a mix of a stale file and the new bytes";

    for (int i = 0; i < c.staleNames; ++i)
        EXPECT_EQ (textOf (nameOf (i)), stale) << "the stale file " << i << " was written to";

    EXPECT_EQ (namesIn (folder), before) << "a temporary file of this write was left, or a stale one taken away";
}

INSTANTIATE_TEST_SUITE_P (
    Table, WholeFileStaleTemporary,
    ::testing::Values (
        StaleCase { "the_first_name_is_taken", 1, true },
        StaleCase { "all_but_the_last_name_are_taken", lm::WholeFileWriter::maxAttempts - 1, true },
        StaleCase { "every_name_is_taken", lm::WholeFileWriter::maxAttempts, false }));

TEST (WholeFileWriter, a_leftover_temporary_file_of_the_same_target_is_left_alone)
{
    const auto folder = testing_support::freshFolder ("leftover");
    const auto target = folder.getChildFile ("Morvix2.settings");
    const auto leftover = lm::WholeFileWriter::uniqueTemporaryFileFor (target);
    const std::string cut (5000, 'c');
    ASSERT_TRUE (leftover.replaceWithData (cut.data(), cut.size()));

    ASSERT_TRUE (lm::WholeFileWriter::replace (target, blockOf ("new")));

    EXPECT_EQ (textOf (target), "new");
    EXPECT_EQ (textOf (leftover), cut);
    EXPECT_EQ (namesIn (folder), juce::StringArray (leftover.getFileName(), target.getFileName()));
}

//==============================================================================
// Two writers replace one settings file at the same time, again and again,
// while a third thread reads it as the settings do: every write has a
// temporary file of its own, and every read finds one version whole, also
// the reads that a rename overtook (the writers go on until there were
// enough of those, or until a cap on the writes).
TEST (WholeFileWriter, two_writers_at_once_each_leave_one_whole_version_never_a_mix)
{
    const auto folder = testing_support::freshFolder ("two-writers");
    const auto target = folder.getChildFile ("Morvix2.settings");

    // Two versions per writer, every one of its own length and bytes: a mix,
    // or a read cut at another version's length, shows in any of them.
    const juce::StringArray values { juce::String::repeatedString ("a", 6000), juce::String::repeatedString ("a", 6100),
                                     juce::String::repeatedString ("b", 9000), juce::String::repeatedString ("b", 9100) };
    std::vector<juce::MemoryBlock> versions;

    for (const auto& value : values)
    {
        juce::StringPairArray settings;
        settings.set ("Value", value);
        versions.push_back (lm::MergingPropertiesFile::documentOf (settings));
    }

    ASSERT_TRUE (lm::WholeFileWriter::replace (target, versions[0]));

    FolderWatch watch (folder);
    ASSERT_TRUE (watch.isWatching());

    constexpr int maxWritesEach = 400, overtakenReadsWanted = 400;
    std::atomic<int> writersDone { 0 }, writes { 0 }, failedWrites { 0 }, badReads { 0 }, overtakenReads { 0 };
    std::vector<std::thread> threads;

    for (size_t writer = 0; writer < 2; ++writer)
        threads.emplace_back ([&, writer]
        {
            for (int i = 0; i < maxWritesEach && overtakenReads.load() < overtakenReadsWanted; ++i)
            {
                if (! lm::WholeFileWriter::replace (target, versions[2 * writer + (size_t) (i % 2)]))
                    ++failedWrites;

                ++writes;
            }

            ++writersDone;
        });

    threads.emplace_back ([&]
    {
        auto inode = [&]
        {
            struct stat status {};
            return ::stat (target.getFullPathName().toRawUTF8(), &status) == 0 ? status.st_ino : (ino_t) 0;
        };

        // At least one read even when the writers are done first.
        do
        {
            const auto before = inode();
            juce::MemoryBlock bytes;
            juce::StringPairArray read;

            if (! lm::WholeFileReader::read (target, bytes, lm::WholeFileReader::maxPresetBytes) || std::find (versions.begin(), versions.end(), bytes) == versions.end())
                ++badReads;

            if (lm::SettingsFileAccess::readStoredValues (target, read) != lm::SettingsFileAccess::Stored::values || ! values.contains (read["Value"]))
                ++badReads;

            // As an instance opening the settings reads them.
            if (! values.contains (lm::MergingPropertiesFile (target, lm::LMAppProperties::getSettingsOptions()).getValue ("Value")))
                ++badReads;

            if (inode() != before)
                ++overtakenReads;
        }
        while (writersDone.load() < 2);
    });

    for (auto& t : threads)
        t.join();

    EXPECT_EQ (failedWrites.load(), 0);
    EXPECT_EQ (badReads.load(), 0) << "a reader found the target missing, cut or mixed";

    const auto last = contentOf (target);
    EXPECT_NE (std::find (versions.begin(), versions.end(), last), versions.end());
    EXPECT_EQ (namesIn (folder), juce::StringArray (target.getFileName())) << "a temporary file was left behind";

    // Every write created a temporary file of its own, under a name no other
    // write used, and only renames reached the target.
    const auto events = watch.take();
    EXPECT_EQ (FolderWatch::to (events, target.getFileName()), std::vector<std::string> ((size_t) writes.load(), "renamed into place"));

    std::set<std::string> created;
    int creations = 0;

    for (const auto& e : events)
    {
        if (e.what == "created")
        {
            ++creations;
            created.insert (e.name);
        }
    }

    EXPECT_EQ (creations, writes.load());
    EXPECT_EQ ((int) created.size(), creations) << "two writes shared a temporary file";
}

//==============================================================================
// Copies kept aside (unreadable settings, in several processes at once) are
// new files under names not taken yet: writers at the same time each take a
// name of their own, nothing that stood at a name is replaced, and once
// every name is taken a write fails and leaves nothing behind.
TEST (WholeFileWriter, writers_creating_at_once_each_take_a_name_of_their_own_and_replace_none)
{
    const auto folder = testing_support::freshFolder ("create-new");
    juce::Array<juce::File> names;

    for (int i = 0; i < 8; ++i)
        names.add (folder.getChildFile ("kept" + juce::String (i)));

    ASSERT_TRUE (names[2].replaceWithText ("there before"));

    // Twelve writes for seven free names.
    constexpr int writers = 4, writesEach = 3;
    std::atomic<int> created { 0 };
    std::vector<std::thread> threads;

    for (int writer = 0; writer < writers; ++writer)
        threads.emplace_back ([&, writer]
        {
            for (int i = 0; i < writesEach; ++i)
                if (lm::WholeFileWriter::createNew (names, blockOf ("writer " + std::to_string (writer) + ", write " + std::to_string (i))))
                    ++created;
        });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (created.load(), 7) << "a write reported a name that another took, or failed while one was free";
    EXPECT_EQ (textOf (names[2]), "there before") << "a file that stood at a name was replaced";

    std::set<std::string> contents;

    for (const auto& name : names)
        contents.insert (textOf (name));

    EXPECT_EQ (contents.size(), 8u) << "a write replaced another's";
    EXPECT_EQ (namesIn (folder).size(), 8) << "a temporary file was left behind";
}

//==============================================================================
// What the readers of settings and presets are handed in place of a file, and
// the ways a file that is there fails to be read: the settings file is merged
// into at every save, and a reader that took "could not read it this time"
// for "nothing there" would have it written over with less than it holds.
struct ReadCase
{
    using Outcome = lm::WholeFileReader::Outcome;
    using Way = testing_support::ScopedUnreadableFile::Way;

    const char* name;
    std::function<void (const juce::File&)> make;
    Outcome outcome;
    std::optional<Way> unreadable = {};   // the file is made unreadable this way while it is read
    juce::int64 limit = lm::WholeFileReader::maxPresetBytes;   // the most bytes the read takes

    friend void PrintTo (const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class WholeFileRead : public ::testing::TestWithParam<ReadCase> {};

std::string nameOf (ReadCase::Outcome outcome)
{
    switch (outcome)
    {
        case ReadCase::Outcome::read:     return "read";
        case ReadCase::Outcome::missing:  return "missing";
        case ReadCase::Outcome::notAFile: return "not a file";
        case ReadCase::Outcome::failed:   return "failed";
        case ReadCase::Outcome::tooLarge: return "too large";
    }

    return "?";
}

TEST_P (WholeFileRead, a_read_takes_a_whole_regular_file_tells_why_it_took_none_and_never_waits_for_a_writer)
{
    const auto& c = GetParam();
    const auto file = testing_support::freshFolder ("read-" + juce::String (c.name)).getChildFile ("Groove.mvx");
    c.make (file);

    juce::MemoryBlock bytes;
    bytes.append ("stale", 5);
    auto outcome = ReadCase::Outcome::read;

    {
        std::unique_ptr<testing_support::ScopedUnreadableFile> unreadable;

        if (c.unreadable.has_value())
        {
            unreadable = std::make_unique<testing_support::ScopedUnreadableFile> (file, *c.unreadable);
            ASSERT_TRUE (unreadable->isInEffect());
        }

        // An open that waits for a writer to the pipe would never return.
        // So would a read of gigabytes, or fail to allocate them.
        testing_support::callWithWatchdog ("WholeFileReader::readWhole of " + juce::String (c.name), 10000,
                                           [&] { outcome = lm::WholeFileReader::readWhole (file, bytes, c.limit); });
    }

    EXPECT_EQ (nameOf (outcome), nameOf (c.outcome));
    EXPECT_EQ (bytes.toString().toStdString(), c.outcome == ReadCase::Outcome::read ? std::string (20000, 'x') : std::string());
}

void makeTheFile (const juce::File& f)
{
    f.replaceWithText (juce::String::repeatedString ("x", 20000));
}

void linkTo (const char* target, const juce::File& f)
{
    ::symlink (target, f.getFullPathName().toRawUTF8());
}

INSTANTIATE_TEST_SUITE_P (
    Table, WholeFileRead,
    ::testing::Values (
        ReadCase { "a_file", makeTheFile, ReadCase::Outcome::read },
        ReadCase { "nothing", [] (const juce::File&) {}, ReadCase::Outcome::missing },
        ReadCase { "a_link_to_nothing", [] (const juce::File& f) { linkTo ("missing", f); }, ReadCase::Outcome::missing },
        ReadCase { "a_folder", [] (const juce::File& f) { f.createDirectory(); }, ReadCase::Outcome::notAFile },
        ReadCase { "a_named_pipe", [] (const juce::File& f) { ::mkfifo (f.getFullPathName().toRawUTF8(), 0644); }, ReadCase::Outcome::notAFile },
        ReadCase { "a_link_to_dev_null", [] (const juce::File& f) { linkTo ("/dev/null", f); }, ReadCase::Outcome::notAFile },
        ReadCase { "a_link_that_loops", [] (const juce::File& f) { linkTo (f.getFileName().toRawUTF8(), f); }, ReadCase::Outcome::notAFile },
        ReadCase { "a_file_without_read_permission", makeTheFile, ReadCase::Outcome::failed, ReadCase::Way::noPermission },
        ReadCase { "a_file_with_no_descriptor_free", makeTheFile, ReadCase::Outcome::failed, ReadCase::Way::noFreeDescriptor },
        // The kernel's own files stand in for a disk that fails: reading this
        // process's memory from address 0 gives EIO, and a status file is
        // listed with size 0 but reads as text, as a file written in place
        // while it is read.
        ReadCase { "a_read_error", [] (const juce::File& f) { linkTo ("/proc/self/mem", f); }, ReadCase::Outcome::failed },
        ReadCase { "a_size_other_than_what_was_read", [] (const juce::File& f) { linkTo ("/proc/self/status", f); }, ReadCase::Outcome::failed },
        // The limit is the file's size at most: a byte more is refused unread.
        ReadCase { "a_file_of_the_limit", makeTheFile, ReadCase::Outcome::read, {}, 20000 },
        ReadCase { "a_file_one_byte_over_the_limit", makeTheFile, ReadCase::Outcome::tooLarge, {}, 19999 },
        ReadCase { "a_sparse_file_of_64_GiB", [] (const juce::File& f) { testing_support::setSparseLength (f, (juce::int64) 64 << 30); },
                   ReadCase::Outcome::tooLarge },
        ReadCase { "a_link_to_a_sparse_file_of_64_GiB", [] (const juce::File& f)
                   {
                       const auto huge = f.getSiblingFile ("huge.bin");
                       testing_support::setSparseLength (huge, (juce::int64) 64 << 30);
                       linkTo ("huge.bin", f);
                   }, ReadCase::Outcome::tooLarge }));

// The bytes this thread has read through read() and its kin since it
// started, as the kernel counts them; -1 when it does not say.
juce::int64 bytesThisThreadRead()
{
    juce::StringArray lines;
    juce::File ("/proc/thread-self/io").readLines (lines);

    for (const auto& line : lines)
        if (line.startsWith ("rchar:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();

    return -1;
}

// The bytes a file yields when read to its end, whatever size it lists.
juce::int64 bytesIn (const juce::File& file)
{
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (fd < 0)
        return -1;

    juce::int64 total = 0;
    char buffer[65536];

    for (ssize_t count; (count = ::read (fd, buffer, sizeof (buffer))) > 0;)
        total += count;

    ::close (fd);
    return total;
}

// Many mappings of this process, each a line of its own in the kernel's list
// of them (/proc/self/maps): pages of alternating protection never merge.
// No memory is touched.
class ManyMappings
{
public:
    explicit ManyMappings (size_t count) : size (count * pageSize)
    {
        base = ::mmap (nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

        if (base == MAP_FAILED)
        {
            base = nullptr;
            return;
        }

        for (size_t i = 0; i < count; i += 2)
            ::mprotect (static_cast<char*> (base) + i * pageSize, pageSize, PROT_NONE);
    }

    ~ManyMappings()
    {
        if (base != nullptr)
            ::munmap (base, size);
    }

    bool isMade() const noexcept { return base != nullptr; }

private:
    const size_t pageSize = (size_t) ::sysconf (_SC_PAGESIZE);
    size_t size = 0;
    void* base = nullptr;
};

// A file that grows while it is read must not be read whole: a settings file
// being written, or anything a link names, can hold gigabytes although its
// descriptor told a size within the limit when the read began. The kernel's
// list of this process's mappings stands in for it, deterministically: its
// size is listed as 0, and it reads as hundreds of kilobytes of text.
TEST (WholeFileReader, a_file_that_yields_more_than_its_size_told_is_read_no_further_than_the_limit)
{
    const ManyMappings mappings (8192);
    ASSERT_TRUE (mappings.isMade());

    const juce::File list ("/proc/self/maps");
    struct stat status {};
    ASSERT_EQ (::stat (list.getFullPathName().toRawUTF8(), &status), 0);
    ASSERT_EQ (status.st_size, 0);

    const auto before = bytesThisThreadRead();
    ASSERT_GE (before, 0) << "the kernel counts no bytes read here";
    const auto whole = bytesIn (list);
    ASSERT_GE (whole, 256 * 1024) << "the list is too short to tell";
    ASSERT_GE (bytesThisThreadRead() - before, whole) << "the kernel's count misses bytes read";

    constexpr juce::int64 limit = 4096;
    juce::MemoryBlock bytes;
    const auto start = bytesThisThreadRead();
    const auto outcome = lm::WholeFileReader::readWhole (list, bytes, limit);
    const auto taken = bytesThisThreadRead() - start;

    EXPECT_EQ (nameOf (outcome), nameOf (ReadCase::Outcome::failed));
    EXPECT_EQ (bytes.getSize(), 0u);
    EXPECT_LT (taken, whole / 4) << "the read went on to the end of a file " << whole << " bytes long";
}

} // namespace

} // namespace whole_file_writer_tests

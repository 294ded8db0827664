#include <gtest/gtest.h>

#include <lm_midi/lm_midi.h>

#include "TestSupport.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace lm_app_properties_tests
{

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
namespace
{
juce::File unreadableCopyOfTheSettings()
{
    return settingsFile().getSiblingFile ("Morvix2.settings.unreadable");
}

// What stands at a path, links not followed.
std::string kindAt (const juce::File& file)
{
    struct stat status {};

    if (::lstat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return "nothing";

    if (S_ISREG (status.st_mode)) return "file";
    if (S_ISDIR (status.st_mode)) return "folder";
    if (S_ISLNK (status.st_mode)) return "link";
    if (S_ISFIFO (status.st_mode)) return "named pipe";
    if (S_ISSOCK (status.st_mode)) return "socket";
    return "device";
}

bool makeNamedPipe (const juce::File& file)
{
    return ::mkfifo (file.getFullPathName().toRawUTF8(), 0644) == 0;
}

// A listening socket's file. Bound through a descriptor of its folder: the
// scratch folder's path may be longer than a socket address holds.
bool makeSocket (const juce::File& file)
{
    const auto folder = ::open (file.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const auto fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto path = "/proc/self/fd/" + std::to_string (folder) + "/" + file.getFileName().toStdString();
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy (address.sun_path, path.c_str(), sizeof (address.sun_path) - 1);

    const auto bound = folder >= 0 && fd >= 0 && ::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
    ::close (fd);
    ::close (folder);
    return bound;
}

bool makeLink (const juce::File& link, const juce::File& target)
{
    return ::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0;
}

// Not juce::File::deleteFile: JUCE takes a socket for a folder (it tests the
// folder bit of the file type), so that removes no socket.
void removeEntry (const juce::File& file)
{
    ::unlink (file.getFullPathName().toRawUTF8());
}
} // namespace

// A named pipe, a socket or a link that loops where the settings file should
// be: opening a pipe waits until something writes to it, so none is ever
// opened. Opening the settings returns at once with none, the thing is moved
// aside as an unreadable file is, and the next save writes a settings file.
struct NotAFileCase
{
    const char* name;
    std::function<bool (const juce::File& settings)> make;
    const char* keptAs;       // what the unreadable copy is then
    bool beforeSaving;        // put there after the settings were opened, before a save

    friend void PrintTo (const NotAFileCase& c, std::ostream* os) { *os << c.name; }
};

class SettingsNotAFile : public SettingsFileTest,
                         public ::testing::WithParamInterface<NotAFileCase>
{
protected:
    void TearDown() override
    {
        removeEntry (unreadableCopyOfTheSettings());
        removeEntry (settingsFile());
        SettingsFileTest::TearDown();
    }
};

TEST_P (SettingsNotAFile, what_is_no_file_is_set_aside_unopened_and_the_next_save_writes_a_settings_file)
{
    const auto& c = GetParam();
    settingsFile().getParentDirectory().createDirectory();
    lm::LMAppProperties settings;
    auto& access = settings.getGlobalAppProperties();

    if (c.beforeSaving)
    {
        settings.setGUIMainPanelSize (1086, 543);
        ASSERT_TRUE (access.saveIfNeeded());
        ASSERT_TRUE (settingsFile().deleteFile());
    }

    ASSERT_TRUE (c.make (settingsFile()));

    testing_support::callWithWatchdog ("opening the settings", 10000, [&] { access.getUserSettings(); });

    if (! c.beforeSaving)
    {
        EXPECT_EQ (kindAt (unreadableCopyOfTheSettings()), c.keptAs);
        EXPECT_EQ (kindAt (settingsFile()), "nothing");
        EXPECT_EQ (access.getUserSettings()->getAllProperties().size(), 0);
    }

    settings.setGUIMainPanelSize (1352, 676);
    auto saved = false;
    testing_support::callWithWatchdog ("saving the settings", 10000, [&] { saved = access.saveIfNeeded(); });

    EXPECT_TRUE (saved);
    EXPECT_EQ (kindAt (unreadableCopyOfTheSettings()), c.keptAs);
    EXPECT_EQ (kindAt (settingsFile()), "file");

    lm::LMAppProperties next;
    EXPECT_EQ (next.getGUIMainPanelWidth(), 1352);
}

INSTANTIATE_TEST_SUITE_P (
    LMAppProperties, SettingsNotAFile,
    ::testing::Values (
        NotAFileCase { "a_named_pipe", makeNamedPipe, "named pipe", false },
        NotAFileCase { "a_socket", makeSocket, "socket", false },
        // The link is moved aside; the pipe it leads to, in another folder, stays.
        NotAFileCase { "a_link_to_a_named_pipe",
                       [] (const juce::File& settings)
                       {
                           const auto pipe = testing_support::freshFolder ("pipe-elsewhere").getChildFile ("pipe");
                           return makeNamedPipe (pipe) && makeLink (settings, pipe);
                       },
                       "link", false },
        NotAFileCase { "a_link_to_itself", [] (const juce::File& settings) { return makeLink (settings, settings); }, "link", false },
        NotAFileCase { "a_named_pipe_put_there_before_a_save", makeNamedPipe, "named pipe", true }));

// A pipe put in place after the settings path was looked at, before the
// settings object reads it (another program may do so at any moment): the
// object itself never opens it either.
TEST_F (SettingsFileTest, a_settings_object_made_on_a_named_pipe_reads_none_without_waiting)
{
    settingsFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (makeNamedPipe (settingsFile()));

    testing_support::callWithWatchdog ("making a settings object on a named pipe", 10000, [&]
    {
        lm::MergingPropertiesFile settings (settingsFile(), lm::LMAppProperties::getSettingsOptions());
        EXPECT_EQ (settings.getAllProperties().size(), 0);
    });
}

//==============================================================================
// A settings file kept elsewhere (with the user's other dotfiles) and linked
// into place stays linked: the link is read through, and a save writes the
// file it leads to. Unreadable bytes there are copied aside, the link kept;
// a link to a file not there yet gets that file.
struct LinkedSettingsCase
{
    const char* name;
    const char* content;       // what the linked file holds; null: no file
    bool readable;

    friend void PrintTo (const LinkedSettingsCase& c, std::ostream* os) { *os << c.name; }
};

class LinkedSettings : public SettingsFileTest,
                       public ::testing::WithParamInterface<LinkedSettingsCase>
{
protected:
    void TearDown() override
    {
        for (const auto& copy : lm::SettingsFileAccess::getUnreadableCopiesOf (settingsFile()))
            removeEntry (copy);

        SettingsFileTest::TearDown();
    }
};

TEST_P (LinkedSettings, a_linked_settings_file_stays_a_link_and_the_file_it_leads_to_gets_the_save)
{
    const auto& c = GetParam();
    const auto dotfiles = testing_support::freshFolder ("dotfiles");
    const auto linked = dotfiles.getChildFile ("morvix.settings");

    if (c.content != nullptr)
    {
        ASSERT_TRUE (linked.replaceWithText (c.content));
    }

    settingsFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (makeLink (settingsFile(), linked));

    {
        lm::LMAppProperties settings;
        EXPECT_EQ (settings.getGUIMainPanelWidth(), c.readable ? 722 : 1086);
        settings.setGUIMainPanelSize (1352, 676);
        ASSERT_TRUE (settings.getGlobalAppProperties().saveIfNeeded());
    }

    EXPECT_EQ (kindAt (settingsFile()), "link");
    EXPECT_EQ (settingsFile().getLinkedTarget(), linked);
    EXPECT_EQ (testing_support::namesIn (dotfiles), juce::StringArray ("morvix.settings")) << "a temporary file was left";

    juce::StringPairArray stored;
    ASSERT_EQ (lm::SettingsFileAccess::readStoredValues (linked, stored), lm::SettingsFileAccess::Stored::values);
    EXPECT_EQ (stored["GUIMainPanelHeight"], "676");

    if (c.readable)
    {
        EXPECT_EQ (stored["ShowBrowser"], "0");
    }

    if (c.content != nullptr && ! c.readable)
    {
        EXPECT_EQ (kindAt (unreadableCopyOfTheSettings()), "file");
        EXPECT_EQ (unreadableCopyOfTheSettings().loadFileAsString(), c.content);

        // The save found the same bytes behind the link, kept already.
        EXPECT_EQ (kindAt (settingsFile().getSiblingFile ("Morvix2.settings(2).unreadable")), "nothing") << "the same bytes were kept twice";
    }
    else
    {
        EXPECT_EQ (kindAt (unreadableCopyOfTheSettings()), "nothing");
    }
}

INSTANTIATE_TEST_SUITE_P (
    LMAppProperties, LinkedSettings,
    ::testing::Values (
        LinkedSettingsCase { "holding_settings", "<PROPERTIES><VALUE name=\"ShowBrowser\" val=\"0\"/></PROPERTIES>", true },
        LinkedSettingsCase { "holding_unreadable_bytes", "<!DOCTYPE PROPERTIES><PROPERTIES/>", false },
        LinkedSettingsCase { "to_a_file_not_there_yet", nullptr, false }));

// A link into a folder the user cannot write: the file there reads, every
// save fails, and the change stays pending in memory; the link, the file and
// the folder stay as they were, until the folder can be written again.
TEST_F (SettingsFileTest, a_link_into_a_folder_that_cannot_be_written_fails_every_save_and_keeps_the_change_pending)
{
    const auto dotfiles = testing_support::freshFolder ("read-only-dotfiles");
    const auto linked = dotfiles.getChildFile ("morvix.settings");
    const juce::String content ("<PROPERTIES><VALUE name=\"ShowBrowser\" val=\"0\"/></PROPERTIES>");
    ASSERT_TRUE (linked.replaceWithText (content));
    settingsFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (makeLink (settingsFile(), linked));
    ASSERT_EQ (::chmod (dotfiles.getFullPathName().toRawUTF8(), 0555), 0);

    {
        const testing_support::ScopedOwnerPermissions asOwner;
        ASSERT_TRUE (asOwner.isInEffect());

        lm::LMAppProperties settings;
        auto& access = settings.getGlobalAppProperties();
        EXPECT_EQ (settings.getGUIMainPanelWidth(), 722);
        settings.setGUIMainPanelSize (1352, 676);

        EXPECT_FALSE (access.saveIfNeeded());
        EXPECT_FALSE (access.saveIfNeeded());
        EXPECT_TRUE (access.getUserSettings()->needsToBeSaved());
        EXPECT_EQ (settings.getGUIMainPanelWidth(), 1352);
        EXPECT_EQ (linked.loadFileAsString(), content);
        EXPECT_EQ (testing_support::namesIn (dotfiles), juce::StringArray ("morvix.settings"));

        ASSERT_EQ (::chmod (dotfiles.getFullPathName().toRawUTF8(), 0755), 0);
        EXPECT_TRUE (access.saveIfNeeded());
    }

    EXPECT_EQ (kindAt (settingsFile()), "link");
    EXPECT_EQ (kindAt (unreadableCopyOfTheSettings()), "nothing");
    juce::StringPairArray stored;
    ASSERT_EQ (lm::SettingsFileAccess::readStoredValues (linked, stored), lm::SettingsFileAccess::Stored::values);
    EXPECT_EQ (stored["ShowBrowser"], "0");
    EXPECT_EQ (stored["GUIMainPanelWidth"], "1352");
}

//==============================================================================
// A settings file that is there but cannot be read whole this time is not
// known to be damaged, and may hold every setting and favourite the user
// has: it is never set aside, and never written over with less than it held.
// Settings opened on it start empty and know nothing of it, so every save
// fails until a read succeeds; the first save after that merges the change
// made meanwhile over all the file holds. Settings that read it before lay
// a change over what they read, where anything can be written at all.
struct CannotReadCase
{
    using Way = testing_support::ScopedUnreadableFile::Way;

    const char* name;
    Way way;
    bool readBefore;       // else the settings are opened while it cannot be read
    bool savedMeanwhile;   // the save while it cannot be read writes

    friend void PrintTo (const CannotReadCase& c, std::ostream* os) { *os << c.name; }
};

class SettingsFileCannotBeRead : public SettingsFileTest,
                                 public ::testing::WithParamInterface<CannotReadCase>
{
protected:
    void TearDown() override
    {
        removeEntry (unreadableCopyOfTheSettings());
        SettingsFileTest::TearDown();
    }
};

TEST_P (SettingsFileCannotBeRead, a_file_that_cannot_be_read_is_never_written_over_with_less_than_it_held)
{
    const auto& c = GetParam();

    // What the user's instances stored over time.
    {
        lm::LMAppProperties earlier;
        auto* values = earlier.getGlobalAppProperties().getUserSettings();
        values->setValue ("ShowBrowser", false);
        values->setValue ("LastBrowsedMidiDirectory", "/home/user/MIDI");
        values->setValue ("FavMidiDirectory", "<FavMidiDirectory><FavPath absPath=\"/home/user/MIDI\" isFav=\"1\"/></FavMidiDirectory>");
        earlier.setGUIMainPanelSize (1352, 676);
        ASSERT_TRUE (earlier.getGlobalAppProperties().saveIfNeeded());
    }

    const auto bytesBefore = testing_support::contentOf (settingsFile());
    juce::StringPairArray before (false);
    ASSERT_EQ (lm::SettingsFileAccess::readStoredValues (settingsFile(), before), lm::SettingsFileAccess::Stored::values);

    lm::LMAppProperties settings;
    auto& access = settings.getGlobalAppProperties();
    lm::MergingPropertiesFile* values = c.readBefore ? access.getUserSettings() : nullptr;

    {
        const testing_support::ScopedUnreadableFile unreadable (settingsFile(), c.way);
        ASSERT_TRUE (unreadable.isInEffect());

        if (values == nullptr)
        {
            values = access.getUserSettings();
            EXPECT_EQ (values->getAllProperties().size(), 0);
        }

        values->setValue ("GUIMainPanelHeight", 543);
        EXPECT_EQ (access.saveIfNeeded(), c.savedMeanwhile);
        EXPECT_EQ (values->needsToBeSaved(), ! c.savedMeanwhile) << "a change that was not written is not pending";
        EXPECT_EQ (values->getValue ("GUIMainPanelHeight"), "543");
    }

    EXPECT_EQ (kindAt (unreadableCopyOfTheSettings()), "nothing") << "a file that could not be read was set aside";

    if (! c.savedMeanwhile)
    {
        EXPECT_EQ (testing_support::contentOf (settingsFile()), bytesBefore) << "the file was written over";

        // Readable again: the next save writes the change.
        EXPECT_TRUE (access.saveIfNeeded());
    }

    juce::StringPairArray after (false);
    ASSERT_EQ (lm::SettingsFileAccess::readStoredValues (settingsFile(), after), lm::SettingsFileAccess::Stored::values);
    EXPECT_EQ (after["GUIMainPanelHeight"], "543");
    EXPECT_EQ (after.size(), before.size());

    for (const auto& key : before.getAllKeys())
    {
        if (key != "GUIMainPanelHeight")
        {
            EXPECT_EQ (after[key], before[key]) << key << " was lost";
        }
    }

    // This copy holds them all again.
    EXPECT_EQ (settings.getGUIMainPanelWidth(), 1352);
    EXPECT_FALSE (values->needsToBeSaved());
}

INSTANTIATE_TEST_SUITE_P (
    LMAppProperties, SettingsFileCannotBeRead,
    ::testing::Values (
        CannotReadCase { "no_permission_when_opened", CannotReadCase::Way::noPermission, false, false },
        CannotReadCase { "no_descriptor_free_when_opened", CannotReadCase::Way::noFreeDescriptor, false, false },
        // Written over the values read before, keeping the file's permissions.
        CannotReadCase { "no_permission_after_it_was_read", CannotReadCase::Way::noPermission, true, true },
        CannotReadCase { "no_descriptor_free_after_it_was_read", CannotReadCase::Way::noFreeDescriptor, true, false }));

//==============================================================================
// A settings file larger than any the plug-in writes is never read: opening
// the settings allocates nothing for it and returns at once, also for a
// sparse file of 64 GiB (which took the plug-in's constructor down with
// std::bad_alloc). A plain file is renamed aside whole, as a damaged one is,
// the settings start empty and the next save writes a new file. Behind a link
// its bytes could be kept only by reading them: link and file stay, and the
// settings live in memory. A file of the limit still reads.
struct LargeSettingsCase
{
    const char* name;
    juce::int64 length;   // a settings document padded with line breaks, or sparse past the limit
    bool behindALink;
    bool reads;

    friend void PrintTo (const LargeSettingsCase& c, std::ostream* os) { *os << c.name; }
};

class LargeSettings : public SettingsFileTest, public ::testing::WithParamInterface<LargeSettingsCase>
{
protected:
    void TearDown() override
    {
        removeEntry (unreadableCopyOfTheSettings());
        SettingsFileTest::TearDown();
    }
};

TEST_P (LargeSettings, a_settings_file_larger_than_any_the_plugin_writes_is_kept_unread_and_the_settings_work)
{
    const auto& c = GetParam();
    const auto stored = settingsFile().getParentDirectory().getChildFile (c.behindALink ? "dotfiles/morvix.settings" : "Morvix2.settings");
    ASSERT_TRUE (stored.getParentDirectory().createDirectory().wasOk());

    auto document = settingsDocument ("<VALUE name=\"GUIMainPanelWidth\" val=\"1352\"/>");

    if (c.length <= lm::WholeFileReader::maxSettingsBytes + 1)
        document.append ((size_t) c.length - document.size(), '\n');

    ASSERT_TRUE (stored.replaceWithData (document.data(), document.size()));

    if (c.length > (juce::int64) document.size())
    {
        ASSERT_TRUE (testing_support::setSparseLength (stored, c.length));
    }

    if (c.behindALink)
    {
        ASSERT_TRUE (makeLink (settingsFile(), stored));
    }

    const auto id = testing_support::fileIdOf (stored);
    ASSERT_EQ (id.substr (id.rfind (':') + 1), std::to_string (c.length));

    {
        std::unique_ptr<lm::LMAppProperties> settings;
        testing_support::callWithWatchdog ("opening settings of " + juce::String (c.length) + " bytes", 10000,
                                           [&] { settings = std::make_unique<lm::LMAppProperties>(); settings->getGUIMainPanelWidth(); });

        EXPECT_EQ (settings->getGUIMainPanelWidth(), c.reads ? 1352 : 1086);
        settings->setGUIMainPanelSize (902, 543);
        EXPECT_EQ (settings->getGlobalAppProperties().saveIfNeeded(), c.reads || ! c.behindALink);
        EXPECT_EQ (settings->getGUIMainPanelWidth(), 902) << "the settings do not work in memory";
    }

    if (c.reads)
    {
        EXPECT_EQ (kindAt (unreadableCopyOfTheSettings()), "nothing");
    }
    else if (c.behindALink)
    {
        EXPECT_EQ (kindAt (settingsFile()), "link");
        EXPECT_EQ (testing_support::fileIdOf (stored), id) << "the file behind the link was not left alone";
        EXPECT_EQ (kindAt (unreadableCopyOfTheSettings()), "nothing");
    }
    else
    {
        EXPECT_EQ (testing_support::fileIdOf (unreadableCopyOfTheSettings()), id) << "the file was not kept aside whole";
    }

    // What the next instance finds.
    lm::LMAppProperties next;
    EXPECT_EQ (next.getGUIMainPanelWidth(), c.behindALink && ! c.reads ? 1086 : 902);
    stored.deleteFile();
}

INSTANTIATE_TEST_SUITE_P (
    LMAppProperties, LargeSettings,
    ::testing::Values (
        LargeSettingsCase { "of_the_limit", lm::WholeFileReader::maxSettingsBytes, false, true },
        LargeSettingsCase { "a_byte_over_the_limit", lm::WholeFileReader::maxSettingsBytes + 1, false, false },
        LargeSettingsCase { "sparse_of_64_GiB", (juce::int64) 64 << 30, false, false },
        LargeSettingsCase { "sparse_of_64_GiB_behind_a_link", (juce::int64) 64 << 30, true, false }));

//==============================================================================
// Whatever is set aside takes a name that nothing has yet: an earlier kept
// copy, which the user may still want, is never replaced. The first name is
// the settings file's with ".unreadable" appended; later ones are numbered
// beside it as JUCE numbers a file that exists.
namespace
{
// The device and inode of what stands at a path, links not followed: tells
// that an entry is the very one it was (moved, not copied or replaced).
std::string entryIdOf (const juce::File& file)
{
    struct stat status {};

    if (::lstat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return "nothing";

    return std::to_string (status.st_dev) + ":" + std::to_string (status.st_ino);
}

const std::string damagedBytes = "<!DOCTYPE PROPERTIES><PROPERTIES><VALUE name=\"ShowBrowser\" val=\"0\"/></PROPERTIES>";

// An earlier kept copy of a kind at a name.
bool makeEarlierCopy (const std::string& kind, const juce::File& copy, int index)
{
    if (kind == "damaged file")
        return copy.replaceWithText (damagedBytes + " earlier " + std::to_string (index));

    if (kind == "too large")
        return testing_support::setSparseLength (copy, (juce::int64) 64 << 30);

    if (kind == "named pipe")
        return makeNamedPipe (copy);

    // A link that loops, as one set aside from the settings path.
    return makeLink (copy, copy);
}

// The file a damaged settings file behind a link is.
juce::File linkedSettingsFile()
{
    return settingsFile().getSiblingFile ("dotfiles").getChildFile ("morvix.settings");
}

// Something that must be set aside at the settings path.
bool makeToSetAside (const std::string& kind, const juce::File& settings)
{
    if (kind == "damaged")
        return settings.replaceWithData (damagedBytes.data(), damagedBytes.size());

    if (kind == "too large")
        return testing_support::setSparseLength (settings, (juce::int64) 64 << 30);

    if (kind == "named pipe")
        return makeNamedPipe (settings);

    // Damaged bytes behind a link.
    return linkedSettingsFile().getParentDirectory().createDirectory().wasOk()
           && linkedSettingsFile().replaceWithData (damagedBytes.data(), damagedBytes.size())
           && makeLink (settings, linkedSettingsFile());
}

class KeptCopiesTest : public SettingsFileTest
{
protected:
    void SetUp() override
    {
        removeAll();
        SettingsFileTest::SetUp();
    }

    void TearDown() override
    {
        removeAll();
        SettingsFileTest::TearDown();
    }

    static void removeAll()
    {
        for (const auto& copy : lm::SettingsFileAccess::getUnreadableCopiesOf (settingsFile()))
            removeEntry (copy);

        removeEntry (settingsFile());
        linkedSettingsFile().getParentDirectory().deleteRecursively();
    }

    // The earlier copies take the first `count` names; their identities, in order.
    static std::vector<std::string> makeEarlierCopies (const char* kind, int count)
    {
        const auto copies = lm::SettingsFileAccess::getUnreadableCopiesOf (settingsFile());
        std::vector<std::string> ids;

        for (int i = 0; i < count; ++i)
        {
            EXPECT_TRUE (makeEarlierCopy (kind, copies[i], i));
            ids.push_back (entryIdOf (copies[i]));
        }

        return ids;
    }

    // Puts what is to be set aside at the settings' place (after a first save
    // when `beforeSaving`), then opens the settings and saves a change.
    bool openAndSaveBeside (lm::LMAppProperties& settings, const char* newKind, bool beforeSaving)
    {
        auto& access = settings.getGlobalAppProperties();

        if (beforeSaving)
        {
            settings.setGUIMainPanelSize (1086, 543);
            EXPECT_TRUE (access.saveIfNeeded());
            EXPECT_TRUE (settingsFile().deleteFile());
        }

        EXPECT_TRUE (makeToSetAside (newKind, settingsFile()));
        idBeforeOpening = entryIdOf (settingsFile());
        kindBeforeOpening = kindAt (settingsFile());

        testing_support::callWithWatchdog ("opening the settings", 10000, [&] { access.getUserSettings(); });
        settings.setGUIMainPanelSize (1352, 676);
        auto saved = false;
        testing_support::callWithWatchdog ("saving the settings", 10000, [&] { saved = access.saveIfNeeded(); });
        return saved;
    }

    // What stood at the settings' place just before they were opened.
    std::string idBeforeOpening, kindBeforeOpening;
};
} // namespace

struct KeptCopyCase
{
    const char* name;
    const char* earlierKind;   // what the earlier copies are
    int earlier;               // how many names they take, from the first
    const char* newKind;       // what is set aside now
    bool beforeSaving;         // put there after the settings were opened, before a save
    const char* keptAs;        // what the new copy is
    bool copied;               // its bytes are copied aside (else it is moved)

    friend void PrintTo (const KeptCopyCase& c, std::ostream* os) { *os << c.name; }
};

class KeptCopies : public KeptCopiesTest, public ::testing::WithParamInterface<KeptCopyCase> {};

TEST_P (KeptCopies, a_file_set_aside_takes_a_name_of_its_own_and_every_earlier_copy_stays)
{
    const auto& c = GetParam();
    settingsFile().getParentDirectory().createDirectory();
    const auto copies = lm::SettingsFileAccess::getUnreadableCopiesOf (settingsFile());
    ASSERT_EQ (copies.size(), lm::SettingsFileAccess::maxUnreadableCopies);
    ASSERT_EQ (copies[0].getFileName(), "Morvix2.settings.unreadable");
    ASSERT_EQ (copies[1].getFileName(), "Morvix2.settings(2).unreadable");

    const auto earlierIds = makeEarlierCopies (c.earlierKind, c.earlier);
    ASSERT_FALSE (HasFailure());

    lm::LMAppProperties settings;
    const auto saved = openAndSaveBeside (settings, c.newKind, c.beforeSaving);
    ASSERT_FALSE (HasFailure());
    EXPECT_TRUE (saved);

    for (int i = 0; i < c.earlier; ++i)
    {
        EXPECT_EQ (entryIdOf (copies[i]), earlierIds[(size_t) i]) << copies[i].getFileName() << ": an earlier copy was replaced";
    }

    const auto& kept = copies[c.earlier];
    EXPECT_EQ (kindAt (kept), c.keptAs) << kept.getFileName();

    if (c.copied)
    {
        EXPECT_EQ (testing_support::contentOf (kept), juce::MemoryBlock (damagedBytes.data(), damagedBytes.size()));
    }
    else
    {
        EXPECT_EQ (entryIdOf (kept), idBeforeOpening) << "what was set aside was not moved whole";
    }

    EXPECT_EQ (kindAt (copies[c.earlier + 1]), "nothing") << "kept twice";

    lm::LMAppProperties next;
    EXPECT_EQ (next.getGUIMainPanelWidth(), 1352);
}

INSTANTIATE_TEST_SUITE_P (
    LMAppProperties, KeptCopies,
    ::testing::Values (
        KeptCopyCase { "a_damaged_file_beside_an_earlier_damaged_copy", "damaged file", 1, "damaged", false, "file", false },
        KeptCopyCase { "a_file_too_large_beside_an_earlier_one", "too large", 1, "too large", false, "file", false },
        KeptCopyCase { "a_named_pipe_beside_an_earlier_one", "named pipe", 1, "named pipe", false, "named pipe", false },
        KeptCopyCase { "damaged_bytes_behind_a_link_beside_an_earlier_link", "link", 1, "damaged behind a link", false, "file", true },
        KeptCopyCase { "damaged_bytes_found_at_a_save_beside_three_earlier_copies", "damaged file", 3, "damaged", true, "file", true },
        KeptCopyCase { "a_named_pipe_put_there_before_a_save_beside_an_earlier_link", "link", 1, "named pipe", true, "named pipe", false }));

// Every name a kept copy may take is taken: what would be set aside is left
// where it is and never written over, the earlier copies stay, and the
// settings live in memory.
struct EveryNameTakenCase
{
    const char* name;
    const char* newKind;
    bool beforeSaving;

    friend void PrintTo (const EveryNameTakenCase& c, std::ostream* os) { *os << c.name; }
};

class EveryKeptCopyNameTaken : public KeptCopiesTest, public ::testing::WithParamInterface<EveryNameTakenCase> {};

TEST_P (EveryKeptCopyNameTaken, nothing_more_is_kept_and_what_would_be_set_aside_stays_where_it_is)
{
    const auto& c = GetParam();
    settingsFile().getParentDirectory().createDirectory();
    const auto copies = lm::SettingsFileAccess::getUnreadableCopiesOf (settingsFile());
    const auto earlierIds = makeEarlierCopies ("damaged file", copies.size());
    ASSERT_FALSE (HasFailure());

    lm::LMAppProperties settings;
    const auto saved = openAndSaveBeside (settings, c.newKind, c.beforeSaving);
    ASSERT_FALSE (HasFailure());
    EXPECT_FALSE (saved);
    EXPECT_EQ (settings.getGUIMainPanelWidth(), 1352) << "the settings do not work in memory";
    EXPECT_EQ (entryIdOf (settingsFile()), idBeforeOpening) << "it was moved or written over";
    EXPECT_EQ (kindAt (settingsFile()), kindBeforeOpening);

    for (int i = 0; i < copies.size(); ++i)
    {
        EXPECT_EQ (entryIdOf (copies[i]), earlierIds[(size_t) i]) << copies[i].getFileName() << ": an earlier copy was replaced";
    }

    for (const auto& name : testing_support::namesIn (settingsFile().getParentDirectory()))
    {
        EXPECT_TRUE (! name.contains ("unreadable") || copies.contains (settingsFile().getSiblingFile (name))) << name << ": kept past the bound";
        EXPECT_FALSE (name.endsWith (".tmp")) << name << ": a temporary file was left";
    }
}

INSTANTIATE_TEST_SUITE_P (
    LMAppProperties, EveryKeptCopyNameTaken,
    ::testing::Values (
        EveryNameTakenCase { "a_file_too_large", "too large", false },
        EveryNameTakenCase { "a_named_pipe", "named pipe", false },
        EveryNameTakenCase { "a_named_pipe_put_there_before_a_save", "named pipe", true }));

//==============================================================================
// A link to a device at the settings path, mostly to /dev/null, is how a user
// switches a program's memory off. The link and the device stay, nothing is
// read from the device or written to it, nothing is set aside, no lock is
// taken, and the settings live in memory: a save there has nothing to do and
// reports success.
struct DeviceCase
{
    const char* name;
    std::function<juce::File()> makeDevice;   // none: no device can be made here
    bool ownNode;                             // the test's own node, whose opens are watched
    bool linkedAfterOpening;                  // the link replaces a settings file in use

    friend void PrintTo (const DeviceCase& c, std::ostream* os) { *os << c.name; }
};

class SettingsOnADevice : public SettingsFileTest,
                          public ::testing::WithParamInterface<DeviceCase>
{
protected:
    void TearDown() override
    {
        removeEntry (unreadableCopyOfTheSettings());
        removeEntry (settingsFile());
        SettingsFileTest::TearDown();
    }

    static std::string anyTemporaryIn (const juce::File& folder)
    {
        for (const auto& name : testing_support::namesIn (folder))
            if (name.endsWith (".tmp"))
                return name.toStdString();

        return {};
    }
};

// A node of the same kind as /dev/null, in the test's own folder; none where
// the test may not make one.
juce::File nullDeviceOfTheTest()
{
    const auto node = testing_support::freshFolder ("device").getChildFile ("null");
    return ::mknod (node.getFullPathName().toRawUTF8(), S_IFCHR | 0666, ::makedev (1, 3)) == 0 ? node : juce::File();
}

TEST_P (SettingsOnADevice, a_link_to_a_device_keeps_the_settings_in_memory_and_leaves_link_and_device_alone)
{
    const auto& c = GetParam();
    const auto device = c.makeDevice();

    if (device == juce::File())
        GTEST_SKIP() << "no device node can be made here";

    struct stat deviceBefore {};
    ASSERT_EQ (::stat (device.getFullPathName().toRawUTF8(), &deviceBefore), 0);
    ASSERT_TRUE (S_ISCHR (deviceBefore.st_mode));
    settingsFile().getParentDirectory().createDirectory();

    // Whether any open of the device is seen: checked with an open of the test's own.
    std::unique_ptr<testing_support::FolderEvents> opens;

    if (c.ownNode)
    {
        opens = std::make_unique<testing_support::FolderEvents> (device.getParentDirectory(), IN_OPEN | IN_ACCESS | IN_MODIFY | IN_ATTRIB);
        ::close (::open (device.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC));
        const auto events = opens->take();
        ASSERT_TRUE (std::any_of (events.begin(), events.end(), [&] (const auto& e) { return e.name == device.getFileName().toStdString(); }))
            << "opens of the device cannot be watched";
    }

    const auto folder = testing_support::freshFolder ("device-starred").getFullPathName();

    {
        auto settings = std::make_shared<lm::LMAppProperties>();
        auto& access = settings->getGlobalAppProperties();

        if (c.linkedAfterOpening)
        {
            access.getUserSettings()->setValue ("ShowBrowser", false);
            ASSERT_TRUE (access.saveIfNeeded());
            ASSERT_TRUE (settingsFile().deleteFile());
        }

        ASSERT_TRUE (makeLink (settingsFile(), device));
        auto* values = access.getUserSettings();

        // Nothing is read or written, so no save takes the lock: another
        // process's save holding it meanwhile changes nothing.
        const lm::SettingsFileLock otherSave (settingsFile());
        ASSERT_TRUE (otherSave.isHeld());

        settings->setGUIMainPanelSize (1352, 676);
        EXPECT_TRUE (access.saveIfNeeded());
        EXPECT_FALSE (values->needsToBeSaved());
        EXPECT_EQ (settings->getGUIMainPanelWidth(), 1352) << "the values were not kept in memory";

        // The browser's favourites go the same way.
        lm::MidiBrowsedDirectoryManager browser (settings);
        browser.favPathListModel->setFav (folder, true, false);
        EXPECT_TRUE (browser.storeFavourites());
        EXPECT_TRUE (values->getValue (browser.getFavDirectoryId()).contains (folder));
    }

    struct stat deviceAfter {};
    ASSERT_EQ (::stat (device.getFullPathName().toRawUTF8(), &deviceAfter), 0);
    EXPECT_TRUE (S_ISCHR (deviceAfter.st_mode)) << "the device was replaced";
    EXPECT_EQ (deviceAfter.st_ino, deviceBefore.st_ino) << "the device was replaced";
    EXPECT_EQ (deviceAfter.st_rdev, deviceBefore.st_rdev);

    EXPECT_EQ (kindAt (settingsFile()), "link");
    EXPECT_EQ (settingsFile().getLinkedTarget(), device);
    EXPECT_EQ (kindAt (unreadableCopyOfTheSettings()), "nothing") << "the link was set aside";
    EXPECT_EQ (anyTemporaryIn (settingsFile().getParentDirectory()), "");
    EXPECT_EQ (anyTemporaryIn (device.getParentDirectory()), "");

    if (opens != nullptr)
    {
        const auto events = opens->take();
        EXPECT_TRUE (std::none_of (events.begin(), events.end(), [&] (const auto& e) { return e.name == device.getFileName().toStdString(); }))
            << "the device was opened";
    }

    // In memory only: the next instance starts without them.
    lm::LMAppProperties next;
    EXPECT_EQ (next.getGUIMainPanelWidth(), 1086);
}

INSTANTIATE_TEST_SUITE_P (
    LMAppProperties, SettingsOnADevice,
    ::testing::Values (
        DeviceCase { "a_link_to_dev_null", [] { return juce::File ("/dev/null"); }, false, false },
        DeviceCase { "a_link_to_dev_null_in_place_of_a_file_in_use", [] { return juce::File ("/dev/null"); }, false, true },
        DeviceCase { "a_link_to_a_device_node_never_opened", nullDeviceOfTheTest, true, false },
        DeviceCase { "a_link_to_a_device_node_in_place_of_a_file_in_use_never_opened", nullDeviceOfTheTest, true, true }));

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

} // namespace lm_app_properties_tests

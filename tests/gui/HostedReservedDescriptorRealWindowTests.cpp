// The descriptor the plug-in reserves as its library loads (JUCE's loop reads
// the X connection through it first while the editor is open) in the hands of
// a faulty host that closes it, though it is not the host's, and gets its
// number back for a descriptor of its own or of the plug-in's JUCE. Whatever
// took the number must stay what it is: the plug-in that put its X connection
// there and closed the number at unload hung opening its editor for good
// over JUCE's message queue, and lost the writes of a host whose file it was.
#include <gtest/gtest.h>

#include "HostedEditorFixture.h"
#include "TestSupport.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace hosted_reserved_descriptor_real_window_tests
{

using namespace gui_support;

namespace
{

// What a descriptor holds, as /proc names it ("socket:[inode]", a file's
// path); empty when the number is free.
juce::String whatHolds (int fd)
{
    char target[4096] {};
    const auto path = "/proc/self/fd/" + std::to_string (fd);
    const auto length = ::readlink (path.c_str(), target, sizeof (target) - 1);
    return length > 0 ? juce::String (juce::CharPointer_UTF8 (target), (size_t) length) : juce::String();
}

// The plug-in's library loaded by the test, as a host's loader loads it before
// it looks for the entry point: the library's static objects are made, and
// JUCE is not started yet.
class LibraryHeld
{
public:
    LibraryHeld() : handle (::dlopen (MORVIX_VST_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL)) {}
    ~LibraryHeld() { if (handle != nullptr) ::dlclose (handle); }

    LibraryHeld (const LibraryHeld&) = delete;
    LibraryHeld& operator= (const LibraryHeld&) = delete;

    bool isLoaded() const noexcept { return handle != nullptr; }

private:
    void* handle;
};

// Every free number below a limit taken, so that the next descriptors made
// in the process get the lowest numbers from it on.
class LowerNumbersTaken
{
public:
    explicit LowerNumbersTaken (int limit)
    {
        for (;;)
        {
            const auto fd = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);

            if (fd < 0)
                break;

            if (fd >= limit)
            {
                ::close (fd);
                break;
            }

            taken.push_back (fd);
        }
    }

    ~LowerNumbersTaken()
    {
        for (auto fd : taken)
            ::close (fd);
    }

    LowerNumbersTaken (const LowerNumbersTaken&) = delete;
    LowerNumbersTaken& operator= (const LowerNumbersTaken&) = delete;

private:
    std::vector<int> taken;
};

class HostedReservedDescriptorRealWindow : public HostedEditorFixture
{
protected:
    // The host comes later, after the test did what the faulty host does.
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";

        layout = std::make_unique<HostedEditorLayout> (browsedFolder());
    }

    void TearDown() override
    {
        HostedEditorFixture::TearDown();
        library.reset();
    }

    // Loads the library; the one descriptor its loading opened, -1 when not
    // exactly one.
    int loadLibrary()
    {
        const auto before = openDescriptorNumbers();
        library = std::make_unique<LibraryHeld>();

        if (! library->isLoaded())
            return -1;

        std::vector<int> opened;

        for (auto fd : openDescriptorNumbers())
            if (before.count (fd) == 0)
                opened.push_back (fd);

        return opened.size() == 1 ? opened.front() : -1;
    }

    // Loads the plug-in (its entry point runs and starts its JUCE) in a host.
    void loadPlugIn()
    {
        host = std::make_unique<XlibEditorHost>();
        ASSERT_TRUE (host->isLoaded()) << host->loadError();
    }

    void openEditor()
    {
        ASSERT_TRUE (host->openEditor());
        ASSERT_TRUE (host->idleUntil ([&] { return showsItsHeader(); })) << "the editor never drew";
    }

    // Closes the editor, destroys the plug-in and unloads the library.
    void unload()
    {
        host.reset();
        library.reset();
        EXPECT_FALSE (libraryIsMapped (juce::File (MORVIX_VST_PLUGIN_PATH).getFullPathName()))
            << "the library is still loaded";
    }

    std::unique_ptr<LibraryHeld> library;
};

// Seen with a host that closed the number between loading the library and
// calling its entry point: the plug-in's JUCE made its message queue there,
// the X connection was put over the queue's end that messages are posted
// through, and the editor never opened (5 of 5).
TEST_F (HostedReservedDescriptorRealWindow, theReservedNumberTakenByThePlugInsMessageQueueStaysTheQueuesAndTheEditorOpensAndWorks)
{
    const auto reserved = loadLibrary();
    ASSERT_GE (reserved, 0) << "loading the library did not open exactly one descriptor";

    {
        const LowerNumbersTaken lower (reserved);
        ::close (reserved);
        ASSERT_NO_FATAL_FAILURE (loadPlugIn());
    }

    const auto queue = whatHolds (reserved);
    ASSERT_TRUE (queue.startsWith ("socket:")) << "the message queue did not take the number: " << queue;

    ASSERT_NO_FATAL_FAILURE (openEditor());
    EXPECT_EQ (whatHolds (reserved), queue) << "with the editor open";
    useTheEditor();
    EXPECT_EQ (whatHolds (reserved), queue) << "after the editor was used";
    host->closeEditor();
    EXPECT_EQ (whatHolds (reserved), queue) << "after the editor closed";
    unload();
}

// Seen with a host that closed the number and opened a file of its own on
// it: the file became the X connection while the editor was open, /dev/null
// after, and was closed at unload; the host's writes were lost (4 of 4).
// Each row has the host take the number at another time: before the editor
// opens, while it is open and the number stands for the X connection, or
// after it closed, before the unload.
enum class HostTakesTheNumber { beforeTheEditorOpens, whileTheEditorIsOpen, afterTheEditorClosed };

const char* nameOf (HostTakesTheNumber when)
{
    switch (when)
    {
        case HostTakesTheNumber::beforeTheEditorOpens: return "before_the_editor_opens";
        case HostTakesTheNumber::whileTheEditorIsOpen: return "while_the_editor_is_open";
        case HostTakesTheNumber::afterTheEditorClosed: break;
    }

    return "after_the_editor_closed";
}

void PrintTo (HostTakesTheNumber when, std::ostream* os) { *os << nameOf (when); }

class AFileTheHostOpenedOnTheReservedNumberRealWindow : public HostedReservedDescriptorRealWindow,
                                                        public ::testing::WithParamInterface<HostTakesTheNumber>
{
};

TEST_P (AFileTheHostOpenedOnTheReservedNumberRealWindow, staysTheHostsThroughTheEditorAndTheUnload)
{
    const auto reserved = loadLibrary();
    ASSERT_GE (reserved, 0) << "loading the library did not open exactly one descriptor";
    ASSERT_NO_FATAL_FAILURE (loadPlugIn());

    const auto file = testing_support::freshFolder ("hosts-file").getChildFile ("host.log");
    bool taken = false;
    juce::String meant;

    // As the host closing the number and its next open getting it.
    const auto hostTakesTheNumberAt = [&] (HostTakesTheNumber when)
    {
        if (when != GetParam())
            return;

        const auto opened = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE (opened, 0);
        ASSERT_EQ (::dup3 (opened, reserved, O_CLOEXEC), reserved);
        ::close (opened);
        taken = true;
    };

    // Once the number is the host's, writes through it, only while it holds
    // the host's file: anything else there (the plug-in's X connection) must
    // not get the host's bytes.
    const auto hostWrites = [&] (const juce::String& when)
    {
        if (! taken)
            return;

        const auto line = when + "\n";
        meant << line;

        const auto holds = whatHolds (reserved);
        EXPECT_EQ (holds, file.getFullPathName()) << "the host's descriptor holds something else " << when;

        if (holds == file.getFullPathName())
        {
            EXPECT_EQ (::write (reserved, line.toRawUTF8(), line.getNumBytesAsUTF8()), (ssize_t) line.getNumBytesAsUTF8());
        }
    };

    ASSERT_NO_FATAL_FAILURE (hostTakesTheNumberAt (HostTakesTheNumber::beforeTheEditorOpens));
    hostWrites ("before the editor opened");
    ASSERT_NO_FATAL_FAILURE (openEditor());
    ASSERT_NO_FATAL_FAILURE (hostTakesTheNumberAt (HostTakesTheNumber::whileTheEditorIsOpen));
    hostWrites ("with the editor open");
    useTheEditor();
    hostWrites ("after the editor was used");
    host->closeEditor();
    ASSERT_NO_FATAL_FAILURE (hostTakesTheNumberAt (HostTakesTheNumber::afterTheEditorClosed));
    hostWrites ("after the editor closed");
    unload();
    hostWrites ("after the plug-in unloaded");

    ASSERT_TRUE (taken);
    ::close (reserved);
    EXPECT_EQ (file.loadFileAsString(), meant);
}

INSTANTIATE_TEST_SUITE_P (HostedReservedDescriptor, AFileTheHostOpenedOnTheReservedNumberRealWindow,
                          ::testing::Values (HostTakesTheNumber::beforeTheEditorOpens,
                                             HostTakesTheNumber::whileTheEditorIsOpen,
                                             HostTakesTheNumber::afterTheEditorClosed),
                          [] (const auto& info) { return std::string (nameOf (info.param)); });

// Descriptors of the host's that the plug-in could take for its own by what
// they are, as the two files it puts on the number are: a local socket is on
// the X connection's device, and the host's own /dev/null is the very file a
// /dev/null placeholder would be. Each stays the host's whole open file (the
// same description, with its flags and its data), and the host's socket, with
// data waiting while the editor runs, is never served for the X connection
// (the editor spun on it for good).
enum class HostsOwn { devNull, socket };

struct TakenBy
{
    HostsOwn what;
    HostTakesTheNumber when;
};

void PrintTo (const TakenBy& row, std::ostream* os)
{
    *os << (row.what == HostsOwn::devNull ? "its_own_dev_null_" : "a_socket_") << nameOf (row.when);
}

// Whether two descriptors share one open file description (a dup of each
// other): a status flag set through one shows through the other.
bool shareTheOpenFile (int a, int b)
{
    const auto flagsOfA = ::fcntl (a, F_GETFL), flagsOfB = ::fcntl (b, F_GETFL);

    if (flagsOfA < 0 || flagsOfB < 0 || ((flagsOfA ^ flagsOfB) & O_NONBLOCK) != 0)
        return false;

    ::fcntl (a, F_SETFL, flagsOfA ^ O_NONBLOCK);
    const auto shown = ::fcntl (b, F_GETFL);
    ::fcntl (a, F_SETFL, flagsOfA);
    return shown >= 0 && ((shown ^ flagsOfB) & O_NONBLOCK) != 0;
}

class ADescriptorOfTheHostsOnTheReservedNumberRealWindow : public HostedReservedDescriptorRealWindow,
                                                          public ::testing::WithParamInterface<TakenBy>
{
protected:
    void TearDown() override
    {
        for (auto fd : { mine, peer })
            if (fd >= 0)
                ::close (fd);

        HostedReservedDescriptorRealWindow::TearDown();
    }

    // Opens the host's descriptor, keeping one of its own to tell it by, and
    // puts it on the number, as the host closing the number and its next
    // open getting it.
    void takeTheNumber (int reserved)
    {
        if (GetParam().what == HostsOwn::devNull)
        {
            mine = ::open ("/dev/null", O_WRONLY | O_APPEND | O_CLOEXEC);
        }
        else
        {
            int ends[2] = { -1, -1 };
            ASSERT_EQ (::socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
            mine = ends[0];
            peer = ends[1];
        }

        ASSERT_GE (mine, 0);
        ASSERT_EQ (::dup3 (mine, reserved, O_CLOEXEC), reserved);
        taken = true;
    }

    // Once the number is the host's: it holds the host's open file still, and
    // it carries the host's data both ways.
    void checkItIsTheHosts (int reserved, const juce::String& when)
    {
        if (! taken)
            return;

        ASSERT_TRUE (shareTheOpenFile (mine, reserved)) << "the number holds something else " << when << ": "
                                                        << whatHolds (reserved);

        const std::string line = (when + "\n").toStdString();
        ASSERT_EQ (::write (reserved, line.data(), line.size()), (ssize_t) line.size()) << when;

        if (peer >= 0)
        {
            EXPECT_EQ (readAll (peer, line.size()), line) << "the host's socket lost what was written " << when;
            ASSERT_EQ (::write (peer, line.data(), line.size()), (ssize_t) line.size());
            EXPECT_EQ (readAll (reserved, line.size()), line) << "the host's socket lost what it received " << when;
        }
    }

    // With the host's socket on the number, data waits there for the host
    // while the editor is used; the host reads it afterwards.
    void useTheEditorWithDataWaiting (int reserved)
    {
        const std::string waiting = "waiting for the host\n";
        const auto socketTaken = taken && peer >= 0;

        if (socketTaken)
        {
            ASSERT_EQ (::write (peer, waiting.data(), waiting.size()), (ssize_t) waiting.size());
        }

        useTheEditor();

        if (socketTaken)
        {
            ASSERT_TRUE (shareTheOpenFile (mine, reserved)) << "the number holds something else after the editor was used";
            EXPECT_EQ (readAll (reserved, waiting.size()), waiting) << "the data waiting for the host was taken";
        }
    }

    // What arrives there, up to that size; less when nothing more comes
    // for as long as only a hang takes.
    static std::string readAll (int fd, size_t size)
    {
        std::string read (size, '\0');
        size_t done = 0;

        while (done < size)
        {
            pollfd readable { fd, POLLIN, 0 };

            if (::poll (&readable, 1, hangMilliseconds) <= 0)
                break;

            const auto count = ::read (fd, read.data() + done, size - done);

            if (count <= 0)
                break;

            done += (size_t) count;
        }

        read.resize (done);
        return read;
    }

    int mine = -1, peer = -1;
    bool taken = false;
};

TEST_P (ADescriptorOfTheHostsOnTheReservedNumberRealWindow, staysTheHostsOwnThroughTheEditorAndTheUnload)
{
    const auto reserved = loadLibrary();
    ASSERT_GE (reserved, 0) << "loading the library did not open exactly one descriptor";
    ASSERT_NO_FATAL_FAILURE (loadPlugIn());

    const auto takeAt = [&] (HostTakesTheNumber when)
    {
        if (when == GetParam().when)
            takeTheNumber (reserved);
    };

    ASSERT_NO_FATAL_FAILURE (takeAt (HostTakesTheNumber::beforeTheEditorOpens));
    ASSERT_NO_FATAL_FAILURE (checkItIsTheHosts (reserved, "before the editor opened"));
    ASSERT_NO_FATAL_FAILURE (openEditor());
    ASSERT_NO_FATAL_FAILURE (takeAt (HostTakesTheNumber::whileTheEditorIsOpen));
    ASSERT_NO_FATAL_FAILURE (checkItIsTheHosts (reserved, "with the editor open"));
    ASSERT_NO_FATAL_FAILURE (useTheEditorWithDataWaiting (reserved));
    ASSERT_NO_FATAL_FAILURE (checkItIsTheHosts (reserved, "after the editor was used"));
    host->closeEditor();
    ASSERT_NO_FATAL_FAILURE (takeAt (HostTakesTheNumber::afterTheEditorClosed));
    ASSERT_NO_FATAL_FAILURE (checkItIsTheHosts (reserved, "after the editor closed"));
    unload();
    ASSERT_NO_FATAL_FAILURE (checkItIsTheHosts (reserved, "after the plug-in unloaded"));

    ASSERT_TRUE (taken);
    ::close (reserved);
}

// A socket is on the X connection's device only while the editor is open;
// the host's /dev/null would be a /dev/null placeholder, there whenever the
// editor is not.
INSTANTIATE_TEST_SUITE_P (HostedReservedDescriptor, ADescriptorOfTheHostsOnTheReservedNumberRealWindow,
                          ::testing::Values (TakenBy { HostsOwn::socket, HostTakesTheNumber::whileTheEditorIsOpen },
                                             TakenBy { HostsOwn::devNull, HostTakesTheNumber::beforeTheEditorOpens },
                                             TakenBy { HostsOwn::devNull, HostTakesTheNumber::afterTheEditorClosed }),
                          [] (const auto& info)
                          {
                              std::ostringstream name;
                              PrintTo (info.param, &name);
                              return name.str();
                          });

} // namespace

} // namespace hosted_reserved_descriptor_real_window_tests

#include "TestSupport.h"

#include "../tools/PluginProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <string>
#include <map>
#include <utility>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <linux/capability.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

// Declarations only: the functions are looked up in the loaded library.
#include <X11/Xlib.h>

namespace testing_support
{

bool runMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMilliseconds);

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        PluginProbe::runMessageLoopFor (10);
    }

    return true;
}

bool runPostedMessages()
{
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    return runMessagesUntil ([delivered] { return delivered->load(); });
}

bool runTimerTicks (int periodMilliseconds, int ticks)
{
    struct Counter : juce::Timer
    {
        void timerCallback() override { ++calls; }
        int calls = 0;
    };

    Counter counter;
    counter.startTimer (periodMilliseconds + 1);

    // And what those timers posted as they ran.
    return runMessagesUntil ([&] { return counter.calls >= ticks; }) && runPostedMessages();
}

juce::File scratchFolder()
{
    static const juce::File folder = []
    {
        auto f = juce::File (MORVIX_TEST_SCRATCH_ROOT).getChildFile ("run-" + juce::String ((int) ::getpid()));
        f.deleteRecursively();
        f.createDirectory();
        return f;
    }();
    return folder;
}

juce::File freshFolder (const juce::String& name)
{
    auto f = scratchFolder().getChildFile (name);
    f.deleteRecursively();
    f.createDirectory();
    return f;
}

namespace
{

// libX11, loaded by name as JUCE loads it, so that the tests link no X
// library. It stays loaded until the process ends: unloading it would take
// the installed error handler with it.
juce::DynamicLibrary& x11()
{
    static juce::DynamicLibrary library ("libX11.so.6");
    return library;
}

// Null when libX11 is not there.
template <typename Function>
Function* x11Function (const char* name)
{
    return reinterpret_cast<Function*> (x11().getFunction (name));
}

std::atomic<int> xErrorCount { 0 };

// Called by Xlib, under its lock of the display, on whichever thread read the
// error from the server.
int logXError (Display* display, XErrorEvent* event)
{
    ++xErrorCount;

    char text[128] = {};

    if (auto* getErrorText = x11Function<decltype (XGetErrorText)> ("XGetErrorText"))
        getErrorText (display, event->error_code, text, (int) sizeof (text));

    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::fprintf (stderr, "X error (logged, as a host would): %s, request %d.%d, resource 0x%lx%s%s%s\n",
                  text, (int) event->request_code, (int) event->minor_code, (unsigned long) event->resourceid,
                  test != nullptr ? " in " : "", test != nullptr ? test->test_suite_name() : "",
                  test != nullptr ? (std::string (".") + test->name()).c_str() : "");
    std::fflush (stderr);
    return 0;
}

} // namespace

bool prepareDisplayForWindows()
{
    const auto openDisplay = x11Function<decltype (XOpenDisplay)> ("XOpenDisplay");
    const auto internAtom = x11Function<decltype (XInternAtom)> ("XInternAtom");
    const auto closeDisplay = x11Function<decltype (XCloseDisplay)> ("XCloseDisplay");

    if (std::getenv ("DISPLAY") == nullptr || openDisplay == nullptr || internAtom == nullptr || closeDisplay == nullptr)
        return false;

    auto* display = openDisplay (nullptr);

    if (display == nullptr)
        return false;

    for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                        "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                        "_NET_WM_STATE_HIDDEN" })
        internAtom (display, name, 0);

    // Atoms live as long as the server: Xvfb runs with -noreset, so the last
    // client leaving does not take them away.
    closeDisplay (display);
    return true;
}

void logXErrors()
{
    if (auto* setErrorHandler = x11Function<decltype (XSetErrorHandler)> ("XSetErrorHandler"))
        setErrorHandler (logXError);
}

int xErrorsLogged()
{
    return xErrorCount.load();
}

double callWithWatchdog (const juce::String& what, int limitMilliseconds, const std::function<void()>& call)
{
    juce::WaitableEvent returned;

    std::thread watchdog ([&]
    {
        if (returned.wait (limitMilliseconds))
            return;

        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf (stderr, "[  FAILED  ] %s%s%s: %s did not return within %d ms (hung); ending the test process\n",
                      test != nullptr ? test->test_suite_name() : "", test != nullptr ? "." : "",
                      test != nullptr ? test->name() : "", what.toRawUTF8(), limitMilliseconds);
        std::fflush (stderr);
        std::_Exit (1);
    });

    // The watchdog is released however the call ends.
    const auto release = [&] { returned.signal(); watchdog.join(); };
    const auto start = juce::Time::getMillisecondCounterHiRes();

    try
    {
        call();
    }
    catch (...)
    {
        release();
        throw;
    }

    const auto took = juce::Time::getMillisecondCounterHiRes() - start;
    release();
    return took;
}

namespace
{
    std::map<std::string, ChildMain::Main>& childMains()
    {
        static std::map<std::string, ChildMain::Main> mains;
        return mains;
    }

    const char* const childFlag = "--morvix-child-main";
} // namespace

ChildMain::ChildMain (const char* name, Main main)
{
    childMains()[name] = std::move (main);
}

bool ChildMain::runIfAsked (int argc, char** argv, int& exitCode)
{
    if (argc < 3 || std::string (argv[1]) != childFlag)
        return false;

    const auto main = childMains().find (argv[2]);
    exitCode = main != childMains().end() ? main->second() : 2;
    return true;
}

ChildProgram::ChildProgram (const char* name)
{
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
    start ({ program, childFlag, name });
}

ChildProgram::ChildProgram (const std::vector<std::string>& commandLine)
{
    start (commandLine);
}

void ChildProgram::start (const std::vector<std::string>& commandLine)
{
    int toChild[2] = { -1, -1 }, fromChild[2] = { -1, -1 };

    if (::pipe2 (toChild, O_CLOEXEC) != 0)
        return;

    if (::pipe2 (fromChild, O_CLOEXEC) != 0)
    {
        ::close (toChild[0]);
        ::close (toChild[1]);
        return;
    }

    // Its own standard input and output; the rest of this process's
    // descriptors close at its exec.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init (&actions);
    ::posix_spawn_file_actions_adddup2 (&actions, toChild[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2 (&actions, fromChild[1], STDOUT_FILENO);

    std::vector<char*> arguments;

    for (const auto& argument : commandLine)
        arguments.push_back (const_cast<char*> (argument.c_str()));

    arguments.push_back (nullptr);
    pid_t started = -1;

    if (! commandLine.empty() && ::posix_spawn (&started, arguments.front(), &actions, nullptr, arguments.data(), environ) == 0)
        pid = started;

    ::posix_spawn_file_actions_destroy (&actions);
    ::close (toChild[0]);
    ::close (fromChild[1]);
    input = toChild[1];
    output = fromChild[0];

    // A write to a child that ended fails instead of ending this process.
    std::signal (SIGPIPE, SIG_IGN);
}

ChildProgram::~ChildProgram()
{
    finish();
}

void answer (const std::string& line)
{
    std::cout << line << std::endl;
}

std::string ask (ChildProgram& other, const std::string& command)
{
    if (! other.send (command))
        return "<not sent>";

    return other.readLine().value_or ("<no answer>");
}

bool ChildProgram::send (const std::string& line)
{
    const auto text = line + "\n";
    return input >= 0 && ::write (input, text.data(), text.size()) == (ssize_t) text.size();
}

std::optional<std::string> ChildProgram::readLine (int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;

    for (;;)
    {
        const auto lineEnd = buffered.find ('\n');

        if (lineEnd != std::string::npos)
        {
            auto line = buffered.substr (0, lineEnd);
            buffered.erase (0, lineEnd + 1);
            return line;
        }

        const auto left = end - juce::Time::getMillisecondCounterHiRes();

        if (output < 0 || left <= 0)
            return {};

        pollfd readable { output, POLLIN, 0 };

        if (::poll (&readable, 1, (int) left) <= 0)
            continue;

        char chunk[512];
        const auto count = ::read (output, chunk, sizeof (chunk));

        if (count < 0 && errno == EINTR)
            continue;

        // It closed its output (it ended).
        if (count <= 0)
        {
            ::close (std::exchange (output, -1));
            return {};
        }

        buffered.append (chunk, (size_t) count);
    }
}

int ChildProgram::finish()
{
    if (input >= 0)
        ::close (std::exchange (input, -1));

    if (pid <= 0)
        return -1;

    const auto end = juce::Time::getMillisecondCounterHiRes() + hangMilliseconds;
    int status = 0;

    while (::waitpid (pid, &status, WNOHANG) == 0)
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
            status = -1;
            break;
        }

        // Its answers, read so that it never waits on a full pipe.
        if (output < 0 || ! readLine (10).has_value())
            juce::Thread::sleep (1);
    }

    pid = -1;

    if (output >= 0)
        ::close (std::exchange (output, -1));

    if (status != -1 && WIFSIGNALED (status))
        signalled = WTERMSIG (status);

    return status != -1 && WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (f.getFileName());

    names.sort (false);
    return names;
}

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

bool setSparseLength (const juce::File& file, juce::int64 length)
{
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);

    if (fd < 0)
        return false;

    const auto ok = ::ftruncate (fd, (off_t) length) == 0;
    return ::close (fd) == 0 && ok;
}

std::string fileIdOf (const juce::File& file)
{
    struct stat status {};

    if (::stat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return {};

    return std::to_string (status.st_dev) + ":" + std::to_string (status.st_ino) + ":" + std::to_string (status.st_size);
}

FolderEvents::FolderEvents (const juce::File& folder, std::uint32_t mask)
    : descriptor (::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
{
    if (descriptor >= 0)
        watching = ::inotify_add_watch (descriptor, folder.getFullPathName().toRawUTF8(), mask) >= 0;
}

FolderEvents::~FolderEvents()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

std::vector<FolderEvents::Event> FolderEvents::take()
{
    std::vector<Event> events;
    alignas (inotify_event) char buffer[16384];

    for (;;)
    {
        const auto length = descriptor >= 0 ? ::read (descriptor, buffer, sizeof (buffer)) : -1;

        if (length <= 0)
            return events;

        for (const char* p = buffer; p < buffer + length;)
        {
            const auto* event = reinterpret_cast<const inotify_event*> (p);
            events.push_back ({ event->mask, event->len > 0 ? std::string (event->name) : std::string() });
            p += sizeof (inotify_event) + event->len;
        }
    }
}

ScopedFullDisk::ScopedFullDisk()
{
    previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit limit {};

    if (::getrlimit (RLIMIT_FSIZE, &limit) != 0)
        return;

    previousLimit = limit.rlim_cur;
    limit.rlim_cur = 10;
    inEffect = ::setrlimit (RLIMIT_FSIZE, &limit) == 0;
}

ScopedFullDisk::~ScopedFullDisk()
{
    rlimit limit {};

    if (inEffect && ::getrlimit (RLIMIT_FSIZE, &limit) == 0)
    {
        limit.rlim_cur = (rlim_t) previousLimit;
        ::setrlimit (RLIMIT_FSIZE, &limit);
    }

    std::signal (SIGXFSZ, previousHandler);
}

ScopedNoFreeDescriptor::ScopedNoFreeDescriptor()
{
    rlimit limit {};

    if (::getrlimit (RLIMIT_NOFILE, &limit) != 0)
        return;

    // The lowest free number: every one below it is taken.
    const auto lowestFree = ::open ("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (lowestFree < 0)
        return;

    ::close (lowestFree);
    previousLimit = limit.rlim_cur;
    limit.rlim_cur = (rlim_t) lowestFree;
    limited = ::setrlimit (RLIMIT_NOFILE, &limit) == 0;

    if (! limited)
        return;

    const auto probe = ::open ("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    inEffect = probe < 0 && errno == EMFILE;

    if (probe >= 0)
        ::close (probe);
}

ScopedNoFreeDescriptor::~ScopedNoFreeDescriptor()
{
    rlimit limit {};

    if (limited && ::getrlimit (RLIMIT_NOFILE, &limit) == 0)
    {
        limit.rlim_cur = (rlim_t) previousLimit;
        ::setrlimit (RLIMIT_NOFILE, &limit);
    }
}

namespace
{
    constexpr std::uint32_t permissionOverride = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

    // The raw calls, which act on the calling thread only (pid 0).
    bool readCapabilities (__user_cap_data_struct (&data)[2])
    {
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        return ::syscall (SYS_capget, &header, data) == 0;
    }

    bool writeCapabilities (__user_cap_data_struct (&data)[2])
    {
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        return ::syscall (SYS_capset, &header, data) == 0;
    }
} // namespace

ScopedOwnerPermissions::ScopedOwnerPermissions()
{
    __user_cap_data_struct data[2] {};

    if (! readCapabilities (data))
        return;

    previousEffective = data[0].effective;

    if ((previousEffective & permissionOverride) == 0)
    {
        inEffect = true;
        return;
    }

    data[0].effective &= ~permissionOverride;
    changed = inEffect = writeCapabilities (data);
}

ScopedOwnerPermissions::~ScopedOwnerPermissions()
{
    __user_cap_data_struct data[2] {};

    if (changed && readCapabilities (data))
    {
        data[0].effective = previousEffective;
        writeCapabilities (data);
    }
}

ScopedUnreadableFile::ScopedUnreadableFile (const juce::File& fileToBlock, Way way)
    : file (fileToBlock)
{
    const auto path = file.getFullPathName();

    if (way == Way::noPermission)
    {
        struct stat status {};

        if (::stat (path.toRawUTF8(), &status) != 0 || ::chmod (path.toRawUTF8(), 0) != 0)
            return;

        previousMode = status.st_mode & 07777;
        ownerPermissions = std::make_unique<ScopedOwnerPermissions>();
    }
    else
    {
        noFreeDescriptor = std::make_unique<ScopedNoFreeDescriptor>();
    }

    const auto probe = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    inEffect = probe < 0 && (errno == EACCES || errno == EMFILE);

    if (probe >= 0)
        ::close (probe);
}

ScopedUnreadableFile::~ScopedUnreadableFile()
{
    noFreeDescriptor.reset();

    if (ownerPermissions != nullptr)
    {
        ownerPermissions.reset();
        ::chmod (file.getFullPathName().toRawUTF8(), (mode_t) previousMode);
    }
}

juce::File corpusFolder()
{
    return juce::File (MORVIX_CORPUS_DIR);
}

juce::MemoryBlock bytesOf (const juce::MidiFile& file)
{
    juce::MemoryOutputStream out;
    file.writeTo (out, 1);
    return out.getMemoryBlock();
}

juce::MidiFile makeMidiFile (int ticksPerQuarterNote, std::initializer_list<juce::MidiMessageSequence> tracks)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarterNote);
    for (const auto& t : tracks)
        file.addTrack (t);
    return file;
}

juce::MidiFile parseMidi (const void* data, size_t size)
{
    juce::MidiFile file;
    juce::MemoryInputStream in (data, size, false);
    file.readFrom (in);
    return file;
}

} // namespace testing_support

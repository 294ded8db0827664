#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace testing_support
{

// A scratch folder of this test process. The test main points XDG_CACHE_HOME,
// XDG_CONFIG_HOME, XDG_DATA_HOME, HOME and TMPDIR below it before any test runs,
// so no test touches the real home or the shared /tmp.
juce::File scratchFolder();

// A fresh, empty sub-folder of the scratch folder.
juce::File freshFolder (const juce::String& name);

// Lets JUCE open real windows on an X server that runs no window manager (a
// bare Xvfb): JUCE's windows look up the window manager's atoms and fail with
// BadAtom where none exist, so they are created here. Does nothing without a
// display; true when a display is there.
bool prepareDisplayForWindows();

// Xlib's default error handler ends the process at the first X error, and
// JUCE installs one of its own only in stand-alone applications. A host keeps
// running: it installs a handler (GTK hosts do). This installs, for the whole
// process, one that logs each error and goes on; the test main calls it
// before any window opens. Does nothing when libX11 is not there.
void logXErrors();

// The number of X errors logged so far in this process, on any thread and
// any display connection (the plug-in's, the tests' own). X reports an error
// when the client that caused it next reads from the server, so a test
// counts after the connections involved have been read or closed.
int xErrorsLogged();

// The longest a test waits for what it asserts before it calls the wait a
// hang: far more than anything takes on a machine loaded with builds, so that
// only a fault reaches it. Tests wait for a condition, never for a time: a
// timer, a posted message, an X event or another thread comes late on a busy
// machine.
constexpr int hangMilliseconds = 20000;

// The message loop, run on the message thread (the test's main thread), as a
// host runs it (PluginProbe::runMessageLoopFor runs it for a while).
//
// Runs it until the condition holds or the time is up; true when it holds.
bool runMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds = hangMilliseconds);

// Runs it until every message posted before this call has been delivered (a
// message posted now arrives after them, and JUCE delivers the queue to its
// end, with what those post meanwhile, in one go): what a test asserts does
// not happen in answer to a message already on its way has then had its
// chance. JUCE reads its X connection in the same pass as its messages, so
// the X events the server had sent this process's windows by then (an XTest
// event the server confirmed) have been handled too. False only on a hang.
bool runPostedMessages();

// Runs it until every timer of this process that runs now with a period of at
// most periodMilliseconds has called back that many more times (JUCE calls its
// timers in the order they fall due, and a timer of a longer period started
// now falls due after them), and the messages they posted have been
// delivered: for "a poll left it alone". Delivers every message posted before
// the call too. False only on a hang.
bool runTimerTicks (int periodMilliseconds, int ticks = 1);

// Runs a call that might never return (a deadlock between threads): when it
// has not returned within the limit, reports which call hung, in which test,
// and ends the process with a failure, since a hung call cannot be
// cancelled and would hang the whole run. Otherwise returns how long the
// call took, in milliseconds.
double callWithWatchdog (const juce::String& what, int limitMilliseconds, const std::function<void()>& call);

// A part of a test that must run in a process of its own (another plug-in
// host saving the same settings file): the test program runs itself again
// with the name of a child main that a test file registered, and the test
// main runs that main instead of the tests. The child inherits the
// environment, so it uses its parent's scratch folders, and talks with its
// parent in lines: it reads commands from its standard input and writes
// answers to its standard output.
class ChildMain
{
public:
    using Main = std::function<int()>;

    // Registers a child main under a name (a static object of a test file).
    ChildMain (const char* name, Main main);

    // For the test main, before anything else: when the arguments name a
    // child main, runs it and gives its exit code in `exitCode`, and is true.
    static bool runIfAsked (int argc, char** argv, int& exitCode);
};

// A child main of this test program, or another program, started as a
// process of its own.
class ChildProgram
{
public:
    explicit ChildProgram (const char* name);

    // Another program: its path, then its arguments.
    explicit ChildProgram (const std::vector<std::string>& commandLine);

    // Closes its input and waits for it to end (finish()).
    ~ChildProgram();

    ChildProgram (const ChildProgram&) = delete;
    ChildProgram& operator= (const ChildProgram&) = delete;

    // False when it could not be started.
    bool isRunning() const noexcept { return pid > 0; }

    // Sends one line to its input; false when it is gone.
    bool send (const std::string& line);

    // The next line it writes (without the line break), waiting at most
    // `timeoutMilliseconds`; none when it ended, or wrote nothing that long.
    std::optional<std::string> readLine (int timeoutMilliseconds = hangMilliseconds);

    // Closes its input, which ends the child's command loop, and waits for
    // it to end: its exit code, or -1 when it did not end within the hang
    // ceiling (it is then ended by its id) or was ended by a signal.
    int finish();

    // Once it ended: the signal that ended it (a crash), or 0.
    int endingSignal() const noexcept { return signalled; }

private:
    void start (const std::vector<std::string>& commandLine);

    int pid = -1;
    int signalled = 0;
    int input = -1;
    int output = -1;
    std::string buffered;
};

// In a child main: one answer line to the test that started it, flushed.
void answer (const std::string& line);

// Sends a command line to the child and waits for its answer line: "<not
// sent>" when the child is gone, "<no answer>" when none came.
std::string ask (ChildProgram& other, const std::string& command);

// The names of a folder's entries (hidden ones included), sorted.
juce::StringArray namesIn (const juce::File& folder);

// All of a file's bytes; none when it cannot be read.
juce::MemoryBlock contentOf (const juce::File& file);

// Gives a file (made when missing) that length: what it grows by is a hole,
// read as zeros and taking no disk, so a test can put a file of any size in
// its scratch folder. False when it could not.
bool setSparseLength (const juce::File& file, juce::int64 length);

// The device, inode and size of the file a path leads to, to tell that a
// file was kept (renamed or left alone) without reading it; empty when
// nothing is there.
std::string fileIdOf (const juce::File& file);

// What the kernel reports about the entries of one folder (inotify), in the
// order it happens: a test sees every step of a write, also the ones no
// later look at the folder would show.
class FolderEvents
{
public:
    struct Event
    {
        std::uint32_t mask;    // the inotify event bits
        std::string name;      // empty for the folder itself
    };

    // Watches the folder for the events in `mask` (IN_CREATE, IN_OPEN, ...).
    FolderEvents (const juce::File& folder, std::uint32_t mask);
    ~FolderEvents();

    FolderEvents (const FolderEvents&) = delete;
    FolderEvents& operator= (const FolderEvents&) = delete;

    // False when the folder could not be watched.
    bool isWatching() const noexcept { return watching; }

    // Everything reported since the last call, in order.
    std::vector<Event> take();

private:
    int descriptor = -1;
    bool watching = false;
};

// While it lives, no file of this process may grow past a few bytes, as on a
// full disk: writes fail part way (the size-limit signal is ignored, so the
// write reports the failure instead). Binds the superuser too.
class ScopedFullDisk
{
public:
    ScopedFullDisk();
    ~ScopedFullDisk();

    ScopedFullDisk (const ScopedFullDisk&) = delete;
    ScopedFullDisk& operator= (const ScopedFullDisk&) = delete;

    // False when the limit could not be set.
    bool isInEffect() const noexcept { return inEffect; }

private:
    void (*previousHandler) (int) = nullptr;
    unsigned long long previousLimit = 0;
    bool inEffect = false;
};

// While it lives, this process can open no more files, as a host that ran
// out of descriptors: every number below the limit is taken, so an open
// fails with EMFILE. Binds the superuser too. The limit is the process's: a
// test keeps other threads from opening files meanwhile (the tests' own
// threads do not; JUCE's idle ones open none).
class ScopedNoFreeDescriptor
{
public:
    ScopedNoFreeDescriptor();
    ~ScopedNoFreeDescriptor();

    ScopedNoFreeDescriptor (const ScopedNoFreeDescriptor&) = delete;
    ScopedNoFreeDescriptor& operator= (const ScopedNoFreeDescriptor&) = delete;

    // False when the limit could not be set, or an open still succeeded.
    bool isInEffect() const noexcept { return inEffect; }

private:
    unsigned long long previousLimit = 0;
    bool limited = false;
    bool inEffect = false;
};

// While it lives, this thread's file access follows the permission bits as
// their owner's does: the superuser's override of them (CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH) is off in this thread's effective capabilities. The
// tests run as root in CI, where a file made unreadable with chmod would be
// read anyway; files the test makes are root's, so the test stays their
// owner and can write beside them. Capabilities belong to each thread: no
// other thread of the process is affected. For a user without the override
// it changes nothing, and the permission bits apply as they are.
class ScopedOwnerPermissions
{
public:
    ScopedOwnerPermissions();
    ~ScopedOwnerPermissions();

    ScopedOwnerPermissions (const ScopedOwnerPermissions&) = delete;
    ScopedOwnerPermissions& operator= (const ScopedOwnerPermissions&) = delete;

    // False when the override could not be switched off.
    bool isInEffect() const noexcept { return inEffect; }

private:
    std::uint32_t previousEffective = 0;
    bool changed = false;
    bool inEffect = false;
};

// While it lives, a file that is there cannot be read in one of the ways a
// plug-in meets: its permissions (chmod 000, the test reading as the file's
// owner) or no descriptor free in the process. Afterwards it is readable as
// before (its permission bits come back, also on a file that replaced it
// meanwhile). Writing beside it still works without permission; with no
// descriptor free, nothing can be written either.
class ScopedUnreadableFile
{
public:
    enum class Way { noPermission, noFreeDescriptor };

    ScopedUnreadableFile (const juce::File& file, Way way);
    ~ScopedUnreadableFile();

    ScopedUnreadableFile (const ScopedUnreadableFile&) = delete;
    ScopedUnreadableFile& operator= (const ScopedUnreadableFile&) = delete;

    // False unless an open of the file for reading now fails.
    bool isInEffect() const noexcept { return inEffect; }

private:
    const juce::File file;
    unsigned int previousMode = 0644;
    std::unique_ptr<ScopedOwnerPermissions> ownerPermissions;
    std::unique_ptr<ScopedNoFreeDescriptor> noFreeDescriptor;
    bool inEffect = false;
};

inline void PrintTo (ScopedUnreadableFile::Way way, std::ostream* os)
{
    *os << (way == ScopedUnreadableFile::Way::noPermission ? "no permission" : "no descriptor free");
}

// The shared corpus of real MIDI files, read in place.
juce::File corpusFolder();

// The bytes of a MIDI file as JUCE writes it (format 1).
juce::MemoryBlock bytesOf (const juce::MidiFile& file);

// Builds a format-1 file at the given ticks per quarter note with one track per sequence.
juce::MidiFile makeMidiFile (int ticksPerQuarterNote, std::initializer_list<juce::MidiMessageSequence> tracks);

// Parses bytes the way the product does (juce::MidiFile::readFrom with matched note-offs).
juce::MidiFile parseMidi (const void* data, size_t size);

// One MIDI event a processor sent, at an absolute sample position of a run.
struct Event
{
    juce::int64 sample;
    int status;
    int data1;
    int data2;

    int type() const { return status & 0xf0; }
    bool isNoteOn() const { return type() == 0x90 && data2 > 0; }
    bool isNoteOff() const { return type() == 0x80 || (type() == 0x90 && data2 == 0); }

    auto tied() const { return std::tie (sample, status, data1, data2); }
    bool operator== (const Event& o) const { return tied() == o.tied(); }
    bool operator< (const Event& o) const { return tied() < o.tied(); }
};

inline std::ostream& operator<< (std::ostream& os, const Event& e)
{
    return os << std::hex << "0x" << e.status << std::dec << " " << e.data1 << " " << e.data2 << " @" << e.sample;
}

// A receiver that counts note-ons per channel and note, as many synthesisers
// and note trackers do: it hears a stream only as intended when every note-on
// finds its note silent and every note-off finds it sounding.
struct NoteAlternation
{
    // False for an event that breaks the alternation of its channel and note.
    bool play (const Event& e)
    {
        const auto pair = std::make_pair (e.status & 0x0f, e.data1);

        if (e.isNoteOn())
            return sounding.insert (pair).second;

        if (e.isNoteOff())
            return sounding.erase (pair) > 0;

        return true;
    }

    std::set<std::pair<int, int>> sounding;
};

// Events on channel 1.
inline Event on (juce::int64 sample, int note, int velocity = 100) { return { sample, 0x90, note, velocity }; }
inline Event off (juce::int64 sample, int note) { return { sample, 0x80, note, 0 }; }
inline Event controlChange (juce::int64 sample, int controller, int value) { return { sample, 0xb0, controller, value }; }

} // namespace testing_support

namespace juce
{
// Readable failures for lists of paths; GoogleTest finds it by argument-
// dependent lookup, so it lives in JUCE's namespace.
inline void PrintTo (const StringArray& paths, std::ostream* out)
{
    *out << "[" << paths.joinIntoString (" | ") << "]";
}
} // namespace juce

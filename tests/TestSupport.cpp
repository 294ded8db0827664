#include "TestSupport.h"

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

namespace testing_support
{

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

bool prepareDisplayForWindows()
{
    // Loaded by name, as JUCE loads it, so that the tests link no X library.
    juce::DynamicLibrary x11;

    if (std::getenv ("DISPLAY") == nullptr || ! x11.open ("libX11.so.6"))
        return false;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using CloseDisplay = int (*) (void*);

    auto openDisplay = reinterpret_cast<OpenDisplay> (x11.getFunction ("XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (x11.getFunction ("XInternAtom"));
    auto closeDisplay = reinterpret_cast<CloseDisplay> (x11.getFunction ("XCloseDisplay"));

    if (openDisplay == nullptr || internAtom == nullptr || closeDisplay == nullptr)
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

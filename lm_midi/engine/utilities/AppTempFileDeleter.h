#pragma once

#include <juce_core/juce_core.h>

#include <functional>

#include "FileLock.h"

namespace lm
{

// Keeps the deliverable's temporary folder (capture takes, slice files, every
// temporary MIDI file) and deletes it with everything in it when the last
// plug-in instance that uses it goes, in this process or any other.
//
// Only ever reached through juce::SharedResourcePointer<AppTempFileDeleter>:
// every recorder and settings object of the deliverable holds one, so there
// is one a process while any instance there lives. Each holds a shared
// FileLock on a lock file beside the folder (not in it: the folder goes) for
// its whole life, so the lock is shared by every process that uses the
// folder (a host that runs each plug-in in its own process, two hosts). The
// last one of a process deletes the folder only when it can make its lock
// the exclusive one at once, that is when no other process holds it, and
// keeps it exclusive while it deletes: one starting meanwhile waits for the
// deletion to end before it makes the folder anew. A crash leaves no lock
// behind (the kernel releases it), so a folder a crashed process used goes
// with the last instance of the others.
//
// Where no lock can be had (no lock file can be made beside the folder, a
// link or something else that is no file stands at its place, or another
// kept the lock exclusive for the whole wait), this one cannot tell whether
// another process uses the folder, and leaves it: the next instance that
// holds the lock and goes last deletes it.
//
// It deletes the product's own folder only, never the system's temporary
// folder that other programs share. Message thread: built and released with
// the plug-in instances, never on the audio thread.
class AppTempFileDeleter
{
public:
    // How long one starting waits while another process deletes the folder:
    // a deletion of a folder of small MIDI files takes milliseconds, and two
    // seconds cover a slow disk many times over while still bounding the
    // start of a plug-in instance when something else keeps the lock.
    static constexpr int waitMilliseconds = 2000;

    AppTempFileDeleter();
    ~AppTempFileDeleter();

    // The lock file for a temporary folder (beside it, its name with ".lock"
    // appended).
    static juce::File lockFileFor (const juce::File& folder);

    // Tests only: called once when one starting finds the lock held
    // exclusive (another deletes the folder), and when the last holder holds
    // it exclusive just before it deletes the folder, so that a test can let
    // another process start at that moment. Null otherwise.
    static std::function<void()> onWaiting;
    static std::function<void()> beforeDeleting;

private:
    // Taken before the folder is made, so that a deletion by another
    // process is over first.
    FileLock lock;

    // The folder as it was when the first holder joined: the one whose files
    // this guard keeps alive, even if the folder settings change later.
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (AppTempFileDeleter)
};

} // namespace lm

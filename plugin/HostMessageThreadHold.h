#pragma once

#include <memory>

// Keeps the host's thread the plug-in's message thread, in JUCE's Linux VST 2
// wrapper, from the moment an editor goes in effClose until the processor
// holding this is gone.
//
// While any editor of the library is open, the wrapper has the host's thread
// run the plug-in's messages (every open editor's window holds JUCE's
// host-driven event loop) and stops JUCE's own message thread; the last
// holder to go starts that thread again. effEditClose holds the loop itself
// around deleting the editor's window. effClose does not: a host closing the
// plug-in with its editor open has the window's own hold end while the rest
// of the window is still being taken down on the host's thread, and JUCE's
// message thread, started right then, runs the window's repaint timer
// against it (a host crashed in one close of a few).
//
// With this hold the window goes, and the processor after it, on the host's
// thread as the message thread, as after effEditClose; JUCE's message thread
// starts once the processor is gone, and the wrapper's close goes on as it
// does when the editor was closed first.
//
// Linux and BSD in the VST 2 build only; elsewhere it holds nothing.
// Message thread only.
class HostMessageThreadHold
{
public:
    HostMessageThreadHold();

    // Lets go of the hold, if taken: JUCE's message thread starts again when
    // no editor's window holds the loop either.
    ~HostMessageThreadHold();

    HostMessageThreadHold (const HostMessageThreadHold&) = delete;
    HostMessageThreadHold& operator= (const HostMessageThreadHold&) = delete;

    // For an editor of the VST 2 wrapper, as it is deleted (its window still
    // holds the loop then): holds the loop when nothing but that window
    // does, which is so in effClose and in no close of the editor alone
    // (nor while another editor of the library is open).
    void holdAsTheEditorGoes();

    bool isHolding() const noexcept { return loop != nullptr; }

private:
    struct Loop;
    std::unique_ptr<Loop> loop;
};

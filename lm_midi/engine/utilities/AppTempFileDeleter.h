#pragma once

#include <juce_core/juce_core.h>

namespace lm
{

// Keeps the deliverable's temporary folder (capture takes, slice files, every
// temporary MIDI file) and deletes it with everything in it when it goes.
//
// Only ever reached through juce::SharedResourcePointer<AppTempFileDeleter>:
// every recorder and settings object of the deliverable holds one, so the
// folder goes with the last plug-in instance and never under a living one.
//
// It deletes the product's own folder only, never the system's temporary
// folder that other programs share.
class AppTempFileDeleter
{
public:
    AppTempFileDeleter();
    ~AppTempFileDeleter();

private:
    // The folder as it was when the first holder joined: the one whose files
    // this guard keeps alive, even if the folder settings change later.
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (AppTempFileDeleter)
};

} // namespace lm

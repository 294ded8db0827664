#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace lm
{

// What the editor hands to the desktop outside its own window: an entry shown
// in the system's file manager, and files dragged out to another application.
// Both go through these hooks, which tests replace, so that no file manager
// opens and no drag leaves a test. Message thread only.
class DesktopHooks
{
public:
    // Shows the file in the system's file manager; by default the framework's
    // revealToUser.
    static std::function<void (const juce::File&)> revealFile;

    // Asked when a drag that carries files leaves the plug-in's window: true
    // lets the framework's external drag hand them to the application under
    // the mouse. By default true.
    static std::function<bool (const juce::StringArray& files, bool canMoveFiles)> dragFilesOut;

    // For a container's shouldDropFilesWhenDraggedExternally: passes the list
    // it filled through dragFilesOut, and empties it when the hook took the
    // files itself (so the framework drags nothing out).
    static void offerExternalDrop (juce::StringArray& files, bool canMoveFiles);
};

} // namespace lm

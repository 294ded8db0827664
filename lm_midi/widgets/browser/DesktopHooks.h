#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace lm
{

// What the editor hands to, or asks of, the desktop outside its own window: an
// entry shown in the system's file manager, files dragged out to another
// application, and whether the host is the application in front. These go
// through hooks that tests replace, so that no file manager opens and no drag
// leaves a test. Message thread only.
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

    // Whether the application holding the asking component's window is the
    // one the user works in (or the process runs in an app-extension sandbox,
    // where that cannot be known): the file browser rescans its folder when
    // the host comes back. By default asked of the window system
    // (HostWindowLink): the framework's own answer flips whenever the input
    // focus moves between the host's window and the plug-in's.
    static std::function<bool (juce::Component& asking)> isHostActive;

    // For a container's shouldDropFilesWhenDraggedExternally: passes the list
    // it filled through dragFilesOut, and empties it when the hook took the
    // files itself (so the framework drags nothing out).
    static void offerExternalDrop (juce::StringArray& files, bool canMoveFiles);
};

} // namespace lm

// A translation unit of its own: JUCE's wrapper's message thread is declared
// only with the X11 headers, whose names (None, Status, ...) clash with the
// module's.
#if (defined (__linux__) || defined (__FreeBSD__)) && JucePlugin_Build_VST
 #define MORVIX_HOLDS_THE_HOSTS_MESSAGE_THREAD 1
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#else
 #define MORVIX_HOLDS_THE_HOSTS_MESSAGE_THREAD 0
#endif

#include "HostMessageThreadHold.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if MORVIX_HOLDS_THE_HOSTS_MESSAGE_THREAD
 #include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

static_assert (JUCE_VERSION == 0x070005,
               "Review for this JUCE version: the VST 2 wrapper's EditorCompWrapper holds a SharedResourcePointer"
               "<HostDrivenEventLoop> as a member, destroyed after its body deleted the editor and before its "
               "Component base takes the window down; handleCloseEditor and handleOpenEditor hold one more around "
               "deleteEditor, handleClose does not; the last holder's destructor starts JUCE's MessageThread");

struct HostMessageThreadHold::Loop
{
    juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
};
#else
struct HostMessageThreadHold::Loop
{
};
#endif

HostMessageThreadHold::HostMessageThreadHold() = default;

HostMessageThreadHold::~HostMessageThreadHold() = default;

void HostMessageThreadHold::holdAsTheEditorGoes()
{
   #if MORVIX_HOLDS_THE_HOSTS_MESSAGE_THREAD
    if (loop != nullptr)
        return;

    // The editor's window holds the loop until after the editor is gone, so
    // this takes one more hold, never a loop of its own. Two holds then are
    // the window's and this one: the wrapper deletes the window holding none
    // itself, and no other window is open.
    auto candidate = std::make_unique<Loop>();

    if (candidate->loop.getReferenceCount() == 2)
        loop = std::move (candidate);
   #endif
}

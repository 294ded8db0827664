#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "../../tools/PluginProbe.h"
#include "GuiTestSupport.h"
#include "XPointer.h"
#include "XlibHostWindow.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace gui_support
{

// The built VST 2 plug-in's editor in a host window written with Xlib alone
// (XlibHostWindow), driven as Ardour's Linux VST support drives one: a host
// GUI thread of its own calls the plug-in's dispatcher directly (effEditGetRect,
// effEditOpen with the window's id, effEditIdle every 30 ms or at the pace the
// host's habits give, effEditClose)
// and reads its window's events between the idle calls. While the editor is
// open the plug-in's JUCE takes that thread for its message thread, so the
// plug-in's timers, messages and X events run inside those idle calls.
//
// The plug-in is loaded through JUCE's VST 2 host classes (PluginProbe) on the
// thread that creates this object, and destroyed on it. The test drives the
// real pointer and keyboard (XPointer) and posts work to the host thread.
// Calls that might hang run under a watchdog (callWithWatchdog) that ends the
// process with a report instead of hanging the run.
//
// Several plug-ins of one host process share one host GUI thread, which
// serves all their windows in turn, as a host's GUI thread does.
//
// Coordinates in the editor are relative to its top-left corner; those in
// the host's window to the top-left corner of its strip, above the editor.
class XlibEditorHost
{
public:
    // Loads the plug-in and starts the host thread; the editor is not open.
    // The host's window will have its top-left corner there on the screen,
    // and a strip of its own of that height above the editor; it has the
    // habits asked for.
    explicit XlibEditorHost (juce::Point<int> topLeftOnScreen = { 40, 40 }, int stripHeight = 32,
                             XlibHostWindow::Habits habits = {});

    // Another instance of the plug-in in the same host process: its window is
    // served by the same host GUI thread as the other's.
    XlibEditorHost (XlibEditorHost& sameProcessAs, juce::Point<int> topLeftOnScreen, int stripHeight = 32,
                    XlibHostWindow::Habits habits = {});

    // Closes whatever is still open as a careful host does (editor, then its
    // window), stops the host thread, then destroys the plug-in on this thread.
    ~XlibEditorHost();

    XlibEditorHost (const XlibEditorHost&) = delete;
    XlibEditorHost& operator= (const XlibEditorHost&) = delete;

    bool isLoaded() const noexcept { return loaded.instance != nullptr; }
    const juce::String& loadError() const noexcept { return loaded.error; }
    juce::AudioPluginInstance& plugin() { return *loaded.instance; }

    //==============================================================================
    // The editor, on the host thread.

    // Asks the editor's size (effEditGetRect), opens a host window of that
    // size, opens the editor in it (effEditOpen) and starts the idle calls.
    // False when the plug-in gave no size or the window could not open.
    bool openEditor();

    // Stops the idle calls, then closes the editor (effEditClose), as a host
    // closing the plug-in's window does, under a watchdog that only a hang
    // reaches. Returns how long effEditClose took.
    double closeEditor();

    bool isEditorOpen() const noexcept { return editorOpen; }

    // The size effEditGetRect gave, at its place on the screen.
    juce::Rectangle<int> editorArea() const noexcept { return area; }

    // The host's whole window on the screen, strip and editor.
    juce::Rectangle<int> windowArea() const noexcept { return area.withTop (topLeft.y); }

    // Turns the periodic effEditIdle calls on or off (a host that stops
    // serving a window it is about to close).
    void setIdling (bool shouldIdle);

    // Waits until the host thread has made this many more idle calls, each
    // followed by a read of its window's events; returns at once when the
    // idle calls are off.
    void waitForIdles (int count = 5);

    // Waits, idle call by idle call, until the condition holds; false when it
    // still does not after the time given, hangMilliseconds (GuiTestSupport.h)
    // unless told otherwise. On a loaded machine the X server draws late: the
    // test waits for what it asserts.
    bool idleUntil (const std::function<bool()>& condition, int timeoutMilliseconds = hangMilliseconds);

    // Runs a call on the host thread and waits for it, under a watchdog.
    void onHostThread (const juce::String& what, std::function<void()> call, int limitMilliseconds = hangMilliseconds);

    //==============================================================================
    // The host's window, on the host thread.

    void hideWindow();
    void showWindow();

    // Moves the host's window (the editor moves inside it) so that its
    // top-left corner lies there on the screen.
    void moveWindow (juce::Point<int> newTopLeftOnScreen);

    // Destroys the host's window, whatever is still inside it.
    void destroyWindow();

    // Every key event the host's window received, in order.
    std::vector<XlibHostWindow::Key> windowKeys() const;

    // Presses of one key the host's window received (synthetic ones too).
    int windowKeyPresses (unsigned long keySym) const;

    bool windowHasInputFocus();

    // Child windows in the host's window (the editor's, while it is open).
    int windowChildren();

    // The size of the editor's X window inside the host's; empty when none.
    juce::Rectangle<int> editorWindowSize();

    // Runs a call with the host's window on the host thread (once the editor
    // has opened it), and waits for it.
    void withWindow (const juce::String& what, std::function<void (XlibHostWindow&)> call);

    //==============================================================================
    // The real pointer and keyboard. Each waits for a few idle calls after it,
    // so that the plug-in has read what it did.
    //
    // A click ends with the pointer moving a pixel and back, as a hand does.
    // JUCE reads its X connection only when the connection's socket has data,
    // and an X round trip made outside that (a query from an asynchronous
    // update) moves the events that have arrived into Xlib's queue: a
    // button's release can then wait there until the next event comes. A
    // user's pointer always brings one; the XTEST pointer would not.

    juce::Point<int> onScreen (juce::Point<int> inEditor) const noexcept { return area.getPosition() + inEditor; }

    // Moves the pointer there, as a hand does before it clicks.
    void moveTo (juce::Point<int> inEditor);

    void click (juce::Point<int> inEditor);

    // A click as a hand makes it: the button held down for a few idle calls
    // (about a tenth of a second) before it is released.
    void slowClick (juce::Point<int> inEditor);

    void rightClick (juce::Point<int> inEditor);
    void key (unsigned long keySym);
    void keyWith (unsigned long modifierKeySym, unsigned long keySym);
    void type (const juce::String& text);

    // Clicks in the editor, then waits until an area of it (in the editor's
    // coordinates) looks different on the screen: for a click that opens or
    // shows something. False when nothing changed.
    bool clickAndWaitForChange (juce::Point<int> inEditor, juce::Rectangle<int> watched);

    // A click on the host's own strip, above the editor (the host's window
    // then takes the keyboard).
    void clickHostStrip (juce::Point<int> inStrip = { 10, 10 });

    // The editor's area as the screen shows it.
    juce::Image grab() const;

    //==============================================================================
    // The plug-in, on the calling thread.

    // A value the plug-in keeps in its state chunk (the combined source's
    // attributes and those of its children), read under a watchdog; -1 when
    // absent.
    double storedValue (const juce::String& attribute, int limitMilliseconds = hangMilliseconds);

    // Releases and destroys the plug-in instance on this thread (JUCE's
    // instance destructor sends effClose) under a watchdog that only a hang
    // reaches, after stopping the host thread's idle calls. Returns how long
    // it took.
    double destroyPlugin (int limitMilliseconds = hangMilliseconds);

private:
    class GuiThread;

    // A press and release of one button (1 left, 3 right) at a point.
    void press (juce::Point<int> inEditor, unsigned int button);

    // On the host thread: one idle call and a read of the window's events, or
    // only the read while the idle calls are off.
    void serve();

    PluginProbe::Loaded loaded;
    juce::Point<int> topLeft;
    int strip = 0;
    XlibHostWindow::Habits habits;
    juce::Rectangle<int> area;
    XPointer pointer;

    // Made and used on the host thread; other threads read only its keys.
    std::unique_ptr<XlibHostWindow> window;

    std::atomic<bool> idling { false };
    bool editorOpen = false;           // set on the host thread, inside a posted call
    std::shared_ptr<GuiThread> thread;
};

} // namespace gui_support

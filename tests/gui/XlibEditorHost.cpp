/*
 * Hosts the VST plug-in's editor in a plain Xlib window, as a host would. One GuiThread, shared by
 * every host of the process, makes all window and editor calls. It runs posted calls one at a time
 * and, between them, serves each registered host: effEditIdle while idling with the editor open,
 * then the window's events, pausing up to the idle interval between passes. Test-side methods post
 * work through onHostThread and block until it has run, under a watchdog. Pointer and keyboard
 * input goes through the real X pointer and is followed by waitForIdles, so the editor has reacted
 * before the call returns.
 */
#include "XlibEditorHost.h"

#include "StoredChunk.h"

#include "GuiTestSupport.h"
#include "TestSupport.h"

#include "platform/vst2/VstInterface.h"

#include <algorithm>

namespace gui_support
{

namespace
{
    // The plug-in's own AEffect, under JUCE's host classes.
    AEffect* effectOf (juce::AudioPluginInstance& plugin)
    {
        // Only visitVSTClient sets the pointer, so for an instance that is not a VST client the
        // result stays null.
        struct Visitor : juce::ExtensionsVisitor
        {
            void visitVSTClient (const VSTClient& client) override { effect = static_cast<AEffect*> (client.getAEffectPtr()); }
            AEffect* effect = nullptr;
        };

        Visitor visitor;
        plugin.getExtensions (visitor);
        return visitor.effect;
    }

    t_fstPtrInt call (AEffect* effect, int opcode, void* ptr = nullptr)
    {
        // The index, value and opt arguments are always zero here; ptr is the only payload.
        return effect->dispatcher (effect, opcode, 0, 0, ptr, 0.0f);
    }
}

// The host's GUI thread: runs the calls posted to it one at a time, and in
// between serves every window of the process in turn, every 30 ms.
class XlibEditorHost::GuiThread
{
public:
    // thread is the last member declared, so the mutex, flags and host list are all built before
    // run() starts on it.
    explicit GuiThread (int idleIntervalMillisecondsToUse)
        : idleInterval (idleIntervalMillisecondsToUse),
          thread ([this] { run(); })
    {
    }

    // stopping is set under the lock so that run()'s wait predicate sees it. join then waits for
    // any posted call or serving pass under way to finish.
    ~GuiThread()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            stopping = true;
        }

        changed.notify_all();
        thread.join();
    }

    // Runs a call on the thread and waits for it, under a watchdog.
    void post (const juce::String& what, std::function<void()> work, int limitMilliseconds)
    {
        // There is a single task slot, so posts from several test threads are serialised here;
        // without this, a second post could overwrite a task that has not yet run.
        const std::lock_guard<std::mutex> oneAtATime (callers);

        testing_support::callWithWatchdog (what + " (on the host's GUI thread)", limitMilliseconds, [&]
        {
            std::unique_lock<std::mutex> guard (lock);
            task = std::move (work);
            taskDone = false;
            changed.notify_all();
            // Sleeps until run() has executed this task and set taskDone; work is reached by
            // reference, which holds because this call blocks until then.
            changed.wait (guard, [this] { return taskDone; });
        });
    }

    // Called on the thread (inside a posted call).
    void add (XlibEditorHost& host)    { hosts.push_back (&host); }
    void remove (XlibEditorHost& host) { hosts.erase (std::remove (hosts.begin(), hosts.end(), &host), hosts.end()); }

    // Waits until the thread has served the windows that many more times
    // with the host's idle calls on; returns at once when they are off.
    void waitForIdles (const XlibEditorHost& host, int count)
    {
        // The watchdog limit grows by one second for each requested pass, on top of
        // hangMilliseconds.
        testing_support::callWithWatchdog ("waiting for idle calls", hangMilliseconds + count * 1000, [&]
        {
            std::unique_lock<std::mutex> guard (lock);
            // The target is relative to the current count, so count 2 waits for two more passes in
            // which some host was idling. The wait ends early once this host's idling is off.
            const auto target = idleCalls + count;
            changed.wait (guard, [&] { return ! host.idling || idleCalls >= target; });
        });
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> guard (lock);

        while (! stopping)
        {
            // A posted call takes priority over serving the windows.
            if (task != nullptr)
            {
                auto posted = std::move (task);
                // After a move the function's state is unspecified, so it is cleared explicitly to
                // stop the next pass from running it again.
                task = nullptr;
                guard.unlock();
                posted();
                guard.lock();
                taskDone = true;
                changed.notify_all();
                continue;
            }

            // The list changes only inside posted calls, on this thread.
            guard.unlock();
            // A pass counts towards idleCalls only if at least one host had its idle calls on.
            bool anyIdled = false;

            for (auto* host : hosts)
            {
                anyIdled = anyIdled || host->idling;
                host->serve();
            }

            guard.lock();

            if (anyIdled)
            {
                ++idleCalls;
                changed.notify_all();
            }

            // Waits out the interval unless a task or stop arrives. The predicate is checked
            // before sleeping, so a task posted while the lock was released during serving is not
            // missed.
            changed.wait_for (guard, std::chrono::milliseconds (idleInterval),
                              [this] { return stopping || task != nullptr; });
        }
    }

    std::vector<XlibEditorHost*> hosts;
    const int idleInterval;

    std::mutex lock;
    std::condition_variable changed;
    std::function<void()> task;        // the posted call, until it has run
    bool taskDone = false;
    bool stopping = false;
    // Passes in which some host was idling; waitForIdles waits on this count.
    long long idleCalls = 0;

    std::mutex callers;                // one posted call at a time
    std::thread thread;
};

// The plug-in is loaded at 48 kHz with 256-sample blocks. Registration is posted, so the host list
// only ever changes on the GUI thread.
XlibEditorHost::XlibEditorHost (juce::Point<int> topLeftOnScreen, int stripHeight, XlibHostWindow::Habits habitsToUse)
    : loaded (PluginProbe::loadVst (juce::File (MORVIX_VST_PLUGIN_PATH), 48000.0, 256)),
      topLeft (topLeftOnScreen),
      strip (stripHeight),
      habits (habitsToUse),
      thread (std::make_shared<GuiThread> (habitsToUse.idleIntervalMilliseconds))
{
    onHostThread ("registering the plug-in's window", [this] { thread->add (*this); });
}

// Shares the other host's GuiThread, so both editors are served in turn by one thread within one
// process.
XlibEditorHost::XlibEditorHost (XlibEditorHost& sameProcessAs, juce::Point<int> topLeftOnScreen, int stripHeight,
                                XlibHostWindow::Habits habitsToUse)
    : loaded (PluginProbe::loadVst (juce::File (MORVIX_VST_PLUGIN_PATH), 48000.0, 256)),
      topLeft (topLeftOnScreen),
      strip (stripHeight),
      habits (habitsToUse),
      thread (sameProcessAs.thread)
{
    onHostThread ("registering the plug-in's window", [this] { thread->add (*this); });
}

XlibEditorHost::~XlibEditorHost()
{
    // The editor is closed first, while the window it was opened in still exists; then the host is
    // unregistered and its window destroyed.
    if (editorOpen)
        closeEditor();

    onHostThread ("destroying the host's window", [this]
    {
        thread->remove (*this);

        if (window != nullptr)
            window->destroy();

        window.reset();
    });

    // The last plug-in of the process stops the thread.
    thread.reset();

    // thread is already null here, so destroyPlugin skips its setIdling post.
    if (loaded.instance != nullptr)
        destroyPlugin();
}

//==============================================================================
void XlibEditorHost::serve()
{
    // Idle calls need both flags, but window events are processed on every pass.
    if (idling && editorOpen)
        call (effectOf (*loaded.instance), effEditIdle);

    if (window != nullptr)
        window->processEvents();
}

void XlibEditorHost::onHostThread (const juce::String& what, std::function<void()> work, int limitMilliseconds)
{
    thread->post (what, std::move (work), limitMilliseconds);
}

void XlibEditorHost::setIdling (bool shouldIdle)
{
    // Through the host thread, so that no idle call is under way once this returns.
    onHostThread (shouldIdle ? "starting the idle calls" : "stopping the idle calls", [this, shouldIdle]
    {
        idling = shouldIdle;
    });
}

void XlibEditorHost::waitForIdles (int count)
{
    thread->waitForIdles (*this, count);
}

bool XlibEditorHost::idleUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    // A negative timeout counts as zero: the condition is checked once and, if false, the call
    // returns false at once.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMilliseconds);

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        // With the idle calls off there is nothing to wait for but the X
        // server: look again a little later.
        if (! idling)
            juce::Thread::sleep (10);

        waitForIdles (1);
    }

    return true;
}

//==============================================================================
bool XlibEditorHost::openEditor()
{
    if (loaded.instance == nullptr)
        return false;

    bool opened = false;

    onHostThread ("opening the editor", [this, &opened]
    {
        auto* effect = effectOf (*loaded.instance);
        ERect* rect = nullptr;
        // effEditGetRect sets rect to point at an ERect held by the plug-in; a null or empty
        // rectangle leaves the editor closed.
        call (effect, effEditGetRect, &rect);

        if (rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top)
            return;

        // The editor sits below the host's strip. For example, top-left (100, 50), a strip of 30
        // and a 400 by 300 editor give an area of (100, 80, 400, 300).
        area = { topLeft.x, topLeft.y + strip, rect->right - rect->left, rect->bottom - rect->top };

        // The window is created once and reused when the editor is opened again.
        if (window == nullptr)
            window = std::make_unique<XlibHostWindow> (topLeft.x, topLeft.y, area.getWidth(), area.getHeight(), strip, habits);

        if (! window->isOpen())
            return;

        // The parent is passed as the X window id, cast to the ptr argument.
        call (effect, effEditOpen, reinterpret_cast<void*> (window->editorParentId()));
        editorOpen = true;
        opened = true;
        idling = true;
    });

    return opened;
}

double XlibEditorHost::closeEditor()
{
    double took = 0.0;

    onHostThread ("closing the editor (effEditClose)", [this, &took]
    {
        // Idle calls stop before effEditClose, and the returned time covers only the effEditClose
        // call itself.
        idling = false;

        const auto start = juce::Time::getMillisecondCounterHiRes();
        call (effectOf (*loaded.instance), effEditClose);
        took = juce::Time::getMillisecondCounterHiRes() - start;
        editorOpen = false;

        // Reads the window's pending events right after the close, without waiting for the next
        // pass.
        if (window != nullptr)
            window->processEvents();
    });

    return took;
}

//==============================================================================
void XlibEditorHost::hideWindow()
{
    onHostThread ("hiding the host's window", [this] { if (window != nullptr) window->hide(); });
}

void XlibEditorHost::showWindow()
{
    onHostThread ("showing the host's window", [this] { if (window != nullptr) window->show(); });
}

void XlibEditorHost::moveWindow (juce::Point<int> newTopLeftOnScreen)
{
    onHostThread ("moving the host's window", [this, newTopLeftOnScreen]
    {
        if (window != nullptr)
            window->move (newTopLeftOnScreen.x, newTopLeftOnScreen.y);

        // The area is shifted by the same offset, keeping it below the strip: moving from (100,
        // 50) to (120, 40) shifts the area by (20, -10).
        area += newTopLeftOnScreen - topLeft;
        topLeft = newTopLeftOnScreen;
    });
}

void XlibEditorHost::destroyWindow()
{
    onHostThread ("destroying the host's window", [this] { if (window != nullptr) window->destroy(); });
}

std::vector<XlibHostWindow::Key> XlibEditorHost::windowKeys() const
{
    return window != nullptr ? window->keys() : std::vector<XlibHostWindow::Key>();
}

int XlibEditorHost::windowKeyPresses (unsigned long keySym) const
{
    int n = 0;

    // Only press events for that key symbol are counted; releases and other keys are ignored.
    for (const auto& k : windowKeys())
        n += k.pressed && k.keySym == keySym ? 1 : 0;

    return n;
}

bool XlibEditorHost::windowHasInputFocus()
{
    bool focused = false;
    onHostThread ("asking for the input focus", [this, &focused] { focused = window != nullptr && window->hasInputFocus(); });
    return focused;
}

int XlibEditorHost::windowChildren()
{
    int children = 0;
    onHostThread ("listing the host window's children", [this, &children] { children = window != nullptr ? window->numChildWindows() : 0; });
    return children;
}

juce::Rectangle<int> XlibEditorHost::editorWindowSize()
{
    int width = 0, height = 0;
    onHostThread ("measuring the editor's window", [this, &width, &height]
    {
        if (window == nullptr || ! window->childSize (width, height))
            width = height = 0;
    });
    return { width, height };
}

void XlibEditorHost::withWindow (const juce::String& what, std::function<void (XlibHostWindow&)> call)
{
    onHostThread (what, [this, &call] { if (window != nullptr) call (*window); });
}

//==============================================================================
void XlibEditorHost::moveTo (juce::Point<int> inEditor)
{
    pointer.moveTo (onScreen (inEditor));
    // Two passes give the editor time to read the motion and redraw.
    waitForIdles (2);
}

void XlibEditorHost::click (juce::Point<int> inEditor)
{
    press (inEditor, 1);
}

void XlibEditorHost::slowClick (juce::Point<int> inEditor)
{
    const auto at = onScreen (inEditor);
    pointer.moveTo (at);
    pointer.button (true);
    // The button stays down across four passes before it is released.
    waitForIdles (4);
    pointer.button (false);
    waitForIdles (2);
    // Moving one pixel right and back gives the editor motion events at the click point after the
    // release.
    pointer.moveTo (at + juce::Point<int> (1, 0));
    pointer.moveTo (at);
    waitForIdles();
}

void XlibEditorHost::rightClick (juce::Point<int> inEditor)
{
    press (inEditor, 3);
}

void XlibEditorHost::press (juce::Point<int> inEditor, unsigned int button)
{
    const auto at = onScreen (inEditor);

    if (button == 3)
        pointer.rightClick (at);
    else
        pointer.click (at);

    // The update that a press starts runs within an idle call or two.
    waitForIdles (2);
    pointer.moveTo (at + juce::Point<int> (1, 0));
    pointer.moveTo (at);
    waitForIdles();
}

void XlibEditorHost::key (unsigned long keySym)
{
    pointer.key (keySym);
    waitForIdles();
}

void XlibEditorHost::keyWith (unsigned long modifierKeySym, unsigned long keySym)
{
    pointer.keyWith (modifierKeySym, keySym);
    waitForIdles();
}

void XlibEditorHost::type (const juce::String& text)
{
    pointer.type (text);
    waitForIdles();
}

bool XlibEditorHost::clickAndWaitForChange (juce::Point<int> inEditor, juce::Rectangle<int> watched)
{
    // watched is in editor coordinates and is shifted onto the screen by the editor area's
    // position.
    const auto onScreenArea = watched + area.getPosition();
    const auto before = grabScreen (onScreenArea);
    click (inEditor);

    // If the first grab failed, this returns false without waiting, although the click has already
    // been made.
    return before.isValid() && idleUntil ([&]
    {
        const auto now = grabScreen (onScreenArea);
        return now.isValid() && ! samePixels (before, now, 12);
    });
}

void XlibEditorHost::clickHostStrip (juce::Point<int> inStrip)
{
    // Strip points are relative to the window's top-left, where the strip lies above the editor.
    pointer.click (topLeft + inStrip);
    waitForIdles();
}

juce::Image XlibEditorHost::grab() const
{
    return grabScreen (area);
}

//==============================================================================
double XlibEditorHost::storedValue (const juce::String& attribute, int limitMilliseconds)
{
    juce::MemoryBlock chunk;
    // The chunk is read on the calling thread, not on the host's GUI thread, under a watchdog.
    testing_support::callWithWatchdog ("reading the plug-in's state chunk", limitMilliseconds,
                                       [&] { chunk = PluginProbe::getChunk (*loaded.instance); });

    return StoredChunk (chunk).value (attribute);
}

double XlibEditorHost::destroyPlugin (int limitMilliseconds)
{
    if (loaded.instance == nullptr)
        return 0.0;

    // Stopping the idle calls first means no effEditIdle can run while the instance is being
    // destroyed.
    if (thread != nullptr)
        setIdling (false);

    return testing_support::callWithWatchdog ("destroying the plug-in (effClose through JUCE's instance destructor)",
                                              limitMilliseconds, [this]
    {
        // Resources are released before the instance itself is deleted.
        loaded.instance->releaseResources();
        loaded.instance.reset();
    });
}

} // namespace gui_support

// The X round trips the plug-in's X11 layer (lm::HostWindowLink) makes where
// nothing changed, as the layer counts them itself (every request goes
// through one place; a batch of requests whose answers are read together is
// one trip): per key that nothing in the editor used and that goes on to the
// host, per click in the editor (press and release, with the check at the end
// of the click that hands a GTK 3-like host its keys back) and per tick of the
// file browser's timer (whether the host is the application in use). Each
// figure is the largest and the mean over the repetitions; the target is at
// most 2 each.
//
// The editor of the product's build opens in a host window written with Xlib
// alone (a connection of its own, as a host's is), once reading sent keys as
// GTK 2 and Qt hosts do, once reading none and taking part in WM_TAKE_FOCUS as
// GTK 3 hosts do; the pointer and keyboard are driven through XTEST. JUCE's own
// requests are not counted. Needs an X display with XTEST (run it under
// xvfb-run); says so and does nothing without one.
//
// Usage: X11RoundTripsBenchmark [repetitions]   (default 20)

#include "BenchmarkSupport.h"
#include "lm_midi/lm_midi.h"
#include "plugin/PluginProcessor.h"

#include "../tools/PluginProbe.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{

constexpr int strip = 30;

void pump (int milliseconds)
{
    PluginProbe::runMessageLoopFor (milliseconds);
}

bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 3000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        pump (2);
    }

    return true;
}

// Runs the message loop until the layer has made no request for a while:
// what a click or key started (a check a message later) is over. The pointer
// moves a pixel and back meanwhile, as a hand's does: a round trip JUCE makes
// outside its reading of events (a timer asking where the pointer is) leaves
// the events that had arrived in Xlib's queue until the next one comes.
void settleTrips (Display* display, juce::Point<int> at, const std::function<void()>& serveHost)
{
    auto last = lm::HostWindowLink::roundTrips();
    auto quietSince = juce::Time::getMillisecondCounter();
    const auto end = quietSince + 3000;

    for (int step = 0; juce::Time::getMillisecondCounter() < end && juce::Time::getMillisecondCounter() < quietSince + 150; ++step)
    {
        pump (5);
        serveHost();

        if (step % 4 == 0)
        {
            XTestFakeMotionEvent (display, -1, at.x + (step / 4) % 2, at.y, CurrentTime);
            XFlush (display);
        }

        if (const auto now = lm::HostWindowLink::roundTrips(); now != last)
        {
            last = now;
            quietSince = juce::Time::getMillisecondCounter();
        }
    }
}

// A host's top-level window with an inner window the editor opens in, on a
// connection of its own: reading sent keys (GTK 2, Qt) or reading none and
// taking the focus itself through WM_TAKE_FOCUS (GTK 3).
class HostWindow
{
public:
    HostWindow (Display* d, int x, int y, int width, int height, bool readsSentKeys)
        : display (d), left (x), top (y)
    {
        XSetWindowAttributes attributes {};
        attributes.background_pixel = 0x2050a0;
        attributes.event_mask = (readsSentKeys ? KeyPressMask | KeyReleaseMask : 0) | StructureNotifyMask | FocusChangeMask;
        window = XCreateWindow (display, DefaultRootWindow (display), x, y, (unsigned int) width,
                                (unsigned int) (height + strip), 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWBackPixel | CWEventMask, &attributes);
        attributes.event_mask = 0;
        inner = XCreateWindow (display, window, 0, strip, (unsigned int) width, (unsigned int) height, 0,
                               CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);

        if (! readsSentKeys)
        {
            Atom takeFocus = XInternAtom (display, "WM_TAKE_FOCUS", False);
            XSetWMProtocols (display, window, &takeFocus, 1);
        }

        XMapWindow (display, inner);
        XMapRaised (display, window);
        XSync (display, False);
    }

    ~HostWindow()
    {
        XDestroyWindow (display, window);
        XSync (display, False);
    }

    // Reads its events: counts the sent key presses, and takes the focus
    // when asked to, as GTK does.
    void processEvents()
    {
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);

            if (event.type == KeyPress && event.xkey.send_event != False)
                ++sentKeys;

            if (event.type == ClientMessage && event.xclient.window == window)
                XSetInputFocus (display, window, RevertToParent, CurrentTime);
        }

        XFlush (display);
    }

    juce::Point<int> editorOnScreen (juce::Point<int> inEditor) const { return { left + inEditor.x, top + strip + inEditor.y }; }

    Display* display;
    Window window = 0, inner = 0;
    int left = 0, top = 0;
    int sentKeys = 0;
};

struct Figure
{
    std::vector<double> perRepetition;

    void add (double trips) { perRepetition.push_back (trips); }

    void print (const char* what) const
    {
        if (perRepetition.empty())
            return;

        const auto most = *std::max_element (perRepetition.begin(), perRepetition.end());
        double sum = 0.0;

        for (auto t : perRepetition)
            sum += t;

        std::printf ("  %-58s at most %.0f, mean %.2f round trips (target: at most 2)\n", what, most,
                     sum / (double) perRepetition.size());
    }
};

// Counts the releases the editor heard: a click is over for JUCE then.
struct Releases : juce::MouseListener
{
    void mouseUp (const juce::MouseEvent&) override { ++count; }
    int count = 0;
};

class Bench
{
public:
    Bench (Display* d, int repetitionsToRun) : display (d), repetitions (repetitionsToRun) {}

    void run (bool readsSentKeys)
    {
        HostWindow host (display, 60, 60, editor->getWidth(), editor->getHeight(), readsSentKeys);
        editor->addToDesktop (0, (void*) (juce::pointer_sized_int) host.inner);
        editor->setVisible (true);

        // The link finds the host's window once the editor is on the screen.
        const auto beforeOpening = lm::HostWindowLink::roundTrips();
        pumpUntil ([&] { host.processEvents(); return lm::HostWindowLink::roundTrips() > beforeOpening; });
        pump (300);
        host.processEvents();
        std::printf ("%s\n  opening the editor (finding the host's window once):            %llu round trips\n",
                     readsSentKeys ? "A host that reads sent keys (GTK 2, Qt):" : "A host that reads no sent keys (GTK 3):",
                     (unsigned long long) (lm::HostWindowLink::roundTrips() - beforeOpening));

        Figure clicks, keys;
        Releases releases;
        editor->addMouseListener (&releases, true);

        for (int i = 0; i < repetitions; ++i)
        {
            // A click on a spot that opens nothing, then its end-of-click check.
            const auto at = host.editorOnScreen ({ 200, 20 });
            const auto before = lm::HostWindowLink::roundTrips();
            XTestFakeMotionEvent (display, -1, at.x, at.y, CurrentTime);
            XTestFakeButtonEvent (display, 1, True, CurrentTime);
            XTestFakeButtonEvent (display, 1, False, CurrentTime);
            XTestFakeMotionEvent (display, -1, at.x + 1, at.y, CurrentTime);
            XFlush (display);
            settleTrips (display, at, [&] { host.processEvents(); });
            clicks.add ((double) (lm::HostWindowLink::roundTrips() - before));

            if (! readsSentKeys)
                continue;

            // A key nothing in the editor uses, sent on to the host.
            const auto beforeKey = lm::HostWindowLink::roundTrips();
            const auto keyCode = XKeysymToKeycode (display, XK_a);
            XTestFakeKeyEvent (display, keyCode, True, CurrentTime);
            XTestFakeKeyEvent (display, keyCode, False, CurrentTime);
            XFlush (display);
            settleTrips (display, at, [&] { host.processEvents(); });
            keys.add ((double) (lm::HostWindowLink::roundTrips() - beforeKey));
        }

        editor->removeMouseListener (&releases);
        keys.print ("per key sent on to the host:");
        clicks.print (readsSentKeys ? "per click:" : "per click (with the focus handed back to the host):");
        std::printf ("  (the editor saw %d of %d clicks end; the host got %d of %d keys)\n", releases.count, repetitions,
                     host.sentKeys, readsSentKeys ? repetitions : 0);

        // The file browser's timer asks every 100 ms.
        Figure ticks;
        auto* link = lm::HostWindowLink::of (*editor);

        for (int i = 0; i < repetitions && link != nullptr; ++i)
        {
            pump (20);
            const auto before = lm::HostWindowLink::roundTrips();
            link->isHostApplicationActive();
            ticks.add ((double) (lm::HostWindowLink::roundTrips() - before));
        }

        ticks.print ("per browser timer tick (is the host in use):");
        editor->removeFromDesktop();
        pump (50);
    }

    Display* display;
    int repetitions;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

} // namespace

int main (int argc, char** argv)
{
    const auto repetitions = argc > 1 ? std::max (1, std::atoi (argv[1])) : 20;

    auto* display = std::getenv ("DISPLAY") != nullptr ? XOpenDisplay (nullptr) : nullptr;

    if (display == nullptr)
    {
        std::printf ("X11RoundTripsBenchmark needs an X display (run it under xvfb-run): nothing measured.\n");
        return 0;
    }

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    if (! XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
    {
        std::printf ("X11RoundTripsBenchmark needs the X server's XTEST extension: nothing measured.\n");
        XCloseDisplay (display);
        return 0;
    }

    // JUCE's windows need the window manager's atoms, which an X server
    // without a manager lacks (atoms live as long as the server).
    for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                        "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                        "_NET_WM_STATE_HIDDEN" })
        XInternAtom (display, name, False);

    // A host logs X errors and goes on.
    XSetErrorHandler ([] (Display*, XErrorEvent* error)
    {
        std::fprintf (stderr, "X error %d of request %d (logged)\n", (int) error->error_code, (int) error->request_code);
        return 0;
    });

    benchmark_support::redirectFolders ("x11-round-trips-scratch");

    {
        juce::ScopedJuceInitialiser_GUI gui;

        // The browser's own timer would ask the layer between the measured
        // steps; it is measured on its own instead.
        const auto isHostActive = lm::DesktopHooks::isHostActive;
        lm::DesktopHooks::isHostActive = [] (juce::Component&) { return true; };

        {
            MorvixAudioProcessor processor;
            Bench bench (display, repetitions);
            bench.editor.reset (processor.createEditor());

            std::printf ("X round trips of the plug-in's X11 layer where nothing changed (%d repetitions):\n", repetitions);
            bench.run (true);
            bench.run (false);
            bench.editor.reset();
        }

        lm::DesktopHooks::isHostActive = isHostActive;
    }

    XCloseDisplay (display);
    return 0;
}

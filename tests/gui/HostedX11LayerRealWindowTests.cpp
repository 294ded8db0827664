// The built plug-in's X11 layer as the host's process sees it: the X error
// handler is one for the whole process, shared by the host, its threads and
// every plug-in. The plug-in must never swap it (a swap races any other
// thread doing the same, and a handler of the plug-in left installed swallows
// the host's errors, then runs from unmapped code once the host unloads the
// plug-in), and an unloaded plug-in must leave nothing of itself behind.
#include <gtest/gtest.h>

#include "HostedEditorFixture.h"
#include "TestSupport.h"

#include <X11/Xlib.h>


#include <atomic>
#include <set>
#include <thread>

namespace hosted_x11_layer_real_window_tests
{

using namespace gui_support;

namespace
{

int probeHandler (Display*, XErrorEvent*) { return 0; }
int otherThreadsHandler (Display*, XErrorEvent*) { return 0; }

// The process's X error handler, read without changing it for long.
XErrorHandler currentErrorHandler()
{
    const auto current = XSetErrorHandler (&probeHandler);
    XSetErrorHandler (current);
    return current;
}

// Another thread of the host (a plug-in's own GL thread, say) that traps the
// errors of its own connection's requests by setting and restoring its own
// handler around them, again and again.
class ThreadSwappingItsHandler
{
public:
    ThreadSwappingItsHandler()
        : thread ([this]
          {
              auto* display = XOpenDisplay (nullptr);

              while (display != nullptr && ! stopping)
              {
                  const auto before = XSetErrorHandler (&otherThreadsHandler);
                  XNoOp (display);
                  XSync (display, False);
                  XSetErrorHandler (before);
                  ++swaps;
              }

              if (display != nullptr)
                  XCloseDisplay (display);
          })
    {
    }

    ~ThreadSwappingItsHandler() { stop(); }

    void stop()
    {
        stopping = true;

        if (thread.joinable())
            thread.join();
    }

    std::atomic<bool> stopping { false };
    std::atomic<int> swaps { 0 };
    std::thread thread;
};

// The names the library exports, as the host's dynamic linker sees them.
std::set<juce::String> exportedNames (const juce::String& path)
{
    juce::ChildProcess nm;

    if (! nm.start (juce::StringArray { "nm", "-D", "--defined-only", path }))
        return {};

    std::set<juce::String> names;

    for (const auto& line : juce::StringArray::fromLines (nm.readAllProcessOutput()))
        if (const auto name = line.fromLastOccurrenceOf (" ", false, false).trim(); name.isNotEmpty())
            names.insert (name);

    return names;
}

class HostedX11LayerRealWindow : public HostedEditorFixture
{
protected:
    // Makes an error on one of the host's own connections; true when the
    // handler the host installed heard of it.
    bool hostsErrorReachesItsHandler()
    {
        const auto errors = testing_support::xErrorsLogged();
        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return false;

        const auto gone = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
        XDestroyWindow (display, gone);
        XMapWindow (display, gone);
        XSync (display, False);
        XCloseDisplay (display);
        return testing_support::xErrorsLogged() == errors + 1;
    }
};

// Measured before the plug-in made its requests through XCB: with a second
// thread doing the same, three runs of three left a foreign handler
// installed, once the plug-in's own.
TEST_F (HostedX11LayerRealWindow, aThreadSwappingItsOwnErrorHandlerMeanwhileLeavesTheHostsInPlaceAndTheHostsErrorsReachIt)
{
    const auto hostsHandler = currentErrorHandler();

    {
        ThreadSwappingItsHandler other;
        useTheEditor();
        EXPECT_TRUE (host->idleUntil ([&] { return other.swaps > 100; }));
        other.stop();
    }

    EXPECT_EQ (currentErrorHandler(), hostsHandler) << "the process's X error handler changed";
    EXPECT_TRUE (hostsErrorReachesItsHandler());

    const auto errors = testing_support::xErrorsLogged();
    host->withWindow ("making an X error on the host window's connection", [] (XlibHostWindow& w) { w.makeXError(); });
    EXPECT_EQ (testing_support::xErrorsLogged(), errors + 1) << "an error of the host's window's connection";
}

TEST_F (HostedX11LayerRealWindow, thePlugInUnloadedAfterUseLeavesNoHandlerOrHookBehindAndExportsOnlyItsEntryPoints)
{
    const auto path = juce::File (MORVIX_VST_PLUGIN_PATH).getFullPathName();
    const auto hostsHandler = currentErrorHandler();

    useTheEditor();

    // Closes the editor, then destroys the plug-in: the last instance of the
    // library unloads it.
    host.reset();

    EXPECT_FALSE (libraryIsMapped (path)) << "the library is still loaded";
    EXPECT_EQ (currentErrorHandler(), hostsHandler) << "the process's X error handler changed";
    EXPECT_TRUE (hostsErrorReachesItsHandler());

    const std::set<juce::String> entryPoints { "VSTPluginMain", "main" };
    EXPECT_EQ (exportedNames (path), entryPoints);

    // Loaded, used and unloaded once more: nothing of it stays open (it
    // reserves a descriptor as it loads, which stands for its X connection
    // while the editor is open).
    const auto descriptors = (int) openDescriptorNumbers().size();
    ASSERT_NO_FATAL_FAILURE (openHost());
    useTheEditor();
    host.reset();
    EXPECT_FALSE (libraryIsMapped (path)) << "the library is still loaded";
    EXPECT_EQ ((int) openDescriptorNumbers().size(), descriptors) << "the plug-in left descriptors open";
}

} // namespace

} // namespace hosted_x11_layer_real_window_tests

// A host that closes the plug-in (effClose) with its editor still open, as a
// host removing the plug-in or closing a project with the plug-in's window
// open may: the built plug-in in a bare VST 2 host (tests/barehost, a
// program of its own that calls the dispatcher on its one thread).
//
// JUCE's wrapper deleted the editor's window in effClose without holding its
// host-driven event loop, so the window's own hold was the last: JUCE's
// message thread started while the window was still being taken down on the
// host's thread, and ran the window's repaint timer against it. The host
// crashed in about one close of five (LinuxRepaintManager::
// performAnyPendingRepaintsNow on the plug-in's message thread, the host's
// thread waiting in ~JuceVSTWrapper). The bare host counts the threads the
// plug-in starts during effClose while the editor's window is still there:
// a deterministic sign of that race, which every close must leave at 0.
#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "HostedEditorLayout.h"
#include "TestSupport.h"
#include "XPointer.h"

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

namespace bare_host_closing_real_window_tests
{

using namespace gui_support;

namespace
{

// The bare host program with the built plug-in loaded.
class BareHost
{
public:
    BareHost() : program ({ MORVIX_BARE_TEST_HOST_PATH, MORVIX_VST_PLUGIN_PATH }) {}

    bool isRunning() const { return program.isRunning(); }

    // An instance with its editor open in a host window at that place on the
    // screen; its id (0 when it did not open) and the editor's area.
    struct Instance
    {
        int id = 0;
        juce::Rectangle<int> area;
    };

    Instance open (juce::Point<int> at)
    {
        const auto answer = testing_support::ask (program, "open " + std::to_string (at.x) + ' ' + std::to_string (at.y));
        std::istringstream words (answer);
        std::string verb;
        Instance opened;
        int x = 0, y = 0, w = 0, h = 0;

        if (words >> verb >> opened.id >> x >> y >> w >> h && verb == "opened")
            opened.area = { x, y, w, h };
        else
            ADD_FAILURE() << "the editor did not open: " << answer;

        return opened;
    }

    // Idle calls of every open editor, one after the other; the host makes
    // them by itself too, whenever no command comes.
    bool idle (int count) { return testing_support::ask (program, "idle " + std::to_string (count)) == "idled"; }

    // effClose with whatever is open: the number of threads the plug-in
    // started meanwhile while the editor's window was still there, or -1
    // when the host gave no answer (it crashed or hung).
    int close (int id)
    {
        const auto answer = testing_support::ask (program, "close " + std::to_string (id));
        std::istringstream words (answer);
        std::string verb;
        int closed = 0, started = -1;

        if (words >> verb >> closed >> started && verb == "closed" && closed == id)
            return started;

        ADD_FAILURE() << "no answer to effClose: " << answer;
        return -1;
    }

    std::string unload() { return testing_support::ask (program, "unload"); }

    // Ends the host: its exit code, -1 when it crashed or hung.
    int finish() { return program.finish(); }
    int endingSignal() const { return program.endingSignal(); }

private:
    testing_support::ChildProgram program;
};

class BareHostClosingRealWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";

        layout = std::make_unique<HostedEditorLayout> (tree.root);
    }

    void TearDown() override { pointer.park(); }

    // Until the editor has drawn its header over the host's black window.
    static bool showsTheEditor (juce::Rectangle<int> area)
    {
        const auto picture = grabScreen (area.withHeight (20));
        return picture.isValid() && ! sameColour (picture.getPixelAt (area.getWidth() / 2, 10), juce::Colours::black, 2);
    }

    // A click or keys in the editor, and the wait until the area watched
    // looks different on the screen (the bare host idles by itself).
    static bool changes (juce::Rectangle<int> watched, const std::function<void()>& act)
    {
        const auto before = grabScreen (watched);
        act();

        return before.isValid() && pumpUntil ([&]
        {
            const auto now = grabScreen (watched);
            return now.isValid() && ! samePixels (before, now, 12);
        });
    }

    BareHost::Instance openEditor (BareHost& host, juce::Point<int> at)
    {
        const auto opened = host.open (at);
        EXPECT_TRUE (opened.id > 0 && pumpUntil ([&] { return showsTheEditor (opened.area); })) << "the editor never drew";
        return opened;
    }

    // The host ends as it should, with nothing of the plug-in's left running.
    static void unloadsAndEnds (BareHost& host)
    {
        EXPECT_EQ (host.unload(), "unloaded");
        EXPECT_EQ (host.finish(), 0) << "the host ended by signal " << host.endingSignal();
    }

    const browser_test::Tree tree { ::testing::UnitTest::GetInstance()->current_test_info()->name() };
    std::unique_ptr<HostedEditorLayout> layout;
    XPointer pointer;
};

// Each row leaves the editors open in a state of its own, then closes every
// instance with effClose alone, in the row's order. Seen failing before the
// plug-in held the host's thread as its message thread through the close:
// one thread started with the editor's window there, in every close that
// ended the last open editor.
TEST_F (BareHostClosingRealWindow, aPlugInClosedWithItsEditorOpenStartsNoThreadWhileTheEditorsWindowIsThere)
{
    auto& t = *this;
    const auto second = juce::Point<int> (300, 620);

    const struct
    {
        const char* what;
        int editors;
        std::function<void (const BareHost::Instance&)> leave;
        std::vector<int> closingOrder;
    } rows[] = {
        { "the editor just idled", 1, [] (const auto&) {}, { 1 } },
        { "a value box being edited", 1, [&] (const BareHost::Instance& editor)
          {
              const auto box = t.layout->tempoFactorBox();
              const auto boxArea = juce::Rectangle<int> (80, 30).withCentre (box) + editor.area.getPosition();
              t.pointer.click (editor.area.getPosition() + t.layout->tab ("SLICE"));
              EXPECT_TRUE (changes (boxArea, [&] { t.pointer.click (editor.area.getPosition() + box); }))
                  << "the value box did not open its editor";
              EXPECT_TRUE (changes (boxArea, [&] { t.pointer.type ("3"); })) << "the typing did not show";
          }, { 1 } },
        { "the SAVE AS prompt being typed into", 1, [&] (const BareHost::Instance& editor)
          {
              EXPECT_TRUE (changes (editor.area, [&] { t.pointer.click (editor.area.getPosition() + t.layout->saveAsButton()); }))
                  << "the prompt did not open";
              EXPECT_TRUE (changes (editor.area, [&] { t.pointer.type ("unsaved"); })) << "the typing did not show";
          }, { 1 } },
        { "two editors, the first closed first", 2, [] (const auto&) {}, { 1, 2 } },
        { "two editors, the second closed first", 2, [] (const auto&) {}, { 2, 1 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        BareHost host;
        ASSERT_TRUE (host.isRunning());

        const auto first = openEditor (host, { 40, 40 });

        if (row.editors == 2)
            openEditor (host, second);

        row.leave (first);
        ASSERT_TRUE (host.idle (3));

        for (auto id : row.closingOrder)
            EXPECT_EQ (host.close (id), 0) << "instance " << id << ": the plug-in's message thread started while its "
                                                                 "editor's window was being taken down";

        unloadsAndEnds (host);
    }
}

// The crash itself, which needs JUCE's message thread to repaint the window
// in the moment it is being taken down: a close in a few crashed the host.
// One host closes instances with their editors open over and over.
TEST_F (BareHostClosingRealWindow, aPlugInClosedWithItsEditorOpenOverAndOverNeverCrashesTheHost)
{
    constexpr int closes = 40;
    BareHost host;
    ASSERT_TRUE (host.isRunning());
    int closed = 0;

    for (; closed < closes; ++closed)
    {
        if (host.open ({ 40, 40 }).id == 0 || ! host.idle (2) || host.close (closed + 1) < 0)
            break;
    }

    EXPECT_EQ (closed, closes) << "the host ended at close " << closed + 1;
    unloadsAndEnds (host);
}

} // namespace

} // namespace bare_host_closing_real_window_tests

// The built plug-in's pop-ups used with the mouse, as a user does, in host
// windows with the habits of real hosts (XlibEditorHost): a click on a menu
// item acts and a click outside dismisses, whatever the host does with the X
// input focus at each press and after it moved its window; and with two
// plug-in windows open in one host process, a pop-up, a click or typing in one
// never reaches the other.
#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "ControlTestSupport.h"
#include "HostedEditorLayout.h"
#include "PopUpOnScreen.h"
#include "StoredChunk.h"
#include "TestSupport.h"
#include "XlibEditorHost.h"

#include <X11/keysym.h>

#include <algorithm>
#include <functional>
#include <map>
#include <thread>
#include <vector>

namespace hosted_menus_real_window_tests
{

using namespace gui_support;

namespace
{

StoredChunk storedState (XlibEditorHost& host)
{
    return StoredChunk (PluginProbe::getChunk (host.plugin()));
}

double storedTempoFactor (XlibEditorHost& host)
{
    return storedState (host).padValue (0, "singleSliceTempo");
}

// A host window's habit, as a row of the tables.
struct Habit
{
    const char* what;
    XlibHostWindow::Habits habits;
    bool movedAfterOpening;
};

const Habit habits[] = {
    { "a host that leaves the input focus where a press put it (GTK 2)", {}, false },
    { "a host that takes the input focus at every press and idles its windows every 67 ms (Qt)", { true, 67 }, false },
    { "a host that moved its window after the editor opened", {}, true },
};

class HostedMenusRealWindow : public ::testing::Test
{
public:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";

        layout = std::make_unique<HostedEditorLayout> (tree.root);
        layout->addFavouriteFolder (tree.kit2);
    }

    void TearDown() override
    {
        hosts.clear();
        layout.reset();
        XPointer().park();
    }

    XlibEditorHost& openHost (juce::Point<int> topLeft, const Habit& habit, XlibEditorHost* sameProcessAs = nullptr)
    {
        auto host = sameProcessAs != nullptr ? std::make_unique<XlibEditorHost> (*sameProcessAs, topLeft, 32, habit.habits)
                                             : std::make_unique<XlibEditorHost> (topLeft, 32, habit.habits);
        auto& h = *host;
        hosts.push_back (std::move (host));

        EXPECT_TRUE (h.isLoaded()) << h.loadError();
        EXPECT_TRUE (h.openEditor());
        EXPECT_TRUE (h.idleUntil ([&] { return h.grab().isValid(); }));
        h.waitForIdles (10);

        if (habit.movedAfterOpening)
        {
            h.moveWindow (topLeft + juce::Point<int> (70, 45));
            h.waitForIdles (5);
        }

        return h;
    }

    // Opens a pop-up with a click; where it shows in the editor.
    PopUpOnScreen openPopUp (XlibEditorHost& host, juce::Point<int> at, bool right = false)
    {
        const auto before = host.grab();
        right ? host.rightClick (at) : host.click (at);
        host.idleUntil ([&] { return PopUpOnScreen::find (before, host.grab()).isOpen(); });
        host.waitForIdles (3);
        return PopUpOnScreen::find (before, host.grab());
    }

    // Opens the submenu of a menu's item by resting on it; where it shows.
    PopUpOnScreen openSubmenu (XlibEditorHost& host, const PopUpOnScreen& menu, juce::Point<int> item)
    {
        const auto before = host.grab();
        const auto parent = menu.area.expanded (1);
        host.moveTo (item);
        host.idleUntil ([&] { return PopUpOnScreen::find (before, host.grab(), parent).isOpen(); });
        host.waitForIdles (3);
        return PopUpOnScreen::find (before, host.grab(), parent);
    }

    // A hand moves onto the item, rests, then clicks.
    void chooseItem (XlibEditorHost& host, juce::Point<int> item)
    {
        host.moveTo (item);
        host.waitForIdles (8);
        host.slowClick (item);
    }

    const browser_test::Tree tree { "hosted-menus" };
    std::unique_ptr<HostedEditorLayout> layout;
    std::vector<std::unique_ptr<XlibEditorHost>> hosts;
};

// Seen in Qt hosts and in Ardour: a click on an item closed the menu without
// acting, and the press fell through to what lay beneath (JUCE's menus close
// themselves when nothing of the plug-in holds the keyboard focus while the
// window manager or the host has the input focus for a moment).
TEST_F (HostedMenusRealWindow, aClickOnAMenuItemActsAndAClickOutsideDismissesWhateverTheHostDoesWithTheFocus)
{
    // A preset the preset list will offer, with a tempo factor of its own.
    const auto presetName = juce::String ("menus-preset");
    {
        MorvixAudioProcessor source;
        control_test::padOf (source, 0).singleSliceTempo->setValue (3.0f);
        juce::MemoryBlock state;
        source.getStateInformation (state);
        ASSERT_TRUE (lm::ProductFolders::getPresetFolder().getChildFile (presetName + ".mvx").replaceWithData (state.getData(), state.getSize()));
    }

    auto presets = lm::ProductFolders::getPresetFolder().findChildFiles (juce::File::findFiles, false, "*.mvx");
    struct IgnoringCase { static int compareElements (const juce::File& a, const juce::File& b) { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()); } } order;
    presets.sort (order, true);
    const auto presetIndex = presets.indexOf (lm::ProductFolders::getPresetFolder().getChildFile (presetName + ".mvx"));
    ASSERT_GE (presetIndex, 0);

    const auto folders = layout->folderBoxFolders();
    const auto folderIndex = folders.indexOf (tree.kit2.getFullPathName());
    ASSERT_GE (folderIndex, 0) << folders.joinIntoString (", ");

    int round = 0;

    for (const auto& habit : habits)
    {
        SCOPED_TRACE (habit.what);
        hosts.clear();
        auto& host = openHost ({ 40, 40 }, habit);
        ++round;

        {
            SCOPED_TRACE ("the pad menu's Rename");
            const auto menu = openPopUp (host, layout->pad (0), true);
            ASSERT_TRUE (menu.isOpen()) << "the pad menu did not open";
            chooseItem (host, menu.itemCentre (3, 6));
            const auto name = "Menu" + juce::String (round);
            host.type (name);
            host.key (XK_Return);
            EXPECT_TRUE (host.idleUntil ([&] { return storedState (host).padLabel (0) == name; }));
        }

        {
            SCOPED_TRACE ("the note-map menu's submenu");
            const auto menu = openPopUp (host, layout->padMapping (5));
            ASSERT_TRUE (menu.isOpen()) << "the note-map menu did not open";
            const auto octave = round % 3;   // C-2, C-1 or C0
            const auto submenu = openSubmenu (host, menu, menu.itemCentre (octave, 11));
            ASSERT_TRUE (submenu.isOpen()) << "the submenu did not open";
            chooseItem (host, submenu.itemCentre (4, 12));
            EXPECT_TRUE (host.idleUntil ([&] { return storedState (host).slotTrigger (5) == 12 * octave + 4; }))
                << "slot 5 triggers on " << storedState (host).slotTrigger (5);
        }

        {
            SCOPED_TRACE ("the preset list");
            ASSERT_NE (storedTempoFactor (host), 3.0);
            const auto menu = openPopUp (host, layout->presetList());
            ASSERT_TRUE (menu.isOpen()) << "the preset list did not open";
            chooseItem (host, menu.itemCentre (presetIndex, presets.size()));
            EXPECT_TRUE (host.idleUntil ([&] { return storedTempoFactor (host) == 3.0; })) << "the preset was not loaded";
        }

        {
            SCOPED_TRACE ("the folder box");
            const auto menu = openPopUp (host, layout->folderBox());
            ASSERT_TRUE (menu.isOpen()) << "the folder box did not open";
            chooseItem (host, menu.itemCentre (folderIndex, folders.size()));
            EXPECT_TRUE (host.idleUntil ([&] { return browser_test::storedBrowsedFolder() == tree.kit2.getFullPathName(); }))
                << "the browser shows " << browser_test::storedBrowsedFolder();
        }

        {
            SCOPED_TRACE ("a click outside");
            const struct
            {
                const char* what;
                juce::Point<int> at;
                bool right;
            } popUps[] = {
                { "the pad menu", layout->pad (2), true },
                { "the note-map menu", layout->padMapping (2), false },
                { "the preset list", layout->presetList(), false },
                { "the folder box", layout->folderBox(), false },
            };

            for (const auto& p : popUps)
            {
                SCOPED_TRACE (p.what);
                const auto labelBefore = storedState (host).padLabel (2);
                const auto popUp = openPopUp (host, p.at, p.right);
                ASSERT_TRUE (popUp.isOpen());
                host.click (HostedEditorLayout::quietSpot());
                EXPECT_TRUE (host.idleUntil ([&] { return ! popUp.isShownIn (host.grab()); })) << "the pop-up stayed";
                EXPECT_EQ (storedState (host).padLabel (2), labelBefore);
            }
        }

        {
            SCOPED_TRACE ("the settings' info call-out");
            host.click (layout->settingsIcon());
            const auto callOut = openPopUp (host, layout->infoButton());
            ASSERT_TRUE (callOut.isOpen()) << "the call-out did not open";

            host.click (callOut.area.getCentre());
            host.waitForIdles (10);
            EXPECT_TRUE (callOut.isShownIn (host.grab())) << "a click inside closed it";

            host.click (HostedEditorLayout::quietSpot());
            EXPECT_TRUE (host.idleUntil ([&] { return ! callOut.isShownIn (host.grab()); })) << "the call-out stayed";
            host.click (layout->settingsClose());
        }
    }
}

} // namespace

namespace
{

// Seen in Ardour with two tracks holding the plug-in, both windows open: with
// a pop-up open in one window, a click on a value box in the other opened the
// first window's value box at the same place, and the typing changed that
// instance (JUCE keeps one screen position for every embedded window of the
// process, so the windows overlap in its coordinates, and it brought the
// window with the open menu back to the front at the press).
TEST_F (HostedMenusRealWindow, withTwoPlugInWindowsOpenAPopUpClickOrTypingInOneNeverReachesTheOther)
{
    const Habit plain { "plain", {}, false };
    auto& upper = openHost ({ 20, 20 }, plain);
    auto& lower = openHost ({ 60, 600 }, plain, &upper);

    // The host moves the lower window after it opened.
    lower.moveWindow ({ 20, 615 });
    lower.waitForIdles (5);

    struct PopUp
    {
        const char* what;
        std::function<juce::Point<int>()> at;
        bool right;
    };

    const PopUp popUps[] = {
        { "the pad menu", [&] { return layout->pad (2); }, true },
        { "the note-map menu", [&] { return layout->padMapping (2); }, false },
        { "the folder box", [&] { return layout->folderBox(); }, false },
        { "the preset list", [&] { return layout->presetList(); }, false },
    };

    int digit = 2;

    for (auto* from : { &upper, &lower })
    {
        auto& other = from == &upper ? lower : upper;

        for (const auto& p : popUps)
        {
            SCOPED_TRACE (juce::String (p.what) + (from == &upper ? " in the upper window" : " in the lower window"));
            const auto before = storedTempoFactor (*from);
            const auto popUp = openPopUp (*from, p.at(), p.right);
            ASSERT_TRUE (popUp.isOpen()) << "the pop-up did not open";

            digit = digit % 8 + 2;
            other.click (layout->tempoFactorBox());
            other.type (juce::String (digit));
            other.key (XK_Return);

            EXPECT_TRUE (other.idleUntil ([&] { return storedTempoFactor (other) == digit; }))
                << "the other window's value box holds " << storedTempoFactor (other);
            EXPECT_EQ (storedTempoFactor (*from), before) << "the typing reached the window with the pop-up";
            EXPECT_TRUE (from->idleUntil ([&] { return ! popUp.isShownIn (from->grab()); })) << "the pop-up stayed open";
        }
    }
}

} // namespace

namespace
{

// A spot in the plug-in's window beside the menu, where the pointer rests
// without lighting any of its items.
juce::Point<int> besideOf (const PopUpOnScreen& menu)
{
    return menu.area.getX() > 80 ? juce::Point<int> (menu.area.getX() - 60, menu.area.getY() + 10)
                                 : juce::Point<int> (menu.area.getRight() + 60, menu.area.getY() + 10);
}

// Seen once in 25 in Ardour 7.3 with two instances: a click on a menu item ran
// the item above. JUCE keeps one screen position for all embedded windows of
// the process; it goes stale when the host moves its window (no event reaches
// the plug-in's window) and is another window's once that one was measured.
// The menu's timer compares the real pointer with it 20 times a second: it
// lights the item a row away, and acts on it when it sees the button released
// before the release event comes. Here the host moves its window by one
// menu row while the menu is open and the pointer rests inside the plug-in's
// window (no crossing), then the pointer moves onto an item and rests; with
// two windows, the other one is measured while it rests.
TEST_F (HostedMenusRealWindow, theLitMenuItemIsTheOneUnderTheRestingPointerAfterTheHostMovedItsWindowWithTheMenuOpen)
{
    const Habit plain { "plain", {}, false };
    constexpr int rename = 3, padMenuItems = 6, row = 22;

    for (const auto twoWindows : { false, true })
    {
        SCOPED_TRACE (twoWindows ? "with a second plug-in window, measured last" : "one plug-in window");
        hosts.clear();
        auto& host = openHost ({ 40, 40 }, plain);
        // Below, over the lower part of the first (the menu opens near the top).
        auto* other = twoWindows ? &openHost ({ 40, 480 }, plain, &host) : nullptr;

        const auto menu = openPopUp (host, layout->pad (0), true);
        ASSERT_TRUE (menu.isOpen()) << "the pad menu did not open";

        // The pointer rests in the plug-in's window, beside the menu.
        host.moveTo (besideOf (menu));
        host.waitForIdles (5);

        host.moveWindow ({ 40, 40 + row });
        host.waitForIdles (5);

        const auto unlit = host.grab();
        const auto item = menu.itemCentre (rename, padMenuItems);
        host.moveTo (item);
        host.waitForIdles (5);

        // While the pointer rests, JUCE measures the other window (its host
        // laid it out again).
        if (other != nullptr)
        {
            other->withWindow ("moving the other editor's window inside its host's", [] (XlibHostWindow& w)
            {
                EXPECT_TRUE (w.moveEditorWindow (1, 0));
            });
        }

        host.waitForIdles (10);   // the menu's timer looks at the pointer several times

        // The screen shows it (a fault would light another item at each look).
        EXPECT_TRUE (host.idleUntil ([&] { return menu.litItem (unlit, host.grab(), padMenuItems) == rename; }))
            << "the lit item is not the one under the pointer: item " << menu.litItem (unlit, host.grab(), padMenuItems);

        host.slowClick (item);
        const auto name = juce::String (twoWindows ? "Moved2" : "Moved1");
        host.type (name);
        host.key (XK_Return);
        EXPECT_TRUE (host.idleUntil ([&] { return storedState (host).padLabel (0) == name; })) << "Rename did not act";
    }
}

// The host's window moves under a pointer that rests on an item, or the host
// lays its window out again and the editor moves inside it: no event reaches
// the plug-in's window (nor, in the second case, JUCE's connection), and the
// item now under the pointer is the one above. (A window manager putting the
// host's window into its frame unmaps and maps it: the menu closes.)
TEST_F (HostedMenusRealWindow, theLitMenuItemFollowsTheWindowThatMovesUnderTheRestingPointer)
{
    const Habit plain { "plain", {}, false };
    constexpr int rename = 3, padMenuItems = 6, row = 22;

    const struct
    {
        const char* what;
        // Moves the editor; where it then lies on the screen.
        std::function<juce::Rectangle<int> (XlibEditorHost&)> move;
    } moves[] = {
        { "the host moves its window", [] (XlibEditorHost& h)
          {
              h.moveWindow ({ 40, 40 + row });
              return h.editorArea();
          } },
        { "the host moves the editor inside its window", [] (XlibEditorHost& h)
          {
              h.withWindow ("moving the editor inside the host's window", [] (XlibHostWindow& w) { w.moveInnerWindow (0, 32 + row); });
              return h.editorArea().translated (0, row);
          } },
    };

    for (const auto& m : moves)
    {
        SCOPED_TRACE (m.what);
        hosts.clear();
        auto& host = openHost ({ 40, 40 }, plain);

        const auto menu = openPopUp (host, layout->pad (0), true);
        ASSERT_TRUE (menu.isOpen()) << "the pad menu did not open";
        host.moveTo (besideOf (menu));
        host.waitForIdles (5);
        const auto unlit = host.grab();

        host.moveTo (menu.itemCentre (rename, padMenuItems));
        host.waitForIdles (5);
        ASSERT_TRUE (host.idleUntil ([&] { return menu.litItem (unlit, host.grab(), padMenuItems) == rename; }));

        // The pointer stays where it is on the screen; the editor and its
        // menu move down a row under it.
        const auto nowAt = m.move (host);
        host.waitForIdles (10);

        // What the editor shows where it now lies (a fault keeps the item lit
        // that lay there before).
        EXPECT_TRUE (host.idleUntil ([&] { return menu.litItem (unlit, grabScreen (nowAt), padMenuItems) == rename - 1; }))
            << "the lit item is not the one under the pointer: item " << menu.litItem (unlit, grabScreen (nowAt), padMenuItems);
        host.key (XK_Escape);
    }
}

// The wrong item acting: the host's GUI thread (the plug-in's message thread
// while its window is open) is busy while the button is released, so that in
// the next idle call the menu's timer may see the button up before JUCE reads
// the release event, and acts on the item it lit.
TEST_F (HostedMenusRealWindow, aClickReleasedWhileTheHostIsBusyActsOnTheItemUnderThePointerAfterTheHostMovedItsWindow)
{
    const Habit plain { "plain", {}, false };
    constexpr int rename = 3, padMenuItems = 6, row = 22;
    auto& host = openHost ({ 40, 40 }, plain);

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        const auto menu = openPopUp (host, layout->pad (0), true);
        ASSERT_TRUE (menu.isOpen()) << "the pad menu did not open";
        host.moveTo (besideOf (menu));
        host.waitForIdles (3);
        host.moveWindow ({ 40, 40 + row * ((round + 1) % 2) });
        host.waitForIdles (3);

        const auto item = menu.itemCentre (rename, padMenuItems);
        host.moveTo (item);
        host.waitForIdles (8);

        XPointer hand;
        hand.buttonNow (true);
        host.waitForIdles (4);

        std::thread busy ([&] { host.onHostThread ("keeping the host busy", [] { juce::Thread::sleep (250); }); });
        juce::Thread::sleep (80);
        hand.buttonNow (false);
        busy.join();
        host.waitForIdles (4);
        hand.moveTo (host.onScreen (item) + juce::Point<int> (1, 0));
        host.waitForIdles (4);

        const auto name = "Busy" + juce::String (round);
        host.type (name);
        host.key (XK_Return);
        EXPECT_TRUE (host.idleUntil ([&] { return storedState (host).padLabel (0) == name; }))
            << "Rename did not act; the pad is called " << storedState (host).padLabel (0);
        host.key (XK_Escape);
        host.waitForIdles (3);
    }
}

} // namespace

namespace
{

// One pop-up of the pairs below: what opens it, in two places (two pads, two
// notes, two files, two "i" buttons), so that a pop-up can follow itself.
struct PairedPopUp
{
    char letter;
    const char* what;
    std::function<juce::Point<int> (int place)> at;
    bool right;
};

class HostedPopUpPairsRealWindow : public HostedMenusRealWindow
{
public:
    void SetUp() override
    {
        HostedMenusRealWindow::SetUp();

        // The folder box offers the test's own folders only: its menu's
        // height decides which presses land beside it, and the hosted tests
        // before this one left folders of their own.
        if (layout != nullptr)
        {
            layout->forgetFoldersOutside (tree.root);
            layout->addFavouriteFolder (tree.root);
        }
    }

    std::vector<PairedPopUp> popUps()
    {
        auto& l = *layout;

        // The last two rows of the file list: the folder box's menu covers
        // the first ones.
        std::vector<juce::File> entries { tree.a, tree.b, tree.c, tree.kit2, tree.kit10, tree.alpha };
        std::sort (entries.begin(), entries.end(), [&l] (const juce::File& x, const juce::File& y)
        {
            return l.fileListRow (x) > l.fileListRow (y);
        });
        const juce::File files[] = { entries[0], entries[1] };
        return {
            { 'F', "the folder box", [&l] (int) { return l.folderBox(); }, false },
            { 'P', "the preset list", [&l] (int) { return l.presetList(); }, false },
            { 'M', "a pad menu", [&l] (int place) { return l.pad (place == 0 ? 16 : 3); }, true },
            { 'N', "a note-map menu", [&l] (int place) { return l.padMapping (place == 0 ? 2 : 11); }, false },
            { 'L', "a file's menu", [&l, files] (int place) { return l.fileRow (files[place]); }, true },
            { 'C', "an info call-out", [&l] (int place) { return l.infoButton (place); }, false },
        };
    }

    const PairedPopUp& popUp (char letter)
    {
        if (paired.empty())
            paired = popUps();

        return *std::find_if (paired.begin(), paired.end(), [letter] (const PairedPopUp& p) { return p.letter == letter; });
    }

    std::vector<PairedPopUp> paired;

    void press (XlibEditorHost& host, const PairedPopUp& p, int place)
    {
        p.right ? host.rightClick (p.at (place)) : host.click (p.at (place));
    }

    // The browser shows the test's own folder, whatever an earlier test left
    // in the settings.
    void showTestFolder (XlibEditorHost& host)
    {
        const auto folders = layout->folderBoxFolders();
        const auto index = folders.indexOf (tree.root.getFullPathName());
        ASSERT_GE (index, 0) << folders.joinIntoString (", ");
        const auto menu = openPopUp (host, layout->folderBox());
        ASSERT_TRUE (menu.isOpen()) << "the folder box did not open";
        chooseItem (host, menu.itemCentre (index, folders.size()));
        ASSERT_TRUE (host.idleUntil ([&] { return browser_test::storedBrowsedFolder() == tree.root.getFullPathName(); }));
        host.waitForIdles (10);
    }

    // Where each pop-up of the sequence shows, opened with nothing else open
    // and closed with a click outside.
    std::map<std::pair<char, int>, PopUpOnScreen> learn (XlibEditorHost& host, const std::string& letters)
    {
        std::map<std::pair<char, int>, PopUpOnScreen> shown;

        for (auto letter : letters)
            for (int place : { 0, 1 })
            {
                const auto& p = popUp (letter);
                SCOPED_TRACE (juce::String (p.what) + " in place " + juce::String (place));
                const auto popUpShown = openPopUp (host, p.at (place), p.right);
                EXPECT_TRUE (popUpShown.isOpen()) << "it did not open";
                host.click (HostedEditorLayout::quietSpot());
                EXPECT_TRUE (host.idleUntil ([&] { return ! popUpShown.isShownIn (host.grab()); })) << "it stayed open";
                shown[{ letter, place }] = popUpShown;
            }

        return shown;
    }

    // Opens the pop-ups of the sequence one after the other, each with one
    // press while the one before is open, taking turns among the windows.
    void openInTurn (const std::string& sequence, const std::vector<XlibEditorHost*>& windows,
                     const std::map<std::pair<char, int>, PopUpOnScreen>& shown)
    {
        std::map<char, int> visits;
        const PopUpOnScreen* before = nullptr;
        const char* beforeWhat = "nothing";

        for (size_t step = 0; step < sequence.size(); ++step)
        {
            const auto& p = popUp (sequence[step]);
            const auto place = visits[p.letter]++ % 2;
            auto& host = *windows[step % windows.size()];
            const auto& now = shown.at ({ p.letter, place });
            SCOPED_TRACE (juce::String (p.what) + " (place " + juce::String (place) + ") after " + beforeWhat
                          + (windows.size() > 1 ? " in the other window" : "") + ", step " + juce::String ((int) step));

            // Each press lands beside the pop-up open before, not on it.
            if (before != nullptr && windows.size() == 1)
            {
                ASSERT_FALSE (before->area.contains (p.at (place))) << "the sequence presses on the pop-up before";
            }

            press (host, p, place);
            EXPECT_TRUE (host.idleUntil ([&] { return now.isShownIn (host.grab()); })) << "it did not open on the first press";

            if (before != nullptr && windows.size() == 1 && ! before->area.intersects (now.area))
            {
                EXPECT_TRUE (host.idleUntil ([&] { return ! before->isShownIn (host.grab()); })) << "the pop-up before stayed open";
            }

            before = &now;
            beforeWhat = p.what;
        }

        for (auto* window : windows)
        {
            window->click (HostedEditorLayout::quietSpot());
            window->waitForIdles (5);
        }
    }

    // Does what the hand does while the host's GUI thread is held (a busy
    // host), then lets it go: the plug-in reads it all in one batch of X
    // events.
    static void whileHostHeld (XlibEditorHost& host, const std::function<void()>& hand)
    {
        juce::WaitableEvent held, letGo;
        std::thread holder ([&]
        {
            host.onHostThread ("holding the host's GUI thread", [&]
            {
                held.signal();
                letGo.wait();
            });
        });

        held.wait();
        hand();
        letGo.signal();
        holder.join();
    }

    // As a hand ends a click (see XlibEditorHost).
    static void endClick (XPointer& hand, juce::Point<int> at)
    {
        hand.moveTo (at + juce::Point<int> (1, 0));
        hand.moveTo (at);
    }

    // Makes the presses while the host's GUI thread is held: the plug-in
    // reads them all in one batch of X events.
    void pressInOneBatch (XlibEditorHost& host, const std::vector<std::pair<char, int>>& presses)
    {
        XPointer hand;
        juce::Point<int> at;

        whileHostHeld (host, [&]
        {
            for (const auto& [letter, place] : presses)
            {
                const auto& p = popUp (letter);
                at = host.onScreen (p.at (place));
                p.right ? hand.rightClick (at) : hand.click (at);
            }
        });

        endClick (hand, at);
    }

    // Escape, then at once a press on what opens the pop-up, while the host
    // is held: the plug-in reads both in one batch, as a host does that
    // idles its window after both (at once, or within its idle period).
    void escapeThenPressInOneBatch (XlibEditorHost& host, const PairedPopUp& p)
    {
        XPointer hand;
        const auto at = host.onScreen (p.at (0));

        whileHostHeld (host, [&]
        {
            hand.key (XK_Escape);
            p.right ? hand.rightClick (at) : hand.click (at);
        });

        endClick (hand, at);
    }

    void openSettings (XlibEditorHost& host) { host.click (layout->settingsIcon()); host.waitForIdles (5); }
    void closeSettings (XlibEditorHost& host) { host.click (layout->settingsClose()); host.waitForIdles (5); }
};

// Every pop-up follows every other once: the menus, with the pad grid shown;
// then, with the settings open over the grid, the info call-outs beside the
// browser's folder box and file menus.
const std::string menusInTurn = "FPFMFNFLPMPNPLMNMMLNNLLF";
const std::string callOutsInTurn = "FLFCLLCCF";

// Seen in Qtractor and in a GTK 3 host: after the folder box or the preset
// list had been open, the first right-click on a pad, or click on a pad's
// note, opened nothing; the second did. A combo box answers a message after
// the press that closed its menu, by closing every open menu: also the one
// that press had just opened. And a press on another pad or file while a
// pad's or file's menu was open only closed that menu.
TEST_F (HostedPopUpPairsRealWindow, everyPopUpOpensOnTheFirstPressWhateverWasOpenBefore)
{
    auto& host = openHost ({ 40, 40 }, habits[0]);
    ASSERT_NO_FATAL_FAILURE (showTestFolder (host));
    const auto menus = learn (host, "FPMNL");
    openInTurn (menusInTurn, { &host }, menus);

    openSettings (host);
    const auto callOuts = learn (host, "FLC");
    openInTurn (callOutsInTurn, { &host }, callOuts);
    closeSettings (host);
}

// The same with two plug-in windows of one host process, taking turns: a
// pop-up open in one window and a press in the other.
TEST_F (HostedPopUpPairsRealWindow, everyPopUpOpensOnTheFirstPressWhilePopUpsOfAnotherWindowWereOpen)
{
    auto& upper = openHost ({ 20, 20 }, habits[0]);
    auto& lower = openHost ({ 20, 600 }, habits[0], &upper);
    ASSERT_NO_FATAL_FAILURE (showTestFolder (upper));
    ASSERT_NO_FATAL_FAILURE (showTestFolder (lower));

    const auto menus = learn (upper, "FPMNL");
    openInTurn (menusInTurn, { &upper, &lower }, menus);
}

// Seen with a busy host: two right-clicks on a pad, read in one batch, left
// two pad menus stacked, and one Escape (or one click outside) closed only the
// top one. Each press queued its own menu a message later, with nothing to say
// that one was on its way already; a combo box opens its list the same way.
// The host's GUI thread is held while the two presses are made: what the last
// press asks for is what opens, and one Escape leaves nothing open.
TEST_F (HostedPopUpPairsRealWindow, twoPressesReadInOneBatchOpenOnlyTheLastOnesPopUpAndOneEscapeClosesIt)
{
    auto& host = openHost ({ 40, 40 }, habits[0]);
    ASSERT_NO_FATAL_FAILURE (showTestFolder (host));
    const auto shown = learn (host, "FML");

    const struct
    {
        const char* what;
        std::pair<char, int> first, last;
    } pairs[] = {
        { "one pad twice", { 'M', 0 }, { 'M', 0 } },
        { "two pads", { 'M', 0 }, { 'M', 1 } },
        { "a file, then a pad", { 'L', 0 }, { 'M', 1 } },
        { "the folder box, then a pad", { 'F', 0 }, { 'M', 0 } },
        { "a pad, then the folder box", { 'M', 1 }, { 'F', 0 } },
    };

    for (const auto& pair : pairs)
    {
        SCOPED_TRACE (pair.what);
        const auto& first = shown.at (pair.first);
        const auto& last = shown.at (pair.last);

        pressInOneBatch (host, { pair.first, pair.last });
        ASSERT_TRUE (host.idleUntil ([&] { return last.isShownIn (host.grab()); })) << "the last press's pop-up did not open";

        // Both would have opened in the same idle call; the screen shows
        // them at the next paint.
        host.waitForIdles (3);

        if (! first.area.intersects (last.area))
        {
            EXPECT_FALSE (first.isShownIn (host.grab())) << "the first press's pop-up opened too";
        }

        host.key (XK_Escape);
        EXPECT_TRUE (host.idleUntil ([&] { const auto now = host.grab(); return ! last.isShownIn (now) && ! first.isShownIn (now); }))
            << "a pop-up is left open after one Escape";
    }
}

} // namespace

namespace
{

// A press on the control that opened a pop-up, while it is open, only closes
// it: it must not open it again at once.
TEST_F (HostedPopUpPairsRealWindow, aPressOnAPopUpsOwnButtonClosesItAndOpensNothing)
{
    auto& host = openHost ({ 40, 40 }, habits[0]);

    for (auto letter : { 'N', 'F' })
    {
        const auto& p = popUp (letter);
        SCOPED_TRACE (p.what);
        const auto shown = openPopUp (host, p.at (0), p.right);
        ASSERT_TRUE (shown.isOpen()) << "it did not open";

        press (host, p, 0);
        EXPECT_TRUE (host.idleUntil ([&] { return ! shown.isShownIn (host.grab()); })) << "it stayed open";
        host.waitForIdles (10);
        EXPECT_FALSE (shown.isShownIn (host.grab())) << "it opened again";
    }
}

// Seen in Qtractor: a press on a pad's note right after Escape had closed the
// note-map menu (before the host's next idle call, or soon after it) opened
// nothing; so did one on the preset list or the folder box after Escape had
// closed its list, while the pad menu opened again. Until the answer of what
// closed came, a message after Escape, the press counted as one on the open
// pop-up's own button, which only closes it. (The host with the habit of
// taking the input focus holds each press until its own event loop runs, after
// the idle call that read Escape: there the press comes just after the answer.)
TEST_F (HostedPopUpPairsRealWindow, aPressOnAPopUpsButtonReadTogetherWithTheEscapeThatClosedItOpensIt)
{
    for (const auto* habit : { &habits[0], &habits[1] })
    {
        SCOPED_TRACE (habit->what);
        hosts.clear();
        auto& host = openHost ({ 40, 40 }, *habit);

        for (auto letter : { 'N', 'M', 'P', 'F' })
        {
            const auto& p = popUp (letter);
            SCOPED_TRACE (p.what);
            const auto shown = openPopUp (host, p.at (0), p.right);
            ASSERT_TRUE (shown.isOpen()) << "it did not open";

            escapeThenPressInOneBatch (host, p);

            // Both read and answered, and the window drawn since.
            host.waitForIdles (5);
            EXPECT_TRUE (host.idleUntil ([&] { return shown.isShownIn (host.grab()); })) << "the press opened nothing";

            host.key (XK_Escape);
            ASSERT_TRUE (host.idleUntil ([&] { return ! shown.isShownIn (host.grab()); })) << "Escape left it open";
        }
    }
}

} // namespace

} // namespace hosted_menus_real_window_tests

// The built plug-in's pop-ups with two of its windows open in one host
// process, at the places a host restores them: one at the top left of the
// screen, one lower right, as Ardour 7 restores the windows of a session
// (editors at 1,54 and 513,646). JUCE keeps one screen position for every
// embedded window of a process; a pop-up open in one window must be placed
// and hit-tested by its own window's place, wherever the pointer is.
#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "HostedEditorLayout.h"
#include "PopUpOnScreen.h"
#include "TestSupport.h"
#include "XlibEditorHost.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace hosted_two_window_pop_ups_real_window_tests
{

using namespace gui_support;

namespace
{

// The host's strip above each editor, and where the editors lie on the screen.
constexpr int strip = 32;
const juce::Point<int> upperEditor { 1, 54 }, lowerEditor { 513, 646 };

// A pop-up of the editor, and what opens it.
struct PopUpKind
{
    const char* what;
    std::function<juce::Point<int>()> opener;
    bool right = false;        // opened with the right button
    bool inSettings = false;   // opened from the settings panel, which opens first
};

class HostedTwoWindowPopUpsRealWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";

        layout = std::make_unique<HostedEditorLayout> (tree.root);
        ASSERT_NO_FATAL_FAILURE (writePresets());

        upper = std::make_unique<XlibEditorHost> (upperEditor - juce::Point<int> (0, strip), strip);
        lower = std::make_unique<XlibEditorHost> (*upper, lowerEditor - juce::Point<int> (0, strip), strip);

        for (auto* host : { upper.get(), lower.get() })
        {
            ASSERT_TRUE (host->isLoaded()) << host->loadError();
            ASSERT_TRUE (host->openEditor());
            ASSERT_EQ (host->editorArea().getPosition(), host == upper.get() ? upperEditor : lowerEditor);
            ASSERT_TRUE (host->idleUntil ([&] { return showsItsHeader (*host); })) << "the editor never drew";
        }
    }

    void TearDown() override
    {
        lower.reset();
        upper.reset();
        layout.reset();
        XPointer().park();
    }

    // Presets enough for the preset list to reach over the pads.
    void writePresets()
    {
        juce::MemoryBlock state;
        MorvixAudioProcessor().getStateInformation (state);

        for (int i = 0; i < 8; ++i)
            ASSERT_TRUE (lm::ProductFolders::getPresetFolder().getChildFile ("two-windows-" + juce::String (i) + ".mvx")
                             .replaceWithData (state.getData(), state.getSize()));

        presets = lm::ProductFolders::getPresetFolder().findChildFiles (juce::File::findFiles, false, "*.mvx").size();
    }

    bool showsItsHeader (XlibEditorHost& host) const
    {
        const auto picture = host.grab();
        const auto hostColour = juce::Colour ((juce::uint32) (0xff000000 | XlibHostWindow::background));
        return picture.isValid() && ! sameColour (picture.getPixelAt (layout->editorWidth() / 2, 10), hostColour, 2);
    }

    const PopUpKind padMenu { "the pad menu", [this] { return layout->pad (0); }, true };
    const PopUpKind noteMapMenu { "the note-map menu", [this] { return layout->padMapping (0); } };
    const PopUpKind presetList { "the preset list", [this] { return layout->presetList(); } };
    const PopUpKind folderBox { "the folder box", [this] { return layout->folderBox(); } };
    const PopUpKind callOut { "an info call-out", [this] { return layout->infoButton (0); }, false, true };

    // Waits until the area changed on the screen after what was done; true
    // when it did.
    static bool waitForChange (XlibEditorHost& host, const juce::Image& before)
    {
        return host.idleUntil ([&] { return PopUpOnScreen::find (before, host.grab()).isOpen(); });
    }

    // Opens the pop-up in the window; where it shows.
    PopUpOnScreen open (XlibEditorHost& host, const PopUpKind& kind)
    {
        if (kind.inSettings)
        {
            const auto withoutSettings = host.grab();
            host.click (layout->settingsIcon());
            EXPECT_TRUE (waitForChange (host, withoutSettings)) << "the settings did not open";
            host.waitForIdles (3);
        }

        const auto before = host.grab();
        kind.right ? host.rightClick (kind.opener()) : host.click (kind.opener());
        waitForChange (host, before);
        host.waitForIdles (3);
        return PopUpOnScreen::find (before, host.grab());
    }

    // Closes what the window still shows of the pop-up with a press outside
    // it, and the settings it opened from.
    void close (XlibEditorHost& host, const PopUpKind& kind, const PopUpOnScreen& popUp)
    {
        if (popUp.isShownIn (host.grab()))
        {
            host.click (HostedEditorLayout::quietSpot());
            EXPECT_TRUE (host.idleUntil ([&] { return ! popUp.isShownIn (host.grab()); })) << "it stayed open";
        }

        if (kind.inSettings)
        {
            host.click (layout->settingsClose());
            host.waitForIdles (5);
        }
    }

    // What a right-click opens a menu on: a pad (its menu opens where the
    // press lands) or an entry of the file list.
    struct Target
    {
        juce::String what;
        juce::Point<int> at;
        bool menuAtThePress = false;
    };

    // The pad that shares the most of the area, pressed in the middle of
    // what they share, or else an entry of the file list whose middle lies in
    // it; none (an empty name) when neither does.
    Target targetUnder (juce::Rectangle<int> area) const
    {
        Target found;
        int shared = 0;

        for (int pad = 0; pad < layout->padsShown(); ++pad)
        {
            const auto both = layout->padArea (pad).reduced (2).getIntersection (area.reduced (2));

            if (both.getWidth() >= 8 && both.getHeight() >= 8 && both.getWidth() * both.getHeight() > shared)
            {
                found = { "pad " + juce::String (pad), both.getCentre(), true };
                shared = both.getWidth() * both.getHeight();
            }
        }

        for (const auto& entry : { tree.a, tree.b, tree.c, tree.alpha, tree.kit2, tree.kit10 })
            if (found.what.isEmpty() && area.reduced (4).contains (layout->fileRow (entry)))
                found = { entry.getFileName(), layout->fileRow (entry), false };

        return found;
    }

    struct Pair
    {
        const char* what;
        XlibEditorHost& withPopUp;
        XlibEditorHost& other;
    };

    std::vector<Pair> pairs()
    {
        return { { "open in the upper window, the press in the lower", *upper, *lower },
                 { "open in the lower window, the press in the upper", *lower, *upper } };
    }

    const browser_test::Tree tree { "two-window-pop-ups" };
    std::unique_ptr<HostedEditorLayout> layout;
    int presets = 0;
    std::unique_ptr<XlibEditorHost> upper, lower;
};

// Seen in Ardour 7 with two tracks holding the plug-in: with a pop-up open in
// one window, a right-click on a pad of the other window closed the pop-up
// and opened nothing, about every other time, wherever the press landed on
// the spot that, measured from each editor's own corner, the pop-up covered.
// A call-out, which holds no modal state, stayed open.
TEST_F (HostedTwoWindowPopUpsRealWindow, aPressInOneWindowWhereTheOthersPopUpLiesClosesItAndReachesThePadThere)
{
    // The look of a menu, as the pad menu shows it.
    const auto padsMenu = open (*upper, padMenu);
    ASSERT_TRUE (padsMenu.isOpen()) << "the pad menu did not open";
    const auto menuColour = padsMenu.colour;
    close (*upper, padMenu, padsMenu);

    for (const auto* kind : { &padMenu, &noteMapMenu, &presetList, &folderBox, &callOut })
    {
        for (auto& pair : pairs())
        {
            SCOPED_TRACE (juce::String (kind->what) + ", " + pair.what);
            const auto popUp = open (pair.withPopUp, *kind);
            ASSERT_TRUE (popUp.isOpen()) << "it did not open";

            saveScreenshot (grabScreen (screenArea()), ("two-windows-open-" + juce::String (kind->what) + "-"
                                                        + (&pair.withPopUp == upper.get() ? "upper" : "lower"))
                                                           .replaceCharacter (' ', '-'));
            const auto target = targetUnder (popUp.area);
            ASSERT_TRUE (target.what.isNotEmpty()) << "nothing that opens a menu lies under it, at " << popUp.area.toString();
            SCOPED_TRACE ("pressing on " + target.what);

            // The hand passes over the pop-up, moves into the other window,
            // rests there a while, and right-clicks as it arrives on the spot.
            auto& other = pair.other;
            pair.withPopUp.moveTo (popUp.area.getCentre());
            pair.withPopUp.waitForIdles (3);
            other.moveTo (target.at + juce::Point<int> (1, 0));
            other.waitForIdles (5);
            const auto before = other.grab();
            other.rightClick (target.at);

            EXPECT_TRUE (pair.withPopUp.idleUntil ([&] { return ! popUp.isShownIn (pair.withPopUp.grab()); }))
                << "the pop-up stayed open";
            EXPECT_TRUE (other.idleUntil ([&] { return PopUpOnScreen::find (before, other.grab()).colour == menuColour; }))
                << "the press opened no menu";
            const auto opened = PopUpOnScreen::find (before, other.grab());

            if (target.menuAtThePress)
            {
                EXPECT_TRUE (opened.area.contains (target.at + juce::Point<int> (6, 6)))
                    << "the menu did not open where the press landed: " << opened.area.toString();
            }

            saveScreenshot (grabScreen (screenArea()), ("two-windows-press-" + juce::String (kind->what) + "-"
                                                        + (&pair.withPopUp == upper.get() ? "upper" : "lower"))
                                                           .replaceCharacter (' ', '-'));

            close (other, padMenu, opened);
            close (pair.withPopUp, *kind, popUp);
        }
    }
}

// A spot in the window beside the menu, where the pointer rests without
// lighting any of its items.
juce::Point<int> besideOf (const PopUpOnScreen& menu)
{
    return menu.area.getX() > 80 ? juce::Point<int> (menu.area.getX() - 60, menu.area.getY() + 10)
                                 : juce::Point<int> (menu.area.getRight() + 60, menu.area.getY() + 10);
}

// A menu, and two of its items that light when the pointer rests on them.
struct LitRow
{
    const PopUpKind& kind;
    int items, first, aimed;
};

// Seen in a plain Xlib host with two plug-in windows: with a pad menu open in
// one and the pointer resting in the other, far away, the menu lit the item
// that lay, measured from its own editor's corner, where the pointer lay in
// the other editor.
TEST_F (HostedTwoWindowPopUpsRealWindow, thePointerRestingInOneWindowLightsNothingOfTheOthersMenu)
{
    const LitRow rows[] = {
        { padMenu, 6, 5, 4 },        // from Clean/Reorder to Record
        { noteMapMenu, 11, 10, 0 },  // from enable/disable to C-2's octave
        { presetList, presets, presets - 1, 0 },
    };

    for (const auto& row : rows)
    {
        for (auto& pair : pairs())
        {
            SCOPED_TRACE (juce::String (row.kind.what) + ", " + pair.what);
            auto& window = pair.withPopUp;
            const auto menu = open (window, row.kind);
            ASSERT_TRUE (menu.isOpen()) << "it did not open";

            window.moveTo (besideOf (menu));
            window.waitForIdles (5);
            const auto unlit = window.grab();

            window.moveTo (menu.itemCentre (row.first, row.items));
            ASSERT_TRUE (window.idleUntil ([&] { return menu.litItem (unlit, window.grab(), row.items) == row.first; }))
                << "the item under the pointer did not light";

            // Into the other window, where the aimed item lies from its
            // corner; the hand rests there, moving a little as a hand does,
            // while the menu's timer looks at it.
            const auto aimed = menu.itemCentre (row.aimed, row.items);
            pair.other.moveTo (aimed);
            EXPECT_TRUE (window.idleUntil ([&] { return menu.litItem (unlit, window.grab(), row.items) != row.first; }))
                << "the item stayed lit";

            int litMeanwhile = -1;

            for (int step = 0; step < 8; ++step)
            {
                pair.other.moveTo (aimed + juce::Point<int> (step % 2, 0));
                litMeanwhile = std::max (litMeanwhile, menu.litItem (unlit, window.grab(), row.items));
            }

            EXPECT_EQ (litMeanwhile, -1) << "an item lit up";

            saveScreenshot (grabScreen (screenArea()), ("two-windows-resting-" + juce::String (row.kind.what) + "-"
                                                        + (&window == upper.get() ? "upper" : "lower"))
                                                           .replaceCharacter (' ', '-'));
            close (window, row.kind, menu);
        }
    }
}

// Holds the host's GUI thread, which serves both windows, busy for a while,
// as a host drawing or saving is, while the hand does something: the
// plug-ins read no event and run no timer meanwhile; a menu's timer that
// fell due looks at the pointer first when the host lets go, before the
// events are read.
void whileTheHostIsBusy (XlibEditorHost& host, const std::function<void()>& doing)
{
    constexpr int busyMilliseconds = 250;   // five looks of a menu's timer
    std::atomic<bool> held { false }, done { false };
    std::thread busy ([&]
    {
        host.onHostThread ("keeping the host busy", [&]
        {
            held = true;
            const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) busyMilliseconds;

            while (! done || juce::Time::getMillisecondCounter() < until)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        });
    });

    while (! held)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    doing();
    done = true;
    busy.join();
}

// A menu, and an item of it that acts when run.
struct ActingRow
{
    const PopUpKind& kind;
    int items, aimed;
};

// A click in one window that a busy host reads late, while a menu is open in
// the other and the hand passed over it on its way: the menu's timer looks at
// the real pointer and buttons before the events are read. It took the
// pointer resting in the other window for the pointer over its item at the
// same spot, and JUCE took the move read after the look for a press of its
// own, so that the press itself never reached the pad; a menu that sees the
// button go up before it reads the press would run the item.
TEST_F (HostedTwoWindowPopUpsRealWindow, aClickInOneWindowReadLateByABusyHostReachesItAndRunsNothingOfTheOthersMenu)
{
    const ActingRow rows[] = {
        { presetList, presets, 2 },   // loads a preset
        { noteMapMenu, 11, 10 },      // turns the pad's note off
        { padMenu, 6, 5 },            // cleans and reorders the pad favourites
    };

    const struct
    {
        const char* what;
        bool pressReadLate;
    } clicks[] = {
        { "the last move and the press read late", true },
        { "the release read late", false },
    };

    for (const auto& click : clicks)
    {
        for (const auto& row : rows)
        {
            for (auto& pair : pairs())
            {
                SCOPED_TRACE (juce::String (row.kind.what) + ", " + pair.what + ", " + click.what);
                auto& window = pair.withPopUp;
                auto& other = pair.other;
                const auto menu = open (window, row.kind);
                ASSERT_TRUE (menu.isOpen()) << "it did not open";
                const auto stateBefore = PluginProbe::getChunk (window.plugin());

                // Over the item, then into the other window: where the item
                // lies from its corner, or, for a press that must reach
                // something, on a pad or file under the menu.
                window.moveTo (menu.itemCentre (row.aimed, row.items));
                window.waitForIdles (3);
                const auto target = targetUnder (menu.area);
                ASSERT_TRUE (target.what.isNotEmpty()) << "nothing that opens a menu lies under it";
                const auto aimed = click.pressReadLate ? target.at : menu.itemCentre (row.aimed, row.items);
                other.moveTo (aimed + juce::Point<int> (1, 0));
                other.waitForIdles (5);
                const auto before = other.grab();

                XPointer hand;

                if (click.pressReadLate)
                {
                    whileTheHostIsBusy (other, [&]
                    {
                        hand.moveTo (other.onScreen (aimed));
                        hand.buttonNow (true, 3);
                    });
                    other.waitForIdles (2);
                    hand.buttonNow (false, 3);
                }
                else
                {
                    hand.moveTo (other.onScreen (aimed));
                    hand.buttonNow (true, 3);
                    other.waitForIdles (4);
                    whileTheHostIsBusy (other, [&] { hand.buttonNow (false, 3); });
                }

                EXPECT_TRUE (window.idleUntil ([&] { return ! menu.isShownIn (window.grab()); })) << "the menu stayed open";

                if (click.pressReadLate)
                {
                    EXPECT_TRUE (other.idleUntil ([&] { return PopUpOnScreen::find (before, other.grab()).colour == menu.colour; }))
                        << "the press opened no menu where it landed";
                }

                other.waitForIdles (5);
                EXPECT_EQ (PluginProbe::getChunk (window.plugin()), stateBefore) << "the menu's window changed";

                // Whatever the click opened there closes.
                other.click (HostedEditorLayout::quietSpot());
                other.waitForIdles (5);
            }
        }
    }
}

} // namespace

} // namespace hosted_two_window_pop_ups_real_window_tests

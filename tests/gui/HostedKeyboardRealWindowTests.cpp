// The keyboard of the built plug-in's editor in a host window written with
// Xlib alone (XlibEditorHost: as GTK hosts do, the window takes the input
// focus when its own area is clicked and receives whatever keys reach it),
// used with the real pointer and keyboard through XTest, in the orders of
// clicks a musician produces: text fields take their typing after any pop-up
// or a visit to the host; menus and call-outs take their keys; the file list
// moves and acts; every key nothing uses reaches the host; the browser does
// not rescan while the user clicks between host and plug-in; and the window
// closes at once with anything open.
#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "HostedEditorFixture.h"
#include "HostedEditorLayout.h"
#include "StoredChunk.h"
#include "TestSupport.h"
#include "XlibEditorHost.h"

#include <X11/keysym.h>

#include <sys/inotify.h>

#include <functional>
#include <optional>

namespace hosted_keyboard_real_window_tests
{

using namespace gui_support;

namespace
{

juce::String storedPadLabel (XlibEditorHost& host, int pad)
{
    return StoredChunk (PluginProbe::getChunk (host.plugin())).padLabel (pad);
}

double storedPadValue (XlibEditorHost& host, int pad, const juce::String& attribute)
{
    return StoredChunk (PluginProbe::getChunk (host.plugin())).padValue (pad, attribute);
}

// Counts the times a folder is opened (a scan of it), from its creation to now.
class FolderOpenings
{
public:
    explicit FolderOpenings (const juce::File& folder) : events (folder, IN_OPEN) {}

    bool isWatching() const { return events.isWatching(); }

    int count()
    {
        // The folder itself, not a file inside it.
        for (const auto& e : events.take())
            if ((e.mask & IN_ISDIR) != 0 && e.name.empty())
                ++openings;

        return openings;
    }

private:
    testing_support::FolderEvents events;
    int openings = 0;
};

bool differs (const juce::Image& a, const juce::Image& b)
{
    return ! a.isValid() || ! b.isValid() || ! samePixels (a, b, 12);
}

class HostedKeyboardRealWindow : public HostedEditorFixture
{
public:
    void openHost()
    {
        settingsOpen = false;
        HostedEditorFixture::openHost();
    }

    // The screen below and beside a point, where what a click there opens
    // lies, but not the clicked control itself, which shows the pointer over it.
    juce::Image around (juce::Point<int> at) const
    {
        const auto editorBounds = host->editorArea().withZeroOrigin();
        return grabScreen ((juce::Rectangle<int> (at.x - 40, at.y + 14, 160, 100).getIntersection (editorBounds))
                           + host->editorArea().getPosition());
    }

    // Clicks (the right button when asked) and waits until what the click
    // opens shows.
    bool clickOpens (juce::Point<int> at, bool right = false)
    {
        const auto before = around (at);
        right ? host->rightClick (at) : host->click (at);
        return host->idleUntil ([&] { return differs (before, around (at)); });
    }

    // The keys the host's window received, once a key the plug-in sent on
    // would have arrived: the plug-in sends as it reads a key, and the host
    // reads its window's events after each idle call.
    int hostKeysAfterTheLastKeyWasRead()
    {
        host->waitForIdles (3);
        return hostKeyCount();
    }

    void openSettings()
    {
        if (! std::exchange (settingsOpen, true))
            host->click (layout->settingsIcon());
    }

    void closeSettings()
    {
        if (std::exchange (settingsOpen, false))
            host->click (layout->settingsClose());
    }

    bool settingsOpen = false;
};

// The fault seen in hosts: after a pop-up was dismissed with a click
// elsewhere, or after a click in the host's own window, a text field opened
// but its keys went to the host (JUCE's peer handed the focus back to an
// older component when its window got the input focus again).
TEST_F (HostedKeyboardRealWindow, afterAnyPopUpOrAVisitToTheHostATextFieldTakesItsTypingAndTheHostNone)
{
    auto& t = *this;
    const struct
    {
        const char* what;
        std::function<void()> openAndDismiss;
    } before[] = {
        { "the pad menu", [&] { t.closeSettings(); EXPECT_TRUE (t.clickOpens (t.layout->pad (5), true)); t.host->click (t.layout->quietSpot()); } },
        { "the note-map menu", [&] { t.closeSettings(); EXPECT_TRUE (t.clickOpens (t.layout->padMapping (5))); t.host->click (t.layout->quietSpot()); } },
        { "the preset list", [&] { t.closeSettings(); EXPECT_TRUE (t.clickOpens (t.layout->presetList())); t.host->click (t.layout->quietSpot()); } },
        { "the folder box", [&] { t.closeSettings(); EXPECT_TRUE (t.clickOpens (t.layout->folderBox())); t.host->click (t.layout->quietSpot()); } },
        { "an info call-out", [&] { t.openSettings(); EXPECT_TRUE (t.clickOpens (t.layout->infoButton())); t.closeSettings(); } },
        { "the host's own window", [&] { t.closeSettings(); t.host->click (t.layout->pad (6)); t.host->clickHostStrip(); } },
    };

    int round = 0;
    const struct
    {
        const char* what;
        std::function<bool()> typeIntoIt;
    } fields[] = {
        { "the SLICE tab's value box (the edited pad's TEMPO X)", [&]
          {
              t.closeSettings();
              const auto value = 2 + round % 2;
              t.host->click (t.layout->tempoFactorBox());
              t.host->type (juce::String (value));
              t.host->key (XK_Return);
              return t.host->idleUntil ([&] { return storedPadValue (*t.host, 0, "singleSliceTempo") == value; });
          } },
        { "the settings' BPM box", [&]
          {
              t.openSettings();

              if (t.host->storedValue ("useCustomBaseTempo") != 1.0)
              {
                  t.host->click (t.layout->customTempoSwitch());
                  t.host->idleUntil ([&] { return t.host->storedValue ("useCustomBaseTempo") == 1.0; });
              }

              const auto value = 90 + round;
              t.host->click (t.layout->bpmBox());
              t.host->type (juce::String (value));
              t.host->key (XK_Return);
              return t.host->idleUntil ([&] { return t.host->storedValue ("customBaseTempo") == value; });
          } },
        { "the SAVE AS prompt", [&]
          {
              t.closeSettings();
              const auto name = "take" + juce::String (round);
              t.host->click (t.layout->saveAsButton());
              t.host->type (name);
              t.host->key (XK_Return);
              const auto preset = lm::ProductFolders::getPresetFolder().getChildFile (name + ".mvx");
              return t.host->idleUntil ([&] { return preset.existsAsFile(); });
          } },
    };

    for (const auto& field : fields)
        for (const auto& b : before)
        {
            SCOPED_TRACE (juce::String (field.what) + " after " + b.what);
            ++round;
            b.openAndDismiss();

            const auto keys = hostKeyCount();
            EXPECT_TRUE (field.typeIntoIt()) << "the typing did not reach the field";
            EXPECT_EQ (hostKeysAfterTheLastKeyWasRead(), keys) << "the host received keys typed into the field";
        }
}

TEST_F (HostedKeyboardRealWindow, menusTakeTheirArrowsReturnAndEscapeAndACallOutItsEscape)
{
    const auto keys = hostKeyCount();

    // A press on a pad first: the next pad menu offers "Paste".
    host->click (layout->pad (1));

    // Copy, Paste, Delete, Rename: the fourth item renames the pad.
    ASSERT_TRUE (clickOpens (layout->pad (0), true));
    for (int i = 0; i < 4; ++i)
        host->key (XK_Down);
    host->key (XK_Return);
    host->type ("Src");
    host->key (XK_Return);
    EXPECT_TRUE (host->idleUntil ([&] { return storedPadLabel (*host, 0) == "Src"; })) << "Down x 4, Return chose Rename";

    ASSERT_TRUE (clickOpens (layout->pad (0), true));
    host->key (XK_Down);
    host->key (XK_Return);

    ASSERT_TRUE (clickOpens (layout->pad (3), true));
    host->key (XK_Down);
    host->key (XK_Down);
    host->key (XK_Return);
    EXPECT_TRUE (host->idleUntil ([&] { return storedPadLabel (*host, 3) == "Src"; })) << "Down, Down, Return chose Paste";

    // Escape closes a menu, and an info call-out.
    const auto menuArea = around (layout->pad (4));
    ASSERT_TRUE (clickOpens (layout->pad (4), true));
    host->key (XK_Escape);
    EXPECT_TRUE (host->idleUntil ([&] { return ! differs (menuArea, around (layout->pad (4))); }))
        << "the menu stayed; screen: " << saveScreenshot (around (layout->pad (4)), "menu-after-escape").getFullPathName()
        << ", keys the host read meanwhile: " << hostKeyCount() - keys;

    openSettings();
    const auto callOutArea = around (layout->infoButton());
    ASSERT_TRUE (clickOpens (layout->infoButton()));
    host->key (XK_Escape);
    EXPECT_TRUE (host->idleUntil ([&] { return ! differs (callOutArea, around (layout->infoButton())); })) << "the call-out stayed";

    EXPECT_EQ (hostKeysAfterTheLastKeyWasRead(), keys) << "the host received keys the menus, the rename editor or the call-out took";
}

TEST_F (HostedKeyboardRealWindow, theFileListMovesWithDownAndActsOnReturnWhileTheHostGetsTheRest)
{
    // A folder whose next row is a folder too.
    const auto first = tree.folderNamedMid;
    const auto second = layout->fileListEntry (layout->fileListRow (first) + 1);
    ASSERT_TRUE (second.isDirectory()) << second.getFullPathName();
    const auto keys = hostKeyCount();

    host->click (layout->fileRow (first));
    host->key (XK_Down);
    host->key (XK_Return);
    EXPECT_TRUE (host->idleUntil ([&] { return browser_test::storedBrowsedFolder() == second.getFullPathName(); }))
        << "Return opened the folder Down moved to (the browser shows " << browser_test::storedBrowsedFolder() << ")";
    EXPECT_EQ (hostKeysAfterTheLastKeyWasRead(), keys) << "the host received the list's keys";

    host->key (XK_space);
    EXPECT_TRUE (host->idleUntil ([&] { return host->windowKeyPresses (XK_space) >= 1; })) << "space is the host's while the list takes its arrows";
    host->waitForIdles (3);
    EXPECT_EQ (host->windowKeyPresses (XK_space), 1);
}

TEST_F (HostedKeyboardRealWindow, keysNothingUsesReachTheHostAfterAClickOnAPadATabOrAList)
{
    auto& t = *this;
    const struct
    {
        const char* what;
        std::function<juce::Point<int>()> target;
    } clicks[] = {
        { "a pad", [&] { return t.layout->pad (2); } },
        { "the file list", [&] { return t.layout->fileRow (t.tree.a); } },
        { "a value box's step button", [&] { return t.layout->tempoFactorBox() + juce::Point<int> (20, 22); } },
        { "a tab", [&] { return t.layout->tab ("FILTER"); } },
    };

    int expected = 0;

    for (const auto& c : clicks)
    {
        SCOPED_TRACE (c.what);
        host->click (c.target());
        host->key (XK_space);
        host->keyWith (XK_Control_L, XK_s);
        ++expected;
        EXPECT_TRUE (host->idleUntil ([&] { return host->windowKeyPresses (XK_space) == expected; }));
        EXPECT_TRUE (host->idleUntil ([&] { return host->windowKeyPresses (XK_s) == expected; })) << "Ctrl+S";
    }

    // While a value box edits, it takes what it types and the host the rest.
    host->click (layout->tab ("SLICE"));
    host->click (layout->tempoFactorBox());
    host->key (XK_space);
    host->keyWith (XK_Control_L, XK_s);
    EXPECT_TRUE (host->idleUntil ([&] { return host->windowKeyPresses (XK_s) == expected + 1; })) << "Ctrl+S while a field edits";
    EXPECT_EQ (host->windowKeyPresses (XK_space), expected) << "the field took its space";
    host->key (XK_Escape);
}

// The browser rescans its folder when the host comes back from another
// application, not when the input focus moves between the host's window and
// the plug-in's inside it.
TEST_F (HostedKeyboardRealWindow, theBrowserRescansNothingWhileTheUserClicksBetweenTheHostAndThePlugIn)
{
    // The user works in the host to begin with (it has the input focus).
    host->clickHostStrip();
    FolderOpenings scans (tree.root);
    ASSERT_TRUE (scans.isWatching());
    host->waitForIdles (20);
    const auto settled = scans.count();

    for (int i = 0; i < 5; ++i)
    {
        host->clickHostStrip();
        host->click (layout->pad (8 + i));
    }

    host->waitForIdles (20);
    EXPECT_EQ (scans.count(), settled) << "the browser rescanned its folder";
}

// The host may close the window, then the plug-in, at any moment and without
// serving the window in between: both return at once, a field being edited
// commits, a prompt cancels. JUCE's wrapper puts off deleting an editor while
// anything of it is modal, and the close of the plug-in then waits for good:
// the editor's window gone from the host's as effEditClose returns shows that
// nothing was put off, and the close of the plug-in runs under a watchdog
// that only a hang reaches.
TEST_F (HostedKeyboardRealWindow, closingWithARenameAPromptAMenuOrACallOutOpenWaitsForNothingAndLosesNothing)
{
    auto& t = *this;
    const struct
    {
        const char* what;
        std::function<void()> open;
        std::function<void()> check;
    } cases[] = {
        { "the rename editor",
          [&] { t.host->click (t.layout->pad (1)); EXPECT_TRUE (t.clickOpens (t.layout->pad (2), true));
                for (int i = 0; i < 4; ++i) t.host->key (XK_Down);
                t.host->key (XK_Return); t.host->type ("Hats"); },
          [&] { EXPECT_EQ (storedPadLabel (*t.host, 2), "Hats") << "the rename was lost"; } },
        // Open, with the name typed into it (the host got none of it), so
        // that no file afterwards means cancelled, not never opened.
        { "the SAVE AS prompt",
          [&] { const auto keys = t.hostKeyCount();
                EXPECT_TRUE (t.clickOpens (t.layout->saveAsButton())) << "the prompt did not open";
                t.host->type ("unsaved");
                EXPECT_EQ (t.hostKeysAfterTheLastKeyWasRead(), keys) << "the name was not typed into the prompt"; },
          [&] { EXPECT_FALSE (lm::ProductFolders::getPresetFolder().getChildFile ("unsaved.mvx").exists()) << "not cancelled"; } },
        { "the pad menu",
          [&] { EXPECT_TRUE (t.clickOpens (t.layout->pad (2), true)); },
          [] {} },
        { "an info call-out",
          [&] { t.openSettings(); EXPECT_TRUE (t.clickOpens (t.layout->infoButton())); },
          [] {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        if (host == nullptr)
        {
            ASSERT_NO_FATAL_FAILURE (openHost());
        }

        c.open();
        host->closeEditor();
        EXPECT_EQ (host->windowChildren(), 0) << "the editor was not deleted at effEditClose: its deletion was put off";
        c.check();
        host->destroyPlugin();
        host.reset();
    }
}

} // namespace

} // namespace hosted_keyboard_real_window_tests

// The built plug-in's editor in a GTK 3 host (tests/gtk3host, a program of its
// own), used with the real pointer and keyboard through XTest. GTK 3 reads
// keys through XInput 2 and never sees a key sent to it, so the plug-in
// gives its window the input focus back instead: after a click that leaves
// nothing in the plug-in taking keys the host's shortcuts (space, Ctrl+S)
// reach GTK's key handler; typing into a value box stays in the plug-in.
#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "HostedEditorLayout.h"
#include "PopUpOnScreen.h"
#include "StoredChunk.h"
#include "TestSupport.h"
#include "XPointer.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace gui_support;

namespace
{

// The GTK 3 host program with the built plug-in's editor open, and what it
// reports.
class Gtk3Host
{
public:
    explicit Gtk3Host (const juce::File& folder, juce::Point<int> topLeft = { 40, 40 }, int stripHeight = 32)
        : report (folder.getChildFile ("gtk3-host.txt"))
    {
        started = process.start ({ MORVIX_GTK3_TEST_HOST_PATH, MORVIX_VST_PLUGIN_PATH, report.getFullPathName(),
                                   juce::String (topLeft.x), juce::String (topLeft.y), juce::String (stripHeight) },
                                 0);
    }

    // Closes the editor and the plug-in as the host does, and waits for it.
    ~Gtk3Host()
    {
        if (! started)
            return;

        quitFile().create();
        testing_support::callWithWatchdog ("the GTK 3 host closing the plug-in", 30000,
                                           [this] { process.waitForProcessToFinish (25000); });
    }

    // Waits until the editor is open and shown; false when it never was.
    bool waitForEditor()
    {
        return started && pumpUntil ([this] { return ! editorLine().isEmpty(); }, 20000);
    }

    unsigned long topLevelWindow() const { return (unsigned long) editorField (1).getLargeIntValue(); }

    // The window the editor opened in.
    unsigned long socketWindow() const { return (unsigned long) editorField (2).getLargeIntValue(); }

    juce::Rectangle<int> editorArea() const
    {
        return { editorField (3).getIntValue(), editorField (4).getIntValue(),
                 editorField (5).getIntValue(), editorField (6).getIntValue() };
    }

    // The keys GTK's key handler saw, as "NAME STATE" (the state in hex).
    juce::StringArray keys() const
    {
        juce::StringArray keys;

        for (const auto& line : lines())
            if (line.startsWith ("key "))
                keys.add (line.fromFirstOccurrenceOf ("key ", false, false).upToLastOccurrenceOf (" ", false, false));

        return keys;
    }

    // The plug-in's state chunk as the host wrote it when it closed.
    juce::MemoryBlock closeAndReadChunk()
    {
        quitFile().create();
        testing_support::callWithWatchdog ("the GTK 3 host closing the plug-in", 30000,
                                           [this] { process.waitForProcessToFinish (25000); });
        started = false;
        return testing_support::contentOf (report.getSiblingFile (report.getFileName() + ".chunk"));
    }

private:
    juce::StringArray lines() const
    {
        juce::StringArray result;
        report.readLines (result);
        return result;
    }

    juce::String editorLine() const
    {
        for (const auto& line : lines())
            if (line.startsWith ("editor "))
                return line;

        return {};
    }

    juce::String editorField (int index) const
    {
        return juce::StringArray::fromTokens (editorLine(), " ", "")[index];
    }

    juce::File quitFile() const { return report.getSiblingFile (report.getFileName() + ".quit"); }

    juce::File report;
    juce::ChildProcess process;
    bool started = false;
};

// Whether some client listens for core key events on the window.
bool readsCoreKeys (unsigned long window)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    XWindowAttributes attributes {};
    const auto found = XGetWindowAttributes (display, (Window) window, &attributes) != 0;
    XCloseDisplay (display);
    return found && (attributes.all_event_masks & KeyPressMask) != 0;
}

// Windows inside the window (the plug-in's, once it opened its editor there).
int childWindowsOf (unsigned long window)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return 0;

    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, (Window) window, &root, &parent, &children, &count) == 0)
        count = 0;

    if (children != nullptr)
        XFree (children);

    XCloseDisplay (display);
    return (int) count;
}

class Gtk3HostRealWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";

        layout = std::make_unique<HostedEditorLayout> (tree.root);
        host = std::make_unique<Gtk3Host> (testing_support::freshFolder ("gtk3-host"));
        ASSERT_TRUE (host->waitForEditor()) << "the GTK 3 host did not open the editor";
        ASSERT_EQ (host->editorArea().getWidth(), layout->editorWidth()) << "the hosted editor has the layout's size";
        ASSERT_TRUE (pumpUntil ([this] { return childWindowsOf (host->socketWindow()) > 0; }, 10000))
            << "the plug-in made no window in the host's";
        ASSERT_TRUE (pumpUntil ([this] { return editorDrew(); }, 10000)) << "the editor never drew";
    }

    void TearDown() override
    {
        host.reset();
        layout.reset();
        pointer.park();
    }

    // The editor's header differs from the host's strip above it.
    bool editorDrew() const
    {
        const auto area = host->editorArea();
        const auto picture = grabScreen (area.withTop (area.getY() - 20));
        return picture.isValid() && ! sameColour (picture.getPixelAt (area.getWidth() / 2, 30), picture.getPixelAt (5, 5), 2);
    }

    juce::Point<int> onScreen (juce::Point<int> inEditor) const { return host->editorArea().getPosition() + inEditor; }

    // A click as a hand makes it, ending with a move (see XlibEditorHost).
    void click (juce::Point<int> inEditor)
    {
        pointer.click (onScreen (inEditor));
        pump (100);
        pointer.moveTo (onScreen (inEditor) + juce::Point<int> (1, 0));
        pointer.moveTo (onScreen (inEditor));
        pump (200);
    }

    // Waits until GTK saw that many keys; false when it saw fewer.
    bool gtkSees (int count) const
    {
        return pumpUntil ([&] { return gtkKeys() >= count; }, 3000);
    }

    int gtkKeys() const { return host->keys().size(); }

    const browser_test::Tree tree { "gtk3-host" };
    std::unique_ptr<HostedEditorLayout> layout;
    std::unique_ptr<Gtk3Host> host;
    gui_support::XPointer pointer;
};

// GTK 2 and Qt hosts listen for core key events on their top-level windows
// and read the keys the plug-in sends there; GTK 3 does not.
TEST_F (Gtk3HostRealWindow, gtk3ReadsNoCoreKeysOnItsWindowSoAKeySentThereWouldBeLost)
{
    EXPECT_FALSE (readsCoreKeys (host->topLevelWindow()));
}

TEST_F (Gtk3HostRealWindow, afterAClickOnAPadSpaceAndCtrlSReachGtksKeyHandler)
{
    for (int pad : { 2, 3 })
    {
        SCOPED_TRACE ("after a click on pad " + juce::String (pad));
        const auto before = gtkKeys();
        click (layout->pad (pad));
        pointer.key (XK_space);
        pointer.keyWith (XK_Control_L, XK_s);

        ASSERT_TRUE (gtkSees (before + 2)) << "GTK saw " << host->keys().joinIntoString (", ");
        const auto keys = host->keys();
        EXPECT_EQ (keys[before], "space 0");
        EXPECT_EQ (keys[before + 1], "s 4") << "Ctrl+S";
    }
}

// A menu keeps the keys while it is open; once a click chose its item, the
// keys go to GTK again.
TEST_F (Gtk3HostRealWindow, afterAPadMenuItemChosenWithTheMouseSpaceAndCtrlSReachGtksKeyHandler)
{
    const auto before = grabScreen (host->editorArea());
    pointer.rightClick (onScreen (layout->pad (4)));
    pump (100);
    pointer.moveTo (onScreen (layout->pad (4)) + juce::Point<int> (1, 0));
    juce::Image after;
    ASSERT_TRUE (pumpUntil ([&]
    {
        after = grabScreen (host->editorArea());
        return PopUpOnScreen::find (before, after).isOpen();
    })) << "the pad menu did not open";

    // Copy: the first item.
    const auto menu = PopUpOnScreen::find (before, after);
    const auto keys = gtkKeys();
    pointer.moveTo (onScreen (menu.itemCentre (0, 6)));
    pump (300);
    click (menu.itemCentre (0, 6));
    EXPECT_TRUE (pumpUntil ([&] { return ! menu.isShownIn (grabScreen (host->editorArea())); })) << "the menu stayed open";

    pointer.key (XK_space);
    pointer.keyWith (XK_Control_L, XK_s);
    ASSERT_TRUE (gtkSees (keys + 2)) << "GTK saw " << host->keys().joinIntoString (", ");
    EXPECT_EQ (host->keys()[keys], "space 0");
}

TEST_F (Gtk3HostRealWindow, digitsAndReturnTypedIntoAValueBoxStayInThePlugInAndTheKeysAfterThatReachGtk)
{
    click (layout->tab ("SLICE"));
    const auto before = gtkKeys();

    click (layout->tempoFactorBox());
    pointer.type ("3");
    pointer.key (XK_Return);
    pump (300);
    EXPECT_EQ (gtkKeys(), before) << "GTK saw " << host->keys().joinIntoString (", ");

    // Nothing takes keys any more, but the plug-in's window has the focus
    // still: the first key it does not use hands the focus to GTK, which
    // sees the keys after it.
    pointer.key (XK_space);
    pump (200);
    pointer.key (XK_space);
    EXPECT_TRUE (gtkSees (before + 1));
    pump (200);
    EXPECT_EQ (gtkKeys(), before + 1) << "GTK saw " << host->keys().joinIntoString (", ");

    const StoredChunk chunk (host->closeAndReadChunk());
    auto* pad = chunk.pad (0);
    ASSERT_NE (pad, nullptr);
    EXPECT_EQ (pad->getDoubleAttribute ("singleSliceTempo", -1.0), 3.0) << "the typed value was stored";
}

} // namespace

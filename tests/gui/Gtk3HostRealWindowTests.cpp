// The built plug-in's editor in a GTK 3 host (tests/gtk3host, a program of its
// own), used with the real pointer and keyboard through XTest. GTK 3 reads
// keys through XInput 2 and never sees a key sent to it, so the plug-in
// gives its window the input focus back instead, the moment nothing in it
// takes keys any more: after a click, a menu item chosen at any depth, a
// menu or call-out closed, typing ended in any way, the very next key
// (space, Ctrl+S) reaches GTK's key handler; the keys a menu or a text field
// takes stay in the plug-in and GTK sees none of them.
#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "HostedEditorLayout.h"
#include "PopUpOnScreen.h"
#include "StoredChunk.h"
#include "TestSupport.h"
#include "XPointer.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace gtk3_host_real_window_tests
{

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
        return started && pumpUntil ([this] { return ! editorLine().isEmpty(); });
    }

    // Waits until the host has made that many more idle calls (in which the
    // plug-in reads its X events and runs its messages), each one begun after
    // the last had ended, GTK having handled what the X server sent it
    // meanwhile. False when the host stopped idling.
    bool idles (int count)
    {
        for (int i = 0; i < count; ++i)
            if (! idled())
                return false;

        return true;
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

    // The plug-in's state chunk as the host writes it when asked.
    juce::MemoryBlock readChunk()
    {
        const auto ask = report.getSiblingFile (report.getFileName() + ".ask-chunk");
        ask.create();

        if (! pumpUntil ([&] { return ! ask.exists(); }))
            return {};

        return testing_support::contentOf (report.getSiblingFile (report.getFileName() + ".chunk"));
    }

    // Waits until the host has made an idle call that began after this call
    // and GTK has handled what the X server sent it meanwhile: what the
    // plug-in did with the X events that had reached it is done, for GTK
    // too. False when it never was.
    bool idled()
    {
        const auto ask = report.getSiblingFile (report.getFileName() + ".ask-idle");
        return ask.create() && pumpUntil ([&] { return ! ask.exists(); });
    }

    // Has the host hold its main loop once the idle call that begins after
    // this call returned: the plug-in has read the X events that had reached
    // it, and GTK reads nothing until release(). False when it never held.
    bool holdAfterNextIdle()
    {
        return sibling (".hold").create() && pumpUntil ([&] { return sibling (".held").exists(); });
    }

    // Lets the held main loop go on; false when it never did.
    bool release()
    {
        return sibling (".hold").deleteFile() && pumpUntil ([&] { return ! sibling (".held").exists(); });
    }

    // Has the host act inside its next idle call, at the moment the plug-in
    // starts the work posted to it (timers, repaints, asynchronous calls),
    // once it has some: "key NAME" presses a key, "click X Y" clicks at a
    // place on the screen, "pause" waits there until goOn() (see the host
    // program). The idle call begins after this call.
    bool actInPostedWork (const juce::String& action)
    {
        actionsBefore = countLines ("in-work done");
        return sibling (".in-work").replaceWithText (action + "\n");
    }

    // Waits until the host has acted; false when it never did. The host
    // takes the request away before it writes that it is done.
    bool actedInPostedWork()
    {
        return pumpUntil ([&] { return ! sibling (".in-work").exists() && countLines ("in-work done") > actionsBefore; });
    }

    // Waits until the host pauses in the plug-in's posted work.
    bool pausedInPostedWork()
    {
        return pumpUntil ([&] { return sibling (".paused").exists(); });
    }

    // Lets the paused host go on; false when it never did. The host takes
    // its mark away before it writes that it is done.
    bool goOn()
    {
        return sibling (".in-work").deleteFile()
            && pumpUntil ([&] { return ! sibling (".paused").exists() && countLines ("in-work done") > actionsBefore; });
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

    int countLines (const juce::String& line) const
    {
        int count = 0;

        for (const auto& l : lines())
            count += l == line ? 1 : 0;

        return count;
    }

    juce::File quitFile() const { return sibling (".quit"); }
    juce::File sibling (const char* suffix) const { return report.getSiblingFile (report.getFileName() + suffix); }

    juce::File report;
    juce::ChildProcess process;
    bool started = false;
    int actionsBefore = 0;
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

// Puts the input focus on the window, as a window manager does at a click.
bool setInputFocus (unsigned long window)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    XSetInputFocus (display, (Window) window, RevertToParent, CurrentTime);
    XSync (display, False);
    XCloseDisplay (display);
    return true;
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

// A way a key ends what takes the keys in the editor.
struct KeyboardEnding
{
    const char* what;
    std::function<void()> open;    // opens what takes the keys, and types into it
    unsigned long key;             // the key that ends it
    std::function<bool()> ended;   // what the key did
};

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
        ASSERT_TRUE (pumpUntil ([this] { return childWindowsOf (host->socketWindow()) > 0; }))
            << "the plug-in made no window in the host's";
        ASSERT_TRUE (pumpUntil ([this] { return editorDrew(); })) << "the editor never drew";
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

    // A click as a hand makes it, ending with a move (see XlibEditorHost);
    // the plug-in has read it and run what it posted when this returns.
    void click (juce::Point<int> inEditor)
    {
        pointer.click (onScreen (inEditor));
        host->idles (2);
        pointer.moveTo (onScreen (inEditor) + juce::Point<int> (1, 0));
        pointer.moveTo (onScreen (inEditor));
        host->idles (2);
    }

    // Waits until GTK saw that many keys; false when it saw fewer.
    bool gtkSees (int count) const
    {
        return pumpUntil ([&] { return gtkKeys() >= count; });
    }

    int gtkKeys() const { return host->keys().size(); }

    StoredChunk stored() const { return StoredChunk (host->readChunk()); }

    // Waits until the plug-in's window has given the input focus away.
    bool focusLeftThePlugIn() const
    {
        return pumpUntil ([&] { return ! inputFocusIsIn (host->socketWindow()); });
    }

    // Opens a pop-up with a click (the right button when asked) and waits
    // until it shows; where it shows.
    PopUpOnScreen openPopUp (juce::Point<int> inEditor, bool right = false)
    {
        const auto before = grabScreen (host->editorArea());
        right ? pointer.rightClick (onScreen (inEditor)) : pointer.click (onScreen (inEditor));
        host->idles (2);
        pointer.moveTo (onScreen (inEditor) + juce::Point<int> (1, 0));
        pumpUntil ([&] { return PopUpOnScreen::find (before, grabScreen (host->editorArea())).isOpen(); });
        host->idles (3);
        return PopUpOnScreen::find (before, grabScreen (host->editorArea()));
    }

    // Opens the submenu of a menu's item by resting on it; where it shows.
    PopUpOnScreen openSubmenu (const PopUpOnScreen& menu, juce::Point<int> item)
    {
        pointer.moveTo (onScreen (item));
        const auto before = grabScreen (host->editorArea());
        PopUpOnScreen submenu;
        pumpUntil ([&] { return (submenu = PopUpOnScreen::find (before, grabScreen (host->editorArea()), menu.area.expanded (1))).isOpen(); });
        return submenu;
    }

    // Opens the pad's in-cell rename with the keys: the pad menu's fourth
    // item (Copy, Paste, Delete, Rename).
    void renameByKeys (int pad)
    {
        ASSERT_TRUE (openPopUp (layout->pad (pad), true).isOpen()) << "the pad menu did not open";

        for (int i = 0; i < 4; ++i)
            pointer.key (XK_Down);

        pointer.key (XK_Return);
        ASSERT_TRUE (host->idles (3)) << "the rename opens a message after Return";
    }

    // Opens the pad's menu and rests on its Rename; the host then holds its
    // main loop after its next idle call, so that the click on Rename that
    // follows is read in one idle call with whatever comes with it.
    void restOnRenameWithTheHostHeld (int pad, juce::Point<int>& rename)
    {
        const auto menu = openPopUp (layout->pad (pad), true);
        ASSERT_TRUE (menu.isOpen()) << "the pad menu did not open";
        rename = menu.itemCentre (3, 6);
        pointer.moveTo (onScreen (rename));
        ASSERT_TRUE (host->idled());

        ASSERT_TRUE (host->holdAfterNextIdle()) << "the host did not hold its main loop";
    }

    // A hand moves onto a menu's item, rests (the menu's timer looks at the
    // pointer in the idle calls meanwhile), then clicks.
    void chooseItem (juce::Point<int> inEditor)
    {
        pointer.moveTo (onScreen (inEditor));
        host->idles (10);
        click (inEditor);
    }

    bool closes (const PopUpOnScreen& popUp) const
    {
        return pumpUntil ([&] { return ! popUp.isShownIn (grabScreen (host->editorArea())); });
    }

    void openSettings()
    {
        if (! std::exchange (settingsOpen, true))
            click (layout->settingsIcon());
    }

    void closeSettings()
    {
        if (std::exchange (settingsOpen, false))
            click (layout->settingsClose());
    }

    // Return, Tab and Escape ending typing in a value box, the rename and
    // the SAVE AS prompt, and Escape on a menu or call-out, in an order each
    // can follow the one before.
    std::vector<KeyboardEnding> keyboardEndings();

    bool settingsOpen = false;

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

// Seen in a GTK 3 host: after a submenu item chosen with the mouse, a menu
// closed by Escape, or digits and Return typed into a value box, the plug-in's
// window kept the input focus and the next key (space, to play) was lost:
// the focus went back to GTK only at the end of a click into the editor
// itself, which a submenu's item, a key or a menu's answer never is. Each row
// ends a pop-up or typing in one way, checks that it did what it should,
// then presses space: GTK must see that space and no key before it.
TEST_F (Gtk3HostRealWindow, everyWayAPopUpOrTypingEndsGivesGtkTheVeryNextKeyAndNoneOfTheKeysTheyTook)
{
    auto& t = *this;
    const auto presetFolder = lm::ProductFolders::getPresetFolder();
    const auto savedPreset = presetFolder.getChildFile ("gtk-take.mvx");

    const struct
    {
        const char* what;
        std::function<void()> endIt;
    } endings[] = {
        { "a pad menu item chosen with the mouse (Copy)", [&]
          {
              const auto menu = t.openPopUp (t.layout->pad (4), true);
              ASSERT_TRUE (menu.isOpen()) << "the pad menu did not open";
              t.chooseItem (menu.itemCentre (0, 6));
              EXPECT_TRUE (t.closes (menu));
          } },
        { "a note chosen with the mouse in the note-map menu's octave submenu", [&]
          {
              const auto menu = t.openPopUp (t.layout->padMapping (5));
              ASSERT_TRUE (menu.isOpen()) << "the note-map menu did not open";
              const auto submenu = t.openSubmenu (menu, menu.itemCentre (1, 11));
              ASSERT_TRUE (submenu.isOpen()) << "the submenu did not open";
              t.chooseItem (submenu.itemCentre (4, 12));
              EXPECT_TRUE (pumpUntil ([&] { return t.stored().slotTrigger (5) == 12 + 4; })) << "slot 5 was not bound to E-1";
          } },
        { "the pad menu's Record > Off chosen with the mouse", [&]
          {
              const auto menu = t.openPopUp (t.layout->pad (6), true);
              ASSERT_TRUE (menu.isOpen()) << "the pad menu did not open";
              const auto submenu = t.openSubmenu (menu, menu.itemCentre (4, 6));
              ASSERT_TRUE (submenu.isOpen()) << "the Record submenu did not open";
              t.chooseItem (submenu.itemCentre (2, 3));
              EXPECT_TRUE (t.closes (menu));
          } },
        { "Down and Return in the pad menu (Rename), then a name and Return in the rename", [&]
          {
              ASSERT_NO_FATAL_FAILURE (t.renameByKeys (0));
              t.pointer.type ("Gtk");
              t.pointer.key (XK_Return);
              EXPECT_TRUE (pumpUntil ([&] { return t.stored().padLabel (0) == "Gtk"; })) << "the pad was not renamed";
          } },
        { "Escape in the rename", [&]
          {
              ASSERT_NO_FATAL_FAILURE (t.renameByKeys (0));
              t.pointer.type ("Lost");
              t.pointer.key (XK_Escape);
              ASSERT_TRUE (t.host->idles (3));
              EXPECT_EQ (t.stored().padLabel (0), "Gtk") << "Escape kept the typing";
          } },
        { "Tab in the rename", [&]
          {
              ASSERT_NO_FATAL_FAILURE (t.renameByKeys (0));
              t.pointer.type ("Tabbed");
              t.pointer.key (XK_Tab);
              EXPECT_TRUE (pumpUntil ([&] { return t.stored().padLabel (0) == "Tabbed"; })) << "Tab did not keep the name";
          } },
        { "Escape in the pad menu", [&]
          {
              const auto menu = t.openPopUp (t.layout->pad (7), true);
              ASSERT_TRUE (menu.isOpen()) << "the pad menu did not open";
              t.pointer.key (XK_Down);
              t.pointer.key (XK_Escape);
              EXPECT_TRUE (t.closes (menu));
          } },
        { "a click outside the note-map menu", [&]
          {
              const auto menu = t.openPopUp (t.layout->padMapping (7));
              ASSERT_TRUE (menu.isOpen()) << "the note-map menu did not open";
              t.click (HostedEditorLayout::quietSpot());
              EXPECT_TRUE (t.closes (menu));
          } },
        { "an item of the folder box chosen with the mouse", [&]
          {
              const auto menu = t.openPopUp (t.layout->folderBox());
              ASSERT_TRUE (menu.isOpen()) << "the folder box did not open";
              t.chooseItem (menu.itemCentre (0, t.layout->folderBoxFolders().size()));
              EXPECT_TRUE (t.closes (menu));
          } },
        { "digits, Ctrl+S (which the field does not use) and Return in a value box", [&]
          {
              t.click (t.layout->tab ("SLICE"));
              t.click (t.layout->tempoFactorBox());
              t.pointer.type ("3");
              t.pointer.keyWith (XK_Control_L, XK_s);
              t.pointer.key (XK_Return);
              EXPECT_TRUE (pumpUntil ([&] { return t.stored().padValue (0, "singleSliceTempo") == 3.0; })) << "the value was not stored";
          } },
        { "digits and Escape in a value box", [&]
          {
              t.click (t.layout->tempoFactorBox());
              t.pointer.type ("5");
              t.pointer.key (XK_Escape);
              ASSERT_TRUE (t.host->idles (3));
              EXPECT_EQ (t.stored().padValue (0, "singleSliceTempo"), 3.0) << "Escape kept the typing";
          } },
        { "digits and Tab in a value box", [&]
          {
              t.click (t.layout->tempoFactorBox());
              t.pointer.type ("2");
              t.pointer.key (XK_Tab);
              EXPECT_TRUE (pumpUntil ([&] { return t.stored().padValue (0, "singleSliceTempo") == 2.0; })) << "Tab did not keep the value";
          } },
        { "digits and Return in the settings' BPM box", [&]
          {
              t.openSettings();
              t.click (t.layout->customTempoSwitch());
              t.click (t.layout->bpmBox());
              t.pointer.type ("96");
              t.pointer.key (XK_Return);
              EXPECT_TRUE (pumpUntil ([&] { return t.stored().value ("customBaseTempo") == 96.0; })) << "the tempo was not stored";
          } },
        { "Escape on an info call-out", [&]
          {
              t.openSettings();
              const auto callOut = t.openPopUp (t.layout->infoButton());
              ASSERT_TRUE (callOut.isOpen()) << "the call-out did not open";
              t.pointer.key (XK_Escape);
              EXPECT_TRUE (t.closes (callOut));
          } },
        { "a click outside an info call-out", [&]
          {
              t.openSettings();
              const auto callOut = t.openPopUp (t.layout->infoButton());
              ASSERT_TRUE (callOut.isOpen()) << "the call-out did not open";
              t.click (HostedEditorLayout::quietSpot());
              EXPECT_TRUE (t.closes (callOut));
              t.closeSettings();
          } },
        { "a name and Return in the SAVE AS prompt", [&]
          {
              t.closeSettings();
              t.click (t.layout->saveAsButton());
              t.pointer.type ("gtk-take");
              t.pointer.key (XK_Return);
              EXPECT_TRUE (pumpUntil ([&] { return savedPreset.existsAsFile(); })) << "the preset was not saved";
          } },
        { "Escape in the SAVE AS prompt", [&]
          {
              const auto presets = presetFolder.getNumberOfChildFiles (juce::File::findFiles);
              t.click (t.layout->saveAsButton());
              t.pointer.type ("gtk-escaped");
              t.pointer.key (XK_Escape);
              ASSERT_TRUE (t.host->idles (3));
              EXPECT_EQ (presetFolder.getNumberOfChildFiles (juce::File::findFiles), presets) << "Escape saved a preset";
          } },
        { "the SAVE AS prompt's cancel button", [&]
          {
              const auto presets = presetFolder.getNumberOfChildFiles (juce::File::findFiles);
              t.click (t.layout->saveAsButton());
              t.pointer.type ("gtk-cancelled");
              t.click (t.layout->saveAsCancelButton());
              EXPECT_EQ (presetFolder.getNumberOfChildFiles (juce::File::findFiles), presets) << "cancel saved a preset";
          } },
    };

    for (const auto& ending : endings)
    {
        SCOPED_TRACE (ending.what);
        const auto keys = gtkKeys();
        ending.endIt();

        const auto focusLeft = focusLeftThePlugIn();
        EXPECT_TRUE (focusLeft) << "the plug-in's window kept the input focus";
        pointer.key (XK_space);

        // A space the plug-in's window still had is lost; the next row starts
        // with the focus where it went.
        if (! focusLeft)
            continue;

        ASSERT_TRUE (gtkSees (keys + 1)) << "the space was lost";

        // A key the plug-in had taken would have come before the space.
        EXPECT_EQ (host->keys().joinIntoString (", ", keys), "space 0") << "GTK saw keys that the plug-in took";
    }
}

} // namespace

namespace
{

std::vector<KeyboardEnding> Gtk3HostRealWindow::keyboardEndings()
{
    // The rows outlive this call: they hold copies, and the fixture.
    auto* const t = this;
    const auto presetFolder = lm::ProductFolders::getPresetFolder();

    // A name taken already would open the prompt that asks to overwrite it.
    for (auto* name : { "gtk-fast.mvx", "gtk-gone.mvx" })
        presetFolder.getChildFile (name).deleteFile();

    // A click as a hand makes it, then the idle call that reads it.
    const auto clickAndRead = [=] (juce::Point<int> inEditor)
    {
        t->pointer.click (t->onScreen (inEditor));
        t->pointer.moveTo (t->onScreen (inEditor) + juce::Point<int> (1, 0));
        ASSERT_TRUE (t->host->idled());
    };

    const auto typeAndRead = [=] (const juce::String& text)
    {
        t->pointer.type (text);
        ASSERT_TRUE (t->host->idled());
    };

    // The pad menu's Rename (Copy, Paste, Delete, Rename, ...) chosen with
    // the mouse, then a name typed.
    const auto renameByMenu = [=] (int pad, const juce::String& text)
    {
        const auto menu = t->openPopUp (t->layout->pad (pad), true);
        ASSERT_TRUE (menu.isOpen()) << "the pad menu did not open";
        const auto rename = menu.itemCentre (3, 6);
        t->pointer.moveTo (t->onScreen (rename));
        ASSERT_TRUE (t->host->idled());
        clickAndRead (rename);
        typeAndRead (text);
    };

    return {
        { "Return in a value box", [=] { clickAndRead (t->layout->tab ("SLICE")); clickAndRead (t->layout->tempoFactorBox()); typeAndRead ("4"); },
          XK_Return, [=] { return t->stored().padValue (0, "singleSliceTempo") == 4.0; } },
        { "Tab in a value box", [=] { clickAndRead (t->layout->tempoFactorBox()); typeAndRead ("6"); },
          XK_Tab, [=] { return t->stored().padValue (0, "singleSliceTempo") == 6.0; } },
        { "Escape in a value box", [=] { clickAndRead (t->layout->tempoFactorBox()); typeAndRead ("8"); },
          XK_Escape, [=] { return t->stored().padValue (0, "singleSliceTempo") == 6.0; } },
        { "Return in the rename", [=] { renameByMenu (1, "Fast"); },
          XK_Return, [=] { return t->stored().padLabel (1) == "Fast"; } },
        { "Tab in the rename", [=] { renameByMenu (1, "Tabbed"); },
          XK_Tab, [=] { return t->stored().padLabel (1) == "Tabbed"; } },
        { "Escape in the rename", [=] { renameByMenu (1, "Lost"); },
          XK_Escape, [=] { return t->stored().padLabel (1) == "Tabbed"; } },
        { "Return in the SAVE AS prompt", [=] { clickAndRead (t->layout->saveAsButton()); typeAndRead ("gtk-fast"); },
          XK_Return, [=] { return presetFolder.getChildFile ("gtk-fast.mvx").existsAsFile(); } },
        { "Escape in the SAVE AS prompt", [=] { clickAndRead (t->layout->saveAsButton()); typeAndRead ("gtk-gone"); },
          XK_Escape, [=] { return ! presetFolder.getChildFile ("gtk-gone.mvx").exists(); } },
        { "Escape on the pad menu", [=]
          {
              ASSERT_TRUE (t->openPopUp (t->layout->pad (7), true).isOpen()) << "the pad menu did not open";
              t->pointer.key (XK_Down);
              ASSERT_TRUE (t->host->idled());
          },
          XK_Escape, [] { return true; } },
        { "Return in the settings' BPM box", [=]
          {
              clickAndRead (t->layout->settingsIcon());
              clickAndRead (t->layout->customTempoSwitch());
              clickAndRead (t->layout->bpmBox());
              typeAndRead ("88");
          },
          XK_Return, [=] { return t->stored().value ("customBaseTempo") == 88.0; } },
        { "Escape on an info call-out", [=]
          {
              ASSERT_TRUE (t->openPopUp (t->layout->infoButton()).isOpen()) << "the call-out did not open";
          },
          XK_Escape, [] { return true; } },
    };
}

// Seen in a GTK 3 host: after Return, Tab or Escape ended typing in a value
// box or the rename, Return in the SAVE AS prompt, or Escape on a menu, a key
// typed right after (xdotool key Return, then xdotool key space) was often
// lost: the plug-in's window still had the input focus when it came. Each row
// ends what takes the keys with a key, lets the host make the idle call that
// reads it (the plug-in reads its X events only in the host's idle calls),
// and presses space at once, without waiting for the focus: GTK must see that
// space, and not the key that ended the typing.
TEST_F (Gtk3HostRealWindow, aKeyPressedRightAfterAKeyboardEndingReachesGtkAndTheEndingKeyDoesNot)
{
    for (const auto& ending : keyboardEndings())
    {
        SCOPED_TRACE (ending.what);
        ASSERT_NO_FATAL_FAILURE (ending.open());
        ASSERT_TRUE (inputFocusIsIn (host->socketWindow())) << "the plug-in's window does not have the keys";

        const auto keys = gtkKeys();
        pointer.key (ending.key);
        ASSERT_TRUE (host->idled());
        pointer.key (XK_space);

        EXPECT_TRUE (gtkSees (keys + 1)) << "the space was lost";
        EXPECT_EQ (host->keys().joinIntoString (", ", keys), "space 0") << "GTK saw keys that the plug-in took";
        EXPECT_TRUE (pumpUntil (ending.ended)) << "the key did not do what it does";
    }
}

// Seen in a GTK 3 host: the key that ended typing (or closed a menu) had the
// plug-in ask GTK to take the input focus, but GTK reads that request only
// when its main loop runs again after the host's idle call; a key pressed
// before that still went to the plug-in's window and was lost, most of the
// time when a save ran inside the key. Each row ends what takes the keys
// with a key, lets the host make the idle call that reads it and then hold
// its main loop (a busy host: GTK reads nothing meanwhile), presses space
// while it holds, and lets it go on: GTK must see that space.
TEST_F (Gtk3HostRealWindow, aKeyPressedWhileTheHostIsBusyAfterTheIdleCallThatReadAKeyboardEndingReachesGtk)
{
    for (const auto& ending : keyboardEndings())
    {
        SCOPED_TRACE (ending.what);
        ASSERT_NO_FATAL_FAILURE (ending.open());
        ASSERT_TRUE (inputFocusIsIn (host->socketWindow())) << "the plug-in's window does not have the keys";

        const auto keys = gtkKeys();
        pointer.key (ending.key);
        ASSERT_TRUE (host->holdAfterNextIdle()) << "the host did not hold its main loop";
        const auto focusLeft = ! inputFocusIsIn (host->socketWindow());
        pointer.key (XK_space);
        ASSERT_TRUE (host->release()) << "the host did not go on";

        EXPECT_TRUE (focusLeft) << "the plug-in's window still had the input focus after the idle call";
        EXPECT_TRUE (gtkSees (keys + 1)) << "the space was lost";
        EXPECT_EQ (host->keys().joinIntoString (", ", keys), "space 0") << "GTK saw keys that the plug-in took";
        EXPECT_TRUE (pumpUntil (ending.ended)) << "the key did not do what it does";
    }
}

// Seen in a GTK 3 host on a busy machine, its idle calls 30 ms apart: a
// space pressed 12 to 40 ms after Return, Tab or Escape was lost also when
// it came after the idle call that read the ending key had begun. The
// plug-in ran the work posted to it first (timers, repaints) and read the X
// connection only after it, handing the focus back 1 to 79 ms into the
// call. Each row ends what takes the keys with a key while the host is busy
// (held), then has the host press space inside the idle call that reads the
// ending key, at the moment the plug-in starts its posted work: the focus
// must be with GTK by then, and GTK must see that space.
TEST_F (Gtk3HostRealWindow, aKeyPressedAsThePlugInStartsItsPostedWorkInTheIdleCallThatReadsAKeyboardEndingReachesGtk)
{
    for (const auto& ending : keyboardEndings())
    {
        SCOPED_TRACE (ending.what);
        ASSERT_NO_FATAL_FAILURE (ending.open());
        ASSERT_TRUE (inputFocusIsIn (host->socketWindow())) << "the plug-in's window does not have the keys";

        const auto keys = gtkKeys();
        ASSERT_TRUE (host->holdAfterNextIdle()) << "the host did not hold its main loop";
        pointer.key (ending.key);
        ASSERT_TRUE (host->actInPostedWork ("key space"));
        ASSERT_TRUE (host->release()) << "the host did not go on";
        ASSERT_TRUE (host->actedInPostedWork()) << "the host did not press space in the plug-in's posted work";

        EXPECT_TRUE (gtkSees (keys + 1)) << "the space was lost";
        EXPECT_EQ (host->keys().joinIntoString (", ", keys), "space 0") << "GTK saw keys that the plug-in took";
        EXPECT_TRUE (pumpUntil (ending.ended)) << "the key did not do what it does";
    }
}

// Seen in CI on a busy machine: the click on the settings' BPM box right
// after the one on its override switch landed on the row, the box not yet
// enabled (the rows' 16 ms poll had not run in between), so the digits typed
// next went to GTK. The host is held across both clicks, which the plug-in
// then reads in one idle call, ahead of any poll: the box must open and take
// the digits, GTK seeing none of them.
TEST_F (Gtk3HostRealWindow, theBpmBoxClickedInTheSameIdleCallAsItsOverrideSwitchTakesTheKeysTypedIntoIt)
{
    openSettings();
    const auto keys = gtkKeys();
    ASSERT_TRUE (host->holdAfterNextIdle()) << "the host did not hold its main loop";
    pointer.click (onScreen (layout->customTempoSwitch()));
    pointer.click (onScreen (layout->bpmBox()));
    ASSERT_TRUE (host->release()) << "the host did not go on";
    ASSERT_TRUE (host->idled());

    pointer.type ("77");
    pointer.key (XK_Return);
    EXPECT_TRUE (pumpUntil ([&] { return stored().value ("customBaseTempo") == 77.0; }))
        << "the tempo is " << stored().value ("customBaseTempo");
    ASSERT_TRUE (host->idles (2));
    EXPECT_EQ (gtkKeys(), keys) << "GTK saw " << host->keys().joinIntoString (", ", keys);
}

// A key that nothing in the plug-in used, read while the input focus was on
// the host's top-level window itself (a window manager puts it there at a
// click, and GTK moves it on to its focus window only when its main loop
// reads that), handed the focus back by asking GTK to take it
// (WM_TAKE_FOCUS), which GTK carries out when its main loop next runs: after
// a value box that the click read in the same idle call opened, so that the
// digits typed into it went to GTK. The host is held while the focus is put
// on its top-level window, a key is pressed over the plug-in's window (which
// it reaches, lying inside the focus window) and the value box is clicked;
// the box must keep the keys typed into it, GTK seeing none of them.
TEST_F (Gtk3HostRealWindow, aKeyPassedOnWhileTheHostsTopLevelWindowHasTheFocusLeavesAValueBoxOpenedAfterItTheKeys)
{
    click (layout->tab ("SLICE"));
    const auto box = onScreen (layout->tempoFactorBox());
    pointer.moveTo (box);
    ASSERT_TRUE (host->idled());
    const auto keys = gtkKeys();

    ASSERT_TRUE (host->holdAfterNextIdle()) << "the host did not hold its main loop";
    ASSERT_TRUE (setInputFocus (host->topLevelWindow()));
    pointer.key (XK_x);
    pointer.click (box);
    ASSERT_TRUE (host->release()) << "the host did not go on";
    ASSERT_TRUE (host->idled());

    pointer.type ("5");
    pointer.key (XK_Return);
    EXPECT_TRUE (pumpUntil ([&] { return stored().padValue (0, "singleSliceTempo") == 5.0; }))
        << "the value is " << stored().padValue (0, "singleSliceTempo");
    ASSERT_TRUE (host->idles (2));
    EXPECT_EQ (gtkKeys(), keys) << "GTK saw " << host->keys().joinIntoString (", ", keys);
}

// Seen in a GTK 3 host: once in 298 renames opened from the pad menu with
// a click, the rename's field got the focus and lost it back to the host
// 1.6 ms later; the name typed and its Return went to the host. The focus
// the plug-in handed back when nothing took keys was asked of GTK
// (WM_TAKE_FOCUS), which sets it when its main loop next runs, whatever
// took the keys meanwhile. Each row hands the keys back with a click on a
// pad, and has the host click what opens a text field inside the same idle
// call, as the plug-in starts its posted work (the check that hands the
// keys back is part of it): the field opens after the hand-back, before the
// host's main loop runs again, and must keep the keys typed into it.
TEST_F (Gtk3HostRealWindow, aTextFieldOpenedInTheIdleCallThatHandedTheKeysBackKeepsTheKeysTypedIntoIt)
{
    auto& t = *this;
    const auto presetFolder = lm::ProductFolders::getPresetFolder();
    presetFolder.getChildFile ("gtk-kept.mvx").deleteFile();

    // A key pressed before the hand-back reaches the plug-in's window and is
    // read after it, the focus with GTK by then: it hands nothing over once
    // more, which GTK would carry out after the field opened.
    const struct
    {
        const char* what;
        const char* before;
        juce::Point<int> opener;
        juce::String typed;
        std::function<bool()> tookTheKeys;
    } rows[] = {
        { "the SAVE AS prompt", "", layout->saveAsButton(), "gtk-kept",
          [&] { return presetFolder.getChildFile ("gtk-kept.mvx").existsAsFile(); } },
        { "a value box, a key pressed before the hand-back", "key space; ", layout->tempoFactorBox(), "7",
          [&] { return t.stored().padValue (0, "singleSliceTempo") == 7.0; } },
    };

    click (layout->tab ("SLICE"));

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto keys = gtkKeys();
        ASSERT_TRUE (host->holdAfterNextIdle()) << "the host did not hold its main loop";
        pointer.click (onScreen (layout->pad (2)));
        const auto opener = onScreen (row.opener);
        ASSERT_TRUE (host->actInPostedWork (row.before + juce::String ("click ") + juce::String (opener.x) + " " + juce::String (opener.y)));
        ASSERT_TRUE (host->release()) << "the host did not go on";
        ASSERT_TRUE (host->actedInPostedWork()) << "the host did not click in the plug-in's posted work";
        ASSERT_TRUE (host->idled());

        pointer.type (row.typed);
        pointer.key (XK_Return);
        EXPECT_TRUE (pumpUntil (row.tookTheKeys)) << "the field did not get the keys";
        ASSERT_TRUE (host->idles (2));
        EXPECT_EQ (gtkKeys(), keys) << "GTK saw " << host->keys().joinIntoString (", ", keys);
    }
}

// The same with the pad menu's Rename chosen with the mouse, the host held
// between the click on the item and the rename opening (the menu answers in
// the plug-in's posted work): the name typed while the host is held and the
// rest typed once it went on reach the field, and GTK sees none of them.
TEST_F (Gtk3HostRealWindow, aRenameChosenFromThePadMenuKeepsItsKeysWithTheHostHeldBetweenTheClickAndTheRenameOpening)
{
    const auto keys = gtkKeys();
    juce::Point<int> rename;
    ASSERT_NO_FATAL_FAILURE (restOnRenameWithTheHostHeld (1, rename));
    pointer.click (onScreen (rename));
    ASSERT_TRUE (host->actInPostedWork ("pause"));
    ASSERT_TRUE (host->release()) << "the host did not go on";
    ASSERT_TRUE (host->pausedInPostedWork()) << "the host did not pause in the plug-in's posted work";
    pointer.type ("Held");
    ASSERT_TRUE (host->goOn()) << "the host did not go on";

    ASSERT_TRUE (host->idled());
    pointer.type ("Then");
    pointer.key (XK_Return);
    EXPECT_TRUE (pumpUntil ([&] { return stored().padLabel (1) == "HeldThen"; })) << "the pad is named " << stored().padLabel (1);
    ASSERT_TRUE (host->idles (2));
    EXPECT_EQ (gtkKeys(), keys) << "GTK saw " << host->keys().joinIntoString (", ", keys);
}

// Seen in the GTK 3 host on a busy machine: 2 of 313 renames chosen from the
// pad menu and typed into at once lost their keys to the host. A key typed
// right after the click on Rename, read together with the click, reached
// the plug-in before the menu's answer opened the rename; nothing used it,
// and passing it on handed GTK the focus while that answer was still to
// come. The host is held across the click and a key typed at once, then
// pauses where the plug-in starts its posted work (the menu's answer among
// it), both read: the focus must still be the plug-in's there, and the name
// typed during the pause and after it reach the rename, GTK seeing none of
// it.
TEST_F (Gtk3HostRealWindow, aKeyReadWithTheClickOnRenameHandsNothingBackBeforeTheRenameOpens)
{
    const auto keys = gtkKeys();
    juce::Point<int> rename;
    ASSERT_NO_FATAL_FAILURE (restOnRenameWithTheHostHeld (2, rename));
    pointer.click (onScreen (rename));
    pointer.key (XK_x);
    ASSERT_TRUE (host->actInPostedWork ("pause"));
    ASSERT_TRUE (host->release()) << "the host did not go on";
    ASSERT_TRUE (host->pausedInPostedWork()) << "the host did not pause in the plug-in's posted work";
    const auto focusKept = inputFocusIsIn (host->socketWindow());
    pointer.type ("Held");
    ASSERT_TRUE (host->goOn()) << "the host did not go on";

    ASSERT_TRUE (host->idled());
    pointer.type ("Then");
    pointer.key (XK_Return);
    EXPECT_TRUE (focusKept) << "the focus went to GTK before the menu answered";
    EXPECT_TRUE (pumpUntil ([&] { return stored().padLabel (2) == "HeldThen"; })) << "the pad is named " << stored().padLabel (2);
    ASSERT_TRUE (host->idles (2));
    EXPECT_EQ (gtkKeys(), keys) << "GTK saw " << host->keys().joinIntoString (", ", keys);
}

} // namespace

} // namespace gtk3_host_real_window_tests

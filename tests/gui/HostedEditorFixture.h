#pragma once

#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "HostedEditorLayout.h"
#include "PopUpOnScreen.h"
#include "XlibEditorHost.h"

#include <X11/keysym.h>

#include <functional>
#include <memory>

namespace gui_support
{

// The built plug-in's editor open in an Xlib host window (XlibEditorHost),
// its browser showing a folder of the test's own, and where the editor shows
// its controls (HostedEditorLayout), for the tests that click and type in it
// with the real pointer and keyboard.
class HostedEditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";

        layout = std::make_unique<HostedEditorLayout> (browsedFolder());
        ASSERT_NO_FATAL_FAILURE (openHost());
    }

    void TearDown() override
    {
        host.reset();
        layout.reset();
        XPointer().park();
    }

    // The folder the browser shows; a test may fill it before SetUp.
    virtual juce::File browsedFolder() { return tree.root; }

    // Opens a fresh host with the editor, which has drawn once this returns;
    // framed puts the host's window in a window manager's frame.
    void openHost (bool framed = false)
    {
        host.reset();
        host = std::make_unique<XlibEditorHost>();
        ASSERT_TRUE (host->isLoaded()) << host->loadError();
        ASSERT_TRUE (host->openEditor());
        ASSERT_EQ (host->editorArea().getWidth(), layout->editorWidth()) << "the hosted editor has the layout's size";

        if (framed)
            host->withWindow ("putting the host's window in a frame", [] (XlibHostWindow& w) { w.putInFrame(); });

        ASSERT_TRUE (host->idleUntil ([&] { return showsItsHeader(); })) << "the editor never drew";
    }

    bool showsItsHeader() const
    {
        const auto picture = host->grab();
        const auto hostColour = juce::Colour ((juce::uint32) (0xff000000 | XlibHostWindow::background));
        return picture.isValid() && ! sameColour (picture.getPixelAt (layout->editorWidth() / 2, 10), hostColour, 2);
    }

    // What a user does in the window: clicks, keys that go on to the host,
    // a menu opened and closed again.
    void useTheEditor()
    {
        for (int i = 0; i < 4; ++i)
        {
            const auto spaces = host->windowKeyPresses (XK_space);
            host->click (HostedEditorLayout::quietSpot());
            host->key (XK_space);
            EXPECT_TRUE (host->idleUntil ([&] { return host->windowKeyPresses (XK_space) > spaces; }))
                << "the key did not reach the host";
        }

        const auto before = host->grab();
        host->rightClick (layout->pad (0));
        EXPECT_TRUE (host->idleUntil ([&] { return PopUpOnScreen::find (before, host->grab()).isOpen(); }))
            << "the pad menu did not open";
        host->key (XK_Escape);
        EXPECT_TRUE (host->idleUntil ([&] { return ! PopUpOnScreen::find (before, host->grab()).isOpen(); }))
            << "the pad menu stayed open";
    }

    int hostKeyCount() const { return (int) host->windowKeys().size(); }

    // Key presses the host's window received since the first `from` key events.
    std::vector<XlibHostWindow::Key> hostPressesSince (int from) const
    {
        std::vector<XlibHostWindow::Key> presses;
        const auto keys = host->windowKeys();

        for (auto i = (size_t) from; i < keys.size(); ++i)
            if (keys[i].pressed)
                presses.push_back (keys[i]);

        return presses;
    }

    const browser_test::Tree tree { ::testing::UnitTest::GetInstance()->current_test_info()->name() };
    std::unique_ptr<HostedEditorLayout> layout;
    std::unique_ptr<XlibEditorHost> host;
};

} // namespace gui_support

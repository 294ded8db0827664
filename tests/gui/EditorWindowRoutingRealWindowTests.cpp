// Windows of the product's build embedded in host windows written with Xlib
// alone, two at once or one its host moved, with the real pointer: JUCE 7
// keeps one screen position for all embedded windows of a process, so in its
// coordinates the windows lie on each other, and the pointer's events go to
// the window it brought to the front last. The routing keeps the pointer,
// presses and menus with the window they happen in.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "XPointer.h"
#include "XlibHostWindow.h"

namespace
{

using namespace gui_support;

// A component that counts what the pointer does to it.
struct Target : juce::Component
{
    void mouseEnter (const juce::MouseEvent&) override { ++entered; }
    void mouseMove (const juce::MouseEvent&) override  { ++moved; }
    void mouseDown (const juce::MouseEvent&) override  { ++pressed; }

    int events() const { return entered + moved + pressed; }

    int entered = 0, moved = 0, pressed = 0;
};

// A window of the build in a host's window: a content component with one
// target in it, and the routing that serves it.
struct EmbeddedWindow
{
    static constexpr int strip = 30;

    EmbeddedWindow (juce::Point<int> at)
        : topLeft (at),
          host (at.x, at.y, 300, 200, strip)
    {
        content.setSize (300, 200);
        target.setBounds (50, 50, 200, 100);
        content.addAndMakeVisible (target);
        content.addToDesktop (0, (void*) (juce::pointer_sized_int) host.editorParentId());
        content.setVisible (true);
        routing = std::make_unique<lm::EditorWindowRouting> (content);
    }

    ~EmbeddedWindow()
    {
        routing.reset();
        content.removeFromDesktop();
    }

    // A point of the content on the screen, where the host's window now is.
    juce::Point<int> onScreen (juce::Point<int> inContent) const { return topLeft + juce::Point<int> (0, strip) + inContent; }
    juce::Point<int> targetCentre() const { return onScreen (target.getBounds().getCentre()); }

    void move (juce::Point<int> to)
    {
        host.move (to.x, to.y);
        topLeft = to;
    }

    juce::Point<int> topLeft;
    XlibHostWindow host;
    juce::Component content;
    Target target;
    std::unique_ptr<lm::EditorWindowRouting> routing;
};

class EditorWindowRoutingRealWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";

        ASSERT_TRUE (pointer.isAvailable());
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pump (50);
        pointer.park();
    }

    // Lets both sides read what happened: the host's connection and JUCE's.
    void settle (std::initializer_list<EmbeddedWindow*> windows)
    {
        for (int i = 0; i < 5; ++i)
        {
            pump (20);

            for (auto* w : windows)
                w->host.processEvents();
        }
    }

    void click (juce::Point<int> onScreen)
    {
        pointer.click (onScreen);
        pointer.moveTo (onScreen + juce::Point<int> (1, 0));
        pointer.moveTo (onScreen);
    }

    XPointer pointer;
};

TEST_F (EditorWindowRoutingRealWindow, thePointerInOneWindowReachesItsOwnComponentsAfterAPressInTheOther)
{
    EmbeddedWindow upper ({ 60, 60 }), lower ({ 60, 420 });
    settle ({ &upper, &lower });

    click (upper.targetCentre());
    settle ({ &upper, &lower });
    ASSERT_EQ (upper.target.pressed, 1);

    // The entry itself still reaches the window in front; what follows
    // goes where the pointer is.
    pointer.moveTo (lower.targetCentre());
    settle ({ &upper, &lower });
    const auto upperBefore = upper.target.events();
    pointer.moveTo (lower.targetCentre() + juce::Point<int> (5, 3));
    pointer.moveTo (lower.targetCentre() + juce::Point<int> (9, 6));
    settle ({ &upper, &lower });

    EXPECT_GT (lower.target.events(), 0) << "the lower window's component heard nothing of the pointer";
    EXPECT_EQ (upper.target.events(), upperBefore) << "the pointer over the lower window reached the upper one";
}

TEST_F (EditorWindowRoutingRealWindow, aPressInOneWindowClosesAMenuOpenInTheOtherAndReachesItsOwnComponent)
{
    EmbeddedWindow upper ({ 60, 60 }), lower ({ 60, 420 });
    settle ({ &upper, &lower });

    int result = -1;
    juce::PopupMenu menu;
    menu.addItem (1, "One");
    menu.addItem (2, "Two");
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&upper.target).withParentComponent (&upper.content),
                        [&] (int chosen) { result = chosen; });
    settle ({ &upper, &lower });
    ASSERT_GT (juce::Component::getNumCurrentlyModalComponents(), 0);

    click (lower.targetCentre());
    settle ({ &upper, &lower });

    EXPECT_EQ (lower.target.pressed, 1) << "the press missed the lower window's component";
    EXPECT_EQ (upper.target.pressed, 0) << "the press reached the window with the menu";
    EXPECT_TRUE (pumpUntil ([&] { return result == 0; })) << "the menu stayed open";
}

// The host moved its window under a pointer that stayed inside it: the
// window system reports no entry, and JUCE's screen position for the window
// is the old one until something measures it again.
TEST_F (EditorWindowRoutingRealWindow, aMenuItemUnderAStillPointerActsAfterTheHostMovedItsWindow)
{
    EmbeddedWindow window ({ 60, 60 });
    settle ({ &window });
    pointer.moveTo (window.onScreen ({ 150, 100 }));
    settle ({ &window });

    window.move ({ 110, 100 });
    settle ({ &window });

    int result = -1;
    juce::PopupMenu menu;
    menu.addItem (1, "One");
    menu.addItem (2, "Two");
    menu.addItem (3, "Three");
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&window.target).withParentComponent (&window.content),
                        [&] (int chosen) { result = chosen; });
    settle ({ &window });

    auto* menuWindow = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE (menuWindow, nullptr);
    ASSERT_GE (menuWindow->getNumChildComponents(), 3);
    auto* two = menuWindow->getChildComponent (1);
    const auto itemInContent = window.content.getLocalPoint (two, two->getLocalBounds().getCentre());

    // Within the same X window all along: no entry to measure it again.
    pointer.moveTo (window.onScreen (itemInContent));
    settle ({ &window });
    pump (300);
    pointer.button (true);
    settle ({ &window });
    pointer.button (false);
    settle ({ &window });

    EXPECT_TRUE (pumpUntil ([&] { return result >= 0; })) << "the menu is still open";
    EXPECT_EQ (result, 2);
}

} // namespace

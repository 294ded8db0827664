// Windows of the product's build embedded in host windows written with Xlib
// alone, two at once or one its host moved, with the real pointer: JUCE 7
// keeps one screen position for all embedded windows of a process, so in its
// coordinates the windows lie on each other, and the pointer's events go to
// the window it brought to the front last. The routing keeps the pointer,
// presses and menus with the window they happen in; the link (HostWindowLink)
// keeps JUCE's screen position right for the window that holds the pointer.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "XPointer.h"
#include "XlibHostWindow.h"

#include <functional>

namespace editor_window_routing_real_window_tests
{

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

    EmbeddedWindow (juce::Point<int> at, juce::Point<int> size = { 300, 200 })
        : topLeft (at),
          host (at.x, at.y, size.x, size.y, strip)
    {
        content.setSize (size.x, size.y);
        target.setBounds (50, 50, 200, 100);
        content.addAndMakeVisible (target);
        content.addToDesktop (0, (void*) (juce::pointer_sized_int) host.editorParentId());
        content.setVisible (true);
        link = std::make_unique<lm::HostWindowLink> (content);
        routing = std::make_unique<lm::EditorWindowRouting> (content);
    }

    ~EmbeddedWindow()
    {
        routing.reset();
        link.reset();
        content.removeFromDesktop();
    }

    // Where JUCE takes the pointer to be in the content.
    juce::Point<int> pointerInContent() const
    {
        return content.getLocalPoint (nullptr, juce::Desktop::getMousePosition());
    }

    bool isFrontmost() const
    {
        auto& desktop = juce::Desktop::getInstance();
        return desktop.getNumComponents() > 0 && desktop.getComponent (desktop.getNumComponents() - 1) == &content;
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
    std::unique_ptr<lm::HostWindowLink> link;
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
        pumpPosted();
        pointer.park();
    }

    // Lets both sides read what happens, the host's connection and JUCE's,
    // until the condition holds.
    static bool settleUntil (std::initializer_list<EmbeddedWindow*> windows, const std::function<bool()>& condition)
    {
        return pumpUntil ([&]
        {
            for (auto* w : windows)
                w->host.processEvents();

            return condition();
        });
    }

    // Until both windows are on the screen.
    static bool shown (std::initializer_list<EmbeddedWindow*> windows)
    {
        return settleUntil (windows, [&]
        {
            for (auto* w : windows)
                if (w->host.numChildWindows() != 1 || w->content.getPeer() == nullptr)
                    return false;

            return true;
        });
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
    ASSERT_TRUE (shown ({ &upper, &lower }));

    click (upper.targetCentre());
    ASSERT_TRUE (settleUntil ({ &upper, &lower }, [&] { return upper.target.pressed == 1; }));

    // The entry itself still reaches the window in front; then the routing
    // brings the lower window forward, and what follows goes there.
    pointer.moveTo (lower.targetCentre());
    ASSERT_TRUE (settleUntil ({ &upper, &lower }, [&] { return lower.isFrontmost(); }));
    const auto upperBefore = upper.target.events();
    pointer.moveTo (lower.targetCentre() + juce::Point<int> (5, 3));
    pointer.moveTo (lower.targetCentre() + juce::Point<int> (9, 6));

    EXPECT_TRUE (settleUntil ({ &upper, &lower }, [&] { return lower.target.moved >= 2; }))
        << "the lower window's component heard nothing of the pointer";
    EXPECT_EQ (upper.target.events(), upperBefore) << "the pointer over the lower window reached the upper one";
}

TEST_F (EditorWindowRoutingRealWindow, aPressInOneWindowClosesAMenuOpenInTheOtherAndReachesItsOwnComponent)
{
    EmbeddedWindow upper ({ 60, 60 }), lower ({ 60, 420 });
    ASSERT_TRUE (shown ({ &upper, &lower }));

    int result = -1;
    juce::PopupMenu menu;
    menu.addItem (1, "One");
    menu.addItem (2, "Two");
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&upper.target).withParentComponent (&upper.content),
                        [&] (int chosen) { result = chosen; });
    ASSERT_TRUE (settleUntil ({ &upper, &lower }, [] { return juce::Component::getNumCurrentlyModalComponents() > 0; }));

    click (lower.targetCentre());

    EXPECT_TRUE (settleUntil ({ &upper, &lower }, [&] { return lower.target.pressed == 1; }))
        << "the press missed the lower window's component";
    EXPECT_EQ (upper.target.pressed, 0) << "the press reached the window with the menu";
    EXPECT_TRUE (pumpUntil ([&] { return result == 0; })) << "the menu stayed open";
}

// Call-outs hold no modal state: JUCE closes one only on a press in its own
// window, and the routing closes those of the other windows.
TEST_F (EditorWindowRoutingRealWindow, aPressInOneWindowClosesACallOutOpenInTheOther)
{
    EmbeddedWindow upper ({ 60, 60 }), lower ({ 60, 420 });
    ASSERT_TRUE (shown ({ &upper, &lower }));

    auto text = std::make_unique<juce::Label> (juce::String(), "info");
    text->setSize (80, 24);
    lm::EditorCallOut::launch (std::move (text), upper.target.getBounds(), upper.content, upper.target);
    ASSERT_TRUE (settleUntil ({ &upper, &lower }, [&] { return lm::EditorCallOut::findOpen (upper.content) != nullptr; }));

    click (lower.targetCentre());

    ASSERT_TRUE (settleUntil ({ &upper, &lower }, [&] { return lower.target.pressed == 1; }))
        << "the press missed the lower window's component";
    EXPECT_EQ (lm::EditorCallOut::findOpen (upper.content), nullptr) << "the call-out stayed open";
}

// Counts the pointer's events that reach a component or anything inside it.
struct PointerEvents : juce::MouseListener
{
    explicit PointerEvents (juce::Component& c) : component (&c) { c.addMouseListener (this, true); }

    ~PointerEvents() override
    {
        if (component != nullptr)
            component->removeMouseListener (this);
    }

    void mouseEnter (const juce::MouseEvent&) override { ++count; }
    void mouseMove (const juce::MouseEvent&) override  { ++count; }
    void mouseExit (const juce::MouseEvent&) override  { ++count; }

    juce::Component::SafePointer<juce::Component> component;
    int count = 0;
};

// With a menu open in one window, JUCE takes the pointer's events of another
// window for events of the menu's window (it keeps one screen position for
// all of them, and the menu's window is in front). The link puts each of them
// where the pointer lies from the menu's window: beside the other window
// there, away from the menu. Taken the wrong way round (the windows' offset
// subtracted instead of added), a place in the other window lands on the
// menu, which lights its items under a pointer that is nowhere near it. The
// pointer moves in the other window at such a place: a wider menu's window
// to the right of the other, or a taller one below it.
TEST_F (EditorWindowRoutingRealWindow, thePointerMovingInOneWindowReachesNothingOfAMenuOpenInTheOther)
{
    const struct
    {
        const char* what;
        juce::Point<int> menuWindowAt, menuWindowSize, otherAt;
        juce::Rectangle<int> menuFrom;   // where in the menu's window it opens from
    } cases[] = {
        { "the menu's window to the right", { 400, 60 }, { 700, 200 }, { 60, 60 }, { 420, 20, 100, 20 } },
        { "the menu's window below", { 60, 330 }, { 300, 500 }, { 60, 60 }, { 50, 300, 100, 20 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EmbeddedWindow withMenu (c.menuWindowAt, c.menuWindowSize), other (c.otherAt);
        ASSERT_TRUE (shown ({ &withMenu, &other }));

        juce::Component from;
        from.setBounds (c.menuFrom);
        withMenu.content.addAndMakeVisible (from);

        // A press in the menu's window opens it: the window has the input
        // focus, and the pointer is there.
        click (withMenu.onScreen (c.menuFrom.getCentre() - juce::Point<int> (0, 15)));
        ASSERT_TRUE (settleUntil ({ &withMenu, &other }, [&]
        {
            return lm::HostWindowLink::peerUnderPointer() == withMenu.content.getPeer() && withMenu.content.getPeer()->isFocused();
        }));

        int result = -1;
        juce::PopupMenu menu;
        menu.addItem (1, "One");
        menu.addItem (2, "Two");
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&from).withParentComponent (&withMenu.content),
                            [&] (int chosen) { result = chosen; });
        ASSERT_TRUE (settleUntil ({ &withMenu, &other }, [] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));

        auto* menuWindow = juce::Component::getCurrentlyModalComponent();
        ASSERT_GE (menuWindow->getNumChildComponents(), 2);
        auto* two = menuWindow->getChildComponent (1);
        const auto item = withMenu.content.getLocalPoint (two, two->getLocalBounds().getCentre());

        // Where the item lies from the other window's corner, taken the wrong
        // way round: the item's place plus the other window's offset from
        // the menu's.
        const auto offset = other.onScreen ({}) - withMenu.onScreen ({});
        const auto spot = item + offset;
        ASSERT_TRUE (other.content.getLocalBounds().reduced (2).contains (spot)) << "no such place in the other window";

        PointerEvents reaching (*menuWindow);
        pointer.moveTo (other.onScreen (spot));
        pointer.moveTo (other.onScreen (spot + juce::Point<int> (1, 0)));
        pointer.moveTo (other.onScreen (spot));
        ASSERT_TRUE (settleUntil ({ &withMenu, &other }, [&] { return lm::HostWindowLink::peerUnderPointer() == other.content.getPeer(); }));
        pumpPosted();

        EXPECT_EQ (reaching.count, 0) << "the pointer in the other window reached the menu";
        EXPECT_EQ (result, -1) << "the menu closed";

        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (pumpUntil ([&] { return result >= 0; }));
        withMenu.content.removeChildComponent (&from);
    }
}

// The host moved its window under a pointer that stayed inside it: the
// window system reports no entry, and JUCE's screen position for the window
// is the old one until something measures it again. The menu's timer
// compares the real pointer with it.
TEST_F (EditorWindowRoutingRealWindow, aMenuItemUnderAStillPointerActsAfterTheHostMovedItsWindow)
{
    EmbeddedWindow window ({ 60, 60 });
    ASSERT_TRUE (shown ({ &window }));
    pointer.moveTo (window.onScreen ({ 150, 100 }));
    ASSERT_TRUE (settleUntil ({ &window }, [&] { return window.target.entered > 0; }));

    window.move ({ 110, 100 });

    int result = -1;
    juce::PopupMenu menu;
    menu.addItem (1, "One");
    menu.addItem (2, "Two");
    menu.addItem (3, "Three");
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&window.target).withParentComponent (&window.content),
                        [&] (int chosen) { result = chosen; });
    ASSERT_TRUE (settleUntil ({ &window }, [] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));

    auto* menuWindow = juce::Component::getCurrentlyModalComponent();
    ASSERT_GE (menuWindow->getNumChildComponents(), 3);
    auto* two = menuWindow->getChildComponent (1);
    const auto itemInContent = window.content.getLocalPoint (two, two->getLocalBounds().getCentre());

    // Within the same X window all along: no entry to measure it again.
    pointer.moveTo (window.onScreen (itemInContent));
    EXPECT_TRUE (settleUntil ({ &window }, [&] { return window.pointerInContent() == itemInContent; }))
        << "JUCE takes the pointer to be at " << window.pointerInContent().toString() << ", not " << itemInContent.toString();
    // A menu takes a release only a quarter second after it opened (the time
    // is the condition there), and its timer (20 times a second) looks at
    // the pointer.
    pump (300);
    ASSERT_TRUE (pumpTimerTicks (50, 2));
    pointer.button (true);
    pointer.button (false);

    EXPECT_TRUE (settleUntil ({ &window }, [&] { return result >= 0; })) << "the menu is still open";
    EXPECT_EQ (result, 2);
}

} // namespace

} // namespace editor_window_routing_real_window_tests

#include "PeerMouse.h"

#include "GuiTestSupport.h"

namespace gui_support
{

DesktopWindow::DesktopWindow (juce::Component& c)
    : content (c)
{
    content.setTopLeftPosition (left, top);
    content.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    content.setVisible (true);
}

DesktopWindow::~DesktopWindow()
{
    // A drag that ends outside any target fades its image out in an animation
    // of the desktop's; left running, JUCE would delete it at shutdown, after
    // the display has gone.
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
    content.removeFromDesktop();
}

bool DesktopWindow::takeFocus()
{
    content.setWantsKeyboardFocus (true);
    content.toFront (true);

    auto* peer = content.getPeer();

    return peer != nullptr
        && pumpUntil ([&] { return inputFocusIsIn ((unsigned long) peer->getNativeHandle()); })
        && pumpPosted()
        && juce::Process::isForegroundProcess();
}

void PeerMouse::send (juce::Component& c, juce::Point<int> at, juce::ModifierKeys modifiers)
{
    auto* peer = c.getPeer();
    jassert (peer != nullptr); // the component must be in a desktop window

    if (peer == nullptr)
        return;

    const auto inPeer = peer->getComponent().getLocalPoint (&c, at.toFloat());

    // Times only ever increase, as those of a real mouse; a few milliseconds
    // apart, so that two presses make a double-click.
    time += 5;

    // The keyboard modifiers of an event come from the framework's record of
    // the keys held, which the window system's key events keep.
    juce::ModifierKeys::currentModifiers = modifiers;
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, modifiers,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
}

void PeerMouse::move (juce::Component& c, juce::Point<int> at)
{
    send (c, at, held);
}

void PeerMouse::press (juce::Component& c, juce::Point<int> at, juce::ModifierKeys modifiers)
{
    if (! modifiers.isAnyMouseButtonDown())
        modifiers = modifiers.withFlags (juce::ModifierKeys::leftButtonModifier);

    // The pointer arrives first, as a real one does.
    send (c, at, held);
    held = modifiers;
    send (c, at, held);
}

void PeerMouse::dragTo (juce::Component& c, juce::Point<int> at)
{
    send (c, at, held);
}

void PeerMouse::release (juce::Component& c, juce::Point<int> at)
{
    held = held.withoutMouseButtons();
    send (c, at, held);
}

void PeerMouse::click (juce::Component& c, juce::Point<int> at, juce::ModifierKeys modifiers)
{
    press (c, at, modifiers);
    release (c, at);
}

void PeerMouse::doubleClick (juce::Component& c, juce::Point<int> at)
{
    click (c, at);
    click (c, at);
}

void PeerMouse::drag (juce::Component& c, juce::Point<int> from, juce::Point<int> to)
{
    press (c, from);

    for (int step = 1; step <= 4; ++step)
        dragTo (c, from + (to - from) * step / 4);
}

} // namespace gui_support

#include "XPointer.h"
#include "GuiTestSupport.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace gui_support
{

namespace
{
    Display* asDisplay (void* d) { return static_cast<Display*> (d); }
}

XPointer::XPointer()
{
    if (! hasDisplay())
        return;

    auto* d = XOpenDisplay (nullptr);

    if (d == nullptr)
        return;

    int event, error, major, minor;

    if (! XTestQueryExtension (d, &event, &error, &major, &minor))
    {
        XCloseDisplay (d);
        return;
    }

    display = d;
}

XPointer::~XPointer()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

void XPointer::moveTo (juce::Point<int> onScreen)
{
    if (display == nullptr)
        return;

    XTestFakeMotionEvent (asDisplay (display), -1, onScreen.x, onScreen.y, CurrentTime);
    XSync (asDisplay (display), False);
    pump (30);
}

void XPointer::button (bool down)
{
    XTestFakeButtonEvent (asDisplay (display), 1, down ? True : False, CurrentTime);
    XSync (asDisplay (display), False);
    pump (30);
}

void XPointer::click (juce::Point<int> onScreen)
{
    if (display == nullptr)
        return;

    moveTo (onScreen);
    button (true);
    button (false);
}

void XPointer::doubleClick (juce::Point<int> onScreen)
{
    // Well inside the framework's double-click time.
    click (onScreen);
    button (true);
    button (false);
}

void XPointer::park()
{
    const auto screen = screenArea();

    if (! screen.isEmpty())
        moveTo (screen.getBottomRight() - juce::Point<int> (1, 1));
}

} // namespace gui_support

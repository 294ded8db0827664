#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace gui_support
{

// The real X pointer, moved and clicked through the XTEST extension as a
// user's mouse would: the X server sends the events to whichever window lies
// under it, and JUCE reads them as from a real mouse. For the real-window
// tests only, which run with nothing else on the screen. Without a display
// (or without XTEST) nothing happens and isAvailable() is false.
class XPointer
{
public:
    XPointer();
    ~XPointer();

    bool isAvailable() const noexcept { return display != nullptr; }

    void moveTo (juce::Point<int> onScreen);
    void click (juce::Point<int> onScreen);
    void doubleClick (juce::Point<int> onScreen);

    // Puts the pointer in the screen's bottom-right corner, away from the
    // windows that tests open.
    void park();

private:
    void button (bool down);

    void* display = nullptr;
};

} // namespace gui_support

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace gui_support
{

// A pop-up (menu, combo list, call-out) as the screen shows it, for tests that
// use the hosted plug-in's pop-ups with the real pointer and cannot ask the
// plug-in where they are: the area that took the colour most of the changed
// pixels took, its background.
struct PopUpOnScreen
{
    juce::Rectangle<int> area;
    juce::uint32 colour = 0;

    // Between two pictures of the same area. What changed inside `outside`
    // (a submenu's item lit up in its parent menu) is left out.
    static PopUpOnScreen find (const juce::Image& before, const juce::Image& after, juce::Rectangle<int> outside = {});

    bool isOpen() const { return area.getHeight() >= 15 && area.getWidth() >= 40; }

    // Whether a picture still shows it: most of its area in its colour.
    bool isShownIn (const juce::Image& now) const;

    // Where a menu's item lies: items of one height in a column below the
    // menu's two-pixel border (its one-pixel outline is not of the
    // background's colour).
    juce::Point<int> itemCentre (int index, int count) const;

    // Which of a menu's items is lit, as the screen shows it: the item whose
    // row changed most between a picture with nothing lit and one taken now;
    // -1 when none is.
    int litItem (const juce::Image& unlit, const juce::Image& now, int count) const;
};

} // namespace gui_support

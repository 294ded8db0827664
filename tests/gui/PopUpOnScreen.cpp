/*
 * Finds a pop-up by comparing two pictures of the same screen area. `find` counts the after-colour
 * of every pixel that changed outside `outside` and takes the most common one as the pop-up's
 * background; the area is the bounding box of the changed pixels of that colour. `isShownIn`,
 * `itemCentre` and `litItem` all work from that area and colour. The last two share one geometry:
 * the area grown by one pixel for the outline, a two-pixel border, and items of equal height.
 */
#include "PopUpOnScreen.h"

#include "GuiTestSupport.h"

#include <algorithm>
#include <map>
#include <vector>

namespace gui_support
{

PopUpOnScreen PopUpOnScreen::find (const juce::Image& before, const juce::Image& after, juce::Rectangle<int> outside)
{
    // Keyed by ARGB, so each colour's count is gathered in one pass; a pixel counts as changed
    // only when it differs by more than the tolerance of 2.
    std::map<juce::uint32, int> counts;
    const auto changed = [&] (int x, int y)
    {
        return ! outside.contains (x, y) && ! sameColour (before.getPixelAt (x, y), after.getPixelAt (x, y), 2);
    };

    for (int y = 0; y < after.getHeight(); ++y)
        for (int x = 0; x < after.getWidth(); ++x)
            if (changed (x, y))
                ++counts[after.getPixelAt (x, y).getARGB()];

    // Nothing changed: the result keeps an empty area, so `isOpen` is false.
    if (counts.empty())
        return {};

    PopUpOnScreen popUp;
    // On a tie, `max_element` keeps the first largest count, which in this ordered map is the
    // lowest ARGB value.
    popUp.colour = std::max_element (counts.begin(), counts.end(), [] (auto& a, auto& b) { return a.second < b.second; })->first;

    // The second pass keeps only pixels that both changed and took the winning colour, so changed
    // text or highlights of other colours stay outside the area.
    for (int y = 0; y < after.getHeight(); ++y)
        for (int x = 0; x < after.getWidth(); ++x)
            if (after.getPixelAt (x, y).getARGB() == popUp.colour && changed (x, y))
                popUp.area = popUp.area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : popUp.area.getUnion ({ x, y, 1, 1 });

    return popUp;
}

bool PopUpOnScreen::isShownIn (const juce::Image& now) const
{
    int same = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            same += now.getPixelAt (x, y).getARGB() == colour ? 1 : 0;

    // Exact colour matches must cover more than half the area; for a 100×20 area that is over 1000
    // pixels. An area too small for `isOpen` gives false whatever it contains.
    return isOpen() && same * 2 > area.getWidth() * area.getHeight();
}

juce::Point<int> PopUpOnScreen::itemCentre (int index, int count) const
{
    constexpr int border = 2;
    const auto menu = area.expanded (1);
    // For example, an area 58 high gives a menu 60 high and items (60 − 4) / 4 = 14 high for four
    // items. Item 1's centre then lies 2 + round(14 × 1.5) = 23 pixels below the menu's top.
    const auto itemHeight = (float) (menu.getHeight() - 2 * border) / (float) count;
    return { menu.getCentreX(), menu.getY() + border + juce::roundToInt (itemHeight * ((float) index + 0.5f)) };
}

int PopUpOnScreen::litItem (const juce::Image& unlit, const juce::Image& now, int count) const
{
    constexpr int border = 2;
    const auto menu = area.expanded (1);
    const auto itemHeight = (float) (menu.getHeight() - 2 * border) / (float) count;
    std::vector<int> changed ((size_t) count, 0);

    // Only rows inside the top and bottom borders are scanned, but across the menu's full width.
    // Each changed pixel counts toward the item whose row it falls in.
    for (int y = menu.getY() + border; y < menu.getBottom() - border; ++y)
        for (int x = menu.getX(); x < menu.getRight(); ++x)
            if (! sameColour (unlit.getPixelAt (x, y), now.getPixelAt (x, y), 2))
                if (const auto i = (int) ((float) (y - menu.getY() - border) / itemHeight); i >= 0 && i < count)
                    ++changed[(size_t) i];

    const auto most = std::max_element (changed.begin(), changed.end());
    // The busiest row must have more changed pixels than a quarter of the menu's width, so a
    // 200-wide menu needs over 50; anything less counts as nothing lit.
    return *most > menu.getWidth() / 4 ? (int) (most - changed.begin()) : -1;
}

} // namespace gui_support

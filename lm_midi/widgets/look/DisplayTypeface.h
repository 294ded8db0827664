#pragma once

#include <juce_graphics/juce_graphics.h>

namespace lm
{

// The product's two embedded typefaces: the display typeface that every text
// is drawn in, and the bold title typeface of the product name. Message thread.
class DisplayTypeface
{
public:
    // The name every font built by name carries; the look-and-feel resolves it
    // (and every other name) to the display typeface.
    static const juce::String typefaceName;

    // A new typeface made from the embedded display font.
    static juce::Typeface::Ptr create();

    // One display typeface shared by the widgets that draw text themselves,
    // made once on first use.
    static juce::Typeface::Ptr get();

    // The shared display typeface at a height.
    static juce::Font font (float height);

    // The bold title typeface, made once and shared by all editors.
    static juce::Typeface::Ptr getTitle();
};

} // namespace lm

/*
 * Paints a title-bar button over the widget background that the enclosing resizable window's
 * look-and-feel supplies. It draws the normal or toggled path, scaled into a centred square inset
 * by 30% of the height. Hover swaps the two colours, and a disabled or pressed button dims its
 * colour.
 */
#include "../../lm_midi.h"

namespace lm
{

LookAndFeel_LM_DocumentWindowButton::LookAndFeel_LM_DocumentWindowButton (const juce::String& name, juce::Colour c,
                                                                          const juce::Path& normal, const juce::Path& toggled)
    : juce::Button (name),
      colour (c),
      normalShape (normal),
      toggledShape (toggled)
{
}

LookAndFeel_LM_DocumentWindowButton::~LookAndFeel_LM_DocumentWindowButton() = default;

juce::Colour LookAndFeel_LM_DocumentWindowButton::backgroundColour() const
{
    if (auto* window = findParentComponentOfClass<juce::ResizableWindow>())
        if (auto* look = dynamic_cast<LookAndFeel_LM*> (&window->getLookAndFeel()))
            return look->colourScheme.getUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground);

    return juce::Colours::grey;
}

void LookAndFeel_LM_DocumentWindowButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                                                       bool shouldDrawButtonAsDown)
{
    const auto background = backgroundColour();
    g.fillAll (background);

    // Alpha 0x99 out of 0xff for a disabled or held-down button; when the button is also hovered,
    // the fill below uses this dimmed colour.
    auto foreground = (! isEnabled() || shouldDrawButtonAsDown) ? colour.withAlpha ((juce::uint8) 0x99) : colour;

    if (shouldDrawButtonAsHighlighted)
    {
        g.fillAll (foreground);
        foreground = background;
    }

    g.setColour (foreground);

    const auto& shape = getToggleState() ? toggledShape : normalShape;
    // A height-sized square centred in the bounds, inset by 0.3 × height on each side: a 60×20
    // button puts the square at x 20, and the 6-pixel inset leaves an 8×8 area at (26, 6).
    const auto area = juce::Justification (juce::Justification::centred)
                          .appliedToRectangle (juce::Rectangle<int> (getHeight(), getHeight()), getLocalBounds())
                          .toFloat()
                          .reduced ((float) getHeight() * 0.3f);

    if (! area.isEmpty() && ! shape.isEmpty())
        g.fillPath (shape, shape.getTransformToScaleToFit (area, true));
}

} // namespace lm

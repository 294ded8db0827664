/*
 * Draws an image button with its text caption painted over the image by the shared look-and-feel.
 */
#include "../../lm_midi.h"

namespace lm
{

ResizableImageButton::ResizableImageButton (const juce::String& name)
    : juce::ImageButton (name)
{
}

ResizableImageButton::~ResizableImageButton() = default;

void ResizableImageButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    juce::ImageButton::paintButton (g, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    const auto height = (float) getHeight();
    // The caption is 60% of the height, capped at 15: 20 px gives 12, and 30 px gives 15.
    LookAndFeel_LM::drawCaption (g, *this, DisplayTypeface::font (juce::jmin (height * 0.6f, 15.0f)));
}

} // namespace lm

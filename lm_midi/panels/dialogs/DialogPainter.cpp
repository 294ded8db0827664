/*
 * Shared dialog painting: it dims the whole component, shadows and fills the box, clips the skin
 * background into the box, and draws the title rule, the box outline and the upper-case title. It
 * also builds a grey close button that looks the same in its normal and hover states.
 */
#include "../../lm_midi.h"

namespace lm
{

void DialogPainter::paint (juce::Graphics& g, int width, juce::Rectangle<int> box,
                           const juce::String& title, bool largeGui)
{
    g.fillAll (juce::Colour (0x4c000000));

    const auto centre = box.getCentre();
    // The shadow is cast from a rectangle 7 pixels larger than the box and centred on it.
    const auto shadowArea = juce::Rectangle<int> (box.getWidth() + 7, box.getHeight() + 7).withCentre (centre);
    juce::DropShadow (juce::Colour (0x66000000), 10, {}).drawForRectangle (g, shadowArea);

    g.setColour (juce::Colours::black);
    g.fillRect (box);

    {
        const juce::Graphics::ScopedSaveState state (g);
        // The clip keeps a background image that is larger than the box inside it; the saved state
        // removes the clip again before the rules and title are drawn.
        g.reduceClipRegion (box);
        g.drawImageAt (SkinImages::get (SkinRole::dialogBackground, largeGui), box.getX(), box.getY());
    }

    g.setColour (juce::Colour (0x4c000000));
    // The rule is width minus twice box.getX() wide, which equals the box width while the box sits
    // centred.
    g.drawRect (juce::Rectangle<int> (box.getX(), box.getY() + 30, width - 2 * box.getX(), 1));
    g.drawRect (box);

    g.setColour (juce::Colour (SectionLabel::captionColour));
    g.setFont (DisplayTypeface::font (20.0f));
    g.drawText (title.toUpperCase(), juce::Rectangle<int> (box.getX(), box.getY(), width - 2 * box.getX(), 30),
                juce::Justification::centred, true);
}

std::unique_ptr<juce::DrawableButton> DialogPainter::makeCloseButton()
{
    auto button = std::make_unique<juce::DrawableButton> ("close", juce::DrawableButton::ImageFitted);
    juce::DrawablePath icon;
    icon.setPath (IconShapes::getCloseShape());
    icon.setFill (juce::Colour (0xff8e9198));
    button->setImages (&icon, &icon);
    return button;
}

} // namespace lm

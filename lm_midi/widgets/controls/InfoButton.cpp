/*
 * Builds the info button's call-out from a size fixed at construction and toggles it with clicks.
 * mouseDown records whether a call-out was already open, and clicked then either dismisses that
 * one or launches a new one through the editor's pop-up helper. The box is held by a safe pointer,
 * which reads null once the box is deleted.
 */
#include "../../lm_midi.h"

namespace lm
{

InfoButton::InfoButton (const juce::String& text)
    : juce::Button ("info"),
      infoText (text),
      windowSize (windowSizeFor (measure (text)))
{
}

InfoButton::~InfoButton() = default;

InfoButton::WindowSize InfoButton::windowSizeFor (int textWidth) noexcept
{
    if (textWidth <= 0)
        return { minimumWindowWidth, 1 };

    // The line count is the full width over the capped width, plus one. Text 450 wide gives width
    // 300, 1 + 450/300 = 2 lines and height 14*2+10 = 38; text 120 wide gives width 120 and also 2
    // lines.
    const int width = juce::jmin (textWidth, maximumWindowWidth);
    return { width, 1 + textWidth / width };
}

int InfoButton::measure (const juce::String& text)
{
    return juce::roundToInt (DisplayTypeface::font ((float) fontHeight).getStringWidthFloat (text));
}

juce::CallOutBox* InfoButton::getOpenInfoWindow() const noexcept
{
    // Null when no box was launched, when it has been deleted, and while it exists but is hidden.
    return infoWindow != nullptr && infoWindow->isVisible() ? infoWindow.getComponent() : nullptr;
}

void InfoButton::mouseDown (const juce::MouseEvent& e)
{
    // Seen before the click: the call-out leaves presses on this button to it.
    pressFoundWindowOpen = getOpenInfoWindow() != nullptr;
    juce::Button::mouseDown (e);
}

void InfoButton::clicked()
{
    // std::exchange reads and clears the flag in one step, so a click with no fresh press before
    // it never sees a stale value.
    if (std::exchange (pressFoundWindowOpen, false))
    {
        // The box may have been deleted between press and release; this click then neither
        // dismisses nor opens anything.
        if (auto* open = getOpenInfoWindow())
            open->dismiss();

        return;
    }

    openInfoWindow();
}

void InfoButton::openInfoWindow()
{
    auto window = std::make_unique<InfoWindow> (infoText);
    window->setSize (windowSize.width, windowSize.height());
    // The call-out points at the whole button, and the pointer kept is the box the helper returns.
    infoWindow = &EditorPopups::launchCallOut (std::move (window), getLocalBounds(), *this);
}

void InfoButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // A 2-pixel margin on every side; jmax stops the size going negative, so a button under 4
    // pixels draws nothing.
    const juce::Rectangle<float> area (2.0f, 2.0f, (float) juce::jmax (0, getWidth() - 4), (float) juce::jmax (0, getHeight() - 4));

    if (area.isEmpty())
        return;

    const auto shape = IconShapes::getInfoShape();
    // Bright while hovered or pressed, dim otherwise.
    g.setColour (juce::Colour (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown ? brightColour : dimColour));
    g.fillPath (shape, shape.getTransformToScaleToFit (area, true));
}

//==============================================================================
InfoButton::InfoWindow::InfoWindow (const juce::String& textToShow)
    : text (textToShow)
{
}

InfoButton::InfoWindow::~InfoWindow() = default;

void InfoButton::InfoWindow::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (brightColour));
    g.setFont (DisplayTypeface::font ((float) fontHeight));
    // Wraps over at most 10 lines; a minimum horizontal scale of 1 means glyphs are never squeezed
    // narrower.
    g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 10, 1.0f);
}

} // namespace lm

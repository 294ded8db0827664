#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lm
{

// A title-bar button of a framework document window drawn in the product's
// style: its shape in its colour on the window's widget background, the two
// swapped while the mouse is over it. Made by LookAndFeel_LM::createDocumentWindowButton
// and owned by the window that asked for it. Message thread only.
class LookAndFeel_LM_DocumentWindowButton : public juce::Button
{
public:
    LookAndFeel_LM_DocumentWindowButton (const juce::String& name, juce::Colour colour,
                                         const juce::Path& normalShape, const juce::Path& toggledShape);
    ~LookAndFeel_LM_DocumentWindowButton() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    const juce::Colour colour;
    const juce::Path normalShape, toggledShape;

private:
    // The widget background of the product's look when the button sits in a
    // resizable window that uses it; the framework's grey otherwise.
    juce::Colour backgroundColour() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel_LM_DocumentWindowButton)
};

} // namespace lm

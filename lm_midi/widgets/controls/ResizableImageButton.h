#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lm
{

// An image button that draws its button text over its image, placed as text
// buttons place theirs (see LookAndFeel_LM::layoutCaption). Its owner gives it
// images (with setImages, normally one image for every state, chosen by GUI
// size) and text; without images it shows only the text.
class ResizableImageButton : public juce::ImageButton
{
public:
    explicit ResizableImageButton (const juce::String& name = {});
    ~ResizableImageButton() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResizableImageButton)
};

} // namespace lm

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lm
{

// The painting the settings, about and contact dialogs share: they dim the
// editor to the right of the browser, and draw a dark box with a shadow, the
// dialog background image, a rule under the title, and the title.
class DialogPainter
{
public:
    // width: the dialog's width; box: the dialog box inside it.
    static void paint (juce::Graphics& g, int width, juce::Rectangle<int> box,
                       const juce::String& title, bool largeGui);

    // A close button: the close icon filled 0xff8e9198 for every state.
    static std::unique_ptr<juce::DrawableButton> makeCloseButton();
};

} // namespace lm

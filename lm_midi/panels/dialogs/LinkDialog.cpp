/*
 * Builds one image-above-text button per link, with an icon at half alpha that turns opaque on
 * hover, and keeps each URL at its button's index. resized stacks the buttons down the centre line
 * and places the close button. A click either hides the dialog or opens the matching URL.
 */
#include "../../lm_midi.h"

namespace lm
{

LinkDialog::LinkDialog (MorvixMixerProcessor& processorToUse, const juce::String& titleText,
                        std::vector<Link> links, int width, int firstCentre, int step)
    : processor (processorToUse),
      title (titleText),
      closeButton (DialogPainter::makeCloseButton()),
      linkWidth (width), firstCentreY (firstCentre), centreStep (step)
{
    for (auto& link : links)
    {
        auto* button = linkButtons.add (new juce::DrawableButton (link.caption, juce::DrawableButton::ImageAboveTextLabel));
        juce::DrawablePath normal, over;
        normal.setPath (link.icon);
        normal.setFill (juce::Colour (0x8085b4e1));
        over.setPath (link.icon);
        over.setFill (juce::Colour (0xff85b4e1));
        button->setImages (&normal, &over);
        button->setButtonText (link.caption);
        button->addListener (this);
        addAndMakeVisible (button);
        // urls and linkButtons grow together, so an index into one matches the other.
        urls.add (link.url);
    }

    addAndMakeVisible (*closeButton);
    closeButton->addListener (this);
    closeButton->toFront (false);
}

LinkDialog::~LinkDialog() = default;

void LinkDialog::paint (juce::Graphics& g)
{
    DialogPainter::paint (g, getWidth(), boxBounds, title, GuiSize::isLarge (processor));
}

void LinkDialog::resized()
{
    const int w = getWidth();
    boxBounds = { 40, 20, w - 80, 400 };

    for (int i = 0; i < linkButtons.size(); ++i)
        linkButtons[i]->setBounds (juce::Rectangle<int> (linkWidth, 50).withCentre ({ w / 2, firstCentreY + i * centreStep }));

    closeButton->setBounds (w - 70, 25, 20, 20);
    repaint();
}

void LinkDialog::buttonClicked (juce::Button* button)
{
    if (button == closeButton.get())
    {
        setVisible (false);
        return;
    }

    // Only link buttons are found; any other button gives -1, and nothing opens.
    const auto index = linkButtons.indexOf (dynamic_cast<juce::DrawableButton*> (button));

    if (index >= 0)
        WebLinks::open (urls[index]);
}

} // namespace lm

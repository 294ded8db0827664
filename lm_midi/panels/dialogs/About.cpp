/*
 * The about dialog is a link dialog whose three 150-pixel-wide links are centred at y 125, 200 and
 * 275. A centred version label spans the top 150 pixels.
 */
#include "../../lm_midi.h"

namespace lm
{

About::About (MorvixMixerProcessor& processorToUse)
    : LinkDialog (processorToUse, "About",
                  { { "User Manual", IconShapes::getWebShape(), WebLinks::userManual() },
                    { "Watch Quick YouTube Tutorials", IconShapes::getVideoShape(), WebLinks::tutorialVideos() },
                    { WebLinks::websiteCaption(), IconShapes::getLarkmoorShape(), WebLinks::website() } },
                  150, 125, 75)
{
    versionLabel.setJustificationType (juce::Justification::centred);
    versionLabel.setColour (juce::Label::textColourId, juce::Colour (0xb285b4e1));
    versionLabel.setText (versionText(), juce::dontSendNotification);
    addAndMakeVisible (versionLabel);
    // The label overlaps the first link, which spans y 100 to 150, and the close button, so it
    // goes behind them and never blocks their clicks.
    versionLabel.toBack();
}

About::~About() = default;

juce::String About::versionText()
{
    // The product's name in both builds, not the host-facing name of the build.
    return juce::String ("Morvix 2") + " version - " + MultiMidiSamplerSource::getBuildVersion();
}

void About::resized()
{
    LinkDialog::resized();
    // The label is placed after the base layout, which does not know about it.
    versionLabel.setBounds (0, 0, getWidth(), 150);
}

} // namespace lm

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace lm
{

class MorvixMixerProcessor;

// What the about and contact dialogs share: drawn inside the editor over the
// area right of the browser, a box with a title, a close button, and three
// link buttons that open the maker's pages (WebLinks) in the default browser.
class LinkDialog : public juce::Component,
                   public juce::Button::Listener
{
public:
    struct Link
    {
        juce::String caption;
        juce::Path icon;
        juce::URL url;
    };

    // Links in order of their place from the top.
    LinkDialog (MorvixMixerProcessor& processor, const juce::String& title,
                std::vector<Link> links, int linkWidth, int firstCentreY, int centreStep);
    ~LinkDialog() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    juce::Rectangle<int> boxBounds;

    const juce::OwnedArray<juce::DrawableButton>& getLinkButtons() const noexcept { return linkButtons; }
    const juce::Array<juce::URL>& getUrls() const noexcept { return urls; }

protected:
    MorvixMixerProcessor& processor;

private:
    juce::String title;
    juce::Array<juce::URL> urls;
    juce::OwnedArray<juce::DrawableButton> linkButtons;
    std::unique_ptr<juce::DrawableButton> closeButton;
    int linkWidth, firstCentreY, centreStep;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinkDialog)
};

} // namespace lm

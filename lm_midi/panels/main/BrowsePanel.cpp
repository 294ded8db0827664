/*
 * Holds the MIDI file browser as its only child and sizes it to the current skin's pad height; the
 * panel paints nothing itself.
 */
#include "../../lm_midi.h"

namespace lm
{

BrowsePanel::BrowsePanel (MorvixMixerProcessor& processorToUse)
    : processor (processorToUse),
      padImage (SkinImages::getPair (SkinRole::pad))
{
    browser = std::make_unique<MidiFileBrowser> (processor);
    addAndMakeVisible (*browser);
}

BrowsePanel::~BrowsePanel() = default;

void BrowsePanel::paint (juce::Graphics&)
{
}

void BrowsePanel::resized()
{
    const auto large = GuiSize::isLarge (processor);
    const int cellHeight = padImage.forSize (large).getHeight();
    const auto inset = large ? 12.0f : 7.742612f;

    // The browser is inset 12 pixels in the large layout, about 7.74 in the small, starts half a
    // pad cell down, and loses one pad height.
    browser->setBounds ((int) inset, cellHeight / 2, getWidth(), getHeight() - cellHeight);
}

bool BrowsePanel::shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails&,
                                                        juce::StringArray&, bool&)
{
    // Answers yes for every drag without adding any files.
    return true;
}

} // namespace lm

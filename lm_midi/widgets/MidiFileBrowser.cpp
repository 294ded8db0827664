/*
 * Draws a placeholder browser panel with three parts: a top row naming the current folder of the
 * combined source's favourite-path model, an empty list area, and a bottom row naming the MIDI
 * file the processor reports. A 100 ms timer polls that file name and repaints only when it
 * differs from the cached shownFileName. The folder name is not cached; it is read again on every
 * paint.
 */
#include "../lm_midi.h"

namespace lm
{

MidiFileBrowser::MidiFileBrowser (MorvixMixerProcessor& processorToUse)
    : processor (processorToUse)
{
    // Runs once before the timer starts, so the first paint already shows the current file name
    // instead of an empty row.
    timerCallback();
    startTimer (100);
}

MidiFileBrowser::~MidiFileBrowser() = default;

juce::String MidiFileBrowser::getCurrentFolderName() const
{
    const auto& combined = processor.midiProcessor->combinedSource;

    // Any missing link in the chain gives an empty folder name rather than a crash.
    if (combined == nullptr || combined->midiDirectoryManager == nullptr
        || combined->midiDirectoryManager->favPathListModel == nullptr)
        return {};

    return juce::File (combined->midiDirectoryManager->favPathListModel->current.absPath).getFileName();
}

void MidiFileBrowser::timerCallback()
{
    const auto name = processor.midiProcessor->getMidiFileName();

    if (name != shownFileName)
    {
        shownFileName = name;
        repaint();
    }
}

void MidiFileBrowser::paint (juce::Graphics& g)
{
    const auto large = GuiSize::isLarge (processor);
    const auto rowHeight = large ? 30 : 24;
    // Rows are 30 px tall in the large GUI size and 24 px otherwise, and the right edge is trimmed
    // by 24 or 14 px to match.
    auto area = getLocalBounds().withTrimmedRight (large ? 24 : 14);

    auto folderRow = area.removeFromTop (rowHeight);
    g.setColour (juce::Colour (0x3385b4e1));
    g.drawRect (folderRow, 1);
    g.setColour (juce::Colour (0xff85b4e1));
    g.setFont (DisplayTypeface::font ((float) rowHeight * 0.55f));
    g.drawText (getCurrentFolderName(), folderRow.reduced (8, 0), juce::Justification::centredLeft, true);

    area.removeFromTop (large ? 8 : 6);
    // The file row is taken from the bottom before the gap, so the list area keeps whatever height
    // is left between the two rows.
    auto nameRow = area.removeFromBottom (rowHeight);
    area.removeFromBottom (large ? 8 : 6);

    g.setColour (juce::Colour (0x33000000));
    g.fillRect (area);
    g.setColour (juce::Colour (0x1f85b4e1));
    g.drawRect (area, 1);

    g.setColour (juce::Colour (0x3385b4e1));
    g.drawRect (nameRow, 1);
    g.setColour (juce::Colour (SectionLabel::captionColour));
    g.drawText (shownFileName, nameRow.reduced (8, 0), juce::Justification::centredLeft, true);
}

} // namespace lm

/*
 * Lays out the FILTER tab. The constructor builds the track and channel filters, and resized
 * places them side by side below a 10-pixel top margin, with the left margin and widths chosen by
 * GUI size.
 */
#include "../../lm_midi.h"

namespace lm
{

FilterPanel::FilterPanel (MorvixMixerProcessor& processorToUse)
    : processor (processorToUse)
{
    trackFilter = std::make_unique<MidiTrackFilter> (processor, "no tracks");
    channelFilter = std::make_unique<MidiChannelFilter> (processor);
    addAndMakeVisible (*trackFilter);
    addAndMakeVisible (*channelFilter);
}

FilterPanel::~FilterPanel() = default;

void FilterPanel::resized()
{
    const auto large = GuiSize::isLarge (processor);
    auto area = getLocalBounds();

    area.removeFromTop (10);
    area.removeFromLeft (large ? 110 : 88);
    // Large size: the track filter spans x 110–524 and the channel filter 534–710; small size:
    // 88–419 and 429–569.
    trackFilter->setBounds (area.removeFromLeft (large ? 414 : 331));
    area.removeFromLeft (10);
    channelFilter->setBounds (area.removeFromLeft (large ? 176 : 140));
}

} // namespace lm

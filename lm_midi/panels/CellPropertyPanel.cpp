/*
 * Shows the property tabs of the combined source's current mode under a frame and title. The four
 * tab contents are made once; updateTabs clears the bar, re-adds two or four of them and selects
 * the tab index the combined source keeps for that mode. A 50 ms timer polls the mode and the
 * preview state and rebuilds when either changes.
 */
#include "../lm_midi.h"

namespace lm
{

CellPropertyPanel::CellPropertyPanel (MorvixMixerProcessor& processorToUse)
    : processor (processorToUse)
{
    slicePanel = std::make_shared<juce::Component>();
    filterPanel = std::make_shared<juce::Component>();
    arrangePanel = std::make_shared<ArrangePanel> (processor);
    bindingPanel = std::make_shared<BindingUtilityPanel> (processor);

    tabs = std::make_unique<juce::TabbedComponent> (juce::TabbedButtonBar::TabsAtTop);
    addAndMakeVisible (*tabs);

    updateTabs (processor.midiProcessor->combinedSource->isCombinedMode.load());
    startTimer (50);
}

CellPropertyPanel::~CellPropertyPanel() = default;

void CellPropertyPanel::updateTabs (bool globalMode)
{
    tabs->clearTabs();
    const auto transparent = juce::Colour (0x00000000);

    // Passing false keeps the tabbed component from deleting the contents, which the shared
    // pointers own, so clearTabs can drop them and later rebuilds add the same objects again.
    tabs->addTab ("SLICE", transparent, slicePanel.get(), false);
    tabs->addTab ("FILTER", transparent, filterPanel.get(), false);

    if (globalMode)
    {
        tabs->addTab ("BINDINGS", transparent, bindingPanel.get(), false);
        tabs->addTab ("EXPORT", transparent, arrangePanel.get(), false);
    }

    auto& combined = *processor.midiProcessor->combinedSource;
    // Each mode restores its own stored tab; false sends no change message for this selection.
    const auto index = globalMode ? combined.globalTabIndex : combined.editTabIndex;
    tabs->getTabbedButtonBar().setCurrentTabIndex (index, false);
    repaint();
}

juce::String CellPropertyPanel::getTitle() const
{
    const auto& combined = *processor.midiProcessor->combinedSource;

    // Pad 127 overrides the mode, so the preview title shows in either mode.
    if (combined.stateIndex.load() == 127)
        return "Preview Properties";

    return combined.isCombinedMode.load() ? "Global Properties" : "Pad Properties";
}

void CellPropertyPanel::timerCallback()
{
    const auto& combined = *processor.midiProcessor->combinedSource;
    const bool globalMode = combined.isCombinedMode.load();
    const bool preview = combined.stateIndex.load() == 127;

    // A preview change alone gives the same tabs, but the rebuild's repaint is what redraws the
    // changed title.
    if (globalMode != lastGlobalMode || preview != lastPreview)
        updateTabs (globalMode);

    lastGlobalMode = globalMode;
    lastPreview = preview;
}

void CellPropertyPanel::paint (juce::Graphics& g)
{
    const auto large = GuiSize::isLarge (processor);
    g.setColour (juce::Colours::whitesmoke.withAlpha ((juce::uint8) 0x1a));

    if (large)
        g.drawRoundedRectangle (2.0f, 27.0f, (float) getWidth() - 40.0f, (float) getHeight() - 40.0f, 6.0f, 2.0f);
    else
        g.drawRoundedRectangle (1.2904f, 21.68787f, 660.0f, 168.0f, 4.8195267f, 1.6065089f);

    // The title box is inset by m across and m / 5 down: large gives 38 and 7, so a 600-wide panel
    // gives a 524-wide box; jmax keeps it non-negative when small.
    const int m = large ? 38 : 30;
    g.setColour (juce::Colour (SectionLabel::captionColour));
    g.setFont (DisplayTypeface::font (large ? 20.0f : 16.065088f));
    g.drawText (getTitle().toUpperCase(),
                juce::Rectangle<int> (m, m / 5, juce::jmax (0, getWidth() - 2 * m), juce::jmax (0, getHeight() - 2 * (m / 5))),
                juce::Justification::topRight, true);
}

void CellPropertyPanel::resized()
{
    const auto settings = GuiSize::settingsOf (processor);
    const auto width = settings != nullptr ? settings->getGUIMainPanelWidth() : 0;
    const auto frame = SkinImages::get (SkinRole::smallFrame, width == 1352);

    // Only at widths 1086 and 1352 does the tab bar take the small frame image's height; the
    // comparison skips setting an unchanged depth.
    if ((width == 1086 || width == 1352) && tabs->getTabBarDepth() != frame.getHeight())
        tabs->setTabBarDepth (frame.getHeight());

    tabs->setBounds (getLocalBounds());
}

} // namespace lm

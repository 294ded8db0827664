#include "../../lm_midi.h"

namespace lm
{

namespace property_panel
{
    constexpr int previewPad = 127;

    std::shared_ptr<Tab> makeTab (const juce::String& name, std::shared_ptr<juce::Component> content)
    {
        return std::make_shared<Tab> (Tab { name, juce::Colours::transparentBlack, std::move (content), false });
    }
}

CellPropertyPanel::CellPropertyPanel (MorvixMixerProcessor& processorToUse)
    : processor (processorToUse),
      smallFrameImage (SkinImages::getPair (SkinRole::smallFrame))
{
    slicePanel = std::make_shared<SlicePanel> (processor);
    filterPanel = std::make_shared<FilterPanel> (processor);
    arrangePanel = std::make_shared<ArrangePanel> (processor);
    bindingPanel = std::make_shared<BindingUtilityPanel> (processor);

    tabs = std::make_unique<CustomTabbedComponent> (processor);
    addAndMakeVisible (*tabs);

    const auto globalMode = processor.midiProcessor->combinedSource->isCombinedMode.load();
    tabIndex = storedTabIndex (globalMode);

    sliceTab = property_panel::makeTab ("SLICE", slicePanel);
    filterTab = property_panel::makeTab ("FILTER", filterPanel);
    exportTab = property_panel::makeTab ("EXPORT", arrangePanel);
    bindingsTab = property_panel::makeTab ("BINDINGS", bindingPanel);
    globalTabs = { sliceTab, filterTab, bindingsTab, exportTab };
    padTabs = { sliceTab, filterTab };

    updateTabs (globalMode);

    // The poll rebuilds the strip only for a change since this build: a
    // rebuild takes the shown tab's content out and puts it back, which ends
    // an edit in progress there (the first click into a freshly opened
    // window can come before the first poll, in a busy host).
    lastGlobalMode = globalMode;
    lastPreview = isPreviewing();
    startTimer (50);
}

CellPropertyPanel::~CellPropertyPanel()
{
    // The tab strip shows contents it does not own; it lets go of them first.
    tabs->clearTabs();
}

juce::Typeface::Ptr CellPropertyPanel::getCustomTypeface()
{
    return DisplayTypeface::get();
}

int CellPropertyPanel::storedTabIndex (bool globalMode) const
{
    const juce::ScopedLock stateGuard (processor.getStateLock());
    const auto& combined = *processor.midiProcessor->combinedSource;
    return globalMode ? combined.globalTabIndex : combined.editTabIndex;
}

bool CellPropertyPanel::isPreviewing() const
{
    return processor.midiProcessor->combinedSource->stateIndex.load() == property_panel::previewPad;
}

void CellPropertyPanel::updateTabs (bool globalMode)
{
    // Every step below reports its tab change to the tab strip, which stores
    // it as the current mode's index: tabIndex was read before.
    tabs->clearTabs();
    const auto& chosen = globalMode ? globalTabs : padTabs;

    for (int i = 0; i < chosen.size(); ++i)
    {
        const auto& tab = *chosen[i];
        tabs->addTab (tab.name, tab.colour, tab.content.get(), tab.deleteWhenNotNeeded, i);
    }

    const auto index = juce::isPositiveAndBelow (tabIndex, chosen.size()) ? tabIndex : 0;
    tabs->getTabbedButtonBar().setCurrentTabIndex (index, false);
    repaint();
}

juce::String CellPropertyPanel::getTitle() const
{
    if (isPreviewing())
        return "Preview Properties";

    const auto& combined = *processor.midiProcessor->combinedSource;

    return combined.isCombinedMode.load() ? "Global Properties" : "Pad Properties";
}

void CellPropertyPanel::timerCallback()
{
    const auto& combined = *processor.midiProcessor->combinedSource;
    const bool globalMode = combined.isCombinedMode.load();
    const bool preview = isPreviewing();
    tabIndex = storedTabIndex (globalMode);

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

    const int m = large ? 38 : 30;
    g.setColour (juce::Colour (SectionLabel::captionColour));
    g.setFont (juce::Font (getCustomTypeface()).withHeight (large ? 20.0f : 16.065088f));
    g.drawText (getTitle().toUpperCase(),
                juce::Rectangle<int> (m, m / 5, juce::jmax (0, getWidth() - 2 * m), juce::jmax (0, getHeight() - 2 * (m / 5))),
                juce::Justification::topRight, true);
}

void CellPropertyPanel::resized()
{
    // The depth follows the GUI size (the small frame skin's height) whatever
    // the window's width, so the tabs have their skins' size with the browser
    // hidden too.
    const auto depth = smallFrameImage.forSize (GuiSize::isLarge (processor)).getHeight();

    if (depth > 0 && tabs->getTabBarDepth() != depth)
        tabs->setTabBarDepth (depth);

    tabs->setBounds (getLocalBounds());
}

} // namespace lm

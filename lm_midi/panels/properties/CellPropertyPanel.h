#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "../../widgets/controls/CustomTabbedComponent.h"
#include "../../widgets/look/SkinImages.h"
#include "ArrangePanel.h"
#include "../presets/BindingUtilityPanel.h"
#include "FilterPanel.h"
#include "SlicePanel.h"
#include "Tab.h"

#include <memory>

namespace lm
{

class MorvixMixerProcessor;

// The tabbed property area under the pad grid: "SLICE", "FILTER", "BINDINGS"
// and "EXPORT" in combined mode, "SLICE" and "FILTER" while a pad is edited,
// under a frame titled after the mode.
//
// Each mode remembers its own chosen tab in the engine's state (the tab strip
// stores every change); the panel reads the mode every 50 ms and, when it or
// the preview condition (pad 127 edited) changed since it last looked (or
// since the panel was built), rebuilds the strip and opens the mode's stored
// tab; a rebuild ends an edit in progress in the shown tab. A stored index
// the mode has no tab for (a restored state may hold any number) opens the
// first tab rather than none. The tab contents are built once and live as
// long as the panel.
class CellPropertyPanel : public juce::Component,
                          private juce::Timer
{
public:
    explicit CellPropertyPanel (MorvixMixerProcessor& processor);
    ~CellPropertyPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Rebuilds the tab bar for combined mode (true) or pad mode and selects
    // tabIndex (the first tab when the mode has no such tab).
    void updateTabs (bool globalMode);

    // "Global Properties", "Pad Properties" or, while pad 127 is edited,
    // "Preview Properties".
    juce::String getTitle() const;

    static juce::Typeface::Ptr getCustomTypeface();

    std::unique_ptr<CustomTabbedComponent> tabs;
    std::shared_ptr<SlicePanel> slicePanel;
    std::shared_ptr<FilterPanel> filterPanel;
    std::shared_ptr<ArrangePanel> arrangePanel;
    std::shared_ptr<BindingUtilityPanel> bindingPanel;

    std::shared_ptr<Tab> sliceTab, filterTab, bindingsTab, exportTab;
    juce::Array<std::shared_ptr<Tab>> globalTabs, padTabs;

private:
    void timerCallback() override;

    // The stored tab index of a mode, read under the state lock.
    int storedTabIndex (bool globalMode) const;

    // Whether the pad edited is the preview pad (127).
    bool isPreviewing() const;

    MorvixMixerProcessor& processor;
    int tabIndex = 0;
    bool lastGlobalMode = false;
    bool lastPreview = false;
    SkinImages::Pair smallFrameImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CellPropertyPanel)
};

} // namespace lm

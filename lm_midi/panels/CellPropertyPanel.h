#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ArrangePanel.h"
#include "BindingUtilityPanel.h"

#include <memory>

namespace lm
{

class MorvixMixerProcessor;

// The tabbed property area under the pad grid: slice, filter, bindings and
// export tabs in combined mode, slice and filter while a pad is edited, under
// a frame titled after the mode.
//
// So far it draws its frame and title, shows the tabs of the current mode
// (the tab contents follow) and holds the bindings tab with its preset bar.
class CellPropertyPanel : public juce::Component,
                          private juce::Timer
{
public:
    explicit CellPropertyPanel (MorvixMixerProcessor& processor);
    ~CellPropertyPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Rebuilds the tab bar for combined mode (true) or pad mode.
    void updateTabs (bool globalMode);

    // "Global Properties", "Pad Properties" or, while pad 127 is edited,
    // "Preview Properties".
    juce::String getTitle() const;

    std::unique_ptr<juce::TabbedComponent> tabs;
    std::shared_ptr<juce::Component> slicePanel, filterPanel;
    std::shared_ptr<ArrangePanel> arrangePanel;
    std::shared_ptr<BindingUtilityPanel> bindingPanel;

private:
    void timerCallback() override;

    MorvixMixerProcessor& processor;
    bool lastGlobalMode = false;
    bool lastPreview = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CellPropertyPanel)
};

} // namespace lm

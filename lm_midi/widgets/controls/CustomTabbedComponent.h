#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lm
{

class MorvixMixerProcessor;

// The property panel's tab strip: the framework's tabbed component (tabs at
// the top) that stores every change of the chosen tab in the engine's state,
// as the combined-mode index in combined mode and as the pad-mode index while
// a pad is edited, so that each mode reopens on its own last tab and the
// choice is saved with the host's project. That includes the changes its
// owner makes while rebuilding the tabs. Message thread only.
class CustomTabbedComponent : public juce::TabbedComponent
{
public:
    explicit CustomTabbedComponent (MorvixMixerProcessor& processor);
    ~CustomTabbedComponent() override;

    void currentTabChanged (int newCurrentTabIndex, const juce::String& newCurrentTabName) override;

private:
    MorvixMixerProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomTabbedComponent)
};

} // namespace lm

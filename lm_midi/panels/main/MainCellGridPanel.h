#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "../../widgets/look/SkinImages.h"
#include "BrowsePanel.h"
#include "grid/CellGridPanel.h"
#include "../properties/CellPropertyPanel.h"

#include <memory>

namespace lm
{

class MorvixMixerProcessor;

// The editor's main area, below the header: the browser column on the left
// (the left third, while the browser is shown), the pad grid right of it and
// the property panel under the grid. Draws nothing itself.
class MainCellGridPanel : public juce::Component
{
public:
    explicit MainCellGridPanel (MorvixMixerProcessor& processor);
    ~MainCellGridPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    std::unique_ptr<CellPropertyPanel> cellPropertyPanel;
    MorvixMixerProcessor& processor;
    std::unique_ptr<CellGridPanel> cellGridPanel;
    std::shared_ptr<BrowsePanel> browsePanel;
    SkinImages::Pair padImage;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainCellGridPanel)
};

} // namespace lm

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "../../../widgets/look/SkinImages.h"
#include "GridKeyboardComponent.h"

#include <memory>

namespace lm
{

class MorvixMixerProcessor;

// Frames the pad grid and gives it its cell size: the pad image's size of the
// GUI size in force (104 x 64 large, 83 x 51 small).
class CellGridPanel : public juce::Component
{
public:
    explicit CellGridPanel (MorvixMixerProcessor& processor);
    ~CellGridPanel() override;

    void resized() override;

    MorvixMixerProcessor& processor;
    std::unique_ptr<GridKeyboardComponent> grid;
    SkinImages::Pair padImage;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CellGridPanel)
};

} // namespace lm

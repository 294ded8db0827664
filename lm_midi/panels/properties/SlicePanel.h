#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "../../widgets/controls/ParameterIncDecBox.h"
#include "../../widgets/controls/ParameterIncDecSkipBox.h"
#include "../../widgets/controls/ResizableImageButton.h"
#include "../../widgets/look/SkinImages.h"

#include <memory>

namespace lm
{

class MidiSamplerSource;
class MorvixMixerProcessor;

// The SLICE tab: the slice parameters of the current source (the combined
// source in combined mode or while another pad is held down, else the edited
// pad) in value boxes, "FREEZE" for the source's freeze switch and, while a
// pad is edited, "TO PADS", which copies the edited pad onto every later pad
// of the grid, giving each copy the next note whose slice holds notes.
//
// Combined mode shows the tempo and transpose boxes; pad mode all six. The
// boxes follow the current source by themselves; the panel follows the mode
// within 100 ms. Message thread only.
class SlicePanel : public juce::Component,
                   private juce::Timer,
                   public juce::Button::Listener
{
public:
    explicit SlicePanel (MorvixMixerProcessor& processor);
    ~SlicePanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    // "TO PADS": pads e+1 to 119 become copies of the edited pad e; from the
    // edited pad's last input note on, each pad from e to 119 selects the
    // first note whose slice holds notes and the next pad searches on from the
    // note after it (note 127 is taken as it is; after it the search starts
    // again at 0). Then both players are reloaded. Nothing when no pad is edited.
    void spreadToPads();

    // "FREEZE": switches the current source's freeze and reloads the
    // edited-pad player. Nothing without a current source.
    void toggleFreeze();

    std::unique_ptr<ParameterIncDecBox> bankBox, sizeBox, shiftBox, tempoBox, loopBox;
    std::unique_ptr<ParameterIncDecSkipBox> transposeBox;
    ResizableImageButton freezeButton, toPadsButton, reorderButton;

private:
    void timerCallback() override;
    void addSliceComponents();

    // A getter for the value boxes: the named parameter of the current source.
    ParameterValueBox::ParameterGetter currentSourceParameter (std::shared_ptr<NonNormalisedParameterFloat> MidiSamplerSource::* member);

    MorvixMixerProcessor& processor;
    bool lastGlobalMode = true;
    SkinImages::Pair smallFrameImage, smallMeshImage, labelImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlicePanel)
};

} // namespace lm

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "../../widgets/browser/MidiFileBrowser.h"
#include "../../widgets/look/SkinImages.h"

#include <memory>

namespace lm
{

class MorvixMixerProcessor;

// Frames the MIDI file browser in the browser column. Drags it hosts itself
// never leave the plug-in (the browser hosts its own file drags).
class BrowsePanel : public juce::Component,
                    public juce::DragAndDropContainer
{
public:
    explicit BrowsePanel (MorvixMixerProcessor& processor);
    ~BrowsePanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails&,
                                               juce::StringArray& files, bool& canMoveFiles) override;

    MorvixMixerProcessor& processor;
    std::unique_ptr<MidiFileBrowser> browser;
    SkinImages::Pair padImage;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowsePanel)
};

} // namespace lm

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lm
{

class MorvixMixerProcessor;

// The MIDI file browser of the browser column: favourite folders, the folder
// list, and double-click to load a file into the edited pad.
//
// So far it shows the folder the browser model holds as current and the file
// the edited pad plays; the list, the favourites and loading follow.
class MidiFileBrowser : public juce::Component,
                        private juce::Timer
{
public:
    explicit MidiFileBrowser (MorvixMixerProcessor& processor);
    ~MidiFileBrowser() override;

    void paint (juce::Graphics&) override;

    // The folder shown: the browser model's current folder.
    juce::String getCurrentFolderName() const;

private:
    void timerCallback() override;

    MorvixMixerProcessor& processor;
    juce::String shownFileName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiFileBrowser)
};

} // namespace lm

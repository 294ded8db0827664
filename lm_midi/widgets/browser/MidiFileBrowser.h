#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "CustomFileBrowserComponent.h"

namespace lm
{

class MorvixMixerProcessor;

// The file browser of the editor's browser column: lists MIDI files and
// folders, opens at the folder browsed last, records every folder it shows in
// the favourites list, loads a double-clicked MIDI file into the pad being
// edited, shows the edited pad's file when the file-name box is clicked, and
// stores the favourite folders in the per-user settings when it goes.
//
// Its favourites, last folder and file filter live in the engine (the
// combined source's MIDI folder manager and the settings object), so every
// editor of an instance works on the same favourites. Message thread.
class MidiFileBrowser : public CustomFileBrowserComponent
{
public:
    explicit MidiFileBrowser (MorvixMixerProcessor& processor);
    ~MidiFileBrowser() override;

    void mouseDown (const juce::MouseEvent&) override;
    void setRoot (const juce::File& folder) override;

    // Where the browser opens: the stored last folder when it is a folder,
    // else the default MIDI folder.
    static juce::File startFolder (MorvixMixerProcessor& processor);

    // The stored last folder when it names a folder; none otherwise.
    static juce::File storedLastFolder (MorvixMixerProcessor& processor);

    // What a double-click on the file loads: a symbolic link's target (taken
    // relative to the link's folder), else the file itself.
    static juce::File fileToLoad (const juce::File& clicked);

    // Loads a MIDI file into the pad being edited and hands it to both
    // players; in combined mode (no pad edited) nothing changes. True when a
    // pad was given the file.
    static bool loadIntoEditedPad (MorvixMixerProcessor& processor, const juce::File& file);

    // Purges the favourites and stores them in the per-user settings, as the
    // browser does when it goes.
    static void storeFavourites (MorvixMixerProcessor& processor);

protected:
    void fileDoubleClicked (const juce::File& file) override;

private:
    MorvixMixerProcessor& midiProcessorOwner;

    // While the constructor shows the default folder, chosen because no
    // stored last folder could be shown.
    bool openingAtDefault = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiFileBrowser)
};

} // namespace lm

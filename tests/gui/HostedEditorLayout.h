#pragma once

#include "GuiTestSupport.h"

namespace gui_support
{

// Where the built plug-in's editor shows its controls, read off an editor of
// this build made in the test process: the shared object's editor is the same
// code, reads the same settings file and so has the same size and layout.
// Make it before the hosted plug-in, which then finds the window settings it
// leaves (none: the small window with the browser) and the browser's folder.
// Points are the centres of controls, in the editor's coordinates.
class HostedEditorLayout : private EditorFixture
{
public:
    // The browser shows the folder, as it will in the hosted plug-in.
    explicit HostedEditorLayout (const juce::File& browsedFolder);

    juce::Point<int> centreOf (juce::Component&) const;

    juce::Point<int> pad (int index) const;
    juce::Rectangle<int> padArea (int index) const;  // its cell
    int padsShown() const;                           // the pads of the page shown, from 0
    juce::Point<int> padMapping (int index) const;   // its trigger note, which opens the note-map menu
    juce::Point<int> tab (const juce::String& name) const;
    juce::Point<int> tempoFactorBox() const;         // the SLICE tab's TEMPO X
    juce::Point<int> presetList() const;
    juce::Point<int> saveAsButton() const;
    juce::Point<int> saveAsCancelButton() const;     // the SAVE AS prompt's cancel button, once it is open
    juce::Point<int> folderBox() const;
    juce::Point<int> fileRow (const juce::File& entry) const;
    juce::File fileListEntry (int row) const;
    int fileListRow (const juce::File& entry) const;
    int fileListRowAfter (int row, const juce::KeyPress& key) const;  // where the key moves the list from that row
    juce::Point<int> settingsIcon() const;
    juce::Point<int> settingsClose() const;
    juce::Point<int> customTempoSwitch() const;
    juce::Point<int> bpmBox() const;
    juce::Point<int> infoButton (int index = 0) const;   // the settings' "i" buttons, the first by default

    // Makes the folder a favourite in the settings, where a plug-in opened
    // later finds it in its folder box.
    void addFavouriteFolder (const juce::File& folder);

    // Drops every folder of the browser's folder list (but the system's
    // defaults) that does not lie in that one, as earlier tests of the same
    // process left them; the folder box then offers only the test's own.
    void forgetFoldersOutside (const juce::File& root);

    // The folders the folder box's menu lists, in its order.
    juce::StringArray folderBoxFolders() const;

    // A spot of the header that nothing covers and that does nothing.
    static juce::Point<int> quietSpot() { return { 200, 20 }; }

    int editorWidth() const { return editor->getWidth(); }

private:
    lm::MidiFileBrowser* browser = nullptr;
};

} // namespace gui_support

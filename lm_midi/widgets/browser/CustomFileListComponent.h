#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "../../engine/settings/FavPath.h"

#include <functional>
#include <memory>

namespace lm
{

class BrowsedDirectoryManager;
class MorvixMixerProcessor;

// The list view of the file browser: one row per entry of the folder shown,
// folders and MIDI files alike, as the browser's directory list delivers
// them. It keeps the framework list's behaviour (selection, keys, messages
// to the browser) and draws its own rows: folder and MIDI-file shapes, a star
// on folder rows that stars or unstars the folder in the favourites, a
// right-click "Show in OS", and dragging of the selected MIDI files as a list
// of paths, which the pad grid loads.
//
// Message thread only. The directory list fills its entries on the browser's
// scanning thread; every read of it here takes the list's own lock.
class CustomFileListComponent : public juce::ListBox,
                                public juce::DirectoryContentsDisplayComponent,
                                private juce::ListBoxModel,
                                private juce::ChangeListener
{
public:
    CustomFileListComponent (MorvixMixerProcessor& processor,
                             std::shared_ptr<BrowsedDirectoryManager> folderManager,
                             juce::DirectoryContentsList& listToShow);
    ~CustomFileListComponent() override;

    void paint (juce::Graphics&) override;

    int getNumSelectedFiles() const override;
    juce::File getSelectedFile (int index) const override;
    void deselectAllFiles() override;
    void scrollToTop() override;
    void setSelectedFile (const juce::File&) override;

    // The selected entries that pass the directory list's file filter (for
    // the MIDI browser: existing MIDI files), as a var array of full paths in
    // row order. The given rows are not used: the selection is read anew.
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rowsToDescribe) override;

    // The file the list waits for (see setSelectedFile); none when none.
    const juce::File& getFileWaitingToBeSelected() const noexcept { return fileWaitingToBeSelected; }

    // One row: the entry's shape and name, and on folder rows the star.
    class ItemComponent;

    // A popup menu's result handed to a function.
    class ModalManager : public juce::ModalComponentManager::Callback
    {
    public:
        explicit ModalManager (std::function<void (int)> callbackToUse);
        void modalStateFinished (int result) override;

    private:
        std::function<void (int)> callback;
    };

    std::shared_ptr<BrowsedDirectoryManager> folderManager;
    juce::File lastDirectory;

    static constexpr juce::uint32 outlineColour = 0x3385b4e1;
    static constexpr juce::uint32 shapeColour = 0xff85b4e1;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    int getNumRows() override;
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override;
    juce::Component* refreshComponentForRow (int row, bool isSelected, juce::Component* existing) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void deleteKeyPressed (int currentSelectedRow) override;
    void returnKeyPressed (int currentSelectedRow) override;

    juce::File fileWaitingToBeSelected;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomFileListComponent)
};

//==============================================================================
class CustomFileListComponent::ItemComponent : public juce::Component,
                                               private juce::TimeSliceClient,
                                               private juce::AsyncUpdater
{
public:
    ItemComponent (CustomFileListComponent& owner, juce::TimeSliceThread& thread);
    ~ItemComponent() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // Shows another entry (none past the end), row number and selection.
    void update (const juce::File& root, const juce::DirectoryContentsList::FileInfo* info,
                 int newIndex, bool nowHighlighted);

    // The press lies in the star zone: right of 0.92 of the row's width.
    bool isInStarZone (float x) const;

    // The row draws a star: a folder that is not a default entry.
    bool showsStar() const;

    // The stored outlines (see IconShapes).
    static juce::Path getFolderShape();
    static juce::Path getMidiFileShape();
    static juce::Path getFavFolderShape (bool isFavourite);

    // The width of the name's box for a row of width w.
    static int textWidthFor (int w, bool isFolder);

    const juce::File& getFile() const noexcept { return file; }
    bool isFolder() const noexcept { return isDirectory; }
    const juce::PopupMenu& getMenu() const noexcept { return menu; }
    int getIndex() const noexcept { return index; }
    bool isHighlighted() const noexcept { return highlighted; }

    // Shared with the folder box's rows: the favourites entry with exactly
    // this path, or null.
    static const FavPath* findEntry (BrowsedDirectoryManager* manager, const juce::String& path);

private:
    int useTimeSlice() override;
    void handleAsyncUpdate() override;

    void showMenu();
    void toggleStar();
    void lookForCachedIcon();

    CustomFileListComponent& owner;
    juce::TimeSliceThread& thread;
    juce::File file;
    juce::String fileSize, modTime;
    // Found on the scanning thread's time slice, drawn on the message thread.
    juce::Image icon;
    juce::SpinLock iconLock;
    int index = 0;
    bool highlighted = false, isDirectory = false;
    // A press on a selected row selects at the release, unless it dragged, so
    // that a drag takes the whole selection along.
    bool selectOnMouseUp = false, dragStarted = false;
    juce::PopupMenu menu;
    std::unique_ptr<juce::DrawablePath> starShape, folderShape, fileShape;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ItemComponent)
};

} // namespace lm

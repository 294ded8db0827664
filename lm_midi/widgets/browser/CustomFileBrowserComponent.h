#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "CustomFileListComponent.h"
#include "DraggableFile.h"

#include <memory>

namespace lm
{

class BrowsedDirectoryManager;
class MorvixMixerProcessor;

// The system's own file browser: a folder box whose drop-down lists the
// favourite folders (with stars that toggle in place), a go-up button, the
// file list, a read-only file-name box and a drag handle from which the edited
// pad is dragged out as a MIDI file. It keeps the framework browser's
// vocabulary (its flags, listener interface, and a directory list scanned on a
// thread of its own) but is not that browser.
//
// Message thread, except the directory list's scanning, which runs on
// scanThread and calls only isFileSuitable / isDirectorySuitable: they read the
// flags and the given filter, never engine state.
class CustomFileBrowserComponent : public juce::Component,
                                   public juce::DragAndDropContainer,
                                   private juce::FileBrowserListener,
                                   private juce::FileFilter,
                                   public juce::Timer
{
public:
    CustomFileBrowserComponent (MorvixMixerProcessor& processor,
                                std::shared_ptr<BrowsedDirectoryManager> folderManager,
                                int flags,
                                const juce::File& initialFileOrDirectory,
                                const juce::FileFilter& fileFilter,
                                juce::FilePreviewComponent* previewComponent);
    ~CustomFileBrowserComponent() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    // Shows another folder. Every root change goes through it (overridden by
    // the MIDI browser).
    virtual void setRoot (const juce::File& folder);

    void timerCallback() override;

    virtual juce::String getActionVerb() const;

    bool shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails& details,
                                               juce::StringArray& files, bool& canMoveFiles) override;

    juce::File getSelectedFile (int index) const;
    void sendListenerChangeMessage();

    // Rebuilds the folder box's drop-down from the favourites, sorted for show.
    void resetComboBoxItems();

    const juce::File& getRoot() const noexcept { return rootFolder; }

    // The file list as its own type (null with a tree view).
    CustomFileListComponent* getFileList() const;

    // The list or tree as a component.
    juce::Component* getFileListComponent() const;
    void repaintFileList();

    void addListener (juce::FileBrowserListener* listener);
    void removeListener (juce::FileBrowserListener* listener);

    static std::unique_ptr<juce::DrawableButton> createFileBrowserGoUpButton();
    static juce::Path getDragIconShape();

    // A folder of the drop-down, with its star.
    class FavouriteMenuItem;

    MorvixMixerProcessor& processor;
    std::shared_ptr<BrowsedDirectoryManager> folderManager;
    std::unique_ptr<juce::DirectoryContentsList> directoryList;
    const juce::FileFilter* fileFilter;
    int flags;
    juce::File rootFolder;
    juce::Array<juce::File> selectedFiles;
    juce::ListenerList<juce::FileBrowserListener> browserListeners;
    std::unique_ptr<juce::DirectoryContentsDisplayComponent> fileListView;
    juce::FilePreviewComponent* previewComponent;
    juce::ComboBox folderBox { "path" };
    std::unique_ptr<juce::TextEditor> nameBox;
    juce::Label nameLabel { "f", TRANS ("file:") };
    std::unique_ptr<juce::Button> upButton;
    juce::TimeSliceThread scanThread { "JUCE FileBrowser" };
    bool hostWasActive = true;
    DraggableFile dragHandle;

    static constexpr int timerPeriodMs = 100;
    static constexpr juce::uint32 nameColour = 0xff85b4e1;
    static constexpr juce::uint32 handleColour = 0xcc89857e;

protected:
    void fileDoubleClicked (const juce::File& file) override;


private:
    void selectionChanged() override;
    void fileClicked (const juce::File& file, const juce::MouseEvent& e) override;
    void browserRootChanged (const juce::File& newRoot) override;
    bool isFileSuitable (const juce::File& file) const override;
    bool isDirectorySuitable (const juce::File& file) const override;

    bool isFileOrFolderSuitable (const juce::File& file) const;
    void applyTypedName();
    void refreshHandleFile (const juce::MouseEvent& e);
    void updateFolderBoxText();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomFileBrowserComponent)
};

//==============================================================================
class CustomFileBrowserComponent::FavouriteMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    FavouriteMenuItem (CustomFileBrowserComponent& browser, const juce::String& path, int itemId);
    ~FavouriteMenuItem() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

    const juce::String& getPath() const noexcept { return path; }
    int getItemId() const noexcept { return itemId; }

    // The row draws a star: its folder is not a default entry.
    bool showsStar() const;

private:
    // The menu may outlive the browser (an editor closed while it is open).
    juce::Component::SafePointer<CustomFileBrowserComponent> browser;
    // Kept for the look-up of the folder's flags when the browser has gone.
    std::weak_ptr<BrowsedDirectoryManager> folderManager;
    juce::String path;
    int itemId;
    std::unique_ptr<juce::DrawablePath> starShape;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FavouriteMenuItem)
};

} // namespace lm

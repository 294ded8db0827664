/*
 * Implements a MIDI folder browser from JUCE's file browser parts: a favourites combo box and an
 * up button on top, a list or tree in the middle, and a name box with a drag handle at the bottom.
 * A DirectoryContentsList, scanned on scanThread, feeds the middle view, and the component itself
 * is that list's FileFilter, passing file checks on to the caller's filter. Every folder change
 * goes through setRoot, whether it comes from a double-click, a typed path, the up button or a
 * favourite menu item. A timer keeps the name box showing the processor's current MIDI file and
 * refreshes the list when the host becomes active again.
 */
#include "../../lm_midi.h"

namespace lm
{

namespace file_browser
{
    // Short aliases for the FileBrowserComponent flag bits, so that methods can test them after
    // `using namespace file_browser`.
    constexpr int openMode = juce::FileBrowserComponent::openMode;
    constexpr int saveMode = juce::FileBrowserComponent::saveMode;
    constexpr int canSelectFiles = juce::FileBrowserComponent::canSelectFiles;
    constexpr int canSelectDirectories = juce::FileBrowserComponent::canSelectDirectories;
    constexpr int canSelectMultipleItems = juce::FileBrowserComponent::canSelectMultipleItems;
    constexpr int useTreeView = juce::FileBrowserComponent::useTreeView;
    constexpr int filenameBoxIsReadOnly = juce::FileBrowserComponent::filenameBoxIsReadOnly;
    constexpr int doNotClearFileNameOnRootChange = juce::FileBrowserComponent::doNotClearFileNameOnRootChange;

    // The last component of the folder's path; empty for the root "/".
    juce::String folderNameOf (const juce::File& folder)
    {
        return folder.getFileName();
    }
} // namespace file_browser

CustomFileBrowserComponent::CustomFileBrowserComponent (MorvixMixerProcessor& processorToUse,
                                                        std::shared_ptr<BrowsedDirectoryManager> manager,
                                                        int flagsToUse,
                                                        const juce::File& initialFileOrDirectory,
                                                        const juce::FileFilter& filter,
                                                        juce::FilePreviewComponent* preview)
    : juce::FileFilter ({}),
      processor (processorToUse),
      folderManager (std::move (manager)),
      fileFilter (&filter),
      flags (flagsToUse),
      previewComponent (preview)
{
    using namespace file_browser;
    juce::String initialName;

    // A default File means no start location, so the working directory is shown. A folder becomes
    // the root. A file is preselected: its parent becomes the root, and its name goes into the
    // name box after setRoot.
    if (initialFileOrDirectory == juce::File())
    {
        rootFolder = juce::File::getCurrentWorkingDirectory();
    }
    else if (initialFileOrDirectory.isDirectory())
    {
        rootFolder = initialFileOrDirectory;
    }
    else
    {
        selectedFiles.add (initialFileOrDirectory);
        rootFolder = initialFileOrDirectory.getParentDirectory();
        initialName = initialFileOrDirectory.getFileName();
    }

    // The browser is the list's filter (a private base, converted here).
    const juce::FileFilter* asFilter = this;
    // The list is created before either view because both views take it by reference. Scanning
    // only begins once scanThread is started at the end of the constructor.
    directoryList = std::make_unique<juce::DirectoryContentsList> (asFilter, scanThread);
    directoryList->setDirectory (rootFolder, true, true);

    // The tree flag selects the stock JUCE tree; otherwise the custom list is used, which also
    // receives the processor and the folder manager. fileListView holds either one, so later code
    // reaches the concrete type through dynamic_cast.
    if ((flags & useTreeView) != 0)
    {
        auto tree = std::make_unique<juce::FileTreeComponent> (*directoryList);
        tree->setMultiSelectEnabled ((flags & canSelectMultipleItems) != 0);
        addAndMakeVisible (*tree);
        fileListView = std::move (tree);
    }
    else
    {
        auto list = std::make_unique<CustomFileListComponent> (processor, folderManager, *directoryList);
        list->setOutlineThickness (1);
        list->setMultipleSelectionEnabled ((flags & canSelectMultipleItems) != 0);
        addAndMakeVisible (*list);
        fileListView = std::move (list);
    }

    fileListView->addListener (this);

    addAndMakeVisible (folderBox);
    folderBox.setEditableText (false);
    // Picking an entry only calls addDefaultPaths. The switch to the picked folder happens in
    // FavouriteMenuItem::mouseDown through setRoot.
    folderBox.onChange = [this]
    {
        if (folderManager != nullptr)
            folderManager->addDefaultPaths();
    };

    nameBox = std::make_unique<juce::TextEditor>();
    addAndMakeVisible (*nameBox);
    nameBox->setMultiLine (true, true);
    nameBox->setSelectAllWhenFocused (true);
    nameBox->setText ({}, false);
    // The box is read-only under multiple selection, so getSelectedFile then reads selectedFiles
    // instead of trying to parse the comma-joined names as a path.
    nameBox->setReadOnly ((flags & (filenameBoxIsReadOnly | canSelectMultipleItems)) != 0);
    nameBox->setColour (juce::TextEditor::textColourId, juce::Colour (nameColour));
    // Any edit informs the preview and the listeners. Return resolves the typed text through
    // applyTypedName.
    nameBox->onTextChange = [this] { sendListenerChangeMessage(); };
    nameBox->onReturnKey = [this] { applyTypedName(); };
    nameBox->onFocusLost = [this]
    {
        if ((flags & saveMode) == 0)
            selectionChanged();
    };

    addAndMakeVisible (nameLabel);
    nameLabel.attachToComponent (nameBox.get(), true);

    upButton = createFileBrowserGoUpButton();
    addAndMakeVisible (*upButton);
    // Always steps to the parent of the current root. setRoot disables the button where no parent
    // folder exists.
    upButton->onClick = [this] { setRoot (rootFolder.getParentDirectory()); };
    upButton->setTooltip (TRANS ("Go up to parent directory"));

    if (previewComponent != nullptr)
        addAndMakeVisible (previewComponent);

    // resized returns early until nameBox, upButton and fileListView all exist; they all exist by
    // this point, so the layout is applied here.
    lookAndFeelChanged();
    // With the root unchanged, this still rescans, updates the up button and fills the combo box,
    // but it neither scrolls nor notifies listeners.
    setRoot (rootFolder);

    // Setting the name with notification runs onTextChange, so the preview and listeners learn of
    // the preselected file.
    if (initialName.isNotEmpty())
        nameBox->setText (initialName, true);

    // The handle shows only the drag icon. This component also listens to the handle's mouse
    // events, including those of its children, so mouseEnter and mouseExit can refresh the file it
    // hands out.
    dragHandle.shape = getDragIconShape();
    dragHandle.text = {};
    dragHandle.iconColour = juce::Colour (handleColour);
    dragHandle.textColour = juce::Colour (handleColour);
    dragHandle.addMouseListener (this, true);
    addAndMakeVisible (dragHandle);

    repaintFileList();
    resetComboBoxItems();
    startTimer (timerPeriodMs);
    // The directory list set up above only starts filling once this low-priority thread runs.
    scanThread.startThread (juce::Thread::Priority::low);
}

CustomFileBrowserComponent::~CustomFileBrowserComponent()
{
    // The timer is stopped first so that no tick touches nameBox or directoryList while they are
    // being destroyed.
    stopTimer();
    dragHandle.removeMouseListener (this);

    // The list goes before the directory list it shows, and that before the
    // thread that fills it.
    fileListView.reset();
    directoryList.reset();
    // Waits up to ten seconds for the scanning thread to finish.
    scanThread.stopThread (10000);
}

//==============================================================================
CustomFileListComponent* CustomFileBrowserComponent::getFileList() const
{
    // Returns null in tree mode, where the view is a FileTreeComponent.
    return dynamic_cast<CustomFileListComponent*> (fileListView.get());
}

juce::Component* CustomFileBrowserComponent::getFileListComponent() const
{
    // Both view types are Components, so this returns null only when no view exists.
    return dynamic_cast<juce::Component*> (fileListView.get());
}

void CustomFileBrowserComponent::repaintFileList()
{
    if (auto* view = getFileListComponent())
        view->repaint();
}

void CustomFileBrowserComponent::addListener (juce::FileBrowserListener* listener)
{
    browserListeners.add (listener);
}

void CustomFileBrowserComponent::removeListener (juce::FileBrowserListener* listener)
{
    browserListeners.remove (listener);
}

//==============================================================================
void CustomFileBrowserComponent::setRoot (const juce::File& folder)
{
    // The same folder: on this platform letter case tells folders apart.
    const auto changed = folder != rootFolder;

    // The view scrolls to the top only on a real folder change, so rescanning the same folder
    // keeps the scroll position.
    if (changed && fileListView != nullptr)
        fileListView->scrollToTop();

    rootFolder = folder;

    // Points the list at the folder and scans it, unless it already lists
    // exactly this folder, folders and files.
    directoryList->setDirectory (rootFolder, true, true);

    if (auto* tree = dynamic_cast<juce::FileTreeComponent*> (fileListView.get()))
        tree->refresh();

    const auto parent = rootFolder.getParentDirectory();
    // The button is disabled at a filesystem root, where getParentDirectory returns the same
    // folder, and whenever the parent is not a folder. For /Users/a the parent /Users enables it;
    // for / it stays off.
    upButton->setEnabled (parent.isDirectory() && parent != rootFolder);

    if (changed)
    {
        // A listener may delete this browser. The checker stops setRoot before it touches the
        // members of a deleted object.
        juce::Component::BailOutChecker checker (this);
        browserListeners.callChecked (checker, [this] (juce::FileBrowserListener& l) { l.browserRootChanged (rootFolder); });

        if (checker.shouldBailOut())
            return;
    }

    // Each call purges the favourite-path model before the combo box is rebuilt from it.
    if (folderManager != nullptr && folderManager->favPathListModel != nullptr)
        folderManager->favPathListModel->purge();

    resetComboBoxItems();
}

void CustomFileBrowserComponent::resetComboBoxItems()
{
    folderBox.clear (juce::dontSendNotification);
    const auto noted = folderBox.getText();

    if (folderManager != nullptr && folderManager->favPathListModel != nullptr)
    {
        // The model's paths are sorted as a copy, so the model's own order is left unchanged. Ids
        // are the index plus one because ComboBox ids must be non-zero.
        auto sorted = folderManager->favPathListModel->paths;
        FavPathComparator comparator;
        sorted.sort (comparator);

        for (int i = 0; i < sorted.size(); ++i)
        {
            const auto& path = sorted.getReference (i).absPath;

            // Skipped entries still use up their id.
            if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).isDirectory())
                continue;

            // With three sorted paths whose second no longer exists, the items get ids 1 and 3.
            folderBox.getRootMenu()->addCustomItem (i + 1, std::make_unique<FavouriteMenuItem> (*this, path, i + 1));
        }
    }

    // Only the last folder name is shown, for example "Drums" for /Samples/Drums. The text is left
    // untouched while the box has no items.
    const auto name = file_browser::folderNameOf (rootFolder);

    if (noted != name && folderBox.getNumItems() > 0)
        folderBox.setText (name, juce::dontSendNotification);
}

void CustomFileBrowserComponent::updateFolderBoxText()
{
    // Applies the same text rule as the end of resetComboBoxItems without rebuilding the menu,
    // which is cheap enough to run on every timer tick.
    const auto name = file_browser::folderNameOf (rootFolder);

    if (folderBox.getText() != name && folderBox.getNumItems() > 0)
        folderBox.setText (name, juce::dontSendNotification);
}

//==============================================================================
void CustomFileBrowserComponent::timerCallback()
{
    // Without an isHostActive hook, the host counts as active.
    const auto active = DesktopHooks::isHostActive != nullptr ? DesktopHooks::isHostActive (*this) : true;

    if (active != hostWasActive)
    {
        hostWasActive = active;

        // Folders changed while the user was in another application show up.
        if (active && directoryList != nullptr)
            directoryList->refresh();
    }

    // The state lock is held only inside this lambda, so setText and the folder update below run
    // without it.
    const auto fileName = [this]
    {
        const juce::ScopedLock stateGuard (processor.getStateLock());
        return processor.midiProcessor->getMidiFileName();
    }();

    // Keeps the name box on the processor's current MIDI file, replacing any typed text that
    // differs. TextEditor::setText does nothing when the text is unchanged, so listeners hear only
    // real changes.
    nameBox->setText (fileName, true);
    updateFolderBoxText();
}

juce::String CustomFileBrowserComponent::getActionVerb() const
{
    using namespace file_browser;

    // Save mode gives "Choose" when folders may be picked and "Save" otherwise; every other mode
    // gives "Open".
    if ((flags & saveMode) != 0)
        return (flags & canSelectDirectories) != 0 ? TRANS ("Choose") : TRANS ("Save");

    return TRANS ("Open");
}

//==============================================================================
bool CustomFileBrowserComponent::isFileSuitable (const juce::File& file) const
{
    // As the list's filter, this lists files only when file selection is allowed and the caller's
    // filter accepts them. With no caller filter, no files are listed.
    return (flags & file_browser::canSelectFiles) != 0 && fileFilter != nullptr && fileFilter->isFileSuitable (file);
}

bool CustomFileBrowserComponent::isDirectorySuitable (const juce::File&) const
{
    // Every folder is listed so the user can always navigate into it.
    return true;
}

bool CustomFileBrowserComponent::isFileOrFolderSuitable (const juce::File& file) const
{
    using namespace file_browser;

    // Checks items actually being selected. Folders need canSelectDirectories. Files need
    // canSelectFiles and must exist. Unlike isFileSuitable, a missing caller filter accepts
    // everything here.
    if (file.isDirectory())
        return (flags & canSelectDirectories) != 0 && (fileFilter == nullptr || fileFilter->isDirectorySuitable (file));

    return (flags & canSelectFiles) != 0 && file.exists() && (fileFilter == nullptr || fileFilter->isFileSuitable (file));
}

juce::File CustomFileBrowserComponent::getSelectedFile (int index) const
{
    // The checks run in this order. In folder mode, an empty name box means the root itself. An
    // editable box is read relative to the root, so typing "a.mid" gives rootFolder/a.mid.
    // Otherwise the stored selection is used, and an index past its end gives a default File.
    if ((flags & file_browser::canSelectDirectories) != 0 && nameBox->getText().isEmpty())
        return rootFolder;

    if (! nameBox->isReadOnly() && nameBox->isEnabled())
        return rootFolder.getChildFile (nameBox->getText());

    return selectedFiles[index];
}

void CustomFileBrowserComponent::sendListenerChangeMessage()
{
    juce::Component::BailOutChecker checker (this);

    // The preview receives only the first selected file.
    if (previewComponent != nullptr)
        previewComponent->selectedFileChanged (getSelectedFile (0));

    // callChecked stops at the first listener after which this browser no longer exists.
    browserListeners.callChecked (checker, [] (juce::FileBrowserListener& l) { l.selectionChanged(); });
}

//==============================================================================
void CustomFileBrowserComponent::selectionChanged()
{
}

void CustomFileBrowserComponent::browserRootChanged (const juce::File&)
{
}

void CustomFileBrowserComponent::fileClicked (const juce::File& file, const juce::MouseEvent& e)
{
    juce::Component::BailOutChecker checker (this);
    // Clicks are forwarded to listeners; the list repaints afterwards unless a listener deleted
    // this browser.
    browserListeners.callChecked (checker, [&] (juce::FileBrowserListener& l) { l.fileClicked (file, e); });

    if (! checker.shouldBailOut())
        repaintFileList();
}

void CustomFileBrowserComponent::fileDoubleClicked (const juce::File& file)
{
    using namespace file_browser;

    // A double-clicked folder is entered rather than selected. In folder-selection mode the name
    // box is also cleared, unless doNotClearFileNameOnRootChange is set, so getSelectedFile then
    // returns the new root.
    if (file.isDirectory())
    {
        setRoot (file);

        if ((flags & canSelectDirectories) != 0 && (flags & doNotClearFileNameOnRootChange) == 0)
            nameBox->setText ({}, true);

        return;
    }

    juce::Component::BailOutChecker checker (this);
    browserListeners.callChecked (checker, [&] (juce::FileBrowserListener& l) { l.fileDoubleClicked (file); });

    if (checker.shouldBailOut() || fileListView == nullptr)
        return;

    juce::StringArray names;

    // Gathers the view's selection, keeping only items that isFileOrFolderSuitable accepts.
    // selectedFiles is cleared on the first accepted item, so if none qualifies the previous
    // selection stays. Names are relative to the root, giving text such as "a.mid, b.mid".
    for (int i = 0; i < fileListView->getNumSelectedFiles(); ++i)
    {
        const auto selected = fileListView->getSelectedFile (i);

        if (! isFileOrFolderSuitable (selected))
            continue;

        if (names.isEmpty())
            selectedFiles.clear();

        selectedFiles.add (selected);
        names.add (selected.getRelativePathFrom (rootFolder));
    }

    if (! names.isEmpty())
        nameBox->setText (names.joinIntoString (", "), false);

    // Listeners are notified even when no selected item qualified.
    sendListenerChangeMessage();
}

void CustomFileBrowserComponent::applyTypedName()
{
    const auto text = nameBox->getText();

    // Text without a separator is handled like a double-click on getSelectedFile(0). With an
    // editable box that is the root's child of that name: a folder is entered, and a file goes to
    // the listeners.
    if (! text.containsChar (juce::File::getSeparatorChar()))
    {
        fileDoubleClicked (getSelectedFile (0));
        return;
    }

    // A typed path such as "Drums/kick.mid" is resolved against the root. A folder becomes the new
    // root with the selection cleared; anything else moves the root to its parent and is selected
    // by name.
    const auto typed = rootFolder.getChildFile (text);

    if (typed.isDirectory())
    {
        setRoot (typed);
        selectedFiles.clear();

        if ((flags & file_browser::doNotClearFileNameOnRootChange) == 0)
            nameBox->setText ({}, true);
    }
    else
    {
        setRoot (typed.getParentDirectory());
        selectedFiles.clear();
        selectedFiles.add (typed);
        nameBox->setText (typed.getFileName(), true);
    }
}

bool CustomFileBrowserComponent::keyPressed (const juce::KeyPress&)
{
    // Returning false leaves every key press unconsumed, so it passes on to the parent component.
    return false;
}

//==============================================================================
void CustomFileBrowserComponent::mouseEnter (const juce::MouseEvent& e)
{
    refreshHandleFile (e);
}

void CustomFileBrowserComponent::mouseExit (const juce::MouseEvent& e)
{
    refreshHandleFile (e);
}

void CustomFileBrowserComponent::refreshHandleFile (const juce::MouseEvent& e)
{
    // The listener on dragHandle routes the handle's events here along with this component's own,
    // and only the handle's events are acted on.
    if (e.eventComponent != &dragHandle)
        return;

    // A fresh rendering on every entry and exit, so a drag carries the pad as
    // it is now; with no pad edited the engine renders the combined grid.
    auto& engine = *processor.midiProcessor;
    const auto& combined = *engine.combinedSource;
    const auto pad = combined.isCombinedMode.load() ? -1 : combined.stateIndex.load();
    const auto rendered = engine.getFile (pad, true, false);

    // The handle hands out exactly one path: the full path of the file just rendered.
    dragHandle.files = juce::StringArray (rendered.getFullPathName());
}

bool CustomFileBrowserComponent::shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails& details,
                                                                       juce::StringArray& files, bool& canMoveFiles)
{
    // Only the handle hands files to other applications: rows dragged out of
    // the list stay inside the editor.
    files.clear();
    // Moving is never offered by default. Both the list and the flag go by reference to the
    // platform hook before true starts the external drag.
    canMoveFiles = false;

    if (details.sourceComponent.get() == &dragHandle)
        files = dragHandle.getFilesToHandOut();

    DesktopHooks::offerExternalDrop (files, canMoveFiles);
    return true;
}

//==============================================================================
void CustomFileBrowserComponent::lookAndFeelChanged()
{
    // Colours come from JUCE's file browser colour ids, so a look-and-feel that styles the stock
    // browser also styles this one.
    folderBox.setColour (juce::ComboBox::backgroundColourId, findColour (juce::FileBrowserComponent::currentPathBoxBackgroundColourId));
    folderBox.setColour (juce::ComboBox::textColourId, findColour (juce::FileBrowserComponent::currentPathBoxTextColourId));
    folderBox.setColour (juce::ComboBox::arrowColourId, findColour (juce::FileBrowserComponent::currentPathBoxArrowColourId));

    if (nameBox != nullptr)
        nameBox->setColour (juce::TextEditor::backgroundColourId, findColour (juce::FileBrowserComponent::filenameBoxBackgroundColourId));

    resized();
    repaint();
}

void CustomFileBrowserComponent::resized()
{
    if (nameBox == nullptr || upButton == nullptr || fileListView == nullptr)
        return;

    const auto large = GuiSize::isLarge (processor);
    const auto rowHeight = large ? 30 : 24;
    const auto settings = GuiSize::settingsOf (processor);
    // The right-hand column for the up button and the drag handle is 40 px when the main panel
    // width equals widthWithBrowser, and 45 px otherwise.
    const auto column = settings != nullptr && settings->getGUIMainPanelWidth() == LMAppProperties::widthWithBrowser ? 40 : 45;

    const auto w = getWidth();
    const auto h = juce::jmax (0, getHeight());
    // Worked example with width 300, height 400, the small GUI and a 45 px column: d = 260, r =
    // 24, n = min(376, 36) = 36. The folder box spans x 20 to 235, the up button sits at x 241 and
    // is 39 wide, the name row sits at y 364, and the list starts at y 34 with height 320.
    auto d = w > 40 ? w - 40 : 0;
    const auto r = juce::jmin (h, rowHeight);
    // The name row is one and a half rows tall, but never taller than the space left under the
    // folder row.
    const auto n = juce::jmin (h - r, (int) (1.5 * rowHeight));
    const auto nonNegative = [] (int v) { return juce::jmax (0, v); };

    folderBox.setBounds (20, 0, nonNegative (d - column), r);
    upButton->setBounds (d - column + 26, 0, nonNegative (column - 6), r);

    nameBox->setMultiLine (true, true);
    nameBox->setBounds (20, h - n, nonNegative (d - column), nonNegative (n));
    dragHandle.setBounds (d - column + 26, h - n, nonNegative (column - 6), nonNegative (n));

    if (previewComponent != nullptr)
    {
        // The preview takes a third of d from the right of the list, between the two rows. With d
        // = 260 it gets 86 px at x 194, and the list keeps 174 px.
        const auto p = juce::jmin (d, d / 3);
        d -= p;
        previewComponent->setBounds (d + 20, r, nonNegative (p), nonNegative (h - r - n));
    }

    if (auto* view = getFileListComponent())
        view->setBounds (20, r + 10, nonNegative (d), nonNegative (h - r - n - 20));
}

//==============================================================================
std::unique_ptr<juce::DrawableButton> CustomFileBrowserComponent::createFileBrowserGoUpButton()
{
    auto button = std::make_unique<juce::DrawableButton> ("up", juce::DrawableButton::ImageOnButtonBackground);

    juce::DrawablePath arrow;
    arrow.setPath (IconShapes::getGoUpShape());
    // The arrow is filled once, here, with the button's off-text colour.
    arrow.setFill (button->findColour (juce::TextButton::textColourOffId));
    button->setImages (&arrow);
    return button;
}

juce::Path CustomFileBrowserComponent::getDragIconShape()
{
    return IconShapes::getDragIconShape();
}

//==============================================================================
CustomFileBrowserComponent::FavouriteMenuItem::FavouriteMenuItem (CustomFileBrowserComponent& owner,
                                                                  const juce::String& folderPath, int id)
    : juce::PopupMenu::CustomComponent (false),
      browser (&owner),
      folderManager (owner.folderManager),
      path (folderPath),
      itemId (id)
{
}

CustomFileBrowserComponent::FavouriteMenuItem::~FavouriteMenuItem() = default;

void CustomFileBrowserComponent::FavouriteMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 100;
    idealHeight = 25;
}

bool CustomFileBrowserComponent::FavouriteMenuItem::showsStar() const
{
    const auto manager = folderManager.lock();
    // showsStar is true for paths with no entry or a non-default entry, so default folders show no
    // star and cannot be toggled from the menu. The manager is held weakly, so lock gives null
    // once it is gone.
    const auto* entry = CustomFileListComponent::ItemComponent::findEntry (manager.get(), path);
    return entry == nullptr || ! entry->isDefault;
}

void CustomFileBrowserComponent::FavouriteMenuItem::mouseDown (const juce::MouseEvent& e)
{
    // The star zone is the rightmost 8% of the row. On a 100 px item, clicks past x 92 toggle the
    // favourite instead of opening the folder.
    const auto inStarZone = juce::roundToInt (e.position.x) > juce::roundToInt (0.92 * getWidth());

    if (inStarZone && showsStar())
    {
        if (const auto manager = folderManager.lock())
        {
            const auto* entry = CustomFileListComponent::ItemComponent::findEntry (manager.get(), path);
            // Flips the favourite flag, treating a path with no entry as not favourite. Both the
            // menu row and the browser's list are repainted to show the new star.
            manager->favPathListModel->setFav (path, ! (entry != nullptr && entry->isFav), false);
        }

        repaint();

        if (browser != nullptr)
            browser->repaintFileList();

        return;
    }

    if (browser != nullptr)
        browser->setRoot (juce::File (path));

    // The item is built with automatic triggering off, so the menu closes only through this call,
    // after setRoot has already switched folders.
    triggerMenuItem();
}

void CustomFileBrowserComponent::FavouriteMenuItem::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    auto& lookAndFeel = getLookAndFeel();

    if (isItemHighlighted() && isEnabled())
    {
        g.setColour (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (getLocalBounds().reduced (1));
    }

    if (showsStar())
    {
        const auto manager = folderManager.lock();
        const auto* entry = CustomFileListComponent::ItemComponent::findEntry (manager.get(), path);
        const auto starX = juce::roundToInt (0.92 * w);

        // The shape is created on the first paint and reused afterwards; its path is reset on each
        // paint to the filled or empty favourite star.
        if (starShape == nullptr)
            starShape = std::make_unique<juce::DrawablePath>();

        starShape->setPath (CustomFileListComponent::ItemComponent::getFavFolderShape (entry != nullptr && entry->isFav));
        starShape->setFill (juce::Colour (CustomFileListComponent::shapeColour));
        // The star fills a box from 92% of the width to 8 px before the right edge, stopping 4 px
        // short of the bottom.
        starShape->drawWithin (g, juce::Rectangle<int> (starX, 0, w - 8 - starX, h - 4).toFloat(),
                               juce::RectanglePlacement::centred, 1.0f);
    }

    const auto textColour = isItemHighlighted() && isEnabled()
                                ? lookAndFeel.findColour (juce::PopupMenu::highlightedTextColourId)
                                : juce::Colour (isEnabled() ? 0xff85b4e1 : 0x8085b4e1);

    auto font = lookAndFeel.getPopupMenuFont();
    // The font is capped so that a 1.3 line-height fits the row minus a 1 px border on each side;
    // a 25 px row caps it at about 17.7 px.
    const auto maxFontHeight = (float) (h - 2) / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    const auto margin = juce::jmin (5, w / 20);
    // Space for an icon as wide as the font cap is kept on the left, and 40 px is kept free on the
    // right for the star. For a 100 by 25 item: margin 5, icon 18, text starting at x 24 and 30 px
    // wide.
    const auto iconWidth = juce::roundToInt ((float) (h - 2) / 1.3f);
    const auto x = 1 + margin + iconWidth;
    const auto textWidth = juce::jmax (0, w - 2 - 2 * margin - iconWidth - 40);

    g.setColour (textColour);
    g.setFont (font);
    // Only the folder's last name is shown, on a single line fitted into that width.
    g.drawFittedText (juce::File (path).getFileName(), x, 1, textWidth, h - 2, juce::Justification::centredLeft, 1);
}

} // namespace lm

/*
 * Shows the folder's entries through a framework ListBox whose rows are ItemComponents. Rescans of
 * the directory list arrive in changeListenerCallback, which refreshes the rows and retries a
 * pending selection. refreshComponentForRow reuses or creates a row and hands it the entry. Each
 * row draws its shapes, looks for a cached icon on the directory list's thread under a spin lock,
 * and repaints on the message thread. lastDirectory and fileWaitingToBeSelected are shared by
 * setSelectedFile and changeListenerCallback, so a file asked for before the scan reaches it is
 * selected once it appears.
 */
#include "../../lm_midi.h"

namespace lm
{

CustomFileListComponent::CustomFileListComponent (MorvixMixerProcessor&,
                                                  std::shared_ptr<BrowsedDirectoryManager> manager,
                                                  juce::DirectoryContentsList& listToShow)
    : juce::ListBox ({}, nullptr),
      juce::DirectoryContentsDisplayComponent (listToShow),
      folderManager (std::move (manager)),
      lastDirectory (listToShow.getDirectory())
{
    // The list is its own model, so getNumRows and refreshComponentForRow below supply the rows;
    // the destructor removes the change listener added next.
    setModel (this);
    directoryContentsList.addChangeListener (this);
    // The background stays see-through: paint adds only a 1-pixel outline in outlineColour.
    setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
}

CustomFileListComponent::~CustomFileListComponent()
{
    directoryContentsList.removeChangeListener (this);
}

void CustomFileListComponent::paint (juce::Graphics& g)
{
    juce::ListBox::paint (g);
    g.setColour (juce::Colour (outlineColour));
    g.drawRect (getLocalBounds(), 1);
}

//==============================================================================
int CustomFileListComponent::getNumSelectedFiles() const
{
    return getNumSelectedRows();
}

juce::File CustomFileListComponent::getSelectedFile (int index) const
{
    // An index outside the selection gives the empty file, which getDragSourceDescription skips.
    if (index < 0 || index >= getNumSelectedRows())
        return {};

    // The selected row is mapped back through the directory list, so the file is whatever that row
    // holds now.
    return directoryContentsList.getFile (getSelectedRow (index));
}

void CustomFileListComponent::deselectAllFiles()
{
    deselectAllRows();
}

void CustomFileListComponent::scrollToTop()
{
    // Only scrolls: the selection is kept.
    getVerticalScrollBar().setCurrentRangeStart (0);
}

void CustomFileListComponent::setSelectedFile (const juce::File& f)
{
    // A change of folder that the directory list has not reported yet (its
    // report is asynchronous) counts as seen now: its report would otherwise
    // cancel the file asked for in the new folder.
    if (lastDirectory != directoryContentsList.getDirectory())
    {
        lastDirectory = directoryContentsList.getDirectory();
        deselectAllRows();
    }

    // The same file: on this platform letter case tells files apart.
    for (int i = directoryContentsList.getNumFiles(); --i >= 0;)
    {
        if (directoryContentsList.getFile (i) == f)
        {
            fileWaitingToBeSelected = juce::File();
            updateContent();
            selectRow (i);
            return;
        }
    }

    // Not found yet, as while a scan is still running: the file is kept, and
    // changeListenerCallback retries after each report until it appears.
    deselectAllRows();
    fileWaitingToBeSelected = f;
}

juce::var CustomFileListComponent::getDragSourceDescription (const juce::SparseSet<int>&)
{
    // Starts as an empty array, so a selection with nothing suitable gives size 0, which mouseDrag
    // checks.
    juce::var paths { juce::Array<juce::var>() };
    const auto* filter = directoryContentsList.getFilter();

    // Only what the list would offer as a file: no folder, nothing gone
    // since the folder was scanned, nothing the filter rejects.
    for (int i = 0; i < getNumSelectedFiles(); ++i)
    {
        const auto selected = getSelectedFile (i);

        // For example, a selected folder and a file the filter rejects are dropped, and two MIDI
        // files give a two-path array.
        if (selected != juce::File() && ! selected.isDirectory()
            && (filter == nullptr ? selected.existsAsFile() : filter->isFileSuitable (selected)))
            paths.append (selected.getFullPathName());
    }

    return paths;
}

//==============================================================================
void CustomFileListComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The rows are updated to the new number of entries before any selection is touched.
    updateContent();

    // A new folder drops the pending file and the old selection, because old row numbers mean
    // nothing here. If setSelectedFile already noted this folder, the test fails and its pending
    // file survives.
    if (lastDirectory != directoryContentsList.getDirectory())
    {
        fileWaitingToBeSelected = juce::File();
        lastDirectory = directoryContentsList.getDirectory();
        deselectAllRows();
    }

    // Each report retries until the scan delivers the file.
    if (fileWaitingToBeSelected != juce::File())
        setSelectedFile (fileWaitingToBeSelected);
}

int CustomFileListComponent::getNumRows()
{
    return directoryContentsList.getNumFiles();
}

// Rows are components, so nothing is painted here.
void CustomFileListComponent::paintListBoxItem (int, juce::Graphics&, int, int, bool)
{
}

juce::Component* CustomFileListComponent::refreshComponentForRow (int row, bool isSelected, juce::Component* existing)
{
    // The ListBox's row component is reused when it is an ItemComponent. Otherwise it is deleted
    // and replaced, and the box owns the one returned.
    auto* item = dynamic_cast<ItemComponent*> (existing);

    if (item == nullptr)
    {
        delete existing;
        item = new ItemComponent (*this, directoryContentsList.getTimeSliceThread());
    }

    juce::DirectoryContentsList::FileInfo info;
    // getFileInfo fails past the last entry, so such rows get null and show no file.
    item->update (directoryContentsList.getDirectory(),
                  directoryContentsList.getFileInfo (row, info) ? &info : nullptr,
                  row, isSelected);
    return item;
}

void CustomFileListComponent::selectedRowsChanged (int)
{
    // Each selection change is forwarded to the browser's listeners.
    sendSelectionChangeMessage();
}

// The delete key does nothing: no file is removed.
void CustomFileListComponent::deleteKeyPressed (int)
{
}

void CustomFileListComponent::returnKeyPressed (int currentSelectedRow)
{
    // Return acts as a double-click on the current row.
    sendDoubleClickMessage (directoryContentsList.getFile (currentSelectedRow));
}

//==============================================================================
CustomFileListComponent::ModalManager::ModalManager (std::function<void (int)> callbackToUse)
    : callback (std::move (callbackToUse))
{
}

void CustomFileListComponent::ModalManager::modalStateFinished (int result)
{
    // With no callback the result is ignored.
    if (callback != nullptr)
        callback (result);
}

//==============================================================================
CustomFileListComponent::ItemComponent::ItemComponent (CustomFileListComponent& listToUse, juce::TimeSliceThread& t)
    : owner (listToUse), thread (t)
{
}

CustomFileListComponent::ItemComponent::~ItemComponent()
{
    // Waits for a time slice that runs now.
    thread.removeTimeSliceClient (this);
}

void CustomFileListComponent::ItemComponent::update (const juce::File& root,
                                                     const juce::DirectoryContentsList::FileInfo* info,
                                                     int newIndex, bool nowHighlighted)
{
    // Until it may be added again below, no time slice runs for this row, so the scanning thread
    // never reads file while it changes.
    thread.removeTimeSliceClient (this);

    // Repaints for a new row number or selection even when the entry is unchanged.
    if (nowHighlighted != highlighted || newIndex != index)
    {
        index = newIndex;
        highlighted = nowHighlighted;
        repaint();
    }

    juce::File newFile;
    juce::String newFileSize, newModTime;

    if (info != nullptr)
    {
        newFile = root.getChildFile (info->filename);
        newFileSize = juce::File::descriptionOfSizeInBytes (info->fileSize);
        // The format gives day, short month name, two-digit year and time.
        newModTime = info->modificationTime.formatted ("%d %b '%y %H:%M");
    }

    // A changed entry clears the icon, so the previous file's icon is never drawn for the new one.
    if (newFile != file || fileSize != newFileSize || modTime != newModTime)
    {
        file = newFile;
        fileSize = newFileSize;
        modTime = newModTime;
        isDirectory = info != nullptr && info->isDirectory;

        {
            const juce::SpinLock::ScopedLockType lock (iconLock);
            icon = juce::Image();
        }

        repaint();
    }

    // Only files get an icon look-up; folders keep the folder shape.
    if (file != juce::File() && ! isDirectory)
    {
        lookForCachedIcon();

        bool found;
        {
            const juce::SpinLock::ScopedLockType lock (iconLock);
            found = icon.isValid();
        }

        // Not cached yet: the thread calls useTimeSlice to look again.
        if (! found)
            thread.addTimeSliceClient (this);
    }
}

void CustomFileListComponent::ItemComponent::lookForCachedIcon()
{
    // The file is not changed while this runs on the scanning thread: update
    // takes the row off the thread first.
    const auto cached = juce::ImageCache::getFromHashCode ((file.getFullPathName() + "_iconCacheSalt").hashCode());

    if (cached.isNull())
        return;

    {
        const juce::SpinLock::ScopedLockType lock (iconLock);
        icon = cached;
    }

    // This may run on the scanning thread, so the repaint is posted to the message thread through
    // handleAsyncUpdate.
    triggerAsyncUpdate();
}

int CustomFileListComponent::ItemComponent::useTimeSlice()
{
    lookForCachedIcon();
    // A negative return takes the row off the thread after one look, found or not.
    return -1;
}

void CustomFileListComponent::ItemComponent::handleAsyncUpdate()
{
    repaint();
}

//==============================================================================
const FavPath* CustomFileListComponent::ItemComponent::findEntry (BrowsedDirectoryManager* manager, const juce::String& path)
{
    // Without a manager or model there is no entry, and showsStar then treats every folder as
    // starrable.
    if (manager == nullptr || manager->favPathListModel == nullptr)
        return nullptr;

    // Only an exactly equal path string matches; the first such entry is returned.
    for (const auto& entry : manager->favPathListModel->paths)
        if (entry.absPath == path)
            return &entry;

    return nullptr;
}

bool CustomFileListComponent::ItemComponent::showsStar() const
{
    if (! isDirectory)
        return false;

    const auto* entry = findEntry (owner.folderManager.get(), file.getFullPathName());
    // A folder missing from the favourites gets a star; a listed default entry does not.
    return entry == nullptr || ! entry->isDefault;
}

bool CustomFileListComponent::ItemComponent::isInStarZone (float x) const
{
    // For example, on a 200-pixel row 0.92 × 200 = 184, so presses from x 185 onward are in the
    // zone.
    return juce::roundToInt (x) > juce::roundToInt (0.92 * getWidth());
}

void CustomFileListComponent::ItemComponent::mouseDown (const juce::MouseEvent& e)
{
    // Both flags are reset on every press.
    selectOnMouseUp = false;
    dragStarted = false;

    if (e.mods.isPopupMenu())
    {
        showMenu();
        return;
    }

    // As the framework's list selects: a press on a row already selected
    // waits for the release, so that dragging keeps the selection.
    if (owner.isRowSelected (index) && ! e.mods.isCommandDown() && ! e.mods.isShiftDown())
        selectOnMouseUp = true;
    else
        owner.selectRowsBasedOnModifierKeys (index, e.mods, false);

    // The browser hears of every press, even one whose selection waits for the release.
    owner.sendMouseClickMessage (file, e);

    // The star toggles in addition to the selection and the click message, only on folders that
    // draw a star.
    if (isInStarZone (e.position.x) && showsStar())
        toggleStar();
}

void CustomFileListComponent::ItemComponent::mouseUp (const juce::MouseEvent& e)
{
    if (selectOnMouseUp && ! dragStarted)
        owner.selectRowsBasedOnModifierKeys (index, e.mods, true);

    selectOnMouseUp = false;
}

void CustomFileListComponent::ItemComponent::toggleStar()
{
    auto* manager = owner.folderManager.get();

    if (manager == nullptr || manager->favPathListModel == nullptr)
        return;

    const auto path = file.getFullPathName();
    const auto* entry = findEntry (manager, path);
    // An unlisted or non-favourite folder becomes a favourite; a favourite stops being one.
    manager->favPathListModel->setFav (path, ! (entry != nullptr && entry->isFav), false);
    // The repaint shows the filled or outline star.
    repaint();
}

void CustomFileListComponent::ItemComponent::showMenu()
{
    menu.clear();
    // Item 1 is the only one; dismissing the menu gives 0, which the callback ignores.
    menu.addItem (1, "Show in OS", true, false);

    // The row may be reused for another entry, or deleted, while the menu is
    // open: the callback keeps the entry itself.
    const auto shown = file;

    EditorPopups::showMenuAsync (menu, *this, getLocalBounds(),
                                 new ModalManager ([shown] (int result)
                                 {
                                     if (result != 1)
                                         return;

                                     // A file gone since the scan reveals its parent folder
                                     // instead, if that folder still exists; otherwise nothing
                                     // happens.
                                     if (shown.exists())
                                         DesktopHooks::revealFile (shown);
                                     else if (shown.getParentDirectory().isDirectory())
                                         DesktopHooks::revealFile (shown.getParentDirectory());
                                 }));
}

void CustomFileListComponent::ItemComponent::mouseDrag (const juce::MouseEvent& e)
{
    // Right-button drags, folders and empty rows never start a drag.
    if (e.mods.isPopupMenu() || isDirectory || file == juce::File())
        return;

    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    if (container == nullptr)
        return;

    // The whole selection is described, not just this row, which is why a press on a selected row
    // defers its selection.
    const auto description = owner.getDragSourceDescription (owner.getSelectedRows());

    // Nothing that passes the filter is selected (the file went, say): no
    // drag that carries nothing.
    if (description.size() == 0)
        return;

    // The flag stops mouseUp from narrowing the selection to this row.
    dragStarted = true;
    const auto image = createComponentSnapshot (getLocalBounds(), true, 1.0f);
    // The offset keeps the grabbed point of the snapshot under the pointer.
    const juce::Point<int> offset (-e.x, -e.y);
    // The drag may reach other JUCE windows; dropping outside is decided by the container.
    container->startDragging (description, this, juce::ScaledImage (image), true, &offset, &e.source);
}

void CustomFileListComponent::ItemComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    // The row's file is sent even when the row is empty.
    owner.sendDoubleClickMessage (file);
}

//==============================================================================
juce::Path CustomFileListComponent::ItemComponent::getFolderShape()    { return IconShapes::getFolderShape(); }
juce::Path CustomFileListComponent::ItemComponent::getMidiFileShape()  { return IconShapes::getMidiFileShape(); }

juce::Path CustomFileListComponent::ItemComponent::getFavFolderShape (bool isFavourite)
{
    return isFavourite ? IconShapes::getFavShape() : IconShapes::getFavOutlineShape();
}

int CustomFileListComponent::ItemComponent::textWidthFor (int w, bool isFolder)
{
    // Folders reserve 72 pixels for the icon column and star: a 300-pixel row gives 228.
    if (isFolder)
        return juce::jmax (w - 72, 0);

    // Rows under 451 pixels lose only the 32-pixel icon column (450 gives 418). Wider rows take
    // 70% less 72 (500 gives 278).
    return w < 451 ? w - 32 : juce::jmax (juce::roundToInt (0.7 * w) - 72, 0);
}

namespace file_list
{
    void drawShape (juce::Graphics& g, std::unique_ptr<juce::DrawablePath>& drawable, const juce::Path& shape,
                    juce::Rectangle<float> area)
    {
        // Each shape slot's drawable is created on first paint and reused afterwards.
        if (drawable == nullptr)
            drawable = std::make_unique<juce::DrawablePath>();

        drawable->setPath (shape);
        drawable->setFill (juce::Colour (CustomFileListComponent::shapeColour));
        // The shape is scaled to fit the area and centred.
        drawable->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
    }
} // namespace file_list

void CustomFileListComponent::ItemComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (highlighted)
        g.fillAll (owner.findColour (juce::DirectoryContentsDisplayComponent::highlightColourId));

    // The icon column runs from x 2 for 28 pixels; the name starts at 32.
    const juce::Rectangle<float> iconArea (2.0f, 2.0f, 28.0f, (float) (h - 4));
    juce::Image cachedIcon;
    {
        const juce::SpinLock::ScopedLockType lock (iconLock);
        cachedIcon = icon;
    }

    // A cached icon takes the place of the shapes; it is only shrunk, never enlarged.
    if (cachedIcon.isValid())
        g.drawImageWithin (cachedIcon, 2, 2, 28, h - 4,
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    else if (isDirectory)
        file_list::drawShape (g, folderShape, getFolderShape(), iconArea);
    else
        file_list::drawShape (g, fileShape, getMidiFileShape(), iconArea);

    g.setColour (owner.findColour (highlighted ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                               : juce::DirectoryContentsDisplayComponent::textColourId));
    // The font is 70% of the row height.
    g.setFont (getLookAndFeel().getPopupMenuFont().withHeight (0.7f * (float) h));

    if (isDirectory && showsStar())
    {
        const auto* entry = findEntry (owner.folderManager.get(), file.getFullPathName());
        const auto starX = juce::roundToInt (0.92 * w);
        // The star spans from 0.92 of the width, the same boundary isInStarZone uses, to 8 pixels
        // before the right edge. For example, a 200-pixel row gives x 184 and width 8.
        const juce::Rectangle<float> starArea ((float) starX, 0.0f, (float) (w - starX - 8), (float) (h - 4));

        // The text colour must survive the star's own fill.
        const juce::Graphics::ScopedSaveState state (g);
        file_list::drawShape (g, starShape, getFavFolderShape (entry != nullptr && entry->isFav), starArea);
    }

    // Names too long for textWidthFor's width end in an ellipsis.
    g.drawText (file.getFileName(), 32, 0, textWidthFor (w, isDirectory), h, juce::Justification::centredLeft, true);
}

} // namespace lm

// The file browser component against the real processor: its layout in both
// GUI sizes, the folder box's drop-down of favourites with stars that toggle
// in place, the go-up button, root changes, the 100 ms tick, rescans when the
// host comes back to the front, and what its drag handle hands out.
#include <gtest/gtest.h>

#include "BrowserTestSupport.h"

namespace file_browser_tests
{

using namespace browser_test;
using Browser = lm::CustomFileBrowserComponent;
using Bounds = juce::Rectangle<int>;

namespace
{

// The flag set every browser in these tests is built with, passed as is to the browser's
// constructor.
constexpr int browserFlags = 0x155;

// Each test gets a fresh processor and a scratch folder tree named after the test, plus a listener
// that records what the browser announces and a recorded desktop; the browser itself exists only
// once the test calls open.
class FileBrowser : public ::testing::Test
{
protected:
    FileBrowser()
    {
        // This runs before any browser is built, so a browser never starts from window settings
        // left on the processor by an earlier test.
        gui_support::clearWindowSettings (processor);
    }

    // Calling open again replaces the previous browser. It returns only after the first scan of
    // the initial folder has finished, so the list already has rows when the test goes on.
    Browser& open (const juce::File& initial)
    {
        // The browser shares the processor's directory manager through folders, so favourites set
        // with star before or after open reach the same model.
        browser = std::make_unique<Browser> (processor, folders, browserFlags, initial,
                                             *processor.midiProcessor->combinedSource->appProperties->midiFileFilter, nullptr);
        // The listener is added before the first scan is awaited, so root changes and clicks from
        // then on are recorded.
        browser->addListener (&listener);
        waitForScan (*browser->directoryList);
        return *browser;
    }

    // The drop-down's rows, in menu order.
    juce::Array<Browser::FavouriteMenuItem*> menuRows()
    {
        juce::Array<Browser::FavouriteMenuItem*> rows;

        // The dynamic_cast keeps only favourite rows; plain items, headings and separators of the
        // root menu are skipped.
        for (juce::PopupMenu::MenuItemIterator it (*browser->folderBox.getRootMenu()); it.next();)
            if (auto* row = dynamic_cast<Browser::FavouriteMenuItem*> (it.getItem().customComponent.get()))
                rows.add (row);

        return rows;
    }

    juce::StringArray menuNames()
    {
        juce::StringArray names;

        // Each row becomes its folder's name plus "#" and its item id, for example "alpha #1", so
        // tests check both the order and the ids handed out.
        for (auto* row : menuRows())
            names.add (juce::File (row->getPath()).getFileName() + " #" + juce::String (row->getItemId()));

        return names;
    }

    // The star is set as a favourite and not as a default entry, which is what gives the row a
    // star that can be toggled.
    void star (const juce::File& folder) { folders->favPathListModel->setFav (folder.getFullPathName(), true, false); }

    const NoVolumes noVolumes;
    const Tree tree { pad_test::currentTestName() };
    MorvixAudioProcessor processor;
    // Members are built in declaration order, so this reads the manager only after the processor
    // is constructed, and the tree exists before both.
    std::shared_ptr<lm::BrowsedDirectoryManager> folders { processor.midiProcessor->combinedSource->midiDirectoryManager };
    RecordingListener listener;
    RecordedDesktop desktop;
    // This is declared last so it is destroyed first, while the listener and processor it refers
    // to still exist.
    std::unique_ptr<Browser> browser;
};

//==============================================================================
TEST_F (FileBrowser, theLayoutOfBothGuiSizesAndOfNarrowBrowsers)
{
    // One expected layout: the GUI window size set through the app properties, the browser's own
    // size, and the bounds each child must get.
    struct Case
    {
        const char* name;
        int windowWidth, windowHeight, w, h;
        Bounds folderBox, upButton, nameBox, handle, list;
    };

    // In the large case the up button ends at 363 + 39 = 402, which leaves 20 of the 422 width,
    // and the list spans 20 to 402 below the 40 px header. Narrow widths clamp the box widths to 0
    // and can push the up button left of x = 0. The flat case leaves the name box and list 0 high.
    const Case cases[] = {
        { "large", 1352, 676, 422, 530, { 20, 0, 337, 30 }, { 363, 0, 39, 30 }, { 20, 485, 337, 45 }, { 363, 485, 39, 45 }, { 20, 40, 382, 435 } },
        { "small", 1086, 543, 339, 427, { 20, 0, 259, 24 }, { 285, 0, 34, 24 }, { 20, 391, 259, 36 }, { 285, 391, 34, 36 }, { 20, 34, 299, 347 } },
        { "narrow large", 1352, 676, 70, 530, { 20, 0, 0, 30 }, { 11, 0, 39, 30 }, { 20, 485, 0, 45 }, { 11, 485, 39, 45 }, { 20, 40, 30, 435 } },
        { "narrower than 40", 1086, 543, 30, 427, { 20, 0, 0, 24 }, { -14, 0, 34, 24 }, { 20, 391, 0, 36 }, { -14, 391, 34, 36 }, { 20, 34, 0, 347 } },
        { "flat", 1352, 676, 422, 20, { 20, 0, 337, 20 }, { 363, 0, 39, 20 }, { 20, 20, 337, 0 }, { 363, 20, 39, 0 }, { 20, 30, 382, 0 } },
    };

    // One browser serves every case. resized is called directly so each case is laid out after its
    // window size is set, whether or not setSize changed the bounds.
    open (tree.root);

    for (const auto& c : cases)
    {
        processor.midiProcessor->combinedSource->appProperties->setGUIMainPanelSize (c.windowWidth, c.windowHeight);
        browser->setSize (c.w, c.h);
        browser->resized();

        EXPECT_EQ (browser->folderBox.getBounds(), c.folderBox) << c.name;
        EXPECT_EQ (browser->upButton->getBounds(), c.upButton) << c.name;
        EXPECT_EQ (browser->nameBox->getBounds(), c.nameBox) << c.name;
        EXPECT_EQ (browser->dragHandle.getBounds(), c.handle) << c.name;
        EXPECT_EQ (browser->getFileListComponent()->getBounds(), c.list) << c.name;
    }
}

TEST_F (FileBrowser, theDropDownListsExistingFavouritesFirstInNaturalOrderAndTheBoxShowsTheRootName)
{
    // These are starred in an order other than the expected one: the menu must sort naturally, so
    // Kit 2 comes before Kit 10 although "1" sorts before "2" by plain characters.
    star (tree.kit10);
    star (tree.kit2);
    star (tree.alpha);
    open (tree.root);

    // A favourite whose folder is gone, not yet purged: it is not offered,
    // but uses up its id.
    star (tree.root.getChildFile ("gone"));
    // The menu was built when the browser opened, so it is rebuilt here to take in the favourite
    // added since.
    browser->resetComboBoxItems();

    // Favourites alpha, gone (#2, skipped), Kit 2, Kit 10; then the other
    // existing folders by name (the root, the MIDI folder, home).
    const auto names = menuNames();
    // This is an ASSERT so the indexing below stays in range.
    ASSERT_GE (names.size(), 4);
    EXPECT_EQ (names[0], "alpha #1");
    EXPECT_EQ (names[1], "Kit 2 #3");
    EXPECT_EQ (names[2], "Kit 10 #4");
    // The missing folder must not appear anywhere in the menu, not even after the favourites.
    EXPECT_FALSE (names.joinIntoString (",").contains ("gone"));

    // The box shows only the root's last path component, not its full path.
    EXPECT_EQ (browser->folderBox.getText(), tree.root.getFileName());
}

TEST_F (FileBrowser, atTheFileSystemRootGoUpIsDisabledAndTheBoxShowsNoName)
{
    open (tree.root);
    EXPECT_TRUE (browser->upButton->isEnabled());

    // On this platform "/" has no parent, which disables go-up, and its file name is empty, which
    // leaves the box blank.
    browser->setRoot (juce::File ("/"));
    EXPECT_FALSE (browser->upButton->isEnabled());
    EXPECT_EQ (browser->folderBox.getText(), "");
    // A tick must not refill the box with some other name.
    browser->timerCallback();
    EXPECT_EQ (browser->folderBox.getText(), "");
}

TEST_F (FileBrowser, goUpShowsTheParentAndEveryRootChangeIsAnnouncedOnce)
{
    open (tree.kit2);
    // The click only posts a message, so the root is unchanged until the message loop is pumped.
    browser->upButton->triggerClick();
    EXPECT_TRUE (gui_support::pumpUntil ([&] { return browser->getRoot() == tree.root; })) << "the click is a posted message";

    EXPECT_EQ (browser->getRoot(), tree.root);
    EXPECT_EQ (browser->directoryList->getDirectory(), tree.root);
    // The listener hears exactly one announcement, carrying the new root.
    EXPECT_EQ (listener.roots, juce::Array<juce::File> ({ tree.root }));

    browser->setRoot (tree.root);
    EXPECT_EQ (listener.roots.size(), 1) << "the same folder is no change";

    // Another folder only by letter case is another folder on this platform.
    const auto upper = tree.root.getChildFile ("KIT 2");
    upper.createDirectory();
    // Two changes in a row: to Kit 2, then to the upper-case folder, taking the count from 1 to 3.
    browser->setRoot (tree.kit2);
    browser->setRoot (upper);
    EXPECT_EQ (browser->directoryList->getDirectory(), upper);
    EXPECT_EQ (listener.roots.size(), 3);
}

TEST_F (FileBrowser, aRootChangeDropsVanishedFavouritesFromTheDropDown)
{
    star (tree.kit10);
    open (tree.root);
    ASSERT_TRUE (menuNames().joinIntoString (",").contains ("Kit 10"));

    // The folder is removed behind the browser's back. The root change that follows is what drops
    // it from the menu and purges its favourite.
    tree.kit10.deleteRecursively();
    browser->setRoot (tree.alpha);

    EXPECT_FALSE (menuNames().joinIntoString (",").contains ("Kit 10"));
    EXPECT_EQ (entryFor (processor, tree.kit10), nullptr) << "purged from the favourites";
}

//==============================================================================
TEST_F (FileBrowser, eachTickShowsTheEnginesFileNameAndTheRootNameInTheFolderBox)
{
    open (tree.root);
    auto& engine = *processor.midiProcessor;

    // With state -1 no pad is being edited, so the name box shows the placeholder text.
    engine.setState (-1);
    browser->timerCallback();
    EXPECT_EQ (browser->nameBox->getText(), "Edit a pad to load a MIDI file");

    // Pad 4 gets b's path, then becomes the edited pad. The tick shows the file name with its
    // letter case as on disk.
    engine.combinedSource->padBank.applyMidiPath (4, tree.b.getFullPathName(), nullptr);
    engine.setState (4);
    browser->timerCallback();
    EXPECT_EQ (browser->nameBox->getText(), "b.MID");

    // A choice in the drop-down leaves the box empty until the next tick.
    browser->folderBox.setText ({}, juce::dontSendNotification);
    // The tick puts the root name back into the emptied folder box.
    browser->timerCallback();
    EXPECT_EQ (browser->folderBox.getText(), tree.root.getFileName());
}

TEST_F (FileBrowser, theHostComingBackToTheFrontRescansTheFolderOnceStayingThereDoesNot)
{
    open (tree.root);
    auto& list = *browser->directoryList;
    const auto listed = [&] (const juce::File& f) { return rowOf (list, f) >= 0; };

    // This tick sees the host as inactive. A file written then is not yet in the list.
    desktop.hostActive = false;
    browser->timerCallback();
    const auto whileAway = Tree::writeNoteFile (tree.root.getChildFile ("away.mid"), 65);

    desktop.hostActive = true;
    // This tick sees the host return and starts a rescan, which waitForScan awaits before the
    // check.
    browser->timerCallback();
    waitForScan (list);
    EXPECT_TRUE (listed (whileAway));

    const auto whileThere = Tree::writeNoteFile (tree.root.getChildFile ("there.mid"), 66);
    // The host has stayed in front, so no rescan happens and the newer file stays unlisted.
    browser->timerCallback();
    waitForScan (list);
    EXPECT_FALSE (listed (whileThere));
}

//==============================================================================
TEST_F (FileBrowser, aDoubleClickedFolderBecomesTheRootAndADoubleClickedFileTheSelection)
{
    open (tree.root);
    auto* list = browser->getFileList();
    ASSERT_NE (list, nullptr);

    // The file is selected first, then double-clicked, so the browser reports it to the listener
    // and shows its name in the name box.
    list->setSelectedFile (tree.c);
    list->sendDoubleClickMessage (tree.c);
    EXPECT_EQ (listener.doubleClicked, juce::Array<juce::File> ({ tree.c }));
    EXPECT_EQ (browser->getSelectedFile (0), tree.c);
    EXPECT_EQ (browser->nameBox->getText(), "c.midi");

    // A folder's double click changes the root and is not passed to the listener as a chosen file.
    list->sendDoubleClickMessage (tree.kit2);
    EXPECT_EQ (browser->getRoot(), tree.kit2);
    EXPECT_EQ (listener.doubleClicked.size(), 1) << "a folder is opened, not chosen";
}

//==============================================================================
TEST_F (FileBrowser, theHandleCarriesAFreshRenderingOfTheEditedPadAndHandsOnlyItOut)
{
    auto& engine = *processor.midiProcessor;
    // The pad is set up before the browser opens, so the handle has an edited pad to render from
    // its first mouse event.
    engine.combinedSource->padBank.applyMidiPath (2, tree.a.getFullPathName(), nullptr);
    engine.setState (2);
    open (tree.root);
    auto& handle = browser->dragHandle;

    // Entering the handle writes a rendering of the edited pad to a file that exists on disk. Only
    // the part of its name before any "(" is compared.
    browser->mouseEnter (eventAt (handle, { 5.0f, 5.0f }));
    ASSERT_EQ (handle.files.size(), 1);
    const juce::File entered (handle.files[0]);
    EXPECT_TRUE (entered.existsAsFile());
    EXPECT_EQ (entered.getFileNameWithoutExtension().upToFirstOccurrenceOf ("(", false, false).trim(), "a");

    browser->mouseExit (eventAt (handle, { 5.0f, 5.0f }));
    // Leaving the handle renders again, to another path, so the handle always carries a fresh
    // file.
    EXPECT_NE (handle.files[0], entered.getFullPathName()) << "a new rendering on every exit";

    // Events of other components leave the handle alone.
    const auto kept = handle.files;
    browser->mouseEnter (eventAt (*browser, { 5.0f, 5.0f }));
    EXPECT_EQ (handle.files, kept);

    juce::StringArray files;
    bool canMove = true;
    // The drag's source component is the handle, which is what makes the browser hand out its
    // file.
    const auto fromHandle = juce::DragAndDropTarget::SourceDetails ({}, &handle, {});
    // The handle's file goes to the desktop's external drag, and canMove is cleared, so the
    // receiving application must not move the file.
    EXPECT_TRUE (browser->shouldDropFilesWhenDraggedExternally (fromHandle, files, canMove));
    EXPECT_FALSE (canMove);
    EXPECT_EQ (desktop.draggedOut, kept) << "the handle's file, to the application under the mouse";

    // A row of the list hands nothing out, nor does a handle whose file went.
    desktop.draggedOut.clear();
    const auto fromRow = juce::DragAndDropTarget::SourceDetails ({}, browser->getFileListComponent(), {});
    // For a row of the list the call still answers true, but no file is given.
    EXPECT_TRUE (browser->shouldDropFilesWhenDraggedExternally (fromRow, files, canMove));
    EXPECT_TRUE (files.isEmpty());

    // With the rendering deleted, nothing is handed out and the desktop is never asked to drag.
    juce::File (kept[0]).deleteFile();
    EXPECT_TRUE (browser->shouldDropFilesWhenDraggedExternally (fromHandle, files, canMove));
    EXPECT_TRUE (files.isEmpty());
    EXPECT_TRUE (desktop.draggedOut.isEmpty());
}

//==============================================================================
TEST_F (FileBrowser, aStarInTheDropDownTogglesInPlaceAndARowPressShowsItsFolder)
{
    folders->favPathListModel->setFav (tree.alpha.getFullPathName(), false, true);   // default: no star
    star (tree.kit2);
    open (tree.root);

    // The row is found by the folder's full path in the current menu. It is null when the folder
    // is not offered.
    auto rowFor = [this] (const juce::File& folder) -> Browser::FavouriteMenuItem*
    {
        for (auto* row : menuRows())
            if (row->getPath() == folder.getFullPathName())
                return row;

        return nullptr;
    };

    auto* kit = rowFor (tree.kit2);
    ASSERT_NE (kit, nullptr);
    // Rows get their size only when the menu shows them, so one is given here. x = 290 of 300 lies
    // in the star zone near the right edge.
    kit->setSize (300, 25);
    EXPECT_TRUE (kit->showsStar());

    // A star press toggles the favourite flag and leaves the root alone.
    kit->mouseDown (eventAt (*kit, { 290.0f, 10.0f }));
    EXPECT_FALSE (entryFor (processor, tree.kit2)->isFav) << "unstarred";
    EXPECT_EQ (browser->getRoot(), tree.root) << "a star press opens nothing";
    kit->mouseDown (eventAt (*kit, { 290.0f, 10.0f }));
    EXPECT_TRUE (entryFor (processor, tree.kit2)->isFav);

    // A default entry has no star: its star zone opens the folder.
    auto* defaultRow = rowFor (tree.alpha);
    ASSERT_NE (defaultRow, nullptr);
    defaultRow->setSize (300, 25);
    EXPECT_FALSE (defaultRow->showsStar());
    // A default entry has no star, so a press at the same spot opens the folder instead.
    defaultRow->mouseDown (eventAt (*defaultRow, { 290.0f, 10.0f }));
    EXPECT_EQ (browser->getRoot(), tree.alpha);

    // The row is looked up again after the root change rather than reusing the earlier pointer. x
    // = 50 lies outside the star zone, so the press opens Kit 2.
    kit = rowFor (tree.kit2);
    ASSERT_NE (kit, nullptr);
    kit->setSize (300, 25);
    kit->mouseDown (eventAt (*kit, { 50.0f, 10.0f }));
    EXPECT_EQ (browser->getRoot(), tree.kit2);
}

TEST_F (FileBrowser, aDropDownRowThatOutlivesItsBrowserNeitherCrashesNorNavigates)
{
    star (tree.kit2);
    open (tree.root);

    // The reference count keeps the row alive after the browser that made it is gone.
    juce::ReferenceCountedObjectPtr<juce::PopupMenu::CustomComponent> kept;

    for (auto* row : menuRows())
        if (row->getPath() == tree.kit2.getFullPathName())
            kept = row;

    ASSERT_NE (kept, nullptr);
    browser.reset();

    auto& row = dynamic_cast<Browser::FavouriteMenuItem&> (*kept);
    row.setSize (300, 25);
    // A row press with no browser left must open nothing. The star press that follows still
    // toggles the favourite in the shared model.
    row.mouseDown (eventAt (row, { 50.0f, 10.0f }));
    row.mouseDown (eventAt (row, { 290.0f, 10.0f }));
    EXPECT_FALSE (entryFor (processor, tree.kit2)->isFav) << "the favourites outlive the browser";
    // The orphaned row must still paint.
    EXPECT_TRUE (gui_support::render (row).isValid());
}

} // namespace

} // namespace file_browser_tests

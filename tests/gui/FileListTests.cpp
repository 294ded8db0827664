// The browser's file list over a real directory list of a scratch folder:
// its rows, selection while and after the folder is scanned, what a drag of
// the selection carries, the star on folder rows, "Show in OS" and the
// messages to the browser.
#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "PeerMouse.h"

namespace file_list_tests
{

using namespace browser_test;
using ItemComponent = lm::CustomFileListComponent::ItemComponent;

namespace
{

// A directory list with its own scan thread and a view over it, without a browser. Scans start
// only when a test starts the thread, which lets tests act before a folder is listed.
class FileList : public ::testing::Test
{
protected:
    FileList()
    {
        // This is the list's size in the large GUI layout of the browser.
        view.setBounds (0, 0, 382, 435);
        view.setMultipleSelectionEnabled (true);
        view.addListener (&listener);
    }

    // The listener is removed and the scan thread stopped, waiting up to 2000 ms, before the
    // members are destroyed, so no scan outlives the list.
    ~FileList() override
    {
        view.removeListener (&listener);
        scanThread.stopThread (2000);
    }

    void scan (const juce::File& folder)
    {
        // Both folders and files are listed. The view is updated after the scan so its rows match
        // the finished list.
        list.setDirectory (folder, true, true);
        scanThread.startThread();
        waitForScan (list);
        view.updateContent();
    }

    ItemComponent& row (const juce::File& file)
    {
        // The jassert fires when the file is not listed or its row has no component.
        const auto index = rowOf (list, file);
        auto* item = dynamic_cast<ItemComponent*> (view.getComponentForRowNumber (index));
        jassert (item != nullptr);
        return *item;
    }

    void press (const juce::File& file, float fractionOfWidth = 0.5f, juce::ModifierKeys modifiers = {})
    {
        auto& item = row (file);
        // x is a fraction of the row's width, so 0.95 on a 382 px row gives about 363. y = 10 lies
        // inside the 22 px row.
        const juce::Point<float> at (fractionOfWidth * (float) item.getWidth(), 10.0f);
        // The down event carries the left button unless the given modifiers already name a button.
        // The up event carries only the given modifiers.
        item.mouseDown (eventAt (item, at, modifiers.withFlags (modifiers.isAnyMouseButtonDown() ? 0 : juce::ModifierKeys::leftButtonModifier)));
        item.mouseUp (eventAt (item, at, modifiers));
    }

    juce::StringArray namesOfRows()
    {
        juce::StringArray names;

        // The names come from the directory list's order, not from the view's rows.
        for (int i = 0; i < list.getNumFiles(); ++i)
            names.add (list.getFile (i).getFileName());

        return names;
    }

    juce::StringArray description()
    {
        juce::StringArray paths;
        const auto described = view.getDragSourceDescription ({});

        // A description that is not an array, as when there is nothing to drag, gives an empty
        // list.
        if (auto* array = described.getArray())
            for (const auto& path : *array)
                paths.add (path.toString());

        return paths;
    }

    const NoVolumes noVolumes;
    const Tree tree { pad_test::currentTestName() };
    MorvixAudioProcessor processor;
    std::shared_ptr<lm::BrowsedDirectoryManager> folders { processor.midiProcessor->combinedSource->midiDirectoryManager };
    lm::MidiFileFilter filter;
    juce::TimeSliceThread scanThread { "test scan" };
    juce::DirectoryContentsList list { &filter, scanThread };
    // The list shows the tree before the view is made, as in the browser.
    juce::DirectoryContentsList& pointed = (list.setDirectory (tree.root, true, true), list);
    // The view is built after the list already points at the tree.
    lm::CustomFileListComponent view { processor, folders, list };
    RecordingListener listener;
};

//==============================================================================
TEST_F (FileList, listsFoldersAndMidiFilesInNaturalOrderAndNothingElse)
{
    scan (tree.root);

    // The order is natural, with Kit 2 before Kit 10. The upper-case extension and ".midi" both
    // count, and the folder named like a MIDI file is listed as a folder.
    EXPECT_EQ (namesOfRows(), juce::StringArray ({ "a.mid", "alpha", "b.MID", "c.midi", "folder.mid", "Kit 2", "Kit 10" }));
    EXPECT_TRUE (row (tree.alpha).isFolder());
    EXPECT_TRUE (row (tree.folderNamedMid).isFolder());
    EXPECT_FALSE (row (tree.a).isFolder());
    EXPECT_EQ (row (tree.b).getFile(), tree.b);
    // This is the row height the star-zone and drawing tests below rely on.
    EXPECT_EQ (view.getRowHeight(), 22);
}

TEST_F (FileList, aFileAskedForBeforeTheScanListsItIsSelectedWhenItIsListed)
{
    // Not scanned yet: the thread waits.
    view.setSelectedFile (tree.b);
    EXPECT_EQ (view.getNumSelectedFiles(), 0);
    EXPECT_EQ (view.getFileWaitingToBeSelected(), tree.b);

    scanThread.startThread();
    // The finished scan lists the file, which selects it and clears the wait.
    waitForScan (list);

    ASSERT_EQ (view.getNumSelectedFiles(), 1);
    EXPECT_EQ (view.getSelectedFile (0), tree.b);
    EXPECT_EQ (view.getFileWaitingToBeSelected(), juce::File());
}

TEST_F (FileList, changingFolderCancelsTheFileWaitingToBeSelected)
{
    scan (tree.root);
    view.setSelectedFile (tree.kit2.getChildFile ("later.mid"));
    ASSERT_EQ (view.getFileWaitingToBeSelected(), tree.kit2.getChildFile ("later.mid"));

    // Kit 10 gets a file of the same name, so a match by name alone would select it. Changing
    // folder must drop the wait instead.
    Tree::writeNoteFile (tree.kit10.getChildFile ("later.mid"), 70);
    list.setDirectory (tree.kit10, true, true);
    waitForScan (list);

    EXPECT_EQ (view.getFileWaitingToBeSelected(), juce::File());
    EXPECT_EQ (view.getNumSelectedFiles(), 0);
}

TEST_F (FileList, aFileIsFoundOnlyByItsExactNameIncludingLetterCase)
{
    scan (tree.root);

    // The view selects nothing because no file named "B.MID" is listed.
    view.setSelectedFile (tree.root.getChildFile ("B.MID"));
    EXPECT_EQ (view.getNumSelectedFiles(), 0) << "another file on this platform";

    view.setSelectedFile (tree.b);
    ASSERT_EQ (view.getNumSelectedFiles(), 1);
    EXPECT_EQ (view.getSelectedFile (0), tree.b);
    // An index past the selection gives an empty File rather than failing.
    EXPECT_EQ (view.getSelectedFile (1), juce::File()) << "an index past the selection";
}

//==============================================================================
TEST_F (FileList, aDragOfThreeSelectedFilesDescribesTheirPathsInRowOrderAndLeavesFoldersOut)
{
    scan (tree.root);

    // A plain press on c, then a shift press on a, selects the range a to c, folder alpha
    // included, so four rows are selected.
    press (tree.c);
    press (tree.a, 0.5f, juce::ModifierKeys::shiftModifier);   // a, alpha, b, c
    ASSERT_EQ (view.getNumSelectedFiles(), 4);

    juce::StringArray expected;
    expected.add (tree.a.getFullPathName());
    expected.add (tree.b.getFullPathName());
    expected.add (tree.c.getFullPathName());
    // The drag describes the three files in row order, not press order, and leaves alpha out.
    EXPECT_EQ (description(), expected);

    // A file gone since the scan is no file to load.
    ASSERT_TRUE (tree.b.deleteFile());
    expected.remove (1);
    EXPECT_EQ (description(), expected);
}

TEST_F (FileList, commandTogglesARowAndAPlainPressSelectsOneRow)
{
    scan (tree.root);

    press (tree.a);
    // Command adds c to the selection. Command on a again removes it, leaving only c.
    press (tree.c, 0.5f, juce::ModifierKeys::commandModifier);
    EXPECT_EQ (view.getNumSelectedFiles(), 2);

    press (tree.a, 0.5f, juce::ModifierKeys::commandModifier);
    ASSERT_EQ (view.getNumSelectedFiles(), 1);
    EXPECT_EQ (view.getSelectedFile (0), tree.c);

    // A plain press replaces the whole selection with its row.
    press (tree.b);
    ASSERT_EQ (view.getNumSelectedFiles(), 1);
    EXPECT_EQ (view.getSelectedFile (0), tree.b);
    EXPECT_EQ (listener.clicked.getLast(), tree.b) << "the browser hears of each press";
}

//==============================================================================
TEST_F (FileList, aPressInTheStarZoneOfAFolderStarsItAndASecondUnstarsIt)
{
    scan (tree.root);
    auto& kit = row (tree.kit2);
    ASSERT_TRUE (kit.showsStar());
    // The zone's edge lies between 0.90 and 0.95 of the width, which is 344 to 363 px on a 382 px
    // row.
    ASSERT_TRUE (kit.isInStarZone (0.95f * (float) kit.getWidth()));
    ASSERT_FALSE (kit.isInStarZone (0.90f * (float) kit.getWidth()));

    // The first press adds Kit 2 as a favourite. The press also selects the row.
    press (tree.kit2, 0.95f);
    ASSERT_NE (entryFor (processor, tree.kit2), nullptr);
    EXPECT_TRUE (entryFor (processor, tree.kit2)->isFav);
    EXPECT_EQ (view.getSelectedFile (0), tree.kit2) << "selected as by any press";

    press (tree.kit2, 0.95f);
    EXPECT_FALSE (entryFor (processor, tree.kit2)->isFav);

    // Outside the star zone nothing changes.
    press (tree.kit10, 0.5f);
    // A press outside the zone does not even create an entry for the folder.
    EXPECT_EQ (entryFor (processor, tree.kit10), nullptr);
}

TEST_F (FileList, defaultFolderRowsAndFileRowsHaveNoStarAndAPressThereChangesNoFavourite)
{
    auto& model = *folders->favPathListModel;
    // The folder becomes a default entry with no favourite flag.
    model.setFav (tree.alpha.getFullPathName(), false, true);   // a default entry, as the MIDI folder is
    scan (tree.root);
    // This snapshot lets the check below prove that neither press changed any entry.
    const auto before = model.paths;

    EXPECT_FALSE (row (tree.alpha).showsStar());
    EXPECT_FALSE (row (tree.a).showsStar());

    press (tree.alpha, 0.95f);
    press (tree.a, 0.95f);

    ASSERT_EQ (model.paths.size(), before.size());

    for (int i = 0; i < before.size(); ++i)
    {
        EXPECT_EQ (model.paths[i].absPath, before[i].absPath);
        EXPECT_EQ (model.paths[i].isFav, before[i].isFav);
        EXPECT_EQ (model.paths[i].isDefault, before[i].isDefault);
    }

    // The last press selected the file, so rows without a star still select normally.
    EXPECT_EQ (view.getSelectedFile (0), tree.a);
}

// The colour of the star box's centre in a picture of the row.
juce::Colour starCentre (ItemComponent& item)
{
    const auto image = gui_support::render (item);
    // The star box centre is taken halfway between 0.92 of the width and 8 px from the right edge.
    // For a 382 by 22 row that is starX 351, giving the pixel at (362, 9).
    const auto starX = juce::roundToInt (0.92 * item.getWidth());
    return image.getPixelAt ((starX + item.getWidth() - 8) / 2, (item.getHeight() - 4) / 2);
}

TEST_F (FileList, aFavouriteRowDrawsAFilledStarAnOtherFolderAnOutlineAndADefaultFolderNone)
{
    auto& model = *folders->favPathListModel;
    model.setFav (tree.kit2.getFullPathName(), true, false);
    model.setFav (tree.alpha.getFullPathName(), false, true);
    scan (tree.root);

    const juce::Colour starColour (lm::CustomFileListComponent::shapeColour);
    // A filled star matches the shape colour within 8, while an outline's hollow centre differs by
    // more than 60.
    EXPECT_TRUE (gui_support::sameColour (starCentre (row (tree.kit2)), starColour, 8)) << "filled";
    EXPECT_FALSE (gui_support::sameColour (starCentre (row (tree.kit10)), starColour, 60)) << "an outline is hollow";
    // A default folder draws no star at all, so the pixel is fully transparent.
    EXPECT_EQ (starCentre (row (tree.alpha)).getAlpha(), 0) << "no star";
}

TEST_F (FileList, nameBoxesLeaveRoomForTheStarAndFitNarrowAndWideRows)
{
    struct Case { int width; bool folder; int text; };
    // Folder rows give up 72 px for the star and file rows 32, and narrow rows clamp to 0. A file
    // row of 450 gets 418, but one of 451 gets only 244.
    const Case cases[] = {
        { 382, true, 310 }, { 50, true, 0 }, { 382, false, 350 }, { 450, false, 418 }, { 451, false, 244 }, { 80, false, 48 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ItemComponent::textWidthFor (c.width, c.folder), c.text) << c.width << (c.folder ? " folder" : " file");
}

//==============================================================================
TEST_F (FileList, aDoubleClickAndTheReturnKeyAskTheBrowserToOpenTheEntry)
{
    scan (tree.root);

    auto& item = row (tree.c);
    // The last argument gives a click count of 2.
    item.mouseDoubleClick (eventAt (item, { 10.0f, 10.0f }, {}, 2));
    EXPECT_EQ (listener.doubleClicked, juce::Array<juce::File> ({ tree.c }));

    press (tree.kit2);
    // Return on the selected folder row asks the browser to open it, as a double click would.
    view.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (listener.doubleClicked.getLast(), tree.kit2);
}

//==============================================================================
// Real popup menus, which close at once when the process is not the one in
// front: they run with the real-window tests, with no other window about.
class FileListMenuRealWindow : public FileList
{
protected:
    void SetUp() override
    {
        // This fixture is skipped where no display exists.
        if (! gui_support::hasDisplay())
            GTEST_SKIP() << "menus open in windows of their own";

        holder.setSize (382, 435);
        holder.addAndMakeVisible (view);
        window = std::make_unique<gui_support::DesktopWindow> (holder);
        // This is asserted because a menu shown while the process is not in front closes at once.
        ASSERT_TRUE (window->takeFocus());
    }

    void TearDown() override
    {
        // Any menu is dismissed while the window it belongs to still exists.
        juce::PopupMenu::dismissAllActiveMenus();
        window.reset();
    }

    // Answers the open menu as if its item was chosen.
    static void choose (int result)
    {
        // The open menu is the first modal component. Ending its modal state with a result answers
        // it as that item's choice would.
        auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
        ASSERT_NE (menu, nullptr) << "no menu open";
        menu->exitModalState (result);

        // The menu's answer is a posted message.
        ASSERT_TRUE (gui_support::pumpPosted());
    }

    // Until the menu a press asked for is open (a message after the press).
    static bool menuOpens()
    {
        // The menu opens through a message posted after the press, so the loop is pumped until a
        // modal component appears.
        return gui_support::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; });
    }

    juce::Component holder;
    std::unique_ptr<gui_support::DesktopWindow> window;
    RecordedDesktop desktop;
};

TEST_F (FileListMenuRealWindow, aRightClickOffersOnlyShowInOsAndLeavesTheSelection)
{
    scan (tree.root);
    // The plain press on a sets up a selection and one recorded click, and the right click on c
    // must change neither.
    press (tree.a);

    auto& item = row (tree.c);
    item.mouseDown (eventAt (item, { 20.0f, 10.0f }, juce::ModifierKeys::rightButtonModifier));
    ASSERT_TRUE (menuOpens());

    juce::StringArray items;

    for (juce::PopupMenu::MenuItemIterator it (item.getMenu()); it.next();)
        items.add (juce::String (it.getItem().itemID) + " " + it.getItem().text + (it.getItem().isEnabled ? "" : " (disabled)"));

    // The menu holds exactly one enabled item, id 1, "Show in OS".
    EXPECT_EQ (items, juce::StringArray ("1 Show in OS"));
    EXPECT_EQ (view.getNumSelectedFiles(), 1);
    EXPECT_EQ (view.getSelectedFile (0), tree.a);
    EXPECT_TRUE (listener.clicked.size() == 1) << "a right click is no click on the entry";

    choose (1);
    // The entry revealed is c, the row right-clicked, not the selected a.
    EXPECT_EQ (desktop.revealed, juce::Array<juce::File> ({ tree.c }));
}

TEST_F (FileListMenuRealWindow, showInOsRevealsTheEntryTheMenuWasOpenedForEvenWhenTheRowShowsAnotherMeanwhile)
{
    scan (tree.root);
    auto& item = row (tree.a);
    item.mouseDown (eventAt (item, { 20.0f, 10.0f }, juce::ModifierKeys::rightButtonModifier));
    ASSERT_TRUE (menuOpens());

    // The list moves on while the menu is open: the row component is reused.
    list.setDirectory (tree.kit2, true, true);
    Tree::writeNoteFile (tree.kit2.getChildFile ("other.mid"), 70);
    list.refresh();
    waitForScan (list);
    view.updateContent();

    choose (1);
    // The reveal still targets a, the entry the menu was opened for.
    EXPECT_EQ (desktop.revealed, juce::Array<juce::File> ({ tree.a }));
}

TEST_F (FileListMenuRealWindow, showInOsOnAVanishedEntryRevealsItsFolderOrNothing)
{
    scan (tree.root);

    // Each case gives the entry to remove, whether its whole folder goes too, and what must be
    // revealed. The list is not rescanned between cases, so Kit 10 still has a row after b is
    // deleted.
    for (const auto& [vanish, folderToo, expected] : { std::tuple { tree.b, false, tree.root },
                                                       std::tuple { tree.kit10, true, juce::File() } })
    {
        auto& item = row (vanish);
        item.mouseDown (eventAt (item, { 20.0f, 10.0f }, juce::ModifierKeys::rightButtonModifier));
        ASSERT_TRUE (menuOpens());

        if (folderToo)
            tree.root.deleteRecursively();
        else
            vanish.deleteFile();

        // The record is cleared before each choice, so each case checks only its own reveal.
        desktop.revealed.clear();
        choose (1);

        if (expected == juce::File())
        {
            EXPECT_TRUE (desktop.revealed.isEmpty());
        }
        else
        {
            EXPECT_EQ (desktop.revealed, juce::Array<juce::File> ({ expected }));
        }
    }
}

//==============================================================================
// Drags start as from a real mouse, through the window's peer.
class FileListDrag : public FileList
{
protected:
    // The container records the description of every drag it starts. It must be an ancestor of the
    // view for a row's drag to start.
    class Container : public juce::Component,
                      public juce::DragAndDropContainer
    {
    public:
        void dragOperationStarted (const juce::DragAndDropTarget::SourceDetails& details) override
        {
            descriptions.add (details.description);
        }

        juce::Array<juce::var> descriptions;
    };

    void SetUp() override
    {
        // This fixture is skipped where no display exists.
        if (! gui_support::hasDisplay())
            GTEST_SKIP() << "drags need a window on an X display";

        container.setSize (382, 435);
        container.addAndMakeVisible (view);
        window = std::make_unique<gui_support::DesktopWindow> (container);
    }

    void TearDown() override
    {
        window.reset();
    }

    juce::Point<int> centreOf (const juce::File& file) { return row (file).getBounds().getCentre(); }

    void dragRow (const juce::File& file)
    {
        auto& item = row (file);
        // A 50 px drag from inside the row, far enough to start a drag, then a release. Posted
        // messages are pumped so the drag's work is done before the test checks.
        mouse.drag (item, { 40, 10 }, { 40, 60 });
        mouse.release (item, { 40, 60 });
        gui_support::pumpPosted();
    }

    Container container;
    std::unique_ptr<gui_support::DesktopWindow> window;
    gui_support::PeerMouse mouse;
};

TEST_F (FileListDrag, draggingASelectedFileTakesTheWholeSelectionAlong)
{
    scan (tree.root);
    // A click on a and a shift click on c select four rows, folder alpha among them.
    mouse.click (row (tree.a), { 40, 10 });
    mouse.click (row (tree.c), { 40, 10 }, juce::ModifierKeys::shiftModifier);
    ASSERT_EQ (view.getNumSelectedFiles(), 4);

    // The row dragged is b, which is already selected.
    dragRow (tree.b);

    // One drag started, carrying the view's description of the selection: the three files, not the
    // folder.
    ASSERT_EQ (container.descriptions.size(), 1);
    EXPECT_EQ (container.descriptions[0], view.getDragSourceDescription ({}));
    EXPECT_EQ (container.descriptions[0].size(), 3);
    EXPECT_EQ (view.getNumSelectedFiles(), 4) << "the press on a selected row kept the selection";
}

TEST_F (FileListDrag, aFolderRowStartsNoDrag)
{
    scan (tree.root);
    // A drag from a folder row starts nothing, so the container records no description.
    dragRow (tree.kit2);
    EXPECT_TRUE (container.descriptions.isEmpty());
}

} // namespace

} // namespace file_list_tests

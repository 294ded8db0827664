/*
 * Opens an editor of this build in the test process through the private EditorFixture base, points
 * its browser at the test's folder and saves the settings, so the hosted plug-in opened later
 * reads the same folder. Each query reaches through the editor's panels to one control and
 * converts its centre or area from that control's coordinates to the editor's. A test then adds
 * the host window's offset and clicks there with the real pointer. The favourite-folder calls
 * store the favourites and rebuild the folder box, so they change the settings as well as this
 * editor.
 */
#include "HostedEditorLayout.h"

#include "BrowserTestSupport.h"

namespace gui_support
{

HostedEditorLayout::HostedEditorLayout (const juce::File& browsedFolder)
{
    auto& e = openEditor();
    browser = findChild<lm::MidiFileBrowser> (e);
    jassert (browser != nullptr);

    // Records the folder in the settings, where the hosted plug-in finds it.
    browser->setRoot (browsedFolder);
    // Waits until the directory list has scanned the folder, so the row queries below find its
    // files, then saves the settings now, before any hosted plug-in loads them.
    browser_test::waitForScan (*browser->directoryList);
    userSettings (processor).saveIfNeeded();
}

juce::Point<int> HostedEditorLayout::centreOf (juce::Component& c) const
{
    // getLocalPoint maps the point from the control's own coordinates into the editor's.
    return editor->getLocalPoint (&c, c.getLocalBounds().getCentre());
}

juce::Point<int> HostedEditorLayout::pad (int index) const
{
    auto& grid = *editor->mainPanel->cellGridPanel->grid;
    // The grid gives float cell areas; the centre is rounded to whole pixels.
    return editor->getLocalPoint (&grid, grid.getCellArea (index).getCentre().roundToInt());
}

juce::Rectangle<int> HostedEditorLayout::padArea (int index) const
{
    auto& grid = *editor->mainPanel->cellGridPanel->grid;
    // getSmallestIntegerContainer rounds outward, so the returned area covers the whole cell.
    return editor->getLocalArea (&grid, grid.getCellArea (index).getSmallestIntegerContainer());
}

int HostedEditorLayout::padsShown() const
{
    return editor->mainPanel->cellGridPanel->grid->getPageSize();
}

juce::Point<int> HostedEditorLayout::padMapping (int index) const
{
    auto& grid = *editor->mainPanel->cellGridPanel->grid;
    const auto cell = grid.getCellArea (index);
    // For a cell at (0, 0) of 83 x 51 this gives a rectangle at (5, 33.25) of 36 x 12.75, whose
    // centre (23, 39.625) rounds to (23, 40), near the cell's lower left.
    const auto mapping = juce::Rectangle<float> (cell.getX() + 5.0f, cell.getY() + 0.75f * cell.getHeight() - 5.0f,
                                                 36.0f, 0.25f * cell.getHeight());
    return editor->getLocalPoint (&grid, mapping.getCentre().roundToInt());
}

juce::Point<int> HostedEditorLayout::tab (const juce::String& name) const
{
    auto& tabs = *editor->mainPanel->cellPropertyPanel->tabs;
    // Turns the tab's name into its index in the tab list and takes that index's button.
    return centreOf (*tabs.getTabbedButtonBar().getTabButton (tabs.getTabNames().indexOf (name)));
}

juce::Point<int> HostedEditorLayout::tempoFactorBox() const
{
    return centreOf (editor->mainPanel->cellPropertyPanel->slicePanel->tempoBox->valueLabel);
}

juce::Point<int> HostedEditorLayout::presetList() const   { return centreOf (editor->presetPanel->presetComboBox); }
juce::Point<int> HostedEditorLayout::saveAsButton() const { return centreOf (editor->presetPanel->saveAsButton); }
juce::Point<int> HostedEditorLayout::saveAsCancelButton() const
{
    // The prompt lays itself out once it shows.
    auto& prompt = *editor->presetPanel->saveAsPrompt;
    prompt.setVisible (true);
    const auto centre = centreOf (prompt.cancelButton);
    // Hidden again, so reading the point leaves the prompt as it was.
    prompt.setVisible (false);
    return centre;
}

juce::Point<int> HostedEditorLayout::folderBox() const    { return centreOf (browser->folderBox); }
juce::Point<int> HostedEditorLayout::settingsIcon() const { return centreOf (*editor->settingsButton); }

juce::Point<int> HostedEditorLayout::settingsClose() const
{
    // Takes the first DrawableButton that findChild finds in the settings panel.
    return centreOf (*findChild<juce::DrawableButton> (*editor->settings));
}

juce::Point<int> HostedEditorLayout::customTempoSwitch() const
{
    return centreOf (*editor->settings->rows.customTempoButton);
}

juce::Point<int> HostedEditorLayout::bpmBox() const
{
    return centreOf (editor->settings->rows.tempoBox->valueLabel);
}

juce::Point<int> HostedEditorLayout::infoButton (int index) const
{
    int seen = 0;
    // The predicate counts each InfoButton it is shown and matches the index-th one, so index 1
    // skips the first.
    return centreOf (*findChild<lm::InfoButton> (*editor->settings, [&] (lm::InfoButton&) { return seen++ == index; }));
}

void HostedEditorLayout::addFavouriteFolder (const juce::File& folder)
{
    browser->folderManager->favPathListModel->setFav (folder.getFullPathName(), true, false);
    browser->folderManager->storeFavourites();
    browser->resetComboBoxItems();
}

void HostedEditorLayout::forgetFoldersOutside (const juce::File& root)
{
    browser->folderManager->favPathListModel->paths.removeIf ([&root] (const lm::FavPath& entry)
    {
        const juce::File folder (entry.absPath);
        // Keeps default entries, the root itself and folders under it; for root /tmp/t, /tmp/t/a
        // stays and /tmp/other goes.
        return ! entry.isDefault && folder != root && ! folder.isAChildOf (root);
    });
    browser->folderManager->storeFavourites();
    browser->resetComboBoxItems();
}

juce::StringArray HostedEditorLayout::folderBoxFolders() const
{
    juce::StringArray folders;

    // Only menu items whose custom component is a favourite entry add a path; other items are
    // skipped.
    for (juce::PopupMenu::MenuItemIterator items (*browser->folderBox.getRootMenu()); items.next();)
        if (auto* entry = dynamic_cast<lm::CustomFileBrowserComponent::FavouriteMenuItem*> (items.getItem().customComponent.get()))
            folders.add (entry->getPath());

    return folders;
}

juce::Point<int> HostedEditorLayout::fileRow (const juce::File& entry) const
{
    auto& list = *browser->getFileList();
    const auto row = list.getRowPosition (browser_test::rowOf (*browser->directoryList, entry), true);
    return editor->getLocalPoint (&list, row.getCentre());
}

int HostedEditorLayout::fileListRow (const juce::File& entry) const
{
    return browser_test::rowOf (*browser->directoryList, entry);
}

int HostedEditorLayout::fileListRowAfter (int row, const juce::KeyPress& key) const
{
    auto& list = *browser->getFileList();
    // Selects the row and passes the key straight to the list, not through the keyboard; the list
    // keeps the new selection afterwards.
    list.selectRow (row);
    list.keyPressed (key);
    return list.getSelectedRow();
}

juce::File HostedEditorLayout::fileListEntry (int row) const
{
    return browser->directoryList->getFile (row);
}

} // namespace gui_support

// The tabbed property panel in the editor: the tabs and title of each mode,
// each mode's own remembered tab (also across a saved and restored state),
// stored indices the mode has no tab for, and the tab depth of each GUI size.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"

namespace property_panel_tests
{

using namespace gui_support;
using namespace control_test;

namespace
{

class PropertyPanel : public ::testing::Test, protected EditorFixture
{
protected:
    lm::CellPropertyPanel& panel() { return *editor->mainPanel->cellPropertyPanel; }
    lm::MultiMidiSamplerSource& combined() { return combinedOf (processor); }

    juce::StringArray tabNames() { return panel().tabs->getTabNames(); }
    juce::String currentTab() { return panel().tabs->getCurrentTabName(); }

    // A click on a tab of the strip, as the user makes it.
    void chooseTab (const juce::String& name)
    {
        const auto index = tabNames().indexOf (name);
        ASSERT_GE (index, 0) << name << " is not shown";
        clickNow (*panel().tabs->getTabbedButtonBar().getTabButton (index));
    }

    // Selects a pad for editing (a negative pad: combined mode) and waits
    // until the panel's poll has looked at it.
    void edit (int pad)
    {
        processor.midiProcessor->setState (pad);
        ASSERT_TRUE (pumpTimerTicks (panelPollMs));
    }

    // The panel looks at the mode this often.
    static constexpr int panelPollMs = 50;

    const juce::StringArray combinedTabs { "SLICE", "FILTER", "BINDINGS", "EXPORT" };
    const juce::StringArray padTabs { "SLICE", "FILTER" };
};

TEST_F (PropertyPanel, eachModeShowsItsOwnTabsAndTitle)
{
    openEditor();

    edit (-1);
    EXPECT_EQ (tabNames(), combinedTabs);
    EXPECT_EQ (panel().getTitle(), "Global Properties");

    edit (4);
    EXPECT_EQ (tabNames(), padTabs);
    EXPECT_EQ (panel().getTitle(), "Pad Properties");

    edit (127);
    EXPECT_EQ (tabNames(), padTabs);
    EXPECT_EQ (panel().getTitle(), "Preview Properties");
}

// Seen in a GTK 3 host on a busy machine: a value box opened with the first
// clicks into a freshly opened window lost its typing, the keys after it
// going to the host. The panel's first poll came after the clicks and
// rebuilt the tab strip though nothing had changed since the panel was
// built, taking the shown tab's content out and putting it back, which ends
// an edit in progress there. Each row builds a fresh panel in a mode: its
// first poll leaves the content where it is; a change of mode after it still
// rebuilds the strip.
TEST_F (PropertyPanel, aFreshPanelsFirstPollRebuildsNothingWhenNothingChangedSinceItWasBuilt)
{
    struct ParentChanges : juce::ComponentListener
    {
        void componentParentHierarchyChanged (juce::Component&) override { ++count; }
        int count = 0;
    };

    const struct
    {
        const char* what;
        int editedPad, thenEdited;
    } rows[] = { { "combined mode", -1, 3 }, { "the preview pad edited", 127, -1 }, { "a pad edited", 4, -1 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        processor.midiProcessor->setState (row.editedPad);
        lm::CellPropertyPanel fresh (processor);
        ParentChanges changes;
        fresh.slicePanel->addComponentListener (&changes);

        ASSERT_TRUE (pumpTimerTicks (panelPollMs));
        EXPECT_EQ (changes.count, 0) << "the first poll took the shown tab's content out and back";

        processor.midiProcessor->setState (row.thenEdited);
        ASSERT_TRUE (pumpTimerTicks (panelPollMs));
        EXPECT_GT (changes.count, 0) << "a change of mode rebuilds the strip";
        fresh.slicePanel->removeComponentListener (&changes);
    }
}

TEST_F (PropertyPanel, eachModeReturnsToTheTabLastChosenInIt)
{
    openEditor();

    edit (-1);
    chooseTab ("EXPORT");
    EXPECT_EQ (combined().globalTabIndex, 3);

    edit (2);
    EXPECT_EQ (currentTab(), "SLICE");
    chooseTab ("FILTER");
    EXPECT_EQ (combined().editTabIndex, 1);
    EXPECT_EQ (combined().globalTabIndex, 3) << "a choice in pad mode leaves the combined-mode tab alone";

    edit (-1);
    EXPECT_EQ (currentTab(), "EXPORT");
    EXPECT_EQ (combined().editTabIndex, 1) << "and the other way round";

    edit (2);
    EXPECT_EQ (currentTab(), "FILTER");

    edit (127);
    EXPECT_EQ (currentTab(), "FILTER") << "the preview rebuilds the tabs with the pad-mode tab";
    chooseTab ("SLICE");

    edit (3);
    EXPECT_EQ (currentTab(), "SLICE");
}

TEST_F (PropertyPanel, theShownTabsContentFillsTheAreaUnderTheStrip)
{
    openEditor();
    edit (5);
    chooseTab ("FILTER");

    EXPECT_TRUE (panel().filterPanel->isVisible());
    EXPECT_FALSE (panel().slicePanel->isVisible());
    EXPECT_EQ (panel().filterPanel->getParentComponent(), panel().tabs.get());
}

TEST_F (PropertyPanel, eachModeReopensOnItsTabFromARestoredState)
{
    combined().globalTabIndex = 2;
    combined().editTabIndex = 1;
    processor.midiProcessor->setState (-1);
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);

    EditorFixture other;
    other.processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_EQ (combinedOf (other.processor).globalTabIndex, 2);
    ASSERT_EQ (combinedOf (other.processor).editTabIndex, 1);

    auto& otherPanel = *other.openEditor().mainPanel->cellPropertyPanel;
    ASSERT_TRUE (pumpTimerTicks (panelPollMs));
    EXPECT_EQ (otherPanel.tabs->getCurrentTabName(), "BINDINGS");

    other.processor.midiProcessor->setState (7);
    ASSERT_TRUE (pumpTimerTicks (panelPollMs));
    EXPECT_EQ (otherPanel.tabs->getCurrentTabName(), "FILTER");
}

TEST_F (PropertyPanel, aStoredIndexTheModeHasNoTabForOpensTheFirstTab)
{
    struct Case
    {
        int pad;
        int stored;
    };

    openEditor();

    for (const auto c : { Case { 6, 3 }, Case { 6, 2 }, Case { 6, -1 }, Case { -1, 4 }, Case { -1, -5 }, Case { 6, 1 << 30 } })
    {
        SCOPED_TRACE (testing::Message() << "pad " << c.pad << " stored " << c.stored);
        edit (c.pad < 0 ? 9 : -1);

        if (c.pad < 0)
            combined().globalTabIndex = c.stored;
        else
            combined().editTabIndex = c.stored;

        edit (c.pad);

        EXPECT_EQ (currentTab(), "SLICE");
        EXPECT_TRUE (panel().slicePanel->isVisible()) << "never an empty panel";
        EXPECT_EQ (c.pad < 0 ? combined().globalTabIndex : combined().editTabIndex, 0) << "the shown tab is stored";
    }
}

struct DepthCase
{
    int height;
    bool browser;
    int depth;
    int tabWidth;
};

class PropertyPanelDepth : public ::testing::TestWithParam<DepthCase>, protected EditorFixture
{
};

// The tabs take the mesh skin's width and the small frame skin's height of
// the GUI size, also when the editor opens with the browser hidden (the tab
// contents are laid out for the area under a strip of that depth).
TEST_P (PropertyPanelDepth, theTabStripHasTheDepthOfTheGuiSizeInEveryWindowSize)
{
    const auto c = GetParam();
    setWindowSettings (processor, c.height, c.browser);
    auto& tabs = *openEditor().mainPanel->cellPropertyPanel->tabs;
    ASSERT_TRUE (pumpPosted());   // what the editor posts as it opens has run

    EXPECT_EQ (tabs.getTabBarDepth(), c.depth);
    auto* first = tabs.getTabbedButtonBar().getTabButton (0);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getHeight(), c.depth);
    EXPECT_EQ (first->getWidth(), c.tabWidth);
    EXPECT_EQ (c.depth, lm::SkinImages::get (lm::SkinRole::smallFrame, c.height == 676).getHeight());
}

INSTANTIATE_TEST_SUITE_P (PropertyPanel, PropertyPanelDepth, ::testing::Values (
    DepthCase { 676, true, 25, 104 },
    DepthCase { 543, true, 20, 83 },
    DepthCase { 676, false, 25, 104 },
    DepthCase { 543, false, 20, 83 }));

TEST_F (PropertyPanel, theTabDepthFollowsASwitchOfTheGuiSize)
{
    setWindowSettings (processor, 543, false);
    auto& editor = openEditor();
    auto& tabs = *editor.mainPanel->cellPropertyPanel->tabs;
    ASSERT_EQ (tabs.getTabBarDepth(), 20);

    clickNow (*editor.resizeButton);
    EXPECT_TRUE (pumpUntil ([&] { return editor.getWidth() == 902; }));
    EXPECT_EQ (tabs.getTabBarDepth(), 25);
}

} // namespace

} // namespace property_panel_tests

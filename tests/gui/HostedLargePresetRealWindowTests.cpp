// A preset of 64 GiB (sparse: it takes no disk) in the built plug-in's preset
// folder, chosen from its preset list with the real pointer in a host window
// (XlibEditorHost). Read whole, it would fail to allocate on the host's GUI
// thread, which ends a host that catches nothing; it is refused unread as a
// damaged preset: the notice shows over the window, the state stays and the
// host goes on.
#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "HostedEditorLayout.h"
#include "PopUpOnScreen.h"
#include "TestSupport.h"
#include "XlibEditorHost.h"

namespace hosted_large_preset_real_window_tests
{

using namespace gui_support;

namespace
{

// The share of the pixels that differ between two pictures of one area.
double changedShare (const juce::Image& before, const juce::Image& after)
{
    if (! before.isValid() || before.getBounds() != after.getBounds())
        return 0.0;

    int changed = 0;

    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
            if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
                ++changed;

    return (double) changed / (before.getWidth() * before.getHeight());
}

class HostedLargePresetRealWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";

        layout = std::make_unique<HostedEditorLayout> (tree.root);
        ASSERT_TRUE (hugePreset.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (testing_support::setSparseLength (hugePreset, (juce::int64) 64 << 30));
        hugeId = testing_support::fileIdOf (hugePreset);
    }

    void TearDown() override
    {
        host.reset();
        layout.reset();
        hugePreset.deleteFile();
        XPointer().park();
    }

    const browser_test::Tree tree { "hosted-large-preset" };
    const juce::File hugePreset = lm::ProductFolders::getPresetFolder().getChildFile ("zz huge.mvx");
    std::string hugeId;
    std::unique_ptr<HostedEditorLayout> layout;
    std::unique_ptr<XlibEditorHost> host;
};

TEST_F (HostedLargePresetRealWindow, aPresetOf64GiBChosenFromTheListIsRefusedUnreadAndTheHostGoesOn)
{
    auto presets = lm::ProductFolders::getPresetFolder().findChildFiles (juce::File::findFiles, false, "*.mvx");
    struct IgnoringCase { static int compareElements (const juce::File& a, const juce::File& b) { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()); } } order;
    presets.sort (order, true);
    const auto index = presets.indexOf (hugePreset);
    ASSERT_GE (index, 0);

    host = std::make_unique<XlibEditorHost>();
    ASSERT_TRUE (host->isLoaded()) << host->loadError();
    ASSERT_TRUE (host->openEditor());
    ASSERT_TRUE (host->idleUntil ([&] { return host->grab().isValid(); }));
    host->waitForIdles (10);

    const auto stateBefore = PluginProbe::getChunk (host->plugin());
    const auto before = host->grab();

    host->click (layout->presetList());
    host->idleUntil ([&] { return PopUpOnScreen::find (before, host->grab()).isOpen(); });
    host->waitForIdles (3);
    const auto list = PopUpOnScreen::find (before, host->grab());
    ASSERT_TRUE (list.isOpen()) << "the preset list did not open";

    host->moveTo (list.itemCentre (index, presets.size()));
    host->waitForIdles (8);
    host->slowClick (list.itemCentre (index, presets.size()));

    // The notice dims the whole window.
    EXPECT_TRUE (host->idleUntil ([&] { return changedShare (before, host->grab()) > 0.5; }))
        << "no notice came over the window";
    saveScreenshot (host->grab(), "hosted-large-preset-notice");

    EXPECT_EQ (PluginProbe::getChunk (host->plugin()), stateBefore) << "the refused preset changed the state";
    EXPECT_EQ (testing_support::fileIdOf (hugePreset), hugeId);

    // The host goes on: the plug-in still answers and plays a block.
    juce::MidiBuffer input;
    input.addEvent (juce::MidiMessage::controllerEvent (1, 7, 90), 0);
    const auto output = PluginProbe::runBlock (host->plugin(), input, 256);
    EXPECT_EQ (output.getNumEvents(), 1);
}

} // namespace

} // namespace hosted_large_preset_real_window_tests

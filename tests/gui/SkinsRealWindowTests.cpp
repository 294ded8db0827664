// The skins with the texts and icons that sit on them, in a real window (under
// Xvfb in the test command), in both GUI sizes: pads with the gold and the
// hollow star, a disabled trigger note, the edited pad and the capture target;
// the playhead's hint and its recording notice; the FILTER tab with channels
// switched off; the settings dialog with switches on and off and a disabled
// value row. The pictures are for a person to look at (tests/screenshots/);
// SkinContrastTests measures the same pairs from the images.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "CorpusPadPlayback.h"

namespace skins_real_window_tests
{

using namespace gui_support;
using namespace control_test;

namespace
{

class SkinsRealWindow : public ::testing::TestWithParam<int>, protected EditorFixture
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";

        prepare (48000.0, 512);
    }

    void TearDown() override
    {
        processor.grabMidi.armed = false;
        processor.setPlayHead (nullptr);
    }

    lm::MultiMidiSamplerSource& combined() { return combinedOf (processor); }

    // The grid and the playhead repaint on their own only after an engine
    // change or a move of the playhead: the whole window is repainted here.
    juce::Image shoot (juce::Rectangle<int> onScreen, const juce::String& name)
    {
        block();
        processor.midiProcessor->sendChangeMessage();
        pumpPosted();
        editor->repaint();
        pumpUntilShown (*editor);
        const auto image = grabScreen (onScreen);
        EXPECT_TRUE (image.isValid());
        std::cout << "screenshot: " << saveScreenshot (image, name + "-" + juce::String (GetParam())).getFullPathName() << "\n";
        return image;
    }

    // A host that plays; without one the processor counts the host as stopped.
    corpus_pad::HostTransport playingHost;
};

TEST_P (SkinsRealWindow, showTheTextsAndIconsOnTheirSkins)
{
    setWindowSettings (processor, GetParam(), true);
    auto& editor = openEditor();
    const auto onScreen = showOnScreen (editor);

    if (onScreen.isEmpty())
        GTEST_SKIP() << "the window is not on the screen";

    // Pads: 1 and 6 starred, 3's slot disabled, 5 edited, 10 the capture target.
    for (int pad : { 1, 6 })
        padOf (processor, pad).padFavEnabled->setValueNotifyingHost (1.0f);

    combined().mapping.getSlot (3)->enabled = false;
    combined().mapping.getSlot (12)->enabled = false;
    processor.midiProcessor->setState (5);
    processor.capturePad = 10;
    processor.grabMidi.armed = true;
    shoot (onScreen, "skins-pads-and-hint");

    processor.setPlayHead (&playingHost);
    processor.grabMidi.captureInput = true;
    shoot (onScreen, "skins-recording");
    processor.setPlayHead (nullptr);
    processor.grabMidi.armed = false;

    // The FILTER tab with half the channels off.
    auto& panel = *editor.mainPanel->cellPropertyPanel;
    clickNow (*panel.tabs->getTabbedButtonBar().getTabButton (panel.tabs->getTabNames().indexOf ("FILTER")));

    for (int channel = 0; channel < 16; channel += 2)
        setOn (padOf (processor, 5).channelFilters.parameters[channel], false);

    shoot (onScreen, "skins-filter");

    // The settings: the custom tempo off (its BPM row disabled), the sum on.
    setOn (combined().useCustomBaseTempo, false);
    setOn (combined().useChannelSum, true);
    editor.settingsButton->triggerClick();
    const auto settings = shoot (onScreen, "skins-settings");

    // A switched-off switch shows its light box on the screen, under its dark "OFF".
    const auto off = editor.settings->rows.customTempoButton->getScreenBounds() - onScreen.getPosition();
    EXPECT_GT (settings.getPixelAt (off.getX() + 5, off.getY() + 5).getPerceivedBrightness(), 0.6f);
    editor.settings->setVisible (false);

    editor.removeFromDesktop();
}

INSTANTIATE_TEST_SUITE_P (BothGuiSizes, SkinsRealWindow, ::testing::Values (676, 543),
                          [] (const auto& info) { return info.param == 676 ? std::string ("large") : std::string ("small"); });

} // namespace

} // namespace skins_real_window_tests

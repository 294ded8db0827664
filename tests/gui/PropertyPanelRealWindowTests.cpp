// The SLICE and FILTER tabs in the real plug-in window (under Xvfb), in the
// large and the small GUI, with a pad holding three named tracks, one track
// and one channel switched off. The run leaves the pictures in
// tests/screenshots/ for a person to look at; what is checked here is that
// the screen shows what the editor paints and the marks each tab must have.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "PadSourceTestSupport.h"

namespace property_panel_real_window_tests
{

using namespace gui_support;
using namespace control_test;

namespace
{

// One run of the suite: the height handed to setWindowSettings and the name that ends the test
// name and every screenshot file name.
struct SizeCase
{
    int height;
    const char* name;
};

class PropertyPanelRealWindow : public ::testing::TestWithParam<SizeCase>, protected EditorFixture
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";
    }

    // Loads a three-track file into pad 0 and makes pad 0 the edited pad. It then switches off the
    // second track and the second channel, and sets the slice tempo and transpose away from their
    // defaults, so both tabs have something specific to show.
    void preparePad()
    {
        juce::MidiFile file;
        file.setTicksPerQuarterNote (pad_test::fileTicks);
        // Each name goes in as a text meta event of type 3, so the track list can show three named
        // rows.
        const char* names[] = { "Drums", "Bass line", "Electric piano" };

        for (int i = 0; i < 3; ++i)
        {
            juce::MidiMessageSequence track;
            track.addEvent (juce::MidiMessage::textMetaEvent (3, names[i]));

            for (int beat = 0; beat < 8; ++beat)
            {
                // Track i plays on channel i + 1, one half-beat note per beat, with pitch 48 + 7i
                // + beat % 3. For example, the bass line (i = 1) at beat 4 plays pitch 48 + 7 + 1
                // = 56 on channel 2.
                track.addEvent (pad_test::stamped (juce::MidiMessage::noteOn (1 + i, 48 + 7 * i + beat % 3, (juce::uint8) 100), beat));
                track.addEvent (pad_test::stamped (juce::MidiMessage::noteOff (1 + i, 48 + 7 * i + beat % 3), beat + 0.5));
            }

            // Links each note-on with its note-off before the track is written.
            track.updateMatchedPairs();
            file.addTrack (track);
        }

        const auto written = pad_test::writeMidi (testing_support::freshFolder ("panel-shots").getChildFile ("three tracks.mid"), file);
        auto& combined = combinedOf (processor);
        combined.padBank.applyMidiPath (0, written.getFullPathName(), nullptr);
        // State 0 edits pad 0; the combined test below uses -1 instead.
        processor.midiProcessor->setState (0);

        auto& pad = padOf (processor, 0);
        // Parameter 1 is the second track and the second channel; channel 2 must later show as off
        // in the FILTER tab.
        setOn (pad.trackFilters.parameters[1], false);
        setOn (pad.channelFilters.parameters[1], false);
        // The SLICE check expects these values to read "1.5" and "-12".
        pad.singleSliceTempo->setValue (1.5f);
        pad.singleTransposeSemitones->setValue (-12.0f);
    }

    // Shows a tab, then reads the window and the property panel back.
    juce::Image shoot (MorvixAudioProcessorEditor& editor, juce::Rectangle<int> onScreen, const juce::String& tab,
                       const juce::String& name)
    {
        auto& panel = *editor.mainPanel->cellPropertyPanel;
        // The tab is looked up by its name because the strip's tabs differ between modes.
        const auto index = panel.tabs->getTabNames().indexOf (tab);
        EXPECT_GE (index, 0);
        clickNow (*panel.tabs->getTabbedButtonBar().getTabButton (index));

        // The panels have followed the edited pad (their polls, the slowest
        // every 100 ms, have looked), and the screen shows them.
        pumpTimerTicks (100);
        pumpUntilShown (editor);

        // The whole window is grabbed and saved as "editor-<name>" before the panel is cut out of
        // it.
        const auto window = grabScreen (onScreen);
        saveScreenshot (window, "editor-" + name);

        // The panel's bounds are taken in editor coordinates and clipped to the editor. The crop
        // therefore starts at the panel's origin, and panel-local positions index straight into
        // the returned image.
        const auto panelArea = editor.getLocalArea (&panel, panel.getLocalBounds()).getIntersection (editor.getLocalBounds());
        const auto cropped = window.getClippedImage (panelArea);
        const auto file = saveScreenshot (cropped, name);
        std::cout << "screenshot: " << file.getFullPathName() << "\n";

        // The offscreen painting is cut to the same area so that the two crops line up pixel for
        // pixel.
        const auto painted = render (editor).getClippedImage (panelArea);
        EXPECT_TRUE (looksAlike (cropped, painted)) << "the window on screen differs from what the panel paints";
        return cropped;
    }

    // Samples every second pixel in each direction, ignores alpha, and allows a per-channel
    // tolerance of 8. The images count as alike when fewer than one sample in 50 differs. A
    // 200x100 crop gives 5000 samples, so up to 99 of them may differ.
    static bool looksAlike (const juce::Image& a, const juce::Image& b)
    {
        int differing = 0, total = 0;

        for (int y = 0; y < a.getHeight(); y += 2)
            for (int x = 0; x < a.getWidth(); x += 2, ++total)
                if (! sameColour (a.getPixelAt (x, y).withAlpha (1.0f), b.getPixelAt (x, y).withAlpha (1.0f), 8))
                    ++differing;

        return differing < total / 50;
    }

    // Pixels of the toggle skin's gold (an on channel) within an area.
    static int goldPixels (const juce::Image& image, juce::Rectangle<int> area)
    {
        int found = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                // A pixel counts when red is above 120, red exceeds blue by more than 50, and
                // green exceeds blue by more than 20. (200, 160, 40) counts; (200, 100, 90) does
                // not, because its green is only 10 above its blue.
                found += (p.getRed() > 120 && p.getRed() > p.getBlue() + 50 && p.getGreen() > p.getBlue() + 20) ? 1 : 0;
            }

        return found;
    }
};

TEST_P (PropertyPanelRealWindow, showsTheSliceAndFilterTabsOfTheEditedPad)
{
    const auto c = GetParam();
    // The true opens the window with the browser shown.
    setWindowSettings (processor, c.height, true);
    preparePad();
    auto& editor = openEditor();

    // The window is later shown at (20, 20); a screen that cannot hold it there skips the test
    // instead of failing it.
    if (! screenArea().contains (juce::Rectangle<int> (20, 20, editor.getWidth(), editor.getHeight())))
        GTEST_SKIP() << "the screen is too small for a " << c.name << " window";

    const auto onScreen = showOnScreen (editor);
    // A narrower window would shift the crop, and the comparison with the painted image would then
    // be misaligned.
    ASSERT_EQ (onScreen.getWidth(), editor.getWidth());

    auto& panel = *editor.mainPanel->cellPropertyPanel;
    auto& slice = *panel.slicePanel;
    shoot (editor, onScreen, "SLICE", juce::String ("slice-tab-") + c.name);
    EXPECT_EQ (slice.tempoBox->valueLabel.getText(), "1.5");
    EXPECT_EQ (slice.transposeBox->valueLabel.getText(), "-12");
    EXPECT_TRUE (slice.toPadsButton.isShowing());

    const auto filter = shoot (editor, onScreen, "FILTER", juce::String ("filter-tab-") + c.name);
    auto& channels = *panel.filterPanel->channelFilter->channelGroup;
    // In panel coordinates, which are also the cropped image's coordinates.
    const auto channelArea = panel.getLocalArea (&channels, channels.getLocalBounds());
    // The first toggle's size is used as the cell. Channel 2's cell is taken as the next cell to
    // the right.
    const auto cell = channels.buttons[0]->getBounds();

    // On: more gold pixels than one cell width. Off: fewer than half of one. With a 40-pixel cell,
    // channel 1 needs more than 40 and channel 2 fewer than 20.
    EXPECT_GT (goldPixels (filter, channelArea.withSize (cell.getWidth(), cell.getHeight())), cell.getWidth())
        << "channel 1 shows on";
    EXPECT_LT (goldPixels (filter, channelArea.withTrimmedLeft (cell.getWidth()).withSize (cell.getWidth(), cell.getHeight())),
               cell.getWidth() / 2) << "channel 2 shows off";
    // The switched-off track still has its row, so the list shows all three tracks.
    EXPECT_EQ (panel.filterPanel->trackFilter->trackList->getModel()->getNumRows(), 3);

    editor.removeFromDesktop();
}

TEST_P (PropertyPanelRealWindow, showsTheSliceTabOfTheCombinedSource)
{
    const auto c = GetParam();
    setWindowSettings (processor, c.height, true);
    // A negative state selects the combined source; its SLICE tab shows the tempo box but no size
    // box and no button to pads.
    processor.midiProcessor->setState (-1);
    auto& editor = openEditor();

    if (! screenArea().contains (juce::Rectangle<int> (20, 20, editor.getWidth(), editor.getHeight())))
        GTEST_SKIP() << "the screen is too small for a " << c.name << " window";

    const auto onScreen = showOnScreen (editor);
    shoot (editor, onScreen, "SLICE", juce::String ("slice-tab-combined-") + c.name);

    auto& slice = *editor.mainPanel->cellPropertyPanel->slicePanel;
    EXPECT_TRUE (slice.tempoBox->isShowing());
    EXPECT_FALSE (slice.sizeBox->isShowing());
    EXPECT_FALSE (slice.toPadsButton.isShowing());

    editor.removeFromDesktop();
}

// The name lambda makes the test names end in "large" and "small".
INSTANTIATE_TEST_SUITE_P (PropertyPanel, PropertyPanelRealWindow, ::testing::Values (
    SizeCase { 676, "large" },
    SizeCase { 543, "small" }),
    [] (const auto& info) { return std::string (info.param.name); });

} // namespace

} // namespace property_panel_real_window_tests

// Pop-ups and the views under the grid in the real window (under Xvfb, which
// has no compositor), clicked with the X server's own pointer through XTest:
// an info button's call-out shows what lies under its clear corners, the
// preset list's menu with a long name stays inside the window, and a click on
// the piano roll is no press of the grid. The pictures are left in
// tests/screenshots/ to be looked at.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "PadSourceTestSupport.h"
#include "XPointer.h"

namespace popups_real_window_tests
{

using namespace gui_support;

namespace
{

struct SizeCase
{
    int height;
    bool browser;
    const char* name;
};

class PopupsRealWindow : public ::testing::TestWithParam<SizeCase>, protected EditorFixture
{
protected:
    void SetUp() override
    {
        if (! hasDisplay() || ! pointer.isAvailable())
            GTEST_SKIP() << "no X display with XTest";

        lm::ProductFolders::setVolumeParents ({});
        folder = testing_support::freshFolder ("popups-window-" + pad_test::currentTestName());
        processor.presetManager->folder = folder.getChildFile ("Presets");
        prepare (48000.0, 512);

        setWindowSettings (processor, GetParam().height, GetParam().browser);
        auto& e = openEditor();

        if (! screenArea().contains (juce::Rectangle<int> (20, 20, e.getWidth(), e.getHeight())))
            GTEST_SKIP() << "the screen is too small for this window";

        window = showOnScreen (e);
        ASSERT_FALSE (window.isEmpty());
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pointer.park();

        if (editor != nullptr)
            editor->removeFromDesktop();

        closeEditor();
        lm::ProductFolders::useDefaultVolumeParents();
    }

    juce::Point<int> centreOnScreen (juce::Component& c)
    {
        return c.localPointToGlobal (c.getLocalBounds().getCentre());
    }

    juce::Image shoot (const juce::String& what)
    {
        const auto picture = grabScreen (window);
        EXPECT_TRUE (picture.isValid()) << what;
        const auto file = saveScreenshot (picture, "popups-" + what + "-" + GetParam().name);
        std::cout << "screenshot: " << file.getFullPathName() << "\n";
        return picture;
    }

    // The first component of a type that is showing, inside the editor or in
    // a desktop window of its own.
    template <typename Type>
    Type* findShowing (std::function<bool (Type&)> test = nullptr)
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = desktop.getNumComponents(); --i >= 0;)
        {
            auto* top = desktop.getComponent (i);

            if (auto* typed = dynamic_cast<Type*> (top); typed != nullptr && (test == nullptr || test (*typed)))
                return typed;

            if (top != nullptr)
                if (auto* found = findChild<Type> (*top, [&] (Type& c) { return c.isShowing() && (test == nullptr || test (c)); }))
                    return found;
        }

        return nullptr;
    }

    lm::GridKeyboardComponent& grid() { return *editor->mainPanel->cellGridPanel->grid; }
    lm::MidiProcessor& engine() { return *processor.midiProcessor; }
    lm::MultiMidiSamplerSource& source() { return *engine().combinedSource; }

    XPointer pointer;
    juce::File folder;
    juce::Rectangle<int> window;
};

TEST_P (PopupsRealWindow, anInfoCallOutShowsTheWindowUnderItsCornersNotBlack)
{
    editor->settingsButton->triggerClick();
    ASSERT_TRUE (pumpPosted());
    ASSERT_TRUE (pumpUntilShown (*editor));
    auto& button = editor->settings->rows.channelSumRow->infoButton;
    ASSERT_TRUE (button.isShowing());

    const auto before = grabScreen (window);
    ASSERT_TRUE (before.isValid());

    pointer.click (centreOnScreen (button));
    juce::CallOutBox* box = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { return (box = findShowing<juce::CallOutBox>()) != nullptr; }));
    ASSERT_TRUE (pumpUntilShown (*box)) << "the call-out never reached the screen";
    const auto after = shoot ("info-call-out");

    // Each corner of the box lies outside its bubble: there the window
    // shows what was there before the box opened.
    const auto area = box->getScreenBounds().translated (-window.getX(), -window.getY());
    ASSERT_TRUE (juce::Rectangle<int> (window.getWidth(), window.getHeight()).contains (area));

    for (auto corner : { area.getTopLeft(), area.getTopRight() - juce::Point<int> (1, 0),
                         area.getBottomLeft() - juce::Point<int> (0, 1), area.getBottomRight() - juce::Point<int> (1, 1) })
    {
        const auto seen = after.getPixelAt (corner.x, corner.y);
        EXPECT_TRUE (sameColour (seen, before.getPixelAt (corner.x, corner.y), 6))
            << "corner " << corner.toString() << " shows " << seen.toDisplayString (true)
            << " over " << before.getPixelAt (corner.x, corner.y).toDisplayString (true);
    }

    // The explanation itself is drawn.
    int textPixels = 0;
    const auto content = findChild<lm::InfoButton::InfoWindow> (*box)->getScreenBounds().translated (-window.getX(), -window.getY());

    for (int y = content.getY(); y < content.getBottom(); ++y)
        for (int x = content.getX(); x < content.getRight(); ++x)
            textPixels += after.getPixelAt (x, y).getBrightness() > 0.35f ? 1 : 0;

    EXPECT_GT (textPixels, 20);
    box->dismiss();
}

TEST_P (PopupsRealWindow, thePresetListsMenuWithALongNameStaysInsideTheWindow)
{
    // As long as a preset's file name can be (128 characters): about 1000
    // pixels in the list's font, more than the narrowest window.
    const auto longName = juce::String ("EVENING SESSION WITH THE WHOLE BAND - TAKE 7 - ")
                        + juce::String::repeatedString ("AND A LONG TAIL ", 4) + "END";
    ASSERT_TRUE (processor.presetManager->saveAsPreset ("Ambient Keys"));
    ASSERT_TRUE (processor.presetManager->saveAsPreset (longName));
    auto& bar = *editor->presetPanel;
    bar.refreshPresetComboBox();
    ASSERT_EQ (bar.presetComboBox.getNumItems(), 2);
    ASSERT_EQ (bar.presetComboBox.getItemText (1), longName);

    pointer.click (centreOnScreen (bar.presetComboBox));
    juce::Component* menu = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { return (menu = findShowing<juce::Component> ([] (juce::Component& c) { return c.getName() == "menu"; })) != nullptr; }));
    pumpUntilShown (*editor);
    shoot ("preset-list-long-name");

    const auto menuOnScreen = menu->getScreenBounds();
    EXPECT_TRUE (window.contains (menuOnScreen)) << menuOnScreen.toString() << " in " << window.toString();
    EXPECT_TRUE (editor->isParentOf (menu));
    EXPECT_TRUE (menuOnScreen.getY() >= bar.presetComboBox.getScreenBounds().getBottom()
                 || menuOnScreen.getBottom() <= bar.presetComboBox.getScreenBounds().getY())
        << "the list opens beside its box, not over it";
}

TEST_P (PopupsRealWindow, aClickOnThePianoRollNeitherFlushesThePlayersNorDropsTheCopiedPad)
{
    const auto file = pad_test::fileOf (4.0, { { 60, 0.0, 1.0 }, { 64, 2.0, 3.0 } });
    juce::StringArray files;

    for (auto name : { "one.mid", "two.mid" })
        files.add (pad_test::writeMidi (folder.getChildFile (name), file).getFullPathName());

    auto& g = grid();
    g.loadSamplesIntoCells (files, 3);
    engine().setState (-1);
    engine().reloadGlobalAsYouWere();
    settle();
    ASSERT_EQ (g.numRows, 3);
    ASSERT_TRUE (g.pianoRollView->isShowing());

    g.handlePadMenuResult (lm::GridKeyboardComponent::copyItem, 3);
    ASSERT_EQ (source().gridSourcePad, 3);

    // The host holds pad 4's note.
    block ({ juce::MidiMessage::noteOn (1, 4, (juce::uint8) 100) });
    ASSERT_TRUE (engine().combinedSampler->getTransportView().playing);

    // The click has been read, and what it posted has run.
    pointer.click (centreOnScreen (*g.pianoRollView));
    ASSERT_TRUE (pumpPosted());
    shoot ("roll-clicked");

    EXPECT_FALSE (engine().padSampler->flush.load());
    EXPECT_FALSE (engine().combinedSampler->flush.load());
    EXPECT_EQ (source().gridSourcePad, 3) << "the copied pad is kept";

    for (int i = 0; i < 3; ++i)
        for (const auto m : block())
            EXPECT_FALSE (m.getMessage().isNoteOff()) << "block " << i;

    EXPECT_TRUE (engine().combinedSampler->getTransportView().playing) << "the held slice plays on";
}

INSTANTIATE_TEST_SUITE_P (Sizes, PopupsRealWindow, ::testing::Values (
    SizeCase { 676, true, "large" },
    SizeCase { 543, true, "small" },
    SizeCase { 543, false, "smallWithoutBrowser" }),
    [] (const auto& info) { return std::string (info.param.name); });

} // namespace

} // namespace popups_real_window_tests

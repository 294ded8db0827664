// The pad grid in a real X window (under Xvfb in the test command): pictures
// of a three-row page with the piano roll while a note plays and of a five-row
// page, clicks of the X server's own pointer (through the XTest extension, as
// xdotool clicks) on a pad's body and on its edit icon, and a rename typed on
// the X keyboard into the pad's cell.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "PadSourceTestSupport.h"
#include "XPointer.h"

#include <X11/keysym.h>

namespace pad_grid_real_window_tests
{

using namespace gui_support;

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

class PadGridRealWindow : public ::testing::Test, protected EditorFixture
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";

        lm::ProductFolders::setVolumeParents ({});
        folder = testing_support::freshFolder ("grid-window-" + pad_test::currentTestName());
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    void TearDown() override
    {
        if (editor != nullptr)
            editor->removeFromDesktop();

        closeEditor();
        lm::ProductFolders::useDefaultVolumeParents();
    }

    lm::MidiProcessor& engine() { return *processor.midiProcessor; }
    lm::MultiMidiSamplerSource& source() { return *engine().combinedSource; }
    lm::GridKeyboardComponent& grid() { return *editor->mainPanel->cellGridPanel->grid; }

    // The window on the screen, as a host shows it; its bounds on the screen.
    juce::Rectangle<int> show (bool large)
    {
        setWindowSettings (processor, large ? 676 : 543, {});
        auto& e = openEditor();

        if (! screenArea().contains (juce::Rectangle<int> (20, 20, e.getWidth(), e.getHeight())))
            return {};

        return showOnScreen (e);
    }

    // Pads with a few notes each, so that the roll has something to show.
    void loadPads (int count)
    {
        juce::StringArray files;

        for (int i = 0; i < count; ++i)
        {
            const auto base = 48 + 3 * i;
            const auto file = pad_test::fileOf (4.0, { { base, 0.0, 0.5 }, { base + 7, 0.5, 1.0 }, { base + 12, 1.0, 2.5 },
                                                       { base + 4, 2.0, 2.25 }, { base + 16, 2.5, 3.0 }, { base + 9, 3.0, 4.0 } });
            files.add (pad_test::writeMidi (folder.getChildFile ("Groove " + juce::String (i + 1) + ".mid"), file).getFullPathName());
        }

        grid().loadSamplesIntoCells (files, 0);
    }

    // The small window on the screen, pads loaded, in combined mode.
    juce::Rectangle<int> showInCombinedMode (int pads)
    {
        const auto window = show (false);
        loadPads (pads);
        engine().setState (-1);
        engine().reloadGlobalAsYouWere();
        return window;
    }

    // Blocks in about real time while the message loop runs: the views follow.
    void play (int milliseconds, const std::vector<juce::MidiMessage>& first = {})
    {
        juce::AudioBuffer<float> audio (2, blockSize);

        for (int elapsed = 0; elapsed < milliseconds; elapsed += 10)
        {
            juce::MidiBuffer midi;

            if (elapsed == 0)
                for (const auto& m : first)
                    midi.addEvent (m, 0);

            audio.clear();
            processor.processBlock (audio, midi);
            pump (10);
        }
    }

    juce::Point<int> onScreen (juce::Point<float> inGrid)
    {
        return grid().localPointToGlobal (inGrid).roundToInt();
    }

    // The pad image's pixel where the picture shows a pad's plain background.
    bool showsRole (const juce::Image& picture, juce::Rectangle<int> window, int pad, lm::SkinRole role)
    {
        const auto cell = grid().getCellArea (pad).toNearestInt();
        const auto at = onScreen (cell.getPosition().toFloat() + juce::Point<float> (60, 54)) - window.getPosition();
        return sameColour (picture.getPixelAt (at.x, at.y), lm::SkinImages::get (role, true).getPixelAt (60, 54), 6);
    }

    // The item of an open menu (a window of its own or inside the editor) that
    // shows the text, or none.
    static juce::Component* findMenuItem (juce::Component& root, const juce::String& text)
    {
        if (auto* handler = root.getAccessibilityHandler())
            if (handler->getRole() == juce::AccessibilityRole::menuItem && handler->getTitle() == text && root.isShowing())
                return &root;

        for (auto* child : root.getChildren())
            if (auto* found = findMenuItem (*child, text))
                return found;

        return nullptr;
    }

    static juce::Component* findMenuItem (const juce::String& text)
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* found = findMenuItem (*desktop.getComponent (i), text))
                return found;

        return nullptr;
    }

    // Right-clicks the pad and chooses "Rename" from its menu, as a user does.
    bool renameByMenu (XPointer& pointer, int pad)
    {
        pointer.rightClick (onScreen (grid().getCellArea (pad).getCentre()));
        juce::Component* item = nullptr;

        if (! pumpUntil ([&] { return (item = findMenuItem ("Rename")) != nullptr; }))
            return false;

        // A menu ignores a release in its first quarter second, as the end of
        // the click that opened it: the time is the condition here.
        pump (400);
        pointer.click (item->getScreenBounds().getCentre());
        return pumpUntil ([&] { return grid().renameLabel.isBeingEdited(); });
    }

    juce::File folder;
};

TEST_F (PadGridRealWindow, aThreeRowPageWithThePianoRollOfAPlayingPadAndAFiveRowPage)
{
    const auto window = show (true);

    if (window.isEmpty())
        GTEST_SKIP() << "the screen is too small for the large window";

    loadPads (12);
    engine().setState (-1);
    engine().reloadGlobalAsYouWere();

    // A first block serves the flush that the selection asked for.
    play (30);
    play (700, { juce::MidiMessage::noteOn (1, 2, (juce::uint8) 100) });

    // The roll has taken its copies of the playing slice, and the screen
    // shows what the views now draw.
    ASSERT_TRUE (pumpUntil ([&] { return grid().pianoRollView->copyCount >= grid().pianoRollView->copyBurstLength; }));
    ASSERT_TRUE (pumpUntilShown (*editor)) << "the playing pad never reached the screen";
    auto picture = grabScreen (window);
    ASSERT_TRUE (picture.isValid());
    std::cout << "screenshot: " << saveScreenshot (picture, "grid-3-rows-playing").getFullPathName() << "\n";

    EXPECT_TRUE (engine().combinedSampler->getTransportView().playing);
    EXPECT_TRUE (showsRole (picture, window, 2, lm::SkinRole::playingPad)) << "the playing pad is blue";
    EXPECT_TRUE (showsRole (picture, window, 3, lm::SkinRole::pad));

    // Notes in the roll.
    const auto rollOnScreen = grid().pianoRollView->getScreenBounds().translated (-window.getX(), -window.getY());
    int notePixels = 0;

    for (int y = rollOnScreen.getY() + 16; y < rollOnScreen.getBottom(); ++y)
        for (int x = rollOnScreen.getX(); x < rollOnScreen.getRight(); x += 2)
            notePixels += sameColour (picture.getPixelAt (x, y), juce::Colour (lm::MidiPlayerView::noteColour), 8) ? 1 : 0;

    EXPECT_GT (notePixels, 50) << "the playing slice's notes";

    play (30, { juce::MidiMessage::noteOff (1, 2) });

    // The five-row page, by a click of the show/hide arrow.
    XPointer pointer;
    ASSERT_TRUE (pointer.isAvailable());
    pointer.moveTo (onScreen (grid().showHideButton->getBounds().getCentre().toFloat()));
    pointer.button (true);
    pointer.button (false);
    ASSERT_TRUE (pumpUntil ([&] { return grid().numRows == 5; }));
    ASSERT_TRUE (pumpUntilShown (*editor)) << "the five rows never reached the screen";
    picture = grabScreen (window);
    std::cout << "screenshot: " << saveScreenshot (picture, "grid-5-rows").getFullPathName() << "\n";
    EXPECT_FALSE (grid().pianoRollView->isVisible());
    EXPECT_TRUE (showsRole (picture, window, 39, lm::SkinRole::pad)) << "the fifth row is drawn";
}

TEST_F (PadGridRealWindow, aClickOnAPadsBodyPreviewsItAndOnItsEditIconSelectsItThenReturnsToCombinedMode)
{
    const auto window = showInCombinedMode (8);
    ASSERT_FALSE (window.isEmpty());

    XPointer pointer;
    ASSERT_TRUE (pointer.isAvailable());
    auto& keyboard = engine().keyboardState;

    // The body: the pad plays while the button is down.
    pointer.moveTo (onScreen (grid().getCellArea (5).getCentre()));
    pointer.button (true);
    EXPECT_TRUE (pumpUntil ([&] { return keyboard.isNoteOn (1, 5); }));
    EXPECT_EQ (source().previewedPadIndex.load(), 5);
    saveScreenshot (grabScreen (window), "grid-pad-pressed");

    pointer.button (false);
    EXPECT_TRUE (pumpUntil ([&] { return ! keyboard.isNoteOn (1, 5); }));
    EXPECT_TRUE (source().isCombinedMode.load()) << "a preview selects nothing";
    EXPECT_EQ (source().previewedPadIndex.load(), source().stateIndex.load());

    // The edit icon: selects the pad for editing, silently.
    const auto cell = grid().getCellArea (5);
    const auto editIcon = cell.getPosition() + juce::Point<float> (cell.getWidth() - 11.0f, 10.0f);
    ASSERT_EQ (grid().zoneAt (5, editIcon), lm::GridKeyboardComponent::Zone::editIcon);

    for (auto expectEdited : { true, false })
    {
        pointer.moveTo (onScreen (editIcon));
        pointer.button (true);

        // The press has been read, and what it posted has run.
        ASSERT_TRUE (pumpPosted());
        EXPECT_FALSE (keyboard.isNoteOn (1, 5));
        pointer.button (false);
        EXPECT_TRUE (pumpUntil ([&] { return source().isCombinedMode.load() != expectEdited; }));
        ASSERT_TRUE (pumpPosted());

        EXPECT_EQ (! source().isCombinedMode.load(), expectEdited);
        EXPECT_EQ (source().stateIndex.load(), expectEdited ? 5 : -1);

        if (expectEdited)
            saveScreenshot (grabScreen (window), "grid-pad-edited");
    }
}

TEST_F (PadGridRealWindow, aRenameTypedOnTheKeyboardIntoThePadsCellNamesThePadAndEscapeKeepsItsLabel)
{
    const auto window = showInCombinedMode (8);
    ASSERT_FALSE (window.isEmpty());

    XPointer pointer;
    ASSERT_TRUE (pointer.isAvailable());
    auto& label = grid().renameLabel;

    // A click on a pad first: the framework would hand the keyboard to the
    // grid's first button, the show/hide arrow, whose Return toggled the rows.
    pointer.click (onScreen (grid().getCellArea (2).getCentre()));
    ASSERT_TRUE (pumpPosted());

    ASSERT_TRUE (renameByMenu (pointer, 3));
    EXPECT_TRUE (label.isVisible());
    EXPECT_EQ (label.getBounds(), grid().getRenameBounds (3));

    pointer.type ("Kick loop 2");
    pumpUntil ([&] { return label.getCurrentTextEditor() != nullptr && label.getCurrentTextEditor()->getText() == "Kick loop 2"; });
    pumpUntilShown (*editor);
    ASSERT_NE (label.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (label.getCurrentTextEditor()->getText(), "Kick loop 2") << "typing replaced the whole label";
    std::cout << "screenshot: " << saveScreenshot (grabScreen (window), "grid-rename-typing").getFullPathName() << "\n";

    pointer.key (XK_Return);
    EXPECT_TRUE (pumpUntil ([&] { return source().padBank.getPad (3)->getPadLabelName() == "Kick loop 2"; }));
    EXPECT_TRUE (pumpUntil ([&] { return ! label.isVisible(); }));
    EXPECT_EQ (grid().numRows, 3) << "Return pressed no arrow behind the editor";
    EXPECT_EQ (grid().getCellText (3), "Kick loop 2");

    // Escape: the label stays.
    ASSERT_TRUE (renameByMenu (pointer, 3));
    pointer.type ("Gone");
    pointer.key (XK_Escape);
    EXPECT_TRUE (pumpUntil ([&] { return ! label.isVisible(); }));
    EXPECT_EQ (source().padBank.getPad (3)->getPadLabelName(), "Kick loop 2");

    // A click elsewhere commits what was typed, to the pad that was chosen.
    ASSERT_TRUE (renameByMenu (pointer, 5));
    pointer.type ("Snare");
    pointer.click (onScreen (grid().getCellArea (6).getCentre()));
    EXPECT_TRUE (pumpUntil ([&] { return source().padBank.getPad (5)->getPadLabelName() == "Snare"; }));
    EXPECT_EQ (source().padBank.getPad (6)->getPadLabelName(), "Groove 7.mid");
    pointer.park();
}

} // namespace

} // namespace pad_grid_real_window_tests

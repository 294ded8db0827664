// The EXPORT tab: its two drag handles, the files the engine renders for them
// whenever the mouse enters or leaves one (the combined result, and one file
// per pad in pad order, numbered after the pad, holding that pad's slice),
// and what a drag out of the window hands to another application.
#include <gtest/gtest.h>

#include "PanelTestSupport.h"
#include "PeerMouse.h"

namespace arrange_panel_tests
{

using namespace gui_support;

namespace
{

juce::String testName()
{
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// The note numbers of a MIDI file's note-ons, in file order.
std::vector<int> noteOnsIn (const juce::File& file)
{
    std::vector<int> notes;
    juce::FileInputStream in (file);
    juce::MidiFile midi;

    if (! in.openedOk() || ! midi.readFrom (in))
        return notes;

    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (const auto* holder : *midi.getTrack (t))
            if (holder->message.isNoteOn())
                notes.push_back (holder->message.getNoteNumber());

    return notes;
}

class ExportTab : public ::testing::Test
{
protected:
    // `cache` is declared before `processor`, so members initialise in that order and the per-test
    // cache folder exists before the processor is built. Naming it after the test keeps each
    // test's rendered files apart.
    ExportTab() : cache (testName())
    {
        // Starts from no stored window settings, so the panel's bounds depend only on what a test
        // sets before `makePanel`.
        clearWindowSettings (processor);
        folder = testing_support::freshFolder ("export-tab-" + testName());
        // The rate and block size are set and the processor prepared before any panel can ask the
        // engine to render.
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        processor.midiProcessor->setState (-1);
    }

    // Each call replaces the previous panel, so a reference from an earlier call dangles after the
    // next one. The layout test relies on this, building one panel per window height.
    lm::ArrangePanel& makePanel()
    {
        panel = std::make_unique<lm::ArrangePanel> (processor);
        panel->setBounds (0, 0, 860, 250);
        return *panel;
    }

    // The list's order does not matter to the results: the separate handle lists its files in pad
    // order whatever order the pads were configured in.
    void configurePads (std::initializer_list<int> pads)
    {
        for (auto pad : pads)
            panel_test::configurePad (processor, folder, pad, 1.0f);
    }

    static juce::Array<juce::File> temporaryFiles() { return pad_test::ScopedCacheFolder::temporaryFiles(); }

    // Members are destroyed in reverse order, so `panel` goes before the `processor` it was built
    // from, and the cache folder goes last.
    pad_test::ScopedCacheFolder cache;
    MorvixAudioProcessor processor;
    juce::File folder;
    std::unique_ptr<lm::ArrangePanel> panel;
};

//==============================================================================
TEST_F (ExportTab, placesBothHandlesFromTheLabelSkinAndDrawsThemAlike)
{
    struct Case { int height; juce::Rectangle<int> combined, separate; };
    const Case cases[] = {
        { 676, { 50, 60, 128, 100 }, { 198, 60, 128, 100 } },
        { 543, { 34, 48, 102, 90 }, { 156, 48, 102, 90 } },
    };

    // The window settings are set before `makePanel`, because the handles take their bounds when
    // the panel is built.
    for (const auto& c : cases)
    {
        setWindowSettings (processor, c.height, true);
        auto& p = makePanel();

        EXPECT_EQ (p.combinedItem.getBounds(), c.combined) << c.height;
        EXPECT_EQ (p.separateItem.getBounds(), c.separate) << c.height;
    }

    // After the loop, `panel` is the one built for the last case (height 543); the text and colour
    // checks below use it.
    auto& p = *panel;
    EXPECT_EQ (p.combinedItem.text, "COMBINED SLICES");
    EXPECT_EQ (p.separateItem.text, "SEPARATE SLICES");

    for (auto* item : { &p.combinedItem, &p.separateItem })
    {
        EXPECT_EQ (item->iconColour, juce::Colour (0xcc89857e));
        EXPECT_EQ (item->textColour, juce::Colour (0xcc89857e));
        EXPECT_FALSE (item->shape.isEmpty());
        EXPECT_EQ (item->shape.toString(), lm::ArrangePanel::getDragIconShape().toString());
        EXPECT_TRUE (item->files.isEmpty()) << "nothing is rendered before the mouse reaches a handle";
    }
}

TEST_F (ExportTab, theSeparateHandleCarriesOneNumberedFilePerPadWithItsSliceInPadOrder)
{
    auto& p = makePanel();
    // The pads are configured out of order (7, 0, 3) to show that the output follows pad order.
    configurePads ({ 7, 0, 3 });

    // Rendering is triggered directly here, so no display or mouse is needed.
    p.setSeparateFiles();

    ASSERT_EQ (p.separateItem.files.size(), 3) << p.separateItem.files.joinIntoString ("\n");
    // Each file is numbered one above its pad: pad 0 gives "1 - pad0" and pad 7 gives "8 - pad7".
    // `startsWith` allows any text after that.
    const std::pair<int, const char*> expected[] = { { 0, "1 - pad0" }, { 3, "4 - pad3" }, { 7, "8 - pad7" } };

    for (int i = 0; i < 3; ++i)
    {
        const juce::File file (p.separateItem.files[i]);
        EXPECT_TRUE (file.getFileName().startsWith (expected[i].second)) << file.getFileName();
        EXPECT_EQ (file.getParentDirectory(), lm::ProductFolders::getTemporaryFolder());
        // A file holds only its own pad's slice, so its single note-on is that pad's first note.
        EXPECT_EQ (noteOnsIn (file), std::vector<int> { panel_test::firstNoteOf (expected[i].first) }) << file.getFileName();
    }

    // The combined result holds the three pads' slices, by trigger note.
    p.setCombinedFile();
    ASSERT_EQ (p.combinedItem.files.size(), 1);
    // `noteOnsIn` reads tracks in order and concatenates them, so this compares the pads' notes in
    // trigger-note order.
    EXPECT_EQ (noteOnsIn (juce::File (p.combinedItem.files[0])),
               (std::vector<int> { panel_test::firstNoteOf (0), panel_test::firstNoteOf (3), panel_test::firstNoteOf (7) }));
}

// No pad is configured, so there is nothing to render and `hasValidFile` reports false.
TEST_F (ExportTab, withNothingToRenderBothHandlesCarryNoFile)
{
    auto& p = makePanel();
    p.setSeparateFiles();
    p.setCombinedFile();

    EXPECT_TRUE (p.separateItem.files.isEmpty());
    EXPECT_TRUE (p.combinedItem.files.isEmpty());
    EXPECT_FALSE (p.combinedItem.hasValidFile());
}

TEST_F (ExportTab, aDragOutHandsOverTheCombinedFileOrEveryPadsFileAndNeverMovesThem)
{
    auto& p = makePanel();
    configurePads ({ 1, 2 });
    p.setSeparateFiles();
    p.setCombinedFile();
    // A second path is appended to show that only the combined handle's first file is handed out.
    p.combinedItem.files.add ("/not/handed/out.mid");

    juce::Array<juce::StringArray> offered;
    // The hook is saved and restored at the end. The replacement records each list it is offered
    // and reports success, so no real desktop drag starts.
    const auto previous = lm::DesktopHooks::dragFilesOut;
    lm::DesktopHooks::dragFilesOut = [&] (const juce::StringArray& files, bool) { offered.add (files); return true; };

    // A component that is neither handle gets an empty list, yet
    // `shouldDropFilesWhenDraggedExternally` still returns true for it.
    juce::Component stranger;
    struct Case { juce::Component* source; juce::StringArray files; };
    const Case cases[] = {
        { &p.combinedItem, juce::StringArray (p.combinedItem.files[0]) },
        { &p.separateItem, p.separateItem.files },
        { &stranger, {} },
    };

    for (const auto& c : cases)
    {
        juce::StringArray files;
        bool canMove = false;
        const juce::DragAndDropTarget::SourceDetails details (juce::var(), c.source, {});

        EXPECT_TRUE (p.shouldDropFilesWhenDraggedExternally (details, files, canMove));
        EXPECT_EQ (files, c.files);
        EXPECT_FALSE (canMove);
    }

    lm::DesktopHooks::dragFilesOut = previous;
    EXPECT_EQ (offered.size(), 2) << "an empty list is not offered to anybody";
    // The handed-out files stay in the handle's list afterwards; the drag does not clear them.
    EXPECT_EQ (p.separateItem.files.size(), 2);
}

//==============================================================================
// Through a window's peer, as the mouse moves: needs a display.
class ExportTabMouse : public ExportTab
{
protected:
    // The base fixture's constructor has already run by the time this skips.
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "mouse events need a window on an X display";
    }

    PeerMouse mouse;
};

TEST_F (ExportTabMouse, eachEntryAndEachExitOfAHandleRendersNewFiles)
{
    auto& p = makePanel();
    configurePads ({ 4, 9 });
    DesktopWindow window (p);
    // Counts are taken relative to this baseline. Expected steps: +1 on entering the combined
    // handle, +1 on leaving it, and +2 on entering the separate handle with two pads.
    const auto before = temporaryFiles().size();

    mouse.move (p, { 5, 5 });
    EXPECT_EQ (temporaryFiles().size(), before) << "the panel around the handles renders nothing";

    mouse.move (p.combinedItem, { 60, 20 });
    ASSERT_EQ (temporaryFiles().size(), before + 1);
    const auto onEntry = p.combinedItem.files;
    ASSERT_EQ (onEntry.size(), 1);
    EXPECT_TRUE (juce::File (onEntry[0]).existsAsFile());

    mouse.move (p.combinedItem, { 62, 22 });
    EXPECT_EQ (temporaryFiles().size(), before + 1) << "moving within the handle renders nothing";

    mouse.move (p, { 5, 5 });
    EXPECT_EQ (temporaryFiles().size(), before + 2);
    EXPECT_NE (p.combinedItem.files, onEntry) << "leaving renders the file the handle carries anew";

    mouse.move (p.separateItem, { 60, 20 });
    EXPECT_EQ (temporaryFiles().size(), before + 4) << "one file per pad that holds notes";
    EXPECT_EQ (p.separateItem.files.size(), 2);

    // A drag from the handle carries its first file.
    mouse.drag (p.separateItem, { 60, 20 }, { 60, 60 });
    EXPECT_TRUE (p.isDragAndDropActive());
    EXPECT_EQ (p.getCurrentDragDescription().toString(), p.separateItem.files[0]);
    mouse.release (p.separateItem, { 60, 60 });
    // Lets messages posted by the drag and release run before the fixture tears down.
    pumpPosted();
}

} // namespace

} // namespace arrange_panel_tests

// The pad grid against the real processor: its pages and layout in both GUI
// sizes and both row counts, the texts and drawing of a pad, the mouse, the
// pad menu's and the note-map menu's actions, and the drops. Every action that
// changes what a player plays is followed by what the engine then plays for
// the bound note.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "OversizedMidiFiles.h"
#include "PadSourceTestSupport.h"
#include "PeerMouse.h"

#include <climits>
#include <set>

namespace pad_grid_tests
{

using namespace gui_support;

namespace
{

using Bounds = juce::Rectangle<int>;
using lm::GridKeyboardComponent;

// The fixture's constructor prepares the processor with these, so every block a test runs is 512
// samples at 48 kHz.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// A four-beat file whose first note (at beat 0) has the given pitch: the pad's
// first slice starts with it, so the engine plays that pitch at once.
juce::MidiFile padFile (int pitch)
{
    // Both notes share the pitch, the second two beats after the first, so a pad loaded from this
    // file yields one pitch and playedFor returns a set of one.
    return pad_test::fileOf (4.0, { { pitch, 0.0, 0.5 }, { pitch, 2.0, 2.5 } });
}

// Replaces the grid's desktop hooks for a test: the pointer's position, and
// the drag to other applications, which only records what it was given.
class DesktopHooks
{
public:
    // Keeps the hooks found at construction before replacing them, so the destructor puts back
    // whatever was installed, not a default.
    DesktopHooks()
        : previousPosition (GridKeyboardComponent::desktopMousePosition),
          previousDrag (GridKeyboardComponent::externalFileDrag)
    {
        // The lambda captures this: the grid reads screenPosition, which press, release and
        // pointerAt set, instead of the real pointer.
        GridKeyboardComponent::desktopMousePosition = [this] { return screenPosition; };
        // Each drag-out call is recorded and reported as successful, so no drag reaches the window
        // system; draggedOut gets one entry per call.
        GridKeyboardComponent::externalFileDrag = [this] (const juce::StringArray& files, bool canMove)
        {
            draggedOut.add (files);
            canMoveDraggedFiles = canMove;
            return true;
        };
    }

    // As a PadGrid member this runs after ~PadGrid's body has closed the editor, so the grid is
    // gone before the hooks, whose lambdas point at this object, are put back.
    ~DesktopHooks()
    {
        GridKeyboardComponent::desktopMousePosition = previousPosition;
        GridKeyboardComponent::externalFileDrag = previousDrag;
    }

    // A screen point, set from grid-local points through localPointToGlobal; it stays at the
    // origin until a test sets it.
    juce::Point<float> screenPosition;
    // One StringArray per drag-out call, in call order, so its size counts the drags.
    juce::Array<juce::StringArray> draggedOut;
    bool canMoveDraggedFiles = false;

private:
    // Restored exactly as found in the destructor, whatever they held.
    std::function<juce::Point<float>()> previousPosition;
    std::function<bool (const juce::StringArray&, bool)> previousDrag;
};

// Records what reaches the engine's keyboard state.
struct KeyboardRecorder : public juce::MidiKeyboardState::Listener
{
    // One record per listener callback, in arrival order; velocity is the float the keyboard state
    // passes, which the tests turn back into a MIDI byte.
    struct Note { bool on; int channel, note; float velocity; };

    // Appends. The tests add the recorder just before the action and remove it before reading, so
    // only notes from that action are counted.
    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override
    {
        notes.push_back ({ true, channel, note, velocity });
    }

    // Note-offs share the vector with note-ons, so a press and release read as two entries, the on
    // first and the off second.
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity) override
    {
        notes.push_back ({ false, channel, note, velocity });
    }

    std::vector<Note> notes;
};

class PadGrid : public ::testing::Test, protected EditorFixture
{
protected:
    // Volume parents are cleared for the test and restored in the destructor. Each test gets its
    // own folder named after it, so the MIDI files it writes never meet another test's.
    PadGrid()
    {
        lm::ProductFolders::setVolumeParents ({});
        folder = testing_support::freshFolder ("grid-" + pad_test::currentTestName());
        prepare (sampleRate, blockSize);
    }

    // The editor is closed first, while hooks and folder still exist, then the default volume
    // parents come back.
    ~PadGrid() override
    {
        closeEditor();
        lm::ProductFolders::useDefaultVolumeParents();
    }

    // 676 gives the large layout (a grid 832 wide) and 543 the small one (664 wide). showMidiView
    // is set before the editor opens: 1 asks for the five-row page without the roll, 0 for three
    // rows with it.
    GridKeyboardComponent& openGrid (bool large = true, bool hideRoll = false)
    {
        setWindowSettings (processor, large ? 676 : 543, {});
        source().showMidiView->setValueNotifyingHost (hideRoll ? 1.0f : 0.0f);
        return *openEditor().mainPanel->cellGridPanel->grid;
    }

    // Valid only while an editor is open; every test opens one before calling it.
    GridKeyboardComponent& grid() { return *editor->mainPanel->cellGridPanel->grid; }
    lm::MidiProcessor& engine() { return *processor.midiProcessor; }
    lm::MultiMidiSamplerSource& source() { return *engine().combinedSource; }
    // The grid's pad indices and the bank's are the same numbers.
    lm::MidiSamplerSource& pad (int index) { return *source().padBank.getPad (index); }

    // The file goes into the test's own folder, and its name becomes the pad's label once loaded,
    // e.g. pad4.mid.
    juce::File midiFile (const juce::String& name, int pitch)
    {
        return pad_test::writeMidi (folder.getChildFile (name), padFile (pitch));
    }

    // Loads files into pads as a drop does.
    void loadPads (std::initializer_list<std::pair<int, int>> padsAndPitches)
    {
        // Each file is named after its pad index, so labelOf(index) reads back pad<index>.mid.
        // Each file is loaded by its own call, at that index.
        for (auto [index, pitch] : padsAndPitches)
            grid().loadSamplesIntoCells (juce::StringArray (midiFile ("pad" + juce::String (index) + ".mid", pitch).getFullPathName()),
                                         index);
    }

    // Leaves pad editing (state -1) and reloads the global state, the order the tests use before
    // any combined-mode playback.
    void combinedMode()
    {
        engine().setState (-1);
        engine().reloadGlobalAsYouWere();
    }

    // The pitches the engine plays while the key is held, from the key's
    // note-on through a few blocks; the key is released afterwards.
    std::set<int> playedFor (int key)
    {
        // Settles first, so output from earlier steps does not fall into the collected blocks.
        settle();
        std::set<int> pitches;

        // Only note-ons count, so a pad that plays nothing gives an empty set.
        const auto collect = [&] (const juce::MidiBuffer& midi)
        {
            for (const auto m : midi)
                if (m.getMessage().isNoteOn())
                    pitches.insert (m.getMessage().getNoteNumber());
        };

        // The key's note-on goes into the first block. Its output and that of the next three
        // blocks are collected, four blocks in all.
        collect (block ({ juce::MidiMessage::noteOn (1, key, (juce::uint8) 100) }));

        for (int i = 0; i < 3; ++i)
            collect (block());

        // The release and one more block leave no note held, so a test can call playedFor several
        // times in a row.
        block ({ juce::MidiMessage::noteOff (1, key) });
        block();
        return pitches;
    }

    // A pointer event of the grid at a point of its own.
    juce::MouseEvent mouseAt (juce::Point<float> point, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // Event time and mouse-down time are both now, with one click and no drag flag, so each
        // event reads as a fresh single press at the point.
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), point, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &grid(), &grid(), now, point, now, 1, false);
    }

    // A point of a pad's cell, by its zone.
    juce::Point<float> pointOf (int index, GridKeyboardComponent::Zone zone)
    {
        // A large cell is 104 x 64, so the edit icon point is (93, 10) and the star point (93, 53)
        // from the cell's corner. A small 83 x 51 cell gives (72, 10) and (72, 40).
        const auto cell = grid().getCellArea (index);
        const auto w = cell.getWidth(), h = cell.getHeight();

        // Each point lies inside the zone bounds the zone test checks. For example, the large edit
        // icon spans 85 to 99 across, and 93 falls inside it.
        switch (zone)
        {
            case GridKeyboardComponent::Zone::dragIcon:    return cell.getPosition() + juce::Point<float> (10.0f, 10.0f);
            case GridKeyboardComponent::Zone::editIcon:    return cell.getPosition() + juce::Point<float> (w - 11.0f, 10.0f);
            case GridKeyboardComponent::Zone::starIcon:    return cell.getPosition() + juce::Point<float> (w - 11.0f, h - 11.0f);
            case GridKeyboardComponent::Zone::mappingArea: return cell.getPosition() + juce::Point<float> (10.0f, h - 10.0f);
            case GridKeyboardComponent::Zone::body:
            case GridKeyboardComponent::Zone::none:        break;
        }

        // Body and none both fall back to the cell's centre, which lies in the body.
        return cell.getCentre();
    }

    // The hooked screen position is set before mouseDown, so the grid sees the pointer where the
    // event says it is.
    void press (int index, GridKeyboardComponent::Zone zone, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        const auto point = pointOf (index, zone);
        hooks.screenPosition = grid().localPointToGlobal (point);
        grid().mouseDown (mouseAt (point, mods));
    }

    // The release is always at the cell's centre with no modifiers, whatever zone was pressed, so
    // it carries no button.
    void release (int index)
    {
        const auto point = grid().getCellArea (index).getCentre();
        hooks.screenPosition = grid().localPointToGlobal (point);
        grid().mouseUp (mouseAt (point, {}));
    }

    // A press and its release back to back, with no message pumped between them.
    void click (int index, GridKeyboardComponent::Zone zone)
    {
        press (index, zone);
        release (index);
    }

    // The pointer over a point of the grid, for the drops.
    void pointerAt (juce::Point<float> point)
    {
        // Only moves the hooked pointer. The drop calls here pass x and y as 0, and the target pad
        // follows this point.
        hooks.screenPosition = grid().localPointToGlobal (point);
    }

    juce::String labelOf (int index) { return pad (index).getPadLabelName(); }

    // Declared before folder, so it is destroyed after it, and both go after ~PadGrid's body has
    // closed the editor.
    DesktopHooks hooks;
    juce::File folder;
};

//==============================================================================
// Pages.
struct PageStepCase
{
    // first is the page start before a step (or the stored key), delta the step's direction, and
    // expected the page start the call must return.
    int first, delta, pageSize, expected;
};

TEST (PadGridPages, aStepMovesByWholePagesAndStaysOnTheGrid)
{
    // With 120 keys and 24-pad pages the last page starts at 96 (120 - 24), so a step up from 96
    // stays there. With 40-pad pages the last start is 80. A step down from 0 stays at 0.
    const PageStepCase cases[] = {
        { 0, 1, 24, 24 }, { 24, 1, 24, 48 }, { 72, 1, 24, 96 }, { 96, 1, 24, 96 },
        { 96, -1, 24, 72 }, { 24, -1, 24, 0 }, { 0, -1, 24, 0 },
        { 0, 1, 40, 40 }, { 40, 1, 40, 80 }, { 80, 1, 40, 80 }, { 80, -1, 40, 40 }, { 0, -1, 40, 0 },
    };

    // The last two arguments are the grid's key range, 0 to 120.
    for (const auto& c : cases)
        EXPECT_EQ (GridKeyboardComponent::pageStartAfterStep (c.first, c.delta, c.pageSize, 0, 120), c.expected)
            << c.first << " " << c.delta << " " << c.pageSize;
}

TEST (PadGridPages, theStoredKeyChoosesThePageThatHoldsItWhateverItsValue)
{
    // The page holding a key starts at the largest multiple of the page size at or below it,
    // within the range. 80 with pages of 24 gives 72 (3 x 24), and 119 gives 96. Keys below the
    // range give 0 and keys above it the last page, even at INT_MIN and INT_MAX.
    const PageStepCase cases[] = {
        { 0, 0, 24, 0 }, { 23, 0, 24, 0 }, { 96, 0, 24, 96 }, { 119, 0, 24, 96 }, { 96, 0, 40, 80 }, { 80, 0, 24, 72 },
        { -5, 0, 24, 0 }, { 1000, 0, 24, 96 }, { INT_MIN, 0, 40, 0 }, { INT_MAX, 0, 40, 80 },
    };

    // delta is unused here; only first, pageSize and expected are read.
    for (const auto& c : cases)
        EXPECT_EQ (GridKeyboardComponent::pageStartHolding (c.first, c.pageSize, 0, 120), c.expected) << c.first;
}

TEST_F (PadGrid, theShowHideButtonSwitchesRowsAndKeepsThePageOfTheFirstPadShown)
{
    auto& g = openGrid();
    EXPECT_EQ (g.numRows, 3);

    // Four page-ups from 0 with 24-pad pages land on 24, 48, 72 and 96.
    for (int i = 0; i < 4; ++i)
        g.pageUpButton->triggerClick();

    ASSERT_TRUE (pumpPosted());   // a click is a posted message
    ASSERT_EQ (g.lowestVisibleKey, 96.0f);
    EXPECT_FALSE (g.pageUpButton->isVisible()) << "the last page has no next page";

    // Five rows make 40-pad pages, and the page holding key 96 starts at 80.
    g.showHideButton->triggerClick();
    ASSERT_TRUE (pumpPosted());
    EXPECT_EQ (g.numRows, 5);
    EXPECT_EQ (g.lowestVisibleKey, 80.0f);
    EXPECT_GE (source().showMidiView->getValue(), 0.5f);
    EXPECT_FALSE (g.pianoRollView->isVisible());
    EXPECT_FALSE (g.playheadView->isVisible());
    // The stored key follows a row change too, not only the page buttons.
    EXPECT_EQ (source().gridLowestVisibleKey, 80);

    // Back on 24-pad pages, the page holding 80 starts at 72, not at 96 where the test began, so
    // toggling twice can move the page.
    g.showHideButton->triggerClick();
    ASSERT_TRUE (pumpPosted());
    EXPECT_EQ (g.numRows, 3);
    EXPECT_EQ (g.lowestVisibleKey, 72.0f);
    EXPECT_TRUE (g.pianoRollView->isVisible());
    EXPECT_EQ (source().gridLowestVisibleKey, 72);
}

TEST_F (PadGrid, everyPageChangeIsStoredSoAReopenedEditorShowsTheSamePage)
{
    auto& g = openGrid();
    EXPECT_FALSE (g.pageDownButton->isVisible());
    // A click on the hidden page-down button still runs, and pageStartAfterStep keeps the page at
    // 0.
    g.pageDownButton->triggerClick();
    ASSERT_TRUE (pumpPosted());
    EXPECT_EQ (g.lowestVisibleKey, 0.0f) << "the first page has no previous page";

    // Two steps of 24 give 48, and the stored key matches once the posted clicks have run.
    g.pageUpButton->triggerClick();
    g.pageUpButton->triggerClick();
    ASSERT_TRUE (pumpPosted());
    EXPECT_EQ (source().gridLowestVisibleKey, 48);

    // The reopened grid takes its first page from the stored key.
    closeEditor();
    EXPECT_EQ (openGrid().lowestVisibleKey, 48.0f);
}

// The rows follow the stored view while the window is open, whoever changes
// it: a preset chosen in the header's list, or the host restoring a state.
TEST_F (PadGrid, aLoadedPresetOrARestoredStateShowsTheRowsItsStoredViewSays)
{
    // Presets are saved into the test's own folder.
    auto& presets = *processor.presetManager;
    presets.folder = folder.getChildFile ("Presets");

    // Each preset and state snapshot is taken under a different showMidiView: at 1 it says five
    // rows, at 0 three.
    source().showMidiView->setValueNotifyingHost (1.0f);
    ASSERT_TRUE (presets.saveAsPreset ("Five rows"));
    juce::MemoryBlock fiveRowState;
    processor.getStateInformation (fiveRowState);

    source().showMidiView->setValueNotifyingHost (0.0f);
    ASSERT_TRUE (presets.saveAsPreset ("Three rows"));
    juce::MemoryBlock threeRowState;
    processor.getStateInformation (threeRowState);

    auto& g = openGrid();
    ASSERT_EQ (g.numRows, 3);
    // The refresh lets the list hold the presets saved just before.
    auto& list = editor->presetPanel->presetComboBox;
    editor->presetPanel->refreshPresetComboBox();

    // Choosing by text with a synchronous notification loads the preset at once. A name not in the
    // list selects nothing.
    const auto choose = [&] (const juce::String& name)
    {
        for (int i = 0; i < list.getNumItems(); ++i)
            if (list.getItemText (i) == name)
                list.setSelectedItemIndex (i, juce::sendNotificationSync);
    };

    // Rows and both views are checked together, since the roll and playhead show only on the
    // three-row page.
    const auto showsRows = [&] (int rows)
    {
        return pumpUntil ([&] { return g.numRows == rows; })
            && g.pianoRollView->isVisible() == (rows == 3)
            && g.playheadView->isVisible() == (rows == 3);
    };

    choose ("Five rows");
    EXPECT_GE (source().showMidiView->getValue(), 0.5f);
    EXPECT_TRUE (showsRows (5)) << "a preset saved with 5 rows";

    choose ("Three rows");
    EXPECT_TRUE (showsRows (3)) << "and back";

    // A restored state changes the rows while the editor is open, with no click on the grid.
    processor.setStateInformation (fiveRowState.getData(), (int) fiveRowState.getSize());
    EXPECT_TRUE (showsRows (5)) << "the host restores a state saved with 5 rows";

    processor.setStateInformation (threeRowState.getData(), (int) threeRowState.getSize());
    EXPECT_TRUE (showsRows (3));

    // The arrow acts at its first click, from the rows the state gave.
    g.showHideButton->triggerClick();
    // The click is a posted message, so it acts only once pumped.
    ASSERT_TRUE (pumpPosted());
    EXPECT_EQ (g.numRows, 5);
    EXPECT_GE (source().showMidiView->getValue(), 0.5f);
}

//==============================================================================
// Layout.
struct LayoutCase
{
    // Bounds the grid must give in one GUI size and row count, each in the grid's own coordinates.
    bool large, hideRoll;
    Bounds grid, pad0, lastPad, bar, pageDown, showHide, pageUp, views;
};

class PadGridLayout : public PadGrid, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P (PadGridLayout, placesCellsButtonsAndViewsFromThePadImageOfTheGuiSize)
{
    const auto c = GetParam();
    auto& g = openGrid (c.large, c.hideRoll);
    // One page-up moves the first shown pad to index page (24 or 40), so pad0 and lastPad are
    // checked on the second page, not at index 0.
    g.pageUpButton->triggerClick();
    ASSERT_TRUE (pumpPosted());

    EXPECT_EQ (g.getBounds(), c.grid);
    const auto page = g.getPageSize();
    const auto first = (int) g.lowestVisibleKey;
    EXPECT_EQ (first, page);
    EXPECT_EQ (g.getCellArea (first).toNearestInt(), c.pad0);
    EXPECT_EQ (g.getCellArea (first + page - 1).toNearestInt(), c.lastPad);
    // The last pad's centre maps back to its index through xyToCell, while a point in the button
    // bar maps to -1.
    EXPECT_EQ (g.xyToCell (g.getCellArea (first + page - 1).getCentre()), first + page - 1);
    EXPECT_EQ (g.xyToCell ({ 5.0f, (float) c.bar.getY() + 2.0f }), -1) << "the button bar holds no pad";
    EXPECT_EQ (g.getButtonBarRectangle(), c.bar);
    EXPECT_EQ (g.pageDownButton->getBounds(), c.pageDown);
    EXPECT_EQ (g.showHideButton->getBounds(), c.showHide);
    EXPECT_EQ (g.pageUpButton->getBounds(), c.pageUp);
    EXPECT_EQ (g.pianoRollView->getBounds(), c.views);
    EXPECT_EQ (g.playheadView->getBounds(), c.views);
    EXPECT_EQ (g.pianoRollView->isVisible(), ! c.hideRoll);
    EXPECT_TRUE (g.pageDownButton->isVisible());
    EXPECT_TRUE (g.pageUpButton->isVisible());
}

// Large cells are 104 x 64, eight across, 832 wide. Three rows end at 192; the 28-high bar
// follows, and the 140-high views end at 360. With five rows the pads end at 320 and the bar moves
// below them. Small cells are 83 x 51: 664 wide, 153 for three rows, a 22-high bar and views from
// 175 to 287. The views keep their bounds while hidden.
INSTANTIATE_TEST_SUITE_P (PadGrid, PadGridLayout, ::testing::Values (
    LayoutCase { true, false, { 0, 0, 832, 360 }, { 0, 0, 104, 64 }, { 728, 128, 104, 64 }, { 0, 192, 832, 28 },
                 { 0, 192, 14, 28 }, { 409, 192, 14, 14 }, { 818, 192, 14, 28 }, { 3, 220, 826, 140 } },
    LayoutCase { true, true, { 0, 0, 832, 360 }, { 0, 0, 104, 64 }, { 728, 256, 104, 64 }, { 0, 320, 832, 28 },
                 { 0, 320, 14, 28 }, { 409, 320, 14, 14 }, { 818, 320, 14, 28 }, { 3, 220, 826, 140 } },
    LayoutCase { false, false, { 0, 0, 664, 287 }, { 0, 0, 83, 51 }, { 581, 102, 83, 51 }, { 0, 153, 664, 22 },
                 { 0, 153, 11, 22 }, { 326, 153, 11, 11 }, { 653, 153, 11, 22 }, { 1, 175, 661, 112 } },
    LayoutCase { false, true, { 0, 0, 664, 287 }, { 0, 0, 83, 51 }, { 581, 204, 83, 51 }, { 0, 255, 664, 22 },
                 { 0, 255, 11, 22 }, { 326, 255, 11, 11 }, { 653, 255, 11, 22 }, { 1, 175, 661, 112 } }));

struct ZoneCase
{
    bool large;
    // The zone must hold in the given size only.
    juce::Point<float> point;   // in pad 0's cell
    GridKeyboardComponent::Zone zone;
};

TEST_F (PadGrid, aPointFallsInTheIconZonesThatThePadDraws)
{
    using Zone = GridKeyboardComponent::Zone;
    // Large cells have the drag icon from 0 to 18 both ways, the edit icon from 85 to 99 across
    // and down to 18, the star at 85 to 99 across and 45 to 57 down, and the mapping area up to 40
    // across from 43 down. One pixel past each edge is body. Small cells put the icons at 64 to 78
    // across and the star at 32 to 44 down.
    const ZoneCase cases[] = {
        { true, { 4, 4 }, Zone::dragIcon }, { true, { 18, 18 }, Zone::dragIcon }, { true, { 19, 4 }, Zone::body },
        { true, { 85, 4 }, Zone::editIcon }, { true, { 99, 18 }, Zone::editIcon }, { true, { 100, 10 }, Zone::body },
        { true, { 85, 45 }, Zone::starIcon }, { true, { 99, 57 }, Zone::starIcon }, { true, { 90, 58 }, Zone::body },
        { true, { 5, 43 }, Zone::mappingArea }, { true, { 40, 58 }, Zone::mappingArea }, { true, { 41, 50 }, Zone::body },
        { true, { 52, 32 }, Zone::body },
        { false, { 4, 4 }, Zone::dragIcon }, { false, { 64, 4 }, Zone::editIcon }, { false, { 78, 18 }, Zone::editIcon },
        { false, { 64, 32 }, Zone::starIcon }, { false, { 78, 44 }, Zone::starIcon }, { false, { 64, 45 }, Zone::body },
        { false, { 5, 34 }, Zone::mappingArea }, { false, { 40, 45 }, Zone::mappingArea }, { false, { 40, 20 }, Zone::body },
    };

    // Each size needs its own editor, so the previous one is closed first.
    for (auto large : { true, false })
    {
        closeEditor();
        auto& g = openGrid (large);

        for (const auto& c : cases)
        {
            if (c.large == large)
            {
                EXPECT_EQ (g.zoneAt (0, c.point), c.zone) << (large ? "large " : "small ") << c.point.toString();
            }
        }

        // A point left of the cell lies in no zone. Pad 9's corner shows that zones are measured
        // from each pad's own cell, not from pad 0.
        EXPECT_EQ (g.zoneAt (0, { -1, 5 }), Zone::none);
        EXPECT_EQ (g.zoneAt (9, g.getCellArea (9).getPosition() + juce::Point<float> (4, 4)), Zone::dragIcon);
    }
}

//==============================================================================
// Texts.
TEST_F (PadGrid, theMappingTextNamesTheTriggerNoteWithMiddleCAsC3)
{
    auto& g = openGrid();
    auto& mapping = source().mapping;

    // The octave is note / 12 - 2: 60 gives 5 - 2 = 3, so C3. 127 gives 10 - 2 = 8 with remainder
    // 7, so G8. 11 gives B-2. Any trigger outside 0 to 127 gives no text.
    const std::pair<int, const char*> cases[] = {
        { 60, "C3" }, { 61, "C#3" }, { 0, "C-2" }, { 11, "B-2" }, { 12, "C-1" }, { 24, "C0" }, { 127, "G8" },
        { -1, "" }, { 128, "" }, { INT_MIN, "" },
    };

    for (auto [trigger, text] : cases)
    {
        // Slot 7 is reused for every case, its trigger written straight into the mapping.
        mapping.getSlot (7)->midiTrigger = trigger;
        EXPECT_EQ (g.getCellMapText (7), juce::String (text)) << trigger;
    }

    // Leaves three slots, 0 to 2. Slot 2 keeps trigger 2, shown as D-2.
    mapping.slots.removeRange (3, 200);
    EXPECT_EQ (g.getCellMapText (2), "D-2");
    EXPECT_EQ (g.getCellMapText (3), "") << "a pad without a slot";
    EXPECT_EQ (g.getCellMapText (-1), "");
    EXPECT_EQ (mapping.size(), 3) << "drawing never replaces the mapping";
}

TEST_F (PadGrid, theCellTextIsThePadsLabelAndNothingPastTheBank)
{
    auto& g = openGrid();
    loadPads ({ { 4, 60 } });
    EXPECT_EQ (g.getCellText (4), "pad4.mid");
    // A label set directly on the pad shows even without a file.
    pad (5).labelName = "Own name";
    EXPECT_EQ (g.getCellText (5), "Own name");
    // Pads with no file give empty text, and 128 and 1000, past the bank, give empty text rather
    // than a pad.
    EXPECT_EQ (g.getCellText (6), "");
    EXPECT_EQ (g.getCellText (128), "");
    EXPECT_EQ (g.getCellText (1000), "");
}

//==============================================================================
// Drawing.
class PadGridDrawing : public PadGrid
{
protected:
    // A pixel of the pad's image away from every icon, text and the outline.
    juce::Colour backgroundOf (const juce::Image& rendered, int index)
    {
        // Cells 104 wide are the large size. The offsets are the same pixel imagePixel reads from
        // the skin image, so the two compare exactly.
        const auto cell = grid().getCellArea (index).toNearestInt();
        const auto large = cell.getWidth() == 104;
        return rendered.getPixelAt (cell.getX() + (large ? 60 : 50), cell.getY() + (large ? 54 : 44));
    }

    juce::Colour imagePixel (lm::SkinRole role, bool large)
    {
        // The skin's pad image for the role, read at the pixel backgroundOf uses.
        return lm::SkinImages::get (role, large).getPixelAt (large ? 60 : 50, large ? 54 : 44);
    }

    bool outlined (const juce::Image& rendered, int index)
    {
        const auto cell = grid().getCellArea (index).toNearestInt();
        // A white pixel two in from the cell's left edge and 30 down counts as the outline.
        return rendered.getPixelAt (cell.getX() + 2, cell.getY() + 30) == juce::Colours::white;
    }
};

TEST_F (PadGridDrawing, theEditedPadIsBlueAndOutlinedTheArmedCaptureTargetRedAndTheOthersGrey)
{
    for (auto large : { true, false })
    {
        closeEditor();
        auto& g = openGrid (large);
        // Pad 2 is edited and pad 5 is the armed capture target, three different roles on one
        // page.
        engine().setState (2);
        processor.capturePad = 5;
        processor.grabMidi.armed = true;

        auto image = render (g);
        EXPECT_EQ (backgroundOf (image, 2), imagePixel (lm::SkinRole::playingPad, large));
        EXPECT_TRUE (outlined (image, 2));
        EXPECT_EQ (backgroundOf (image, 5), imagePixel (lm::SkinRole::capturePad, large));
        EXPECT_EQ (backgroundOf (image, 3), imagePixel (lm::SkinRole::pad, large));
        EXPECT_FALSE (outlined (image, 3));

        // The armed capture target is red even while it is edited.
        engine().setState (5);
        // Pad 5, now both edited and armed, still takes the capture colour.
        image = render (g);
        EXPECT_EQ (backgroundOf (image, 5), imagePixel (lm::SkinRole::capturePad, large));

        // Once disarmed, pad 5 takes the edited colour, so the capture colour depends on armed and
        // not only on capturePad.
        processor.grabMidi.armed = false;
        image = render (g);
        EXPECT_EQ (backgroundOf (image, 5), imagePixel (lm::SkinRole::playingPad, large));
        saveScreenshot (image, large ? "grid-render-large" : "grid-render-small");
    }
}

TEST_F (PadGridDrawing, inCombinedModeThePadsOfTheLastNoteAreBlueOnlyWhileTheCombinedPlayerPlays)
{
    auto& g = openGrid();
    loadPads ({ { 4, 64 } });
    combinedMode();
    settle();

    // Host note 4 is pad 4's trigger. Pad 5, with nothing loaded, stays grey.
    block ({ juce::MidiMessage::noteOn (1, 4, (juce::uint8) 100) });
    block();
    EXPECT_EQ (backgroundOf (render (g), 4), imagePixel (lm::SkinRole::playingPad, true));
    EXPECT_EQ (backgroundOf (render (g), 5), imagePixel (lm::SkinRole::pad, true));

    // After the note-off and a block the combined player stops, and pad 4 is grey again although
    // its note was the last.
    block ({ juce::MidiMessage::noteOff (1, 4) });
    block();
    EXPECT_EQ (backgroundOf (render (g), 4), imagePixel (lm::SkinRole::pad, true));
}

TEST_F (PadGridDrawing, threeFilesOverPadTenOutlineTenElevenAndTwelve)
{
    auto& g = openGrid();
    combinedMode();
    const auto a = midiFile ("a.mid", 60), b = midiFile ("b.mid", 61), c = midiFile ("c.mid", 62);
    const juce::StringArray files { a.getFullPathName(), b.getFullPathName(), c.getFullPathName() };

    // With the pointer over pad 10 and three files, pads 10 to 12 become the drop's targets.
    pointerAt (g.getCellArea (10).getCentre());
    g.fileDragEnter (files, 0, 0);
    g.fileDragMove (files, 0, 0);
    ASSERT_TRUE (g.dragOver);
    EXPECT_EQ (g.dragItemCount, 3);

    const auto image = render (g);

    // Pads 8, 9, 13 and 14 must be free of outline, so the outline covers exactly three pads.
    for (int i = 8; i < 15; ++i)
        EXPECT_EQ (outlined (image, i), i >= 10 && i <= 12) << i;

    // The exit clears both fields, so a later render shows no outline.
    g.fileDragExit (files);
    EXPECT_FALSE (g.dragOver);
    EXPECT_EQ (g.dragItemCount, 0);

    // A first file that is no MIDI file makes no usable drag.
    g.fileDragEnter ({ folder.getFullPathName() }, 0, 0);
    // A folder as the first file leaves dragOver unset.
    EXPECT_FALSE (g.dragOver);
}

TEST_F (PadGridDrawing, aFavouriteShowsAFilledLightStarAndADisabledSlotsNoteIsWhite)
{
    auto& g = openGrid();
    combinedMode();
    // Pad 1 is favoured and slot 3 disabled, while pads 2 and 4 stay unchanged for comparison.
    pad (1).padFavEnabled->setValueNotifyingHost (1.0f);
    source().mapping.getSlot (3)->enabled = false;
    const auto image = render (g);

    const auto countColour = [&] (juce::Rectangle<int> box, auto test)
    {
        int n = 0;

        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                n += test (image.getPixelAt (x, y)) ? 1 : 0;

        return n;
    };

    // Light yellow: red and green high with blue held between 180 and 225, so white text does not
    // count.
    const auto isStarYellow = [] (juce::Colour c) { return c.getRed() > 230 && c.getGreen() > 230 && c.getBlue() > 180 && c.getBlue() < 225; };
    // The large cell's star box, 15 x 13 from (85, 45), the star zone checked above.
    const auto star = [&] (int index) { return g.getCellArea (index).toNearestInt().withTrimmedLeft (85).withTrimmedTop (45).withSize (15, 13); };
    EXPECT_GT (countColour (star (1), isStarYellow), 20);
    EXPECT_EQ (countColour (star (2), isStarYellow), 0);

    const auto isWhite = [] (juce::Colour c) { return c.getRed() > 240 && c.getGreen() > 240 && c.getBlue() > 240; };
    // The mapping text box, 20 x 16 from (5, 43), inside the mapping area zone.
    const auto mapText = [&] (int index) { return g.getCellArea (index).toNearestInt().withTrimmedLeft (5).withTrimmedTop (43).withSize (20, 16); };
    // Only the disabled slot's note shows white pixels, and slot 4's enabled note shows none.
    EXPECT_GT (countColour (mapText (3), isWhite), 5);
    EXPECT_EQ (countColour (mapText (4), isWhite), 0);
}

//==============================================================================
// The mouse.
TEST_F (PadGrid, aPressOnAPadsBodyInCombinedModePlaysItsTriggerNoteAtVelocity95AndReleaseEndsIt)
{
    openGrid();
    loadPads ({ { 6, 70 } });
    combinedMode();
    settle();
    KeyboardRecorder recorder;
    engine().keyboardState.addListener (&recorder);

    // A body press sets the previewed pad, the grid's source pad and the processor's pad index all
    // to 6 at once, before any block runs.
    press (6, GridKeyboardComponent::Zone::body);
    EXPECT_EQ (source().previewedPadIndex.load(), 6);
    EXPECT_EQ (source().gridSourcePad, 6);
    EXPECT_EQ (processor.padIndex, 6);

    std::set<int> played;

    // One block collects what the engine plays for the preview; pad 6's file holds pitch 70.
    for (const auto m : block())
        if (m.getMessage().isNoteOn())
            played.insert (m.getMessage().getNoteNumber());

    release (6);
    engine().keyboardState.removeListener (&recorder);

    // Exactly a note-on and then a note-off, on note 6 (slot 6's trigger), not the file's pitch
    // 70.
    ASSERT_EQ (recorder.notes.size(), 2u);
    EXPECT_TRUE (recorder.notes[0].on);
    EXPECT_EQ (recorder.notes[0].channel, 1);
    EXPECT_EQ (recorder.notes[0].note, 6);
    // The float velocity converts back to the byte 95.
    EXPECT_EQ (juce::MidiMessage::floatValueToMidiByte (recorder.notes[0].velocity), 95);
    EXPECT_FALSE (recorder.notes[1].on);
    EXPECT_EQ (recorder.notes[1].note, 6);
    EXPECT_EQ (played, std::set<int> { 70 }) << "the engine plays the pad's slice for the preview";

    // The release asks both players to flush. The flags are still set because no block has run
    // since.
    EXPECT_TRUE (engine().padSampler->flush.load());
    EXPECT_TRUE (engine().combinedSampler->flush.load());
    // Back in combined mode, the previewed pad equals the state index again.
    EXPECT_EQ (source().previewedPadIndex.load(), source().stateIndex.load());
}

// The piano roll, and the playhead over it, have no part in the grid's mouse
// handling: a click on them is no press and release of the grid, which would
// flush both players (stopping the slice the host holds) and drop the copied
// pad. The click goes through the window's peer, as the window system's does.
struct ViewClickCase
{
    // Names the instance in the test's name.
    const char* name;
    // Chooses the clicked view: the playhead over the roll, or the roll alone with the playhead
    // hidden.
    bool playheadShown;
};

class PadGridViewClick : public PadGrid, public ::testing::WithParamInterface<ViewClickCase> {};

TEST_P (PadGridViewClick, aClickOnTheViewsNeitherFlushesThePlayersNorDropsTheCopiedPad)
{
    if (! hasDisplay())
        GTEST_SKIP() << "the click goes through a window's peer";

    auto& g = openGrid();
    loadPads ({ { 3, 70 }, { 5, 75 } });
    combinedMode();
    settle();
    // Copy makes pad 3 the grid's source pad, the state the click must leave alone.
    g.handlePadMenuResult (GridKeyboardComponent::copyItem, 3);
    ASSERT_EQ (source().gridSourcePad, 3);

    // The host holds pad 5's note.
    block ({ juce::MidiMessage::noteOn (1, 5, (juce::uint8) 100) });
    // Host note 5 has started the combined player, which later blocks check keeps playing.
    ASSERT_TRUE (engine().combinedSampler->getTransportView().playing);

    // Hiding the playhead lets the click land on the roll under it.
    g.playheadView->setVisible (GetParam().playheadShown);
    juce::Component& view = GetParam().playheadShown ? static_cast<juce::Component&> (*g.playheadView)
                                                     : static_cast<juce::Component&> (*g.pianoRollView);
    ASSERT_TRUE (view.isVisible());

    DesktopWindow window (*editor);
    PeerMouse mouse;
    const auto at = editor->getLocalPoint (&view, view.getLocalBounds().getCentre());
    // The centre must hit the view itself, or the click would test another component.
    ASSERT_EQ (editor->getComponentAt (at), &view);
    // A left click and then a right click: neither may reach the grid's press and release, nor
    // open a pad menu.
    mouse.click (*editor, at);
    mouse.click (*editor, at, juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (pumpPosted());   // a menu opens a message after its press

    EXPECT_FALSE (engine().padSampler->flush.load());
    EXPECT_FALSE (engine().combinedSampler->flush.load());
    EXPECT_EQ (source().gridSourcePad, 3) << "the copied pad is kept";
    EXPECT_EQ (g.menusOpen, 0) << "no pad menu";

    bool pasteOffered = false;
    // Pad 8's menu has Paste enabled only while a pad is copied, so an enabled Paste shows the
    // copy survived.
    const auto menu = g.buildPadMenu (8);

    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        if (items.getItem().itemID == GridKeyboardComponent::pasteItem)
            pasteOffered = items.getItem().isEnabled;

    EXPECT_TRUE (pasteOffered);

    // The held slice plays on.
    for (int i = 0; i < 3; ++i)
        for (const auto m : block())
            EXPECT_FALSE (m.getMessage().isNoteOff()) << "block " << i;

    EXPECT_TRUE (engine().combinedSampler->getTransportView().playing);
}

// The lambda names each instance after its case's name.
INSTANTIATE_TEST_SUITE_P (Views, PadGridViewClick, ::testing::Values (
    ViewClickCase { "playheadOverTheRoll", true },
    ViewClickCase { "rollAlone", false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (PadGrid, aPadBoundToNote60SendsNote60)
{
    openGrid();
    combinedMode();
    // With slot 0 rebound to 60, a press on pad 0 sends 60, the slot's trigger, not the pad index.
    source().mapping.getSlot (0)->midiTrigger = 60;
    KeyboardRecorder recorder;
    engine().keyboardState.addListener (&recorder);

    click (0, GridKeyboardComponent::Zone::body);
    engine().keyboardState.removeListener (&recorder);

    ASSERT_EQ (recorder.notes.size(), 2u);
    EXPECT_EQ (recorder.notes[0].note, 60);
    EXPECT_EQ (recorder.notes[1].note, 60);
    EXPECT_FALSE (recorder.notes[1].on);
}

TEST_F (PadGrid, inPadModeTheEditedPadReplaysItsChosenNoteAndAnotherPadPlaysThroughTheCombinedPlayer)
{
    openGrid();
    loadPads ({ { 2, 60 }, { 7, 72 } });
    engine().setState (2);
    // The edited pad's last input note, 1, is what the body press replays.
    pad (2).lastInputOnMidiMessage.store (juce::MidiMessage::noteOn (1, 1, (juce::uint8) 100));
    KeyboardRecorder recorder;
    engine().keyboardState.addListener (&recorder);

    click (2, GridKeyboardComponent::Zone::body);
    ASSERT_EQ (recorder.notes.size(), 2u);
    EXPECT_EQ (recorder.notes[0].note, 1) << "the note that chose the edited pad's slice";

    // Pad 7 is not edited, so its press sends slot 7's trigger, 7, and plays through the combined
    // player while held.
    press (7, GridKeyboardComponent::Zone::body);
    EXPECT_EQ (recorder.notes.back().note, 7);
    EXPECT_EQ (source().getCurrentSource(), &source()) << "the panels follow the combined source meanwhile";
    // The active player is checked after the rule is applied, once while pad 7 is held and once
    // after its release.
    engine().applyActivePlayerRule();
    EXPECT_TRUE (engine().combinedSampler->active.load());
    release (7);
    engine().applyActivePlayerRule();
    EXPECT_TRUE (engine().padSampler->active.load());

    engine().keyboardState.removeListener (&recorder);
}

TEST_F (PadGrid, theEditIconSelectsAPadAndOnTheEditedPadReturnsToCombinedMode)
{
    auto& g = openGrid();
    loadPads ({ { 3, 60 } });
    combinedMode();
    KeyboardRecorder recorder;
    engine().keyboardState.addListener (&recorder);

    // A high count before the click shows that the edit-icon press set it back below the burst
    // length.
    g.repaintCount = 50;
    click (3, GridKeyboardComponent::Zone::editIcon);
    EXPECT_FALSE (source().isCombinedMode.load());
    EXPECT_EQ (source().stateIndex.load(), 3);
    EXPECT_EQ (processor.padIndex, 3);
    EXPECT_LT (g.repaintCount, g.repaintBurstLength) << "the repaint burst restarted";

    // A second click on the edited pad's icon leaves editing, and the processor's pad index goes
    // to -1.
    click (3, GridKeyboardComponent::Zone::editIcon);
    EXPECT_TRUE (source().isCombinedMode.load());
    EXPECT_EQ (processor.padIndex, -1);

    engine().keyboardState.removeListener (&recorder);
    EXPECT_TRUE (recorder.notes.empty()) << "an icon press plays nothing";
}

TEST_F (PadGrid, aPadWithoutAPlayableNoteIsPressedSilentlyAndItsZonesStillWork)
{
    openGrid();
    combinedMode();
    // A trigger of -1 is no note, so the body press sends nothing.
    source().mapping.getSlot (3)->midiTrigger = -1;
    KeyboardRecorder recorder;
    engine().keyboardState.addListener (&recorder);

    click (3, GridKeyboardComponent::Zone::body);
    EXPECT_TRUE (recorder.notes.empty());

    click (3, GridKeyboardComponent::Zone::editIcon);
    EXPECT_EQ (source().stateIndex.load(), 3);
    click (3, GridKeyboardComponent::Zone::editIcon);
    EXPECT_TRUE (source().isCombinedMode.load());

    engine().keyboardState.removeListener (&recorder);
}

TEST_F (PadGrid, theStarTogglesTheFavouriteAndOnTheEditedPadTheCheckChoosesTheLastNote)
{
    openGrid();
    combinedMode();

    // Each star click flips the favourite around 0.5 while the pad is not edited.
    click (4, GridKeyboardComponent::Zone::starIcon);
    EXPECT_GE (pad (4).padFavEnabled->getValue(), 0.5f);
    click (4, GridKeyboardComponent::Zone::starIcon);
    EXPECT_LT (pad (4).padFavEnabled->getValue(), 0.5f);

    // On the edited pad the same click takes the temporary last note, 9, as the chosen note, flags
    // a slice update and leaves the favourite off.
    engine().setState (4);
    pad (4).lastInputOnMidiMessageTemp.store (juce::MidiMessage::noteOn (1, 9, (juce::uint8) 100));
    pad (4).needsSliceUpdate = false;
    click (4, GridKeyboardComponent::Zone::starIcon);
    EXPECT_EQ (pad (4).lastInputOnMidiMessage.getNoteNumber(), 9);
    EXPECT_TRUE (pad (4).needsSliceUpdate);
    EXPECT_LT (pad (4).padFavEnabled->getValue(), 0.5f);
}

//==============================================================================
// The pad menu.
TEST_F (PadGrid, pasteIsOfferedOnlyAfterAPressOnAPadOrACopy)
{
    auto& g = openGrid();
    // Paste's enabled flag, or false if the item is absent.
    const auto pasteEnabled = [&]
    {
        const auto menu = g.buildPadMenu (3);

        for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
            if (items.getItem().itemID == GridKeyboardComponent::pasteItem)
                return items.getItem().isEnabled;

        return false;
    };

    // (10, 350) lies in the views area below the large grid's bar (220 to 360 down), beside every
    // pad.
    g.mouseDown (mouseAt ({ 10.0f, 350.0f }));
    g.mouseUp (mouseAt ({ 10.0f, 350.0f }, {}));
    EXPECT_FALSE (pasteEnabled()) << "after a press beside every pad";

    // A body press on pad 5 is enough to enable paste; no Copy was chosen.
    click (5, GridKeyboardComponent::Zone::body);
    EXPECT_TRUE (pasteEnabled());

    const auto menu = g.buildPadMenu (3);
    juce::StringArray texts;

    // The iterator's second argument walks into submenus, so Record's items Input, Output and Off
    // follow it in the flat list.
    for (juce::PopupMenu::MenuItemIterator items (menu, true); items.next();)
        texts.add (items.getItem().text);

    EXPECT_EQ (texts, juce::StringArray ({ "Copy", "Paste", "Delete", "Rename", "Record", "Input", "Output", "Off",
                                           "Clean/Reorder pad favs" }));
}

TEST_F (PadGrid, copyThenPasteMakesTheTargetPlayTheCopiedPadsSlice)
{
    auto& g = openGrid();
    loadPads ({ { 3, 70 }, { 8, 80 } });
    combinedMode();
    // Before the paste, pad 8 plays its own pitch 80.
    ASSERT_EQ (playedFor (8), std::set<int> { 80 });

    // Paste with nothing copied leaves the target as it was.
    g.handlePadMenuResult (GridKeyboardComponent::pasteItem, 8);
    EXPECT_EQ (labelOf (8), "pad8.mid") << "nothing copied yet";

    g.handlePadMenuResult (GridKeyboardComponent::copyItem, 3);
    EXPECT_EQ (source().gridSourcePad, 3);
    EXPECT_EQ (source().copySource, &pad (3));

    // The paste copies label and MIDI state, so note 8 now plays 70 while pad 3 plays on
    // unchanged.
    g.handlePadMenuResult (GridKeyboardComponent::pasteItem, 8);
    EXPECT_EQ (labelOf (8), "pad3.mid");
    EXPECT_EQ (pad (8).midiState, pad (3).midiState);
    EXPECT_EQ (playedFor (8), std::set<int> { 70 });
    EXPECT_EQ (playedFor (3), std::set<int> { 70 });
}

TEST_F (PadGrid, deleteEmptiesThePadAndItsNoteThenPlaysNothing)
{
    auto& g = openGrid();
    loadPads ({ { 3, 70 }, { 4, 74 } });
    // Pad 4 is edited and pad 3, which is not, is deleted.
    engine().setState (4);
    engine().reloadGlobalAsYouWere();

    g.handlePadMenuResult (GridKeyboardComponent::deleteItem, 3);
    EXPECT_EQ (pad (3).getMidiFilePath(), "");
    EXPECT_EQ (labelOf (3), "");
    EXPECT_FALSE (source().isCombinedMode.load()) << "the edited pad stays edited";
    EXPECT_EQ (source().stateIndex.load(), 4);

    // Back in combined mode, note 3 plays nothing while note 4 still plays 74.
    combinedMode();
    EXPECT_TRUE (playedFor (3).empty());
    EXPECT_EQ (playedFor (4), std::set<int> { 74 });
}

TEST_F (PadGrid, renameEditsTheLabelInThePadsCellAndReturnNamesThePadOnWhichItWasChosen)
{
    auto& g = openGrid();
    loadPads ({ { 4, 60 } });

    // The editor opens at once, filled with the label pad4.mid, all eight characters selected.
    g.handlePadMenuResult (GridKeyboardComponent::renameItem, 4);
    auto& label = g.renameLabel;
    auto* field = label.getCurrentTextEditor();
    ASSERT_NE (field, nullptr) << "the editor opens at once";
    EXPECT_TRUE (label.isVisible());
    EXPECT_EQ (field->getText(), "pad4.mid");
    EXPECT_EQ (g.getCellText (4), "") << "the editor covers the cell and shows the label itself";
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (GridKeyboardComponent::renameTextColour));
    EXPECT_EQ (label.findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (field->getHighlightedRegion(), juce::Range<int> (0, 8)) << "the old name opens selected";

    // What the editor draws with, as the skins' contrast table checks these
    // colours: the look-and-feel's own selection and caret are light, and
    // would vanish on the pad.
    EXPECT_EQ (field->findColour (juce::TextEditor::textColourId), juce::Colour (GridKeyboardComponent::renameTextColour));
    EXPECT_EQ (field->findColour (juce::TextEditor::highlightColourId), juce::Colour (GridKeyboardComponent::renameSelectionColour));
    EXPECT_EQ (field->findColour (juce::TextEditor::highlightedTextColourId),
               juce::Colour (GridKeyboardComponent::renameSelectedTextColour));
    // The caret is a child component of the field, and its colour is looked up with parents
    // searched.
    const auto* caret = findChild<juce::CaretComponent> (*field);
    ASSERT_NE (caret, nullptr);
    EXPECT_EQ (caret->findColour (juce::CaretComponent::caretColourId, true), juce::Colour (GridKeyboardComponent::renameCaretColour));
    saveScreenshot (render (g), "grid-rename-editor");

    // Another pad pressed meanwhile does not redirect the name.
    press (9, GridKeyboardComponent::Zone::body);
    // The press and release on pad 9 come while pad 4's editor is open.
    release (9);
    ASSERT_TRUE (label.isBeingEdited());

    // The text is set without notification, and Return commits it to pad 4, the pad the menu was
    // opened on.
    field->setText ("Kick loop", false);
    field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (pumpUntil ([&] { return ! label.isVisible(); })) << "the timer hides the editor";
    EXPECT_FALSE (label.isBeingEdited());
    EXPECT_EQ (labelOf (4), "Kick loop");
    EXPECT_EQ (g.getCellText (4), "Kick loop");
    // Pad 9, pressed meanwhile, stays unnamed.
    EXPECT_EQ (labelOf (9), "");
}

TEST_F (PadGrid, escapeInTheRenameEditorKeepsTheLabelAndTheTimerHidesTheEditor)
{
    auto& g = openGrid();
    loadPads ({ { 4, 60 } });

    g.handlePadMenuResult (GridKeyboardComponent::renameItem, 4);
    auto* field = g.renameLabel.getCurrentTextEditor();
    ASSERT_NE (field, nullptr);
    field->setText ("Discarded", false);
    // Escape discards the typed text, and both label and cell text stay pad4.mid.
    field->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));

    EXPECT_TRUE (pumpUntil ([&] { return ! g.renameLabel.isVisible(); }));
    EXPECT_EQ (labelOf (4), "pad4.mid");
    EXPECT_EQ (g.getCellText (4), "pad4.mid");
}

TEST_F (PadGrid, theRenameEditorLiesOverThePadsCellInBothGuiSizes)
{
    struct Case
    {
        bool large;
        int pad;
        juce::Rectangle<int> bounds;
    };

    // The name's box across (the cell's inner width less 1, from x + 5), and
    // from iconSize above the cell's middle as high as centres the editor's
    // line on the name: 104 x 64 cells give 95 x 24 from y + 17, 83 x 51
    // give 74 x 25 from y + 10. It stays inside the cell.
    const Case cases[] = {
        { true, 4, { 421, 17, 95, 24 } },
        { true, 13, { 525, 81, 95, 24 } },
        { false, 13, { 420, 61, 74, 25 } },
        { false, 0, { 5, 10, 74, 25 } },
    };

    // Each case opens its own editor and closes it, so the size can change from case to case.
    for (const auto& c : cases)
    {
        auto& g = openGrid (c.large);
        loadPads ({ { c.pad, 60 } });
        g.handlePadMenuResult (GridKeyboardComponent::renameItem, c.pad);
        EXPECT_EQ (g.renameLabel.getBounds(), c.bounds) << c.large << " " << c.pad;
        closeEditor();
    }
}

// The rename editor shows the pad's name where the cell drew it, in the same
// font: opening it for typing must not make the name jump. Measured on the
// ink of the name alone (each render against one without the name), with the
// old name unselected and no caret, as once typing has begun.
TEST_F (PadGrid, theRenameEditorShowsTheNameWhereTheCellDrewItInBothGuiSizes)
{
    for (const auto large : { true, false })
    {
        SCOPED_TRACE (large ? "large" : "small");
        auto& g = openGrid (large);
        loadPads ({ { 4, 60 } });

        // Changes the label and repaints before rendering, so each picture shows the given name.
        const auto renderWithName = [&] (const juce::String& name)
        {
            pad (4).labelName = name;
            g.repaint();
            return render (g);
        };

        const auto drawn = renderWithName ("Kick");
        // The ink is the difference between a render with the name and one without, so only the
        // name's pixels are measured.
        const auto drawnInk = inkBetween (drawn, renderWithName (""));
        // The name is put back, so the editor opens with it.
        pad (4).labelName = "Kick";

        g.showRenameEditor (4);
        auto* field = g.renameLabel.getCurrentTextEditor();
        ASSERT_NE (field, nullptr);
        ASSERT_EQ (field->getText(), "Kick");
        // Field and label share their justification, which the position checks depend on.
        EXPECT_EQ (field->getJustificationType().getFlags(), g.renameLabel.getJustificationType().getFlags());
        // With no selection and no caret, only the text's ink differs between the editing render
        // and the empty one.
        field->setHighlightedRegion ({});
        field->setCaretVisible (false);
        const auto editing = render (g);
        field->setText ("", false);
        const auto editingInk = inkBetween (editing, render (g));

        // Both pictures, the cell and half a cell below it, four times as large.
        const auto cell = g.getCellArea (4).toNearestInt();
        // The cell and half a cell below it: 96 high for a 64-high cell.
        const auto shown = cell.withHeight (cell.getHeight() * 3 / 2);
        const auto enlarged = [&] (const juce::Image& image)
        {
            return image.getClippedImage (shown).rescaled (shown.getWidth() * 4, shown.getHeight() * 4, juce::Graphics::lowResamplingQuality);
        };

        const auto name = juce::String ("grid-rename-text-") + (large ? "large" : "small");
        saveScreenshot (enlarged (drawn), name + "-drawn");
        saveScreenshot (enlarged (editing), name + "-editing");

        ASSERT_FALSE (drawnInk.isEmpty());
        ASSERT_FALSE (editingInk.isEmpty());
        // Top, bottom, left and right must each lie within one pixel of the drawn name.
        EXPECT_NEAR (editingInk.getY(), drawnInk.getY(), 1) << "drawn " << drawnInk.toString() << ", editing " << editingInk.toString();
        EXPECT_NEAR (editingInk.getBottom(), drawnInk.getBottom(), 1);
        EXPECT_NEAR (editingInk.getX(), drawnInk.getX(), 1) << "drawn " << drawnInk.toString() << ", editing " << editingInk.toString();
        EXPECT_NEAR (editingInk.getRight(), drawnInk.getRight(), 1);

        // The editor is hidden before the editor window closes, so the next size starts without
        // it.
        g.renameLabel.hideEditor (true);
        closeEditor();
    }
}

TEST_F (PadGrid, recordInputTurnsTheEngineOffOutputAndOffTurnItOn)
{
    auto& g = openGrid();
    loadPads ({ { 6, 76 } });
    combinedMode();
    ASSERT_EQ (playedFor (6), std::set<int> { 76 });

    // Record > Input on pad 6 disables the engine and arms input capture, so host note 6 passes
    // through unchanged as pitch 6.
    g.handlePadMenuResult (GridKeyboardComponent::recordInputItem, 6);
    EXPECT_FALSE (engine().engineEnabled.load());
    EXPECT_EQ (playedFor (6), std::set<int> { 6 }) << "the host's MIDI passes through while the input is captured";
    EXPECT_TRUE (processor.grabMidi.armed.load());
    EXPECT_TRUE (processor.grabMidi.captureInput.load());
    EXPECT_EQ (processor.capturePad, 6);

    // Output on pad 7 enables the engine again, keeps capture armed and moves the target to pad 7.
    g.handlePadMenuResult (GridKeyboardComponent::recordOutputItem, 7);
    EXPECT_TRUE (engine().engineEnabled.load());
    EXPECT_TRUE (processor.grabMidi.armed.load());
    EXPECT_FALSE (processor.grabMidi.captureInput.load());
    EXPECT_EQ (processor.capturePad, 7);

    // Input and then Off: Off disarms and enables the engine whatever came before, without
    // flagging pad 7's slice.
    g.handlePadMenuResult (GridKeyboardComponent::recordInputItem, 7);
    g.handlePadMenuResult (GridKeyboardComponent::recordOffItem, 7);
    EXPECT_TRUE (engine().engineEnabled.load());
    EXPECT_FALSE (processor.grabMidi.armed.load());
    EXPECT_FALSE (pad (7).needsSliceUpdate);
    EXPECT_EQ (playedFor (6), std::set<int> { 76 });
}

TEST_F (PadGrid, gatheringFavouritesMovesThemToTheFrontInOrderAndEmptiesEveryOtherPad)
{
    auto& g = openGrid();
    // Pad 119 is loaded too, so gathering must empty the last pad, not only the first page.
    loadPads ({ { 3, 63 }, { 5, 65 }, { 7, 67 }, { 119, 71 } });
    pad (3).padFavEnabled->setValueNotifyingHost (1.0f);
    pad (7).padFavEnabled->setValueNotifyingHost (1.0f);
    combinedMode();

    // Called with pad 0, yet pads 2 to 119 are all checked, so gathering acts across the bank.
    g.handlePadMenuResult (GridKeyboardComponent::gatherFavouritesItem, 0);

    // The favourites keep their index order: pad 3 first, pad 7 second.
    EXPECT_EQ (labelOf (0), "pad3.mid");
    EXPECT_EQ (labelOf (1), "pad7.mid");

    for (int i = 2; i < 120; ++i)
        EXPECT_EQ (pad (i).getMidiFilePath(), "") << i;

    EXPECT_EQ (playedFor (0), std::set<int> { 63 });
    EXPECT_EQ (playedFor (1), std::set<int> { 67 });
    // Note 7 now plays nothing, since slot triggers did not move with the files.
    EXPECT_TRUE (playedFor (7).empty());
    EXPECT_EQ (source().mapping.getSlot (0)->midiTrigger, 0) << "the mapping stays with its slots";
}

//==============================================================================
// The note-map menu.
TEST_F (PadGrid, theNoteMapMenuOffersEveryNoteFromCMinus2ToB7AndAToggle)
{
    auto& g = openGrid();
    juce::StringArray texts;
    juce::Array<int> ids;

    // Submenu entries are skipped, and their items are read by the recursive iterator.
    for (juce::PopupMenu::MenuItemIterator items (g.noteMapMenu, true); items.next();)
    {
        if (items.getItem().subMenu != nullptr)
            continue;

        texts.add (items.getItem().text);
        ids.add (items.getItem().itemID);
    }

    // 120 notes (0 to 119, C-2 to B7) and the toggle make 121. Each note's id is its number plus
    // one, so D#3 (63) has id 64 and 0 is left for a dismissed menu.
    ASSERT_EQ (texts.size(), 121);
    EXPECT_EQ (texts[0], "C-2");
    EXPECT_EQ (texts[64 - 1], "D#3");
    EXPECT_EQ (ids[64 - 1], 64);
    EXPECT_EQ (texts[119], "B7");
    EXPECT_EQ (texts[120], "enable/disable");
    // The toggle's id, 157, lies past every note id.
    EXPECT_EQ (ids[120], 157);
}

TEST_F (PadGrid, bindingAPadToD3SharpMakesNote63PlayItAndTheToggleSilencesIt)
{
    auto& g = openGrid();
    loadPads ({ { 5, 77 } });
    combinedMode();

    // Id 64 binds slot 5 to note 63, so host note 63 plays pad 5's pitch 77 and note 5 plays
    // nothing.
    g.handleNoteMapMenuResult (64, 5);
    EXPECT_EQ (source().mapping.getSlot (5)->midiTrigger, 63);
    EXPECT_EQ (playedFor (63), std::set<int> { 77 });
    EXPECT_TRUE (playedFor (5).empty());

    // The toggle disables the slot; the trigger stays 63 but lets nothing through.
    g.handleNoteMapMenuResult (157, 5);
    EXPECT_FALSE (source().mapping.getSlot (5)->enabled);
    EXPECT_TRUE (playedFor (63).empty()) << "a disabled slot lets no note through";

    // Id 0 is a dismissed menu, so the slot stays disabled instead of toggling back.
    g.handleNoteMapMenuResult (0, 5);
    EXPECT_FALSE (source().mapping.getSlot (5)->enabled) << "a dismissed menu changes nothing";
}

TEST_F (PadGrid, bindingAPadToAnotherLoadedPadsNoteLayersBothUnderThatNote)
{
    auto& g = openGrid();
    loadPads ({ { 5, 77 }, { 9, 81 } });
    combinedMode();

    // The combined player has the note's group of one pad loaded.
    ASSERT_EQ (playedFor (9), std::set<int> { 81 });

    // Id 10 binds slot 5 to note 9, the trigger pad 9 already has.
    g.handleNoteMapMenuResult (10, 5);
    ASSERT_EQ (source().mapping.getSlot (5)->midiTrigger, 9);
    EXPECT_EQ (playedFor (9), (std::set<int> { 77, 81 })) << "the combined player still plays the group it had before the binding";
    EXPECT_TRUE (playedFor (5).empty());
}

TEST_F (PadGrid, theNoteMapMenuLeavesAPadWithoutASlotAlone)
{
    auto& g = openGrid();
    source().mapping.slots.removeRange (3, 200);

    // Once only three slots remain, pad 10 has none, and binding and toggling add none.
    g.handleNoteMapMenuResult (64, 10);
    g.handleNoteMapMenuResult (157, 10);
    EXPECT_EQ (source().mapping.size(), 3);

    // Pad 2 still has a slot and takes the binding.
    g.handleNoteMapMenuResult (64, 2);
    EXPECT_EQ (source().mapping.getSlot (2)->midiTrigger, 63);
}

//==============================================================================
// Drops.
TEST_F (PadGrid, threeFilesDroppedOnPadFiveLoadFiveSixAndSevenInOrder)
{
    auto& g = openGrid();
    combinedMode();
    const juce::StringArray files { midiFile ("a.mid", 60).getFullPathName(), midiFile ("b.mid", 61).getFullPathName(),
                                    midiFile ("c.mid", 62).getFullPathName() };

    // With the pointer over pad 5, the first file goes there and each later file to the next pad.
    pointerAt (g.getCellArea (5).getCentre());
    g.fileDragEnter (files, 0, 0);
    g.filesDropped (files, 0, 0);

    EXPECT_EQ (labelOf (5), "a.mid");
    EXPECT_EQ (labelOf (6), "b.mid");
    EXPECT_EQ (labelOf (7), "c.mid");
    // A drop clears the drag state as an exit does.
    EXPECT_FALSE (g.dragOver);
    EXPECT_EQ (g.dragItemCount, 0);
    EXPECT_EQ (playedFor (6), std::set<int> { 61 });
    EXPECT_EQ (playedFor (7), std::set<int> { 62 });
}

TEST_F (PadGrid, aFolderOrAnotherFileInTheSelectionIsSkippedAndTheRestGoToTheirOwnPads)
{
    auto& g = openGrid();
    loadPads ({ { 0, 50 } });
    const auto text = folder.getChildFile ("notes.txt");
    text.replaceWithText ("not MIDI");
    // Dropped on pad 0, each file keeps its offset: the folder at offset 0 is skipped and pad 0
    // keeps pad0.mid. c.mid, sixth, lands on pad 5, while the text and missing files leave pads 3
    // and 4 empty.
    const juce::StringArray files { folder.getFullPathName(), midiFile ("a.mid", 60).getFullPathName(),
                                    midiFile ("b.mid", 61).getFullPathName(), text.getFullPathName(),
                                    folder.getChildFile ("missing.mid").getFullPathName(),
                                    midiFile ("c.mid", 62).getFullPathName() };

    pointerAt (g.getCellArea (0).getCentre());
    g.filesDropped (files, 0, 0);

    EXPECT_EQ (labelOf (0), "pad0.mid");
    EXPECT_EQ (labelOf (1), "a.mid");
    EXPECT_EQ (labelOf (2), "b.mid");
    EXPECT_EQ (labelOf (3), "");
    EXPECT_EQ (labelOf (4), "");
    EXPECT_EQ (labelOf (5), "c.mid");
    // No state is cached under the folder's path.
    EXPECT_EQ (source().padBank.getCachedState (folder.getFullPathName()), nullptr) << "the folder was never bound";
}

// A file far larger than a MIDI file may be (64 GiB, sparse) among dropped
// files: its pad takes it as a file that is no MIDI file (named, silent), the
// others load, and not a byte of it is read; before, the drop held the window
// for seconds while JUCE read 200 MiB of it.
TEST_F (PadGrid, aFileOverTheLimitInADropLoadsUnreadAsAFileThatIsNoMidiAndTheOthersLoad)
{
    auto& g = openGrid();
    combinedMode();
    const auto junk = folder.getChildFile ("junk.mid");
    // A .mid name holding text: its pad is named but plays nothing.
    ASSERT_TRUE (junk.replaceWithText ("not MIDI"));
    const auto huge = oversized_midi::huge (folder.getChildFile ("huge.mid"), padFile (66));
    const juce::StringArray files { midiFile ("a.mid", 60).getFullPathName(), huge.getFullPathName(),
                                    junk.getFullPathName(), midiFile ("b.mid", 61).getFullPathName() };

    // Set up before the drop; namesRead then tells which files in the folder were read.
    oversized_midi::ReadWatch watch (folder);

    pointerAt (g.getCellArea (5).getCentre());
    g.fileDragEnter (files, 0, 0);
    g.filesDropped (files, 0, 0);

    EXPECT_EQ (labelOf (5), "a.mid");
    EXPECT_EQ (labelOf (6), "huge.mid");
    EXPECT_EQ (labelOf (7), "junk.mid");
    EXPECT_EQ (labelOf (8), "b.mid");
    EXPECT_TRUE (pad (6).getEditMidi()->sequence.notes.isEmpty());
    EXPECT_TRUE (pad (7).getEditMidi()->sequence.notes.isEmpty());
    EXPECT_EQ (playedFor (5), std::set<int> { 60 });
    EXPECT_EQ (playedFor (6), std::set<int> {});
    EXPECT_EQ (playedFor (7), std::set<int> {});
    EXPECT_EQ (playedFor (8), std::set<int> { 61 });

    const auto read = watch.namesRead();
    EXPECT_EQ (read.count ("a.mid"), 1u) << "the watch saw no read";
    EXPECT_EQ (read.count ("huge.mid"), 0u) << "the file over the limit was read";
}

TEST_F (PadGrid, browserRowsDroppedOnPadTenFillTenToNineteen)
{
    auto& g = openGrid();
    juce::Array<juce::var> rows;

    for (int i = 0; i < 10; ++i)
        rows.add (midiFile ("row" + juce::String (i) + ".mid", 40 + i).getFullPathName());

    // Browser rows arrive as a var array of paths, with no source component.
    juce::DragAndDropTarget::SourceDetails details (juce::var (rows), nullptr, {});
    pointerAt (g.getCellArea (10).getCentre());
    g.itemDragEnter (details);
    // Enter counts the rows: ten items from pad 10 cover pads 10 to 19.
    EXPECT_EQ (g.dragItemCount, 10);
    EXPECT_TRUE (g.dragOver);
    g.itemDropped (details);

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (labelOf (10 + i), "row" + juce::String (i) + ".mid");

    // Pad 20 stays empty, just past the ten rows.
    EXPECT_EQ (labelOf (20), "");
    EXPECT_FALSE (g.dragOver);
}

TEST_F (PadGrid, twelveFilesOnPad118FillTheLastPadsAndSkipWhatLiesPastTheBank)
{
    auto& g = openGrid();
    juce::StringArray files;

    for (int i = 0; i < 12; ++i)
        files.add (midiFile ("f" + juce::String (i) + ".mid", 40 + i).getFullPathName());

    // Twelve files from pad 118: pads 118 to 127 take ten. Files 10 and 11 would fall past pad 127
    // and are neither loaded nor cached.
    g.loadSamplesIntoCells (files, 118);

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (labelOf (118 + i), "f" + juce::String (i) + ".mid");

    EXPECT_EQ (source().padBank.getCachedState (files[10]), nullptr);
    EXPECT_EQ (source().padBank.getCachedState (files[11]), nullptr);
}

TEST_F (PadGrid, aPadsOwnExportedFileDroppedBackOnItIsNotReloaded)
{
    auto& g = openGrid();
    loadPads ({ { 3, 60 } });
    // Named as pad 3's export behind a leading number, with content (pitch 90) unlike pad 3's.
    const auto exported = pad_test::writeMidi (folder.getChildFile ("4 - pad3.mid"), padFile (90));

    // Dropped back on pad 3 it is not reloaded and pad 3 keeps its label; on pad 4 it loads like
    // any file.
    g.loadSamplesIntoCells ({ exported.getFullPathName() }, 3);
    EXPECT_EQ (labelOf (3), "pad3.mid");

    g.loadSamplesIntoCells ({ exported.getFullPathName() }, 4);
    EXPECT_EQ (labelOf (4), "4 - pad3.mid");

    // The browser's rows dropped on the pad the same way.
    juce::DragAndDropTarget::SourceDetails details (juce::var (juce::Array<juce::var> { exported.getFullPathName() }), nullptr, {});
    // The browser drop reads its target from the hooked pointer, here over pad 3.
    pointerAt (g.getCellArea (3).getCentre());
    g.itemDropped (details);
    EXPECT_EQ (labelOf (3), "pad3.mid");
}

TEST_F (PadGrid, aDropBesideEveryPadLoadsTheFirstFileIntoTheEditedPadAndTheRestFromPadZero)
{
    auto& g = openGrid();
    const juce::StringArray files { midiFile ("a.mid", 60).getFullPathName(), midiFile ("b.mid", 61).getFullPathName(),
                                    midiFile ("c.mid", 62).getFullPathName() };

    // (400, 340) lies in the large grid's views area, beside every pad.
    pointerAt ({ 400.0f, 340.0f });
    // With pad 9 edited, the first file goes to pad 9 and the rest fill from pad 0: b on 0, c on
    // 1.
    engine().setState (9);
    g.filesDropped (files, 0, 0);
    EXPECT_EQ (labelOf (9), "a.mid");
    EXPECT_EQ (labelOf (0), "b.mid");
    EXPECT_EQ (labelOf (1), "c.mid");

    // In combined mode the first file goes to no pad.
    combinedMode();
    const juce::StringArray more { midiFile ("d.mid", 63).getFullPathName(), midiFile ("e.mid", 64).getFullPathName() };
    // d.mid is dropped nowhere, and e.mid, the second file, goes to pad 0.
    g.filesDropped (more, 0, 0);
    EXPECT_EQ (labelOf (0), "e.mid");
    EXPECT_EQ (labelOf (9), "a.mid");

    // No pad from 1 to 127 got d.mid either.
    for (int i = 1; i < 128; ++i)
        EXPECT_NE (labelOf (i), "d.mid") << i;
}

TEST_F (PadGrid, draggingPadTwoOntoPadNineExchangesThemAndTheMappingStaysWithItsSlots)
{
    auto& g = openGrid();
    loadPads ({ { 2, 62 }, { 9, 69 } });
    combinedMode();
    // A slice size set on pad 2 must travel with it to pad 9.
    pad (2).singleSliceSize->setValue (8.0f);

    press (2, GridKeyboardComponent::Zone::body);
    const auto target = g.getCellArea (9).getCentre();
    // A drag from pad 2's body to pad 9's centre starts a pad drag.
    g.mouseDrag (mouseAt (target));
    EXPECT_TRUE (g.isDraggingPad);
    pointerAt (target);
    g.mouseUp (mouseAt (target, {}));

    // The internal drag arrives as the text CellDrag with the grid as its source, and the target
    // is where the hooked pointer lies.
    juce::DragAndDropTarget::SourceDetails details (juce::var ("CellDrag"), &g, {});
    g.itemDropped (details);

    EXPECT_EQ (labelOf (9), "pad2.mid");
    EXPECT_EQ (labelOf (2), "pad9.mid");
    EXPECT_EQ (pad (9).singleSliceSize->getValue(), 8.0f);
    // Triggers stay with their slots, so note 9 now plays pad 2's 62 and note 2 plays 69.
    EXPECT_EQ (source().mapping.getSlot (2)->midiTrigger, 2);
    EXPECT_EQ (source().mapping.getSlot (9)->midiTrigger, 9);
    EXPECT_EQ (playedFor (9), std::set<int> { 62 });
    EXPECT_EQ (playedFor (2), std::set<int> { 69 });
    EXPECT_FALSE (g.isDraggingPad);
}

TEST_F (PadGrid, aPadReleasedOnItselfOrOutsideTheGridStaysWhereItWas)
{
    auto& g = openGrid();
    loadPads ({ { 2, 62 } });

    press (2, GridKeyboardComponent::Zone::body);
    // A five-pixel drag released on pad 2 itself moves nothing.
    g.mouseDrag (mouseAt (g.getCellArea (2).getCentre() + juce::Point<float> (5, 0)));
    g.mouseUp (mouseAt (g.getCellArea (2).getCentre(), {}));
    EXPECT_EQ (labelOf (2), "pad2.mid");

    press (2, GridKeyboardComponent::Zone::body);
    // x = 900 lies past the grid's 832-pixel right edge while a next page exists.
    g.mouseDrag (mouseAt ({ 900.0f, 30.0f }));
    EXPECT_TRUE (g.pageUpWhileDragging) << "held beyond the right edge of a grid with a next page";
    g.mouseUp (mouseAt ({ 900.0f, 30.0f }, {}));
    // The release ends the paging and drops outside the grid, so pad 2 stays where it was.
    EXPECT_FALSE (g.pageUpWhileDragging);
    EXPECT_EQ (labelOf (2), "pad2.mid");
}

TEST_F (PadGrid, aPadHeldBeyondTheRightEdgePagesForwardAtTheSlowTimersTick)
{
    auto& g = openGrid();
    press (2, GridKeyboardComponent::Zone::body);
    g.mouseDrag (mouseAt ({ 900.0f, 30.0f }));
    ASSERT_TRUE (g.pageUpWhileDragging);

    // The page turns at a timer tick, so the test pumps until it changes; one step gives 24.
    EXPECT_TRUE (pumpUntil ([&] { return g.lowestVisibleKey != 0.0f; }));
    EXPECT_EQ (g.lowestVisibleKey, 24.0f);
    g.mouseUp (mouseAt ({ 900.0f, 30.0f }, {}));
}

TEST_F (PadGrid, aDragFromTheDragIconHandsOneFreshFileOutAndTheRestOfThePressDoesNothing)
{
    auto& g = openGrid();
    loadPads ({ { 3, 60 }, { 9, 69 } });
    combinedMode();
    KeyboardRecorder recorder;
    engine().keyboardState.addListener (&recorder);

    // On pad 3's drag icon, a small drag hands the pad out as a file through the external drag
    // hook.
    press (3, GridKeyboardComponent::Zone::dragIcon);
    g.mouseDrag (mouseAt (pointOf (3, GridKeyboardComponent::Zone::dragIcon) + juce::Point<float> (2, 1)));

    ASSERT_EQ (hooks.draggedOut.size(), 1);
    ASSERT_EQ (hooks.draggedOut[0].size(), 1);
    const juce::File file (hooks.draggedOut[0][0]);
    EXPECT_TRUE (file.existsAsFile());
    // A file written for this drag, named from pad 3, with moving allowed.
    EXPECT_TRUE (file.getFileName().startsWith ("pad3")) << file.getFileName();
    EXPECT_TRUE (hooks.canMoveDraggedFiles);

    // The pointer goes on over another pad and is released there.
    const auto target = g.getCellArea (9).getCentre();
    // Further drags over pad 9 start neither a second drag-out nor a pad drag.
    g.mouseDrag (mouseAt (target));
    g.mouseDrag (mouseAt (pointOf (9, GridKeyboardComponent::Zone::dragIcon)));
    EXPECT_FALSE (g.isDraggingPad);
    pointerAt (target);
    g.mouseUp (mouseAt (target, {}));

    engine().keyboardState.removeListener (&recorder);
    EXPECT_EQ (hooks.draggedOut.size(), 1) << "no further file";
    EXPECT_EQ (labelOf (3), "pad3.mid") << "no exchange";
    EXPECT_EQ (labelOf (9), "pad9.mid");
    EXPECT_TRUE (recorder.notes.empty()) << "no note sounds";
}

//==============================================================================
// Menus against a closing editor and the pad they were opened on. A menu lies
// inside the editor's window; these need a display.
juce::Component* findMenuWindow()
{
    // Searches from the topmost desktop component down for a showing component named menu.
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i))
            if (auto* menu = findChild<juce::Component> (*window, [] (juce::Component& c) { return c.getName() == "menu" && c.isShowing(); }))
                return menu;

    return nullptr;
}

// In a desktop window: these run with the real-window tests.
class PadGridMenuRealWindow : public PadGrid {};

TEST_F (PadGridMenuRealWindow, thePadMenuActsOnThePadThatWasPressedNotOnTheFocusedPadLater)
{
    if (! hasDisplay())
        GTEST_SKIP() << "a menu window needs a display";

    auto& g = openGrid();
    loadPads ({ { 5, 65 } });
    // The editor becomes a desktop window of its own, so the menu can open inside it.
    editor->setTopLeftPosition (30, 30);
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (pumpUntilShown (*editor));

    // Looked at as soon as it opens (a message after the press): a menu of a
    // process without the keyboard focus closes itself at its first timer tick.
    press (5, GridKeyboardComponent::Zone::body, juce::ModifierKeys::rightButtonModifier);
    // Set inside the pump's condition, so it points at the menu once found.
    juce::Component* menu = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { return (menu = findMenuWindow()) != nullptr; }));
    EXPECT_TRUE (editor->isParentOf (menu));

    // The focused pad moves on to pad 9 before an item is chosen.
    pointerAt (g.getCellArea (9).getCentre());
    // The processor's focus and the pointer both move to pad 9 before the item is chosen.
    processor.padIndex = 9;
    processor.padSource = &pad (9);

    // Down then Return chooses the first item, Copy, which the expected copy source confirms.
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

    EXPECT_TRUE (pumpUntil ([&] { return source().copySource != nullptr; })) << "the chosen item acts a message later";
    EXPECT_EQ (source().copySource, &pad (5));
    // The window leaves the desktop before the fixture closes the editor.
    editor->removeFromDesktop();
}

TEST_F (PadGridMenuRealWindow, aMenuOpenWhenTheEditorClosesGoesWithItAndActsOnNothing)
{
    if (! hasDisplay())
        GTEST_SKIP() << "a menu window needs a display";

    openGrid();
    editor->setTopLeftPosition (30, 30);
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (pumpUntilShown (*editor));

    // A press on the mapping area opens the note-map menu for pad 6.
    press (6, GridKeyboardComponent::Zone::mappingArea);
    ASSERT_TRUE (pumpUntil ([] { return findMenuWindow() != nullptr; }));

    // Closing the editor must take the menu with it, with no result acting.
    closeEditor();

    EXPECT_TRUE (pumpUntil ([] { return findMenuWindow() == nullptr; }));
    // Slot 6 keeps its trigger 6, so no binding was applied.
    EXPECT_EQ (source().mapping.getSlot (6)->midiTrigger, 6);
}

} // namespace

} // namespace pad_grid_tests

// The FILTER tab against the real processor: the channel filter's buttons and
// "SELECT ALL" / "CLEAR", the track list of the current source with its tick
// boxes, the layout in both GUI sizes, and a switched-off channel silenced in
// what the engine plays.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "CorpusPadPlayback.h"
#include "PadSourceTestSupport.h"
#include "PanelTestSupport.h"

namespace filter_panel_tests
{

using namespace gui_support;
using namespace control_test;
using panel_test::namedTracks;

namespace
{

using Bounds = juce::Rectangle<int>;

// Builds a one-button mouse event on the component at (x, 5) with the given click count, so tests
// can call the list model's click handlers directly. In these tests x 10 falls in a row's tick box
// and x 60 on its name.
juce::MouseEvent eventAt (juce::Component& component, int x, int clicks)
{
    const juce::Point<float> position ((float) x, 5.0f);
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, position, now, clicks, false };
}

// Fixture with a FILTER panel built on the fixture's processor; combined() and pad() give the
// sources whose filter parameters the tests read back.
class Filters : public ::testing::Test, protected EditorFixture
{
public:
    lm::MultiMidiSamplerSource& combined() { return combinedOf (processor); }
    lm::MidiSamplerSource& pad (int index) { return padOf (processor, index); }

    // Writes the MIDI file into a fresh folder named after `name` and points the pad bank's slot
    // `index` at it, so the pad's tracks come from that file.
    void load (int index, const juce::MidiFile& file, const juce::String& name)
    {
        const auto written = pad_test::writeMidi (testing_support::freshFolder (name).getChildFile (name + ".mid"), file);
        combined().padBank.applyMidiPath (index, written.getFullPathName(), nullptr);
    }

    // Selects a pad (negative: combined mode) and waits until the panel and
    // its controls have each looked at the sources once more (the slowest,
    // the track list, every 100 ms).
    void edit (int index)
    {
        processor.midiProcessor->setState (index);
        // An ASSERT in a helper ends only this helper on failure; the calling test keeps running.
        ASSERT_TRUE (pumpTimerTicks (100));
    }

    // Tracks are indexed from 0, like their parameters.
    bool trackOn (lm::MidiSamplerSource& source, int track) { return isOn (source.trackFilters.parameters[track]); }
    // Channels are counted from 1 but their parameters from 0, so channel 7 is parameters[6].
    bool channelOn (lm::MidiSamplerSource& source, int channel) { return isOn (source.channelFilters.parameters[channel - 1]); }

    // Built once per test; tests that depend on layout or rendering give it bounds themselves.
    lm::FilterPanel panel { processor };
    lm::TrackListChoice& list() { return *panel.trackFilter->trackList; }
};

//==============================================================================
struct FilterLayoutCase
{
    int guiHeight;
    Bounds trackFilter, channelFilter, trackList, channelGroup, trackButtons, channelButtons;
    juce::Point<int> lastChannelButton;
    int cell;
};

class FilterLayout : public Filters, public ::testing::WithParamInterface<FilterLayoutCase>
{
};

TEST_P (FilterLayout, placesBothFiltersAndLinesUpTheirButtonPairs)
{
    const auto& c = GetParam();
    // Sets the GUI height before setBounds, so the layout below is computed for that size.
    setWindowSettings (processor, c.guiHeight, true);
    panel.setBounds (0, 0, 864, 220);

    auto& tracks = *panel.trackFilter;
    auto& channels = *panel.channelFilter;
    EXPECT_EQ (tracks.getBounds(), c.trackFilter);
    EXPECT_EQ (channels.getBounds(), c.channelFilter);
    EXPECT_EQ (tracks.trackList->getBounds(), c.trackList);
    EXPECT_EQ (channels.channelGroup->getBounds(), c.channelGroup);
    EXPECT_EQ (tracks.selectAllButton.getBounds().getUnion (tracks.clearButton.getBounds()), c.trackButtons);
    EXPECT_EQ (channels.selectAllButton.getBounds().getUnion (channels.clearButton.getBounds()), c.channelButtons);
    // The two filters' SELECT ALL buttons sit on one line.
    EXPECT_EQ (tracks.selectAllButton.getY(), channels.selectAllButton.getY());

    const auto& buttons = channels.channelGroup->buttons;
    EXPECT_EQ (buttons[0]->getBounds(), Bounds (0, 0, c.cell == 44 ? 44 : 35, c.cell == 44 ? 30 : 24));
    // Button 15 is column 3 of row 3: large 3 * 44 = 132 and 3 * 30 = 90; small 3 * 35 = 105 and 3
    // * 24 = 72.
    EXPECT_EQ (buttons[15]->getPosition(), c.lastChannelButton);
    EXPECT_EQ (buttons[4]->getX(), 0) << "rows of four";
}

// The cases are named "large" and "small" after their GUI height.
INSTANTIATE_TEST_SUITE_P (FilterPanel, FilterLayout, ::testing::Values (
    FilterLayoutCase { 676, { 110, 10, 414, 210 }, { 534, 10, 176, 210 }, { 0, 27, 414, 122 }, { 0, 30, 176, 120 },
                       { 0, 150, 176, 25 }, { 0, 150, 176, 25 }, { 132, 90 }, 44 },
    FilterLayoutCase { 543, { 88, 10, 331, 210 }, { 429, 10, 140, 210 }, { 0, 27, 331, 98 }, { 0, 30, 140, 96 },
                       { 0, 126, 140, 20 }, { 0, 126, 140, 20 }, { 105, 72 }, 35 }),
    [] (const auto& info) { return std::string (info.param.guiHeight == 676 ? "large" : "small"); });

TEST_F (Filters, aGroupSmallerThanItsCellsShrinksTheCellsAtItsEdges)
{
    setWindowSettings (processor, 676, true);
    auto& group = *panel.channelFilter->channelGroup;
    group.setBounds (0, 0, 150, 100);

    // With 44 x 30 cells, column 3 starts at 132 and has only 150 - 132 = 18 pixels left; row 3
    // starts at 90 and has 100 - 90 = 10.
    EXPECT_EQ (group.buttons[3]->getBounds(), Bounds (132, 0, 18, 30));
    EXPECT_EQ (group.buttons[12]->getBounds(), Bounds (0, 90, 44, 10));
    EXPECT_EQ (group.buttons[15]->getBounds(), Bounds (132, 90, 18, 10));
}

//==============================================================================
TEST_F (Filters, selectAllAndClearSwitchEveryEnabledChannelOfTheCurrentSource)
{
    // editedPad goes to setState (-1 is combined mode), previewedPad to previewedPadIndex, and
    // target picks the source the buttons must change. With another pad held down, that source is
    // the combined one.
    struct Case
    {
        const char* name;
        int editedPad;
        int previewedPad;
        lm::MidiSamplerSource* (*target) (Filters&);
    };

    const Case cases[] = {
        { "combined mode", -1, -1, [] (Filters& f) -> lm::MidiSamplerSource* { return &f.combined(); } },
        { "pad mode", 8, -1, [] (Filters& f) -> lm::MidiSamplerSource* { return &f.pad (8); } },
        { "another pad held down", 8, 11, [] (Filters& f) -> lm::MidiSamplerSource* { return &f.combined(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor.midiProcessor->setState (c.editedPad);
        combined().previewedPadIndex = c.previewedPad;
        auto& target = *c.target (*this);
        // A disabled parameter must keep its value: channel 7 stays on through CLEAR.
        target.channelFilters.parameters[6]->enabled = false;

        clickNow (panel.channelFilter->clearButton);

        for (int channel = 1; channel <= 16; ++channel)
            EXPECT_EQ (channelOn (target, channel), channel == 7) << "channel " << channel << " (7 is disabled)";

        // Checks whichever of the combined source and pad 8 is not the target.
        EXPECT_TRUE (channelOn (&target == &pad (8) ? combined() : pad (8), 1)) << "the other source is left alone";

        // The buttons catch up with the parameters only on a later timer tick, hence the pump.
        EXPECT_TRUE (pumpUntil ([&] { return ! panel.channelFilter->channelGroup->buttons[0]->getToggleState(); }))
            << "the buttons follow";

        target.channelFilters.parameters[6]->enabled = true;
        // Channel 7 is switched on again but set off, so SELECT ALL has to turn it back on.
        target.channelFilters.parameters[6]->setValue (0.0f);
        clickNow (panel.channelFilter->selectAllButton);

        for (int channel = 1; channel <= 16; ++channel)
            EXPECT_TRUE (channelOn (target, channel)) << "channel " << channel;

        // Clears the preview so the next case starts without a pad held down.
        combined().previewedPadIndex = -1;
    }
}

TEST_F (Filters, withoutACurrentSourceTheChannelButtonsChangeNothing)
{
    // State 300 leaves the panel with no current source.
    edit (300);
    clickNow (panel.channelFilter->clearButton);
    clickNow (*panel.channelFilter->channelGroup->buttons[2]);

    // Channel 3 is buttons[2]; the combined source, the first pad and the last pad must all keep
    // it on after both clicks.
    for (auto* source : { (lm::MidiSamplerSource*) &combined(), &pad (0), &pad (127) })
        EXPECT_TRUE (channelOn (*source, 3));
}

//==============================================================================
TEST_F (Filters, theListShowsTheCurrentSourcesTracksAndNoTracksInTheUpperHalfWithoutThem)
{
    // A size and bounds are needed so render() produces a list image to inspect.
    setWindowSettings (processor, 676, true);
    panel.setBounds (0, 0, 864, 220);
    load (4, namedTracks ({ "Drums", "Bass", "Keys" }), "three");

    edit (4);
    ASSERT_EQ (list().getTracks().size(), 3);
    EXPECT_EQ (list().getTracks()[1].name, "Bass");
    EXPECT_EQ (list().getModel()->getNumRows(), 3);

    for (const int emptyCase : { 5, 300 })   // a pad without a clip, then no current source
    {
        edit (emptyCase);
        EXPECT_EQ (list().getModel()->getNumRows(), 0);

        const auto image = render (list());
        const auto blue = juce::Colour (0xff85b4e1);
        // Counts pixels within 40 of the colour inside the list's two-pixel outline, over rows
        // from..to.
        auto bluishRows = [&] (int from, int to)
        {
            int found = 0;

            // Inside the list's outline.
            for (int y = juce::jmax (from, 2); y < juce::jmin (to, image.getHeight() - 2); ++y)
                for (int x = 2; x < image.getWidth() - 2; ++x)
                    if (sameColour (image.getPixelAt (x, y), blue, 40))
                        ++found;

            return found;
        };

        // The text must be in the top half; no match is allowed from two rows below the middle
        // down.
        EXPECT_GT (bluishRows (0, image.getHeight() / 2), 10) << "\"no tracks\" in the upper half";
        EXPECT_EQ (bluishRows (image.getHeight() / 2 + 2, image.getHeight()), 0);
    }
}

TEST_F (Filters, aClipWithMoreThanAHundredTracksListsTheFirstHundred)
{
    juce::StringArray names;

    for (int i = 0; i < 101; ++i)
        names.add ("T" + juce::String (i));

    load (2, namedTracks (names), "many");
    edit (2);

    EXPECT_EQ (list().getTracks().size(), 101);
    // All 101 tracks are read, but the model shows only 100 rows.
    EXPECT_EQ (list().getModel()->getNumRows(), 100);
}

TEST_F (Filters, theTickBoxFlipsATrackTheNameOnlySelectsADoubleClickFlipsAndReturnFlipsTheSelectedRow)
{
    panel.setBounds (0, 0, 864, 220);
    load (3, namedTracks ({ "Drums", "Bass", "Keys" }), "ticks");
    edit (3);
    auto& model = *list().getModel();
    auto& source = pad (3);

    // x 10 is in the tick box: track 1 flips off and row 1 becomes selected.
    model.listBoxItemClicked (1, eventAt (list(), 10, 1));
    EXPECT_FALSE (trackOn (source, 1)) << "a click in the tick box square";
    EXPECT_EQ (list().getSelectedRow(), 1);

    model.listBoxItemClicked (2, eventAt (list(), 60, 1));
    EXPECT_TRUE (trackOn (source, 2)) << "a click on the name only selects";
    EXPECT_EQ (list().getSelectedRow(), 2);

    // A double click on the name flips track 2 even though a single click there did not.
    model.listBoxItemDoubleClicked (2, eventAt (list(), 60, 2));
    EXPECT_FALSE (trackOn (source, 2));

    // The row argument 0 is ignored; Return flips the selected row 2 back on.
    model.returnKeyPressed (0);
    EXPECT_TRUE (trackOn (source, 2)) << "Return flips the last selected row";

    // Rows 100 and -1 lie outside the 100 track parameters; the loop then checks that only track 1
    // is off.
    model.listBoxItemDoubleClicked (100, eventAt (list(), 60, 2));
    model.listBoxItemClicked (-1, eventAt (list(), 5, 1));

    for (int track = 0; track < 100; ++track)
        ASSERT_EQ (trackOn (source, track), track != 1) << "rows outside the parameters change nothing";
}

TEST_F (Filters, trackFilterButtonsActOnTheCurrentSourceAndDoNothingWithoutOne)
{
    load (3, namedTracks ({ "Drums", "Bass" }), "buttons");
    edit (3);

    // CLEAR covers every track parameter of pad 3 (track 99 too), not just its two named tracks,
    // and leaves the combined source alone.
    clickNow (panel.trackFilter->clearButton);
    EXPECT_FALSE (trackOn (pad (3), 0));
    EXPECT_FALSE (trackOn (pad (3), 99));
    EXPECT_TRUE (trackOn (combined(), 0));

    clickNow (panel.trackFilter->selectAllButton);
    EXPECT_TRUE (trackOn (pad (3), 0));

    // The list still holds pad 3's parameters from its last look-up.
    edit (300);
    clickNow (panel.trackFilter->clearButton);
    // Flipping a row with no current source must not reach pad 3, whose parameters the list still
    // holds.
    list().flipEnablement (0);
    EXPECT_TRUE (trackOn (pad (3), 0)) << "a pad that is no longer shown keeps its filters";
    EXPECT_TRUE (trackOn (pad (3), 1));

    edit (-1);
    // In combined mode CLEAR changes the combined source only; pad 3 keeps track 5 on.
    clickNow (panel.trackFilter->clearButton);
    EXPECT_FALSE (trackOn (combined(), 5));
    EXPECT_TRUE (trackOn (pad (3), 5));
}

TEST_F (Filters, switchedOffTracksShowTheirNamesAtSixtyPercentOfTheTextAlpha)
{
    EXPECT_EQ (lm::TrackListChoice::nameColour (juce::Colour (0xff102030), true).getARGB(), 0xff102030u);
    // 60% of alpha 0xff is 153, that is 0x99.
    EXPECT_EQ (lm::TrackListChoice::nameColour (juce::Colour (0xff102030), false).getARGB(), 0x99102030u);
    // 0x80 is 128 and 128 * 0.6 = 76.8, which becomes 77.
    EXPECT_EQ (lm::TrackListChoice::nameColour (juce::Colour (0x80ffffff), false).getAlpha(), 77);
}

//==============================================================================
// Two notes at once on channels 1 and 2; switching channel 2 off in the FILTER
// tab leaves only channel 1 in what the engine sends.
TEST_F (Filters, aChannelSwitchedOffIsSilencedInTheEnginesOutput)
{
    juce::MidiMessageSequence track;
    // Both notes start at 0.0 and end at 0.5, so they overlap; end of track comes at 4.0.
    track.addEvent (pad_test::stamped (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.0));
    track.addEvent (pad_test::stamped (juce::MidiMessage::noteOff (1, 60), 0.5));
    track.addEvent (pad_test::stamped (juce::MidiMessage::noteOn (2, 64, (juce::uint8) 100), 0.0));
    track.addEvent (pad_test::stamped (juce::MidiMessage::noteOff (2, 64), 0.5));
    track.addEvent (pad_test::stamped (juce::MidiMessage::endOfTrack(), 4.0));
    // Pairs each note-on with its note-off in the sequence.
    track.updateMatchedPairs();
    load (0, testing_support::makeMidiFile (pad_test::fileTicks, { track }), "channels");
    edit (0);
    processor.midiProcessor->reloadPlayer (*processor.midiProcessor->padSampler);   // as the browser does after a load

    processor.setRateAndBufferSizeDetails (corpus_pad::sampleRate, corpus_pad::blockSize);
    // Uses the same sample rate and block size the corpus helpers play with.
    processor.prepareToPlay (corpus_pad::sampleRate, corpus_pad::blockSize);
    corpus_pad::HostTransport transport;
    processor.setPlayHead (&transport);
    corpus_pad::useTempo (processor, transport, 120.0);
    // Triggers pad 0 with the note number held in its lastInputOnMidiMessage.
    const auto key = pad (0).lastInputOnMidiMessage.getNoteNumber();

    // Holds the pad's key from 0 to 7000 of an 8000 run and returns the channels of the notes
    // played. The status's low nibble is the channel minus one, so 0x91 gives channel 2.
    const auto channelsPlayed = [&]
    {
        std::set<int> channels;
        const auto events = corpus_pad::play (processor, transport, 8000,
                                              { { 0, juce::MidiMessage::noteOn (1, key, (juce::uint8) 100) },
                                                { 7000, juce::MidiMessage::noteOff (1, key) } });

        for (const auto& on : corpus_pad::noteOnsOf (events))
            channels.insert ((on.status & 0x0f) + 1);

        // Every note started in the run must also have ended by its close.
        EXPECT_TRUE (corpus_pad::soundingAfter (events).empty());
        return channels;
    };

    EXPECT_EQ (channelsPlayed(), (std::set<int> { 1, 2 }));

    auto& channelTwo = *panel.channelFilter->channelGroup->buttons[1];
    // Updates the button's state before the click, which the following ASSERT shows switches
    // channel 2 off on pad 0.
    channelTwo.updateButtonState();
    clickNow (channelTwo);
    ASSERT_FALSE (channelOn (pad (0), 2));

    EXPECT_EQ (channelsPlayed(), (std::set<int> { 1 }));

    // Detaches the play head before the local transport goes out of scope.
    processor.setPlayHead (nullptr);
    processor.releaseResources();
}

} // namespace

} // namespace filter_panel_tests

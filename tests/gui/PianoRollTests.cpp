// The piano roll and the playhead over it: bar markers from the clip's time
// signatures (malformed ones included), the notes of the playing slice at
// their places, the smoothed playhead and the capture notice.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "PadSourceTestSupport.h"

#include <cmath>

namespace piano_roll_tests
{

using namespace gui_support;

namespace
{

using Marker = lm::MidiPlayerView::BarMarker;

// The fixture prepares the engine at this rate and block size before opening the editor.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// A time-signature meta event as a file holds it: numerator, the power of two
// of the denominator, clocks per click and 32nds per quarter.
juce::MidiMessage timeSignature (int numerator, int denominatorPower, double tick)
{
    const juce::uint8 bytes[] = { 0xff, 0x58, 0x04, (juce::uint8) numerator, (juce::uint8) denominatorPower, 24, 8 };
    // The tick becomes the message's timestamp, which the marker walk reads against the clip's
    // ticks per quarter note.
    juce::MidiMessage message (bytes, (int) sizeof (bytes), tick);
    return message;
}

// An empty list leaves the clip without signature events, which the cases below count as 4/4 from
// beat 0.
lm::MidiProperties propertiesWith (std::initializer_list<juce::MidiMessage> signatures, short ticksPerQuarterNote = 1024)
{
    lm::MidiProperties properties;
    properties.ticksPerQuarterNote = ticksPerQuarterNote;

    for (const auto& s : signatures)
        properties.timeSignatures.add (s);

    return properties;
}

// Reduces markers to plain tuples, so one `EXPECT_EQ` compares a whole list and prints both lists
// on failure.
std::vector<std::tuple<double, int, int>> entriesOf (const juce::Array<Marker>& markers)
{
    std::vector<std::tuple<double, int, int>> entries;

    for (const auto& m : markers)
        entries.emplace_back (m.beat, m.bar, m.beatInBar);

    return entries;
}

// `start` and `end` are the window in beats handed to `padModeMarkers`; `name` labels a failing
// case.
struct MarkerCase
{
    const char* name;
    lm::MidiProperties properties;
    double start, end;
    std::vector<std::tuple<double, int, int>> expected;
};

TEST (PianoRollMarkers, barStartsAndTheWindowStartAreMarkedAsTheClipsSignaturesCountThem)
{
    // Worked cases. In 4/4, bars start at beats 0, 4 and 8, so a window from beat 6 marks (6, 2,
    // 3) and then bar 3 at beat 8. At 480 ticks per quarter, tick 1920 is beat 4, so 3/4 bars
    // follow at 7 and 10. A 7/8 change at tick 6×1024 lands after two 3/4 bars, and its 3.5-beat
    // bars start at 9.5 and 13. A 3/4 change at beat 2 ends the bar in progress at beat 3. At beat
    // 4e6 the window lies after a million 4/4 bars, hence bar 1000001. A window before the clip
    // marks only beat 0. Empty and NaN windows give nothing.
    const MarkerCase cases[] = {
        { "4/4 without an event, slice from beat 6", propertiesWith ({}), 6.0, 10.0, { { 6.0, 2, 3 }, { 8.0, 3, 1 } } },
        { "3/4", propertiesWith ({ timeSignature (3, 2, 0) }), 0.0, 12.0,
          { { 0.0, 1, 1 }, { 3.0, 2, 1 }, { 6.0, 3, 1 }, { 9.0, 4, 1 } } },
        { "3/4 from beat 4", propertiesWith ({ timeSignature (3, 2, 0) }), 4.0, 8.0, { { 4.0, 2, 2 }, { 6.0, 3, 1 } } },
        { "7/8", propertiesWith ({ timeSignature (7, 3, 0) }), 0.0, 10.0, { { 0.0, 1, 1 }, { 3.5, 2, 1 }, { 7.0, 3, 1 } } },
        { "4/4 then 3/4 at the clip's own resolution of 480", propertiesWith ({ timeSignature (3, 2, 1920) }, 480), 0.0, 12.0,
          { { 0.0, 1, 1 }, { 4.0, 2, 1 }, { 7.0, 3, 1 }, { 10.0, 4, 1 } } },
        { "3/4 then 7/8 after two bars", propertiesWith ({ timeSignature (3, 2, 0), timeSignature (7, 3, 6 * 1024) }), 0.0, 14.0,
          { { 0.0, 1, 1 }, { 3.0, 2, 1 }, { 6.0, 3, 1 }, { 9.5, 4, 1 }, { 13.0, 5, 1 } } },
        { "a change inside a bar goes on counting its beats", propertiesWith ({ timeSignature (3, 2, 2 * 1024) }), 0.0, 6.0,
          { { 0.0, 1, 1 }, { 3.0, 2, 1 } } },
        { "numerator 0 counts as 4/4", propertiesWith ({ timeSignature (0, 2, 0) }), 0.0, 8.0, { { 0.0, 1, 1 }, { 4.0, 2, 1 } } },
        { "a denominator power of 200 counts as 4/4", propertiesWith ({ timeSignature (3, 200, 0) }), 0.0, 8.0,
          { { 0.0, 1, 1 }, { 4.0, 2, 1 } } },
        { "3/4 at an odd tick", propertiesWith ({ timeSignature (3, 2, 1001) }), 0.0, 6.0, { { 0.0, 1, 1 }, { 3.0, 2, 1 } } },
        { "a window far into a long clip", propertiesWith ({}), 4.0e6, 4.0e6 + 8.0,
          { { 4.0e6, 1000001, 1 }, { 4.0e6 + 4.0, 1000002, 1 } } },
        { "a window that starts before the clip", propertiesWith ({}), -2.0, 2.0, { { 0.0, 1, 1 } } },
        { "an empty window", propertiesWith ({}), 0.0, 0.0, {} },
        { "a window of no number", propertiesWith ({}), 0.0, std::nan (""), {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (entriesOf (lm::MidiPlayerView::padModeMarkers (c.properties, c.start, c.end)), c.expected) << c.name;
}

TEST (PianoRollMarkers, theWalkIsBoundedWhateverTheWindowAndTheSignatures)
{
    // A thirty-second-note signature over a window of a billion beats: the
    // walk stops after its bounded number of beats.
    const auto tiny = propertiesWith ({ timeSignature (1, 7, 0) });
    // Without a bound, this window would produce on the order of a billion markers.
    const auto markers = lm::MidiPlayerView::padModeMarkers (tiny, 0.0, 1.0e9);
    EXPECT_LE (markers.size(), lm::MidiPlayerView::maxMarkerSteps);
    // The lower bound shows that the walk produced markers rather than stopping at once.
    EXPECT_GT (markers.size(), 100);

    // A change of signature at every tick of the first beats.
    lm::MidiProperties busy;

    // 4096 events, one per tick, cycling numerators 1–7 and denominator powers 0–3, so
    // neighbouring events differ.
    for (int tick = 0; tick < 4096; ++tick)
        busy.timeSignatures.add (timeSignature (1 + tick % 7, tick % 4, tick));

    EXPECT_LE (lm::MidiPlayerView::padModeMarkers (busy, 0.0, 1.0e6).size(), lm::MidiPlayerView::maxMarkerSteps);
}

TEST (PianoRollMarkers, aSignatureEventIsWrittenAsItReadsOr4Over4)
{
    // Power 3 gives 7/8. A numerator of 0, a power of 8, and events that are not time signatures
    // (a note-on, a key signature) all give 4/4.
    EXPECT_EQ (lm::MidiPlayerView::signatureOfEvent (timeSignature (7, 3, 0)), std::make_pair (7, 8));
    EXPECT_EQ (lm::MidiPlayerView::signatureOfEvent (timeSignature (0, 2, 0)), std::make_pair (4, 4));
    EXPECT_EQ (lm::MidiPlayerView::signatureOfEvent (timeSignature (5, 8, 0)), std::make_pair (4, 4));
    EXPECT_EQ (lm::MidiPlayerView::signatureOfEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1)), std::make_pair (4, 4));
    EXPECT_EQ (lm::MidiPlayerView::signatureOfEvent (juce::MidiMessage::keySignatureMetaEvent (2, false)), std::make_pair (4, 4));
}

//==============================================================================
// A scripted host position, for the recording notice.
class HostPlayHead : public juce::AudioPlayHead
{
public:
    // Reports only whether the host is playing, at a fixed 120 bpm; no other field is set.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setIsPlaying (playing);
        position.setBpm (120.0);
        return position;
    }

    bool playing = false;
};

// The views inside a real editor, fed by real blocks of the engine.
class PianoRoll : public ::testing::Test, protected EditorFixture
{
protected:
    // The head is installed before `prepare`, so it is in place before any block runs. The window
    // settings (height 676) are written before the editor opens, so it opens with them.
    PianoRoll()
    {
        lm::ProductFolders::setVolumeParents ({});
        folder = testing_support::freshFolder ("roll-" + pad_test::currentTestName());
        processor.setPlayHead (&head);
        prepare (sampleRate, blockSize);
        setWindowSettings (processor, 676, {});
        openEditor();
    }

    // `head` is a member of this class, so it is destroyed before the `EditorFixture` base that
    // owns the processor; clearing the pointer here keeps the processor from holding a pointer to
    // a destroyed head.
    ~PianoRoll() override
    {
        closeEditor();
        processor.setPlayHead (nullptr);
        lm::ProductFolders::useDefaultVolumeParents();
    }

    // These reach through the open editor, so they are valid only between `openEditor` and
    // `closeEditor`.
    lm::MidiProcessor& engine() { return *processor.midiProcessor; }
    lm::MultiMidiSamplerSource& source() { return *engine().combinedSource; }
    lm::GridKeyboardComponent& grid() { return *editor->mainPanel->cellGridPanel->grid; }
    lm::MidiPlayerView& roll() { return *grid().pianoRollView; }
    lm::MidiPlayheadView& playhead() { return *grid().playheadView; }

    void load (int pad, const juce::MidiFile& file)
    {
        // Each pad gets its own file `padN.mid` in this test's fresh folder, which is then loaded
        // into that pad's cell.
        const auto path = pad_test::writeMidi (folder.getChildFile ("pad" + juce::String (pad) + ".mid"), file);
        grid().loadSamplesIntoCells (juce::StringArray (path.getFullPathName()), pad);
    }

    // Holds a key and lets the view take its burst of copies.
    void hold (int key)
    {
        // The note-on goes in one block and a further block follows. The copy count is reset only
        // after that, so the pump waits for a full burst that began after the key was held.
        settle();
        block ({ juce::MidiMessage::noteOn (1, key, (juce::uint8) 100) });
        block();
        roll().copyCount = 0;
        ASSERT_TRUE (pumpUntil ([this] { return roll().copyCount >= roll().copyBurstLength; }));
    }

    HostPlayHead head;
    juce::File folder;
};

TEST_F (PianoRoll, beforeAnySliceWasPlayedOnlyTheBackgroundAndTheStripAreDrawn)
{
    // A shown length of 0 means no slice has played yet.
    ASSERT_EQ (roll().shownLength, 0.0);
    const auto image = render (roll());

    // The expected image is the background skin stretched over the view's 826×140 plus the strip's
    // top 15 rows; every pixel must match exactly.
    juce::Image expected (juce::Image::ARGB, 826, 140, true);
    {
        juce::Graphics g (expected);
        g.drawImage (lm::SkinImages::get (lm::SkinRole::rollBackground, true), expected.getBounds().toFloat());
        g.setColour (juce::Colour (lm::MidiPlayerView::stripColour));
        g.fillRect (0, 0, 826, 15);
    }

    int differing = 0;

    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 826; ++x)
            differing += image.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;

    EXPECT_EQ (differing, 0);
}

TEST_F (PianoRoll, theNotesOfThePlayingSliceLieAtTheirPitchAndBeatWithBarMarkers)
{
    // Sixteen beats of 4/4; the slice of the pad's second position runs from
    // beat 6 to beat 10 (size 4, shift 2).
    load (3, pad_test::fileOf (16.0, { { 60, 7.0, 8.0 }, { 127, 8.0, 9.0 }, { 28, 6.0, 7.0 } }));
    auto& pad = *source().padBank.getPad (3);
    // The shift alone does not move the slice: `needsSliceUpdate` has to be set before
    // `updateSlicer` recomputes it.
    pad.singleSliceShift->setValue (2.0f);
    pad.needsSliceUpdate = true;
    pad.updateSlicer();
    engine().setState (3);
    engine().reloadGlobalAsYouWere();

    hold (2);
    const auto transport = engine().padSampler->getTransportView();
    ASSERT_EQ (transport.sliceStart, 6.0);
    ASSERT_EQ (transport.sliceEnd, 10.0);

    const auto image = render (roll());
    saveScreenshot (image, "piano-roll-pad-mode");
    EXPECT_EQ (roll().shownLength, 4.0);
    EXPECT_EQ (roll().shownRange, std::make_pair (6.0, 10.0));

    const juce::Colour note (lm::MidiPlayerView::noteColour);
    // The 826 pixels span 4 beats, about 206.5 per beat. Pitch 60 at beat 7 therefore starts near
    // x 206, and pitch 127 at beat 8 near x 413. Row 96 checks the bar's one-pixel height.
    EXPECT_EQ (image.getPixelAt (210, 95), note) << "pitch 60 one beat into the slice";
    // Pitch 127's note lies under the strip, so its colour is compared with a tolerance instead of
    // exactly.
    EXPECT_TRUE (sameColour (image.getPixelAt (420, 1), note)) << "pitch 127 two beats in, under the strip";
    EXPECT_NE (image.getPixelAt (210, 96), note) << "a bar one pixel high";

    for (int x = 0; x < 826; ++x)
        EXPECT_NE (image.getPixelAt (x, 139), note) << "pitch 28 lies below the view";

    // These are the same markers as the first case of the marker table, now taken from the live
    // engine.
    EXPECT_EQ (entriesOf (roll().markersToShow (engine())), (std::vector<std::tuple<double, int, int>> { { 6.0, 2, 3 }, { 8.0, 3, 1 } }));

    // The marker at beat 8 brightens the middle of the view.
    const auto background = lm::SkinImages::get (lm::SkinRole::rollBackground, true);
    // Beat 8 is halfway through the 6-to-10 slice: 0.5 × 826 = 413.
    EXPECT_GT (image.getPixelAt (413, 60).getBrightness(), background.getPixelAt (413, 60).getBrightness());

    // Releases key 2 so that no note is left sounding when the fixture closes.
    block ({ juce::MidiMessage::noteOff (1, 2) });
}

TEST_F (PianoRoll, inCombinedModeTheOnlyMarkerIsTheSelectedGroupAtTheLeftEdge)
{
    load (4, pad_test::fileOf (4.0, { { 64, 0.0, 1.0 } }));
    // State -1 is the combined mode; the one marker must sit at the start of the shown range.
    engine().setState (-1);
    engine().reloadGlobalAsYouWere();

    hold (4);
    render (roll());
    ASSERT_GT (roll().shownLength, 0.0);
    const auto markers = entriesOf (roll().markersToShow (engine()));
    ASSERT_EQ (markers.size(), 1u);
    EXPECT_EQ (std::get<0> (markers[0]), roll().shownRange.first);
    EXPECT_EQ (std::get<1> (markers[0]), 5);
    EXPECT_EQ (std::get<2> (markers[0]), 1);
    block ({ juce::MidiMessage::noteOff (1, 4) });
}

TEST_F (PianoRoll, aClipWithMalformedSignaturesIsDrawnAndItsMarkersCountedAs4Over4)
{
    juce::MidiMessageSequence track;
    track.addEvent (timeSignature (0, 2, 0));
    // A power of 250 at a tick just past four beats, and a numerator of 0 at the start: both must
    // fall back to 4/4.
    track.addEvent (timeSignature (3, 250, 960 * 4 + 7));
    track.addEvent (juce::MidiMessage::keySignatureMetaEvent (3, true));
    track.addEvent (pad_test::stamped (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.0));
    track.addEvent (pad_test::stamped (juce::MidiMessage::noteOff (1, 60), 1.0));
    track.addEvent (pad_test::stamped (juce::MidiMessage::endOfTrack(), 16.0));
    // Links each note-off to its note-on before the track is written to the file.
    track.updateMatchedPairs();
    load (1, testing_support::makeMidiFile (pad_test::fileTicks, { track }));
    engine().setState (1);
    engine().reloadGlobalAsYouWere();

    hold (1);
    saveScreenshot (render (roll()), "piano-roll-malformed-signatures");
    ASSERT_GT (roll().shownLength, 0.0);

    for (const auto& marker : roll().markersToShow (engine()))
        EXPECT_EQ (std::fmod (marker.beat, 4.0), 0.0) << marker.beat;

    block ({ juce::MidiMessage::noteOff (1, 1) });
}

//==============================================================================
// The playhead.
TEST (PlayheadSmoothing, theBarCatchesUpAtMostEightThousandthsPer10MsAndJumpsBackAtOnce)
{
    using lm::MidiPlayheadView;
    // Each 10 ms step moves toward the target by at most 0.008, so ten steps take 0.1 to 0.18.
    auto shown = 0.1;

    for (int tick = 1; tick <= 10; ++tick)
    {
        shown = MidiPlayheadView::smoothedProgress (shown, 0.6, 10.0);
        EXPECT_NEAR (shown, 0.1 + 0.008 * tick, 1e-12) << tick;
    }

    // A hundred more steps could add up to 0.8, but progress stops at the target of 0.6.
    for (int tick = 0; tick < 100; ++tick)
        shown = MidiPlayheadView::smoothedProgress (shown, 0.6, 10.0);

    EXPECT_EQ (shown, 0.6) << "never past the player";

    // A target behind the shown position, a target above 1, or a shown value outside 0–1 is taken
    // over at once.
    EXPECT_EQ (MidiPlayheadView::smoothedProgress (0.95, 0.02, 10.0), 0.02) << "a loop back is taken at once";
    EXPECT_EQ (MidiPlayheadView::smoothedProgress (0.5, 1.5, 10.0), 1.5);
    EXPECT_EQ (MidiPlayheadView::smoothedProgress (1.5, 0.3, 10.0), 0.3) << "back in range, taken at once";
    EXPECT_EQ (MidiPlayheadView::smoothedProgress (-0.2, 0.3, 10.0), 0.3);
    EXPECT_EQ (MidiPlayheadView::smoothedProgress (0.3, 0.3, 10.0), 0.3);
}

TEST_F (PianoRoll, thePlayheadFollowsThePlayingPlayerSmoothly)
{
    load (2, pad_test::fileOf (4.0, { { 62, 0.0, 4.0 } }));
    engine().setState (2);
    engine().reloadGlobalAsYouWere();
    settle();
    block ({ juce::MidiMessage::noteOn (1, 1, (juce::uint8) 100) });

    // Blocks run until the player is at least halfway, so the real progress is well ahead of the
    // forced 0.1 below.
    while (engine().padSampler->getTransportView().progress < 0.5)
        block();

    juce::uint32 now = 1000;
    // A fake clock makes the interval exact: the first `followPlayer` at 1000 ms and the second at
    // 1010 ms give one 10 ms step, 0.1 + 0.008.
    playhead().millisecondCounter = [&now] { return now; };
    playhead().followPlayer();
    playhead().shownProgress = 0.1;
    now += 10;
    playhead().followPlayer();
    EXPECT_NEAR (playhead().shownProgress, 0.108, 1e-9);

    const auto image = render (playhead());
    // 826 × 0.108 ≈ 89.2, so x 90 lies on the bar, which is drawn at alpha 0xcc.
    EXPECT_EQ (image.getPixelAt ((int) (826 * 0.108) + 1, 70).getAlpha(), 0xcc);
    EXPECT_EQ (image.getPixelAt (400, 70).getAlpha(), 0) << "no notice while capture is not armed";

    block ({ juce::MidiMessage::noteOff (1, 1) });
}

TEST_F (PianoRoll, theCaptureNoticeAsksForTheHostAndThenNamesWhatIsRecorded)
{
    auto& view = playhead();
    processor.grabMidi.armed = true;
    block();
    // Armed with the host stopped, the notice only asks for the host's playhead.
    EXPECT_EQ (view.getCaptureText(), "Play MIDI while your DAW's playhead is running.");

    auto image = render (view);
    int hint = 0;

    // Counts pixels in row 70 that lie within 40 of the hint colour; a few are enough to show that
    // the text is drawn in it.
    for (int x = 200; x < 620; ++x)
        hint += gui_support::sameColour (image.getPixelAt (x, 70), juce::Colour (lm::MidiPlayheadView::hintColour), 40) ? 1 : 0;

    EXPECT_GT (hint, 5) << "the hint in light blue";
    EXPECT_EQ (image.getPixelAt (800, 130).getAlpha(), 0) << "no tint while the host is stopped";

    head.playing = true;
    processor.grabMidi.captureInput = true;
    block();
    EXPECT_EQ (view.getCaptureText(), "recording incoming MIDI...");
    // The text is read again without running a block, so `getCaptureText` follows the
    // capture-input flag as it is at the call.
    processor.grabMidi.captureInput = false;
    EXPECT_EQ (view.getCaptureText(), "recording outgoing MIDI...");

    image = render (view);
    const auto tint = image.getPixelAt (800, 130);
    // A red tint of alpha about 0x1a covers the view only while the host plays and capture is
    // armed.
    EXPECT_NEAR (tint.getAlpha(), 0x1a, 2) << "a red tint";
    EXPECT_GT (tint.getRed(), 200);
    EXPECT_LT (tint.getGreen(), 30);
    saveScreenshot (image, "playhead-recording");

    // A last block with the host stopped and capture disarmed leaves the processor idle before the
    // fixture closes the editor.
    head.playing = false;
    processor.grabMidi.armed = false;
    block();
}

} // namespace

} // namespace piano_roll_tests

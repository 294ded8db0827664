// The SLICE tab against the real processor: its layout per mode and GUI size,
// the boxes following the current source, "FREEZE", and "TO PADS" with what
// the engine then plays for the pads it spread to.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "CorpusPadPlayback.h"
#include "PadSourceTestSupport.h"

namespace slice_panel_tests
{

using namespace gui_support;
using namespace control_test;

namespace
{

using Bounds = juce::Rectangle<int>;

// Fixture with a real SlicePanel on the fixture's processor, not placed in a window; tests change
// the processor's state and then pump timer ticks so that the panel's polling picks up the change.
class SlicePanelTest : public ::testing::Test, protected EditorFixture
{
protected:
    lm::MultiMidiSamplerSource& combined() { return combinedOf (processor); }
    lm::MidiSamplerSource& pad (int index) { return padOf (processor, index); }

    // Selects a pad (negative: combined mode) and lets the panel follow.
    void edit (int index)
    {
        // setState chooses the source the panel follows: 0 or above selects a pad, a negative
        // index the combined source, and an index past the pads selects none.
        processor.midiProcessor->setState (index);
        ASSERT_TRUE (pumpPolls());
    }

    // Until the panel and its boxes have each looked at the sources once more
    // (the slowest of them every 100 ms).
    static bool pumpPolls() { return pumpTimerTicks (100); }

    // Members are built after the base classes, so the processor this panel is given already
    // exists.
    lm::SlicePanel panel { processor };
};

//==============================================================================
struct SliceLayoutCase
{
    int guiHeight;
    bool combinedMode;
    // The order is kept even for hidden boxes, so index i always names the same box in the array
    // the test builds.
    std::vector<int> boxXs;   // bank, size, shift, tempo, loop, transpose; -1: hidden
    int boxY, boxWidth, boxHeight;
    Bounds freeze, toPads;    // empty: hidden
};

class SliceLayout : public SlicePanelTest, public ::testing::WithParamInterface<SliceLayoutCase>
{
};

TEST_P (SliceLayout, placesTheBoxesAndButtonsOfTheModeFromTheSkinsOfTheGuiSize)
{
    const auto& c = GetParam();
    setWindowSettings (processor, c.guiHeight, true);
    // A fixed panel size keeps the expected positions independent of anything but the GUI size and
    // the mode.
    panel.setBounds (0, 0, 864, 220);
    // Pad 4 stands for any pad; -1 switches to combined mode.
    edit (c.combinedMode ? -1 : 4);

    const juce::Component* boxes[] = { panel.bankBox.get(), panel.sizeBox.get(), panel.shiftBox.get(),
                                       panel.tempoBox.get(), panel.loopBox.get(), panel.transposeBox.get() };

    for (size_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (boxes[i]->getName());
        // A box is expected to be visible exactly when the case gives it an x other than -1.
        EXPECT_EQ (boxes[i]->isVisible(), c.boxXs[i] >= 0);

        if (c.boxXs[i] >= 0)
        {
            EXPECT_EQ (boxes[i]->getBounds(), Bounds (c.boxXs[i], c.boxY, c.boxWidth, c.boxHeight));
        }
    }

    EXPECT_EQ (panel.freezeButton.getBounds(), c.freeze);
    EXPECT_TRUE (panel.freezeButton.isVisible());
    // TO PADS shows only when the case gives it bounds, which happens only in pad mode.
    EXPECT_EQ (panel.toPadsButton.isVisible(), ! c.toPads.isEmpty());

    if (! c.toPads.isEmpty())
    {
        EXPECT_EQ (panel.toPadsButton.getBounds(), c.toPads);
    }

    EXPECT_TRUE (panel.reorderButton.getBounds().isEmpty()) << "\"REORDER\" is never seen";
}

// In pad mode the large boxes start at x 17 and step by 133 (a 128-wide box plus 5 pixels), the
// small ones start at 13 and step by 106 (102 plus 4); in combined mode only tempo and transpose
// remain, closed up into the first two places. The buttons are 88 x 25 large and 70 x 20 small,
// which are the smallFrame skin's sizes.
INSTANTIATE_TEST_SUITE_P (SlicePanel, SliceLayout, ::testing::Values (
    SliceLayoutCase { 676, false, { 17, 150, 283, 416, 549, 682 }, 80, 128, 100, { 37, 28, 88, 25 }, { 170, 28, 88, 25 } },
    SliceLayoutCase { 543, false, { 13, 119, 225, 331, 437, 543 }, 64, 102, 90, { 29, 22, 70, 20 }, { 135, 22, 70, 20 } },
    SliceLayoutCase { 676, true, { -1, -1, -1, 17, -1, 150 }, 80, 128, 100, { 37, 28, 88, 25 }, {} },
    SliceLayoutCase { 543, true, { -1, -1, -1, 13, -1, 119 }, 64, 102, 90, { 29, 22, 70, 20 }, {} }),
    [] (const auto& info) { return std::string (info.param.guiHeight == 676 ? "large" : "small") + (info.param.combinedMode ? "Combined" : "Pad"); });

//==============================================================================
TEST_F (SlicePanelTest, theBoxesShowTheCurrentSourceAndTheCombinedSourceWhileAnotherPadIsHeld)
{
    // The combined and pad 5 tempos differ so that the box's text shows which source it reads.
    combined().singleSliceTempo->setValue (2.0f);
    pad (5).singleSliceTempo->setValue (1.5f);
    pad (5).singleSliceSize->setValue (8.0f);

    edit (5);
    EXPECT_EQ (panel.tempoBox->valueLabel.getText(), "1.5");
    EXPECT_EQ (panel.sizeBox->valueLabel.getText(), "8");
    EXPECT_EQ (panel.tempoBox->nameLabel.getText(), "TEMPO X");

    // Setting a previewed pad while pad 5 is edited switches the boxes to the combined source.
    combined().previewedPadIndex = 9;
    ASSERT_TRUE (pumpPolls());
    EXPECT_EQ (panel.tempoBox->valueLabel.getText(), "2");

    clickNow (panel.tempoBox->plusButton);
    // One click on plus moves the combined tempo from 2 to 2.25 and leaves pad 5's 1.5 untouched.
    EXPECT_EQ (combined().singleSliceTempo->getValue(), 2.25f) << "clicks act on what the box shows";
    EXPECT_EQ (pad (5).singleSliceTempo->getValue(), 1.5f);

    // With no previewed pad (-1), the boxes return to the edited pad's values.
    combined().previewedPadIndex = -1;
    ASSERT_TRUE (pumpPolls());
    EXPECT_EQ (panel.tempoBox->valueLabel.getText(), "1.5");

    edit (-1);
    EXPECT_EQ (panel.transposeBox->valueLabel.getText(), "0");
    EXPECT_FALSE (panel.sizeBox->isVisible());
}

TEST_F (SlicePanelTest, freezeTogglesTheCurrentSourcesSwitchAndTheButtonShowsIt)
{
    edit (3);
    auto& freeze = *pad (3).freezeModeEnabled;

    // 0.7 reads as on and clicks to 0, while 0.2 reads as off and clicks to 1, so the button
    // judges the switch by a threshold between the two and writes only 0 or 1.
    for (const auto& [before, after] : { std::pair { 0.7f, 0.0f }, std::pair { 0.2f, 1.0f } })
    {
        freeze.setValue (before);
        clickNow (panel.freezeButton);
        EXPECT_EQ (freeze.getValue(), after) << "from " << before;
    }

    // The loop leaves the pad's switch at 1, which the button shows after the next poll; the
    // combined switch is untouched.
    ASSERT_TRUE (pumpPolls());
    EXPECT_TRUE (panel.freezeButton.getToggleState());
    EXPECT_FALSE (lm::ParameterButton::isOn (*combined().freezeModeEnabled));

    // In combined mode the click acts on the combined switch, and the pad's switch keeps its 1.
    edit (-1);
    clickNow (panel.freezeButton);
    EXPECT_TRUE (lm::ParameterButton::isOn (*combined().freezeModeEnabled));
    EXPECT_TRUE (lm::ParameterButton::isOn (freeze)) << "the pad's switch stays";
}

TEST_F (SlicePanelTest, withoutACurrentSourceFreezeKeepsItsStateAndIgnoresClicks)
{
    edit (2);
    pad (2).freezeModeEnabled->setValue (1.0f);
    ASSERT_TRUE (pumpPolls());
    ASSERT_TRUE (panel.freezeButton.getToggleState());

    // 300 selects no source, so the panel keeps pad 2's state and the freeze and size clicks
    // change nothing.
    edit (300);
    clickNow (panel.freezeButton);
    clickNow (panel.sizeBox->plusButton);
    ASSERT_TRUE (pumpPolls());

    EXPECT_TRUE (panel.freezeButton.getToggleState());
    // "4" is the text the size box last showed for pad 2; with no source, nothing replaces it.
    EXPECT_EQ (panel.sizeBox->valueLabel.getText(), "4") << "each label keeps its last text";
    // The click does not fall through to the combined source either.
    EXPECT_EQ (combined().freezeModeEnabled->getValue(), 0.0f);
}

//==============================================================================
// A clip of 128 beats (so that all 128 notes select slices of bank 0) whose
// slices of one beat hold notes only for the notes 60, 61 and 64. Note n
// selects beats n - 1 to n; the note there has pitch 72, 73 and 76, a quarter
// beat in (clear of the slice edges).
juce::MidiFile spreadClip()
{
    // Each entry is a pitch with its start and end in beats, e.g. 72 from 59.25 to 59.5, which
    // lies inside the slice of note 60.
    return pad_test::fileOf (128.0, { { 72, 59.25, 59.5 }, { 73, 60.25, 60.5 }, { 76, 63.25, 63.5 } });
}

class ToPads : public SlicePanelTest
{
protected:
    void SetUp() override
    {
        const auto file = pad_test::writeMidi (testing_support::freshFolder ("to-pads").getChildFile ("spread.mid"), spreadClip());
        // The clip goes to pad 3 through the pad bank; path keeps the file's full name for the
        // copy checks.
        combined().padBank.applyMidiPath (edited, file.getFullPathName(), nullptr);
        path = file.getFullPathName();
        // A slice size of 1 beat makes note n select beats n - 1 to n, and updateSlicer applies
        // that size before the panel follows the pad.
        pad (edited).singleSliceSize->setValue (1.0f);
        pad (edited).updateSlicer();
        edit (edited);
    }

    // A pad's selected slice is read as the note number of the last note-on it took in.
    int selectedNote (int index) { return pad (index).lastInputOnMidiMessage.getNoteNumber(); }

    static constexpr int edited = 3;
    juce::String path;
};

TEST_F (ToPads, eachPadFromTheEditedOneGetsTheNextNoteWhoseSliceHoldsNotes)
{
    pad (edited).setLastInputMidiMessage (pad_test::noteOn (60));
    const auto below = pad (edited - 1).lastInputOnMidiMessage.getNoteNumber();
    const auto before120 = pad (120).lastInputOnMidiMessage.getNoteNumber();

    clickNow (panel.toPadsButton);

    // After 127, taken as it is, the search starts again at 0.
    const int expected[] = { 60, 61, 64, 127, 60, 61, 64, 127 };

    // Pad 3 gets 60, pad 4 gets 61, pad 5 gets 64 (62 and 63 hold no notes) and pad 6 gets 127;
    // pad 7 starts again from 0 and finds 60, so the pattern repeats every four pads.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (selectedNote (edited + i), expected[i]) << "pad " << edited + i;

    // Pad 119 is 116 pads after pad 3, and 116 % 4 is 0, so it gets 60 like pad 3.
    EXPECT_EQ (selectedNote (119), expected[(119 - edited) % 4]);

    for (int i = edited + 1; i <= 119; ++i)
    {
        ASSERT_EQ (pad (i).getMidiFilePath(), path) << "pad " << i << " is a copy";
        ASSERT_EQ (pad (i).singleSliceSize->getValue(), 1.0f);
    }

    // The spread covers only the edited pad up to pad 119, so pad 2 below it and pad 120 after it
    // keep no clip and keep their earlier notes.
    EXPECT_EQ (pad (edited - 1).getMidiFilePath(), "");
    EXPECT_EQ (pad (120).getMidiFilePath(), "");
    EXPECT_EQ (selectedNote (edited - 1), below);
    EXPECT_EQ (selectedNote (120), before120);
    // After spreading, the edited pad is the current source again and the processor stays out of
    // combined mode.
    EXPECT_EQ (combined().stateIndex.load(), edited) << "back on the edited pad";
    EXPECT_FALSE (combined().isCombinedMode.load());
}

TEST_F (ToPads, theEnginePlaysEachSpreadPadsSliceInCombinedMode)
{
    pad (edited).setLastInputMidiMessage (pad_test::noteOn (60));
    clickNow (panel.toPadsButton);

    processor.midiProcessor->setState (-1);
    processor.setRateAndBufferSizeDetails (corpus_pad::sampleRate, corpus_pad::blockSize);
    processor.prepareToPlay (corpus_pad::sampleRate, corpus_pad::blockSize);
    corpus_pad::HostTransport transport;
    processor.setPlayHead (&transport);
    corpus_pad::useTempo (processor, transport, 120.0);

    // Each trigger note plays the pad of the same number; pad 8 is five pads after pad 3, so it
    // selected 61 and plays 73 again.
    for (const auto& [trigger, pitch] : { std::pair { 3, 72 }, std::pair { 4, 73 }, std::pair { 5, 76 }, std::pair { 8, 73 } })
    {
        // Each trigger is held from sample 0 to 11000 of a 12000-sample run; exactly one note-on
        // must come out, and nothing may still sound when the run ends.
        const auto events = corpus_pad::play (processor, transport, 12000,
                                              { { 0, juce::MidiMessage::noteOn (1, trigger, (juce::uint8) 100) },
                                                { 11000, juce::MidiMessage::noteOff (1, trigger) } });
        const auto ons = corpus_pad::noteOnsOf (events);

        ASSERT_EQ (ons.size(), 1u) << "pad " << trigger;
        EXPECT_EQ (ons.front().data1, pitch) << "pad " << trigger;
        EXPECT_TRUE (corpus_pad::soundingAfter (events).empty());
    }

    processor.setPlayHead (nullptr);
    processor.releaseResources();
}

TEST_F (ToPads, slicesThatOnlyTouchANoteAtTheirEdgesAreSkippedAsEmpty)
{
    // Note 60 selects beats 59 to 60, which a note fills to its end; the
    // slices of 61 and 62 (60 to 62) lie between that note's end and the next
    // note's start at beat 62, which note 63 plays.
    const auto file = pad_test::writeMidi (testing_support::freshFolder ("to-pads-edges").getChildFile ("edges.mid"),
                                           pad_test::fileOf (128.0, { { 72, 59.5, 60.0 }, { 75, 62.0, 62.5 } }));
    combined().padBank.applyMidiPath (edited, file.getFullPathName(), nullptr);
    pad (edited).singleSliceSize->setValue (1.0f);
    pad (edited).updateSlicer();
    edit (edited);

    pad (edited).setLastInputMidiMessage (pad_test::noteOn (60));
    clickNow (panel.toPadsButton);

    // Pad 4 skips 61 and 62 and lands on 63; no later slice holds a note, so pad 5 reaches 127,
    // which is taken as it is.
    EXPECT_EQ (selectedNote (edited), 60);
    EXPECT_EQ (selectedNote (edited + 1), 63) << "a slice that plays nothing was chosen";
    EXPECT_EQ (selectedNote (edited + 2), 127);
}

TEST_F (ToPads, theSearchStartsFromTheSecondByteOfWhateverMessageCameLast)
{
    struct Case
    {
        const char* name;
        juce::MidiMessage last;
        int expected;
    };

    // A note-off's second byte is its note, 61, whose slice holds 73; a controller's second byte
    // is its number, 62, and with 62 and 63 empty the search lands on 64; a pitch bend's second
    // byte is its low seven bits, 511 & 127 = 127.
    const Case cases[] = {
        { "a note-off", juce::MidiMessage::noteOff (1, 61), 61 },
        { "a controller", juce::MidiMessage::controllerEvent (1, 62, 10), 64 },
        { "a one-byte message", juce::MidiMessage::midiClock(), 60 },   // no second byte: from 0
        { "a pitch bend", juce::MidiMessage::pitchWheel (1, 127 + 128 * 3), 127 },   // taken as it is
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        pad (edited).lastInputMidiMessage.store (c.last);
        // Every case clicks again, and only pad 3's note is checked, since the click sets it from
        // the stored message.
        clickNow (panel.toPadsButton);
        EXPECT_EQ (selectedNote (edited), c.expected);
    }
}

TEST_F (ToPads, onPad119OnlyItsOwnNoteIsCheckedAndOutsideTheGridNothingIsCopied)
{
    // Pads 119 and 125 take copies of the edited clip, so both have slices to search.
    combined().padBank.copyReplace (119, &pad (edited));
    combined().padBank.copyReplace (125, &pad (edited));
    pad (119).setLastInputMidiMessage (pad_test::noteOn (62));
    pad (125).setLastInputMidiMessage (pad_test::noteOn (62));
    pad (126).setLastInputMidiMessage (pad_test::noteOn (62));

    edit (119);
    clickNow (panel.toPadsButton);
    // From 62, slices 62 and 63 are empty, so pad 119 gets 64.
    EXPECT_EQ (selectedNote (119), 64);

    edit (125);
    // Pad 125 lies past the grid, so its note is saved first to show that the click leaves it
    // unchanged.
    const auto selected125 = selectedNote (125);
    clickNow (panel.toPadsButton);
    EXPECT_EQ (selectedNote (125), selected125) << "past the grid nothing is spread";
    EXPECT_EQ (pad (126).getMidiFilePath(), "") << "pads past the grid take no copies";
    EXPECT_EQ (combined().stateIndex.load(), 125) << "the players were reloaded on the edited pad";

    // In combined mode there is no edited pad to spread from, so pad 4 keeps its note.
    edit (-1);
    const auto next = selectedNote (edited + 1);
    clickNow (panel.toPadsButton);
    EXPECT_EQ (selectedNote (edited + 1), next) << "nothing in combined mode";
}

} // namespace

} // namespace slice_panel_tests

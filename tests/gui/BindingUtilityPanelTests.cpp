// The BINDINGS tab: its layout, and "Shift Pads", which moves every slot's
// trigger note by the nudge the box sets, marks the pads with slots for a
// rebuild and sets the nudge back to 0; what the engine plays for a key
// follows the moved triggers.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "PanelTestSupport.h"

#include <limits>

namespace binding_utility_panel_tests
{

using namespace gui_support;

namespace
{

using control_test::clickNow;
using panel_test::notesPlayedFor;

class BindingsTab : public ::testing::Test
{
protected:
    // The preset and mapping-preset folders are pointed into the per-test folder, so nothing is
    // read from or written to any other place.
    BindingsTab()
    {
        clearWindowSettings (processor);
        folder = testing_support::freshFolder ("bindings-tab-" + juce::String (::testing::UnitTest::GetInstance()->current_test_info()->name()));
        processor.presetManager->folder = folder.getChildFile ("Presets");
        processor.presetManager->mappingPresetManager->folder = folder.getChildFile ("Mapping");
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        processor.midiProcessor->setState (-1);
    }

    lm::MultiMidiSamplerSource& combined() { return *processor.midiProcessor->combinedSource; }
    // The nudge parameter that "Shift Pads" spends. The panel's poll applies it to every slot and
    // then sets it back to 0.
    NonNormalisedParameterFloat& nudge() { return *combined().TransposePadBinding; }

    lm::BindingUtilityPanel& makePanel()
    {
        panel = std::make_unique<lm::BindingUtilityPanel> (processor);
        panel->setBounds (0, 0, 860, 250);
        return *panel;
    }

    // The slots are read under the processor's state lock, the same lock the tests take when they
    // change slots.
    std::vector<int> triggers()
    {
        const juce::ScopedLock stateGuard (processor.getStateLock());
        std::vector<int> result;

        for (const auto& slot : combined().mapping.slots)
            result.push_back (slot.midiTrigger);

        return result;
    }

    // Builds the triggers the tests compare against: 120 slots with triggers 0..119 moved by
    // `shift`. For example, `shift` 1 gives 1..120.
    static std::vector<int> defaultTriggersPlus (int shift)
    {
        std::vector<int> result;

        for (int i = 0; i < 120; ++i)
            result.push_back (i + shift);

        return result;
    }

    // Waits for the panel's poll to spend the nudge.
    bool shiftApplied()
    {
        // Waits until the poll has applied the nudge, which it shows by setting the parameter back
        // to 0.
        return pumpUntil ([this] { return nudge().getValue() == 0.0f; });
    }

    MorvixAudioProcessor processor;
    juce::File folder;
    std::unique_ptr<lm::BindingUtilityPanel> panel;
};

//==============================================================================
TEST_F (BindingsTab, placesTheBindingPresetBarAndTheShiftBoxForEachGuiSize)
{
    struct Case { int height; juce::Rectangle<int> bar, box; };
    const Case cases[] = {
        { 676, { 102, 20, 728, 50 }, { 50, 80, 128, 100 } },
        { 543, { 81, 20, 581, 35 }, { 34, 59, 104, 90 } },
    };

    for (const auto& c : cases)
    {
        setWindowSettings (processor, c.height, true);
        auto& p = makePanel();

        EXPECT_EQ (p.presetBar->getBounds(), c.bar) << c.height;
        EXPECT_EQ (p.shiftPadsBox->getBounds(), c.box) << c.height;
        EXPECT_EQ (p.presetBar->manager, std::static_pointer_cast<lm::MPresetManager> (processor.presetManager->mappingPresetManager));
        // The shift box's value label is hidden because the nudge is reset to 0 after each shift.
        EXPECT_FALSE (p.shiftPadsBox->valueLabel.isVisible()) << "the nudge always reads 0: its value is not shown";
        EXPECT_EQ (p.shiftPadsBox->nameLabel.getText(), "SHIFT PADS");
        EXPECT_EQ (p.shiftPadsBox->plusButton.getButtonText(), "+1");
        EXPECT_EQ (p.shiftPadsBox->skipDownButton.getButtonText(), "-12");
    }
}

TEST_F (BindingsTab, plusOneAndMinusTwelveMoveEveryTriggerAndTheEnginePlaysByTheMovedOnes)
{
    panel_test::configurePad (processor, folder, 5, 1.0f);
    auto& p = makePanel();
    const std::vector<int> padNotes { panel_test::firstNoteOf (5) };
    ASSERT_EQ (notesPlayedFor (processor, 5), padNotes);

    // +1 moves pad 5's trigger from 5 to 6.
    clickNow (p.shiftPadsBox->plusButton);
    ASSERT_TRUE (shiftApplied());
    EXPECT_EQ (triggers(), defaultTriggersPlus (1));
    EXPECT_EQ (notesPlayedFor (processor, 6), padNotes) << "pad 5 now answers key 6";
    EXPECT_TRUE (notesPlayedFor (processor, 5).empty()) << "key 5 now belongs to the empty pad 4";

    // A second nudge in a later period adds to the first.
    clickNow (p.shiftPadsBox->skipDownButton);
    ASSERT_TRUE (shiftApplied());
    // +1 then -12 totals -11, so pad 5's trigger becomes 5 - 11 = -6.
    EXPECT_EQ (triggers(), defaultTriggersPlus (-11));
    EXPECT_TRUE (notesPlayedFor (processor, 6).empty());

    // Pad 5's trigger is now -6: it answers no key until a later shift brings it back.
    for (int key : { 0, 5, 122 })
        EXPECT_TRUE (notesPlayedFor (processor, key).empty()) << key;

    // -11 + 12 brings the total back to 1, so pad 5 answers key 6 again.
    clickNow (p.shiftPadsBox->skipUpButton);
    ASSERT_TRUE (shiftApplied());
    EXPECT_EQ (triggers(), defaultTriggersPlus (1));
    EXPECT_EQ (notesPlayedFor (processor, 6), padNotes);

    EXPECT_EQ (p.shiftPadsBox->getParameter(), &nudge());
    EXPECT_FALSE (processor.midiProcessor->arePlayersOutOfPlay());
}

TEST_F (BindingsTab, theLastSlotShiftedBeyond127AnswersNoKeyUntilShiftedBack)
{
    panel_test::configurePad (processor, folder, 119, 1.0f);
    const std::vector<int> padNotes { panel_test::firstNoteOf (119) };
    makePanel();
    ASSERT_EQ (notesPlayedFor (processor, 119), padNotes);

    // Pad 119's trigger becomes 119 + 12 = 131, above the highest MIDI key 127. The loop below
    // checks that none of the 128 keys reaches it.
    nudge().setValue (12.0f);
    ASSERT_TRUE (shiftApplied());
    EXPECT_EQ (triggers().back(), 131);

    for (int key = 0; key < 128; ++key)
        EXPECT_TRUE (notesPlayedFor (processor, key).empty()) << "key " << key << " reached pad 119";

    // 131 - 12 brings the trigger back to 119, so the stored value was kept rather than clamped to
    // 127.
    nudge().setValue (-12.0f);
    ASSERT_TRUE (shiftApplied());
    EXPECT_EQ (triggers().back(), 119);
    EXPECT_EQ (notesPlayedFor (processor, 119), padNotes);
}

TEST_F (BindingsTab, onlyThePadsWithSlotsAreMarkedForARebuild)
{
    auto& p = makePanel();

    {
        const juce::ScopedLock stateGuard (processor.getStateLock());
        // With only 10 slots, the test expects exactly pads 0 to 9 to be marked.
        combined().mapping.slots.resize (10);

        for (int i = 0; i < lm::MidiSampleArray::numPads; ++i)
            combined().padBank.getPad (i)->needsSliceUpdate = false;
    }

    // A fraction moves nothing, but the nudge is still spent and the pads marked.
    struct Case { float value; int moved; };
    // After the 3, the triggers are 3..12. The fractions leave them there, so `total` stays 3.
    const Case cases[] = { { 3.0f, 3 }, { 0.5f, 0 }, { -0.5f, 0 } };
    int total = 0;

    for (const auto& c : cases)
    {
        {
            const juce::ScopedLock stateGuard (processor.getStateLock());

            for (int i = 0; i < lm::MidiSampleArray::numPads; ++i)
                combined().padBank.getPad (i)->needsSliceUpdate = false;
        }

        nudge().setValue (c.value);
        // The poll's step is called directly, so no waiting for a timer is needed.
        p.applyPendingShift();
        total += c.moved;

        EXPECT_EQ (nudge().getValue(), 0.0f) << c.value;
        const auto t = triggers();
        ASSERT_EQ (t.size(), 10u);

        for (int i = 0; i < 10; ++i)
            EXPECT_EQ (t[(size_t) i], i + total) << c.value;

        const juce::ScopedLock stateGuard (processor.getStateLock());

        for (int i = 0; i < lm::MidiSampleArray::numPads; ++i)
            EXPECT_EQ (combined().padBank.getPad (i)->needsSliceUpdate, i < 10) << c.value << ", pad " << i;
    }
}

TEST_F (BindingsTab, aStoredTriggerAtTheIntLimitsStaysThereInsteadOfOverflowing)
{
    struct Case { int trigger, shift, expected; };
    // `shiftedTrigger` saturates: `top - 3` plus 48 stays at `top`, `bottom + 1` minus 1 lands
    // exactly on `bottom`, and `top` minus 48 moves normally.
    constexpr auto top = std::numeric_limits<int>::max();
    constexpr auto bottom = std::numeric_limits<int>::min();
    const Case cases[] = {
        { 5, 1, 6 }, { 0, -12, -12 }, { 131, -12, 119 },
        { top, 1, top }, { top - 3, 48, top }, { bottom, -48, bottom }, { bottom + 1, -1, bottom }, { top, -48, top - 48 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (lm::BindingUtilityPanel::shiftedTrigger (c.trigger, c.shift), c.expected) << c.trigger << " " << c.shift;

    // As a binding preset may hold it.
    auto& p = makePanel();
    {
        const juce::ScopedLock stateGuard (processor.getStateLock());
        combined().mapping.slots.getReference (0).midiTrigger = top;
    }
    nudge().setValue (48.0f);
    p.applyPendingShift();
    EXPECT_EQ (triggers().front(), top);
    // Slot 1 keeps its default trigger 1, so 1 + 48 = 49, while slot 0 stays at the int maximum.
    EXPECT_EQ (triggers()[1], 49);
}

TEST_F (BindingsTab, withoutANudgeThePollChangesNothingAndBroadcastsNothing)
{
    auto& p = makePanel();
    // Messages queued by building the panel are dispatched before counting starts, so only
    // messages caused by the poll are counted.
    processor.midiProcessor->dispatchPendingMessages();
    control_test::ChangeCounter changes (*processor.midiProcessor);

    p.applyPendingShift();
    processor.midiProcessor->dispatchPendingMessages();

    EXPECT_EQ (changes.calls, 0);
    EXPECT_EQ (triggers(), defaultTriggersPlus (0));

    // A nonzero nudge applied the same way does broadcast a change.
    nudge().setValue (2.0f);
    p.applyPendingShift();
    processor.midiProcessor->dispatchPendingMessages();
    EXPECT_GE (changes.calls, 1) << "the grid repaints after a shift";
}

} // namespace

} // namespace binding_utility_panel_tests

// The settings dialog against the real processor: its layout and rows in both
// GUI sizes, the value rows enabled by their overrides, the velocity pair kept
// exclusive in the parameters, the preset folders shown through the desktop
// hook, the value boxes' guard, and what the engine then plays.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "CorpusPadPlayback.h"
#include "PadSourceTestSupport.h"

namespace settings_dialog_tests
{

using namespace gui_support;
using namespace control_test;

namespace
{

using Bounds = juce::Rectangle<int>;

// The text a stacked item shows: a heading's, or a row's label.
juce::String textOf (juce::Component& item)
{
    // A row is tried first and a heading second. Anything else yields "?", so an unexpected item
    // shows up as a failed text comparison instead of a crash.
    if (auto* row = dynamic_cast<lm::InfoLabelComponent*> (&item))
        return row->label.getText();

    if (auto* heading = dynamic_cast<lm::SectionLabel*> (&item))
        return heading->getText();

    return "?";
}

class SettingsDialog : public ::testing::Test, protected EditorFixture
{
protected:
    lm::MultiMidiSamplerSource& combined() { return *processor.midiProcessor->combinedSource; }

    // The dialog as the editor places it, shown.
    lm::Settings& openSettings (int height, bool browser = true)
    {
        // The window settings have to be in place before the editor opens, because the editor is
        // built at that size.
        setWindowSettings (processor, height, browser);
        auto& editor = openEditor();
        editor.settingsButton->triggerClick();
        pumpUntil ([&] { return editor.settings->isVisible(); });
        return *editor.settings;
    }
};

//==============================================================================
struct DialogCase
{
    int height;
    bool browser;
    // Expected bounds of the dialog, its drawn box, the close button and the rows' viewport, all
    // in the parent's coordinates.
    Bounds dialog, box, close, viewport;
};

class SettingsDialogLayout : public SettingsDialog, public ::testing::WithParamInterface<DialogCase>
{
};

TEST_P (SettingsDialogLayout, placesTheBoxCloseButtonAndRowsAndTheRowsScrollVertically)
{
    const auto c = GetParam();
    auto& settings = openSettings (c.height, c.browser);

    EXPECT_EQ (settings.getBounds(), c.dialog);
    EXPECT_EQ (settings.boxBounds, c.box);
    auto* close = findChild<juce::DrawableButton> (settings, [] (juce::DrawableButton& b) { return b.getName() == "close"; });
    ASSERT_NE (close, nullptr);
    EXPECT_EQ (close->getBounds(), c.close);
    EXPECT_EQ (settings.viewport.getBounds(), c.viewport);

    // 16 rows of 38 in the build with an audio output, 20 less than the box wide.
    EXPECT_EQ (settings.rows.getBounds(), Bounds (0, 0, c.box.getWidth() - 8 - 20, 16 * 38));
    EXPECT_EQ (settings.viewport.getScrollBarThickness(), 8);
    EXPECT_LT (settings.viewport.getViewHeight(), settings.rows.getHeight()) << "the rows are taller than the viewport";
    EXPECT_TRUE (settings.viewport.getVerticalScrollBar().isVisible());
    EXPECT_FALSE (settings.viewport.getHorizontalScrollBar().isVisible());

    // A position past the end is clamped. In the large case the viewport is 490 tall, so it stops
    // at 608 - 490 = 118.
    settings.viewport.setViewPosition (0, 1000);
    EXPECT_EQ (settings.viewport.getViewPositionY(), settings.rows.getHeight() - settings.viewport.getViewHeight())
        << "scrolls down to the last row";
}

// Each box is 80 narrower than its dialog (902 - 80 = 822, 724 - 80 = 644, 722 - 80 = 642) and
// starts at (40, 20). The close button sits 30 in from the box's right edge: 40 + 822 - 30 = 832.
// With the browser shown, the dialog starts at a third of the window width: 1352 / 3 = 450 and
// 1086 / 3 = 362.
INSTANTIATE_TEST_SUITE_P (SettingsDialog, SettingsDialogLayout, ::testing::Values (
    DialogCase { 676, true, { 450, 0, 902, 676 }, { 40, 20, 822, 550 }, { 832, 25, 20, 20 }, { 45, 50, 812, 490 } },
    DialogCase { 543, true, { 362, 0, 724, 543 }, { 40, 20, 644, 441 }, { 654, 25, 20, 20 }, { 45, 50, 634, 381 } },
    DialogCase { 676, false, { 0, 0, 902, 676 }, { 40, 20, 822, 550 }, { 832, 25, 20, 20 }, { 45, 50, 812, 490 } },
    DialogCase { 543, false, { 0, 0, 722, 543 }, { 40, 20, 642, 441 }, { 652, 25, 20, 20 }, { 45, 50, 632, 381 } }));

//==============================================================================
TEST_F (SettingsDialog, stacksTheHeadingsAndRowsInOrderInBandsOf38InBothGuiSizes)
{
    // Sixteen items in display order, the same count as in the layout test.
    const juce::String expected[] = { "TEMPO", "Custom Tempo", "BPM", "SAMPLE RATE", "Custom Sample rate", "Sample rate",
                                      "CHANNELS", "Sum Channels", "SOUND", "Internal Sound", "VELOCITY MODE",
                                      "Input Velocity mode", "Original Velocity mode", "MANAGE PRESETS",
                                      "Plugin Presets", "Binding Presets" };

    for (const auto large : { true, false })
    {
        SCOPED_TRACE (large ? "large" : "small");
        // The empty braces pass false for the browser; only the height picks the GUI size.
        setWindowSettings (processor, large ? 676 : 543, {});
        lm::SettingsComponents rows (processor);
        // These are the rows' widths in the with-browser dialogs (the box width less 28); the
        // height is whatever the stack needs.
        rows.setSize (large ? 794 : 616, rows.getStackHeight());

        const auto& items = rows.getShownItems();
        ASSERT_EQ (items.size(), std::size (expected));

        for (size_t i = 0; i < items.size(); ++i)
        {
            SCOPED_TRACE (expected[i]);
            EXPECT_EQ (textOf (*items[i]), expected[i]);
            // Each item sits at a 38-pixel step, so the third one, "BPM", is at y = 76. It starts
            // at the label indent of 100 or 80.
            EXPECT_EQ (items[i]->getBounds(), Bounds (large ? 100 : 80, (int) i * 38, rows.getWidth(), 38));
            EXPECT_EQ (items[i]->getParentComponent(), &rows);
        }

        // Each row's control at the control column, at its skin's size.
        const Bounds toggle { large ? 450 : 361, 0, large ? 44 : 35, large ? 30 : 24 };
        const Bounds valueBox { large ? 450 : 361, 0, large ? 128 : 102, large ? 31 : 25 };
        const Bounds open { large ? 450 : 361, 0, large ? 104 : 83, large ? 34 : 27 };

        const std::pair<lm::InfoLabelComponent*, Bounds> controls[] = {
            { rows.customTempoRow.get(), toggle }, { rows.tempoRow.get(), valueBox },
            { rows.customSampleRateRow.get(), toggle }, { rows.sampleRateRow.get(), valueBox },
            { rows.channelSumRow.get(), toggle }, { rows.internalSoundRow.get(), toggle },
            { rows.inputVelocityRow.get(), toggle }, { rows.originalVelocityRow.get(), toggle },
            { rows.pluginPresetsRow.get(), open }, { rows.bindingPresetsRow.get(), open } };

        for (auto [row, bounds] : controls)
        {
            SCOPED_TRACE (row->label.getText());
            ASSERT_NE (row->control, nullptr);
            EXPECT_EQ (row->controlBounds, bounds);
            EXPECT_EQ (row->control->getBounds(), bounds);
        }

        // Neither value parameter has a step: the boxes show the value alone,
        // on the label skin.
        for (auto* box : { rows.tempoBox.get(), rows.sampleRateBox.get() })
        {
            EXPECT_EQ (box->valueLabel.getBounds(), Bounds (0, 0, valueBox.getWidth(), valueBox.getHeight()));
            EXPECT_TRUE (box->nameLabel.getBounds().isEmpty());
            EXPECT_TRUE (box->plusButton.getBounds().isEmpty());
        }

        // The button's image has the same width as the row's "open" bounds, so the skin image sets
        // the control's size.
        EXPECT_EQ (rows.pluginPresetsButton->getButtonText(), "OPEN");
        EXPECT_EQ (rows.pluginPresetsButton->getNormalImage().getWidth(), open.getWidth());
    }
}

TEST_F (SettingsDialog, eachRowExplainsItselfAndEachSwitchShowsOnOrOff)
{
    // The rows are built without an editor. The checks below read only their own state and the
    // processor's parameters.
    lm::SettingsComponents rows (processor);

    const std::pair<lm::InfoLabelComponent*, const char*> infos[] = {
        { rows.customTempoRow.get(), "This will override the tempo of the host" },
        { rows.tempoRow.get(), "The tempo to sync the playback to" },
        { rows.customSampleRateRow.get(), "This will override the sample rate of the host" },
        { rows.sampleRateRow.get(), "The sample rate in Hz" },
        { rows.channelSumRow.get(), "Sums all channels to channel 1" },
        { rows.internalSoundRow.get(), "Built-in synth sound" },
        { rows.inputVelocityRow.get(), "Enables velocities from input" },
        { rows.originalVelocityRow.get(), "Enables velocities from file" },
        { rows.pluginPresetsRow.get(), "Open the plugin presets folder for editing" },
        { rows.bindingPresetsRow.get(), "Open the binding presets folder for editing" } };

    for (auto [row, info] : infos)
        EXPECT_EQ (row->infoButton.infoText, info);

    // Each switch shows its global parameter; the velocity pair is radio group 12.
    const std::tuple<lm::ParameterButton*, std::shared_ptr<lm::AudioParameterBoolChangeBroadcaster>, int> switches[] = {
        { rows.customTempoButton.get(), combined().useCustomBaseTempo, 0 },
        { rows.customSampleRateButton.get(), combined().useCustomSampleRate, 0 },
        { rows.channelSumButton.get(), combined().useChannelSum, 0 },
        { rows.internalSoundButton.get(), combined().useInternalSound, 0 },
        { rows.inputVelocityButton.get(), combined().useInputVelocity, 12 },
        { rows.originalVelocityButton.get(), combined().useOriginalVelocity, 12 } };

    for (auto [button, parameter, group] : switches)
    {
        EXPECT_EQ (button->getParameter(), parameter);
        EXPECT_EQ (button->getRadioGroupId(), group);
        // Refreshes the button from its parameter before its text is read, because the text
        // follows the last refresh.
        button->updateButtonState();
        EXPECT_EQ (button->getButtonText(), isOn (parameter) ? "ON" : "OFF");
    }

    // The value boxes show the global tempo and sample rate.
    rows.tempoBox->poll();
    rows.sampleRateBox->poll();
    EXPECT_EQ (rows.tempoBox->getParameter(), combined().customBaseTempo.get());
    EXPECT_EQ (rows.sampleRateBox->getParameter(), combined().customSampleRate.get());
    EXPECT_EQ (rows.tempoBox->valueLabel.getText(), "120");
    EXPECT_EQ (rows.sampleRateBox->valueLabel.getText(), "44100");
}

//==============================================================================
TEST_F (SettingsDialog, theValueRowsTakeClicksOnlyWhileTheirOverrideIsOn)
{
    auto& settings = openSettings (676);
    auto& rows = settings.rows;

    struct ValueRow
    {
        lm::ParameterButton& overrideButton;
        lm::InfoLabelComponent& row;
        lm::ParameterIncDecBox& box;
    };

    for (const ValueRow& v : { ValueRow { *rows.customTempoButton, *rows.tempoRow, *rows.tempoBox },
                               ValueRow { *rows.customSampleRateButton, *rows.sampleRateRow, *rows.sampleRateBox } })
    {
        SCOPED_TRACE (v.row.label.getText());
        // Scrolled to the top so that both value rows lie inside the viewport and getComponentAt
        // can reach them.
        settings.viewport.setViewPosition (0, 0);
        auto& value = v.box.valueLabel;
        // The centre of the value label, in dialog coordinates, is where a user's click would
        // land.
        const auto centre = settings.getLocalArea (&value, value.getLocalBounds()).getCentre();

        // Both overrides start off, so the loop first sees the disabled state and then the change
        // a click makes.
        ASSERT_FALSE (isOn (v.overrideButton.getParameter()));
        ASSERT_TRUE (pumpUntil ([&] { return ! v.box.isEnabled(); }));
        EXPECT_FALSE (v.row.label.isEnabled());
        EXPECT_NE (settings.getComponentAt (centre), &value) << "a click on the value goes nowhere";

        // The click acts on what the button last showed, so the button is synced with its
        // parameter first.
        v.overrideButton.updateButtonState();
        clickNow (v.overrideButton);
        ASSERT_TRUE (isOn (v.overrideButton.getParameter()));

        EXPECT_TRUE (pumpUntil ([&] { return v.box.isEnabled(); })) << "enabled by the poll";
        EXPECT_TRUE (v.row.label.isEnabled());
        EXPECT_EQ (settings.getComponentAt (centre), &value);
    }
}

// Seen in a GTK 3 host on a busy machine: the click on the BPM box right
// after the click on its override landed on the row, the box still disabled
// (the rows' poll had not run in between), and the digits typed next went to
// the host. A busy host hands the plug-in both clicks together. With the
// poll stopped, a click on either override switch enables or disables its
// value at once.
TEST_F (SettingsDialog, aClickOnAnOverrideSwitchEnablesOrDisablesItsValueAtOnceNotOnlyAtThePoll)
{
    auto& settings = openSettings (676);
    auto& rows = settings.rows;
    settings.viewport.setViewPosition (0, 0);
    // With the rows' timer stopped, only the click itself can change the enabling.
    rows.stopTimer();

    struct ValueRow
    {
        lm::ParameterButton& overrideButton;
        lm::ParameterIncDecBox& box;
    };

    for (const ValueRow& v : { ValueRow { *rows.customTempoButton, *rows.tempoBox },
                               ValueRow { *rows.customSampleRateButton, *rows.sampleRateBox } })
    {
        // Parameter names are cut to 64 characters for the trace.
        SCOPED_TRACE (v.overrideButton.getParameter()->getName (64).toStdString());
        auto& value = v.box.valueLabel;
        const auto centre = settings.getLocalArea (&value, value.getLocalBounds()).getCentre();
        ASSERT_FALSE (isOn (v.overrideButton.getParameter()));

        // The first click turns the override on and the second turns it off. Each result is
        // checked at once, with no event pumping between the click and the check.
        for (const bool on : { true, false })
        {
            v.overrideButton.updateButtonState();
            clickNow (v.overrideButton);
            ASSERT_EQ (isOn (v.overrideButton.getParameter()), on);

            EXPECT_EQ (v.box.isEnabled(), on);
            EXPECT_EQ (settings.getComponentAt (centre) == &value, on) << (on ? "switched on" : "switched off");
        }
    }
}

//==============================================================================
struct VelocityCase
{
    const char* name;
    bool input, original;        // the parameters the last poll showed
    bool inputNow, originalNow;  // the parameters when the click comes
    // True clicks the input-velocity button, false clicks the original-velocity one.
    bool clickInput;
    // The parameters expected after the click.
    bool inputAfter, originalAfter;
};

TEST_F (SettingsDialog, aClickOnEitherVelocityModeLeavesExactlyTheClickedModeOn)
{
    // In the last case the buttons show input on, but the parameters say original on when the
    // click arrives. Clicking input must still end with input on and original off.
    const VelocityCase cases[] = {
        { "input shown on, clicked again", true, false, true, false, true, true, false },
        { "original chosen", true, false, true, false, false, false, true },
        { "input chosen back", false, true, false, true, true, true, false },
        { "both on from a preset, input clicked", true, true, true, true, true, true, false },
        { "both on from a preset, original clicked", true, true, true, true, false, false, true },
        { "both off from a preset, input clicked", false, false, false, false, true, true, false },
        { "both off from a preset, original clicked", false, false, false, false, false, false, true },
        { "changed elsewhere since the poll", true, false, false, true, true, true, false },
    };

    lm::SettingsComponents rows (processor);
    auto& input = *rows.inputVelocityButton;
    auto& original = *rows.originalVelocityButton;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The shown state is set and pushed into the buttons. The parameters are then changed
        // without a refresh, so the click meets the "now" values.
        setOn (combined().useInputVelocity, c.input);
        setOn (combined().useOriginalVelocity, c.original);
        input.updateButtonState();
        original.updateButtonState();

        setOn (combined().useInputVelocity, c.inputNow);
        setOn (combined().useOriginalVelocity, c.originalNow);
        clickNow (c.clickInput ? input : original);

        EXPECT_EQ (isOn (combined().useInputVelocity), c.inputAfter);
        EXPECT_EQ (isOn (combined().useOriginalVelocity), c.originalAfter);
    }
}

TEST_F (SettingsDialog, theChosenVelocityModeReachesTheEngine)
{
    lm::SettingsComponents rows (processor);
    auto& mode = processor.midiProcessor->properties.velocityMode;
    // The engine reads 0 for input velocity and 1 for original velocity.
    ASSERT_TRUE (pumpUntil ([&] { return mode.load() == 0; })) << "input velocity by default";

    rows.originalVelocityButton->updateButtonState();
    clickNow (*rows.originalVelocityButton);
    EXPECT_TRUE (pumpUntil ([&] { return mode.load() == 1; }));

    rows.inputVelocityButton->updateButtonState();
    clickNow (*rows.inputVelocityButton);
    EXPECT_TRUE (pumpUntil ([&] { return mode.load() == 0; }));
}

//==============================================================================
TEST_F (SettingsDialog, theOpenButtonsShowThePresetAndBindingFoldersThroughTheDesktopHook)
{
    juce::Array<juce::File> revealed;
    const auto previous = lm::DesktopHooks::revealFile;
    // The hook records the folders instead of opening them on the desktop. The previous hook is
    // restored before any assertion, so a failing check cannot leave the recorder installed.
    lm::DesktopHooks::revealFile = [&] (const juce::File& file) { revealed.add (file); };

    {
        // The rows live in their own block, so they are destroyed before the hook and the recorded
        // array go out of use.
        lm::SettingsComponents rows (processor);
        clickNow (*rows.pluginPresetsButton);
        clickNow (*rows.bindingPresetsButton);
    }

    lm::DesktopHooks::revealFile = previous;

    ASSERT_EQ (revealed.size(), 2);
    EXPECT_EQ (revealed[0], lm::LMAppProperties::getPresetDirectory());
    EXPECT_EQ (revealed[1], lm::LMAppProperties::getMappingPresetDirectory());
    EXPECT_EQ (revealed[0], processor.presetManager->folder);
    EXPECT_EQ (revealed[1], processor.presetManager->mappingPresetManager->folder);

    // The preset folders resolve inside the test scratch folder.
    for (const auto& folder : revealed)
        EXPECT_TRUE (folder.isAChildOf (testing_support::scratchFolder())) << folder.getFullPathName();
}

//==============================================================================
TEST_F (SettingsDialog, theTempoAndSampleRateBoxesKeepOnlyFiniteValuesWithinTheirRanges)
{
    struct Case
    {
        const char* text;
        float tempo;        // 5 to 990
        float sampleRate;   // 5 to 100000000
    };

    // A text that reads as no finite number enters 0, which the range raises
    // to its start.
    const Case cases[] = {
        { "90", 90.0f, 90.0f },
        { "92.5", 92.5f, 92.5f },
        { "0", 5.0f, 5.0f },
        { "-20", 5.0f, 5.0f },
        { "5000", 990.0f, 5000.0f },
        { "1e12", 990.0f, 100000000.0f },
        { "nan", 5.0f, 5.0f },
        { "inf", 5.0f, 5.0f },
        { "-inf", 5.0f, 5.0f },
        { "1e999", 5.0f, 5.0f },
        { "abc", 5.0f, 5.0f },
    };

    lm::SettingsComponents rows (processor);
    setOn (combined().useCustomBaseTempo, true);
    setOn (combined().useCustomSampleRate, true);
    // Both overrides are turned on and the boxes enabled at once, without waiting for the poll, so
    // the typing reaches them.
    rows.updateEnabling();
    processor.midiProcessor->setState (-1);   // the combined player takes the settings

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        typeInto (rows.tempoBox->valueLabel, c.text);
        typeInto (rows.sampleRateBox->valueLabel, c.text);

        const auto tempo = combined().customBaseTempo->getValue();
        const auto sampleRate = combined().customSampleRate->getValue();
        EXPECT_EQ (tempo, c.tempo);
        EXPECT_EQ (sampleRate, c.sampleRate);
        // The label re-shows the parameter's own text for the stored value, so a clamped entry is
        // displayed as its clamped value, not as what was typed.
        EXPECT_EQ (rows.tempoBox->valueLabel.getText(), combined().customBaseTempo->getText (tempo, 100));
        EXPECT_EQ (rows.sampleRateBox->valueLabel.getText(), combined().customSampleRate->getText (sampleRate, 100));

        // What the engine plays by and what the state keeps.
        EXPECT_TRUE (pumpUntil ([&] { return processor.midiProcessor->combinedSampler->tempo.load() == (double) c.tempo; }))
            << processor.midiProcessor->combinedSampler->tempo.load();

        juce::XmlElement preset ("Preset");
        // The saved state must keep the clamped values as well.
        combined().toXmlElement (preset);
        EXPECT_EQ ((float) preset.getDoubleAttribute ("customBaseTempo"), c.tempo);
        EXPECT_EQ ((float) preset.getDoubleAttribute ("customSampleRate"), c.sampleRate);
    }
}

//==============================================================================
// The engine as a host drives it, with a pad loaded and edited, and the
// settings switched through the dialog's own controls.
class SettingsAgainstTheEngine : public SettingsDialog
{
protected:
    SettingsAgainstTheEngine()
    {
        // The processor is prepared as a host would prepare it, with a host transport at 140 bpm
        // attached as the play head.
        processor.setRateAndBufferSizeDetails (corpus_pad::sampleRate, corpus_pad::blockSize);
        processor.prepareToPlay (corpus_pad::sampleRate, corpus_pad::blockSize);
        transport.bpm = 140.0;
        processor.setPlayHead (&transport);
    }

    ~SettingsAgainstTheEngine() override
    {
        // The play head is detached before the resources are released.
        processor.setPlayHead (nullptr);
        processor.releaseResources();
    }

    void editPad (const juce::MidiFile& file)
    {
        // Each test writes its file into a fresh folder named after the test.
        const auto folder = testing_support::freshFolder ("settings-" + pad_test::currentTestName());
        const auto path = pad_test::writeMidi (folder.getChildFile ("pad.mid"), file).getFullPathName();
        auto& engine = *processor.midiProcessor;

        {
            // The pad bank is changed and the slicer updated while the processor's state lock is
            // held.
            const juce::ScopedLock stateGuard (processor.getStateLock());
            engine.combinedSource->padBank.applyMidiPath (0, path, nullptr);
            engine.combinedSource->padBank.getPad (0)->updateSlicer();
        }

        // Pad 0 becomes the edited pad, and the global settings are then reloaded.
        engine.setState (0);
        engine.reloadGlobalAsYouWere();
    }

    // Runs a block (which hands the host's tempo to the engine), waits for
    // the engine's timer to hand a setting to the players, then spends the
    // block in which a selection's flush is served.
    void settle (const std::function<bool()>& handedOver)
    {
        corpus_pad::play (processor, transport, corpus_pad::blockSize, {});
        ASSERT_TRUE (pumpUntil (handedOver));
        corpus_pad::play (processor, transport, corpus_pad::blockSize, {});
    }

    std::vector<testing_support::Event> holdKey (juce::int64 length)
    {
        // Key 1 on channel 1 at velocity 100, pressed at sample 0 and held for the given number of
        // samples. The events played out are returned.
        return corpus_pad::play (processor, transport, length, { { 0, juce::MidiMessage::noteOn (1, 1, (juce::uint8) 100) } });
    }

    corpus_pad::HostTransport transport;
};

// Beat k of the 8-beat clip's first slice [0, 4) is marked by one note.
juce::MidiFile beatMarkedFile()
{
    // Notes 60, 62 and 64 fall at beats 0, 1 and 2. Note 65 at beat 4 lies outside the first
    // slice.
    return pad_test::fileOf (8.0, { { 60, 0.0, 0.5 }, { 62, 1.0, 1.5 }, { 64, 2.0, 2.5 }, { 65, 4.0, 4.5 } });
}

TEST_F (SettingsAgainstTheEngine, aCustomTempoOf90PlaysTheSliceAt90WhateverTheHostSays)
{
    lm::SettingsComponents rows (processor);
    editPad (beatMarkedFile());
    auto& sampler = *processor.midiProcessor->padSampler;

    // At the host's 140 first: a beat is 48000 * 60 / 140 samples.
    settle ([&] { return sampler.tempo.load() == 140.0; });
    // 48000 samples cover two beats at 140 bpm, where each beat is about 20571.4 samples.
    auto onsets = corpus_pad::noteOnsOf (holdKey (2 * 24000));
    ASSERT_GE (onsets.size(), 2u);
    EXPECT_NEAR ((double) onsets[1].sample, 48000.0 * 60.0 / 140.0, 1.0);

    rows.customTempoButton->updateButtonState();
    clickNow (*rows.customTempoButton);
    ASSERT_TRUE (pumpUntil ([&] { return rows.tempoBox->isEnabled(); }));
    // Typing goes in only after the box has become enabled through the override.
    typeInto (rows.tempoBox->valueLabel, "90");

    settle ([&] { return sampler.tempo.load() == 90.0; });
    // At 90 bpm a beat is 48000 * 60 / 90 = 32000 samples, so three beats take 96000 samples and
    // the onsets fall at 0, 32000 and 64000.
    onsets = corpus_pad::noteOnsOf (holdKey (3 * 32000));
    ASSERT_GE (onsets.size(), 3u);
    EXPECT_EQ (onsets[0].sample, 0);
    EXPECT_EQ (onsets[0].data1, 60);
    EXPECT_EQ (onsets[1].sample, 32000) << "a beat at 90 bpm and 48 kHz";
    EXPECT_EQ (onsets[1].data1, 62);
    EXPECT_NEAR ((double) onsets[2].sample, 64000.0, 1.0);

    // The host changing its tempo changes nothing while the override is on.
    transport.bpm = 60.0;
    corpus_pad::play (processor, transport, corpus_pad::blockSize, {});
    ASSERT_TRUE (pumpTimerTicks (33)) << "the engine's timer (every 33 ms) has looked at the tempo";
    EXPECT_EQ (sampler.tempo.load(), 90.0);
}

TEST_F (SettingsAgainstTheEngine, theChannelSumPutsEveryNoteOnChannel1AndClosesEachThere)
{
    lm::SettingsComponents rows (processor);
    // The notes are on channels 2, 3, 16 and 1. Notes 64 and 67 both start at beat 2, and 64 lasts
    // until beat 3.5.
    editPad (pad_test::fileOf (8.0, { { 60, 0.0, 0.5, 2 }, { 62, 1.0, 1.5, 3 }, { 64, 2.0, 3.5, 16 }, { 67, 2.0, 2.5, 1 } }));
    auto& player = processor.midiProcessor->padSampler->player;

    const auto channelsOf = [] (const std::vector<testing_support::Event>& events)
    {
        std::set<int> channels;

        for (const auto& e : events)
            if (e.isNoteOn() || e.isNoteOff())
                channels.insert ((e.status & 0x0f) + 1);

        return channels;
    };

    settle ([&] { return ! player.channelSum.load(); });
    // About four beats at 140 bpm, so all four notes start.
    auto events = holdKey (4 * 20572);
    EXPECT_EQ (channelsOf (events), (std::set<int> { 1, 2, 3, 16 }));

    // The key is released before the sum is switched on, so no note from the unsummed run is still
    // held.
    corpus_pad::play (processor, transport, corpus_pad::blockSize, { { 0, juce::MidiMessage::noteOff (1, 1) } });

    rows.channelSumButton->updateButtonState();
    clickNow (*rows.channelSumButton);
    ASSERT_TRUE (isOn (combined().useChannelSum));

    settle ([&] { return player.channelSum.load(); });
    events = holdKey (4 * 20572);
    // The release is followed by two more blocks so that the note-offs of the summed notes are
    // collected too.
    auto released = corpus_pad::play (processor, transport, 2 * corpus_pad::blockSize, { { 0, juce::MidiMessage::noteOff (1, 1) } });
    events.insert (events.end(), released.begin(), released.end());

    EXPECT_EQ (channelsOf (events), (std::set<int> { 1 }));
    EXPECT_EQ (corpus_pad::noteOnsOf (events).size() >= 4, true);

    testing_support::NoteAlternation receiver;

    // NoteAlternation must accept every event, and nothing may be left sounding. Even with all
    // notes summed onto channel 1, each start is paired with an end there.
    for (const auto& e : events)
        EXPECT_TRUE (receiver.play (e)) << e;

    EXPECT_TRUE (receiver.sounding.empty()) << "every summed note is closed";
}

TEST_F (SettingsAgainstTheEngine, theEndsOfBothRangesPlayWithoutHangingAndCloseEveryNote)
{
    lm::SettingsComponents rows (processor);
    editPad (beatMarkedFile());

    // Both overrides are switched on through their own buttons, each one refreshed before its
    // click.
    for (auto* button : { rows.customTempoButton.get(), rows.customSampleRateButton.get() })
    {
        button->updateButtonState();
        clickNow (*button);
    }

    // The boxes are enabled at once so they take the typed extremes.
    rows.updateEnabling();

    // Each pairing of the range ends for tempo and sample rate is tried: the tempo at 5 and 990,
    // the sample rate at 5 and 100000000.
    for (auto [tempo, sampleRate] : { std::pair { "990", "5" }, std::pair { "5", "100000000" }, std::pair { "990", "100000000" },
                                      std::pair { "5", "5" } })
    {
        SCOPED_TRACE (juce::String (tempo) + " bpm at " + sampleRate + " Hz");
        typeInto (rows.tempoBox->valueLabel, tempo);
        typeInto (rows.sampleRateBox->valueLabel, sampleRate);
        // The setting has been handed over once the pad sampler's tempo equals the typed tempo
        // read as a double.
        settle ([&] { return processor.midiProcessor->padSampler->tempo.load() == juce::String (tempo).getDoubleValue(); });

        // The key is held for eight blocks and then released over two, and the collected events
        // must leave no note hanging.
        auto events = holdKey (8 * corpus_pad::blockSize);
        const auto released = corpus_pad::play (processor, transport, 2 * corpus_pad::blockSize,
                                                { { 0, juce::MidiMessage::noteOff (1, 1) } });
        events.insert (events.end(), released.begin(), released.end());

        testing_support::NoteAlternation receiver;

        for (const auto& e : events)
            EXPECT_TRUE (receiver.play (e)) << e;

        EXPECT_TRUE (receiver.sounding.empty());
    }
}

} // namespace

} // namespace settings_dialog_tests

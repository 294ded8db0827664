// The MIDI-effect build, created through the plug-in factory the way JUCE's
// Audio Unit wrapper creates it, and its state kept as that wrapper keeps it:
// the processor's state bytes stored and handed back unchanged.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "CorpusPadPlayback.h"

// The plug-in factory a JUCE wrapper calls to make its processor; the tests go through it so that
// they get the same object a host does.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace midi_effect_build_tests
{

using namespace corpus_pad;

namespace
{

// Sets the wrapper type the way the wrapper does before it calls the factory, so the processor
// sees itself loaded as an Audio Unit.
std::unique_ptr<juce::AudioProcessor> createAsAudioUnitWrapperDoes()
{
    // This process-wide value stays set for the rest of the test program; only the next-new-plugin
    // type below is put back.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_AudioUnit;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AudioUnit);
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    // Reset after the factory returns so that a processor made later by other means is not also
    // typed as an Audio Unit.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

TEST (MidiEffectBuild, isAMidiEffectWithoutBusesUnderItsOwnName)
{
    auto processor = createAsAudioUnitWrapperDoes();
    ASSERT_NE (processor, nullptr);
    EXPECT_EQ (processor->wrapperType, juce::AudioProcessor::wrapperType_AudioUnit);
    EXPECT_EQ (processor->getName(), "Morvix 2 MFX");
    EXPECT_TRUE (processor->isMidiEffect());
    EXPECT_TRUE (processor->acceptsMidi());
    EXPECT_TRUE (processor->producesMidi());
    // No input or output bus at all: the effect carries only MIDI, and both directions are
    // checked.
    EXPECT_EQ (processor->getBusCount (true), 0);
    EXPECT_EQ (processor->getBusCount (false), 0);
    EXPECT_TRUE (processor->getParameters().isEmpty());
    EXPECT_EQ (JucePlugin_VersionCode, 0x20005);
}

TEST (MidiEffectBuild, refusesAnyAudioLayout)
{
    auto processor = createAsAudioUnitWrapperDoes();
    juce::AudioProcessor::BusesLayout stereoOut;
    stereoOut.outputBuses.add (juce::AudioChannelSet::stereo());
    // Even a single stereo output is refused, while the empty layout two lines below is the one
    // accepted.
    EXPECT_FALSE (processor->checkBusesLayoutSupported (stereoOut));
    EXPECT_TRUE (processor->checkBusesLayoutSupported ({}));
}

TEST (MidiEffectBuild, runsBlocksWithAnEmptyAudioBuffer)
{
    auto processor = createAsAudioUnitWrapperDoes();
    processor->setRateAndBufferSizeDetails (44100.0, 256);
    processor->prepareToPlay (44100.0, 256);

    // Zero channels but 256 samples, as a host hands a MIDI effect its block: the length comes
    // only from getNumSamples.
    juce::AudioBuffer<float> noAudio (0, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
    processor->processBlock (noAudio, midi);

    // Whatever the processor adds, moves or keeps, every event left in the buffer must lie inside
    // the 256-sample block.
    for (const auto metadata : midi)
        EXPECT_LT (metadata.samplePosition, 256);

    processor->releaseResources();
}

// A round trip of the raw bytes: a fresh instance that reads the saved state must write back
// exactly the same bytes.
TEST (MidiEffectBuild, stateBytesSavedByTheWrapperRestoreIntoAFreshInstance)
{
    auto first = createAsAudioUnitWrapperDoes();
    juce::MemoryBlock saved;
    first->getStateInformation (saved);

    auto second = createAsAudioUnitWrapperDoes();
    second->setStateInformation (saved.getData(), (int) saved.getSize());

    juce::MemoryBlock again;
    second->getStateInformation (again);
    EXPECT_EQ (again, saved);
}

//==============================================================================
juce::File corpusFile()
{
    // A real MIDI file from the test corpus; SetUp stops the fixture's tests when it is not there.
    return testing_support::corpusFolder().getChildFile ("mma/8beat1.mid");
}

// The plug-in state as the Audio Unit wrapper keeps it: the processor's bytes,
// unchanged, under "jucePluginState" in the host's state dictionary.
juce::NamedValueSet saveAsAudioUnitWrapperDoes (juce::AudioProcessor& processor)
{
    // The whole state goes in as one binary var, so restoring hands back the same bytes the
    // processor wrote.
    juce::MemoryBlock bytes;
    processor.getStateInformation (bytes);
    juce::NamedValueSet dictionary;
    dictionary.set ("jucePluginState", juce::var (bytes));
    return dictionary;
}

void restoreAsAudioUnitWrapperDoes (juce::AudioProcessor& processor, const juce::NamedValueSet& dictionary)
{
    // A missing key, or a value that holds no binary data, restores nothing and leaves the
    // processor as it was.
    if (const auto* bytes = dictionary.getVarPointer ("jucePluginState"))
        if (const auto* block = bytes->getBinaryData())
            processor.setStateInformation (block->getData(), (int) block->getSize());
}

juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock bytes;
    processor.getStateInformation (bytes);
    return bytes;
}

// A pad of a real MIDI file restored into the MIDI effect as a host would
// restore it, played through key 5: the slice [8, 10) of 2 beats, looping.
class MidiEffectCorpusPad : public ::testing::Test
{
protected:
    // An ASSERT here stops the test before any TEST_F body runs, so a missing file or a chunk too
    // small to hold a pad ends the test at once.
    void SetUp() override
    {
        ASSERT_TRUE (corpusFile().existsAsFile());
        file = readMidi (corpusFile());
        chunk = chunkWithCorpusPad (corpusFile(), 2.0f);
        ASSERT_GT (chunk.getSize(), 64u);
        processor = prepared();
        processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
    }

    // Leaves no processor with a play head pointing at this fixture's transport.
    void TearDown() override
    {
        if (processor != nullptr)
            processor->setPlayHead (nullptr);
    }

    static std::unique_ptr<juce::AudioProcessor> prepared()
    {
        auto p = createAsAudioUnitWrapperDoes();
        p->setRateAndBufferSizeDetails (sampleRate, blockSize);
        p->prepareToPlay (sampleRate, blockSize);
        return p;
    }

    // Each call sets the tempo and starts the transport at sample 0, so two calls on different
    // processors can be compared event by event.
    std::vector<Event> playKey (juce::AudioProcessor& p, double bpm, const HeldKey& held, int velocity)
    {
        useTempo (p, transport, bpm);
        transport.samplePosition = 0;
        // Plays two blocks past the key's release so that note-offs the processor sends after the
        // note-off are captured too.
        const auto output = play (p, transport, held.keyUp + 2 * blockSize,
                                  { { held.keyDown, juce::MidiMessage::noteOn (1, key, (juce::uint8) velocity) },
                                    { held.keyUp, juce::MidiMessage::noteOff (1, key) } });
        // Clears the play head so the processor does not keep a pointer to the transport between
        // calls.
        p.setPlayHead (nullptr);
        return output;
    }

    static constexpr int key = 5;
    // The slice runs from beat 8 up to beat 10 of the clip, counted in clip ticks: two beats.
    static constexpr juce::int64 sliceStart = 8 * clipTicksPerBeat;
    static constexpr juce::int64 sliceEnd = 10 * clipTicksPerBeat;

    HostTransport transport;
    juce::MidiFile file;
    juce::MemoryBlock chunk;
    std::unique_ptr<juce::AudioProcessor> processor;
};

TEST_F (MidiEffectCorpusPad, aHeldKeyLoopsItsSliceSampleAccuratelyAtTheHostTempo)
{
    const auto notes = clipNotesOf (file);

    for (const auto bpm : { 120.0, 90.0 })
    {
        SCOPED_TRACE ("host tempo " + juce::String (bpm));
        // The same slice is checked at two host tempos, so its length in samples changes with the
        // tempo: at 90 bpm it lasts longer than at 120.
        const SlicePlay slice { bpm, sliceStart, sliceEnd, 2.5 };
        const auto held = heldKey (notes, slice);
        const auto expected = expectedNoteOns (notes, slice, held, 100);
        ASSERT_GT (expected.size(), 8u) << "the slice should hold notes";

        const auto output = playKey (*processor, bpm, held, 100);

        // The note-ons must match those worked out from the file exactly, and every event must
        // fall between key down and key up with no note left sounding.
        EXPECT_EQ (noteOnsOf (output), expected);
        ASSERT_FALSE (output.empty());
        EXPECT_GE (output.front().sample, held.keyDown);
        EXPECT_LE (output.back().sample, held.keyUp);
        EXPECT_TRUE (soundingAfter (output).empty());
    }
}

TEST_F (MidiEffectCorpusPad, stateKeptByTheWrapperPlaysTheSameInAFreshInstance)
{
    const auto dictionary = saveAsAudioUnitWrapperDoes (*processor);

    auto fresh = prepared();
    restoreAsAudioUnitWrapperDoes (*fresh, dictionary);
    // What the fresh instance saves after the restore must equal the stored bytes, so nothing was
    // lost or added on the way.
    EXPECT_EQ (stateOf (*fresh), *dictionary["jucePluginState"].getBinaryData());

    const auto held = heldKey (clipNotesOf (file), { 90.0, sliceStart, sliceEnd, 1.5 });
    // Same key timing, same velocity and same tempo for both, so any difference in output comes
    // only from the restored state.
    const auto original = playKey (*processor, 90.0, held, 77);
    const auto restored = playKey (*fresh, 90.0, held, 77);

    ASSERT_FALSE (original.empty());
    EXPECT_EQ (restored, original);
}

TEST_F (MidiEffectCorpusPad, theStateNamesThisBuildAndTheInstrumentsStateLoadsUnchanged)
{
    const auto saved = stateOf (*processor);
    EXPECT_EQ (presetNameOf (saved), "Morvix 2 MFX");

    auto fresh = prepared();
    // The same state renamed to the instrument build's preset name; loading it and saving again
    // must give back exactly this build's own state, name included.
    const auto fromInstrument = withPresetName (saved, "Morvix 2");
    fresh->setStateInformation (fromInstrument.getData(), (int) fromInstrument.getSize());
    EXPECT_EQ (stateOf (*fresh), saved);
}

} // namespace

TEST (MidiEffectBuild, opensTheSameWindowAsTheInstrumentWithoutAnAudioOutput)
{
    auto processor = createAsAudioUnitWrapperDoes();
    // A reference cast throws std::bad_cast on a different type, which fails the test instead of
    // dereferencing a null pointer.
    auto& mixer = dynamic_cast<lm::MorvixMixerProcessor&> (*processor);
    EXPECT_FALSE (mixer.midiProcessor->hasAudioOutput);
    ASSERT_TRUE (processor->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    ASSERT_NE (editor, nullptr);

    const auto size = editor->getLocalBounds();
    // Two heights, 543 and 676, each with a wider and a narrower width; any of the four sizes
    // passes.
    EXPECT_TRUE (size == juce::Rectangle<int> (1086, 543) || size == juce::Rectangle<int> (1352, 676)
                 || size == juce::Rectangle<int> (722, 543) || size == juce::Rectangle<int> (902, 676));

    const auto picture = editor->createComponentSnapshot (editor->getLocalBounds());
    EXPECT_EQ (picture.getBounds(), size);
    // The centre pixel must be fully opaque, so the editor paints its whole area itself.
    EXPECT_EQ (picture.getPixelAt (size.getWidth() / 2, size.getHeight() / 2).getAlpha(), 0xff) << "an opaque window";

    editor.reset();
}

namespace
{

// Depth-first over the whole tree: each match comes before the matches among its own descendants,
// and the root itself is never included.
template <typename Type>
std::vector<Type*> childrenOfType (juce::Component& root)
{
    std::vector<Type*> found;

    for (auto* child : root.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*> (child))
            found.push_back (typed);

        const auto deeper = childrenOfType<Type> (*child);
        found.insert (found.end(), deeper.begin(), deeper.end());
    }

    return found;
}

} // namespace

TEST (MidiEffectBuild, theSettingsHaveNoSoundSectionAndNoGapWhereItWouldBe)
{
    auto processor = createAsAudioUnitWrapperDoes();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    ASSERT_NE (editor, nullptr);

    const auto rowsFound = childrenOfType<lm::SettingsComponents> (*editor);
    ASSERT_EQ (rowsFound.size(), 1u);
    auto& rows = *rowsFound.front();

    EXPECT_EQ (rows.internalSoundButton, nullptr);
    EXPECT_EQ (rows.internalSoundRow, nullptr);
    EXPECT_EQ (rows.soundHeading, nullptr);

    juce::StringArray shown;

    // Only labelled rows and section headings add text; other shown items are skipped, so the list
    // below holds texts alone.
    for (auto* item : rows.getShownItems())
    {
        if (auto* row = dynamic_cast<lm::InfoLabelComponent*> (item))
            shown.add (row->label.getText());
        else if (auto* heading = dynamic_cast<lm::SectionLabel*> (item))
            shown.add (heading->getText());
    }

    EXPECT_EQ (shown, juce::StringArray ({ "TEMPO", "Custom Tempo", "BPM", "SAMPLE RATE", "Custom Sample rate", "Sample rate",
                                           "CHANNELS", "Sum Channels", "VELOCITY MODE", "Input Velocity mode",
                                           "Original Velocity mode", "MANAGE PRESETS", "Plugin Presets", "Binding Presets" }));

    // No button anywhere in the editor drives the internal-sound parameter.
    for (auto* button : childrenOfType<lm::ParameterButton> (*editor))
        EXPECT_NE (button->getParameter(), dynamic_cast<lm::MorvixMixerProcessor&> (*processor).midiProcessor->combinedSource->useInternalSound);

    // 14 bands of 38, the velocity heading right under the channel sum.
    EXPECT_EQ (rows.getHeight(), 14 * 38);
    const auto x = rows.getShownItems().front()->getX();
    // 7 × 38 = 266 pixels down: the channel-sum row sits in the eighth band.
    EXPECT_EQ (rows.channelSumRow->getBounds().getY(), 7 * 38);
    // Item 8 (the velocity heading) fills the ninth band, 304 pixels down and the full width: no
    // empty band between it and the channel sum.
    EXPECT_EQ (rows.getShownItems()[8]->getBounds(), juce::Rectangle<int> (x, 8 * 38, rows.getWidth(), 38));
}

TEST (MidiEffectBuild, theAboutDialogNamesTheProductNotTheBuildsHostFacingName)
{
    auto processor = createAsAudioUnitWrapperDoes();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    // Exactly one About component in the editor's tree; its version label must read the product
    // name.
    const auto about = childrenOfType<lm::About> (*editor);
    ASSERT_EQ (about.size(), 1u);
    EXPECT_EQ (about.front()->versionLabel.getText(), "Morvix 2 version - 2.0.5");
    EXPECT_EQ (juce::String (JucePlugin_VersionString), "2.0.5");
}

} // namespace midi_effect_build_tests

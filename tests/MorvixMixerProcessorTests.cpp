// The host-facing processor in the same process, driven as a host drives it:
// the rate set, prepareToPlay, a play head, blocks of audio and MIDI, and the
// state chunk saved and restored on the message thread.
#include "PadSourceTestSupport.h"
#include "../tools/PluginProbe.h"

#include "plugin/PluginProcessor.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

namespace morvix_mixer_processor_tests
{

namespace
{

using namespace pad_test;

// The rate every Instance prepares with unless a test passes another.
constexpr double hostRate = 48000.0;
// The largest block a run uses; prepare announces this size to the processor.
constexpr int blockSize = 512;
constexpr int beat = 24000;   // samples per beat at 120 bpm and 48 kHz

using testing_support::Event;
using testing_support::on;

// Keeps only the note-ons, in their order, with their sample stamps.
std::vector<Event> noteOnsOf (const std::vector<Event>& events)
{
    std::vector<Event> result;

    for (const auto& e : events)
        if (e.isNoteOn())
            result.push_back (e);

    return result;
}

// A host event at an absolute sample position of the run.
struct Input
{
    // Counted from the last settle(), as the Instance's now counter is.
    juce::int64 sample;
    juce::MidiMessage message;
};

// In these tests key 1 plays the first slice of the edited pad, as the expected notes 60 and 62
// show.
Input keyDown (juce::int64 sample, int key) { return { sample, juce::MidiMessage::noteOn (1, key, (juce::uint8) 100) }; }
Input keyUp (juce::int64 sample, int key)   { return { sample, juce::MidiMessage::noteOff (1, key) }; }

// Clip of 8 beats: beat k of the first slice [0, 4) is marked by notes 60 and
// 62, the second slice [4, 8) by 64 and 65.
juce::MidiFile eightBeatFile()
{
    // The clip is 8 beats long, so the notes at 4 and 5 lie in the second 4-beat slice.
    return fileOf (8.0, { { 60, 0.0, 0.5 }, { 62, 1.0, 1.5 }, { 64, 4.0, 4.5 }, { 65, 5.0, 5.5 } });
}

// An empty bpm passes a position that has no tempo. The time signature defaults to 4/4.
juce::AudioPlayHead::PositionInfo hostPosition (bool playing, juce::Optional<double> bpm,
                                                juce::AudioPlayHead::TimeSignature signature = { 4, 4 })
{
    juce::AudioPlayHead::PositionInfo position;
    position.setIsPlaying (playing);
    position.setBpm (bpm);
    position.setTimeSignature (signature);
    return position;
}

// A host whose play head answers with whatever the test put there, or with
// nothing at all.
class ScriptedPlayHead : public juce::AudioPlayHead
{
public:
    // Returns a copy of next on every call. An empty next stands for a host that gives no position
    // for that block.
    juce::Optional<PositionInfo> getPosition() const override { return next; }

    juce::Optional<PositionInfo> next;
};

// One plug-in instance of the VST build as a host drives it; sample positions
// of a run count from the last settle().
class Instance
{
public:
    // The processor is built at once, but it has no play head until useHead and no rate until
    // prepare.
    Instance() : processor (std::make_unique<MorvixAudioProcessor>()) {}

    // The rate and block size are set first, then prepareToPlay is called with the same values.
    void prepare (double rate = hostRate)
    {
        processor->setRateAndBufferSizeDetails (rate, blockSize);
        processor->prepareToPlay (rate, blockSize);
    }

    // Without this call the processor has no play head at all.
    void useHead() { processor->setPlayHead (&head); }

    lm::MidiProcessor& engine() { return *processor->midiProcessor; }
    lm::MultiMidiSamplerSource& source() { return *engine().combinedSource; }
    lm::GrabMidi& recorder() { return processor->grabMidi; }
    lm::MorvixPresetManager* presetManager() { return processor->presetManager.get(); }
    // getPad returns null outside 0 to 127, so only valid indices may be passed here.
    lm::MidiSamplerSource& pad (int index) { return *source().padBank.getPad (index); }

    void load (int padIndex, const juce::File& file)
    {
        // A null given state makes the bank read the path or reuse its cached state.
        source().padBank.applyMidiPath (padIndex, file.getFullPathName(), nullptr);
        pad (padIndex).updateSlicer();   // the pad's own timer, stepped by hand
    }

    void edit (int padIndex)
    {
        // Selects the pad for editing, reloads the engine, and lets one block pass so both players
        // are ready.
        engine().setState (padIndex);
        engine().reloadGlobalAsYouWere();
        settle();
    }

    // The engine's timer, stepped by hand: the first tick hands the active
    // player its source, the next pushes the settings into it.
    void tick()
    {
        engine().updateSampler();
        engine().updateSampler();
    }

    // A selection or restore asks both players to flush: that block is spent
    // on what they owe. Sample positions count again from after it.
    void settle()
    {
        tick();
        block (blockSize);
        now = 0;
    }

    std::vector<Event> block (int n, const std::vector<Input>& input = {})
    {
        // Only inputs inside [now, now + n) go into this block, at their offset from now. For
        // example, with now at 29696 a key at 30000 goes in at offset 304.
        juce::MidiBuffer midi;

        for (const auto& i : input)
            if (i.sample >= now && i.sample < now + n)
                midi.addEvent (i.message, (int) (i.sample - now));

        // Two channels of silence, so any level measured after processBlock comes from the engine.
        juce::AudioBuffer<float> audio (2, n);
        audio.clear();
        processor->processBlock (audio, midi);
        // This measures the magnitude across all channels over the whole block and keeps the run's
        // maximum.
        loudest = juce::jmax (loudest, audio.getMagnitude (0, n));

        std::vector<Event> events;

        // processBlock leaves the engine's output in the buffer. Each event is stamped with its
        // absolute sample, and bytes the message lacks are given as -1.
        for (const auto m : midi)
            events.push_back ({ now + m.samplePosition, m.data[0], m.numBytes > 1 ? m.data[1] : -1,
                                m.numBytes > 2 ? m.data[2] : -1 });

        now += n;
        return events;
    }

    // Splits total into blocks of at most 512, with a shorter last block. For example, 36000
    // samples make 70 full blocks and one of 160. The filter in block() delivers each input once.
    std::vector<Event> run (juce::int64 total, const std::vector<Input>& input = {})
    {
        std::vector<Event> all;
        const auto end = now + total;

        while (now < end)
        {
            auto events = block ((int) juce::jmin ((juce::int64) blockSize, end - now), input);
            all.insert (all.end(), events.begin(), events.end());
        }

        return all;
    }

    juce::MemoryBlock chunk()
    {
        juce::MemoryBlock bytes;
        // The state chunk the host would save.
        processor->getStateInformation (bytes);
        return bytes;
    }

    void restore (const juce::MemoryBlock& bytes)
    {
        // The host's size is passed as an int, as setStateInformation takes it.
        processor->setStateInformation (bytes.getData(), (int) bytes.getSize());
    }

    // Declared before the processor, which must go first.
    ScriptedPlayHead head;
    // The one processor this Instance drives; the engine, the recorder and the preset manager are
    // reached through it.
    std::unique_ptr<MorvixAudioProcessor> processor;
    // The absolute sample position of the next block.
    juce::int64 now = 0;
    // The peak output level seen in any block so far.
    float loudest = 0.0f;
};

class MorvixProcessor : public ::testing::Test
{
protected:
    // The volume parents are cleared for the test, and the destructor restores the defaults so
    // later tests start from them.
    MorvixProcessor()
    {
        lm::ProductFolders::setVolumeParents ({});
        // The folder is named after the test, so no two tests share clip files.
        folder = testing_support::freshFolder ("processor-" + currentTestName());
    }

    ~MorvixProcessor() override
    {
        lm::ProductFolders::useDefaultVolumeParents();
    }

    juce::File file (const juce::String& name, const juce::MidiFile& midi)
    {
        // Writes the clip into the test's folder and returns its path.
        return writeMidi (folder.getChildFile (name), midi);
    }

    // Pad 3 holds the eight-beat clip and is being edited.
    void editEightBeatPad (Instance& instance)
    {
        // Loads the clip into pad 3 and steps its slicer, then selects the pad and settles the
        // engine.
        instance.load (3, file ("eight.mid", eightBeatFile()));
        instance.edit (3);
    }

    juce::File folder;
};

// Key and start beat of each note in the pad's edit MIDI, for comparison with a case's expected
// notes.
std::vector<std::pair<int, double>> notesOf (lm::MidiSamplerSource& pad)
{
    std::vector<std::pair<int, double>> notes;

    for (const auto& note : pad.getEditMidi()->sequence.notes)
        notes.emplace_back (note.noteNumber, note.startBeats);

    return notes;
}

// Key numbers of the note-ons only, in sequence order.
std::vector<int> noteOnNumbersOf (const juce::MidiMessageSequence& sequence)
{
    std::vector<int> numbers;

    for (const auto* holder : sequence)
        if (holder->message.isNoteOn())
            numbers.push_back (holder->message.getNoteNumber());

    return numbers;
}

// Timestamps of every event, note-offs included, rounded to whole ticks.
std::vector<int> ticksOf (const juce::MidiMessageSequence& sequence)
{
    std::vector<int> ticks;

    for (const auto* holder : sequence)
        ticks.push_back (juce::roundToInt (holder->message.getTimeStamp()));

    return ticks;
}

//==============================================================================
TEST_F (MorvixProcessor, theVstBuildIsAnInstrumentWithOneStereoOutputAndAnEngineThatRendersAudio)
{
    Instance host;
    auto& processor = *host.processor;

    EXPECT_EQ (processor.getName(), "Morvix 2");
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    // The processor exposes no host parameters and no input bus.
    EXPECT_TRUE (processor.getParameters().isEmpty());
    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 1);

    const auto* output = processor.getBus (false, 0);
    EXPECT_EQ (output->getName(), "Output");
    EXPECT_EQ (output->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (output->isEnabledByDefault());

    EXPECT_TRUE (processor.midiProcessor->hasAudioOutput);

    host.prepare();
    editEightBeatPad (host);
    // The internal sound is switched on, and the tick pushes that setting into the player before
    // key 1 is played.
    host.source().useInternalSound->setValue (1.0f);
    host.tick();
    host.run (blockSize, { keyDown (0, 1) });
    EXPECT_GT (host.loudest, 0.0f) << "the preview synthesiser sounds in the host's output";
}

TEST_F (MorvixProcessor, theMixerBaseOnItsOwnAnswersWithItsOwnNameAndMakesNoEditor)
{
    // The base class is built directly, with the buses of the full processor. Its reported name is
    // not the first argument.
    lm::MorvixMixerProcessor mixer ("Morvix2", MorvixAudioProcessor::makeBusesProperties());

    EXPECT_EQ (mixer.getName(), "MorvixMixer");
    EXPECT_FALSE (mixer.hasEditor());
    EXPECT_EQ (mixer.createEditor(), nullptr);
    EXPECT_EQ (mixer.getNumPrograms(), 1);
    EXPECT_EQ (mixer.getCurrentProgram(), 0);
    EXPECT_TRUE (mixer.getProgramName (0).isEmpty());
    EXPECT_EQ (mixer.getTailLengthSeconds(), 0.0);
}

//==============================================================================
TEST_F (MorvixProcessor, withoutAPlayHeadEveryBlockShowsTheEngineTheDefaultTempoSignatureAndAStoppedTransport)
{
    Instance host;
    host.prepare();
    auto& properties = host.engine().properties;

    // The same check runs for three blocks, so it holds for every block, not just the first.
    for (int i = 0; i < 3; ++i)
    {
        // Whatever the engine's context held before, the block rewrites it.
        properties.positionInfo.bpm = 77.0;
        properties.positionInfo.timeSigNumerator = 7;
        properties.positionInfo.timeSigDenominator = 8;
        properties.positionInfo.isPlaying = true;
        properties.positionTempo = 77.0;

        // With no play head set, the block falls back to defaults.
        host.block (blockSize);

        EXPECT_EQ (properties.positionInfo.bpm, 120.0);
        EXPECT_EQ (properties.positionTempo.load(), 120.0);
        EXPECT_EQ (properties.positionInfo.timeSigNumerator, 4);
        EXPECT_EQ (properties.positionInfo.timeSigDenominator, 4);
        EXPECT_FALSE (properties.positionInfo.isPlaying);
        EXPECT_FALSE (host.recorder().isHostPlaying());
        EXPECT_EQ (host.recorder().getHostTempo(), 120.0);
    }
}

TEST_F (MorvixProcessor, blocksWithoutAPositionReuseTheLastOneTheHostGaveIncludingItsPlayingFlag)
{
    Instance host;
    host.useHead();
    host.prepare();
    const auto& info = host.engine().properties.positionInfo;

    // One block with a position sets tempo 90, 3/4 and a playing transport.
    host.head.next = hostPosition (true, 90.0, { 3, 4 });
    host.block (blockSize);
    // An empty position: the next blocks get nothing from the host.
    host.head.next.reset();

    for (int i = 0; i < 2; ++i)
    {
        host.block (blockSize);
        EXPECT_EQ (info.bpm, 90.0);
        EXPECT_EQ (info.timeSigNumerator, 3);
        EXPECT_TRUE (info.isPlaying);
        EXPECT_TRUE (host.recorder().isHostPlaying());
        EXPECT_EQ (host.recorder().getHostTempo(), 90.0);
    }

    // A new position with a stopped transport replaces the stored one, and the empty block after
    // it keeps that.
    host.head.next = hostPosition (false, 100.0);
    host.block (blockSize);
    host.head.next.reset();
    host.block (blockSize);

    EXPECT_EQ (info.bpm, 100.0);
    EXPECT_FALSE (info.isPlaying);
    EXPECT_FALSE (host.recorder().isHostPlaying());
}

// A tempo the host reports, possibly none, and the tempo the engine should then use.
struct HostTempoCase
{
    const char* name;
    juce::Optional<double> given;
    double seen;
};

class MorvixProcessorHostTempo : public MorvixProcessor,
                                 public ::testing::WithParamInterface<HostTempoCase>
{
};

TEST_P (MorvixProcessorHostTempo, aPositionWithoutAUsableTempoCountsAs120NotAsTheTempoBefore)
{
    Instance host;
    host.useHead();
    host.prepare();

    // A first block at 90 bpm shows that an unusable tempo falls back to 120, not to the previous
    // 90.
    host.head.next = hostPosition (true, 90.0);
    host.block (blockSize);
    host.head.next = hostPosition (true, GetParam().given);
    host.block (blockSize);

    EXPECT_EQ (host.engine().properties.positionInfo.bpm, GetParam().seen);
    EXPECT_EQ (host.engine().properties.positionTempo.load(), GetParam().seen);
    EXPECT_EQ (host.recorder().getHostTempo(), GetParam().seen);
}

// Only the finite positive tempo is used. Missing, zero, negative, NaN and infinite values all
// give 120.
INSTANTIATE_TEST_SUITE_P (Table, MorvixProcessorHostTempo, ::testing::Values (
    HostTempoCase { "given", 93.5, 93.5 },
    HostTempoCase { "missing", juce::nullopt, 120.0 },
    HostTempoCase { "zero", 0.0, 120.0 },
    HostTempoCase { "negative", -60.0, 120.0 },
    HostTempoCase { "notANumber", std::numeric_limits<double>::quiet_NaN(), 120.0 },
    HostTempoCase { "infinite", std::numeric_limits<double>::infinity(), 120.0 }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (MorvixProcessor, aCustomSampleRateTimesTheEngineAndTheRecorderInsteadOfTheHostRate)
{
    Instance host;
    host.useHead();
    // The host runs at 44.1 kHz, but the source is told to run at 48 kHz.
    host.prepare (44100.0);
    editEightBeatPad (host);

    host.source().customSampleRate->setValue (48000.0f);
    host.source().useCustomSampleRate->setValue (1.0f);
    // Capturing records the host's input into pad 9.
    host.processor->capturePad = 9;
    host.recorder().captureInput = true;
    host.recorder().armed = true;
    host.head.next = hostPosition (true, 120.0);

    // Key 1 is pressed at 0 and released at 30000, which is 1.25 beats at 48 kHz, within a
    // 36000-sample run.
    const auto played = host.run (beat + beat / 2, { keyDown (0, 1), keyUp (beat + beat / 4, 1) });

    // The engine and the recorder both use the custom rate, not the host's 44.1 kHz.
    EXPECT_EQ (host.engine().properties.sampleRate, 48000.0);
    EXPECT_EQ (host.recorder().sampleRate.load(), 48000.0);
    EXPECT_EQ (noteOnsOf (played), (std::vector<Event> { on (0, 60), on (beat, 62) }))
        << "at 44.1 kHz the second note would come at sample 22050";

    // The stopped transport ends the take, and draining it processes the pending take on this
    // thread.
    host.head.next = hostPosition (false, 120.0);
    host.block (blockSize);
    host.recorder().drainPendingTakes();

    EXPECT_EQ (ticksOf (host.recorder().recordedSequence), (std::vector<int> { 0, 1280 }))
        << "1.25 beats at 1024 ticks per beat; 44.1 kHz would stamp 1393";
}

//==============================================================================
struct CaptureCase
{
    // Capture settings, the pad the take should land in, and the take's expected key and start
    // beat.
    const char* name;
    bool captureInput;
    int capturePad;
    int landsIn;
    std::vector<std::pair<int, double>> notes;
};

class MorvixProcessorCapture : public MorvixProcessor,
                               public ::testing::WithParamInterface<CaptureCase>
{
};

TEST_P (MorvixProcessorCapture, theTakeHoldsTheHostsMidiOrTheEnginesOutputAndLandsInTheCapturePad)
{
    // Every case plays key 1 from 0 to 1.25 beats on the edited eight-beat pad.
    const auto& c = GetParam();
    Instance host;
    host.useHead();
    host.prepare();
    editEightBeatPad (host);

    // A capture pad of -1 stands for the edited pad, which is pad 3 here.
    host.processor->capturePad = c.capturePad;
    host.recorder().captureInput = c.captureInput;
    host.recorder().armed = true;
    host.head.next = hostPosition (true, 120.0);

    // Key 1 is held for 1.25 beats, long enough for the engine to play 60 at beat 0 and 62 at beat
    // 1.
    host.run (beat + beat / 2, { keyDown (0, 1), keyUp (beat + beat / 4, 1) });
    host.head.next = hostPosition (false, 120.0);
    host.block (blockSize);
    host.recorder().drainPendingTakes();

    // Only the keys are compared here; start beats are checked on the pad below.
    std::vector<int> expectedNumbers;

    for (const auto& note : c.notes)
        expectedNumbers.push_back (note.first);

    EXPECT_EQ (noteOnNumbersOf (host.recorder().recordedSequence), expectedNumbers);

    const auto take = host.recorder().lastRecordedFile;
    ASSERT_TRUE (take.existsAsFile());
    // The take's file becomes the target pad's path.
    EXPECT_EQ (host.pad (c.landsIn).getMidiFilePath(), take.getFullPathName());
    EXPECT_EQ (notesOf (host.pad (c.landsIn)), c.notes);
    // Landing the take must leave both players back in play.
    EXPECT_FALSE (host.engine().arePlayersOutOfPlay());
}

INSTANTIATE_TEST_SUITE_P (Table, MorvixProcessorCapture, ::testing::Values (
    CaptureCase { "inputIntoPad7", true, 7, 7, { { 1, 0.0 } } },
    CaptureCase { "outputIntoPad7", false, 7, 7, { { 60, 0.0 }, { 62, 1.0 } } },
    CaptureCase { "outputIntoTheEditedPad", false, -1, 3, { { 60, 0.0 }, { 62, 1.0 } } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (MorvixProcessor, aTakeCapturedIntoTheEditedPadIsWhatTheNextNotePlays)
{
    Instance host;
    host.useHead();
    host.prepare();
    editEightBeatPad (host);

    // With -1 the take replaces the edited pad 3's own clip.
    host.processor->capturePad = -1;
    host.recorder().captureInput = true;
    host.recorder().armed = true;
    host.head.next = hostPosition (true, 120.0);

    // The host's own notes 5 (on beat 0) and 7 (on beat 1) become pad 3's clip.
    host.run (2 * beat, { { 0, juce::MidiMessage::noteOn (1, 5, (juce::uint8) 100) },
                          { beat / 2, juce::MidiMessage::noteOff (1, 5) },
                          { beat, juce::MidiMessage::noteOn (1, 7, (juce::uint8) 100) },
                          { beat + beat / 2, juce::MidiMessage::noteOff (1, 7) } });
    // Stopping the transport closes the take.
    host.head.next = hostPosition (false, 120.0);
    host.block (blockSize);
    host.recorder().armed = false;
    host.recorder().drainPendingTakes();
    // Settling lets the engine pick up the pad's new clip before key 1 is played.
    host.settle();

    // The run lasts a beat plus a block, so the note at sample 24000 falls inside it.
    EXPECT_EQ (noteOnsOf (host.run (beat + blockSize, { keyDown (0, 1) })),
               (std::vector<Event> { on (0, 5), on (beat, 7) }));
}

//==============================================================================
struct PadIndexCase
{
    const char* name;
    int padIndex;
    int resolvesTo;   // a pad, combined for the combined source, none for null
};

// Stands for the combined source; chosen outside the pad range 0 to 127.
constexpr int combined = -1;
// Stands for no source; also distinct from any pad index.
constexpr int none = -2;

class MorvixProcessorPadIndex : public MorvixProcessor,
                                public ::testing::WithParamInterface<PadIndexCase>
{
};

TEST_P (MorvixProcessorPadIndex, theTimerResolvesThePadIndexToASourceOrToNothing)
{
    const auto& c = GetParam();
    Instance host;
    auto& processor = *host.processor;

    // The processor's timer resolves the index every 30 ms.
    processor.padIndex = 5;
    // Runs the message loop for one timer period so the pad timer fires.
    ASSERT_TRUE (testing_support::runTimerTicks (lm::MorvixMixerProcessor::padTimerPeriodMs));
    ASSERT_EQ (processor.padSource, &host.pad (5));

    processor.padIndex = c.padIndex;
    ASSERT_TRUE (testing_support::runTimerTicks (lm::MorvixMixerProcessor::padTimerPeriodMs));

    // Maps the case's expected value to the source pointer it should produce.
    const lm::MidiSamplerSource* expected = c.resolvesTo == combined ? &host.source()
                                          : c.resolvesTo == none     ? nullptr
                                                                     : &host.pad (c.resolvesTo);
    EXPECT_EQ (processor.padSource, expected);
}

// Every negative index gives the combined source. Indices from 128 upwards give none.
INSTANTIATE_TEST_SUITE_P (Table, MorvixProcessorPadIndex, ::testing::Values (
    PadIndexCase { "minusOneIsTheCombinedSource", -1, combined },
    PadIndexCase { "anyNegativeIsTheCombinedSource", -7, combined },
    PadIndexCase { "firstPad", 0, 0 },
    PadIndexCase { "lastPad", 127, 127 },
    PadIndexCase { "onePastTheLastPad", 128, none },
    PadIndexCase { "farBeyondThePads", 200, none }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
struct BadChunkCase
{
    // Raw chunk bytes and the size the host claims for them.
    const char* name;
    std::vector<juce::uint8> bytes;
    int sizeInBytes;   // what the host claims; -1 for the vector's size
};

class MorvixProcessorBadChunk : public MorvixProcessor,
                                public ::testing::WithParamInterface<BadChunkCase>
{
};

TEST_P (MorvixProcessorBadChunk, aChunkThatHoldsNoStateLeavesANewEmptyPresetWithPad0Selected)
{
    const auto& c = GetParam();
    Instance host;
    host.prepare();
    editEightBeatPad (host);
    // Combined mode is selected, so the restore has to clear it.
    host.engine().setState (-1);
    host.presetManager()->presetName = "Mine";
    host.presetManager()->setPresetNameInState();
    // The custom name and the saved flag show whether the restore started a new preset.
    host.presetManager()->saved = true;

    // Empty data is passed as a null pointer, as a host with no chunk might pass it.
    const auto size = c.sizeInBytes >= 0 ? c.sizeInBytes : (int) c.bytes.size();
    host.processor->setStateInformation (c.bytes.empty() ? nullptr : c.bytes.data(), size);

    auto& presets = *host.presetManager();
    EXPECT_EQ (presets.presetName, "Untitled");
    EXPECT_EQ (host.source().presetNameInState, "Untitled");
    EXPECT_FALSE (presets.saved);
    EXPECT_EQ (presets.state, nullptr);
    // The new preset selects pad 0 and leaves combined mode.
    EXPECT_EQ (host.source().stateIndex.load(), 0);
    EXPECT_FALSE (host.source().isCombinedMode.load());
    EXPECT_TRUE (host.pad (3).isEmpty());
    EXPECT_FALSE (host.engine().arePlayersOutOfPlay());

    host.settle();
    EXPECT_TRUE (noteOnsOf (host.run (beat, { keyDown (0, 1) })).empty()) << "nothing of the old pad 3 plays";
}

// Four magic bytes, then the layout's length and a small document that would
// select pad 3.
std::vector<juce::uint8> withHeader (std::vector<juce::uint8> magic)
{
    // A document whose only content selects pad 3.
    const std::string xml = "<Morvix2><Preset stateIndex=\"3\"/></Morvix2>";
    auto bytes = std::move (magic);
    const auto n = (juce::uint32) xml.size();

    // The length is appended low byte first. This document is 43 bytes long, so the length bytes
    // are 43, 0, 0, 0.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back ((juce::uint8) (n >> shift));

    bytes.insert (bytes.end(), xml.begin(), xml.end());
    // A closing zero byte ends the document.
    bytes.push_back (0);
    return bytes;
}

// The first two cases give no data and a negative size. The third is one byte past the magic, too
// short for the 4-byte length. The last puts a header other than the processor's before a valid
// document.
INSTANTIATE_TEST_SUITE_P (Table, MorvixProcessorBadChunk, ::testing::Values (
    BadChunkCase { "noBytes", {}, 0 },
    BadChunkCase { "aNegativeSize", {}, -5 },
    BadChunkCase { "fiveBytesOfTheRightMagic", { 0x56, 0x43, 0x32, 0x21, 0x10 }, -1 },
    BadChunkCase { "aForeignHeaderBeforeAGoodDocument", withHeader ({ 0x43, 0x63, 0x6e, 0x4b }), -1 }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (MorvixProcessor, noBlockDuringARestorePlaysFromAHalfRestoredSelection)
{
    Instance host;
    host.prepare();
    editEightBeatPad (host);
    const auto saved = host.chunk();

    // Plays a block at the moment the restore reloads the edited-pad player:
    // one to serve the flush the restore asked for, then one with a note.
    auto& engine = host.engine();
    // The player for the edited pad. Its sourceGetter runs when the restore reloads it.
    auto& player = engine.padSampler->player;
    // The original getter is kept so the wrapper can call it and put it back afterwards.
    const auto loadSource = player.sourceGetter;
    int reloads = 0;
    bool anyPlayerActive = false;
    std::vector<Event> heard;

    player.sourceGetter = [&]
    {
        ++reloads;
        // Records whether either player was active at any reload.
        anyPlayerActive = anyPlayerActive || engine.padSampler->active.load() || engine.combinedSampler->active.load();
        host.block (blockSize);
        // Key 1 is pressed and released 10 samples later, within this block.
        const auto events = noteOnsOf (host.block (blockSize, { keyDown (host.now, 1), keyUp (host.now + 10, 1) }));
        heard.insert (heard.end(), events.begin(), events.end());
        // Returns what the original getter loads, so the restore goes on normally.
        return loadSource();
    };

    host.restore (saved);
    // The original getter is put back before settle and the next run use the player.
    player.sourceGetter = loadSource;

    EXPECT_GT (reloads, 0);
    EXPECT_FALSE (anyPlayerActive);
    EXPECT_TRUE (heard.empty()) << "a block in the middle of the restore played " << heard.size() << " notes";
    EXPECT_FALSE (engine.arePlayersOutOfPlay());

    host.settle();
    // The restored pad must play exactly what the edited pad played before the chunk was taken.
    EXPECT_EQ (noteOnsOf (host.run (beat + blockSize, { keyDown (0, 1) })), (std::vector<Event> { on (0, 60), on (beat, 62) }))
        << "after the restore the restored pad plays again";
}

TEST_F (MorvixProcessor, theStateWrittenOnAnotherThreadIsTheStateWrittenOnTheMessageThread)
{
    Instance host;
    host.prepare();
    editEightBeatPad (host);
    // A second pad and a changed setting make the chunk carry more than the edited pad.
    host.load (11, file ("other.mid", fileOf (4.0, { { 40, 0.0, 3.0 } })));
    host.source().useCustomSampleRate->setValue (1.0f);

    // The temporary folder is counted before any state is written, so a leftover file would show.
    const auto temporaryFilesBefore = lm::ProductFolders::getTemporaryFolder()
                                          .getNumberOfChildFiles (juce::File::findFiles);
    const auto fromMessageThread = host.chunk();

    juce::MemoryBlock fromOtherThread;
    std::atomic<bool> written { false };
    std::thread writer ([&]
    {
        host.processor->getStateInformation (fromOtherThread);
        written = true;
    });

    // The writer waits for this thread; it must keep serving messages.
    while (! written.load())
        PluginProbe::runMessageLoopFor (5);

    writer.join();

    // By the layout withHeader builds (4 magic bytes, 4 length bytes and a closing zero), an empty
    // document would give 9 bytes. So the chunk must carry a document.
    EXPECT_GT (fromMessageThread.getSize(), 9u);
    EXPECT_EQ (fromOtherThread, fromMessageThread);
    // Writing the state twice gives the same bytes, so writing changes nothing it writes.
    EXPECT_EQ (host.chunk(), fromMessageThread);
    EXPECT_EQ (lm::ProductFolders::getTemporaryFolder().getNumberOfChildFiles (juce::File::findFiles),
               temporaryFilesBefore)
        << "writing the state leaves no temporary file behind";
}

//==============================================================================
TEST_F (MorvixProcessor, twoInstancesKeepTheirOwnEngineRecorderAndPresets)
{
    Instance first, second;
    first.useHead();
    second.useHead();
    first.prepare();
    second.prepare();
    // The second instance's chunk before the first is changed, for comparison at the end.
    const auto secondBefore = second.chunk();

    // Each instance owns its own engine, preset manager and mapping preset manager.
    EXPECT_NE (first.processor->midiProcessor, second.processor->midiProcessor);
    EXPECT_NE (first.processor->presetManager, second.processor->presetManager);
    EXPECT_NE (first.presetManager()->mappingPresetManager, second.presetManager()->mappingPresetManager);

    editEightBeatPad (first);
    first.presetManager()->presetName = "First";
    first.presetManager()->setPresetNameInState();
    // A changed mapping slot and setting on the first must not appear in the second.
    first.source().mapping.getSlot (4)->midiTrigger = 90;
    first.source().useCustomSampleRate->setValue (1.0f);

    first.recorder().captureInput = true;
    first.recorder().armed = true;
    first.processor->capturePad = 20;
    first.head.next = hostPosition (true, 120.0);
    // The second's transport is stopped, so it has nothing to record.
    second.head.next = hostPosition (false, 120.0);

    EXPECT_FALSE (noteOnsOf (first.run (beat + beat / 2, { keyDown (0, 1), keyUp (beat + beat / 4, 1) })).empty());
    second.run (beat + beat / 2);
    EXPECT_FALSE (second.recorder().isHostPlaying());

    first.head.next = hostPosition (false, 120.0);
    first.block (blockSize);
    first.recorder().drainPendingTakes();
    second.recorder().drainPendingTakes();

    EXPECT_TRUE (first.recorder().lastRecordedFile.existsAsFile());
    // The first's take lands in its pad 20.
    EXPECT_FALSE (first.pad (20).isEmpty());
    EXPECT_EQ (second.recorder().recordedSequence.getNumEvents(), 0);
    EXPECT_EQ (second.recorder().lastRecordedFile, juce::File());
    EXPECT_NE (second.presetManager()->presetName, "First");
    EXPECT_EQ (second.chunk(), secondBefore) << "nothing done to the first instance shows in the second's state";

    second.edit (3);
    // The second's pad 3 was never loaded, so key 1 plays nothing.
    EXPECT_TRUE (noteOnsOf (second.run (beat, { keyDown (0, 1) })).empty()) << "the second's pad 3 is empty";
}

//==============================================================================
// The stored mapping is read before the engine lays out the combined grid: a
// grid laid out with the mapping the instance had before would time pads that
// share a trigger note as if each had its own.
TEST_F (MorvixProcessor, aRestoredStateLaysOutTheCombinedGridByItsStoredMapping)
{
    Instance original;
    original.prepare();
    original.load (0, file ("first.mid", eightBeatFile()));
    original.load (1, file ("second.mid", fileOf (4.0, { { 40, 0.0, 3.0 } })));
    // Pad 1 is given the trigger note 0. The check below confirms it now shares pad 0's grid slot.
    original.source().mapping.slots.getReference (1).midiTrigger = 0;
    original.edit (0);

    const auto& laidOut = original.source().sliceRanges;
    ASSERT_FALSE (laidOut[0].isNone());
    ASSERT_EQ (laidOut[1].start, laidOut[0].start);
    ASSERT_EQ (laidOut[1].end, laidOut[0].end);

    Instance restored;
    restored.prepare();
    // The restored instance started with the default mapping, so only the stored mapping can give
    // it the shared layout.
    restored.restore (original.chunk());

    const auto& restoredRanges = restored.source().sliceRanges;

    for (size_t i = 0; i < laidOut.size(); ++i)
    {
        // Each failure is labelled with the pad index.
        SCOPED_TRACE (i);
        EXPECT_EQ (restoredRanges[i].start, laidOut[i].start);
        EXPECT_EQ (restoredRanges[i].end, laidOut[i].end);
    }
}

// A restore starts from a new empty preset, whose own engine reload the
// restore's reload replaces at once: reloading both players (and laying out
// the combined grid of the empty pads) for it too is work thrown away. A
// chunk that does not parse still gets the new preset's reload (see
// aChunkThatHoldsNoStateLeavesANewEmptyPresetWithPad0Selected).
TEST_F (MorvixProcessor, aRestoreFetchesTheCombinedSourceAsOftenAsOneEngineReloadNotOnceMoreForTheEmptyPresetFirst)
{
    Instance original;
    original.prepare();
    original.load (0, file ("first.mid", eightBeatFile()));
    original.edit (0);
    // Combined mode is saved, so the restore reloads the combined player.
    original.engine().setState (-1);
    const auto saved = original.chunk();

    Instance restored;
    restored.prepare();
    auto& player = restored.engine().combinedSampler->player;
    const auto fetchSource = player.sourceGetter;
    int fetches = 0;
    // Counts every time the combined player fetches its source.
    player.sourceGetter = [&] { ++fetches; return fetchSource(); };

    restored.restore (saved);
    const auto restoreFetches = fetches;
    ASSERT_TRUE (restored.source().isCombinedMode.load());

    // What the restore has to do after reading the pads: one reload, then
    // the two pushes of the engine's timer.
    fetches = 0;
    restored.engine().reloadGlobalAsYouWere();
    restored.tick();
    // The original getter is put back before the wrapper's captured count goes out of scope.
    player.sourceGetter = fetchSource;

    EXPECT_GT (fetches, 0);
    EXPECT_EQ (restoreFetches, fetches);
}

// A restore rebuilds every bound pad's slice; the slice's temporary file is
// written only when something asks for it, not 120 files per restore.
TEST_F (MorvixProcessor, aRestoreWritesNoTemporaryFileYetACellFileAskedForAfterItHoldsThePadsSlice)
{
    Instance original;
    original.prepare();
    original.load (0, file ("first.mid", eightBeatFile()));
    original.load (1, file ("second.mid", fileOf (4.0, { { 40, 0.0, 3.0 } })));
    original.edit (0);
    const auto saved = original.chunk();

    const auto temporaryFiles = []
    {
        // Lists .mid files directly in the temporary folder.
        return lm::ProductFolders::getTemporaryFolder().findChildFiles (juce::File::findFiles, false, "*.mid");
    };

    Instance restored;
    restored.prepare();
    const auto before = temporaryFiles();
    restored.restore (saved);
    // Restoring two bound pads adds no temporary file.
    EXPECT_EQ (temporaryFiles().size(), before.size());

    auto& pad = dynamic_cast<lm::SingleMidiSamplerSource&> (restored.pad (0));
    ASSERT_GT (pad.cellMidiBinaryDataSize, 0);
    // Asking for the cell file writes exactly one temporary file.
    const auto cellFile = pad.getCellTempFile();
    ASSERT_TRUE (cellFile.existsAsFile());
    EXPECT_EQ (temporaryFiles().size(), before.size() + 1);

    int size = 0;
    // The cell file, read back and turned into text, must match the pad's stored cell data and the
    // original pad's.
    const auto text = lm::MidiFunctions::binaryDataStringFromMidiFile (lm::MidiFileReader::read (cellFile), size);
    EXPECT_EQ (size, pad.cellMidiBinaryDataSize);
    EXPECT_EQ (text, pad.cellMidiBinaryDataString);
    EXPECT_EQ (text, original.pad (0).cellMidiBinaryDataString);
}

TEST_F (MorvixProcessor, aRestoredChunkWithACorpusFilePlaysWhatTheOriginalPlayed)
{
    // A clip from the shared test corpus.
    const auto corpusFile = testing_support::corpusFolder().getChildFile ("mma").getChildFile ("8beat1.mid");
    ASSERT_TRUE (corpusFile.existsAsFile());

    Instance original;
    original.prepare();
    original.load (0, corpusFile);
    ASSERT_FALSE (original.pad (0).isEmpty());
    original.edit (0);

    Instance restored;
    restored.prepare();
    restored.restore (original.chunk());
    restored.settle();

    // Several slices, held for more than one loop, and two keys at once.
    const std::vector<Input> keys { keyDown (0, 1), keyUp (5 * beat, 1),
                                    keyDown (6 * beat, 2), keyUp (9 * beat + 77, 2),
                                    keyDown (10 * beat, 3), keyDown (11 * beat, 4),
                                    keyUp (12 * beat, 3), keyUp (14 * beat, 4) };
    // Both instances start their runs from a settled engine at sample 0, so the event lists can be
    // compared directly.
    const auto heardFromOriginal = original.run (16 * beat, keys);
    const auto heardFromRestored = restored.run (16 * beat, keys);

    EXPECT_GT (noteOnsOf (heardFromOriginal).size(), 8u);
    // Whole event lists, note-offs included, must be the same.
    EXPECT_EQ (heardFromRestored, heardFromOriginal);
}

} // namespace

} // namespace morvix_mixer_processor_tests

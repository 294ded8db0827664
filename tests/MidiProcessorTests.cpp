#include "PadSourceTestSupport.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace midi_processor_tests
{

using namespace pad_test;

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int beat = 24000; // samples per beat at 120 bpm and 48 kHz

using testing_support::controlChange;
using testing_support::Event;
using testing_support::off;
using testing_support::on;

struct Input
{
    int sample;
    juce::MidiMessage message;
};

Input keyDown (int sample, int key, int velocity = 100)
{
    return { sample, juce::MidiMessage::noteOn (1, key, (juce::uint8) velocity) };
}

Input keyUp (int sample, int key)
{
    return { sample, juce::MidiMessage::noteOff (1, key) };
}

std::vector<Event> noteOnsOf (const std::vector<Event>& events)
{
    std::vector<Event> result;
    std::copy_if (events.begin(), events.end(), std::back_inserter (result), [] (const Event& e) { return e.isNoteOn(); });
    return result;
}

// What a receiver still hears at the end of the stream.
std::set<int> soundingAfter (const std::vector<Event>& events)
{
    std::set<int> sounding;

    for (const auto& e : events)
    {
        if (e.isNoteOn())
            sounding.insert (e.data1);
        else if (e.isNoteOff())
            sounding.erase (e.data1);
    }

    return sounding;
}

// The note-ons the input of the players received, as the keyboard state saw them.
struct InputWatcher : public juce::MidiKeyboardState::Listener
{
    void handleNoteOn (juce::MidiKeyboardState*, int, int note, float) override { notesOn.push_back (note); }
    void handleNoteOff (juce::MidiKeyboardState*, int, int note, float) override { notesOff.push_back (note); }

    std::vector<int> notesOn, notesOff;
};

// Clip of 8 beats: beat k of the first slice [0, 4) is marked by notes 60 and
// 62, the second slice [4, 8) by 64 and 65.
juce::MidiFile eightBeatFile()
{
    return fileOf (8.0, { { 60, 0.0, 0.5 }, { 62, 1.0, 1.5 }, { 64, 4.0, 4.5 }, { 65, 5.0, 5.5 } });
}

// One engine as the host-facing processor drives it: the context filled, the
// timer stepped by hand, blocks run with absolute sample positions recorded.
class MidiEngine : public ::testing::Test
{
protected:
    MidiEngine()
    {
        lm::ProductFolders::setVolumeParents ({});
    }

    ~MidiEngine() override
    {
        engine.reset();
        lm::ProductFolders::useDefaultVolumeParents();
    }

    void make (bool hasAudioOutput = false, int preparedBlockSize = blockSize)
    {
        using Buses = lm::MidiProcessor::BusesProperties;
        const auto buses = hasAudioOutput ? Buses().withOutput ("Output", juce::AudioChannelSet::stereo(), true) : Buses();
        engine = std::make_unique<lm::MidiProcessor> ("Morvix2", buses, hasAudioOutput, false);
        engine->properties.sampleRate = sampleRate;
        engine->properties.positionTempo = 120.0;
        engine->prepareToPlay (sampleRate, preparedBlockSize);
        folder = testing_support::freshFolder ("engine-" + currentTestName());
    }

    lm::MultiMidiSamplerSource& source() { return *engine->combinedSource; }

    void load (int pad, const juce::MidiFile& file)
    {
        const auto path = writeMidi (folder.getChildFile ("pad" + juce::String (pad) + ".mid"), file).getFullPathName();
        source().padBank.applyMidiPath (pad, path, nullptr);
        source().padBank.getPad (pad)->updateSlicer();   // the pad's own timer, stepped by hand
    }

    // The first tick hands the active player its source, the next pushes the
    // settings into that source.
    void tick()
    {
        engine->updateSampler();
        engine->updateSampler();
    }

    // A selection and a reload ask both players to flush: the next block is
    // spent sending what they owe. The sample count starts again after it.
    void settle()
    {
        tick();
        block (blockSize);
        now = 0;
    }

    void editPad (int pad, const juce::MidiFile& file)
    {
        engine->setState (pad);
        load (pad, file);
        engine->reloadGlobalAsYouWere();
        settle();
    }

    void combinedWithPad (int pad, const juce::MidiFile& file)
    {
        engine->setState (-1);
        load (pad, file);
        engine->reloadGlobalAsYouWere();
        settle();
    }

    std::vector<Event> block (int n, const std::vector<Input>& input = {})
    {
        juce::MidiBuffer midi;

        for (const auto& i : input)
            midi.addEvent (i.message, i.sample);

        return blockWith (n, midi);
    }

    std::vector<Event> blockWith (int n, juce::MidiBuffer& midi)
    {
        juce::AudioBuffer<float> audio (2, n);
        audio.clear();
        engine->processBlock (audio, midi);
        loudest = juce::jmax (loudest, audio.getNumSamples() > 0 ? audio.getMagnitude (0, n) : 0.0f);

        std::vector<Event> events;

        for (const auto m : midi)
        {
            EXPECT_GE (m.samplePosition, 0);
            EXPECT_LT (m.samplePosition, n) << "an event lies outside its block";
            events.push_back ({ now + m.samplePosition, m.data[0], m.numBytes > 1 ? m.data[1] : -1,
                                m.numBytes > 2 ? m.data[2] : -1 });
        }

        now += n;
        return events;
    }

    std::vector<Event> run (juce::int64 total, const std::vector<Input>& input = {}, int n = blockSize)
    {
        std::vector<Event> all;

        for (juce::int64 done = 0; done < total; done += n)
        {
            auto events = block (n, done == 0 ? input : std::vector<Input> {});
            all.insert (all.end(), events.begin(), events.end());
        }

        return all;
    }

    std::unique_ptr<lm::MidiProcessor> engine;
    juce::File folder;
    juce::int64 now = 0;
    float loudest = 0.0f;
};

//==============================================================================
struct FilterCase
{
    const char* name;
    std::vector<lm::MappingSlot> slots;
    std::vector<juce::uint8> bytes;
    int numBytes;
    bool passes;

    friend void PrintTo (const FilterCase& c, std::ostream* os) { *os << c.name; }
};

lm::MappingSlot slot (int trigger, bool enabled = true)
{
    lm::MappingSlot s;
    s.midiTrigger = trigger;
    s.enabled = enabled;
    return s;
}

class MidiEngineMappingFilter : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P (MidiEngineMappingFilter, onlyTheFirstSlotWithTheSecondByteAsTriggerDecides)
{
    const auto& c = GetParam();
    juce::Array<lm::MappingSlot> slots;

    for (const auto& s : c.slots)
        slots.add (s);

    EXPECT_EQ (lm::MidiProcessor::firstMatchingSlotEnabled (slots, c.bytes.data(), c.numBytes), c.passes);
}

INSTANTIATE_TEST_SUITE_P (Table, MidiEngineMappingFilter, ::testing::Values (
    FilterCase { "enabled trigger passes", { slot (4), slot (5) }, { 0x90, 5, 100 }, 3, true },
    FilterCase { "disabled trigger is dropped", { slot (4), slot (5, false) }, { 0x90, 5, 100 }, 3, false },
    FilterCase { "first match disabled, later enabled: dropped", { slot (40, false), slot (40) }, { 0x90, 40, 100 }, 3, false },
    FilterCase { "first match enabled, later disabled: passes", { slot (40), slot (40, false) }, { 0x80, 40, 0 }, 3, true },
    FilterCase { "no slot has the trigger", { slot (4), slot (5) }, { 0x90, 6, 100 }, 3, false },
    FilterCase { "no slots at all", {}, { 0x90, 6, 100 }, 3, false },
    FilterCase { "a control change matches on its controller number", { slot (7) }, { 0xb0, 7, 64 }, 3, true },
    FilterCase { "a two-byte message matches on its one data byte", { slot (9) }, { 0xc0, 9 }, 2, true },
    FilterCase { "a one-byte message reads no byte beyond its own", { slot (5) }, { 0xf8, 5 }, 1, false },
    FilterCase { "no bytes at all", { slot (5) }, { 0xfe, 5 }, 0, false }));

//==============================================================================
TEST_F (MidiEngine, inCombinedModeOnlyNotesOfAnEnabledFirstSlotReachThePlayers)
{
    make();
    engine->setState (-1);
    source().mapping.getSlot (5)->enabled = false;
    source().mapping.getSlot (9)->midiTrigger = 7;   // slot 7 still comes first
    source().mapping.getSlot (7)->enabled = false;
    tick();

    InputWatcher watcher;
    engine->keyboardState.addListener (&watcher);
    block (blockSize, { keyDown (0, 5), keyDown (1, 6), keyDown (2, 7), keyDown (3, 125) });
    engine->keyboardState.removeListener (&watcher);

    EXPECT_EQ (watcher.notesOn, (std::vector<int> { 6 }));
}

TEST_F (MidiEngine, inPadModeEveryIncomingNoteReachesThePlayers)
{
    make();
    engine->setState (2);

    for (auto& s : source().mapping.slots)
        s.enabled = false;

    tick();

    InputWatcher watcher;
    engine->keyboardState.addListener (&watcher);
    block (blockSize, { keyDown (0, 5), keyDown (1, 125) });
    engine->keyboardState.removeListener (&watcher);

    EXPECT_EQ (watcher.notesOn, (std::vector<int> { 5, 125 }));
}

TEST_F (MidiEngine, aMappingEditedInPlaceReachesTheBlocksAtTheNextTick)
{
    make();
    engine->setState (-1);
    tick();
    source().mapping.getSlot (5)->enabled = false;

    InputWatcher watcher;
    engine->keyboardState.addListener (&watcher);
    block (blockSize, { keyDown (0, 5) });
    engine->updateSampler();
    block (blockSize, { keyUp (0, 5), keyDown (10, 5) });
    engine->keyboardState.removeListener (&watcher);

    EXPECT_EQ (watcher.notesOn, (std::vector<int> { 5 })) << "the second note-on meets the disabled slot";
}

struct PassThroughCase
{
    const char* name;
    int pad;   // -1: combined mode
};

class MidiEnginePassThrough : public MidiEngine,
                              public ::testing::WithParamInterface<PassThroughCase>
{
};

TEST_P (MidiEnginePassThrough, onlyControlChangesOfTheHostReachTheHost)
{
    make();
    engine->setState (GetParam().pad);
    source().mapping.getSlot (20)->enabled = false;
    tick();

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 64), 3);     // matches the disabled slot 20
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 7, 100), 40);    // matches enabled slot 7
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 121, 0), 41);    // matches no slot
    midi.addEvent (juce::MidiMessage::noteOn (1, 3, (juce::uint8) 90), 50);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 60);
    midi.addEvent (juce::MidiMessage::programChange (1, 4), 70);
    midi.addEvent (juce::MidiMessage::midiClock(), 80);
    midi.addEvent (juce::MidiMessage::noteOff (1, 3), 90);

    EXPECT_EQ (blockWith (blockSize, midi), (std::vector<Event> { controlChange (3, 20, 64), { 40, 0xb1, 7, 100 }, controlChange (41, 121, 0) }));
    EXPECT_TRUE (block (blockSize).empty()) << "nothing played and nothing came in";
}

INSTANTIATE_TEST_SUITE_P (Modes, MidiEnginePassThrough, ::testing::Values (PassThroughCase { "combined", -1 },
                                                                           PassThroughCase { "pad", 0 }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (MidiEngine, aNoteInPadModePlaysItsSliceOfTheEditedPadAtTheRightSamples)
{
    make();
    editPad (3, eightBeatFile());

    const auto events = run (4 * beat + 3 * beat / 4, { keyDown (100, 1) });

    EXPECT_EQ (events, (std::vector<Event> { on (100, 60), off (100 + beat / 2, 60),
                                             on (100 + beat, 62), off (100 + beat + beat / 2, 62),
                                             on (100 + 4 * beat, 60), off (100 + 4 * beat + beat / 2, 60) }))
        << "the slice [0, 4) loops while the key is held";
}

TEST_F (MidiEngine, aNoteInCombinedModePlaysTheGroupOfItsSlot)
{
    make();
    combinedWithPad (3, eightBeatFile());

    const auto events = run (2 * beat, { keyDown (10, 3) });

    EXPECT_EQ (events, (std::vector<Event> { on (10, 60), off (10 + beat / 2, 60), on (10 + beat, 62),
                                             off (10 + beat + beat / 2, 62) }));
    EXPECT_TRUE (noteOnsOf (run (2 * beat, { keyDown (0, 4) })).empty()) << "slot 4's pad is empty";
}

TEST_F (MidiEngine, aReloadHandsTheNewTimeLineToTheVeryNextBlocksWithoutWaitingForATick)
{
    make();
    engine->setState (-1);
    load (3, eightBeatFile());
    engine->reloadGlobalAsYouWere();
    block (blockSize);   // spent on the flush
    now = 0;

    EXPECT_EQ (noteOnsOf (block (blockSize, { keyDown (7, 3) })), (std::vector<Event> { on (7, 60) }));
}

struct TempoCase
{
    const char* name;
    double hostTempo;
    bool useCustom;
    float customTempo;
    float tempoFactor;
    int samplesPerBeat;
};

class MidiEngineTempo : public MidiEngine,
                        public ::testing::WithParamInterface<TempoCase>
{
};

TEST_P (MidiEngineTempo, theSliceFollowsTheHostTempoOrTheCustomBaseTempoTimesTheFactor)
{
    const auto& c = GetParam();
    make();
    editPad (3, eightBeatFile());

    source().customBaseTempo->setValue (c.customTempo);
    source().useCustomBaseTempo->setValue (c.useCustom ? 1.0f : 0.0f);
    source().padBank.getPad (3)->singleSliceTempo->setValue (c.tempoFactor);
    engine->properties.positionTempo = c.hostTempo;
    engine->updateSampler();

    const auto events = noteOnsOf (run (c.samplesPerBeat + blockSize, { keyDown (0, 1) }));

    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[1], on (c.samplesPerBeat, 62));
}

INSTANTIATE_TEST_SUITE_P (Table, MidiEngineTempo, ::testing::Values (
    TempoCase { "host", 90.0, false, 150.0f, 1.0f, 32000 },
    TempoCase { "hostWithFactor", 90.0, false, 150.0f, 2.0f, 16000 },
    TempoCase { "custom", 90.0, true, 60.0f, 1.0f, 48000 },
    TempoCase { "customIgnoresTheHost", 240.0, true, 150.0f, 1.0f, 19200 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (MidiEngine, aHostTempoChangeReachesThePlayerWithinOneTickUnlessTheCustomTempoIsOn)
{
    make();
    engine->properties.positionTempo = 100.0;
    engine->updateSampler();
    EXPECT_EQ (engine->combinedSampler->tempo.load(), 100.0);

    source().customBaseTempo->setValue (150.0f);
    source().useCustomBaseTempo->setValue (1.0f);
    engine->updateSampler();
    engine->properties.positionTempo = 70.0;
    engine->updateSampler();
    EXPECT_EQ (engine->combinedSampler->tempo.load(), 150.0);
}

//==============================================================================
TEST_F (MidiEngine, aNoteOffPassesTheFilterWhenItsNoteOnDidEvenIfTheSlotWasDisabledInBetween)
{
    make();
    combinedWithPad (3, eightBeatFile());

    auto events = run (2 * beat, { keyDown (0, 3) });
    ASSERT_FALSE (events.empty());

    source().mapping.getSlot (3)->enabled = false;
    engine->updateSampler();

    const auto releasedAt = now + 5;
    auto after = run (8 * beat, { keyUp (5, 3) });

    EXPECT_TRUE (noteOnsOf (after).empty()) << "the slice went on looping after the key was released";
    events.insert (events.end(), after.begin(), after.end());
    EXPECT_TRUE (soundingAfter (events).empty());
    EXPECT_TRUE (std::all_of (after.begin(), after.end(), [&] (const Event& e) { return e.sample <= releasedAt; }));
}

TEST_F (MidiEngine, aZeroSampleBlockWritesNothingAndLosesNoNote)
{
    make();
    editPad (3, eightBeatFile());

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 1, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 33), 0);
    EXPECT_TRUE (blockWith (0, midi).empty());

    EXPECT_EQ (block (blockSize), (std::vector<Event> { on (0, 60), controlChange (0, 7, 33) }))
        << "what came in with the empty block is played at the next one";

    juce::MidiBuffer release;
    release.addEvent (juce::MidiMessage::noteOff (1, 1), 0);
    EXPECT_TRUE (blockWith (0, release).empty());

    const auto rest = run (6 * beat);
    EXPECT_TRUE (noteOnsOf (rest).empty()) << "the release in the empty block was lost";
}

TEST_F (MidiEngine, aBlockLongerThanAnnouncedKeepsEveryEventInsideIt)
{
    make (false, 64);
    editPad (3, eightBeatFile());

    const auto longBlock = 3 * blockSize;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 1, (juce::uint8) 100), 1000);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 1), longBlock + 50);

    EXPECT_EQ (blockWith (longBlock, midi), (std::vector<Event> { on (1000, 60), controlChange (longBlock - 1, 7, 1) }));

    const auto events = run (beat, {}, longBlock);
    EXPECT_EQ (noteOnsOf (events), (std::vector<Event> { on (1000 + beat, 62) }));
}

//==============================================================================
TEST_F (MidiEngine, whileDisabledTheHostMidiPassesUnchangedAndPreviewsWaitForTheEngine)
{
    make();
    editPad (3, eightBeatFile());
    engine->engineEnabled = false;
    engine->keyboardState.noteOn (1, 1, 0.8f);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 1, (juce::uint8) 100), 5);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 100), 6);
    midi.addEvent (juce::MidiMessage::midiClock(), 7);

    EXPECT_EQ (blockWith (blockSize, midi), (std::vector<Event> { on (5, 1), { 6, 0xe0, 100, 0 }, { 7, 0xf8, -1, -1 } }));
    EXPECT_TRUE (run (2 * beat).empty()) << "the players ran while the engine was off";

    engine->engineEnabled = true;
    const auto events = block (blockSize);
    EXPECT_EQ (noteOnsOf (events).size(), 1u) << "the queued preview was not merged";
}

struct SoundCase
{
    const char* name;
    bool hasAudioOutput;
    bool internalSound;
    bool engineEnabled;
    bool audible;
};

class MidiEngineSound : public MidiEngine,
                        public ::testing::WithParamInterface<SoundCase>
{
};

TEST_P (MidiEngineSound, theSynthesiserSoundsOnlyWithAnAudioOutputAndTheInternalSoundOn)
{
    const auto& c = GetParam();
    make (c.hasAudioOutput);
    editPad (3, eightBeatFile());
    source().useInternalSound->setValue (c.internalSound ? 1.0f : 0.0f);
    engine->engineEnabled = c.engineEnabled;
    engine->updateSampler();

    run (beat / 4, { keyDown (0, 1) });

    EXPECT_EQ (loudest > 0.0f, c.audible);
}

INSTANTIATE_TEST_SUITE_P (Table, MidiEngineSound, ::testing::Values (
    SoundCase { "instrument", true, true, true, true },
    SoundCase { "instrumentSoundOff", true, false, true, false },
    SoundCase { "instrumentEngineOff", true, true, false, true },
    SoundCase { "midiEffect", false, true, true, false },
    SoundCase { "midiEffectEngineOff", false, true, false, false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (MidiEngine, switchingTheInternalSoundOffSilencesHeldVoicesAtOnce)
{
    make (true);
    engine->engineEnabled = false;
    block (blockSize, { keyDown (0, 60) });
    ASSERT_GT (loudest, 0.0f);

    source().useInternalSound->setValue (0.0f);
    engine->updateSampler();
    engine->valueChanged (engine->internalSound);   // the value's notification, delivered

    source().useInternalSound->setValue (1.0f);
    engine->updateSampler();
    loudest = 0.0f;
    block (blockSize);

    EXPECT_EQ (loudest, 0.0f) << "the held voice was not stopped";
}

//==============================================================================
TEST_F (MidiEngine, aNewEngineIsInCombinedModeWithTheCombinedPlayerActiveAndInputVelocity)
{
    make();

    EXPECT_TRUE (source().isCombinedMode.load());
    EXPECT_TRUE (engine->combinedSampler->active.load());
    EXPECT_FALSE (engine->padSampler->active.load());
    EXPECT_EQ (engine->properties.velocityMode.load(), 0);
    EXPECT_TRUE ((bool) engine->internalSound.getValue());
    EXPECT_EQ (source().labelName, "Morvix-Combined");
}

TEST_F (MidiEngine, setStateSelectsThePadFlushesBothPlayersAndSwitchesSustainOff)
{
    make();
    auto* pad = source().padBank.getPad (4);
    pad->sustainModeEnabled->setValue (1.0f);
    engine->padSampler->flush = false;
    engine->combinedSampler->flush = false;

    engine->setState (4);

    EXPECT_FALSE (source().isCombinedMode.load());
    EXPECT_EQ (source().stateIndex.load(), 4);
    EXPECT_EQ (source().editedPadSource, pad);
    EXPECT_LT (pad->sustainModeEnabled->getValue(), 0.5f);
    EXPECT_TRUE (engine->padSampler->flush.load());
    EXPECT_TRUE (engine->combinedSampler->flush.load());
}

TEST_F (MidiEngine, reloadGlobalAsYouWereComesBackToTheEditedPadOrToCombinedMode)
{
    make();

    for (const auto pad : { 6, -1 })
    {
        engine->setState (pad);
        engine->padSampler->flush = false;
        engine->combinedSampler->flush = false;

        engine->reloadGlobalAsYouWere();

        EXPECT_EQ (source().stateIndex.load(), pad);
        EXPECT_EQ (source().isCombinedMode.load(), pad < 0);
        EXPECT_TRUE (engine->padSampler->flush.load());
        EXPECT_TRUE (engine->combinedSampler->flush.load());
    }
}

TEST_F (MidiEngine, theFileNameIsTheEditedPadsOrAHintWhenNoPadIsEdited)
{
    make();
    load (3, eightBeatFile());

    engine->setState (-1);
    EXPECT_EQ (engine->getMidiFileName(), "Edit a pad to load a MIDI file");

    engine->setState (3);
    EXPECT_EQ (engine->getMidiFileName(), "pad3.mid");

    source().previewedPadIndex = 5;
    EXPECT_EQ (engine->getMidiFileName(), source().getMidiFileName()) << "a previewed pad makes the combined source speak";
    source().previewedPadIndex = -1;

    engine->setState (200);
    EXPECT_EQ (engine->getMidiFileName(), "Edit a pad to load a MIDI file");
}

TEST_F (MidiEngine, aPreviewedOtherPadMakesTheCombinedPlayerActive)
{
    make();
    editPad (3, eightBeatFile());
    block (blockSize);
    EXPECT_TRUE (engine->padSampler->active.load());

    source().previewedPadIndex = 7;
    block (blockSize);
    EXPECT_TRUE (engine->combinedSampler->active.load());
    EXPECT_FALSE (engine->padSampler->active.load());

    source().previewedPadIndex = 3;
    block (blockSize);
    EXPECT_TRUE (engine->padSampler->active.load()) << "previewing the edited pad itself keeps its player";
}

struct BroadcastCounter : public juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

TEST_F (MidiEngine, aPlayedNoteIsBroadcastByTheTimerNotByTheAudioThread)
{
    make();
    editPad (3, eightBeatFile());

    BroadcastCounter counter;
    engine->addChangeListener (&counter);
    engine->dispatchPendingMessages();
    counter.count = 0;

    block (blockSize, { keyDown (0, 1) });
    engine->dispatchPendingMessages();
    EXPECT_EQ (counter.count, 0);

    engine->updateSampler();
    engine->dispatchPendingMessages();
    EXPECT_EQ (counter.count, 1);

    engine->removeChangeListener (&counter);
}

TEST_F (MidiEngine, thePadPlayersSourceGetterHasNoSideEffects)
{
    make();
    engine->setState (-1);
    source().stateIndex = 9;   // as a block would see it mid-way through a selection
    source().editedPadSource = nullptr;
    source().padBank.getPad (9)->wholeFileMode = false;

    EXPECT_EQ (engine->padSampler->sourceGetter(), source().padBank.getPad (9));
    EXPECT_EQ (source().editedPadSource, nullptr);
    EXPECT_FALSE (source().padBank.getPad (9)->wholeFileMode);
}

//==============================================================================
// What the editor reads of the engine between blocks.

TEST_F (MidiEngine, theEditorSeesThePlayersTransportAsTheLatestBlockLeftIt)
{
    make();
    editPad (3, eightBeatFile());
    EXPECT_FALSE (engine->padSampler->getTransportView().playing);

    // The progress counts from the slice's own start, also where that is not beat 0.
    for (const auto& [key, sliceStart] : { std::pair { 1, 0.0 }, std::pair { 2, 4.0 } })
    {
        SCOPED_TRACE ("key " + std::to_string (key));
        block (beat, { keyDown (0, key) });
        const auto oneBeatIn = engine->padSampler->getTransportView();
        EXPECT_TRUE (oneBeatIn.playing);
        EXPECT_EQ (oneBeatIn.sliceStart, sliceStart);
        EXPECT_EQ (oneBeatIn.sliceEnd, sliceStart + 4.0);
        EXPECT_NEAR (oneBeatIn.progress, 0.25, 1e-9) << "one beat into a slice of four";

        block (blockSize, { keyUp (0, key) });
        EXPECT_FALSE (engine->padSampler->getTransportView().playing);
        EXPECT_EQ (engine->padSampler->getTransportView().progress, 0.0);
    }
}

TEST_F (MidiEngine, panicIsServedByBothPlayersAndStopsTheTransportTheEditorSees)
{
    make();
    editPad (3, eightBeatFile());
    block (beat, { keyDown (0, 1) });
    ASSERT_TRUE (engine->padSampler->getTransportView().playing);

    engine->padSampler->flush = true;
    engine->combinedSampler->flush = true;
    const auto events = block (blockSize);

    EXPECT_FALSE (engine->padSampler->flush.load());
    EXPECT_FALSE (engine->combinedSampler->flush.load());
    EXPECT_FALSE (engine->padSampler->getTransportView().playing);
    EXPECT_TRUE (soundingAfter (events).empty());
}

struct CurrentSourceCase
{
    const char* name;
    bool combinedMode;
    int stateIndex;
    int previewed;
    int expectedPad;   // -1: the combined source, -2: none

    friend void PrintTo (const CurrentSourceCase& c, std::ostream* os) { *os << c.name; }
};

class CurrentSource : public MidiEngine, public ::testing::WithParamInterface<CurrentSourceCase>
{
};

TEST_P (CurrentSource, followsTheModeThePreviewAndTheEditedPad)
{
    const auto& c = GetParam();
    make();
    source().isCombinedMode = c.combinedMode;
    source().stateIndex = c.stateIndex;
    source().previewedPadIndex = c.previewed;
    source().editedPadSource = source().padBank.getPad (100);

    auto* found = source().getCurrentSource();

    if (c.expectedPad == -1)
    {
        EXPECT_EQ (found, &source());
    }
    else if (c.expectedPad == -2)
    {
        EXPECT_EQ (found, nullptr);
        EXPECT_EQ (source().editedPadSource, nullptr) << "the cached pad is cleared too";
    }
    else
    {
        EXPECT_EQ (found, source().padBank.getPad (c.expectedPad));
        EXPECT_EQ (source().editedPadSource, found) << "the found pad is cached";
    }
}

INSTANTIATE_TEST_SUITE_P (Table, CurrentSource, ::testing::Values (
    CurrentSourceCase { "combined mode", true, -1, -1, -1 },
    CurrentSourceCase { "combined mode with a pad previewed", true, -1, 5, -1 },
    CurrentSourceCase { "an edited pad", false, 3, -1, 3 },
    CurrentSourceCase { "another pad previewed while editing", false, 3, 5, -1 },
    CurrentSourceCase { "the edited pad itself previewed", false, 3, 3, 3 },
    CurrentSourceCase { "the last pad", false, 127, -1, 127 },
    CurrentSourceCase { "past the pad bank", false, 128, -1, -2 },
    CurrentSourceCase { "pad mode with a negative index", false, -4, -1, -2 }));

TEST_F (MidiEngine, theEditorsActivePlayerRuleKeepsBothPlayersOutWhileTheyAreOutOfPlay)
{
    make();
    editPad (3, eightBeatFile());
    source().previewedPadIndex = 7;
    engine->applyActivePlayerRule();
    EXPECT_TRUE (engine->combinedSampler->active.load());
    EXPECT_FALSE (engine->padSampler->active.load());

    {
        const lm::MidiProcessor::OutOfPlay outOfPlay (*engine);
        engine->applyActivePlayerRule();
        EXPECT_FALSE (engine->combinedSampler->active.load());
        EXPECT_FALSE (engine->padSampler->active.load());
    }

    source().previewedPadIndex = -1;
    engine->applyActivePlayerRule();
    EXPECT_TRUE (engine->padSampler->active.load());
}

TEST_F (MidiEngine, aPadReloadedByTheEditorPlaysItsNewMidiAtTheNextNote)
{
    make();
    editPad (3, eightBeatFile());
    // Another file: the bank keeps a loaded file per path.
    const auto other = writeMidi (folder.getChildFile ("other.mid"), fileOf (8.0, { { 70, 0.0, 0.5 } }));
    source().padBank.applyMidiPath (3, other.getFullPathName(), nullptr);
    engine->reloadPlayer (*engine->padSampler);

    const auto events = run (blockSize, { keyDown (0, 1) });
    ASSERT_FALSE (noteOnsOf (events).empty());
    EXPECT_EQ (noteOnsOf (events).front().data1, 70);
}

// The first block after a flush: its note-offs go out at sample 0, then the
// block plays as any other, so a note arriving in it plays from its sample.
struct FlushRequester
{
    const char* name;
    void (*request) (lm::MidiProcessor&);
    int key;                // played right after the request
    int firstNote;          // what that key starts with, then one beat later:
    int secondNote;

    friend void PrintTo (const FlushRequester& r, std::ostream* os) { *os << r.name; }
};

// Pad 3 holds eightBeatFile, pad 4 the same beats marked by notes 72 and 74.
const FlushRequester flushRequesters[] = {
    { "selectingAnotherPad", [] (lm::MidiProcessor& e) { e.setState (4); e.padSampler->player.tryLoadSource(); }, 1, 72, 74 },
    { "reloadingAsAPresetLoadDoes", [] (lm::MidiProcessor& e) { e.reloadGlobalAsYouWere(); }, 1, 60, 62 },
    { "returningToCombinedMode", [] (lm::MidiProcessor& e) { e.setState (-1); }, 3, 60, 62 },
    { "panic", [] (lm::MidiProcessor& e) { e.padSampler->flush = true; e.combinedSampler->flush = true; }, 1, 60, 62 },
};

class MidiEngineFirstBlockAfterAFlush : public MidiEngine,
                                        public ::testing::WithParamInterface<std::tuple<FlushRequester, int>>
{
};

TEST_P (MidiEngineFirstBlockAfterAFlush, closesWhatSoundedAtSampleZeroThenPlaysTheNoteFromItsSample)
{
    const auto& [requester, at] = GetParam();
    make();
    load (4, fileOf (8.0, { { 72, 0.0, 0.5 }, { 74, 1.0, 1.5 } }));
    editPad (3, eightBeatFile());

    // Note 60 of the held key sounds when the request comes.
    EXPECT_EQ (run (2 * blockSize, { keyDown (0, 1) }), (std::vector<Event> { on (0, 60) }));
    requester.request (*engine);

    const auto flushBlock = now;
    auto events = block (blockSize, { keyDown (at, requester.key) });
    const auto more = run (beat + blockSize);
    events.insert (events.end(), more.begin(), more.end());

    EXPECT_EQ (events, (std::vector<Event> { off (flushBlock, 60), on (flushBlock + at, requester.firstNote),
                                             off (flushBlock + at + beat / 2, requester.firstNote),
                                             on (flushBlock + at + beat, requester.secondNote) }));
}

INSTANTIATE_TEST_SUITE_P (Requesters, MidiEngineFirstBlockAfterAFlush,
                          ::testing::Combine (::testing::ValuesIn (flushRequesters), ::testing::Values (0, 100)),
                          [] (const auto& info)
                          {
                              return std::string (std::get<0> (info.param).name) + "_noteAt"
                                   + std::to_string (std::get<1> (info.param));
                          });

//==============================================================================
// A note-off releases only a key the player that receives it holds: a key held
// from before a mode switch (whose note-off still passes the mapping, as its
// note-on did) must not stop the loop of a key held since.
struct ModeSwitchCase
{
    const char* name;
    int firstPad;       // the pad edited when the first key goes down; -1: combined mode
    int firstKey;
    int secondPad;      // the selection before the second key
    int secondKey;

    friend void PrintTo (const ModeSwitchCase& c, std::ostream* os) { *os << c.name; }
};

class MidiEngineReleaseAcrossAModeSwitch : public MidiEngine,
                                           public ::testing::WithParamInterface<ModeSwitchCase>
{
protected:
    // What comes out in the four beats after the first key is released (or
    // not), while the second key is held.
    std::vector<Event> session (bool releaseFirstKey)
    {
        const auto& c = GetParam();
        make();
        load (3, eightBeatFile());
        load (41, fileOf (8.0, { { 80, 0.0, 0.5 }, { 81, 1.0, 1.5 }, { 82, 2.0, 2.5 }, { 83, 3.0, 3.5 } }));
        engine->setState (c.firstPad);
        engine->reloadGlobalAsYouWere();
        settle();

        EXPECT_FALSE (noteOnsOf (run (beat, { keyDown (0, c.firstKey) })).empty()) << "the first key plays";

        engine->setState (c.secondPad);
        engine->padSampler->player.tryLoadSource();
        EXPECT_FALSE (noteOnsOf (run (beat, { keyDown (0, c.secondKey) })).empty()) << "the second key plays";

        return run (4 * beat, releaseFirstKey ? std::vector<Input> { keyUp (0, c.firstKey) } : std::vector<Input> {});
    }
};

TEST_P (MidiEngineReleaseAcrossAModeSwitch, releasingTheKeyHeldBeforeTheSwitchLeavesTheOtherKeysLoopPlaying)
{
    const auto withRelease = session (true);
    const auto without = session (false);

    EXPECT_GE (noteOnsOf (without).size(), 2u);
    EXPECT_EQ (withRelease, without);
}

INSTANTIATE_TEST_SUITE_P (Switches, MidiEngineReleaseAcrossAModeSwitch, ::testing::Values (
    ModeSwitchCase { "padToCombined", 3, 121, -1, 41 },
    ModeSwitchCase { "combinedToPad", -1, 41, 3, 1 }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// Notes of one pitch that overlap in a clip: a receiver counting note-ons must
// hear each note-on of the pair after a note-off. A note-on of a sounding pair
// is preceded by that pair's note-off, and the earlier note's own later
// note-off is not sent.
struct OverlapCase
{
    const char* name;
    std::vector<NoteOnFile> notes;
    bool channelSum;
    std::vector<Event> expected;   // over the first three beats of the held key

    friend void PrintTo (const OverlapCase& c, std::ostream* os) { *os << c.name; }
};

class MidiEngineOverlappingNotes : public MidiEngine,
                                   public ::testing::WithParamInterface<OverlapCase>
{
};

TEST_P (MidiEngineOverlappingNotes, alternateNoteOnAndNoteOffPerChannelAndNote)
{
    const auto& c = GetParam();
    make();

    // One track per note: within a track the file reader ends a note at the
    // next note-on of its pitch, so only tracks (or channels) overlap.
    juce::MidiFile file;
    file.setTicksPerQuarterNote (fileTicks);

    for (const auto& n : c.notes)
    {
        juce::MidiMessageSequence track;
        track.addEvent (stamped (juce::MidiMessage::noteOn (n.channel, n.note, (juce::uint8) n.velocity), n.startBeats));
        track.addEvent (stamped (juce::MidiMessage::noteOff (n.channel, n.note), n.endBeats));
        track.addEvent (stamped (juce::MidiMessage::endOfTrack(), 4.0));
        track.updateMatchedPairs();
        file.addTrack (track);
    }

    editPad (3, file);
    source().useChannelSum->setValue (c.channelSum ? 1.0f : 0.0f);
    engine->updateSampler();

    EXPECT_EQ (run (3 * beat, { keyDown (0, 1) }), c.expected);

    // Looped, retriggered and released, the pair still alternates and ends closed.
    testing_support::NoteAlternation receiver;
    auto events = run (6 * beat, { keyDown (5000, 1) });
    const auto release = block (blockSize, { keyUp (300, 1) });
    events.insert (events.end(), release.begin(), release.end());

    for (const auto& e : events)
        EXPECT_TRUE (receiver.play (e)) << e;

    EXPECT_TRUE (receiver.sounding.empty());
}

INSTANTIATE_TEST_SUITE_P (Table, MidiEngineOverlappingNotes, ::testing::Values (
    OverlapCase { "overlapping", { { 50, 0.0, 1.0 }, { 50, 0.5, 1.5 } }, false,
                  { on (0, 50), off (beat / 2, 50), on (beat / 2, 50), off (3 * beat / 2, 50) } },
    OverlapCase { "endingTogether", { { 50, 0.0, 1.0 }, { 50, 0.5, 1.0 } }, false,
                  { on (0, 50), off (beat / 2, 50), on (beat / 2, 50), off (beat, 50) } },
    OverlapCase { "oneInsideAnother", { { 50, 0.0, 2.0 }, { 50, 0.5, 1.0 } }, false,
                  { on (0, 50), off (beat / 2, 50), on (beat / 2, 50), off (beat, 50) } },
    OverlapCase { "threeDeep", { { 50, 0.0, 2.0 }, { 50, 0.5, 2.5 }, { 50, 1.0, 1.5 } }, false,
                  { on (0, 50), off (beat / 2, 50), on (beat / 2, 50), off (beat, 50), on (beat, 50),
                    off (3 * beat / 2, 50) } },
    OverlapCase { "onTwoChannelsSummedToOne", { { 50, 0.0, 1.0, 1 }, { 50, 0.5, 1.5, 2 } }, true,
                  { on (0, 50), off (beat / 2, 50), on (beat / 2, 50), off (3 * beat / 2, 50) } },
    OverlapCase { "onTwoChannelsKeptApart", { { 50, 0.0, 1.0, 1 }, { 50, 0.5, 1.5, 2 } }, false,
                  { on (0, 50), { beat / 2, 0x91, 50, 100 }, off (beat, 50), { 3 * beat / 2, 0x81, 50, 0 } } }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// A note sounding when a setting changes ends as it was sent: on its own
// channel and note number, on the sample of its own note-off, before the key
// is let go; the notes that start after the change follow the new setting.
//
// The pad's slices are one beat long and the key's slice [0, 1) holds note 44
// on channel 2 from beat 0 to 0.5; held from sample 0, 44 sounds from 0 to
// 12000 in every beat of 24000 samples. The setting changes at sample 1536,
// with 44 sounding, and the key comes up at 70000, between two loops.
constexpr int padOfTheChange = 3;
constexpr juce::int64 sampleOfTheChange = 3 * blockSize;
constexpr juce::int64 keyUpAfterTheChange = 70000;

// 160 beats: with one-beat slices, two banks of slices. Bank 1 starts at beat
// 128 with note 60; slice 1 holds 47, slice 2 50.
juce::MidiFile fileOfTheChange()
{
    return fileOf (160.0, { { 44, 0.0, 0.5, 2 }, { 47, 1.0, 1.5, 2 }, { 50, 2.0, 2.25, 2 }, { 60, 128.0, 128.5, 2 } });
}

// The file a load puts on the pad meanwhile.
juce::MidiFile otherFileOfTheChange()
{
    return fileOf (160.0, { { 70, 0.0, 0.5 } });
}

Event onAt (juce::int64 sample, int note, int channel = 2) { return { sample, 0x90 | (channel - 1), note, 100 }; }
Event offAt (juce::int64 sample, int note, int channel = 2) { return { sample, 0x80 | (channel - 1), note, 0 }; }

// Note `note` starting every `loop` samples from `first` on, `length` long, up
// to the key-up.
std::vector<Event> loopsOf (int note, juce::int64 first, juce::int64 loop, juce::int64 length, int channel = 2)
{
    std::vector<Event> events;

    for (auto at = first; at < keyUpAfterTheChange; at += loop)
    {
        events.push_back (onAt (at, note, channel));
        events.push_back (offAt (at + length, note, channel));
    }

    return events;
}

// 44 from sample 0, closed on its own sample, then what the new setting plays.
std::vector<Event> firstNoteThen (std::vector<Event> after)
{
    std::vector<Event> events { onAt (0, 44), offAt (12000, 44) };
    events.insert (events.end(), after.begin(), after.end());
    return events;
}

struct SettingChange
{
    const char* name;
    bool padMode;       // else combined mode, the key bound to the pad
    std::function<void (lm::MidiProcessor& engine, lm::MidiSamplerSource& settings, lm::MidiSamplerSource& pad,
                        const std::function<void()>& loadAnotherFile)> change;
    std::vector<Event> expected;

    friend void PrintTo (const SettingChange& c, std::ostream* os) { *os << c.name; }
};

// Pad 3 holds fileOfTheChange in one-beat slices; the key goes down at sample
// 0, the change comes at sampleOfTheChange and the key comes up at
// keyUpAfterTheChange.
class MidiEngineAcrossAChange : public MidiEngine
{
protected:
    using Change = std::function<void (lm::MidiSamplerSource& settings, lm::MidiSamplerSource& pad)>;

    void makeWithThePad (bool padMode, bool frozen = false, const juce::MidiFile& file = fileOfTheChange())
    {
        make();
        load (padOfTheChange, file);
        auto& pad = *source().padBank.getPad (padOfTheChange);
        pad.singleSliceSize->setValue (1.0f);
        pad.freezeModeEnabled->setValue (frozen ? 1.0f : 0.0f);
        pad.updateSlicer();
        engine->setState (padMode ? padOfTheChange : -1);
        engine->reloadGlobalAsYouWere();
        settle();
        inPadMode = padMode;
    }

    // Everything sent from the key-down to a block after the key-up. In pad
    // mode the edited pad's settings decide; in combined mode the combined
    // source's, and the key is the pad's trigger.
    std::vector<Event> playAcross (const Change& change)
    {
        auto& pad = *source().padBank.getPad (padOfTheChange);
        auto& settings = inPadMode ? static_cast<lm::MidiSamplerSource&> (pad) : source();
        const auto key = inPadMode ? 1 : padOfTheChange;

        auto events = run (sampleOfTheChange, { keyDown (0, key) });
        change (settings, pad);
        engine->updateSampler();

        const auto keyUpBlock = keyUpAfterTheChange / blockSize * blockSize;
        const auto held = run (keyUpBlock - now);
        const auto released = run (2 * blockSize, { keyUp ((int) (keyUpAfterTheChange - keyUpBlock), key) });
        events.insert (events.end(), held.begin(), held.end());
        events.insert (events.end(), released.begin(), released.end());
        return events;
    }

    // Another file onto the pad; the bank keeps a loaded file per path, so it
    // has a path of its own.
    void loadAnotherFileOntoThePad()
    {
        const auto other = writeMidi (folder.getChildFile ("loaded meanwhile.mid"), otherFileOfTheChange());
        source().padBank.applyMidiPath (padOfTheChange, other.getFullPathName(), nullptr);
        source().padBank.getPad (padOfTheChange)->updateSlicer();
    }

    bool inPadMode = true;
};

class MidiEngineNoteSoundingAtAChange : public MidiEngineAcrossAChange,
                                        public ::testing::WithParamInterface<SettingChange>
{
};

TEST_P (MidiEngineNoteSoundingAtAChange, endsOnItsOwnSampleAndPairAndTheNotesAfterFollowTheChange)
{
    const auto& c = GetParam();
    makeWithThePad (c.padMode);

    const auto events = playAcross ([&] (lm::MidiSamplerSource& settings, lm::MidiSamplerSource& pad)
    {
        c.change (*engine, settings, pad, [this] { loadAnotherFileOntoThePad(); });
    });

    // Every note-on is followed, on its channel and note number, by a note-off
    // before the key-up.
    for (size_t i = 0; i < events.size(); ++i)
    {
        if (! events[i].isNoteOn())
            continue;

        const auto samePair = [&] (const Event& e) { return (e.status & 0x0f) == (events[i].status & 0x0f) && e.data1 == events[i].data1; };
        const auto next = std::find_if (events.begin() + (std::ptrdiff_t) i + 1, events.end(), samePair);
        ASSERT_NE (next, events.end()) << events[i] << " is never closed";
        EXPECT_TRUE (next->isNoteOff() && next->sample < keyUpAfterTheChange)
            << events[i] << " is closed by " << *next << ", not by its own note-off before the key-up";
    }

    EXPECT_EQ (events, c.expected);
}

using Settings = lm::MidiSamplerSource;

void switchOffChannel2 (Settings& settings) { settings.channelFilters.parameters[1]->setValue (0.0f); }
void switchOffTrack0 (Settings& settings) { settings.trackFilters.parameters[0]->setValue (0.0f); }

// What the editor's file browser does with a file loaded onto the edited pad.
void loadAsTheBrowserDoes (lm::MidiProcessor& engine, const std::function<void()>& loadAnotherFile)
{
    {
        const lm::MidiProcessor::OutOfPlay outOfPlay (engine);
        loadAnotherFile();
        engine.reloadPlayer (*engine.combinedSampler);
        engine.combinedSource->publishPlaybackLookup();
        engine.reloadPlayer (*engine.padSampler);
    }

    engine.applyActivePlayerRule();
}

// The same loops, transposed an octave up; on channel 1; with no note after 44.
const auto transposedLoops = loopsOf (56, 24000, 24000, 12000);
const auto summedLoops = loopsOf (44, 24000, 24000, 12000, 1);
const std::vector<Event> nothingAfter;

// At twice the tempo, from the change on: the clock goes on from beat 1535.5 /
// 24000 of the slice at 12000 samples a beat, so the next loop starts at
// 1535.5 + 12000 x (1 - 1535.5 / 24000) = 12767.75.
const auto fasterLoops = loopsOf (44, 12768, 12000, 6000);

const SettingChange settingChanges[] = {
    { "padModeNothingChanges", true, [] (auto&, auto&, auto&, auto&) {}, firstNoteThen (loopsOf (44, 24000, 24000, 12000)) },
    { "padModeTransposition", true, [] (auto&, Settings& s, auto&, auto&) { s.singleTransposeSemitones->setValue (12.0f); },
      firstNoteThen (transposedLoops) },
    { "padModeChannelFilter", true, [] (auto&, Settings& s, auto&, auto&) { switchOffChannel2 (s); }, firstNoteThen (nothingAfter) },
    { "padModeTrackFilter", true, [] (auto&, Settings& s, auto&, auto&) { switchOffTrack0 (s); }, firstNoteThen (nothingAfter) },
    { "padModeChannelSum", true, [] (lm::MidiProcessor& e, auto&, auto&, auto&) { e.combinedSource->useChannelSum->setValue (1.0f); },
      firstNoteThen (summedLoops) },
    // Only a note that starts a held slice's first loop sounds frozen.
    { "padModeFreeze", true,
      [] (lm::MidiProcessor& e, Settings& s, auto&, auto&)
      {
          s.freezeModeEnabled->setValue (1.0f);
          s.needsSliceUpdate = true;
          e.reloadPlayer (*e.padSampler);
      },
      firstNoteThen (nothingAfter) },
    // Slice [0, 2): the loop goes on from the same beat of the clip, so 47 follows a beat after 44.
    { "padModeSliceSize", true, [] (auto&, Settings& s, auto&, auto&) { s.singleSliceSize->setValue (2.0f); },
      firstNoteThen ({ onAt (24000, 47), offAt (36000, 47), onAt (48000, 44), offAt (60000, 44) }) },
    // Slice [0.5, 1.5): from beat 1.064 on, so 47 starts its loops at 24000.
    { "padModeSliceShift", true, [] (auto&, Settings& s, auto&, auto&) { s.singleSliceShift->setValue (0.5f); },
      firstNoteThen (loopsOf (47, 24000, 24000, 12000)) },
    // Slice [128, 129) of bank 1: from beat 128.064 on, so 60 starts its loops at 24000.
    { "padModeSliceBank", true,
      [] (auto&, Settings& s, auto&, auto&)
      {
          s.updateSlicer();   // the bank limits of one-beat slices
          s.singleSliceBank->setValue (1.0f);
      },
      firstNoteThen (loopsOf (60, 24000, 24000, 12000)) },
    { "padModeTempoFactor", true, [] (auto&, Settings& s, auto&, auto&) { s.singleSliceTempo->setValue (2.0f); },
      firstNoteThen (fasterLoops) },
    // At three times the tempo the next loop's 44 comes at 9024, while the
    // first is due to end at 12000: the pair's note-off goes first, and the
    // first 44's own note-off no longer ends the 44 that took its pair over.
    { "padModeTempoFactorTripled", true, [] (auto&, Settings& s, auto&, auto&) { s.singleSliceTempo->setValue (3.0f); },
      [] {
          auto events = loopsOf (44, 9024, 8000, 4000);
          events.insert (events.begin(), { onAt (0, 44), offAt (9024, 44) });
          return events;
      }() },
    { "padModeFileLoaded", true, [] (lm::MidiProcessor& e, auto&, auto&, auto& loadAnotherFile) { loadAsTheBrowserDoes (e, loadAnotherFile); },
      firstNoteThen (loopsOf (70, 24000, 24000, 12000, 1)) },

    { "combinedModeNothingChanges", false, [] (auto&, auto&, auto&, auto&) {}, firstNoteThen (loopsOf (44, 24000, 24000, 12000)) },
    { "combinedModeTransposition", false, [] (auto&, Settings& s, auto&, auto&) { s.singleTransposeSemitones->setValue (12.0f); },
      firstNoteThen (transposedLoops) },
    { "combinedModeChannelFilter", false, [] (auto&, Settings& s, auto&, auto&) { switchOffChannel2 (s); }, firstNoteThen (nothingAfter) },
    { "combinedModeTrackFilter", false, [] (auto&, Settings& s, auto&, auto&) { switchOffTrack0 (s); }, firstNoteThen (nothingAfter) },
    { "combinedModeChannelSum", false, [] (lm::MidiProcessor& e, auto&, auto&, auto&) { e.combinedSource->useChannelSum->setValue (1.0f); },
      firstNoteThen (summedLoops) },
    { "combinedModeFreeze", false, [] (auto&, Settings& s, auto&, auto&) { s.freezeModeEnabled->setValue (1.0f); },
      firstNoteThen (nothingAfter) },
    { "combinedModeTempoFactor", false, [] (auto&, Settings& s, auto&, auto&) { s.singleSliceTempo->setValue (2.0f); },
      firstNoteThen (fasterLoops) },
    // The pad's slice played twice is the key's slice [0, 2) of the grid now.
    { "combinedModePadsLoopCount", false,
      [] (lm::MidiProcessor& e, auto&, Settings& pad, auto&)
      {
          pad.singleSliceLoopX->setValue (2.0f);
          e.reloadPlayer (*e.combinedSampler);
      },
      firstNoteThen (loopsOf (44, 24000, 24000, 12000)) },
    // Another file on the pad, the grid laid out again.
    { "combinedModePadsFileChanged", false,
      [] (lm::MidiProcessor& e, auto&, auto&, auto& loadAnotherFile)
      {
          loadAnotherFile();
          e.reloadPlayer (*e.combinedSampler);
      },
      firstNoteThen (loopsOf (70, 24000, 24000, 12000, 1)) },
};

INSTANTIATE_TEST_SUITE_P (Rows, MidiEngineNoteSoundingAtAChange, ::testing::ValuesIn (settingChanges),
                          [] (const auto& info) { return std::string (info.param.name); });

// A frozen note has no note-off of its own: it sounds until the key is let go,
// also when a setting changes meanwhile.
TEST_F (MidiEngineAcrossAChange, aFrozenNoteSoundingAtAChangeIsStillHeldUntilTheKeyUp)
{
    makeWithThePad (true, true);

    const auto events = playAcross ([] (lm::MidiSamplerSource& settings, auto&)
    {
        settings.singleTransposeSemitones->setValue (12.0f);
    });

    EXPECT_EQ (events, (std::vector<Event> { onAt (0, 44), offAt (keyUpAfterTheChange, 44) }));
}

// Two notes sounding when the bank changes, 44 due to end at 12000 and 46 at
// 18000; the new slice [128, 129) starts 44 again at 3000, which takes 44's
// pair over (its note-off goes first) and ends at 21000. 46 still ends at
// 18000: waiting for the first 44 to end holds back no other note.
TEST_F (MidiEngineAcrossAChange, aNoteThatTookADetachedNotesPairOverHoldsBackNoOtherNotesNoteOff)
{
    makeWithThePad (true, false, fileOf (160.0, { { 44, 0.0, 0.5, 2 }, { 46, 0.0, 0.75, 2 }, { 44, 128.125, 128.875, 2 } }));

    const auto events = playAcross ([] (lm::MidiSamplerSource& settings, auto&)
    {
        settings.updateSlicer();
        settings.singleSliceBank->setValue (1.0f);
    });

    EXPECT_EQ (events, (std::vector<Event> { onAt (0, 44), onAt (0, 46), offAt (3000, 44), onAt (3000, 44), offAt (18000, 46),
                                              offAt (21000, 44), onAt (27000, 44), offAt (45000, 44), onAt (51000, 44),
                                              offAt (69000, 44) }));
}

//==============================================================================
// A player that stops being heard while its notes sound: in pad mode, a press
// on another pad in the grid makes the combined player active until the mouse
// is released, and a drag back onto the edited pad makes the edited-pad player
// active again without a flush; the players are out of play while a preset or
// a file loads. The player that is not heard starts nothing, but every note it
// sent ends as it was sent: on its own sample, channel and note, or at the
// key-up when its last held key comes up meanwhile; heard again, it sends
// nothing twice.
//
// Pad 3, edited, holds in its first slice [0, 4) (key 1; in combined mode its
// trigger, key 3): 44 from 0 to 12000, 50 from 750 to 36000, 55 from 1500 to
// 48000, 60 from 7500 to 9750, 47 from 24000 to 30000 and 52 from 42000 to
// 60000, all on channel 2. Pad 7, pressed in the grid at sample 1536, plays
// 60 from 1536 to 7536, 44 from 12036 to 13536 (in the block in which pad 3's
// 44 ends, after it) and 50 from 13536 to 49536, which takes pad 3's 50 over:
// pad 3's own note-off at 36000 must then not end it.
constexpr juce::int64 pressOfTheOtherPad = 3 * blockSize;

juce::MidiFile fileOfTheEditedPad()
{
    return fileOf (8.0, { { 44, 0.0, 0.5, 2 }, { 50, 0.03125, 1.5, 2 }, { 55, 0.0625, 2.0, 2 }, { 60, 0.3125, 0.40625, 2 },
                          { 47, 1.0, 1.25, 2 }, { 52, 1.75, 2.5, 2 } });
}

juce::MidiFile fileOfTheOtherPad()
{
    return fileOf (8.0, { { 60, 0.0, 0.25, 2 }, { 44, 0.4375, 0.5, 2 }, { 50, 0.5, 2.0, 2 } });
}

class MidiEngineInactivePlayer;

// What happens before the block that starts at `at` (on the message thread,
// as the grid, the editor or a loader does it) and what the host sends from
// `at` on.
struct InactiveStep
{
    juce::int64 at;
    std::function<void (MidiEngineInactivePlayer&)> onMessageThread;
    std::vector<Input> host;   // samples counted from `at`
};

struct InactiveCase
{
    const char* name;
    bool padMode;
    bool frozen;
    std::vector<InactiveStep> steps;
    juce::int64 length;
    std::vector<Event> expected;

    friend void PrintTo (const InactiveCase& c, std::ostream* os) { *os << c.name; }
};

class MidiEngineInactivePlayer : public MidiEngine,
                              public ::testing::WithParamInterface<InactiveCase>
{
public:
    // As the grid does it: the pad previewed, its note into the keyboard state.
    void pressInTheGrid (int pad)
    {
        source().previewedPadIndex = pad;
        engine->keyboardState.noteOn (1, pad, 100.0f / 127.0f);
    }

    // A drag onto a pad's zone that plays nothing (its drag icon): the pad is
    // previewed, no note goes out.
    void dragOnto (int pad) { source().previewedPadIndex = pad; }

    void gridKeyUp (int pad) { engine->keyboardState.noteOff (1, pad, 0.0f); }

    void releaseTheMouse (int pad)
    {
        engine->padSampler->flush = true;
        engine->combinedSampler->flush = true;
        gridKeyUp (pad);
        source().previewedPadIndex = source().stateIndex.load();
    }

    void takeThePlayersOutOfPlay() { outOfPlay = std::make_unique<lm::MidiProcessor::OutOfPlay> (*engine); }
    void putThePlayersBack() { outOfPlay.reset(); }

protected:
    void makeWithThePads (bool padMode, bool frozen)
    {
        make();
        load (7, fileOfTheOtherPad());
        load (3, fileOfTheEditedPad());
        source().padBank.getPad (3)->freezeModeEnabled->setValue (frozen ? 1.0f : 0.0f);
        engine->setState (padMode ? 3 : -1);
        engine->reloadGlobalAsYouWere();
        settle();
    }

    std::vector<Event> play (juce::int64 length, const std::vector<InactiveStep>& steps)
    {
        std::vector<Event> all;

        for (juce::int64 start = 0; start < length; start += blockSize)
        {
            std::vector<Input> input;

            for (const auto& step : steps)
            {
                if (step.at / blockSize * blockSize != start)
                    continue;

                if (step.onMessageThread != nullptr)
                    step.onMessageThread (*this);

                for (auto i : step.host)
                {
                    i.sample += (int) (step.at - start);
                    input.push_back (i);
                }
            }

            const auto events = block (blockSize, input);
            all.insert (all.end(), events.begin(), events.end());
        }

        putThePlayersBack();
        return all;
    }

    std::unique_ptr<lm::MidiProcessor::OutOfPlay> outOfPlay;
};

TEST_P (MidiEngineInactivePlayer, endsEveryNoteItSentOnItsOwnSampleOrAtTheKeyUpAndSendsNothingTwice)
{
    const auto& c = GetParam();
    makeWithThePads (c.padMode, c.frozen);

    const auto events = play (c.length, c.steps);

    testing_support::NoteAlternation receiver;

    for (const auto& e : events)
        EXPECT_TRUE (receiver.play (e)) << e << " breaks the alternation of its channel and note";

    EXPECT_TRUE (receiver.sounding.empty()) << "a note is left sounding";
    EXPECT_EQ (events, c.expected);
}

void press7 (MidiEngineInactivePlayer& f) { f.pressInTheGrid (7); }
void release7 (MidiEngineInactivePlayer& f) { f.releaseTheMouse (7); }

const InactiveCase inactiveCases[] = {
    // Pad 3's notes end while pad 7 plays: 44 on its own sample, 50 where
    // pad 7 takes its pair over, 55 at the host's key-up. 47 and 52 start
    // while pad 3 is not heard: never. The mouse comes up at 60416.
    { "padModeAnotherPadPressedWhileAHostKeyPlaysTheEditedPadAndTheKeyComesUpMeanwhile", true, false,
      { { 0, {}, { keyDown (0, 1) } }, { pressOfTheOtherPad, press7, {} }, { 30000, {}, { keyUp (0, 1) } },
        { 118 * blockSize, release7, {} } },
      100000,
      { onAt (0, 44), onAt (750, 50), onAt (1500, 55), onAt (1536, 60), offAt (7536, 60), offAt (12000, 44),
        onAt (12036, 44), offAt (13536, 44), offAt (13536, 50), onAt (13536, 50), offAt (30000, 55), offAt (49536, 50) } },
    // The key held through it: 55 ends on its own sample too; the mouse's
    // flush stops pad 3, so the later key-up finds nothing.
    { "padModeAnotherPadPressedWhileAHostKeyPlaysTheEditedPadAndTheKeyIsHeldThroughIt", true, false,
      { { 0, {}, { keyDown (0, 1) } }, { pressOfTheOtherPad, press7, {} }, { 118 * blockSize, release7, {} },
        { 70000, {}, { keyUp (0, 1) } } },
      100000,
      { onAt (0, 44), onAt (750, 50), onAt (1500, 55), onAt (1536, 60), offAt (7536, 60), offAt (12000, 44),
        onAt (12036, 44), offAt (13536, 44), offAt (13536, 50), onAt (13536, 50), offAt (48000, 55), offAt (49536, 50) } },
    // Frozen, only 44 sounds, with no note-off of its own: until the key-up
    // at 10000.
    { "padModeAFrozenNoteOfTheEditedPadWhileAnotherPadIsPressedEndsAtTheKeyUp", true, true,
      { { 0, {}, { keyDown (0, 1) } }, { pressOfTheOtherPad, press7, {} }, { 10000, {}, { keyUp (0, 1) } },
        { 118 * blockSize, release7, {} } },
      100000,
      { onAt (0, 44), onAt (1536, 60), offAt (7536, 60), offAt (10000, 44), onAt (12036, 44), offAt (13536, 44),
        onAt (13536, 50), offAt (49536, 50) } },
    // Dragged back onto the edited pad at 20480, with the host key held: pad
    // 7's key comes up there and its 50 ends with it; pad 3 plays on from
    // where its slice is by then (47, 52, the next loop from 96000), and 55,
    // sent before, ends once, on its own sample. The key comes up at 110000.
    { "padModeTheEditedPadHeardAgainAfterADragBackOntoItPlaysOnAndSendsNothingTwice", true, false,
      { { 0, {}, { keyDown (0, 1) } }, { pressOfTheOtherPad, press7, {} },
        { 40 * blockSize, [] (MidiEngineInactivePlayer& f) { f.dragOnto (3); f.gridKeyUp (7); }, {} },
        { 110000, {}, { keyUp (0, 1) } } },
      120000,
      { onAt (0, 44), onAt (750, 50), onAt (1500, 55), onAt (1536, 60), offAt (7536, 60), offAt (12000, 44),
        onAt (12036, 44), offAt (13536, 44), offAt (13536, 50), onAt (13536, 50), offAt (20480, 50), onAt (24000, 47),
        offAt (30000, 47), onAt (42000, 52), offAt (48000, 55), offAt (60000, 52), onAt (96000, 44), onAt (96750, 50),
        onAt (97500, 55), onAt (103500, 60), offAt (105750, 60), offAt (108000, 44), offAt (110000, 50),
        offAt (110000, 55) } },
    // Dragged back onto the edited pad at 7168, in the block in which pad 7's
    // 60 is due to end (7536): pad 3's own 60 starts at 7400 and takes the
    // pair over, so pad 7's note-off ends nothing. Pad 7's key comes up a
    // block later; the host key at 30000.
    { "padModeTheEditedPadHeardAgainInTheBlockInWhichAQuietNoteOfItsPairEnds", true, false,
      { { 0, {}, { keyDown (0, 1) } }, { pressOfTheOtherPad, press7, {} },
        { 14 * blockSize, [] (MidiEngineInactivePlayer& f) { f.dragOnto (3); }, {} },
        { 15 * blockSize, [] (MidiEngineInactivePlayer& f) { f.gridKeyUp (7); }, {} },
        { 30000, {}, { keyUp (0, 1) } } },
      40000,
      { onAt (0, 44), onAt (750, 50), onAt (1500, 55), onAt (1536, 60), offAt (7500, 60), onAt (7500, 60), offAt (9750, 60),
        offAt (12000, 44), onAt (24000, 47), offAt (30000, 50), offAt (30000, 55), offAt (30000, 47) } },
    // Pad 7's player made quiet by a drag onto the edited pad at 7168, its
    // key up a block later: 60 ends on its own sample. A drag onto another
    // pad's icon at 11264 makes it heard again with no key held: it plays
    // nothing (44 and 50 of its slice would follow).
    { "padModeThePressedPadsPlayerMadeQuietByADragEndsItsNotesAndItsKeyUpStopsIt", true, false,
      { { pressOfTheOtherPad, press7, {} }, { 14 * blockSize, [] (MidiEngineInactivePlayer& f) { f.dragOnto (3); }, {} },
        { 15 * blockSize, [] (MidiEngineInactivePlayer& f) { f.gridKeyUp (7); }, {} },
        { 22 * blockSize, [] (MidiEngineInactivePlayer& f) { f.dragOnto (9); }, {} },
        { 118 * blockSize, [] (MidiEngineInactivePlayer& f) { f.releaseTheMouse (9); }, {} } },
      100000,
      { onAt (1536, 60), offAt (7536, 60) } },
    // A load holds both players out of play from 1536 to 14848: 44 ends on
    // its own sample meanwhile; then pad 3 plays on and 50 and 55 end once.
    { "padModeBlocksWhileThePlayersAreOutOfPlayEndTheNotesOnTheirOwnSamples", true, false,
      { { 0, {}, { keyDown (0, 1) } },
        { pressOfTheOtherPad, [] (MidiEngineInactivePlayer& f) { f.takeThePlayersOutOfPlay(); }, {} },
        { 29 * blockSize, [] (MidiEngineInactivePlayer& f) { f.putThePlayersBack(); }, {} },
        { 70000, {}, { keyUp (0, 1) } } },
      80000,
      { onAt (0, 44), onAt (750, 50), onAt (1500, 55), offAt (12000, 44), onAt (24000, 47), offAt (30000, 47),
        offAt (36000, 50), onAt (42000, 52), offAt (48000, 55), offAt (60000, 52) } },
    // In combined mode, the key comes up while the players are out of play:
    // 55 ends there, and once back in play the player plays nothing.
    { "combinedModeAKeyUpWhileThePlayersAreOutOfPlayStopsThePlayer", false, false,
      { { 0, {}, { keyDown (0, 3) } },
        { pressOfTheOtherPad, [] (MidiEngineInactivePlayer& f) { f.takeThePlayersOutOfPlay(); }, {} },
        { 30000, {}, { keyUp (0, 3) } },
        { 80 * blockSize, [] (MidiEngineInactivePlayer& f) { f.putThePlayersBack(); }, {} } },
      120000,
      { onAt (0, 44), onAt (750, 50), onAt (1500, 55), offAt (12000, 44), offAt (30000, 50), offAt (30000, 55) } },
};

INSTANTIATE_TEST_SUITE_P (Rows, MidiEngineInactivePlayer, ::testing::ValuesIn (inactiveCases),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// Real, messy files: pads of corpus files played in both modes with keys,
// retriggers, releases, previews, selections, reloads and flushes. Every event
// lies inside its block (checked by every block), the output alternates per
// channel and note, and once every key is up and the players are flushed
// nothing sounds.
TEST_F (MidiEngine, aLongRandomSessionOverCorpusPadsAlternatesEveryNoteAndClosesIt)
{
    make();

    const char* files[] = { "mma/drum.mid", "mma/16beat1.mid", "mma/rock1.mid", "mma/frankie.mid",
                            "midifile-ts/tracks.mid", "jazz-soft/test-multichannel-chords-1.mid" };
    int pad = 0;

    for (const auto* name : files)
    {
        const auto file = testing_support::corpusFolder().getChildFile (name);
        ASSERT_TRUE (file.existsAsFile()) << name;
        source().padBank.applyMidiPath (pad, file.getFullPathName(), nullptr);
        source().padBank.getPad (pad)->singleSliceSize->setValue (pad % 2 == 0 ? 2.0f : 1.0f);
        source().padBank.getPad (pad)->updateSlicer();
        ++pad;
    }

    // Notes of one pitch over one another, each in a track of its own.
    {
        juce::MidiFile overlapping;
        overlapping.setTicksPerQuarterNote (fileTicks);

        for (const auto& n : { NoteOnFile { 50, 0.0, 1.0 }, NoteOnFile { 50, 0.5, 1.5 }, NoteOnFile { 50, 0.75, 1.5 },
                               NoteOnFile { 50, 2.0, 3.5 }, NoteOnFile { 50, 2.25, 2.5 }, NoteOnFile { 51, 1.0, 2.0 },
                               NoteOnFile { 51, 1.0, 3.0 }, NoteOnFile { 52, 3.0, 4.0, 2 }, NoteOnFile { 52, 3.5, 4.0, 3 } })
        {
            juce::MidiMessageSequence track;
            track.addEvent (stamped (juce::MidiMessage::noteOn (n.channel, n.note, (juce::uint8) 90), n.startBeats));
            track.addEvent (stamped (juce::MidiMessage::noteOff (n.channel, n.note), n.endBeats));
            track.addEvent (stamped (juce::MidiMessage::endOfTrack(), 4.0));
            track.updateMatchedPairs();
            overlapping.addTrack (track);
        }

        load (pad, overlapping);
    }

    engine->setState (-1);
    engine->reloadGlobalAsYouWere();
    settle();

    juce::Random random (12);
    testing_support::NoteAlternation receiver;
    int notesPlayed = 0;

    for (int b = 0; b < 2500; ++b)
    {
        const auto dice = random.nextInt (200);

        if (dice < 3)
        {
            engine->setState (random.nextInt (pad + 2) - 1);
            engine->padSampler->player.tryLoadSource();
        }
        else if (dice < 4)
        {
            engine->reloadGlobalAsYouWere();
        }
        else if (dice < 6)
        {
            engine->padSampler->flush = true;
            engine->combinedSampler->flush = true;
        }
        else if (dice < 9)
        {
            source().previewedPadIndex = random.nextBool() ? -1 : random.nextInt (pad + 1);
        }
        else if (dice < 10)
        {
            source().useChannelSum->setValue (random.nextBool() ? 1.0f : 0.0f);
        }

        if (b % 16 == 0)
            engine->updateSampler();

        std::vector<Input> input;

        static constexpr int sizes[] = { 1, 64, 333, 512 };
        const auto n = sizes[random.nextInt (4)];

        for (int i = random.nextInt (3); --i >= 0;)
        {
            const auto key = random.nextInt (pad + 2);
            input.push_back (random.nextInt (100) < 55 ? keyDown (random.nextInt (n), key) : keyUp (random.nextInt (n), key));
        }

        for (const auto& e : block (n, input))
        {
            ASSERT_TRUE (receiver.play (e)) << "block " << b << ": " << e;
            notesPlayed += e.isNoteOn() ? 1 : 0;
        }
    }

    EXPECT_GT (notesPlayed, 500);

    engine->padSampler->flush = true;
    engine->combinedSampler->flush = true;

    for (const auto& e : block (blockSize))
        EXPECT_TRUE (receiver.play (e)) << e;

    EXPECT_TRUE (receiver.sounding.empty());
}

// Every file of the corpus, the malformed ones included, on a pad: a few keys
// with a retrigger, a release, a flush with keys held and a note in the
// flush's block. Every event lies inside its block (checked by every block),
// the output alternates per channel and note, the flush closes at its block's
// first sample whatever sounded, and once the keys are up nothing sounds.
TEST_F (MidiEngine, everyCorpusFileOnAPadPlaysKeysThatKeepTheirEventsInsideTheBlockAndCloseEveryNote)
{
    make();

    auto files = testing_support::corpusFolder().findChildFiles (juce::File::findFiles, true, "*.mid");
    files.sort();
    ASSERT_GT (files.size(), 80);

    int notesPlayed = 0;

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        source().padBank.applyMidiPath (0, file.getFullPathName(), nullptr);
        source().padBank.getPad (0)->updateSlicer();
        engine->setState (0);
        engine->reloadGlobalAsYouWere();
        settle();

        testing_support::NoteAlternation receiver;

        const auto hear = [&] (const std::vector<Event>& events)
        {
            for (const auto& e : events)
            {
                EXPECT_TRUE (receiver.play (e)) << e;
                notesPlayed += e.isNoteOn() ? 1 : 0;
            }
        };

        hear (run (beat, { keyDown (100, 1) }));
        hear (run (beat / 2, { keyDown (7, 2) }, 333));
        hear (block (blockSize, { keyDown (3, 3), keyUp (50, 1) }));
        hear (run (beat / 2, {}, 64));

        const auto soundingBefore = receiver.sounding;
        const auto flushBlock = now;
        engine->padSampler->flush = true;
        engine->combinedSampler->flush = true;
        const auto flushed = block (blockSize, { keyDown (20, 4) });
        hear (flushed);

        for (const auto& pair : soundingBefore)
            EXPECT_TRUE (std::any_of (flushed.begin(), flushed.end(), [&] (const Event& e)
            {
                return e.isNoteOff() && e.sample == flushBlock && std::make_pair (e.status & 0x0f, e.data1) == pair;
            })) << "channel " << pair.first + 1 << ", note " << pair.second << " was not closed by the flush";

        hear (run (beat / 2));
        hear (block (blockSize, { keyUp (0, 4), keyUp (1, 2), keyUp (2, 3) }));
        hear (run (beat / 4));

        EXPECT_TRUE (receiver.sounding.empty());
    }

    EXPECT_GT (notesPlayed, 500) << "the corpus played next to nothing";
}

} // namespace

} // namespace midi_processor_tests

// The preview synthesiser takes more notes than it has voices without
// allocating on the audio thread, and steals the voice juce::Synthesiser would.
//
// It counts with the allocation functions that EngineAllocationTests.cpp
// installs for this whole program (a program can hold only one replacement).
#include <gtest/gtest.h>

#include "lm_midi/lm_midi.h"

#include <atomic>
#include <memory>
#include <vector>

namespace allocation_counter
{
    // The flag is thread_local, so setting it on this thread leaves allocations made on any other
    // thread out of the count, while count is one atomic shared by all threads.
    extern thread_local bool counting;
    extern std::atomic<int> count;
} // namespace allocation_counter

namespace sine_wave_synthesiser_tests
{

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Gives synth the given number of sine voices and one sine sound, both of which juce::Synthesiser
// takes ownership of, then sets the sample rate; it is a template so it serves both
// juce::Synthesiser and the lm subclass.
template <typename Synth>
void addSineVoices (Synth& synth, int voices)
{
    for (int i = 0; i < voices; ++i)
        synth.addVoice (new lm::SineWaveVoice());

    synth.addSound (new lm::SineWaveSound());
    synth.setCurrentPlaybackSampleRate (sampleRate);
}

// Twelve notes in one block, then twelve others while the first ones are
// released, so that voices are stolen from held and from releasing notes.
juce::MidiBuffer twelveNotes (int firstNote, bool releaseEarlierNotes)
{
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    // For firstNote 60 with release: note-off 48 at sample 0, note-on 60 at sample 1, and so on up
    // to note-off 59 at 220 and note-on 71 at 221, so each released note makes way one sample
    // before the next starts, all well inside a 512-sample block.
    for (int i = 0; i < 12; ++i)
    {
        if (releaseEarlierNotes)
            midi.addEvent (juce::MidiMessage::noteOff (1, firstNote - 12 + i), 20 * i);

        midi.addEvent (juce::MidiMessage::noteOn (1, firstNote + i, 0.8f), 20 * i + 1);
    }

    return midi;
}

// Renders the blocks and returns how many allocations they made.
template <typename Render>
int countedAllocations (Render&& render)
{
    // The count is reset before the flag is raised and read after it is lowered, so only the
    // allocations made inside render are counted.
    allocation_counter::count = 0;
    allocation_counter::counting = true;
    render();
    allocation_counter::counting = false;
    return allocation_counter::count.load();
}

TEST (SineWaveSynthesiser, twelveNotesAtOnceIntoEightVoicesAllocateNothing)
{
    lm::SineWaveSynthProcessor synth;
    synth.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> audio (2, blockSize);
    // Both buffers are built before counting starts, so their own allocations don't count; the
    // second releases 48 to 59, the notes the first one started.
    auto first = twelveNotes (48, false);
    auto second = twelveNotes (60, true);

    const auto allocations = countedAllocations ([&]
    {
        synth.processBlock (audio, first);
        synth.processBlock (audio, second);
    });

    EXPECT_EQ (allocations, 0);
    // Channel 0 must be non-silent after both blocks, so the stealing did not simply drop the new
    // notes.
    EXPECT_GT (audio.getMagnitude (0, blockSize), 0.0f) << "the stolen voices sound";
}

TEST (SineWaveSynthesiser, theFrameworksOwnStealingAllocatesWhichIsWhyTheSynthesiserReplacesIt)
{
    juce::Synthesiser plain;
    // Same voice count and same twelve notes, but stolen by the unmodified framework; the test
    // only expects at least one allocation.
    addSineVoices (plain, lm::SineWaveSynthProcessor::numVoices);

    juce::AudioBuffer<float> audio (2, blockSize);
    auto notes = twelveNotes (48, false);

    EXPECT_GT (countedAllocations ([&] { plain.renderNextBlock (audio, notes, 0, blockSize); }), 0);
}

//==============================================================================
// Both choices of one synthesiser state, side by side.
class StealProbe : public lm::SineWaveSynthesiser
{
public:
    // ours calls findVoiceToSteal unqualified and so reaches the lm::SineWaveSynthesiser version,
    // while frameworks names juce::Synthesiser:: to run the base version on the same state; both
    // ask for sound 0, the only one added, on channel 1.
    juce::SynthesiserVoice* ours (int note) const { return findVoiceToSteal (getSound (0).get(), 1, note); }
    juce::SynthesiserVoice* frameworks (int note) const
    {
        return juce::Synthesiser::findVoiceToSteal (getSound (0).get(), 1, note);
    }
};

struct Step
{
    // kind has no default initialiser; the four helpers below always set it, and pedal steps leave
    // note at 0.
    enum Kind { on, off, pedalDown, pedalUp } kind;
    int note = 0;
};

Step on (int note)  { return { Step::on, note }; }
Step off (int note) { return { Step::off, note }; }
Step pedalDown()    { return { Step::pedalDown }; }
Step pedalUp()      { return { Step::pedalUp }; }

struct StealCase
{
    const char* name;
    int voices;
    std::vector<Step> steps;    // every voice ends up sounding
    int newNote;
    int expectedStolenNote;     // of the voice both choose

    // Lets googletest print a failing case by its name instead of its bytes.
    friend void PrintTo (const StealCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<Step> held (std::initializer_list<int> notes)
{
    std::vector<Step> steps;

    for (const auto note : notes)
        steps.push_back (on (note));

    return steps;
}

// Takes a by value and appends b, so chains such as held (...) + ... + held (...) build one list
// left to right.
std::vector<Step> operator+ (std::vector<Step> a, const std::vector<Step>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

class SineWaveSynthesiserStealing : public ::testing::TestWithParam<StealCase>
{
};

TEST_P (SineWaveSynthesiserStealing, choosesTheVoiceJuceWouldChoose)
{
    const auto& c = GetParam();
    StealProbe synth;
    addSineVoices (synth, c.voices);

    for (const auto& step : c.steps)
    {
        switch (step.kind)
        {
            // Note-offs pass allowTailOff as true; the check below requires released voices still
            // to be active.
            case Step::on:        synth.noteOn (1, step.note, 0.8f); break;
            case Step::off:       synth.noteOff (1, step.note, 0.0f, true); break;
            case Step::pedalDown: synth.handleSustainPedal (1, true); break;
            case Step::pedalUp:   synth.handleSustainPedal (1, false); break;
        }
    }

    // With a free voice the synthesiser would not steal, so such a case is rejected rather than
    // compared.
    for (int i = 0; i < synth.getNumVoices(); ++i)
        ASSERT_TRUE (synth.getVoice (i)->isVoiceActive()) << "the case must keep every voice sounding";

    auto* chosen = synth.ours (c.newNote);
    ASSERT_NE (chosen, nullptr);
    // Both choices must be the same voice pointer, and that voice must be playing the expected
    // note.
    EXPECT_EQ (chosen, synth.frameworks (c.newNote));
    EXPECT_EQ (chosen->getCurrentlyPlayingNote(), c.expectedStolenNote);
}

// In the first case 60, 40, 70, 62, 64, 65, 67, 90 are held, 40 and 90 are lowest and highest, so
// new note 50 takes 60, the oldest of the rest; the pedal case holds 70 by the pedal alone and
// expects it before the older, key-held 60. The last argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P (
    Cases, SineWaveSynthesiserStealing,
    ::testing::Values (
        StealCase { "oldestHeldNoteThatIsNeitherLowestNorHighest", 8, held ({ 60, 40, 70, 62, 64, 65, 67, 90 }), 50, 60 },
        StealCase { "lowestAndHighestAreSparedEvenWhenOldest", 8, held ({ 30, 100, 62, 64, 65, 67, 69, 71 }), 50, 62 },
        StealCase { "aVoiceAlreadyPlayingTheNoteComesFirst", 8, held ({ 60, 40, 70, 62, 64, 65, 67, 90 }), 65, 65 },
        StealCase { "evenWhenItPlaysTheProtectedLowestNote", 8, held ({ 60, 40, 70, 62, 64, 65, 67, 90 }), 40, 40 },
        StealCase { "theOldestReleasedVoiceBeforeAnyHeldOne", 8, held ({ 60, 40, 70, 62, 64, 65, 67, 90 }) + std::vector<Step> { off (67), off (62) }, 50, 62 },
        StealCase { "aReleasedLowestNoteIsNotProtected", 8, held ({ 30, 40, 70, 62, 64, 65, 67, 90 }) + std::vector<Step> { off (30) }, 50, 30 },
        StealCase { "notesHeldOnlyByThePedalBeforeKeysDown", 8,
                    held ({ 60, 40, 70 }) + std::vector<Step> { pedalDown(), off (70) } + held ({ 62, 64, 65, 67, 90 }), 50, 70 },
        StealCase { "pedalReleasedNotesCountAsReleased", 8,
                    std::vector<Step> { pedalDown() } + held ({ 60, 40, 70, 62, 64, 65, 67, 90 })
                        + std::vector<Step> { off (64), off (65), pedalUp() }, 50, 64 },
        StealCase { "withOnlyTheTwoProtectedVoicesTheHighestGivesWay", 2, held ({ 60, 40 }), 50, 60 },
        StealCase { "withOneVoiceThatVoice", 1, held ({ 60 }), 50, 60 },
        StealCase { "moreVoicesThanTheStackHoldsStillChooseAlike", 10, held ({ 60, 40, 70, 62, 64, 65, 67, 90, 72, 74 }), 50, 60 }),
    [] (const auto& info) { return std::string (info.param.name); });

} // namespace

} // namespace sine_wave_synthesiser_tests

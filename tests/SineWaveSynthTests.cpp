/*
 * Tests of lm::SineWaveSynthProcessor, driven through render, which cuts a rendering into
 * 512-sample blocks, hands each block the MIDI events timed inside it, checks that every channel
 * equals channel 0 and returns channel 0. The helpers then measure that signal: frequency from
 * upward zero crossings, peak over a sample range, and the count of active voices. Parameterised
 * suites pin pitch at two sample rates, level against velocity, the release fade and stopping all
 * voices. Other tests cover voice stealing, buffers wider than the bus, zero-length blocks and bus
 * layouts. Every test that renders first calls prepareToPlay through preparedSynth; the layout
 * tests only construct the processor.
 */
#include <gtest/gtest.h>

#include "lm_midi/lm_midi.h"

#include <cmath>
#include <limits>
#include <vector>

namespace sine_wave_synth_tests
{

namespace
{

// The block length passed both to prepareToPlay and to render, so the note-off samples 512 and
// 1023 in the release cases land on the first and last sample of the second block.
constexpr int blockSize = 512;

struct TimedMessage
{
    int sample; // position in the whole rendering, across blocks
    juce::MidiMessage message;
};

juce::MidiMessage noteOn (int note, float velocity = 1.0f)
{
    return juce::MidiMessage::noteOn (1, note, velocity);
}

juce::MidiMessage noteOff (int note)
{
    return juce::MidiMessage::noteOff (1, note);
}

// Renders numSamples through the processor block by block, handing each block
// the messages that fall into it, and returns the first channel.
std::vector<float> render (lm::SineWaveSynthProcessor& synth, int numSamples,
                           const std::vector<TimedMessage>& messages, int numChannels = 2)
{
    std::vector<float> result;
    juce::AudioBuffer<float> buffer (numChannels, blockSize);

    // The last block is shortened, so 1000 samples render as blocks of 512 and 488.
    for (auto blockStart = 0; blockStart < numSamples; blockStart += blockSize)
    {
        const auto length = juce::jmin (blockSize, numSamples - blockStart);
        // keepExistingContent is false and the allocation is reused, so each block starts with
        // whatever the previous block left; the processor must overwrite it, not add to it.
        buffer.setSize (numChannels, length, false, false, true);
        juce::MidiBuffer midi;

        // Each message goes only to the block whose half-open range holds its sample, with the
        // offset rebased to that block; messages outside [0, numSamples) never reach the synth.
        for (const auto& timed : messages)
            if (timed.sample >= blockStart && timed.sample < blockStart + length)
                midi.addEvent (timed.message, timed.sample - blockStart);

        synth.processBlock (buffer, midi);

        // Each block is checked here, so every rendering also asserts that the synth writes the
        // same signal to every channel.
        for (auto channel = 1; channel < numChannels; ++channel)
            for (auto i = 0; i < length; ++i)
                EXPECT_EQ (buffer.getSample (channel, i), buffer.getSample (0, i))
                    << "channel " << channel << " sample " << blockStart + i;

        result.insert (result.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + length);
    }

    return result;
}

// prepareToPlay must precede processBlock; the default rate of 44100 is the one the level and
// release expectations are computed for.
std::unique_ptr<lm::SineWaveSynthProcessor> preparedSynth (double sampleRate = 44100.0)
{
    auto synth = std::make_unique<lm::SineWaveSynthProcessor>();
    synth->prepareToPlay (sampleRate, blockSize);
    return synth;
}

// Frequency from the upward zero crossings, each placed between its two
// samples by linear interpolation.
double measuredFrequency (const std::vector<float>& signal, double sampleRate)
{
    auto first = -1.0;
    auto last = -1.0;
    auto crossings = 0;

    for (size_t i = 1; i < signal.size(); ++i)
    {
        if (signal[i - 1] < 0.0f && signal[i] >= 0.0f)
        {
            // Linear interpolation of the crossing: with -0.2 then 0.6 the position is (i - 1) +
            // (-0.2 / -0.8), a quarter of the way into the step.
            const auto position = (double) (i - 1) + signal[i - 1] / (double) (signal[i - 1] - signal[i]);
            first = crossings == 0 ? position : first;
            last = position;
            ++crossings;
        }
    }

    // The span between the first and last crossing holds crossings - 1 whole cycles; 441 crossings
    // over 44000 samples give 440 / 44000 * 44100 = 441 Hz. Fewer than two crossings give 0.
    return crossings < 2 ? 0.0 : (crossings - 1) / (last - first) * sampleRate;
}

float peakOf (const std::vector<float>& signal, size_t from = 0, size_t to = std::numeric_limits<size_t>::max())
{
    auto peak = 0.0f;

    // to defaults to the maximum, so the scan runs to the end; a from at or past the end leaves
    // the peak at 0.
    for (auto i = from; i < juce::jmin (to, signal.size()); ++i)
        peak = juce::jmax (peak, std::abs (signal[i]));

    return peak;
}

int countActiveVoices (const juce::Synthesiser& synthesiser)
{
    auto active = 0;

    for (auto i = 0; i < synthesiser.getNumVoices(); ++i)
        active += synthesiser.getVoice (i)->isVoiceActive() ? 1 : 0;

    return active;
}

//==============================================================================
struct PitchCase
{
    int note;
    double sampleRate;
    double expectedHz;
};

class SineWaveSynthPitch : public ::testing::TestWithParam<PitchCase>
{
};

TEST_P (SineWaveSynthPitch, aNoteSoundsAtItsEqualTemperedFrequencyAtTheCurrentSampleRate)
{
    const auto& param = GetParam();
    auto synth = preparedSynth (param.sampleRate);

    // One second of signal holds a few hundred cycles, which lets the interpolated measurement
    // meet the 0.02 Hz tolerance.
    const auto signal = render (*synth, (int) param.sampleRate, { { 0, noteOn (param.note) } });

    EXPECT_NEAR (measuredFrequency (signal, param.sampleRate), param.expectedHz, 0.02);
}

// Expected values follow 440 * 2^((note - 69) / 12): note 81 is an octave up at 880, note 60 is
// nine semitones down, and note 69 at 48000 checks that the rate from prepareToPlay is used.
INSTANTIATE_TEST_SUITE_P (SineWaveSynth, SineWaveSynthPitch,
                          ::testing::Values (PitchCase { 69, 44100.0, 440.0 },
                                             PitchCase { 81, 44100.0, 880.0 },
                                             PitchCase { 60, 44100.0, 261.6255653 },
                                             PitchCase { 69, 48000.0, 440.0 }));

//==============================================================================
struct LevelCase
{
    juce::MidiMessage message;
    float expectedPeak;
};

class SineWaveSynthLevel : public ::testing::TestWithParam<LevelCase>
{
};

TEST_P (SineWaveSynthLevel, thePeakFollowsVelocityTimesVoiceLevelTimesOutputGain)
{
    auto synth = preparedSynth();

    const auto signal = render (*synth, 44100, { { 0, GetParam().message } });

    EXPECT_NEAR (peakOf (signal), GetParam().expectedPeak, 1.0e-5);
}

// Full velocity gives 0.15 * 0.8 = 0.12; the byte velocities give velocity / 127 * 0.15 * 0.8, and
// the MIDI channel 16 case shows the channel does not change the level.
INSTANTIATE_TEST_SUITE_P (SineWaveSynth, SineWaveSynthLevel,
                          ::testing::Values (LevelCase { juce::MidiMessage::noteOn (1, 69, 1.0f), 0.12f },
                                             LevelCase { juce::MidiMessage::noteOn (1, 69, (juce::uint8) 64),
                                                         64.0f / 127.0f * 0.15f * 0.8f },
                                             LevelCase { juce::MidiMessage::noteOn (16, 69, (juce::uint8) 1),
                                                         1.0f / 127.0f * 0.15f * 0.8f }));

//==============================================================================
struct ReleaseCase
{
    int noteOffSample;
};

class SineWaveSynthRelease : public ::testing::TestWithParam<ReleaseCase>
{
};

TEST_P (SineWaveSynthRelease, aReleasedNoteFadesByOnePercentPerSampleAndIsSilentFrom528SamplesOn)
{
    const auto offAt = GetParam().noteOffSample;
    auto synth = preparedSynth();

    const auto signal = render (*synth, offAt + 2000, { { 0, noteOn (69) }, { offAt, noteOff (69) } });

    // Phase step per sample of a 440 Hz sine at 44100 Hz; the note starts at sample 0, so sample i
    // has phase i * angleDelta.
    const auto angleDelta = 440.0 / 44100.0 * 2.0 * juce::MathConstants<double>::pi;

    for (auto k = 0; k < 528; ++k)
    {
        const auto i = offAt + k;
        // The fade factor is 0.99^k with k counting from the note-off sample itself, so the
        // note-off sample still has its full level of 0.15 * 0.8.
        const auto expected = (float) (std::sin (i * angleDelta) * 0.15 * std::pow (0.99, k)) * 0.8f;
        ASSERT_NEAR (signal[(size_t) i], expected, 1.0e-6) << "sample " << k << " of the release";
    }

    // 528 is the first k at which 0.99^k is below 0.005 (0.99^527 ≈ 0.00501, 0.99^528 ≈ 0.00496);
    // the tail before it is still audible, and from it on the output is exactly zero.
    EXPECT_GT (peakOf (signal, (size_t) offAt + 500, (size_t) offAt + 528), 0.0002f);
    EXPECT_EQ (peakOf (signal, (size_t) offAt + 528), 0.0f);
    // Once silent, the voice must also be freed, not merely producing zeros.
    EXPECT_EQ (countActiveVoices (synth->synthesiser), 0);
}

// The note-off falls on a block's first sample, in its middle, and on its last sample.
INSTANTIATE_TEST_SUITE_P (SineWaveSynth, SineWaveSynthRelease,
                          ::testing::Values (ReleaseCase { 512 }, ReleaseCase { 700 }, ReleaseCase { 1023 }));

TEST (SineWaveSynth, aSecondNoteOffDuringTheReleaseDoesNotRestartTheFade)
{
    auto once = preparedSynth();
    auto twice = preparedSynth();

    const auto single = render (*once, 3000, { { 0, noteOn (69) }, { 600, noteOff (69) } });
    // A repeated note-off 200 samples into the release must leave the fade untouched, so both
    // renderings match sample for sample.
    const auto doubled = render (*twice, 3000, { { 0, noteOn (69) }, { 600, noteOff (69) }, { 800, noteOff (69) } });

    EXPECT_EQ (single, doubled);
}

TEST (SineWaveSynth, aBlockWithoutNotesIsClearedToSilenceWhateverTheBufferHeld)
{
    auto synth = preparedSynth();
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    // The non-zero fill shows that a block with no notes is overwritten with zeros, not left alone
    // or added to.
    for (auto channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.7f, blockSize);

    synth->processBlock (buffer, midi);

    for (auto channel = 0; channel < 2; ++channel)
        EXPECT_EQ (buffer.findMinMax (channel, 0, blockSize), juce::Range<float> (0.0f, 0.0f));
}

//==============================================================================
TEST (SineWaveSynth, noMoreThanEightNotesSoundAndANinthTakesOverAVoice)
{
    auto synth = preparedSynth();
    std::vector<TimedMessage> chord;

    // Notes 60 to 68 arrive ten samples apart in one block, so the ninth comes while all eight
    // voices sound.
    for (auto i = 0; i < 9; ++i)
        chord.push_back ({ i * 10, noteOn (60 + i) });

    render (*synth, blockSize, chord);

    ASSERT_EQ (synth->synthesiser.getNumVoices(), 8);
    EXPECT_EQ (countActiveVoices (synth->synthesiser), 8);

    auto ninthSounds = false;

    // The ninth note playing on one of the eight voices shows that an active voice was taken over,
    // not that the note was dropped.
    for (auto i = 0; i < 8; ++i)
        ninthSounds = ninthSounds || synth->synthesiser.getVoice (i)->getCurrentlyPlayingNote() == 68;

    EXPECT_TRUE (ninthSounds);
}

//==============================================================================
struct StopAllCase
{
    const char* state;
    std::vector<TimedMessage> messages;
};

class SineWaveSynthStopAll : public ::testing::TestWithParam<StopAllCase>
{
};

TEST_P (SineWaveSynthStopAll, stoppingAllVoicesLeavesTheNextBlockSilentAndTheVoicesFree)
{
    auto synth = preparedSynth();

    // The peak is measured from sample blockSize on, so something still sounds in the second block
    // just before the stop.
    const auto before = render (*synth, 2 * blockSize, GetParam().messages);
    ASSERT_GT (peakOf (before, blockSize), 0.001f) << GetParam().state;

    // Called between blocks; the next block must be silent at once, with no release tail.
    synth->stopAllVoicesNow();

    EXPECT_EQ (countActiveVoices (synth->synthesiser), 0) << GetParam().state;
    EXPECT_EQ (peakOf (render (*synth, blockSize, {})), 0.0f) << GetParam().state;
}

INSTANTIATE_TEST_SUITE_P (SineWaveSynth, SineWaveSynthStopAll,
                          ::testing::Values (StopAllCase { "held chord", { { 0, noteOn (60) }, { 0, noteOn (64) }, { 0, noteOn (67) } } },
                                             StopAllCase { "releasing note", { { 0, noteOn (69) }, { blockSize + 300, noteOff (69) } } }));

//==============================================================================
// A buffer over caller-owned memory with guard samples after the block, so a
// write past the buffer's end shows up.
struct GuardedBuffer
{
    static constexpr float guardValue = 12345.0f;
    static constexpr int guardLength = 64;

    // Each channel gets numSamples + guardLength floats, all guardValue, and the buffer refers
    // only to the first numSamples of them; storage and pointers must outlive buffer.
    GuardedBuffer (int numChannels, int numSamples)
        : storage ((size_t) numChannels, std::vector<float> ((size_t) (numSamples + guardLength), guardValue))
    {
        for (auto& channel : storage)
            pointers.push_back (channel.data());

        buffer.setDataToReferTo (pointers.data(), numChannels, numSamples);
    }

    // Only the samples past the buffer's length are checked; the block itself may be written
    // freely.
    bool guardsIntact() const
    {
        for (const auto& channel : storage)
            for (auto i = (size_t) buffer.getNumSamples(); i < channel.size(); ++i)
                if (channel[i] != guardValue)
                    return false;

        return true;
    }

    std::vector<std::vector<float>> storage;
    std::vector<float*> pointers;
    juce::AudioBuffer<float> buffer;
};

TEST (SineWaveSynth, aBufferWithMoreChannelsThanTheBusGetsTheSameSignalOnEveryChannelAndNothingBeyondIt)
{
    auto synth = preparedSynth();
    // Five channels against a stereo bus: the output must fill every channel and stay inside the
    // block.
    GuardedBuffer guarded (5, blockSize);
    juce::MidiBuffer midi;
    midi.addEvent (noteOn (69), 0);
    midi.addEvent (noteOff (69), blockSize - 10);

    synth->processBlock (guarded.buffer, midi);

    EXPECT_TRUE (guarded.guardsIntact());
    // A magnitude above 0.1 confirms the note really sounded (its peak is 0.12).
    EXPECT_GT (guarded.buffer.getMagnitude (0, 0, blockSize), 0.1f);

    for (auto channel = 1; channel < 5; ++channel)
        for (auto i = 0; i < blockSize; ++i)
            ASSERT_EQ (guarded.buffer.getSample (channel, i), guarded.buffer.getSample (0, i)) << "channel " << channel;
}

TEST (SineWaveSynth, aZeroSampleBlockWritesNothingYetKeepsItsNoteOnForTheNextBlock)
{
    auto synth = preparedSynth();
    // A buffer of zero samples; the guard region is all of storage, so any write at all breaks it.
    GuardedBuffer empty (2, 0);
    juce::MidiBuffer midi;
    midi.addEvent (noteOn (69), 0);

    synth->processBlock (empty.buffer, midi);

    EXPECT_TRUE (empty.guardsIntact());
    // The note-on given with the empty block must sound in the following blocks at full velocity's
    // 0.12 peak.
    EXPECT_NEAR (peakOf (render (*synth, 4 * blockSize, {})), 0.12f, 1.0e-3);
}

//==============================================================================
// Channel sets are named by their factories: a table of juce::AudioChannelSet
// values would outlive JUCE's leak detector at exit.
struct LayoutCase
{
    // Factory pointers, so each test builds its channel sets when it runs.
    juce::AudioChannelSet (*input)();
    juce::AudioChannelSet (*output)();
    bool supported;
};

class SineWaveSynthLayout : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P (SineWaveSynthLayout, onlyMonoOrStereoOutputsWithNoOrAMatchingInputAreSupported)
{
    lm::SineWaveSynthProcessor synth;
    juce::AudioProcessor::BusesLayout layout;

    // A disabled input means no input bus is added to the layout at all.
    if (! GetParam().input().isDisabled())
        layout.inputBuses.add (GetParam().input());

    layout.outputBuses.add (GetParam().output());

    EXPECT_EQ (synth.isBusesLayoutSupported (layout), GetParam().supported);
}

using Set = juce::AudioChannelSet;

// Stereo or mono outputs pass alone, a 5.1 output fails, and an input passes only when it matches
// the stereo output.
INSTANTIATE_TEST_SUITE_P (SineWaveSynth, SineWaveSynthLayout,
                          ::testing::Values (LayoutCase { Set::disabled, Set::stereo, true },
                                             LayoutCase { Set::disabled, Set::mono, true },
                                             LayoutCase { Set::disabled, Set::create5point1, false },
                                             LayoutCase { Set::stereo, Set::stereo, true },
                                             LayoutCase { Set::mono, Set::stereo, false }));

// The default buses are one stereo output and no input, and that layout passes the processor's own
// check.
TEST (SineWaveSynth, theProcessorAcceptsItsOwnStereoOutputLayout)
{
    lm::SineWaveSynthProcessor synth;

    EXPECT_EQ (synth.getBusCount (false), 1);
    EXPECT_EQ (synth.getBusCount (true), 0);
    EXPECT_EQ (synth.getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (synth.checkBusesLayoutSupported (synth.getBusesLayout()));
}

} // namespace

} // namespace sine_wave_synth_tests

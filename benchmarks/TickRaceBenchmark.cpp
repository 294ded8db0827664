// Held keys against the engine's tick. One thread plays blocks with random
// key-downs and key-ups, as a host's audio thread does; another runs the
// engine's tick (updateSampler, which re-selects the slice of the source's
// note) as fast as it can, far more often than the 33 ms timer would. Every
// note-on the engine sends is checked against the key that should be playing:
// the last key pressed, while any key is held.
//
//   wrong slice:     the note-on is not of that key's slice (each slice's
//                    notes are on a channel of their own), or a note-on came
//                    while no key was held
//   wrong velocity:  its velocity is not the input velocity of that key
//   unpaired notes:  a note-on of a note already sounding, a note-off of a
//                    note not sounding (per channel and note), or a note
//                    still sounding after every key was released
//
// Each is printed per million note-ons, in pad mode (one pad, a key chooses
// one of its 16 slices) and in combined mode (16 pads, a key plays one pad's
// group). All of them must be 0. Run it on two cores and on one, where the
// two threads preempt each other:
//
//   taskset -c 0,1 ./TickRaceBenchmark
//   taskset -c 0 ./TickRaceBenchmark
//
// Usage: TickRaceBenchmark [note-ons per mode, in millions]   (default 1)

#include "BenchmarkSupport.h"
#include "lm_midi/lm_midi.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <sched.h>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int largestBlock = 512;
constexpr double tempo = 480.0;         // a beat every 6000 samples
constexpr int numSlices = 16;
constexpr int notesPerSlice = 8;        // one note-on every 750 samples while a key is held
constexpr int mostKeysHeld = 4;

// Slice s of a clip: one beat of notes 60 to 67, every eighth of a beat, on
// channel s + 1.
void addSlice (juce::MidiMessageSequence& track, int slice, double startBeat)
{
    for (int i = 0; i < notesPerSlice; ++i)
    {
        const auto start = (startBeat + (double) i / notesPerSlice) * benchmark_support::ticksPerBeat;
        auto on = juce::MidiMessage::noteOn (slice + 1, 60 + i, (juce::uint8) 100);
        auto off = juce::MidiMessage::noteOff (slice + 1, 60 + i);
        on.setTimeStamp (start);
        off.setTimeStamp (start + benchmark_support::ticksPerBeat / (2.0 * notesPerSlice));
        track.addEvent (on);
        track.addEvent (off);
    }
}

juce::MidiFile clipOf (int firstSlice, int numSlicesInClip)
{
    juce::MidiMessageSequence track;

    for (int s = 0; s < numSlicesInClip; ++s)
        addSlice (track, firstSlice + s, s);

    auto end = juce::MidiMessage::endOfTrack();
    end.setTimeStamp (numSlicesInClip * benchmark_support::ticksPerBeat);
    track.addEvent (end);
    track.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (benchmark_support::ticksPerBeat);
    file.addTrack (track);
    return file;
}

std::unique_ptr<lm::MidiProcessor> makeEngine()
{
    const auto buses = lm::MidiProcessor::BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    auto engine = std::make_unique<lm::MidiProcessor> ("Morvix2", buses, false, false);
    engine->properties.sampleRate = sampleRate;
    engine->properties.positionTempo = tempo;
    engine->prepareToPlay (sampleRate, largestBlock);
    return engine;
}

void loadPad (lm::MidiProcessor& engine, const juce::File& folder, int pad, const juce::MidiFile& clip)
{
    auto& bank = engine.combinedSource->padBank;
    const auto file = benchmark_support::writeMidiFile (folder.getChildFile ("pad" + juce::String (pad) + ".mid"), clip);
    bank.applyMidiPath (pad, file.getFullPathName(), nullptr);

    auto& source = *bank.getPad (pad);
    source.singleSliceSize->setValue (1.0f);
    source.updateSlicer();
    source.lastInputOnMidiMessage.store (juce::MidiMessage::noteOn (1, 1, (juce::uint8) 100));   // the current slice [0, 1)
    source.needsSliceUpdate = true;
}

// Pad mode: pad 0 holds the 16 slices; key k (1 to 16) chooses slice k - 1.
std::unique_ptr<lm::MidiProcessor> padModeEngine (const juce::File& folder)
{
    auto engine = makeEngine();
    engine->setState (0);
    loadPad (*engine, folder, 0, clipOf (0, numSlices));
    engine->reloadGlobalAsYouWere();
    return engine;
}

// Combined mode: pad p holds slice p alone; key k (0 to 15) plays pad k's group.
std::unique_ptr<lm::MidiProcessor> combinedModeEngine (const juce::File& folder)
{
    auto engine = makeEngine();
    engine->setState (-1);

    for (int pad = 0; pad < numSlices; ++pad)
        loadPad (*engine, folder, pad, clipOf (pad, 1));

    engine->reloadGlobalAsYouWere();
    return engine;
}

struct Mode
{
    const char* name;
    std::unique_ptr<lm::MidiProcessor> (*makeEngine) (const juce::File&);
    int firstKey;               // the key of slice 0
};

struct Figures
{
    juce::int64 blocks = 0;
    juce::int64 ticks = 0;
    juce::int64 keyDowns = 0;
    juce::int64 noteOns = 0;
    juce::int64 wrongSlices = 0;
    juce::int64 wrongVelocities = 0;
    juce::int64 unpaired = 0;
    double seconds = 0.0;
};

// The audio thread's side: plays random keys and checks what comes out.
class KeyPlayer
{
public:
    KeyPlayer (lm::MidiProcessor& engineToPlay, const Mode& modeToPlay, int seed)
        : engine (engineToPlay), mode (modeToPlay), random (seed)
    {
        midi.ensureSize (1 << 16);
    }

    void playBlock (Figures& figures)
    {
        const auto n = 16 + random.nextInt (largestBlock - 15);
        std::vector<int> samples;

        // A key goes down or up in about one block of five, so that a held
        // key plays several notes of its slice after the one it starts with.
        for (int i = random.nextInt (5) == 0 ? 1 + random.nextInt (2) : 0; --i >= 0;)
            samples.push_back (random.nextInt (n));

        // Keys go down and up in the order they are chosen.
        std::sort (samples.begin(), samples.end());
        std::vector<Input> input;

        for (const auto sample : samples)
            input.push_back (nextKey (sample));

        play (n, input, figures);
    }

    // Lets every key go, plays on a while and counts what is still sounding.
    void releaseEverything (Figures& figures)
    {
        std::vector<Input> input;

        for (const auto key : held)
            input.push_back ({ 0, key, 0 });

        play (largestBlock, input, figures);

        for (int i = 0; i < 4; ++i)
            play (largestBlock, {}, figures);

        for (const auto& channel : sounding)
            for (const auto on : channel)
                figures.unpaired += on ? 1 : 0;
    }

private:
    struct Input
    {
        int sample;
        int key;
        int velocity;    // 0: the key goes up
    };

    Input nextKey (int sample)
    {
        const auto mayPress = (int) held.size() < mostKeysHeld && (held.empty() || random.nextBool());

        if (! mayPress)
        {
            const auto index = random.nextInt ((int) held.size());
            const auto key = held[(size_t) index];
            held.erase (held.begin() + index);
            return { sample, key, 0 };
        }

        auto key = mode.firstKey + random.nextInt (numSlices);

        while (std::find (held.begin(), held.end(), key) != held.end())
            key = mode.firstKey + random.nextInt (numSlices);

        held.push_back (key);
        return { sample, key, 1 + random.nextInt (127) };
    }

    void play (int n, const std::vector<Input>& input, Figures& figures)
    {
        midi.clear();

        for (const auto& i : input)
            midi.addEvent (i.velocity > 0 ? juce::MidiMessage::noteOn (1, i.key, (juce::uint8) i.velocity)
                                          : juce::MidiMessage::noteOff (1, i.key),
                           i.sample);

        audio.setSize (2, n, false, false, true);
        engine.processBlock (audio, midi);
        ++figures.blocks;

        // The input that lies at or before each output event's sample decides
        // which key it must come from.
        size_t next = 0;

        for (const auto event : midi)
        {
            while (next < input.size() && input[next].sample <= event.samplePosition)
                apply (input[next++], figures);

            check (event, figures);
        }

        while (next < input.size())
            apply (input[next++], figures);
    }

    void apply (const Input& i, Figures& figures)
    {
        if (i.velocity > 0)
        {
            ++figures.keyDowns;
            keysDown.push_back (i.key);
            playingKey = i.key;
            playingVelocity = i.velocity;
            return;
        }

        keysDown.erase (std::find (keysDown.begin(), keysDown.end(), i.key));

        if (keysDown.empty())
            playingKey = -1;
    }

    void check (const juce::MidiMessageMetadata& event, Figures& figures)
    {
        if (event.numBytes != 3)
            return;

        const auto type = event.data[0] & 0xf0;
        const auto channel = event.data[0] & 0x0f;
        const auto note = event.data[1] & 0x7f;
        auto& isSounding = sounding[(size_t) channel][(size_t) note];

        if (type == 0x90 && event.data[2] > 0)
        {
            ++figures.noteOns;
            figures.unpaired += isSounding ? 1 : 0;
            isSounding = true;

            if (playingKey < 0 || channel != playingKey - mode.firstKey)
                ++figures.wrongSlices;

            if (event.data[2] != playingVelocity)
                ++figures.wrongVelocities;
        }
        else if (type == 0x80 || type == 0x90)
        {
            figures.unpaired += isSounding ? 0 : 1;
            isSounding = false;
        }
    }

    lm::MidiProcessor& engine;
    const Mode& mode;
    juce::Random random;
    juce::AudioBuffer<float> audio { 2, largestBlock };
    juce::MidiBuffer midi;

    std::vector<int> held;        // as the next block's input leaves them
    std::vector<int> keysDown;    // as the output read so far leaves them
    int playingKey = -1;
    int playingVelocity = 0;
    std::array<std::array<bool, 128>, 16> sounding {};
};

Figures run (const Mode& mode, const juce::File& folder, juce::int64 noteOns)
{
    auto engine = mode.makeEngine (folder);

    // The selection's flush takes the first block; the first ticks hand the
    // players their sources and settings.
    engine->updateSampler();
    engine->updateSampler();
    {
        juce::AudioBuffer<float> audio (2, largestBlock);
        juce::MidiBuffer midi;
        engine->processBlock (audio, midi);
    }

    Figures figures;
    std::atomic<bool> done { false };
    std::atomic<juce::int64> ticks { 0 };

    std::thread ticker ([&]
    {
        while (! done.load (std::memory_order_relaxed))
        {
            engine->updateSampler();
            ticks.fetch_add (1, std::memory_order_relaxed);
        }
    });

    const auto start = std::chrono::steady_clock::now();
    KeyPlayer player (*engine, mode, 12345);

    while (figures.noteOns < noteOns)
        player.playBlock (figures);

    player.releaseEverything (figures);
    figures.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

    done = true;
    ticker.join();
    figures.ticks = ticks.load();
    return figures;
}

double perMillion (juce::int64 count, juce::int64 noteOns)
{
    return noteOns > 0 ? (double) count * 1.0e6 / (double) noteOns : 0.0;
}

void print (const Mode& mode, const Figures& f)
{
    std::printf ("%-9s %lld note-ons from %lld key-downs in %lld blocks, %lld ticks (%.1f a block), %.1f s\n",
                 mode.name, (long long) f.noteOns, (long long) f.keyDowns, (long long) f.blocks, (long long) f.ticks,
                 f.blocks > 0 ? (double) f.ticks / (double) f.blocks : 0.0, f.seconds);
    std::printf ("%-9s per million note-ons: wrong slices %.1f (%lld), wrong velocities %.1f (%lld), unpaired notes %.1f (%lld)\n",
                 "", perMillion (f.wrongSlices, f.noteOns), (long long) f.wrongSlices,
                 perMillion (f.wrongVelocities, f.noteOns), (long long) f.wrongVelocities,
                 perMillion (f.unpaired, f.noteOns), (long long) f.unpaired);
    std::fflush (stdout);
}

} // namespace

int main (int argc, char** argv)
{
    const auto millions = argc > 1 ? std::max (0.001, std::atof (argv[1])) : 1.0;
    const auto noteOns = (juce::int64) (millions * 1.0e6);
    const auto scratch = benchmark_support::redirectFolders ("tick-race-benchmark-scratch");
    auto clean = true;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        lm::ProductFolders::setVolumeParents ({});

        const auto folder = scratch.getChildFile ("midi");
        folder.createDirectory();

        cpu_set_t cores;
        CPU_ZERO (&cores);
        const auto numCores = sched_getaffinity (0, sizeof (cores), &cores) == 0 ? CPU_COUNT (&cores) : 0;

        std::printf ("Held keys against the engine's tick run without pause, %.0f bpm, blocks of 16 to %d samples at %.0f Hz, "
                     "cores to run on: %d\n",
                     tempo, largestBlock, sampleRate, numCores);

        const Mode modes[] = { { "pad", padModeEngine, 1 }, { "combined", combinedModeEngine, 0 } };

        for (const auto& mode : modes)
        {
            const auto figures = run (mode, folder, noteOns);
            print (mode, figures);
            clean = clean && figures.wrongSlices == 0 && figures.wrongVelocities == 0 && figures.unpaired == 0;
        }

        std::printf ("target: 0 of each: %s\n", clean ? "met" : "NOT met");
    }

    scratch.deleteRecursively();
    return 0;
}

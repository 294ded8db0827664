// morvix-host: loads the Morvix 2 VST 2 plug-in headless, as a host would,
// gives it a state chunk holding one pad with a MIDI file, plays a held key at
// the host tempo and prints what comes back.
//
//   morvix-host [plug-in .so] [MIDI file] [tempo in bpm]
//
// Without a MIDI file it uses a small C-major arpeggio of its own. The chunk is
// made with the plug-in's own code linked into this program, exactly as the
// plug-in writes it when a host saves a project.
#include "PluginProbe.h"

#include "lm_midi/lm_midi.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double sliceBeats = 4.0;

juce::File defaultPluginFile()
{
    auto installed = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                         .getChildFile (".vst/Morvix 2.so");
    return installed.existsAsFile() ? installed : juce::File (MORVIX_BUILT_VST_PATH);
}

// Eight quavers of a C-major arpeggio, two bars at 4/4.
juce::MemoryBlock arpeggioFile()
{
    juce::MidiMessageSequence track;
    const int notes[] = { 60, 64, 67, 72, 67, 64, 60, 55 };
    const int ticksPerBeat = 480;

    for (int i = 0; i < 16; ++i)
    {
        const auto start = i * ticksPerBeat / 2;
        track.addEvent (juce::MidiMessage::noteOn (1, notes[i % 8], (juce::uint8) 96), start);
        track.addEvent (juce::MidiMessage::noteOff (1, notes[i % 8]), start + ticksPerBeat / 2 - 10);
    }

    track.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerBeat);
    file.addTrack (track);

    juce::MemoryBlock bytes;
    juce::MemoryOutputStream out (bytes, false);
    file.writeTo (out);
    out.flush();
    return bytes;
}

// A state chunk with the MIDI file on pad 0, pad 0 edited, slices of four beats.
juce::MemoryBlock chunkWithPad (const juce::File& midiFile)
{
    lm::MorvixMixerProcessor maker ("Morvix2", lm::MorvixMixerProcessor::BusesProperties()
                                                   .withOutput ("Output", juce::AudioChannelSet::stereo(), true));
    auto& combined = *maker.midiProcessor->combinedSource;
    combined.padBank.applyMidiPath (0, midiFile.getFullPathName(), nullptr);

    if (auto* pad = combined.padBank.getPad (0))
    {
        pad->singleSliceSize->setValue ((float) sliceBeats);
        pad->updateSlicer();
    }

    maker.midiProcessor->setState (0);

    juce::MemoryBlock chunk;
    maker.getStateInformation (chunk);
    return chunk;
}

class FixedTempo : public juce::AudioPlayHead
{
public:
    explicit FixedTempo (double bpmToUse) : bpm (bpmToUse) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setBpm (bpm);
        position.setTimeSignature (TimeSignature { 4, 4 });
        position.setIsPlaying (true);
        return position;
    }

private:
    double bpm;
};

void printIdentity (const juce::File& pluginFile, const PluginProbe::Loaded& loaded)
{
    const auto& d = loaded.description;
    std::cout << "plug-in:   " << pluginFile.getFullPathName() << "\n"
              << "name:      " << loaded.instance->getName() << "\n"
              << "version:   " << d.version << "\n"
              << "vendor:    " << d.manufacturerName << "\n"
              << "unique id: " << PluginProbe::uniqueIdText (d.uniqueId) << "\n"
              << "kind:      " << (d.isInstrument ? "instrument" : "effect")
              << ", MIDI in " << (loaded.instance->acceptsMidi() ? "yes" : "no")
              << ", MIDI out " << (loaded.instance->producesMidi() ? "yes" : "no") << "\n";
}

// Key 1 picks the first slice; it is held for two loops and then released.
void playFirstSlice (juce::AudioPluginInstance& plugin, double bpm)
{
    const auto samplesPerBeat = 60.0 / bpm * sampleRate;
    const auto heldSamples = (juce::int64) std::ceil (2.0 * sliceBeats * samplesPerBeat);
    const auto numBlocks = (int) (heldSamples / blockSize) + 2;

    std::cout << "sent:      key 1 (first slice of " << sliceBeats << " beats) at sample 0, held for two loops, at "
              << bpm << " bpm, " << sampleRate << " Hz, blocks of " << blockSize << "\n";

    // The first block after a restore closes whatever was sounding, and it
    // brings the host tempo, which the engine takes over on its message-thread
    // timer, as it would in a host that runs its message loop.
    PluginProbe::runBlock (plugin, {}, blockSize);
    PluginProbe::runMessageLoopFor (100);

    int printed = 0;

    for (int block = 0; block < numBlocks; ++block)
    {
        juce::MidiBuffer input;
        const auto blockStart = (juce::int64) block * blockSize;

        if (block == 0)
            input.addEvent (juce::MidiMessage::noteOn (1, 1, (juce::uint8) 100), 0);

        if (heldSamples >= blockStart && heldSamples < blockStart + blockSize)
            input.addEvent (juce::MidiMessage::noteOff (1, 1), (int) (heldSamples - blockStart));

        for (const auto metadata : PluginProbe::runBlock (plugin, input, blockSize))
        {
            const auto message = metadata.getMessage();

            if (message.isNoteOnOrOff() && printed++ < 48)
                std::cout << "  " << PluginProbe::describe (message, (int) blockStart + metadata.samplePosition) << "\n";
        }
    }

    if (printed > 48)
        std::cout << "  ... " << (printed - 48) << " more note events\n";

    std::cout << "returned:  " << printed << " note event(s)\n";
}

int run (const juce::File& pluginFile, juce::File midiFile, double bpm)
{
    auto loaded = PluginProbe::loadVst (pluginFile, sampleRate, blockSize);

    if (loaded.instance == nullptr)
    {
        std::cerr << "could not load " << pluginFile.getFullPathName() << ": " << loaded.error << "\n";
        return 1;
    }

    printIdentity (pluginFile, loaded);

    std::unique_ptr<juce::TemporaryFile> ownFile;

    if (midiFile == juce::File())
    {
        ownFile = std::make_unique<juce::TemporaryFile> (".mid");
        ownFile->getFile().replaceWithData (arpeggioFile().getData(), arpeggioFile().getSize());
        midiFile = ownFile->getFile();
    }

    const auto chunk = chunkWithPad (midiFile);
    std::cout << "pad 0:     " << midiFile.getFullPathName() << " (state chunk of " << chunk.getSize() << " bytes)\n";

    FixedTempo head (bpm);
    loaded.instance->setPlayHead (&head);
    PluginProbe::setChunk (*loaded.instance, chunk.getData(), chunk.getSize());

    playFirstSlice (*loaded.instance, bpm);

    loaded.instance->releaseResources();
    loaded.instance->setPlayHead (nullptr);
    return 0;
}

} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto pluginFile = argc > 1 ? cwd.getChildFile (argv[1]) : defaultPluginFile();
    const auto midiFile = argc > 2 && juce::String (argv[2]).isNotEmpty() ? cwd.getChildFile (argv[2]) : juce::File();
    const auto bpm = argc > 3 ? juce::jlimit (20.0, 400.0, juce::String (argv[3]).getDoubleValue()) : 120.0;
    return run (pluginFile, midiFile, bpm);
}

#pragma once

// Small builders shared by the pad source tests: tiny MIDI files made in code,
// file states bound to a pad the way the pad bank binds them, and a per-test
// temporary folder.
#include <gtest/gtest.h>

#include "lm_midi/lm_midi.h"

#include "TestSupport.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace pad_test
{

constexpr int fileTicks = 960;

struct NoteOnFile
{
    int note;
    double startBeats;
    double endBeats;
    int channel = 1;
    int velocity = 100;
};

inline juce::MidiMessage stamped (juce::MidiMessage message, double beats)
{
    message.setTimeStamp (beats * fileTicks);
    return message;
}

// One track with the notes and an end-of-track marker at the file length.
inline juce::MidiFile fileOf (double lengthBeats, const std::vector<NoteOnFile>& notes)
{
    juce::MidiMessageSequence track;

    for (const auto& n : notes)
    {
        track.addEvent (stamped (juce::MidiMessage::noteOn (n.channel, n.note, (juce::uint8) n.velocity), n.startBeats));
        track.addEvent (stamped (juce::MidiMessage::noteOff (n.channel, n.note), n.endBeats));
    }

    track.addEvent (stamped (juce::MidiMessage::endOfTrack(), lengthBeats));
    track.updateMatchedPairs();
    return testing_support::makeMidiFile (fileTicks, { track });
}

// A file that parses but holds no note: one tempo event.
inline juce::MidiFile tempoOnlyFile()
{
    juce::MidiMessageSequence track;
    track.addEvent (stamped (juce::MidiMessage::tempoMetaEvent (500000), 0.0));
    track.addEvent (stamped (juce::MidiMessage::endOfTrack(), 4.0));
    return testing_support::makeMidiFile (fileTicks, { track });
}

inline juce::String textOf (const juce::MidiFile& file, int& size)
{
    return lm::MidiFunctions::binaryDataStringFromMidiFile (juce::MidiFile (file), size);
}

// A loaded file state as the pad bank builds one (without touching the disk).
inline std::shared_ptr<lm::SingleMidiState> stateOf (const juce::MidiFile& file, const juce::String& path)
{
    auto state = std::make_shared<lm::SingleMidiState>();
    state->midiPath = path;
    state->midiFile = file;
    state->midiBinaryDataString = textOf (file, state->midiBinaryDataSize);
    state->reloadSourceNotes();
    return state;
}

inline void bindState (lm::MidiSamplerSource& pad, std::shared_ptr<lm::SingleMidiState> state)
{
    pad.midiState = std::move (state);
    pad.needsSliceUpdate = true;
    pad.updateSlicer();
}

inline juce::MidiMessage noteOn (int note, int velocity = 100, int channel = 1)
{
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
}

inline void selectNote (lm::MidiSamplerSource& pad, int note)
{
    pad.lastInputOnMidiMessage.store (noteOn (note));
}

inline juce::File writeMidi (const juce::File& target, const juce::MidiFile& file)
{
    const auto bytes = testing_support::bytesOf (file);
    target.replaceWithData (bytes.getData(), bytes.getSize());
    return target;
}

// Points the product's cache folder (and so its temporary folder) at a fresh
// folder for one test, so that file counts see only that test's files.
class ScopedCacheFolder
{
public:
    explicit ScopedCacheFolder (const juce::String& name)
    {
        if (const char* previous = std::getenv ("XDG_CACHE_HOME"))
            previousCache = previous;

        folder = testing_support::freshFolder ("cache-" + name);
        ::setenv ("XDG_CACHE_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedCacheFolder()
    {
        ::setenv ("XDG_CACHE_HOME", previousCache.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    static juce::Array<juce::File> temporaryFiles()
    {
        return lm::ProductFolders::getTemporaryFolder().findChildFiles (juce::File::findFiles, false, "*");
    }

    juce::File folder;

private:
    juce::String previousCache;
};

// A mixer processor with a stereo output, prepared as a host prepares it,
// keeping its presets and binding presets in the given folders.
inline std::unique_ptr<lm::MorvixMixerProcessor> preparedProcessor (const juce::File& presetFolder, const juce::File& mappingFolder,
                                                                   double sampleRate = 48000.0, int blockSize = 512)
{
    const auto buses = lm::MorvixMixerProcessor::BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    auto made = std::make_unique<lm::MorvixMixerProcessor> ("Morvix2", buses);
    made->presetManager->folder = presetFolder;
    made->presetManager->mappingPresetManager->folder = mappingFolder;
    made->setRateAndBufferSizeDetails (sampleRate, blockSize);
    made->prepareToPlay (sampleRate, blockSize);
    return made;
}

inline juce::String currentTestName()
{
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

} // namespace pad_test

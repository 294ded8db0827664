// The built VST 2 plug-in, loaded from its .so by JUCE's own VST 2 host
// classes, as a host would load it.
#include <gtest/gtest.h>

#include "VstHostFixture.h"
#include "FullStateSupport.h"
#include "FuzzSupport.h"
#include "OversizedMidiFiles.h"
#include "TestSupport.h"

#include <set>
#include <string>
#include <vector>

namespace vst_host_tests
{

using namespace corpus_pad;

namespace
{

using vst_host::builtPlugin;

juce::String repeated (const char* text, int times)
{
    std::string result;
    result.reserve (std::char_traits<char>::length (text) * (size_t) times);

    for (int i = 0; i < times; ++i)
        result += text;

    return juce::String (result);
}

// Ten entities, each ten of the one before: a billion copies of the first.
juce::String entityBomb()
{
    juce::String dtd ("<!ENTITY e0 \"lol\">");

    for (int i = 1; i <= 9; ++i)
        dtd << "<!ENTITY e" << i << " \"" << repeated (("&e" + juce::String (i - 1) + ";").toRawUTF8(), 10) << "\">";

    return "<?xml version=\"1.0\"?><!DOCTYPE Morvix2 [" + dtd + "]><Morvix2><Preset name=\"&e9;\"/></Morvix2>";
}

juce::String deeplyNested (int depth)
{
    return "<?xml version=\"1.0\"?><Morvix2>" + repeated ("<Preset>", depth) + repeated ("</Preset>", depth) + "</Morvix2>";
}

// Markup that a count of opening against closing marks would take for end
// tags, although the parser sees none: in a comment, in text, in attribute
// values. Each hides the real depth from such a count.
juce::String deeplyNestedAfterCommentedEndTags (int depth)
{
    return "<?xml version=\"1.0\"?><!--" + repeated ("</a>", depth) + "-->"
         + repeated ("<a>", depth) + repeated ("</a>", depth);
}

juce::String deeplyNestedWithEmptyElementEndsInText (int depth)
{
    return "<?xml version=\"1.0\"?>" + repeated ("<a>/>", depth) + repeated ("</a>", depth);
}

juce::String deeplyNestedWithEndTagsInAttributes (int depth)
{
    return "<?xml version=\"1.0\"?>" + repeated ("<a b=\"</a>\">", depth) + repeated ("</a>", depth);
}

class VstHost : public vst_host::VstHostFixture
{
};

//==============================================================================
TEST_F (VstHost, presentsTheDeliverableIdentity)
{
    const auto& d = loaded.description;
    EXPECT_EQ (plugin().getName(), "Morvix 2");
    // The plug-in reports the version code 0x20005; JUCE's host spells it out.
    EXPECT_EQ (d.version, "2.0.5.0");
    EXPECT_EQ (d.manufacturerName, "Larkmoor Inc.");
    EXPECT_EQ (PluginProbe::uniqueIdText (d.uniqueId), "Kz7q");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_TRUE (plugin().acceptsMidi());
    EXPECT_TRUE (plugin().producesMidi());
    EXPECT_TRUE (plugin().hasEditor());
}

TEST_F (VstHost, offersOneStereoOutputAndNoInputsOrParameters)
{
    // An instrument whose bus check accepted everything would advertise 64 channels.
    EXPECT_EQ (plugin().getTotalNumInputChannels(), 0);
    EXPECT_EQ (plugin().getTotalNumOutputChannels(), 2);
    EXPECT_TRUE (plugin().getParameters().isEmpty());
}

TEST_F (VstHost, aNewInstanceSoundsNoNoteAndPassesOnlyControlChanges)
{
    // A new instance edits pad 0, which holds no file: a key selects nothing to
    // play, and of the host's MIDI only control changes come back.
    juce::MidiBuffer input;
    input.addEvent (juce::MidiMessage::noteOn (1, 1, (juce::uint8) 100), 0);
    input.addEvent (juce::MidiMessage::controllerEvent (1, 7, 90), 40);
    input.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 50);
    input.addEvent (juce::MidiMessage::noteOff (1, 1), 256);

    juce::AudioBuffer<float> audio (2, blockSize);
    audio.setSample (0, 10, 0.5f);
    juce::MidiBuffer midi (input);
    plugin().processBlock (audio, midi);

    const auto events = eventsOf (midi, 0);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0], controlChange (40, 7, 90));
    EXPECT_EQ (audio.getMagnitude (0, blockSize), 0.0f);
}

TEST_F (VstHost, theStateChunkSurvivesGetAndSet)
{
    juce::MemoryBlock first;
    plugin().getStateInformation (first);

    auto second = loadAnother();
    ASSERT_NE (second.instance, nullptr);
    second.instance->setStateInformation (first.getData(), (int) first.getSize());

    juce::MemoryBlock restored;
    second.instance->getStateInformation (restored);
    EXPECT_EQ (restored, first);
    second.instance->releaseResources();
}

//==============================================================================
// A pad holding a real MIDI file, restored from a chunk and played by the host.
class VstHostCorpusPad : public VstHost
{
protected:
    void SetUp() override
    {
        VstHost::SetUp();
        ASSERT_TRUE (corpusFile().existsAsFile());
        file = readMidi (corpusFile());
        chunk = chunkWithCorpusPad (corpusFile(), (float) sliceBeats);
        ASSERT_GT (chunk.getSize(), 64u);
    }

    static juce::File corpusFile() { return testing_support::corpusFolder().getChildFile ("mma/8beat1.mid"); }

    // Hands the plug-in a tempo and lets it take effect (see useTempo).
    void atTempo (juce::AudioPluginInstance& instance, double bpm)
    {
        instance.setPlayHead (&transport);
        useTempo (instance, transport, bpm);
    }

    // Plays the slice from the start with its key held, on the instance: the
    // note-ons it sent, and those the slice holds for that hold.
    auto playedAndExpected (juce::AudioPluginInstance& instance, int keyNumber, const SlicePlay& slice)
    {
        const auto notes = clipNotesOf (file);
        const auto held = heldKey (notes, slice);
        transport.samplePosition = 0;
        const auto output = play (instance, transport, held.keyUp + 2 * blockSize,
                                  { { held.keyDown, juce::MidiMessage::noteOn (1, keyNumber, (juce::uint8) 100) },
                                    { held.keyUp, juce::MidiMessage::noteOff (1, keyNumber) } });
        return std::pair { noteOnsOf (output), expectedNoteOns (notes, slice, held, 100) };
    }

    // With slices of 2 beats and no shift, key 5 selects the fifth, [8, 10):
    // the first bar after the file's count-in, full of notes.
    static constexpr double sliceBeats = 2.0;
    static constexpr int key = 5;
    static constexpr juce::int64 sliceStart = 8 * clipTicksPerBeat;
    static constexpr juce::int64 sliceEnd = 10 * clipTicksPerBeat;

    juce::MidiFile file;
    juce::MemoryBlock chunk;
};

TEST_F (VstHostCorpusPad, aHeldKeyLoopsItsSliceSampleAccuratelyAtTheHostTempo)
{
    PluginProbe::setChunk (plugin(), chunk.getData(), chunk.getSize());
    const auto notes = clipNotesOf (file);

    for (const auto bpm : { 120.0, 90.0 })
    {
        SCOPED_TRACE ("host tempo " + juce::String (bpm));
        atTempo (plugin(), bpm);

        const auto held = heldKey (notes, { bpm, sliceStart, sliceEnd, 2.5 });
        const auto expected = expectedNoteOns (notes, { bpm, sliceStart, sliceEnd, 2.5 }, held, 100);
        ASSERT_GT (expected.size(), 8u) << "the slice should hold notes";

        const auto output = play (plugin(), transport, held.keyUp + 2 * blockSize,
                                  { { held.keyDown, juce::MidiMessage::noteOn (1, key, (juce::uint8) 100) },
                                    { held.keyUp, juce::MidiMessage::noteOff (1, key) } });

        EXPECT_EQ (noteOnsOf (output), expected);

        // Nothing before the key, nothing after its release, and the release
        // closes every note it started.
        ASSERT_FALSE (output.empty());
        EXPECT_GE (output.front().sample, held.keyDown);
        EXPECT_LE (output.back().sample, held.keyUp);
        EXPECT_TRUE (soundingAfter (output).empty());
    }
}

// A host that changes its tempo while a note of the held slice sounds, and
// prepares the plug-in again as hosts do when their settings change: the note
// ends on the sample it had when it started, on its own channel and note,
// and the loops after the change follow the new tempo. The slice's first
// note lasts a few blocks of 32, so the key plays in those: the host's tempo
// changes at the second block, the plug-in takes it at the third at the
// latest (its own timer may take it one block earlier), and the note ends
// after that.
TEST_F (VstHostCorpusPad, aNoteSoundingWhenTheHostChangesItsTempoEndsOnItsOwnSample)
{
    PluginProbe::setChunk (plugin(), chunk.getData(), chunk.getSize());

    constexpr int smallBlock = 32;
    constexpr juce::int64 keyDown = 20;
    constexpr juce::int64 loopAt90 = 2 * 32000;    // two beats at 90 bpm and 48 kHz
    constexpr juce::int64 compared = 10000;        // well after the change, loops of the new tempo from here
    constexpr juce::int64 keyUp = compared + 2 * loopAt90 + 100;

    const auto session = [&] (bool changeTempo)
    {
        atTempo (plugin(), 120.0);
        transport.samplePosition = 0;
        std::vector<Event> output;

        for (juce::int64 start = 0; start < keyUp + smallBlock; start += smallBlock)
        {
            const auto changesHere = changeTempo && start == smallBlock;

            if (changesHere)
                transport.bpm = 90.0;

            juce::MidiBuffer midi;

            if (keyDown >= start && keyDown < start + smallBlock)
                midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), (int) (keyDown - start));

            if (keyUp >= start && keyUp < start + smallBlock)
                midi.addEvent (juce::MidiMessage::noteOff (1, key), (int) (keyUp - start));

            const auto events = eventsOf (runBlock (plugin(), midi, smallBlock), start);
            output.insert (output.end(), events.begin(), events.end());
            transport.samplePosition += smallBlock;

            if (changesHere)
            {
                plugin().releaseResources();
                plugin().prepareToPlay (sampleRate, blockSize);
            }
        }

        return output;
    };

    // The first note and the sample its own note-off has without the change.
    const auto closingOf = [] (const std::vector<Event>& events, const Event& noteOn)
    {
        return std::find_if (events.begin(), events.end(), [&] (const Event& e)
        {
            return e.sample >= noteOn.sample && e.isNoteOff() && (e.status & 0x0f) == (noteOn.status & 0x0f)
                && e.data1 == noteOn.data1;
        });
    };

    const auto unchanged = session (false);
    ASSERT_FALSE (unchanged.empty());
    const auto first = unchanged.front();
    ASSERT_TRUE (first.isNoteOn() && first.sample == keyDown) << first;
    const auto ownEnd = closingOf (unchanged, first);
    ASSERT_NE (ownEnd, unchanged.end());
    ASSERT_GE (ownEnd->sample, 3 * smallBlock) << "the note must still sound when the plug-in takes the tempo";

    const auto changed = session (true);
    ASSERT_FALSE (changed.empty());
    EXPECT_EQ (changed.front(), first);
    const auto end = closingOf (changed, first);
    ASSERT_NE (end, changed.end()) << first << " is never closed";
    EXPECT_EQ (*end, *ownEnd) << first << " does not end on its own sample";

    // Two loops at the new tempo play the same note-ons, one loop apart (to
    // the sample: from an anchor half a sample before the change, a note's
    // place may round either way in different loops).
    std::vector<Event> loop, nextLoop;

    for (auto e : noteOnsOf (changed))
    {
        if (e.sample >= compared && e.sample < compared + loopAt90)
            loop.push_back (e);
        else if (e.sample >= compared + loopAt90 && e.sample < compared + 2 * loopAt90)
            nextLoop.push_back ({ e.sample - loopAt90, e.status, e.data1, e.data2 });
    }

    EXPECT_GT (loop.size(), 8u);
    ASSERT_EQ (nextLoop.size(), loop.size());

    for (size_t i = 0; i < loop.size(); ++i)
        EXPECT_TRUE (std::tie (nextLoop[i].status, nextLoop[i].data1) == std::tie (loop[i].status, loop[i].data1)
                     && std::abs (nextLoop[i].sample - loop[i].sample) <= 1)
            << loop[i] << " is followed a loop later by " << nextLoop[i];

    testing_support::NoteAlternation receiver;

    for (const auto& e : changed)
        EXPECT_TRUE (receiver.play (e)) << e;

    EXPECT_TRUE (receiver.sounding.empty()) << "the key-up closes what sounds";
}

//==============================================================================
// Files of 64 GiB where the plug-in keeps its settings, presets and binding
// presets (sparse: they take no disk). Reading the settings file whole made
// the plug-in's constructor throw std::bad_alloc: JUCE's host then found "no
// VST 2 plug-in", and a host that catches nothing ended. The plug-in loads,
// plays, keeps the settings file aside whole, and leaves the presets alone.
class VstHostBesideHugeFiles : public VstHostCorpusPad
{
protected:
    void SetUp() override
    {
        for (const auto& file : hugeFiles())
        {
            ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
            ASSERT_TRUE (testing_support::setSparseLength (file, (juce::int64) 64 << 30));
            ids.push_back (testing_support::fileIdOf (file));
        }

        testing_support::callWithWatchdog ("loading the plug-in beside files of 64 GiB", 20000, [this] { VstHostCorpusPad::SetUp(); });
    }

    void TearDown() override
    {
        VstHostCorpusPad::TearDown();

        for (const auto& file : hugeFiles())
            file.deleteFile();

        settingsFile().getSiblingFile ("Morvix2.settings.unreadable").deleteFile();
    }

    static juce::File settingsFile() { return lm::ProductFolders::getSettingsFolder().getChildFile ("Morvix2.settings"); }

    static std::vector<juce::File> hugeFiles()
    {
        return { settingsFile(),
                 lm::ProductFolders::getPresetFolder().getChildFile ("Huge.mvx"),
                 lm::ProductFolders::getMappingPresetFolder().getChildFile ("Huge.map") };
    }

    std::vector<std::string> ids;
};

TEST_F (VstHostBesideHugeFiles, thePlugInLoadsPlaysAndKeepsTheFilesWhole)
{
    PluginProbe::setChunk (plugin(), chunk.getData(), chunk.getSize());
    atTempo (plugin(), 120.0);
    const auto [played, expected] = playedAndExpected (plugin(), key, { 120.0, sliceStart, sliceEnd, 1.5 });
    EXPECT_EQ (played, expected);

    // The settings file was renamed aside, whole; the presets were not touched.
    EXPECT_FALSE (settingsFile().exists());
    EXPECT_EQ (testing_support::fileIdOf (settingsFile().getSiblingFile ("Morvix2.settings.unreadable")), ids[0]);
    EXPECT_EQ (testing_support::fileIdOf (hugeFiles()[1]), ids[1]);
    EXPECT_EQ (testing_support::fileIdOf (hugeFiles()[2]), ids[2]);

    // A second instance loads too.
    auto second = loadAnother();
    ASSERT_NE (second.instance, nullptr);
    EXPECT_FALSE (PluginProbe::getChunk (*second.instance).isEmpty());
    second.instance->releaseResources();
}

// A project whose pad names a MIDI file that has grown to 64 GiB since it was
// saved (sparse: it takes no disk). The pad keeps the MIDI the state stored
// and plays it; the file is never read.
class VstHostPadNamingAHugeFile : public VstHostCorpusPad
{
protected:
    void SetUp() override
    {
        VstHost::SetUp();
        folder = testing_support::freshFolder ("vst-pad-naming-a-huge-file");
        padFile = folder.getChildFile ("grown.mid");
        ASSERT_TRUE (corpusFile().copyFileTo (padFile));
        file = readMidi (padFile);
        chunk = chunkWithCorpusPad (padFile, (float) sliceBeats);
        ASSERT_GT (chunk.getSize(), 64u);

        // What the plug-in keeps of the state while the file is as it was saved.
        auto another = loadAnother();
        ASSERT_NE (another.instance, nullptr);
        PluginProbe::setChunk (*another.instance, chunk.getData(), chunk.getSize());
        keptWhileSmall = PluginProbe::getChunk (*another.instance);
        another.instance->releaseResources();

        ASSERT_TRUE (testing_support::setSparseLength (padFile, (juce::int64) 64 << 30));
    }

    void TearDown() override
    {
        VstHostCorpusPad::TearDown();
        folder.deleteRecursively();
    }

    juce::File folder, padFile;
    juce::MemoryBlock keptWhileSmall;
};

TEST_F (VstHostPadNamingAHugeFile, thePadPlaysWhatTheStateStoredAndTheFileIsNeverRead)
{
    oversized_midi::ReadWatch watch (folder);

    testing_support::callWithWatchdog ("restoring a pad that names a file of 64 GiB", testing_support::hangMilliseconds,
                                       [this] { PluginProbe::setChunk (plugin(), chunk.getData(), chunk.getSize()); });
    EXPECT_EQ (PluginProbe::getChunk (plugin()), keptWhileSmall) << "the pad lost what the state stored";

    atTempo (plugin(), 120.0);
    const auto [played, expected] = playedAndExpected (plugin(), key, { 120.0, sliceStart, sliceEnd, 1.5 });
    EXPECT_EQ (played, expected);
    EXPECT_TRUE (watch.namesRead().empty()) << "the file was read";
}

TEST_F (VstHostCorpusPad, aStateSavedFromThePlugInPlaysTheSameInAFreshInstance)
{
    PluginProbe::setChunk (plugin(), chunk.getData(), chunk.getSize());
    const auto saved = PluginProbe::getChunk (plugin());
    ASSERT_GT (saved.getSize(), 64u);

    auto fresh = loadAnother();
    ASSERT_NE (fresh.instance, nullptr);
    PluginProbe::setChunk (*fresh.instance, saved.getData(), saved.getSize());
    EXPECT_EQ (PluginProbe::getChunk (*fresh.instance), saved);

    const auto held = heldKey (clipNotesOf (file), { 90.0, sliceStart, sliceEnd, 1.5 });
    const std::vector<Input> keys { { held.keyDown, juce::MidiMessage::noteOn (1, key, (juce::uint8) 77) },
                                    { held.keyUp, juce::MidiMessage::noteOff (1, key) } };
    const auto length = held.keyUp + 2 * blockSize;

    atTempo (plugin(), 90.0);
    transport.samplePosition = 0;
    const auto original = play (plugin(), transport, length, keys);

    atTempo (*fresh.instance, 90.0);
    transport.samplePosition = 0;
    const auto restored = play (*fresh.instance, transport, length, keys);

    ASSERT_FALSE (original.empty());
    EXPECT_EQ (restored, original);

    fresh.instance->setPlayHead (nullptr);
    fresh.instance->releaseResources();
}

TEST_F (VstHostCorpusPad, theStateNamesThisBuildAndTheMidiEffectsStateLoadsUnchanged)
{
    PluginProbe::setChunk (plugin(), chunk.getData(), chunk.getSize());
    const auto saved = PluginProbe::getChunk (plugin());
    EXPECT_EQ (presetNameOf (saved), "Morvix 2");

    auto fresh = loadAnother();
    ASSERT_NE (fresh.instance, nullptr);
    const auto fromMidiEffect = withPresetName (saved, "Morvix 2 MFX");
    PluginProbe::setChunk (*fresh.instance, fromMidiEffect.getData(), fromMidiEffect.getSize());
    EXPECT_EQ (PluginProbe::getChunk (*fresh.instance), saved);
    fresh.instance->releaseResources();
}

// Per channel and key, whether the note-ons and note-offs alternate, starting
// with a note-on.
bool notesAlternate (const std::vector<Event>& events)
{
    std::set<std::pair<int, int>> sounding;

    for (const auto& e : events)
    {
        const std::pair<int, int> key { e.status & 0x0f, e.data1 };

        if (e.isNoteOn() && ! sounding.insert (key).second)
            return false;

        if (e.isNoteOff() && sounding.erase (key) == 0)
            return false;
    }

    return true;
}

TEST_F (VstHostCorpusPad, blocksOfAnySizePlayTheHeldSliceAtItsSamples)
{
    PluginProbe::setChunk (plugin(), chunk.getData(), chunk.getSize());
    atTempo (plugin(), 120.0);

    const auto notes = clipNotesOf (file);
    const SlicePlay slice { 120.0, sliceStart, sliceEnd, 2.5 };
    const auto held = heldKey (notes, slice);
    const auto expected = expectedNoteOns (notes, slice, held, 100);
    ASSERT_GT (expected.size(), 8u);

    juce::Random random (7);
    int outside = 0;
    const auto output = playInRandomBlocks (plugin(), transport, held.keyUp + 2 * blockSize,
                                            { { held.keyDown, juce::MidiMessage::noteOn (1, key, (juce::uint8) 100) },
                                              { held.keyUp, juce::MidiMessage::noteOff (1, key) } },
                                            random, 1, blockSize, outside);

    EXPECT_EQ (outside, 0);
    EXPECT_TRUE (notesAlternate (output));
    EXPECT_TRUE (soundingAfter (output).empty());

    EXPECT_EQ (noteOnsOf (output), expected);
}

TEST_F (VstHostCorpusPad, twoInstancesEachPlayTheirOwnState)
{
    auto second = loadAnother();
    ASSERT_NE (second.instance, nullptr);

    PluginProbe::setChunk (plugin(), chunk.getData(), chunk.getSize());
    atTempo (plugin(), 120.0);
    atTempo (*second.instance, 120.0);

    // Slices of 2 beats in the first; the second, still new, holds no file.
    const SlicePlay twoBeats { 120.0, sliceStart, sliceEnd, 1.5 };
    const auto [firstPlayed, firstExpected] = playedAndExpected (plugin(), key, twoBeats);
    ASSERT_FALSE (firstExpected.empty());
    EXPECT_EQ (firstPlayed, firstExpected);
    EXPECT_TRUE (playedAndExpected (*second.instance, key, twoBeats).first.empty());

    // The second gets the file in slices of 1 beat: key 10 plays [9, 10) there,
    // while the first still plays its own slice for key 5.
    const auto oneBeatChunk = chunkWithCorpusPad (corpusFile(), 1.0f);
    PluginProbe::setChunk (*second.instance, oneBeatChunk.getData(), oneBeatChunk.getSize());
    atTempo (*second.instance, 120.0);

    const SlicePlay oneBeat { 120.0, 9 * clipTicksPerBeat, 10 * clipTicksPerBeat, 1.5 };
    const auto [secondPlayed, secondExpected] = playedAndExpected (*second.instance, 10, oneBeat);
    ASSERT_FALSE (secondExpected.empty());
    EXPECT_EQ (secondPlayed, secondExpected);
    EXPECT_EQ (playedAndExpected (plugin(), key, twoBeats).first, firstExpected);

    second.instance->setPlayHead (nullptr);
    second.instance->releaseResources();
}

//==============================================================================
// Whatever a host hands over as a chunk, the plug-in keeps working and, when
// the chunk is not a state, stays in the empty preset of a new instance.
class VstHostHostileChunk : public VstHostCorpusPad
{
protected:
    void SetUp() override
    {
        VstHostCorpusPad::SetUp();
        emptyPreset = PluginProbe::getChunk (plugin());
        ASSERT_GT (emptyPreset.getSize(), 9u);
    }

    void give (const void* data, size_t size) { PluginProbe::setChunk (plugin(), data, size); }
    void give (const juce::MemoryBlock& block) { give (block.getData(), block.getSize()); }

    // The empty preset plays nothing for a key of its empty pad.
    void expectEmptyPresetThatRuns()
    {
        EXPECT_EQ (PluginProbe::getChunk (plugin()), emptyPreset);
        EXPECT_TRUE (runKey (plugin()).empty());
    }

    static std::vector<Event> runKey (juce::AudioPluginInstance& instance)
    {
        juce::MidiBuffer input;
        input.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 5);
        input.addEvent (juce::MidiMessage::noteOff (1, key), 300);
        return eventsOf (PluginProbe::runBlock (instance, input, blockSize), 0);
    }

    juce::MemoryBlock restoredState() const
    {
        auto another = PluginProbe::loadVst (builtPlugin, sampleRate, blockSize);
        PluginProbe::setChunk (*another.instance, chunk.getData(), chunk.getSize());
        auto state = PluginProbe::getChunk (*another.instance);
        another.instance->releaseResources();
        return state;
    }

    juce::MemoryBlock emptyPreset;
};

TEST_F (VstHostHostileChunk, aTruncatedRealChunkLeavesTheEmptyPreset)
{
    // The reader takes the text up to the length field or the bytes present,
    // whichever is less, and does not insist on the closing zero byte: only a
    // chunk cut by that byte alone still holds the whole document. Every cut
    // through the header, the opening tag and the closing tags is tried, and
    // cuts spread over the rest of the document.
    const auto size = chunk.getSize();
    std::set<size_t> lengths;

    for (size_t length = 1; length < juce::jmin<size_t> (32, size); ++length)
        lengths.insert (length);

    for (size_t length = size > 48 ? size - 48 : 1; length < size; ++length)
        lengths.insert (length);

    for (size_t length = 32; length < size; length += juce::jmax<size_t> (1, size / 37))
        lengths.insert (length);

    for (const auto length : lengths)
    {
        SCOPED_TRACE ("first " + juce::String ((int) length) + " of " + juce::String ((int) size) + " bytes");
        give (chunk.getData(), length);

        if (length == size - 1)
        {
            EXPECT_EQ (PluginProbe::getChunk (plugin()), restoredState());
            give (emptyPreset);
        }

        expectEmptyPresetThatRuns();

        if (HasFailure())
            break;
    }
}

TEST_F (VstHostHostileChunk, flippedBytesGiveTheEmptyPresetOrAWorkingState)
{
    enum class Outcome { emptyPreset, sameAsUnflipped, someWorkingState };

    struct Flip
    {
        const char* where;
        size_t position;
        juce::uint8 mask;
        Outcome outcome;
    };

    const auto size = chunk.getSize();
    const Flip flips[] = {
        { "first byte of the magic number", 0, 0x01, Outcome::emptyPreset },
        { "last byte of the magic number", 3, 0x80, Outcome::emptyPreset },
        { "sign of the length field", 7, 0x80, Outcome::emptyPreset },
        { "length field beyond the bytes present", 7, 0x01, Outcome::sameAsUnflipped },
        { "opening bracket of the declaration", 8, 0x01, Outcome::emptyPreset },
        { "closing zero byte", size - 1, 0xff, Outcome::sameAsUnflipped },
        { "end of the root's closing tag", size - 2, 0x01, Outcome::someWorkingState },
        { "a quarter in", size / 4, 0x01, Outcome::someWorkingState },
        { "half way", size / 2, 0x20, Outcome::someWorkingState },
        { "three quarters in", 3 * size / 4, 0xff, Outcome::someWorkingState },
        { "near the end", size - 40, 0x10, Outcome::someWorkingState },
    };

    const auto unflipped = restoredState();

    for (const auto& flip : flips)
    {
        SCOPED_TRACE (flip.where);
        juce::MemoryBlock flipped (chunk);
        static_cast<juce::uint8*> (flipped.getData())[flip.position] ^= flip.mask;
        give (flipped);

        switch (flip.outcome)
        {
            case Outcome::emptyPreset:
                expectEmptyPresetThatRuns();
                break;

            case Outcome::sameAsUnflipped:
                EXPECT_EQ (PluginProbe::getChunk (plugin()), unflipped);
                break;

            case Outcome::someWorkingState:
            {
                // Whatever it made of the bytes, it plays a block and its own
                // state loads back into a new instance unchanged.
                runKey (plugin());
                const auto state = PluginProbe::getChunk (plugin());
                auto another = loadAnother();
                ASSERT_NE (another.instance, nullptr);
                PluginProbe::setChunk (*another.instance, state.getData(), state.getSize());
                EXPECT_EQ (PluginProbe::getChunk (*another.instance), state);
                another.instance->releaseResources();
                break;
            }
        }

        give (emptyPreset);
    }
}

TEST_F (VstHostHostileChunk, aForeignOrHostileDocumentLeavesTheEmptyPreset)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };

    auto wrongMagic = chunk;
    static_cast<char*> (wrongMagic.getData())[0] = 'C';

    const Case cases[] = {
        { "another plug-in's magic number", wrongMagic },
        { "a document without a Preset element", binaryChunk ("<?xml version=\"1.0\"?><Morvix2 a=\"1\"/>") },
        { "a billion laughs in nested entities", binaryChunk (entityBomb()) },
        { "a million nested elements", binaryChunk (deeplyNested (1000000)) },
        { "a million nested elements after a comment of end tags", binaryChunk (deeplyNestedAfterCommentedEndTags (1000000)) },
        { "a million nested elements each followed by text that looks like an empty-element end",
          binaryChunk (deeplyNestedWithEmptyElementEndsInText (1000000)) },
        { "a million nested elements each with an end tag in an attribute value",
          binaryChunk (deeplyNestedWithEndTagsInAttributes (1000000)) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        give (chunk);
        give (c.bytes);
        expectEmptyPresetThatRuns();
    }
}

TEST_F (VstHostHostileChunk, fiftyMegabytesOfRandomBytesLeaveTheEmptyPreset)
{
    constexpr size_t size = 50 * 1024 * 1024;
    juce::Random random (11);

    juce::MemoryBlock noise (size);
    random.fillBitsRandomly (noise.getData(), noise.getSize());
    give (chunk);
    give (noise);
    expectEmptyPresetThatRuns();

    // The same amount behind a valid header: a root element with one huge
    // attribute and no state in it.
    juce::String text ("<?xml version=\"1.0\"?><Morvix2 junk=\"");
    juce::MemoryBlock letters (size);
    auto* bytes = static_cast<char*> (letters.getData());

    for (size_t i = 0; i < size; ++i)
        bytes[i] = (char) ('a' + random.nextInt (26));

    text += juce::String (bytes, size);
    text += "\"/>";
    give (chunk);
    give (binaryChunk (text));
    expectEmptyPresetThatRuns();
}

//==============================================================================
// Damaged chunks through the host's own calls: the chunk of a state with two
// pads holding clips and every other value away from its default, damaged as
// the reader-level fuzz tests damage it (byte flips, insertions, deletions,
// cuts, non-ASCII and broken UTF-8 in attribute values).
class VstHostFuzzedChunk : public VstHost
{
protected:
    void SetUp() override
    {
        VstHost::SetUp();
        MorvixAudioProcessor writer;
        full_state::configure (writer);
        good = full_state::withFirstPads (writer, full_state::chunkOf (writer), 2);
        ASSERT_GT (good.getSize(), 4000u);
    }

    // The edited pad's first slice, its key held over two blocks after a block
    // without input; the output at absolute samples.
    static std::vector<Event> playKey (juce::AudioPluginInstance& instance, HostTransport& transport)
    {
        transport.samplePosition = 0;
        return play (instance, transport, 6 * blockSize,
                     { { blockSize + 7, juce::MidiMessage::noteOn (1, 1, (juce::uint8) 100) },
                       { 3 * blockSize + 9, juce::MidiMessage::noteOff (1, 1) } });
    }

    juce::MemoryBlock good;
};

TEST_F (VstHostFuzzedChunk, damagedChunksRestoreNothingOrAStateThatPlaysAndTheGoodStateStillPlays)
{
    const auto goodBytes = fuzz::bytesOf (good);
    auto foreign = goodBytes;
    foreign[0] = 'C';
    const auto values = fuzz::attributeValues (goodBytes);
    fuzz::Mutator mutator (fuzz::seed (0x4b7a3771));
    const int count = fuzz::cases (200, 80);
    int rejected = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto mutated = fuzz::mutateLayout (mutator, goodBytes, values);
        PluginProbe::setChunk (plugin(), mutated.data(), mutated.size());

        // Text that is not UTF-8 restores nothing: the state is what a chunk
        // of another plug-in leaves, the new preset (with the mapping kept,
        // which a state without one does not replace). Checked now and then:
        // a chunk of the whole state costs a while to write.
        if (fuzz::textIsNotUtf8 (mutated) && rejected++ % 8 == 0)
        {
            const auto afterDamaged = PluginProbe::getChunk (plugin());
            PluginProbe::setChunk (plugin(), foreign.data(), foreign.size());
            EXPECT_EQ (afterDamaged, PluginProbe::getChunk (plugin())) << mutator.lastDescription();
        }

        // Whatever was restored plays a block with a key down and up.
        juce::MidiBuffer input;
        const auto key = 1 + mutator.nextInt (8);
        input.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 3);
        input.addEvent (juce::MidiMessage::noteOff (1, key), 200);
        PluginProbe::runBlock (plugin(), input, blockSize);

        if (HasFailure())
            return;
    }

    EXPECT_GT (rejected, 0);

    // Afterwards the good state restores and plays as in a fresh instance.
    PluginProbe::setChunk (plugin(), good.getData(), good.getSize());
    const auto played = playKey (plugin(), transport);

    auto fresh = loadAnother();
    ASSERT_NE (fresh.instance, nullptr);
    HostTransport freshTransport;
    fresh.instance->setPlayHead (&freshTransport);
    PluginProbe::setChunk (*fresh.instance, good.getData(), good.getSize());
    const auto expected = playKey (*fresh.instance, freshTransport);

    EXPECT_FALSE (noteOnsOf (played).empty());
    EXPECT_EQ (played, expected);
    EXPECT_TRUE (soundingAfter (played).empty());

    fresh.instance->setPlayHead (nullptr);
    fresh.instance->releaseResources();
}

} // namespace

} // namespace vst_host_tests

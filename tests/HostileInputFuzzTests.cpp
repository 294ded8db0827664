// Seeded fuzzing of every reader of bytes that come from outside: the
// MIDI-as-text form, MIDI file import, the settings file, binding presets,
// plug-in presets and the host's state chunk. Each starts from what the
// product itself writes and damages it (FuzzSupport.h). Besides not crashing
// (the sanitizer builds run these too), each reader must give what its rules
// say for the input: the MIDI-as-text reader exactly the bytes the format
// defines, the layout readers nothing for text that is not UTF-8.
#include "FuzzSupport.h"
#include "FullStateSupport.h"
#include "SettingsTestSupport.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <vector>

namespace hostile_input_fuzz_tests
{

using settings_test_support::settingsFile;

using namespace pad_test;

namespace
{

juce::String failureContext (const fuzz::Mutator& mutator, int caseNumber)
{
    return "case " + juce::String (caseNumber) + ": " + mutator.lastDescription();
}

//==============================================================================
// The MIDI-as-text form read as its definition reads it, written here apart
// from the product: tokens end at every space, line feed, carriage return and
// tab (two separators in a row hold an empty token); token i, converted as
// strtol converts it, gives byte i by its low eight bits; a count beyond the
// tokens, or of 0 or less, gives no file.
juce::MemoryBlock referenceBytes (const fuzz::Bytes& text, int size)
{
    if (size <= 0)
        return {};

    std::vector<fuzz::Bytes> tokens (1);

    for (const auto c : text)
    {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            tokens.emplace_back();
        else
            tokens.back().push_back (c);
    }

    if ((size_t) size > tokens.size())
        return {};

    juce::MemoryBlock bytes ((size_t) size);

    for (int i = 0; i < size; ++i)
        static_cast<juce::uint8*> (bytes.getData())[i] = (juce::uint8) ((unsigned long) std::strtol (tokens[(size_t) i].c_str(), nullptr, 10) & 0xffu);

    return bytes;
}

juce::MidiFile referenceFile (const fuzz::Bytes& text, int size)
{
    const auto bytes = referenceBytes (text, size);
    juce::MidiFile file;

    if (! bytes.isEmpty())
    {
        juce::MemoryInputStream in (bytes, false);
        file.readFrom (in);
    }

    return file;
}

juce::MidiFile twoTrackFileWithMeta()
{
    juce::MidiMessageSequence conductor, notes;
    conductor.addEvent (juce::MidiMessage::tempoMetaEvent (500000));
    conductor.addEvent (juce::MidiMessage::timeSignatureMetaEvent (3, 4));
    conductor.addEvent (juce::MidiMessage::keySignatureMetaEvent (-2, true));
    notes.addEvent (juce::MidiMessage::textMetaEvent (3, "Bass"));

    for (int i = 0; i < 6; ++i)
    {
        notes.addEvent (stamped (noteOn (36 + i * 7, 20 + i * 20, 1 + i), i * 0.75));
        notes.addEvent (stamped (juce::MidiMessage::noteOff (1 + i, 36 + i * 7), i * 0.75 + 1.0));
        notes.addEvent (stamped (juce::MidiMessage::controllerEvent (1 + i, 7, 100), i * 0.75));
    }

    notes.addEvent (stamped (juce::MidiMessage::pitchWheel (2, 9000), 2.0));
    notes.addEvent (stamped (juce::MidiMessage::endOfTrack(), 6.0));
    notes.updateMatchedPairs();
    return testing_support::makeMidiFile (fileTicks, { conductor, notes });
}

} // namespace

//==============================================================================
TEST (MidiTextFuzz, every_damaged_text_and_count_reads_as_the_format_defines)
{
    struct Base
    {
        fuzz::Bytes text;
        int size = 0;
    };

    std::vector<Base> bases;

    for (const auto& file : { full_state::songFile(), full_state::keysFile(), twoTrackFileWithMeta() })
    {
        Base base;
        base.text = textOf (file, base.size).toStdString();
        bases.push_back (base);
    }

    fuzz::Mutator mutator (fuzz::seed (0x4d54));
    const int count = fuzz::cases (40000, 12000);

    for (int i = 0; i < count; ++i)
    {
        const auto& base = bases[(size_t) mutator.nextInt ((int) bases.size())];
        const auto mutated = mutator.mutate (base.text, { { 0, base.text.size() } });

        // The count mostly stays; else it is off by a little or wildly.
        auto size = base.size;

        switch (mutator.nextInt (8))
        {
            case 0: size += mutator.nextInt (5) - 2; break;
            case 1: size = (int) std::count (mutated.begin(), mutated.end(), ' ') + mutator.nextInt (3); break;
            case 2: size = std::array<int, 5> { 0, -1, INT_MIN, INT_MAX, 1 } [(size_t) mutator.nextInt (5)]; break;
            default: break;
        }

        // The reader gets what an attribute value holds: the bytes up to the
        // first zero, not made valid.
        const auto text = fuzz::rawString (mutated);
        const auto read = lm::MidiFunctions::midiFileFromBinaryDataString (text, size);
        const auto expected = referenceFile (text.toStdString(), size);

        ASSERT_EQ (testing_support::bytesOf (read), testing_support::bytesOf (expected)) << failureContext (mutator, i) << " size " << size;
    }
}

TEST (MidiTextFuzz, a_good_text_still_reads_after_the_damaged_ones)
{
    int size = 0;
    const auto text = textOf (twoTrackFileWithMeta(), size);

    EXPECT_EQ (testing_support::bytesOf (lm::MidiFunctions::midiFileFromBinaryDataString (text, size)),
               testing_support::bytesOf (twoTrackFileWithMeta()));
}

//==============================================================================
namespace
{

// What every clip an import makes must satisfy, whatever the file was.
void expectUsableClip (const lm::IndexedNoteSequence& clip, const juce::String& context)
{
    const auto& properties = *clip.sequence.properties;
    ASSERT_TRUE (std::isfinite (properties.lengthBeats) && properties.lengthBeats >= 0.0) << context;

    for (const auto& note : clip.sequence.notes)
    {
        ASSERT_TRUE (note.channel >= 1 && note.channel <= 16) << context;
        ASSERT_TRUE (note.noteNumber >= 0 && note.noteNumber < 256) << context;
        ASSERT_TRUE (std::isfinite (note.startBeats) && std::isfinite (note.endBeats)) << context;
        ASSERT_TRUE (note.startBeats >= 0.0 && note.startBeats <= note.endBeats) << context;

        // A malformed file can hold a note or velocity byte above 127, which
        // the clip keeps; what the note sends is still MIDI.
        const auto* on = note.noteOn.message.getRawData();
        ASSERT_TRUE (note.noteOn.message.getRawDataSize() == 3 && on[1] < 0x80 && on[2] < 0x80) << context;
    }
}

} // namespace

TEST (MidiImportFuzz, every_damaged_midi_file_imports_as_a_usable_clip_or_an_empty_one)
{
    std::vector<fuzz::Bytes> bases;

    for (const auto& file : { full_state::songFile(), full_state::keysFile(), twoTrackFileWithMeta() })
        bases.push_back (fuzz::bytesOf (testing_support::bytesOf (file)));

    // Real files as other programs write them (running status, sysex, many
    // tracks), kept small so that each case stays cheap.
    for (const auto* name : { "mma/rec1.mid", "mma/pldemo.mid", "jazz-soft/test-corrupt-file-extra-byte.mid",
                              "jazz-soft/test-sysex-7e-09-03-gm2-enable.mid", "jazz-soft/test-2-tracks-type-0.mid" })
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (testing_support::corpusFolder().getChildFile (name).loadFileAsData (bytes)) << name;
        bases.push_back (fuzz::bytesOf (bytes));
    }

    const auto folder = testing_support::freshFolder ("import-fuzz");
    const auto onDisk = folder.getChildFile ("case.mid");
    fuzz::Mutator mutator (fuzz::seed (0x4d546864));
    const int count = fuzz::cases (8000, 1500);

    for (int i = 0; i < count; ++i)
    {
        const auto mutated = mutator.mutate (bases[(size_t) mutator.nextInt ((int) bases.size())]);
        juce::MidiFile file;

        // Now and then through the product's own file reader, else through
        // the parse of the bytes that reader hands over.
        if (i % 64 == 0)
        {
            ASSERT_TRUE (fuzz::writeCase (onDisk, mutated));
            file = lm::MidiFileReader::read (onDisk);
        }
        else
        {
            file = lm::MidiFunctions::midiFileFromBytes (mutated.data(), mutated.size());
        }

        lm::IndexedNoteSequence clip;
        clip.fromMidiFile (file);
        expectUsableClip (clip, failureContext (mutator, i));

        if (HasFatalFailure())
            return;
    }
}

//==============================================================================
namespace
{

// The product's folders pointed at fresh folders for one test, so that its
// settings file and presets are the test's alone.
class ScopedConfigFolder
{
public:
    explicit ScopedConfigFolder (const juce::String& name)
    {
        if (const char* previous = std::getenv ("XDG_CONFIG_HOME"))
            previousConfig = previous;

        folder = testing_support::freshFolder ("config-" + name);
        ::setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedConfigFolder()
    {
        ::setenv ("XDG_CONFIG_HOME", previousConfig.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    juce::File folder;

private:
    juce::String previousConfig;
};

struct NoVolumes
{
    NoVolumes()  { lm::ProductFolders::setVolumeParents ({}); }
    ~NoVolumes() { lm::ProductFolders::useDefaultVolumeParents(); }
};

// A settings file as the product writes it: window size, browser hidden,
// favourite folders as the browser stores them (one with a non-ASCII name)
// and the last folder browsed.
fuzz::Bytes writtenSettings()
{
    auto settings = std::make_shared<lm::LMAppProperties>();
    settings->setGUIMainPanelSize (1352, 676);

    auto& file = *settings->getGlobalAppProperties().getUserSettings();
    file.setValue (lm::LMAppProperties::SHOW_BROWSER_KEY, false);

    lm::MidiBrowsedDirectoryManager browser (settings);
    browser.favPathListModel->setFav ("/home/larkmoor/MIDI/Drums", true, false);
    browser.favPathListModel->setFav (juce::String::fromUTF8 ("/home/larkmoor/MIDI/Gr\xc3\xbc\xc3\x9f" "e & \"Takes\""), true, false);
    browser.favPathListModel->setFav ("/home/larkmoor/MIDI/Recent", false, false);
    file.setValue (browser.getFavDirectoryId(), browser.favPathListModel->toXml (browser.getFavDirectoryId()).get());
    file.setValue ("LastBrowsedMidiDirectory", "/home/larkmoor/MIDI/Drums");
    EXPECT_TRUE (file.saveIfNeeded());

    juce::MemoryBlock bytes;
    settingsFile().loadFileAsData (bytes);
    return fuzz::bytesOf (bytes);
}

} // namespace

TEST (SettingsFileFuzz, a_damaged_settings_file_reads_as_what_it_holds_or_as_no_settings)
{
    const ScopedConfigFolder config ("settings-fuzz");
    const NoVolumes noVolumes;
    const auto written = writtenSettings();
    ASSERT_GT (written.size(), 200u);

    const auto values = fuzz::attributeValues (written);
    fuzz::Mutator mutator (fuzz::seed (0x50524f50));
    const int count = fuzz::cases (3000, 1500);

    for (int i = 0; i < count; ++i)
    {
        const auto mutated = mutator.mutate (written, values);
        settingsFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (fuzz::writeCase (settingsFile(), mutated));

        // Read as an instance starts: the settings object, then the browser's
        // favourites and the window width.
        auto settings = std::make_shared<lm::LMAppProperties>();
        lm::MidiBrowsedDirectoryManager browser (settings);
        browser.reset();
        browser.addDefaultPaths();
        const auto width = settings->getGUIMainPanelWidth();

        if (! fuzz::isUtf8 (mutated))
        {
            // Unreadable: no settings at all.
            EXPECT_EQ (width, lm::LMAppProperties::widthWithBrowser) << failureContext (mutator, i);
            EXPECT_EQ (settings->getGlobalAppProperties().getUserSettings()->getAllProperties().size(), 0)
                << failureContext (mutator, i);
        }

        EXPECT_GE (width, 0) << failureContext (mutator, i);

        // Each case as on a machine with no copy kept yet: past the kept
        // copies' bound, an unreadable file would be left in place.
        for (const auto& copy : lm::SettingsFileAccess::getUnreadableCopiesOf (settingsFile()))
            copy.deleteFile();

        if (HasFailure())
            return;
    }

    // A good file written afterwards reads in full.
    settingsFile().replaceWithData (written.data(), written.size());
    lm::LMAppProperties settings;
    EXPECT_EQ (settings.getGUIMainPanelWidth(), 1352);
}

// Another instance may damage the file between this instance's reading and
// its save, which reads the file again to merge with it.
TEST (SettingsFileFuzz, a_save_over_a_file_damaged_since_it_was_read_writes_settings_that_read)
{
    const ScopedConfigFolder config ("settings-merge-fuzz");
    const NoVolumes noVolumes;
    const auto written = writtenSettings();
    const auto unreadable = lm::SettingsFileAccess::getUnreadableCopyOf (settingsFile());

    const auto values = fuzz::attributeValues (written);
    fuzz::Mutator mutator (fuzz::seed (0x4d455247));
    const int count = fuzz::cases (150, 60);

    for (int i = 0; i < count; ++i)
    {
        const auto mutated = mutator.mutate (written, values);
        settingsFile().replaceWithData (written.data(), written.size());

        {
            // The instance's settings file as SettingsFileAccess opens a good one.
            lm::MergingPropertiesFile file (settingsFile(), lm::LMAppProperties::getSettingsOptions());
            file.setValue ("GUIMainPanelHeight", 543);

            ASSERT_TRUE (fuzz::writeCase (settingsFile(), mutated));
            EXPECT_TRUE (file.saveIfNeeded()) << failureContext (mutator, i);
        }

        juce::StringPairArray stored (false);
        EXPECT_EQ (lm::SettingsFileAccess::readStoredValues (settingsFile(), stored), lm::SettingsFileAccess::Stored::values) << failureContext (mutator, i);
        EXPECT_EQ (stored["GUIMainPanelHeight"], "543") << failureContext (mutator, i);

        // Kept aside exactly when it could not be read.
        juce::MemoryBlock bytes (mutated.data(), mutated.size());
        EXPECT_EQ (unreadable.existsAsFile(), ! lm::SettingsFileAccess::holdsReadableSettings (bytes)) << failureContext (mutator, i);
        unreadable.deleteFile();

        if (HasFailure())
            return;
    }
}

//==============================================================================
namespace
{

// A binding preset as the product writes it, of a mapping with the given
// number of slots in the state's pattern (kinds, triggers, shifts, disabled).
fuzz::Bytes writtenBindingPreset (int slots)
{
    lm::MidiMapping mapping;
    mapping.loadDefault();
    mapping.slots.resize (slots);

    for (int i = 0; i < slots; ++i)
        mapping.slots.getReference (i) = { full_state::values::slotKind (i), full_state::values::slotTrigger (i),
                                           full_state::values::slotShift (i), i % 3 != 0 };

    lm::MorvixMappingPresetManager manager ("mapping", ".map", {}, "Untitled", nullptr, nullptr);
    juce::XmlElement root ("mapping");
    mapping.toXml (root);
    juce::MemoryBlock bytes;
    manager.copyXmlToBinary (root, bytes);
    return fuzz::bytesOf (bytes);
}

// A mapping holds its numbers in element texts, not attributes: the mutations
// aim there.
std::vector<fuzz::Span> textsBetweenTags (const fuzz::Bytes& xml)
{
    std::vector<fuzz::Span> spans;

    for (auto close = xml.find ('>'); close != fuzz::Bytes::npos; close = xml.find ('>', close + 1))
        if (const auto open = xml.find ('<', close); open != fuzz::Bytes::npos && open > close + 1)
            spans.push_back ({ close + 1, open });

    return spans;
}

} // namespace

TEST (BindingPresetFuzz, a_damaged_binding_preset_file_loads_a_mapping_of_at_most_120_slots_or_nothing)
{
    const auto folder = testing_support::freshFolder ("binding-fuzz");
    const auto presetFile = folder.getChildFile ("Bindings.map");

    // Mostly a short mapping, whose cases cost little; now and then the
    // full one of 120 slots.
    const fuzz::Bytes bases[] = { writtenBindingPreset (12), writtenBindingPreset (120) };
    const std::vector<fuzz::Span> spans[] = { textsBetweenTags (bases[0]), textsBetweenTags (bases[1]) };

    lm::MorvixMappingPresetManager manager ("mapping", ".map", folder, "Untitled", nullptr, nullptr);
    fuzz::Mutator mutator (fuzz::seed (0x6d6170));
    const int count = fuzz::cases (5000, 2000);

    for (int i = 0; i < count; ++i)
    {
        const auto which = i % 16 == 0 ? 1 : 0;
        const auto mutated = fuzz::mutateLayout (mutator, bases[which], spans[which]);

        // As the preset bar loads a file: the file's bytes, the layout reader,
        // then the mapping reads the root.
        ASSERT_TRUE (fuzz::writeCase (presetFile, mutated));
        juce::MemoryBlock bytes;
        presetFile.loadFileAsData (bytes);
        const auto root = manager.getXmlFromBinary (bytes.getData(), bytes.getSize());

        if (fuzz::textIsNotUtf8 (mutated))
        {
            ASSERT_EQ (root, nullptr) << failureContext (mutator, i);
        }

        lm::MidiMapping mapping;
        mapping.loadDefault();
        mapping.fromXml (root.get());

        ASSERT_LE (mapping.size(), 120) << failureContext (mutator, i);

        if (root == nullptr)
        {
            ASSERT_EQ (mapping.size(), 120) << failureContext (mutator, i);
        }
    }
}

//==============================================================================
namespace
{

// A processor whose state holds everything away from its default, with two
// pads holding clips, and the chunk the product writes for it.
class StateReaderFuzz : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = testing_support::freshFolder ("state-fuzz-" + currentTestName());
        processor = makeProcessor();
        full_state::configure (*processor);

        // Only the pads holding clips: the reader's cost grows with every
        // pad, and the 126 empty ones add nothing the two do not have.
        chunk = fuzz::bytesOf (full_state::withFirstPads (*processor, full_state::chunkOf (*processor), 2));
        ASSERT_GT (chunk.size(), 4000u);
        values = fuzz::attributeValues (chunk);
    }

    void TearDown() override
    {
        processor.reset();
    }

    std::unique_ptr<lm::MorvixMixerProcessor> makeProcessor()
    {
        return preparedProcessor (folder.getChildFile ("Presets"), folder.getChildFile ("Mapping"));
    }

    // The chunk reader without the engine's reload that follows it: the
    // layout and the XML, then the "Preset" element, its pads and mapping.
    void read (const fuzz::Bytes& bytes, const juce::String& context)
    {
        const auto root = processor->presetManager->getXmlFromBinary (bytes.data(), bytes.size());

        if (fuzz::textIsNotUtf8 (bytes))
        {
            ASSERT_EQ (root, nullptr) << context;
        }

        if (auto* preset = lm::GuardedXml::findChildIgnoringCase (root.get(), "Preset"))
        {
            auto& combined = *processor->midiProcessor->combinedSource;
            combined.fromXmlElement (preset, true);
            combined.mapping.fromXml (lm::GuardedXml::findChildIgnoringCase (preset, lm::MidiMapping::XML_NAME));
            ASSERT_LE (combined.mapping.size(), 120) << context;
        }
    }

    // The whole restore as a host asks for it, and a block with a key down.
    void restoreAndPlay (const fuzz::Bytes& bytes)
    {
        processor->setStateInformation (bytes.data(), (int) bytes.size());
        playKey (*processor);
    }

    static std::vector<testing_support::Event> playKey (lm::MorvixMixerProcessor& p)
    {
        std::vector<testing_support::Event> events;
        constexpr int blockSize = 512;

        for (int block = 0; block < 8; ++block)
        {
            juce::AudioBuffer<float> audio (2, blockSize);
            audio.clear();
            juce::MidiBuffer midi;

            if (block == 1)
                midi.addEvent (noteOn (1, 100), 10);

            if (block == 6)
                midi.addEvent (juce::MidiMessage::noteOff (1, 1), 10);

            p.processBlock (audio, midi);

            for (const auto m : midi)
                events.push_back ({ (juce::int64) (block * blockSize + m.samplePosition), m.data[0],
                                    m.numBytes > 1 ? m.data[1] : 0, m.numBytes > 2 ? m.data[2] : 0 });
        }

        return events;
    }

    // After the fuzzing, the good state restores and plays as it does in a
    // fresh instance.
    void expectTheGoodStateStillPlays()
    {
        processor->setStateInformation (chunk.data(), (int) chunk.size());
        const auto played = playKey (*processor);

        auto fresh = makeProcessor();
        fresh->setStateInformation (chunk.data(), (int) chunk.size());
        const auto expected = playKey (*fresh);

        EXPECT_TRUE (std::any_of (played.begin(), played.end(), [] (const auto& e) { return e.isNoteOn(); }));
        EXPECT_EQ (played, expected);
    }

    juce::File folder;
    std::unique_ptr<lm::MorvixMixerProcessor> processor;
    fuzz::Bytes chunk;
    std::vector<fuzz::Span> values;
};

} // namespace

TEST_F (StateReaderFuzz, a_damaged_state_chunk_restores_what_it_holds_or_nothing_and_the_good_state_still_plays)
{
    fuzz::Mutator mutator (fuzz::seed (0x21324356));
    const int count = fuzz::cases (3000, 1000);

    for (int i = 0; i < count; ++i)
    {
        const auto mutated = fuzz::mutateLayout (mutator, chunk, values);

        // Now and then the whole host restore with the engine's reload, and a
        // key played on whatever it made.
        if (i % 200 == 0)
            restoreAndPlay (mutated);
        else
            read (mutated, failureContext (mutator, i));

        if (HasFatalFailure())
            return;
    }

    expectTheGoodStateStillPlays();
}

TEST_F (StateReaderFuzz, a_damaged_plugin_preset_file_loads_what_it_holds_or_nothing_and_the_good_state_still_plays)
{
    // The preset as the product saves it, with its pads cut to the two that
    // hold clips as above.
    auto& manager = *processor->presetManager;
    ASSERT_TRUE (manager.saveAsPreset ("Everything"));
    const auto saved = manager.getPresetFile ("Everything");
    juce::MemoryBlock savedBytes;
    ASSERT_TRUE (saved.loadFileAsData (savedBytes));
    const auto preset = fuzz::bytesOf (full_state::withFirstPads (*processor, savedBytes, 2));
    const auto presetValues = fuzz::attributeValues (preset);

    const auto target = manager.folder.getChildFile ("Damaged.mvx");
    fuzz::Mutator mutator (fuzz::seed (0x6d7678));
    const int count = fuzz::cases (1000, 400);

    for (int i = 0; i < count; ++i)
    {
        const auto mutated = fuzz::mutateLayout (mutator, preset, presetValues);
        ASSERT_TRUE (fuzz::writeCase (target, mutated));

        // The readers behind a preset load, without the engine's reload: the
        // state to its defaults, the file's bytes, the layout reader and the
        // state reader.
        manager.resetState();
        juce::MemoryBlock bytes;
        target.loadFileAsData (bytes);
        read (fuzz::bytesOf (bytes), failureContext (mutator, i));

        if (HasFatalFailure())
            return;
    }

    expectTheGoodStateStillPlays();
}

TEST_F (StateReaderFuzz, a_damaged_preset_file_loaded_as_the_preset_bar_loads_it_changes_nothing_or_loads_what_it_holds)
{
    auto& manager = *processor->presetManager;
    auto& combined = *processor->midiProcessor->combinedSource;
    ASSERT_TRUE (manager.saveAsPreset ("Everything"));
    juce::MemoryBlock savedBytes;
    ASSERT_TRUE (manager.getPresetFile ("Everything").loadFileAsData (savedBytes));
    const auto preset = fuzz::bytesOf (full_state::withFirstPads (*processor, savedBytes, 2));
    const auto presetValues = fuzz::attributeValues (preset);
    const auto target = manager.folder.getChildFile ("Damaged.mvx");

    // What a refused file must leave as it is, cheap to compare (the whole
    // state is compared in the preset tests): the selection of names and
    // files, the mapping and the pads' settings.
    const auto marks = [&]
    {
        juce::StringArray m { manager.presetName, manager.getPresetNameInState(), juce::String ((int) manager.saved),
                              manager.currentFile.getFullPathName(), juce::String (combined.mapping.size()) };

        for (int pad = 0; pad < 4; ++pad)
            m.add (juce::String (combined.padBank.getPad (pad)->singleSliceSize->getValue())
                   + " " + combined.padBank.getPad (pad)->getMidiFilePath());

        for (const auto& slot : combined.mapping.slots)
            m.add (juce::String (slot.midiTrigger) + " " + juce::String (slot.indexShift) + " " + juce::String ((int) slot.enabled));

        return m;
    };

    // A case that loads reloads the engine: fewer cases than the readers alone get.
    fuzz::Mutator mutator (fuzz::seed (0x6c6f6164));
    const int count = fuzz::cases (150, 40);
    int loaded = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto mutated = fuzz::mutateLayout (mutator, preset, presetValues);
        ASSERT_TRUE (fuzz::writeCase (target, mutated));
        const auto context = failureContext (mutator, i);
        const auto before = marks();

        auto result = lm::MPresetManager::LoadResult::missing;

        {
            const lm::MidiProcessor::OutOfPlay outOfPlay (*processor->midiProcessor);
            result = manager.loadPresetFile (target);
        }

        if (fuzz::textIsNotUtf8 (mutated))
        {
            ASSERT_NE (result, lm::MPresetManager::LoadResult::loaded) << context;
        }

        if (result == lm::MPresetManager::LoadResult::loaded)
        {
            ++loaded;
            ASSERT_LE (combined.mapping.size(), 120) << context;
            ASSERT_EQ (manager.presetName, "Damaged") << context;
        }
        else
        {
            ASSERT_EQ (result, lm::MPresetManager::LoadResult::malformed) << context;
            ASSERT_EQ (marks(), before) << context << ": a refused file changed the state";
        }

        // Now and then a state of its own, so that a refused file is seen to
        // leave one that differs from the last loaded.
        if (i % 10 == 0)
            combined.padBank.getPad (1)->singleSliceSize->setValue ((float) (i % 7 + 1));
    }

    EXPECT_GT (loaded, 0) << "no damaged file loaded at all: the cases test only the refusal";
    expectTheGoodStateStillPlays();
}

TEST (BindingPresetFuzz, a_damaged_binding_preset_file_loaded_as_the_bar_loads_it_changes_nothing_or_loads_what_it_holds)
{
    const auto folder = testing_support::freshFolder ("binding-load-fuzz");
    auto processor = preparedProcessor (folder.getChildFile ("Presets"), folder.getChildFile ("Mapping"));
    auto& manager = *processor->presetManager->mappingPresetManager;
    auto& mapping = processor->midiProcessor->combinedSource->mapping;
    const auto presetFile = folder.getChildFile ("Mapping").getChildFile ("Bindings.map");
    ASSERT_TRUE (presetFile.getParentDirectory().createDirectory().wasOk());

    const auto base = writtenBindingPreset (12);
    const auto spans = textsBetweenTags (base);
    fuzz::Mutator mutator (fuzz::seed (0x6d61706c));
    const int count = fuzz::cases (1000, 300);
    int loaded = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto mutated = fuzz::mutateLayout (mutator, base, spans);
        ASSERT_TRUE (fuzz::writeCase (presetFile, mutated));
        const auto context = failureContext (mutator, i);
        const auto before = mapping.slots;
        const auto nameBefore = manager.presetName;

        auto result = lm::MPresetManager::LoadResult::missing;

        {
            const lm::MidiProcessor::OutOfPlay outOfPlay (*processor->midiProcessor);
            result = manager.loadPresetFile (presetFile);
        }

        if (result == lm::MPresetManager::LoadResult::loaded)
        {
            ++loaded;
            ASSERT_LE (mapping.size(), 120) << context;
            ASSERT_EQ (manager.presetName, "Bindings") << context;
        }
        else
        {
            ASSERT_EQ (result, lm::MPresetManager::LoadResult::malformed) << context;
            ASSERT_EQ (mapping.slots, before) << context << ": a failed load changed the mapping";
            ASSERT_EQ (manager.presetName, nameBefore) << context;
        }

        // Now and then back to a mapping of its own, so that a refused file
        // is seen to leave one that differs from the last loaded.
        if (i % 10 == 0)
            mapping.slots.getReference (0).midiTrigger = i;
    }

    EXPECT_GT (loaded, 0);
}

} // namespace hostile_input_fuzz_tests

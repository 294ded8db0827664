// A slice player over the real sources, a pad and the combined grid, with a
// hook in the source that runs what another thread does at one moment: a
// block in the middle of a change of the pad's slice settings, a write of the
// combined source's live note right after a block stored its note-on.
#include "PadSourceTestSupport.h"
#include "SlicePlayerTestSupport.h"

#include <functional>
#include <utility>
#include <vector>

namespace slice_player_over_real_sources_tests
{

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// A player over a source, fed one block at a time.
struct Player
{
    Player (lm::MidiSamplerSource& sourceToPlay, bool combinedMode)
        : source (sourceToPlay)
    {
        properties.sampleRate = sampleRate;
        properties.velocityMode = 0;
        properties.isCombinedMode = combinedMode;
        sampler.prepareToPlay (sampleRate, blockSize);
        sampler.source = &source;
        sampler.active = true;
        sampler.player.tryLoadSource();
    }

    // One block with the key going down at its first sample: the note-ons it sent.
    std::vector<player_test::Event> keyDown (int key)
    {
        properties.buffer.setSize (1, blockSize, false, false, true);
        properties.inputMidi.clear();
        properties.outputMidi.clear();
        properties.inputMidi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);

        sampler.processBlock();

        std::vector<player_test::Event> noteOns;

        for (const auto m : properties.outputMidi)
            if (m.numBytes == 3 && (m.data[0] & 0xf0) == 0x90 && m.data[2] > 0)
                noteOns.push_back ({ m.samplePosition, m.data[0], m.data[1], m.data[2] });

        properties.inputMidi.clear();
        properties.outputMidi.clear();
        return noteOns;
    }

    lm::MidiSamplerSource& source;
    lm::ProcessorProperties properties;
    lm::MidiSampler sampler { properties, [this] { return &source; } };
};

//==============================================================================
// A pad whose reads of its file, one step of every refresh of its slice
// geometry, run a hook at the armed read: a block landing in the middle of a
// change of the slice settings.
class PadChangedDuringABlock : public lm::SingleMidiSamplerSource
{
public:
    using lm::SingleMidiSamplerSource::SingleMidiSamplerSource;

    lm::IndexedNoteSequence* getEditMidi() override
    {
        if (readsBeforeHook > 0 && --readsBeforeHook == 0)
            if (auto hook = std::exchange (atArmedRead, nullptr))
                hook();

        return lm::SingleMidiSamplerSource::getEditMidi();
    }

    int readsBeforeHook = 0;
    std::function<void()> atArmedRead;
};

// 32 beats marked every eighth of a beat: marker i starts at beat i / 8, on
// channel 1 + i / 128, note i % 128, so a note-on names the beat it plays.
juce::MidiFile markerFile()
{
    std::vector<pad_test::NoteOnFile> notes;

    for (int i = 0; i < 256; ++i)
        notes.push_back ({ i % 128, i / 8.0, i / 8.0 + 1.0 / 16.0, 1 + i / 128 });

    return pad_test::fileOf (32.0, notes);
}

double beatOf (const player_test::Event& e)
{
    return ((e.channel() - 1) * 128 + e.note) / 8.0;
}

struct SliceSettings
{
    float size;
    float shift;
    float bank;
};

struct GeometryChangeCase
{
    const char* name;
    SliceSettings before;
    SliceSettings after;
    double startBefore;    // where key 2's slice starts with each
    double startAfter;

    friend void PrintTo (const GeometryChangeCase& c, std::ostream* os) { *os << c.name; }
};

class SliceGeometryChange : public ::testing::TestWithParam<GeometryChangeCase>
{
protected:
    // A pad in pad mode holding the marker file with the settings, and its player.
    struct PlayedPad
    {
        explicit PlayedPad (const SliceSettings& settings)
        {
            pad_test::bindState (pad, pad_test::stateOf (markerFile(), "markers.mid"));
            set (settings);
            pad.wholeFileMode = true;
            player = std::make_unique<Player> (pad, false);
        }

        void set (const SliceSettings& settings)
        {
            // The shift and bank limits follow the size at the refresh.
            pad.singleSliceSize->setValue (settings.size);
            pad.updateSlicer();
            pad.singleSliceShift->setValue (settings.shift);
            pad.singleSliceBank->setValue (settings.bank);
            pad.updateSlicer();
        }

        lm::MidiMapping mapping;
        PadChangedDuringABlock pad { mapping };
        std::unique_ptr<Player> player;
    };

    static double firstBeatPlayed (const std::vector<player_test::Event>& noteOns)
    {
        EXPECT_FALSE (noteOns.empty());
        return noteOns.empty() ? -1.0 : beatOf (noteOns.front());
    }
};

// A change of two slice settings at once is several steps of the pad's
// refresh, each writing one value. A note-on read the size, shift, bank and
// file length as separate values; landing between two steps, it played a
// slice of the new size at the old shift or bank, a slice that neither the
// settings before nor those after choose.
TEST_P (SliceGeometryChange, aNoteOnDuringTheChangePlaysTheSliceOfTheSettingsBeforeOrAfterNeverOfAMix)
{
    const auto& c = GetParam();
    auto readsTried = 0;

    for (auto read = 1;; ++read)
    {
        SCOPED_TRACE ("the block lands at read " + std::to_string (read) + " of the file in the change");
        PlayedPad played (c.before);
        ASSERT_EQ (firstBeatPlayed (played.player->keyDown (2)), c.startBefore);

        played.pad.singleSliceSize->setValue (c.after.size);
        played.pad.singleSliceShift->setValue (c.after.shift);
        played.pad.singleSliceBank->setValue (c.after.bank);

        auto landed = -1.0;
        played.pad.readsBeforeHook = read;
        played.pad.atArmedRead = [&] { landed = firstBeatPlayed (played.player->keyDown (2)); };
        played.pad.updateSlicer();

        if (played.pad.atArmedRead != nullptr)
            break;

        ++readsTried;
        EXPECT_TRUE (landed == c.startBefore || landed == c.startAfter)
            << "key 2 played from beat " << landed << ", not " << c.startBefore << " nor " << c.startAfter;

        EXPECT_EQ (firstBeatPlayed (played.player->keyDown (2)), c.startAfter);
    }

    EXPECT_GE (readsTried, 3);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, SliceGeometryChange,
    ::testing::Values (
        // Size 8 at the old shift 3 would start at beat 11.
        GeometryChangeCase { "sizeAndShift", { 4.0f, 3.0f, 0.0f }, { 8.0f, 0.0f, 0.0f }, 7.0, 8.0 },
        // Size 0.25 in the old bank 2, which wraps to bank 0, would start at beat 0.25.
        GeometryChangeCase { "sizeAndBank", { 0.125f, 0.0f, 2.0f }, { 0.25f, 0.0f, 1.0f }, 31.875, 31.75 }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// The folder models add every mounted volume; tests must not see the machine's.
struct NoVolumes
{
    NoVolumes()  { lm::ProductFolders::setVolumeParents ({}); }
    ~NoVolumes() { lm::ProductFolders::useDefaultVolumeParents(); }
};

// The combined source, with a hook right after a note is stored: what the
// message thread may write there at that moment (the pad grid previews a
// pad through the combined source's live note).
class CombinedSourceWrittenOver : public lm::MultiMidiSamplerSource
{
public:
    CombinedSourceWrittenOver() : lm::MultiMidiSamplerSource ("Morvix2") {}

    void setLastInputMidiMessage (juce::MidiMessage message) override
    {
        lm::MultiMidiSamplerSource::setLastInputMidiMessage (message);

        if (auto hook = std::exchange (afterStoringNote, nullptr))
            hook();
    }

    std::function<void()> afterStoringNote;
};

struct CombinedNoteOnCase
{
    const char* name;
    bool combinedMode;
    int key;

    friend void PrintTo (const CombinedNoteOnCase& c, std::ostream* os) { *os << c.name; }
};

class CombinedSourceNoteOn : public ::testing::TestWithParam<CombinedNoteOnCase>
{
};

// Pads 0, 1 and 2 each hold one note, 40, 50 and 60, at the start of their
// current slice; by the default mapping key k plays pad k's group. The live
// note is key 0 and is written back right after the block stores the key's
// note-on: the note-on still plays its own key's group, which it takes from
// its own note, not back from the live note.
TEST_P (CombinedSourceNoteOn, playsItsOwnKeysGroupThoughTheLiveNoteIsWrittenOverRightAfterItsStore)
{
    const auto& c = GetParam();
    NoVolumes noVolumes;
    CombinedSourceWrittenOver combined;
    combined.toConstruct();

    for (int index = 0; index < 3; ++index)
    {
        auto& pad = *combined.padBank.getPad (index);
        const auto file = pad_test::fileOf (4.0, { { 40 + 10 * index, 0.0, 0.5 } });
        pad_test::bindState (pad, pad_test::stateOf (file, "pad" + juce::String (index) + ".mid"));
        pad.singleSliceSize->setValue (4.0f);
        pad.updateSlicer();
        pad_test::selectNote (pad, 1);
        pad.needsSliceUpdate = true;
    }

    combined.isCombinedMode = c.combinedMode;
    combined.stateIndex = c.combinedMode ? -1 : 0;
    combined.getProcessableMidi();
    combined.publishPlaybackLookup();

    Player player (combined, c.combinedMode);
    combined.setLastInputMidiMessage (pad_test::noteOn (0));
    combined.afterStoringNote = [&] { combined.setLastInputMidiMessage (pad_test::noteOn (0)); };

    combined.beginPlaybackBlock();
    const auto noteOns = player.keyDown (c.key);
    combined.endPlaybackBlock();

    ASSERT_EQ (noteOns.size(), 1u);
    EXPECT_EQ (noteOns[0].sample, 0);
    EXPECT_EQ (noteOns[0].note, 40 + 10 * c.key);
    EXPECT_TRUE (combined.afterStoringNote == nullptr) << "the block stored no note";
}

INSTANTIATE_TEST_SUITE_P (
    Cases, CombinedSourceNoteOn,
    ::testing::Values (CombinedNoteOnCase { "combinedMode", true, 1 },
                       CombinedNoteOnCase { "padModeWithAPreview", false, 2 }),
    [] (const auto& info) { return std::string (info.param.name); });

} // namespace

} // namespace slice_player_over_real_sources_tests

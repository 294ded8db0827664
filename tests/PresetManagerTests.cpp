// The binary XML layout of host chunks and preset files, and the two preset
// managers (".mvx" whole state, ".map" bindings) saving into and loading from
// a folder of the test.
#include "PadSourceTestSupport.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace preset_manager_tests
{

using namespace pad_test;

namespace
{

using Bytes = std::vector<juce::uint8>;

// Copies the block's bytes into a vector, so the tests can compare them and edit them in place.
Bytes bytesOf (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const juce::uint8*> (block.getData());
    return Bytes (data, data + block.getSize());
}

// Writes the value low byte first into the four bytes starting at offset. For example, 1000000
// (0x000F4240) becomes 40 42 0F 00. It uses operator[], so offset + 4 must not exceed the vector's
// size.
void putLittleEndian (Bytes& bytes, size_t offset, juce::uint32 value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[offset + i] = (juce::uint8) (value >> (8 * i));
}

// The result is a block sized exactly to the bytes, so nothing lies after the last byte.
juce::MemoryBlock blockOf (const Bytes& bytes)
{
    return juce::MemoryBlock (bytes.data(), bytes.size());
}

// Magic, the given length field, the text and a closing zero.
Bytes layoutWithText (const juce::String& text, juce::uint32 lengthField)
{
    // Eight zeroed bytes: the magic goes in bytes 0 to 3 and the length field in bytes 4 to 7.
    Bytes bytes (8);
    putLittleEndian (bytes, 0, 0x21324356);
    putLittleEndian (bytes, 4, lengthField);
    const auto* utf8 = text.toRawUTF8();
    // getNumBytesAsUTF8 counts bytes, not characters, and leaves out the terminating zero, which
    // is pushed on its own below.
    bytes.insert (bytes.end(), utf8, utf8 + text.getNumBytesAsUTF8());
    bytes.push_back (0);
    return bytes;
}

// Gives a correct length field: the text's UTF-8 byte count, without the closing zero.
Bytes layoutWithText (const juce::String& text)
{
    return layoutWithText (text, (juce::uint32) text.getNumBytesAsUTF8());
}

// Built as a std::string: appending to a juce::String measures it every time.
juce::String repeated (const char* piece, int times)
{
    std::string result;
    // Reserving the whole size once means the loop never reallocates. For example, "<a>" a million
    // times reserves 3000000 bytes.
    result.reserve ((size_t) times * std::strlen (piece));

    for (int i = 0; i < times; ++i)
        result += piece;

    return juce::String (result);
}

// Only the layout functions are used, and they touch neither engine nor source.
struct Layout
{
    lm::MorvixMappingPresetManager manager { "mapping", ".map", juce::File(), "Untitled", nullptr, nullptr };

    // The child's attribute holds &, < and >, so a round trip through the binary form must escape
    // them and restore them.
    static juce::XmlElement sample()
    {
        juce::XmlElement root ("a");
        root.setAttribute ("b", 1);
        root.createNewChildElement ("c")->setAttribute ("d", "x & <y>");
        return root;
    }

    // The bytes that copyXmlToBinary produces for xml, as a vector that the cases can edit.
    Bytes written (const juce::XmlElement& xml) const
    {
        juce::MemoryBlock block;
        manager.copyXmlToBinary (xml, block);
        return bytesOf (block);
    }
};

} // namespace

//==============================================================================
TEST (BinaryXmlLayout, a_tiny_element_is_magic_length_single_line_text_and_a_zero)
{
    // The layout expected is: the magic, a 32-bit little-endian text length, the text on one line,
    // and one zero byte.
    Layout layout;
    juce::XmlElement a ("a");
    a.setAttribute ("b", 1);

    // What the block held before is replaced, not appended to.
    juce::MemoryBlock block (1000, true);
    layout.manager.copyXmlToBinary (a, block);

    const juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <a b=\"1\"/>");
    // The magic appears low byte first. The text is under 256 bytes, so the length fits in the
    // first length byte and the other three are 0.
    Bytes expected { 0x56, 0x43, 0x32, 0x21, (juce::uint8) text.length(), 0, 0, 0 };
    expected.insert (expected.end(), text.toRawUTF8(), text.toRawUTF8() + text.length());
    expected.push_back (0);

    EXPECT_EQ (bytesOf (block), expected);
    // 8 header bytes plus the text plus 1 zero byte: the size minus 9 is the text length, so
    // nothing of the 1000-byte block survives.
    EXPECT_EQ ((size_t) text.length(), block.getSize() - 9);
}

// One reader case: a name that PrintTo shows in the test output, a function that derives the
// case's bytes from a valid layout, and whether the result must equal the sample.
struct ReaderCase
{
    const char* name;
    std::function<Bytes (const Bytes& valid)> bytes;
    bool parses;

    friend void PrintTo (const ReaderCase& c, std::ostream* os) { *os << c.name; }
};

class BinaryXmlReader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P (BinaryXmlReader, yields_the_written_tree_or_nothing)
{
    const auto& c = GetParam();
    Layout layout;
    const auto sample = Layout::sample();

    // An exact-size heap copy, so that a read past the end shows under ASan.
    const auto block = blockOf (c.bytes (layout.written (sample)));
    // The reader returns an owning pointer, or null when it refuses the bytes.
    const auto parsed = layout.manager.getXmlFromBinary (block.getData(), block.getSize());

    if (c.parses)
    {
        ASSERT_NE (parsed, nullptr);
        // The false argument makes attribute order count as well, so the tree must come back
        // exactly as written.
        EXPECT_TRUE (parsed->isEquivalentTo (&sample, false)) << parsed->toString();
    }
    else
    {
        EXPECT_EQ (parsed, nullptr);
    }
}

// A length field past the data's end is accepted as long as the text ends at a zero byte, or at
// the data's end. A length shorter than the text, a length of 0, (juce::uint32) -5 (0xFFFFFFFB),
// any other magic, fewer than 9 bytes, an empty text, text that does not parse, an entity
// expansion and a million-deep nesting must all give nothing.
INSTANTIATE_TEST_SUITE_P (
    Table, BinaryXmlReader,
    ::testing::Values (
        ReaderCase { "round_trip", [] (const Bytes& b) { return b; }, true },
        ReaderCase { "length_beyond_the_data_without_the_closing_zero",
                     [] (Bytes b) { b.pop_back(); putLittleEndian (b, 4, 1000000); return b; }, true },
        ReaderCase { "the_text_ends_at_its_first_zero_byte",
                     [] (Bytes b) { putLittleEndian (b, 4, 1000000); for (auto c : { '<', 'x', ' ' }) b.push_back ((juce::uint8) c); return b; }, true },
        ReaderCase { "length_shorter_than_the_text", [] (Bytes b) { putLittleEndian (b, 4, 20); return b; }, false },
        ReaderCase { "length_0", [] (Bytes b) { putLittleEndian (b, 4, 0); return b; }, false },
        ReaderCase { "negative_length", [] (Bytes b) { putLittleEndian (b, 4, (juce::uint32) -5); return b; }, false },
        ReaderCase { "other_magic", [] (Bytes b) { b[3] = 0x22; return b; }, false },
        ReaderCase { "magic_in_big_endian_order", [] (Bytes b) { putLittleEndian (b, 0, 0x56433221); return b; }, false },
        ReaderCase { "no_bytes", [] (const Bytes&) { return Bytes(); }, false },
        ReaderCase { "fewer_than_9_bytes", [] (Bytes b) { b.resize (5); return b; }, false },
        ReaderCase { "8_bytes", [] (Bytes b) { b.resize (8); putLittleEndian (b, 4, 1); return b; }, false },
        ReaderCase { "first_text_byte_0", [] (Bytes b) { b[8] = 0; return b; }, false },
        ReaderCase { "text_that_does_not_parse", [] (const Bytes&) { return layoutWithText ("<a b=\"1/><c/></a>"); }, false },
        ReaderCase { "text_that_is_no_xml", [] (const Bytes&) { return layoutWithText ("hello"); }, false },
        ReaderCase { "doctype_with_nested_entities",
                     [] (const Bytes&)
                     {
                         // Entity l0 is "lol", and each of levels 1 to 6 is ten references to the
                         // level below. So l6 would expand to 10^6 copies of l0, 3000000
                         // characters, and the reader must give nothing instead.
                         juce::String dtd ("<!ENTITY l0 \"lol\">");

                         // For level 3, for example, the piece is "&l2;", repeated 10 times.
                         for (int level = 1; level <= 6; ++level)
                             dtd << "<!ENTITY l" << level << " \"" << repeated (("&l" + juce::String (level - 1) + ";").toRawUTF8(), 10) << "\">";

                         return layoutWithText ("<?xml version=\"1.0\"?><!DOCTYPE a [" + dtd + "]><a>&l6;</a>");
                     }, false },
        ReaderCase { "nesting_a_million_deep",
                     [] (const Bytes&) { return layoutWithText (repeated ("<a>", 1000000) + repeated ("</a>", 1000000)); }, false }));

// A null pointer must give nothing even when the size claims 100 bytes.
TEST (BinaryXmlReader, a_null_pointer_yields_nothing_whatever_the_size)
{
    Layout layout;
    EXPECT_EQ (layout.manager.getXmlFromBinary (nullptr, 100), nullptr);
}

//==============================================================================
namespace
{

using testing_support::contentOf;
using testing_support::namesIn;

// Counts change callbacks. Each test dispatches pending messages before adding it, so that earlier
// changes are not counted.
struct ChangeCounter : public juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// A processor as a host creates it, its preset folders in a folder of the test.
class Presets : public ::testing::Test
{
protected:
    // Each test gets a fresh folder named after it. The Presets and Mapping folders are only named
    // here, and the tests expect them to appear only when a save writes into them.
    void SetUp() override
    {
        lm::ProductFolders::setVolumeParents ({});
        folder = testing_support::freshFolder ("presets-" + currentTestName());
        presetFolder = folder.getChildFile ("Presets");
        mappingFolder = folder.getChildFile ("Mapping");
        processor = makeProcessor();
    }

    // The processors go before the volume parents are restored, the reverse of SetUp.
    void TearDown() override
    {
        processor.reset();
        other.reset();
        lm::ProductFolders::useDefaultVolumeParents();
    }

    std::unique_ptr<lm::MorvixMixerProcessor> makeProcessor()
    {
        return preparedProcessor (presetFolder, mappingFolder);
    }

    static lm::MultiMidiSamplerSource& combined (lm::MorvixMixerProcessor& p) { return *p.midiProcessor->combinedSource; }
    lm::MorvixPresetManager& presets() { return *processor->presetManager; }
    lm::MorvixMappingPresetManager& bindings() { return *processor->presetManager->mappingPresetManager; }

    // Pad `index` plays a small file and has a slice size of its own.
    void configurePad (lm::MorvixMixerProcessor& p, int index, float size)
    {
        const auto file = writeMidi (folder.getChildFile ("pad" + juce::String (index) + ".mid"),
                                     fileOf (8.0, { { 60 + index, 0.0, 0.5 }, { 62, 4.0, 4.5 } }));
        combined (p).padBank.applyMidiPath (index, file.getFullPathName(), nullptr);
        auto* pad = combined (p).padBank.getPad (index);
        pad->singleSliceSize->setValue (size);
        pad->updateSlicer();
    }

    // Three slots instead of the default 120: triggers 70 to 72, shifts 0, 3 and 6, the middle one
    // MIXED and the last one disabled. Any reset or reload to the default mapping therefore shows
    // in the slots.
    static void customMapping (lm::MidiMapping& mapping)
    {
        mapping.slots.clearQuick();

        for (int i = 0; i < 3; ++i)
        {
            lm::MappingSlot slot;
            slot.type = i == 1 ? lm::MappingSlot::MIXED : lm::MappingSlot::SINGLE;
            slot.midiTrigger = 70 + i;
            slot.indexShift = i * 3;
            slot.enabled = i != 2;
            mapping.slots.add (slot);
        }
    }

    // What a preset bar does with a chosen file.
    static void load (lm::MPresetManager& manager, lm::MidiProcessor& engine, const juce::File& file)
    {
        // The file is read whole and parsed. An ASSERT here returns only from this helper, and the
        // OutOfPlay guard stays alive across fromXmlElement.
        const auto bytes = contentOf (file);
        auto root = manager.getXmlFromBinary (bytes.getData(), bytes.getSize());
        ASSERT_NE (root, nullptr) << file.getFullPathName();

        const lm::MidiProcessor::OutOfPlay outOfPlay (engine);
        manager.fromXmlElement (root.get());
    }

    void writeFile (const juce::String& name, const juce::String& content)
    {
        presetFolder.createDirectory();
        ASSERT_TRUE (presetFolder.getChildFile (name).replaceWithText (content));
    }

    juce::File folder, presetFolder, mappingFolder;
    // other is a second processor, for loading a preset into another instance. TearDown resets
    // both processors.
    std::unique_ptr<lm::MorvixMixerProcessor> processor, other;
};

} // namespace

//==============================================================================
TEST_F (Presets, a_saved_preset_loads_back_into_another_instance_and_the_folder_holds_only_it)
{
    // Pad 2's file and slice size, and a custom mapping, must all survive the trip through the
    // saved file into a fresh processor.
    configurePad (*processor, 2, 8.0f);
    customMapping (combined (*processor).mapping);

    ASSERT_TRUE (presets().saveAsPreset ("Groove"));
    EXPECT_EQ (presets().presetName, "Groove");
    EXPECT_EQ (presets().getPresetNameInState(), "Groove");
    EXPECT_TRUE (presets().saved);

    // Exactly the state, and no temporary file left beside it.
    EXPECT_EQ (namesIn (presetFolder), juce::StringArray ("Groove.mvx"));
    juce::MemoryBlock state;
    presets().getStateInformation (state);
    EXPECT_TRUE (contentOf (presetFolder.getChildFile ("Groove.mvx")) == state);

    other = makeProcessor();
    // other is first reset with createNewPreset, so every value checked below must come from the
    // loaded file.
    other->presetManager->createNewPreset();
    load (*other->presetManager, *other->midiProcessor, presetFolder.getChildFile ("Groove.mvx"));

    auto* pad = combined (*other).padBank.getPad (2);
    EXPECT_EQ (pad->singleSliceSize->getValue(), 8.0f);
    EXPECT_EQ (pad->getMidiFilePath(), folder.getChildFile ("pad2.mid").getFullPathName());
    EXPECT_FALSE (pad->isEmpty());
    EXPECT_EQ (combined (*other).mapping.slots, combined (*processor).mapping.slots);
}

TEST_F (Presets, saving_under_an_existing_name_replaces_the_file_instead_of_appending)
{
    // The old file is 200000 bytes. If the save wrote over it without truncating, its tail would
    // remain and the comparison below would fail.
    writeFile ("Groove.mvx", repeated ("x", 200000));

    ASSERT_TRUE (presets().saveAsPreset ("Groove"));

    juce::MemoryBlock state;
    presets().getStateInformation (state);
    const auto written = contentOf (presetFolder.getChildFile ("Groove.mvx"));
    EXPECT_TRUE (written == state) << written.getSize() << " bytes written, the state has " << state.getSize();
    EXPECT_EQ (namesIn (presetFolder), juce::StringArray ("Groove.mvx"));
}

// One unnamed-save case: the current preset name, the name passed to saveAsPreset, the files
// already present and the name the save must end up with.
struct UnnamedSaveCase
{
    const char* name;
    juce::String presetName;
    juce::String requested;
    std::vector<juce::String> existing;
    juce::String expected;

    friend void PrintTo (const UnnamedSaveCase& c, std::ostream* os) { *os << c.name; }
};

class PresetsUnnamedSave : public Presets, public ::testing::WithParamInterface<UnnamedSaveCase> {};

// Each existing file holds "old <name>", so any overwrite shows. The folder must gain exactly one
// file.
TEST_P (PresetsUnnamedSave, a_save_without_a_usable_name_takes_the_next_free_name_and_replaces_nothing)
{
    const auto& c = GetParam();

    for (const auto& name : c.existing)
        writeFile (name + ".mvx", "old " + name);

    presets().presetName = c.presetName;

    ASSERT_TRUE (presets().saveAsPreset (c.requested));
    EXPECT_EQ (presets().presetName, c.expected);
    EXPECT_TRUE (presetFolder.getChildFile (c.expected + ".mvx").existsAsFile());

    for (const auto& name : c.existing)
        EXPECT_EQ (presetFolder.getChildFile (name + ".mvx").loadFileAsString(), "old " + name) << name;

    EXPECT_EQ (namesIn (presetFolder).size(), (int) c.existing.size() + 1);
}

// An empty request, or one with only illegal characters (":*?"), falls back to the current name,
// numbered to be free. The full stop in "Mix.2" stays part of the name, giving "Mix.2(2)".
INSTANTIATE_TEST_SUITE_P (
    Table, PresetsUnnamedSave,
    ::testing::Values (
        UnnamedSaveCase { "empty_name_while_untitled_exists", "Untitled", "", { "Untitled" }, "Untitled(2)" },
        UnnamedSaveCase { "name_with_nothing_legal_in_it", "Untitled", ":*?", { "Untitled", "Untitled(2)" }, "Untitled(3)" },
        UnnamedSaveCase { "current_name_with_a_full_stop", "Mix.2", "", { "Mix.2", "Untitled" }, "Mix.2(2)" }));

// One failed-save case: obstruct prepares the preset folder, and survivor, relative to the test
// folder, must still read "kept" afterwards.
struct FailedSaveCase
{
    const char* name;
    std::function<void (const juce::File& presetFolder)> obstruct;
    juce::String survivor;   // a path under the preset folder's parent that must still be there
    bool writeCutShort = false;  // files may grow to a few bytes only, as on a full disk

    friend void PrintTo (const FailedSaveCase& c, std::ostream* os) { *os << c.name; }
};

class PresetsFailedSave : public Presets, public ::testing::WithParamInterface<FailedSaveCase> {};

// The name, the name in the state and the saved flag are set to known values. The test folder's
// listing is taken before the save attempt, and all of these must be unchanged afterwards.
TEST_P (PresetsFailedSave, a_failed_save_returns_false_and_changes_neither_the_name_nor_the_old_content)
{
    const auto& c = GetParam();
    c.obstruct (presetFolder);

    presets().presetName = "Before";
    presets().setPresetNameInState();
    presets().saved = false;
    const auto before = namesIn (folder);

    if (c.writeCutShort)
    {
        // The full disk lasts only for this block, and isInEffect is checked so that the case
        // cannot pass without it.
        const testing_support::ScopedFullDisk fullDisk;
        ASSERT_TRUE (fullDisk.isInEffect());
        EXPECT_FALSE (presets().saveAsPreset ("Groove"));
    }
    else
    {
        EXPECT_FALSE (presets().saveAsPreset ("Groove"));
    }

    EXPECT_EQ (presets().presetName, "Before");
    EXPECT_EQ (presets().getPresetNameInState(), "Before");
    EXPECT_FALSE (presets().saved);
    EXPECT_EQ (folder.getChildFile (c.survivor).loadFileAsString(), "kept");
    EXPECT_EQ (namesIn (folder), before);

    // When Presets is a file, this listing is skipped. Otherwise the folder must still hold only
    // Groove.mvx, either the folder or the kept file, and nothing the save left behind.
    if (presetFolder.isDirectory())
    {
        EXPECT_EQ (namesIn (presetFolder), juce::StringArray ("Groove.mvx"));
    }
}

// A folder in the file's place, a file in the preset folder's place, and a write cut short over an
// existing preset.
INSTANTIATE_TEST_SUITE_P (
    Table, PresetsFailedSave,
    ::testing::Values (
        FailedSaveCase { "target_is_a_folder",
                         [] (const juce::File& presets)
                         {
                             presets.getChildFile ("Groove.mvx").createDirectory();
                             presets.getChildFile ("Groove.mvx/inside.txt").replaceWithText ("kept");
                         },
                         "Presets/Groove.mvx/inside.txt" },
        FailedSaveCase { "preset_folder_is_a_file",
                         [] (const juce::File& presets) { presets.replaceWithText ("kept"); },
                         "Presets" },
        FailedSaveCase { "write_cut_short_over_an_existing_preset",
                         [] (const juce::File& presets)
                         {
                             presets.createDirectory();
                             presets.getChildFile ("Groove.mvx").replaceWithText ("kept");
                         },
                         "Presets/Groove.mvx",
                         true }));

// A binding preset of a few slots is smaller than the file stream's buffer,
// where a write cut short is not reported by the stream itself.
TEST_F (Presets, a_small_binding_preset_saved_on_a_full_disk_fails_and_keeps_the_old_file)
{
    // Cutting the mapping to 3 slots keeps the file small.
    auto& mapping = combined (*processor).mapping;
    mapping.slots.removeRange (3, mapping.slots.size());
    ASSERT_TRUE (bindings().saveAsPreset ("Short"));

    const auto file = mappingFolder.getChildFile ("Short.map");
    juce::MemoryBlock before;
    ASSERT_TRUE (file.loadFileAsData (before));
    // If the file reached 8192 bytes, the case would no longer be the one the comment above
    // describes.
    ASSERT_LT (before.getSize(), (size_t) 8192);

    // The next save would write different bytes, so a cut or replaced file cannot equal the old
    // one.
    mapping.slots.getReference (0).midiTrigger = 99;

    {
        const testing_support::ScopedFullDisk fullDisk;
        ASSERT_TRUE (fullDisk.isInEffect());
        EXPECT_FALSE (bindings().saveAsPreset ("Short"));
    }

    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_EQ (after, before) << "the old binding preset was replaced by a cut one";
    EXPECT_EQ (namesIn (mappingFolder), juce::StringArray ("Short.map"));
}

// A preset kept in a folder of its own (a shared library) and linked into
// the preset folder stays linked: a save under its name writes the file the
// link leads to, and the preset loads back through the link.
TEST_F (Presets, a_linked_preset_stays_a_link_and_the_file_it_leads_to_gets_the_saved_state)
{
    // The library file starts as 20000 'x' bytes, so a save that truncates and rewrites it is seen
    // in full.
    const auto library = folder.getChildFile ("Library");
    library.createDirectory();
    const auto linked = library.getChildFile ("Groove.mvx");
    ASSERT_TRUE (linked.replaceWithText (repeated ("x", 20000)));

    const auto preset = presetFolder.getChildFile ("Groove.mvx");
    presetFolder.createDirectory();
    // The relative target resolves from the Presets folder to the library file. ::symlink returns
    // 0 on success.
    ASSERT_EQ (::symlink ("../Library/Groove.mvx", preset.getFullPathName().toRawUTF8()), 0);

    configurePad (*processor, 2, 8.0f);
    ASSERT_TRUE (presets().saveAsPreset ("Groove"));

    // The save must write through the link rather than replace it, leaving the state's bytes in
    // the target and no second file in either folder.
    EXPECT_TRUE (preset.isSymbolicLink());
    EXPECT_EQ (preset.getLinkedTarget(), linked);
    juce::MemoryBlock state;
    presets().getStateInformation (state);
    EXPECT_TRUE (contentOf (linked) == state);
    EXPECT_EQ (namesIn (presetFolder), juce::StringArray ("Groove.mvx"));
    EXPECT_EQ (namesIn (library), juce::StringArray ("Groove.mvx")) << "a temporary file was left";

    other = makeProcessor();

    {
        const lm::MidiProcessor::OutOfPlay outOfPlay (*other->midiProcessor);
        // Loading goes through the link into a fresh processor.
        ASSERT_EQ (other->presetManager->loadPresetFile (preset), lm::MPresetManager::LoadResult::loaded);
    }

    EXPECT_EQ (combined (*other).padBank.getPad (2)->singleSliceSize->getValue(), 8.0f);
}

// One existence-check case: the name asked about, and whether getIsPreset must report it as
// existing.
struct IsPresetCase
{
    const char* name;
    juce::String asked;
    bool exists;

    friend void PrintTo (const IsPresetCase& c, std::ostream* os) { *os << c.name; }
};

class PresetsIsPreset : public Presets, public ::testing::WithParamInterface<IsPresetCase> {};

// The check before a save must name the file that the save writes, and no
// other: "a*" asked while only "ab" exists would otherwise wrongly warn.
TEST_P (PresetsIsPreset, the_existence_check_names_the_file_a_save_of_that_name_writes)
{
    // "a:b" is saved as ab.mvx, so the check must turn "a:b" into the same file. "*" and "?" are
    // not wildcards, "ab.mvx" gets the extension a second time, and a prefix or an empty name
    // matches nothing.
    ASSERT_TRUE (presets().saveAsPreset ("a:b"));
    ASSERT_EQ (namesIn (presetFolder), juce::StringArray ("ab.mvx"));

    const auto& c = GetParam();
    EXPECT_EQ (presets().getIsPreset (c.asked), c.exists);
}

INSTANTIATE_TEST_SUITE_P (
    Table, PresetsIsPreset,
    ::testing::Values (
        IsPresetCase { "plain_name", "ab", true },
        IsPresetCase { "name_with_an_illegal_character", "a:b", true },
        IsPresetCase { "star_is_no_wildcard", "a*", false },
        IsPresetCase { "question_mark_is_no_wildcard", "a?", false },
        IsPresetCase { "lone_star", "*", false },
        IsPresetCase { "empty_name", "", false },
        IsPresetCase { "name_with_the_extension", "ab.mvx", false },
        IsPresetCase { "prefix", "a", false }));

// One next-name case: the current preset name, the files already present and the name
// getNextValidPresetName must propose.
struct NextNameCase
{
    const char* name;
    juce::String presetName;
    std::vector<juce::String> existing;
    juce::String expected;

    friend void PrintTo (const NextNameCase& c, std::ostream* os) { *os << c.name; }
};

class PresetsNextName : public Presets, public ::testing::WithParamInterface<NextNameCase> {};

// Only files are written and the name is set; nothing is saved, so the folder is all the proposal
// can go by.
TEST_P (PresetsNextName, the_proposed_name_is_free_and_numbered_in_brackets)
{
    const auto& c = GetParam();

    for (const auto& name : c.existing)
        writeFile (name + ".mvx", "old");

    presets().presetName = c.presetName;
    EXPECT_EQ (presets().getNextValidPresetName(), c.expected);
}

// A taken name gets "(2)" and then the first free number. A name already ending in "(4)" counts on
// to "(5)" rather than gaining a second bracket. An empty name starts from "Untitled".
INSTANTIATE_TEST_SUITE_P (
    Table, PresetsNextName,
    ::testing::Values (
        NextNameCase { "free_name_as_it_is", "Groove", {}, "Groove" },
        NextNameCase { "taken_name_gets_2", "Untitled", { "Untitled" }, "Untitled(2)" },
        NextNameCase { "first_free_number", "Untitled", { "Untitled", "Untitled(2)" }, "Untitled(3)" },
        NextNameCase { "bracketed_number_counts_on", "Bass(4)", { "Bass(4)" }, "Bass(5)" },
        NextNameCase { "name_with_a_full_stop_is_numbered_too", "Mix.2", { "Mix.2" }, "Mix.2(2)" },
        NextNameCase { "free_name_with_a_full_stop", "Mix.2", {}, "Mix.2" },
        NextNameCase { "no_name_yet_takes_the_default", "", { "Untitled" }, "Untitled(2)" }));

//==============================================================================
TEST_F (Presets, a_new_binding_preset_restores_the_120_default_slots_and_leaves_the_pads_alone)
{
    configurePad (*processor, 1, 8.0f);
    customMapping (combined (*processor).mapping);
    bindings().presetName = "Keys";
    bindings().saved = true;

    ChangeCounter changes;
    // Pending messages are dispatched before the listener is added, so only the changes from
    // createNewPreset are counted.
    processor->midiProcessor->dispatchPendingMessages();
    processor->midiProcessor->addChangeListener (&changes);

    bindings().createNewPreset();

    const auto& mapping = combined (*processor).mapping;
    ASSERT_EQ (mapping.size(), 120);

    // A default slot i is SINGLE, triggers on note i, shifts by 0 and is enabled.
    for (int i = 0; i < 120; ++i)
    {
        const auto* slot = mapping.getSlot (i);
        EXPECT_EQ (slot->type, lm::MappingSlot::SINGLE) << i;
        EXPECT_EQ (slot->midiTrigger, i);
        EXPECT_EQ (slot->indexShift, 0) << i;
        EXPECT_TRUE (slot->enabled) << i;
    }

    EXPECT_EQ (bindings().presetName, "Untitled");
    EXPECT_EQ (combined (*processor).mappingPresetNameInState, "Untitled");
    EXPECT_FALSE (bindings().saved);

    auto* pad = combined (*processor).padBank.getPad (1);
    EXPECT_EQ (pad->singleSliceSize->getValue(), 8.0f);
    EXPECT_EQ (pad->getMidiFilePath(), folder.getChildFile ("pad1.mid").getFullPathName());

    // The change reaches the listener only once pending messages are dispatched here.
    processor->midiProcessor->dispatchPendingMessages();
    EXPECT_GE (changes.count, 1) << "the engine was not reloaded";
    processor->midiProcessor->removeChangeListener (&changes);
}

// The binding file must hold a root "mapping" with one child, the slots, and saving it must not
// create the preset folder. Loading it later must restore the slots and leave pad 1's newer slice
// size alone.
TEST_F (Presets, a_saved_binding_preset_holds_only_the_mapping_and_loading_it_restores_the_mapping)
{
    customMapping (combined (*processor).mapping);
    const auto edited = combined (*processor).mapping.slots;

    ASSERT_TRUE (bindings().saveAsPreset ("Keys"));
    EXPECT_EQ (namesIn (mappingFolder), juce::StringArray ("Keys.map"));
    EXPECT_FALSE (presetFolder.exists());

    const auto bytes = contentOf (mappingFolder.getChildFile ("Keys.map"));
    const auto root = bindings().getXmlFromBinary (bytes.getData(), bytes.getSize());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "mapping");
    EXPECT_EQ (root->getNumChildElements(), 1);
    EXPECT_NE (root->getChildByName (lm::MidiMapping::SLOTS_NAME), nullptr);

    bindings().createNewPreset();
    configurePad (*processor, 1, 8.0f);

    load (bindings(), *processor->midiProcessor, mappingFolder.getChildFile ("Keys.map"));

    EXPECT_EQ (combined (*processor).mapping.slots, edited);
    EXPECT_EQ (combined (*processor).padBank.getPad (1)->singleSliceSize->getValue(), 8.0f);
}

// Both routes for reading a mapping must fall back to the 120 default slots when the stored slots
// are unusable, rather than leaving an empty mapping.
TEST_F (Presets, a_stored_mapping_without_a_usable_slot_gives_the_default_mapping_not_an_empty_one)
{
    // A binding preset, and the mapping inside a plug-in preset, whose "Slots"
    // hold nothing that reads as a slot.
    juce::XmlElement bindingRoot ("mapping");
    auto* slots = bindingRoot.createNewChildElement (lm::MidiMapping::SLOTS_NAME);
    slots->createNewChildElement ("Nonsense");

    customMapping (combined (*processor).mapping);
    bindings().fromXmlElement (&bindingRoot);
    ASSERT_EQ (combined (*processor).mapping.size(), 120);
    EXPECT_EQ (combined (*processor).mapping.getSlot (60)->midiTrigger, 60);

    // A full plug-in root is built from the current state, and then only its stored mapping is
    // emptied.
    juce::XmlElement pluginRoot ("Morvix2");
    combined (*processor).toXmlElement (*pluginRoot.createNewChildElement ("Preset"));
    auto* stored = pluginRoot.getChildByName ("Preset")->getChildByName (lm::MidiMapping::XML_NAME);
    ASSERT_NE (stored, nullptr);
    // Only an empty slots element is left, so nothing in it reads as a slot.
    stored->deleteAllChildElements();
    stored->createNewChildElement (lm::MidiMapping::SLOTS_NAME);

    customMapping (combined (*processor).mapping);
    presets().fromXmlElement (&pluginRoot);
    ASSERT_EQ (combined (*processor).mapping.size(), 120);
    EXPECT_EQ (combined (*processor).mapping.getSlot (119)->midiTrigger, 119);
}

// A null root must change nothing and send no change. A root without a preset element must keep
// the pads and the mapping, yet still reload the engine.
TEST_F (Presets, a_root_without_a_preset_element_leaves_the_pads_alone_but_reloads_the_engine)
{
    configurePad (*processor, 1, 8.0f);
    customMapping (combined (*processor).mapping);
    const auto edited = combined (*processor).mapping.slots;

    ChangeCounter changes;
    processor->midiProcessor->dispatchPendingMessages();
    processor->midiProcessor->addChangeListener (&changes);

    // A binding preset's root handed to the main manager.
    juce::XmlElement mappingRoot ("mapping");
    // The root holds a real default mapping, so the main manager is handed the content of a
    // binding preset.
    lm::MidiMapping defaults;
    defaults.loadDefault();
    defaults.toXml (mappingRoot);

    presets().fromXmlElement (nullptr);
    processor->midiProcessor->dispatchPendingMessages();
    EXPECT_EQ (changes.count, 0) << "a null root reloads nothing";

    presets().fromXmlElement (&mappingRoot);
    processor->midiProcessor->dispatchPendingMessages();
    EXPECT_GE (changes.count, 1) << "the engine was not reloaded";

    auto* pad = combined (*processor).padBank.getPad (1);
    EXPECT_EQ (pad->singleSliceSize->getValue(), 8.0f);
    EXPECT_EQ (pad->getMidiFilePath(), folder.getChildFile ("pad1.mid").getFullPathName());
    EXPECT_EQ (combined (*processor).mapping.slots, edited);

    processor->midiProcessor->removeChangeListener (&changes);
}

//==============================================================================
// Loading a preset file as the preset bars do: the file is read and checked
// first, and only a file that holds a preset of the manager's kind changes
// anything.
namespace
{

using LoadResult = lm::MPresetManager::LoadResult;

// Gives readable names, so EXPECT_STREQ prints the results when they differ. "?" covers any value
// outside the four cases.
const char* nameOf (LoadResult r)
{
    switch (r)
    {
        case LoadResult::loaded:     return "loaded";
        case LoadResult::missing:    return "missing";
        case LoadResult::unreadable: return "unreadable";
        case LoadResult::malformed:  return "malformed";
    }

    return "?";
}

// What a failed load must leave alone of a manager, cheap to take (the
// whole state is compared once around all cases: it costs much under the
// sanitizers).
struct ManagerSnapshot
{
    juce::String presetName, nameInState;
    bool saved;
    juce::File currentFile;
    juce::Array<lm::MappingSlot> slots;

    // Copies the manager's name, its name in the state, its saved flag, its current file and the
    // mapping's slots, all taken at the moment of the call.
    static ManagerSnapshot of (lm::MorvixMixerProcessor& p, lm::MPresetManager& manager)
    {
        return { manager.presetName, manager.getPresetNameInState(), manager.saved, manager.currentFile,
                 p.midiProcessor->combinedSource->mapping.slots };
    }

    void expectSame (const ManagerSnapshot& o, const char* context) const
    {
        EXPECT_EQ (presetName, o.presetName) << context;
        EXPECT_EQ (nameInState, o.nameInState) << context;
        EXPECT_EQ (saved, o.saved) << context;
        EXPECT_EQ (currentFile, o.currentFile) << context;
        EXPECT_EQ (slots, o.slots) << context;
    }
};

// The whole state, as getStateInformation writes it. It is taken only before and after all cases
// because it is costly.
juce::MemoryBlock wholeState (lm::MorvixMixerProcessor& p)
{
    juce::MemoryBlock state;
    p.presetManager->getStateInformation (state);
    return state;
}

// One bad-file case: the name printed as context, the function that makes the file (below) and the
// load result expected.
struct BadFileCase
{
    const char* name;
    // Makes the target from the bytes of a good preset of the manager's
    // kind and of the other kind; false when this machine cannot make it.
    std::function<bool (const juce::File& target, const Bytes& good, const Bytes& otherKind)> make;
    LoadResult expected;
};

// The parent folder is created first, so a case can write into a folder that does not exist yet.
bool writeBytes (const juce::File& target, const Bytes& bytes)
{
    // JUCE's replaceWithData deletes the file for no bytes.
    if (bytes.empty())
        return target.getParentDirectory().createDirectory().wasOk() && target.create().wasOk();

    return target.getParentDirectory().createDirectory().wasOk() && target.replaceWithData (bytes.data(), bytes.size());
}

// The most bytes a preset file of the target's kind is read with.
juce::int64 limitFor (const juce::File& target)
{
    // ".map" files use the binding-preset limit, and every other file uses the preset limit.
    return target.hasFileExtension ("map") ? lm::WholeFileReader::maxBindingPresetBytes : lm::WholeFileReader::maxPresetBytes;
}

// Built once on first call and kept. "no file" makes nothing and must read as missing, and so must
// a folder of that name. Bad layouts, truncations and the other kind's bytes must read as
// malformed. A sparse length past the limit, even 64 GiB, must also read as malformed.
const std::vector<BadFileCase>& badFileCases()
{
    static const std::vector<BadFileCase> cases {
        { "no file", [] (const juce::File&, const Bytes&, const Bytes&) { return true; }, LoadResult::missing },
        { "a folder of that name", [] (const juce::File& t, const Bytes&, const Bytes&) { return t.createDirectory().wasOk(); },
          LoadResult::missing },
        { "an empty file", [] (const juce::File& t, const Bytes&, const Bytes&) { return writeBytes (t, {}); },
          LoadResult::malformed },
        { "only the 8 bytes of magic and length",
          [] (const juce::File& t, const Bytes& good, const Bytes&) { return writeBytes (t, Bytes (good.begin(), good.begin() + 8)); },
          LoadResult::malformed },
        { "cut off half way",
          [] (const juce::File& t, const Bytes& good, const Bytes&) { return writeBytes (t, Bytes (good.begin(), good.begin() + (long) good.size() / 2)); },
          LoadResult::malformed },
        { "another magic",
          [] (const juce::File& t, const Bytes& good, const Bytes&) { auto b = good; b[0] ^= 0x5a; return writeBytes (t, b); },
          LoadResult::malformed },
        { "text that is no XML",
          [] (const juce::File& t, const Bytes&, const Bytes&) { return writeBytes (t, layoutWithText ("not a preset")); },
          LoadResult::malformed },
        { "a preset of the other kind",
          [] (const juce::File& t, const Bytes&, const Bytes& other) { return writeBytes (t, other); },
          LoadResult::malformed },
        // A file that reads longer than it is listed, as one being written
        // meanwhile: the kernel lists this one as empty.
        { "a file that does not read as listed",
          [] (const juce::File& t, const Bytes&, const Bytes&) { return t.getParentDirectory().createDirectory().wasOk()
                                                                          && juce::File ("/proc/self/status").createSymbolicLink (t, true); },
          LoadResult::unreadable },
        // Larger than any preset of its kind, though a good one at its
        // start: refused as damaged without being read.
        { "a good one grown a byte past the limit of its kind",
          [] (const juce::File& t, const Bytes& good, const Bytes&)
          { return writeBytes (t, good) && testing_support::setSparseLength (t, limitFor (t) + 1); },
          LoadResult::malformed },
        { "a good one grown to 64 GiB",
          [] (const juce::File& t, const Bytes& good, const Bytes&)
          { return writeBytes (t, good) && testing_support::setSparseLength (t, (juce::int64) 64 << 30); },
          LoadResult::malformed },
        // Root reads every file whatever its permissions: made only for others.
        { "a file nobody may read",
          [] (const juce::File& t, const Bytes& good, const Bytes&)
          {
              // For root, make returns false and the loop skips the row. Otherwise mode 0 leaves
              // the file readable by nobody.
              return ::geteuid() != 0 && writeBytes (t, good)
                  && ::chmod (t.getFullPathName().toRawUTF8(), 0) == 0;
          },
          LoadResult::unreadable },
    };

    return cases;
}

} // namespace

TEST_F (Presets, a_missing_unreadable_or_malformed_preset_file_changes_nothing_and_says_why)
{
    // Good files of both kinds are saved first, while the state is still default, to supply the
    // bytes the cases damage.
    ASSERT_TRUE (presets().saveAsPreset ("Good"));
    ASSERT_TRUE (bindings().saveAsPreset ("Good"));
    const auto goodPreset = bytesOf (contentOf (presetFolder.getChildFile ("Good.mvx")));
    const auto goodBindings = bytesOf (contentOf (mappingFolder.getChildFile ("Good.map")));

    // The user's own state, away from every default, under a preset name.
    configurePad (*processor, 2, 8.0f);
    customMapping (combined (*processor).mapping);

    // Both managers get a name, a saved flag and a current file away from their defaults, so any
    // change a refused load makes shows in the snapshot.
    for (auto* manager : { static_cast<lm::MPresetManager*> (&presets()), static_cast<lm::MPresetManager*> (&bindings()) })
    {
        manager->presetName = "Mine";
        manager->setPresetNameInState();
        manager->saved = true;
        manager->currentFile = manager->folder.getChildFile ("Mine" + manager->extension);
    }

    const auto stateBefore = wholeState (*processor);

    for (const auto& c : badFileCases())
    {
        for (auto* manager : { static_cast<lm::MPresetManager*> (&presets()), static_cast<lm::MPresetManager*> (&bindings()) })
        {
            const auto isBindings = manager == &bindings();
            const auto target = manager->folder.getChildFile ("Damaged" + manager->extension);
            // Removes anything a previous row left at the target before this row makes its file.
            target.deleteRecursively();

            // The other kind is swapped per manager: the binding manager gets the preset's bytes,
            // and the preset manager gets the binding preset's bytes.
            if (! c.make (target, isBindings ? goodBindings : goodPreset, isBindings ? goodPreset : goodBindings))
                continue;

            const auto context = juce::String (c.name) + (isBindings ? " (binding preset)" : " (preset)");
            const auto before = ManagerSnapshot::of (*processor, *manager);

            const lm::MidiProcessor::OutOfPlay outOfPlay (*processor->midiProcessor);
            const auto result = manager->loadPresetFile (target);

            EXPECT_STREQ (nameOf (result), nameOf (c.expected)) << context;
            ManagerSnapshot::of (*processor, *manager).expectSame (before, context.toRawUTF8());
            EXPECT_EQ (combined (*processor).padBank.getPad (2)->singleSliceSize->getValue(), 8.0f) << context;

            ::chmod (target.getFullPathName().toRawUTF8(), 0644);
            // The permission of mode 0 is reset on the line above, so that the file can be deleted
            // here.
            target.deleteRecursively();
        }
    }

    // One comparison of the whole state covers every row and both managers.
    EXPECT_TRUE (wholeState (*processor) == stateBefore) << "a refused file changed the state";
}

// The bytes after a preset's text are not read as part of it: a good preset
// grown to the limit of its kind (with zeros, a hole that takes no disk) is
// still read and loads, a byte less than the rows above that refuse one.
TEST_F (Presets, a_preset_file_of_the_limit_of_its_kind_still_loads)
{
    // The files are saved with pad 2 at 8 and the custom mapping. They are then grown sparsely to
    // exactly maxFileBytes, and the check below requires that this equals limitFor.
    configurePad (*processor, 2, 8.0f);
    customMapping (combined (*processor).mapping);
    const auto slots = combined (*processor).mapping.slots;
    ASSERT_TRUE (presets().saveAsPreset ("Full"));
    ASSERT_TRUE (bindings().saveAsPreset ("Full"));

    for (auto* manager : { static_cast<lm::MPresetManager*> (&presets()), static_cast<lm::MPresetManager*> (&bindings()) })
    {
        const auto file = manager->folder.getChildFile ("Full" + manager->extension);
        ASSERT_TRUE (testing_support::setSparseLength (file, manager->maxFileBytes));
        ASSERT_EQ (file.getSize(), limitFor (file));
    }

    // A new preset first takes pad 2 away from 8, so that only the load can bring it back.
    presets().createNewPreset();
    ASSERT_NE (combined (*processor).padBank.getPad (2)->singleSliceSize->getValue(), 8.0f);

    const lm::MidiProcessor::OutOfPlay outOfPlay (*processor->midiProcessor);
    EXPECT_EQ (presets().loadPresetFile (presetFolder.getChildFile ("Full.mvx")), LoadResult::loaded);
    EXPECT_EQ (combined (*processor).padBank.getPad (2)->singleSliceSize->getValue(), 8.0f);

    // The mapping is set back to the default, so that only the binding load can restore the custom
    // slots.
    combined (*processor).mapping.loadDefault();
    EXPECT_EQ (bindings().loadPresetFile (mappingFolder.getChildFile ("Full.map")), LoadResult::loaded);
    EXPECT_EQ (combined (*processor).mapping.slots, slots);
}

// A state larger than a preset of its kind is read is never saved: the
// preset could not be loaded again. The old file stays.
TEST_F (Presets, a_state_larger_than_a_preset_is_read_is_not_saved_and_the_old_file_stays)
{
    // With state size N, a limit of N - 1 must refuse saves under both the old name and a new one,
    // leaving the name, the old file and the folder unchanged. A limit of N then saves.
    configurePad (*processor, 2, 8.0f);

    for (auto* manager : { static_cast<lm::MPresetManager*> (&presets()), static_cast<lm::MPresetManager*> (&bindings()) })
    {
        ASSERT_TRUE (manager->saveAsPreset ("Kept"));
        const auto file = manager->folder.getChildFile ("Kept" + manager->extension);
        const auto before = contentOf (file);

        juce::MemoryBlock state;
        manager->getStateInformation (state);
        manager->maxFileBytes = (juce::int64) state.getSize() - 1;
        manager->presetName = "Before";

        EXPECT_FALSE (manager->saveAsPreset ("Kept")) << manager->extension;
        EXPECT_FALSE (manager->saveAsPreset ("Other")) << manager->extension;
        EXPECT_EQ (manager->presetName, "Before");
        EXPECT_TRUE (contentOf (file) == before);
        EXPECT_EQ (namesIn (manager->folder), juce::StringArray ("Kept" + manager->extension));

        // The state of the limit is.
        manager->maxFileBytes = (juce::int64) state.getSize();
        EXPECT_TRUE (manager->saveAsPreset ("Kept")) << manager->extension;
    }
}

TEST_F (Presets, a_good_preset_file_replaces_the_whole_state_and_is_named_after_its_file)
{
    // The preset is saved with pad 2 at 8 and the custom mapping, and then the file is renamed on
    // disk.
    configurePad (*processor, 2, 8.0f);
    customMapping (combined (*processor).mapping);
    const auto saved = combined (*processor).mapping.slots;
    ASSERT_TRUE (presets().saveAsPreset ("Groove"));

    // Renamed on disk: the preset is the file's, whatever name it was saved under.
    ASSERT_TRUE (presetFolder.getChildFile ("Groove.mvx").moveFileTo (presetFolder.getChildFile ("Groove 2.mvx")));

    presets().createNewPreset();
    // Pad 3 is set only after the new preset, so the loaded file, which lacks it, must reset it to
    // an empty path.
    configurePad (*processor, 3, 4.0f);

    ChangeCounter changes;
    processor->midiProcessor->dispatchPendingMessages();
    processor->midiProcessor->addChangeListener (&changes);

    {
        const lm::MidiProcessor::OutOfPlay outOfPlay (*processor->midiProcessor);
        // The preset's name and current file must now come from "Groove 2.mvx", and saved must be
        // true.
        EXPECT_EQ (presets().loadPresetFile (presetFolder.getChildFile ("Groove 2.mvx")), LoadResult::loaded);
    }

    auto& bank = combined (*processor).padBank;
    EXPECT_EQ (bank.getPad (2)->singleSliceSize->getValue(), 8.0f);
    EXPECT_EQ (bank.getPad (3)->getMidiFilePath(), juce::String()) << "what the preset does not hold goes back to its default";
    EXPECT_EQ (combined (*processor).mapping.slots, saved);
    EXPECT_EQ (presets().presetName, "Groove 2");
    EXPECT_EQ (presets().getPresetNameInState(), "Groove 2");
    EXPECT_TRUE (presets().saved);
    EXPECT_EQ (presets().currentFile, presetFolder.getChildFile ("Groove 2.mvx"));

    processor->midiProcessor->dispatchPendingMessages();
    EXPECT_GE (changes.count, 1) << "the engine was not reloaded";
    processor->midiProcessor->removeChangeListener (&changes);
}

TEST_F (Presets, a_good_binding_preset_file_replaces_only_the_mapping)
{
    // The custom mapping is saved as "Keys".
    customMapping (combined (*processor).mapping);
    const auto saved = combined (*processor).mapping.slots;
    ASSERT_TRUE (bindings().saveAsPreset ("Keys"));

    // Back to the default mapping with slot 0's trigger at 99, and pad 1 set to 8. The load must
    // restore the saved slots, keep pad 1, and set the binding name, the name in the state and
    // saved to "Keys" and true.
    combined (*processor).mapping.loadDefault();
    combined (*processor).mapping.slots.getReference (0).midiTrigger = 99;
    configurePad (*processor, 1, 8.0f);

    {
        const lm::MidiProcessor::OutOfPlay outOfPlay (*processor->midiProcessor);
        EXPECT_EQ (bindings().loadPresetFile (mappingFolder.getChildFile ("Keys.map")), LoadResult::loaded);
    }

    EXPECT_EQ (combined (*processor).mapping.slots, saved);
    EXPECT_EQ (combined (*processor).padBank.getPad (1)->singleSliceSize->getValue(), 8.0f);
    EXPECT_EQ (bindings().presetName, "Keys");
    EXPECT_EQ (combined (*processor).mappingPresetNameInState, "Keys");
    EXPECT_TRUE (bindings().saved);
}

} // namespace preset_manager_tests

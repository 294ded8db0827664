/*
 * Tests how lm::MidiMapping writes its slot list to XML, reads it back, and builds its default of
 * 120 pads. The helpers build "Slots" elements by hand, including broken ones, so the tests can
 * check how fromXml handles skipped slots, child-name matching, the 120-slot limit, kind tags and
 * number parsing. throughText sends a written mapping through XML text, the way a saved file would
 * be. Each test builds its own mapping, so no state is shared between tests.
 */
#include <gtest/gtest.h>

#include <lm_midi/lm_midi.h>

#include <array>
#include <climits>

namespace midi_mapping_tests
{

namespace
{

// A slot element with the three children, in the order and spelling given.
juce::XmlElement* addSlot (juce::XmlElement& slots, const juce::String& tag,
                           const juce::String& trigger, const juce::String& shift, const juce::String& enabled,
                           const juce::StringArray& childTags = { "MidiTrigger", "IndexShift", "Enabled" })
{
    // The slot belongs to the `slots` parent and is deleted with it, so the returned pointer is
    // only valid while that parent lives.
    auto* slot = slots.createNewChildElement (tag);
    const juce::String texts[] = { trigger, shift, enabled };

    // The loop always runs three times, so `childTags` needs at least three entries. An empty tag
    // leaves that child out, which gives a slot missing one of its values.
    for (int i = 0; i < 3; ++i)
        if (childTags[i].isNotEmpty())
            slot->createNewChildElement (childTags[i])->addTextElement (texts[i]);

    // The slot is returned so callers can add more children to it, such as a repeated child or a
    // second text node.
    return slot;
}

// A mapping element whose "Slots" holds `count` valid slots triggering on 0, 1, 2, ...
std::unique_ptr<juce::XmlElement> mappingWithSlots (int count)
{
    auto root = std::make_unique<juce::XmlElement> ("mapping");
    auto* slots = root->createNewChildElement ("Slots");

    // A count of 0 leaves "Slots" empty. Reading an empty "Slots" clears the mapping rather than
    // leaving it as it was.
    for (int i = 0; i < count; ++i)
        addSlot (*slots, "Single", juce::String (i), "0", "1");

    return root;
}

lm::MidiMapping defaultMapping()
{
    lm::MidiMapping mapping;
    mapping.loadDefault();
    return mapping;
}

// Writes the mapping, turns it into text and back, as a ".map" file or a state chunk would.
std::unique_ptr<juce::XmlElement> throughText (const lm::MidiMapping& mapping)
{
    juce::XmlElement root ("mapping");
    mapping.toXml (root);
    // parseXML returns nullptr if the text cannot be parsed, so callers must check the result
    // before use.
    return juce::parseXML (root.toString());
}

} // namespace

//==============================================================================
TEST (MidiMapping, default_mapping_binds_pad_i_to_note_i_for_120_pads)
{
    const auto mapping = defaultMapping();

    ASSERT_EQ (mapping.size(), 120);

    for (int i = 0; i < 120; ++i)
        EXPECT_EQ (mapping.slots[i], (lm::MappingSlot { lm::MappingSlot::SINGLE, i, 0, true })) << i;
}

TEST (MidiMapping, load_default_replaces_a_shorter_or_edited_list)
{
    lm::MidiMapping mapping;
    // A slot is already present before loadDefault. The size of 120, not 121, shows the list is
    // replaced, not appended to.
    mapping.slots.add ({ lm::MappingSlot::MIXED, 99, -3, false });
    mapping.loadDefault();

    ASSERT_EQ (mapping.size(), 120);
    EXPECT_EQ (mapping.slots[0], (lm::MappingSlot { lm::MappingSlot::SINGLE, 0, 0, true }));
}

TEST (MidiMapping, default_mapping_is_written_as_120_single_slots)
{
    juce::XmlElement parent (lm::MidiMapping::XML_NAME);
    defaultMapping().toXml (parent);

    // toXml adds exactly one "Slots" child and writes nothing else to the parent.
    ASSERT_EQ (parent.getNumChildElements(), 1);
    const auto* slots = parent.getChildElement (0);
    EXPECT_EQ (slots->getTagName(), "Slots");
    ASSERT_EQ (slots->getNumChildElements(), 120);

    for (int i = 0; i < 120; ++i)
    {
        const auto* slot = slots->getChildElement (i);
        EXPECT_EQ (slot->getTagName(), "Single");
        // Each value is written as a child element holding text, never as an attribute.
        EXPECT_EQ (slot->getNumAttributes(), 0);
        ASSERT_EQ (slot->getNumChildElements(), 3);
        EXPECT_EQ (slot->getChildElement (0)->getTagName(), "MidiTrigger");
        EXPECT_EQ (slot->getChildElement (1)->getTagName(), "IndexShift");
        EXPECT_EQ (slot->getChildElement (2)->getTagName(), "Enabled");
        EXPECT_EQ (slot->getChildElement (0)->getAllSubText(), juce::String (i));
        EXPECT_EQ (slot->getChildElement (1)->getAllSubText(), "0");
        // Enabled is written as the number 1, not as a word such as "true".
        EXPECT_EQ (slot->getChildElement (2)->getAllSubText(), "1");
    }
}

TEST (MidiMapping, written_slots_read_back_unchanged_through_text)
{
    lm::MidiMapping written;
    written.slots.add ({ lm::MappingSlot::SINGLE, 36, 0, true });
    written.slots.add ({ lm::MappingSlot::SCALE, -5, -12, false });
    written.slots.add ({ lm::MappingSlot::MIXED, 300, 7, true });
    // The int limits check that extreme values survive the trip to text and back without being
    // clamped or wrapped.
    written.slots.add ({ lm::MappingSlot::SCALE, INT_MAX, INT_MIN, false });

    const auto root = throughText (written);
    ASSERT_NE (root, nullptr);

    lm::MidiMapping read;
    read.fromXml (root.get());

    EXPECT_EQ (read.slots, written.slots);
}

TEST (MidiMapping, an_unknown_kind_is_written_and_read_back_as_single)
{
    lm::MidiMapping written;
    // Kinds 5 and -1 are not SINGLE, SCALE or MIXED. The first check below shows kind 5 is written
    // with the "Single" tag.
    written.slots.add ({ 5, 40, 2, true });
    written.slots.add ({ -1, 41, 0, true });

    juce::XmlElement root ("mapping");
    written.toXml (root);
    EXPECT_EQ (root.getChildElement (0)->getChildElement (0)->getTagName(), "Single");

    lm::MidiMapping read;
    read.fromXml (&root);

    ASSERT_EQ (read.size(), 2);
    EXPECT_EQ (read.slots[0], (lm::MappingSlot { lm::MappingSlot::SINGLE, 40, 2, true }));
    // The -1 slot also comes back as SINGLE, because its tag was written as "Single".
    EXPECT_EQ (read.slots[1].type, lm::MappingSlot::SINGLE);
}

//==============================================================================
TEST (MidiMapping, no_more_than_120_slots_are_read)
{
    lm::MidiMapping mapping;
    // The 130 slots trigger on 0 to 129. Reading stops after 120 children, so the last slot read
    // triggers on 119.
    mapping.fromXml (mappingWithSlots (130).get());

    ASSERT_EQ (mapping.size(), 120);
    EXPECT_EQ (mapping.slots.getLast().midiTrigger, 119);
}

TEST (MidiMapping, a_skipped_slot_still_counts_toward_the_120_visited)
{
    auto root = mappingWithSlots (120);
    auto* slots = root->getChildElement (0);
    // This slot has no Enabled child. The raw pointer is handed to `slots` by insertChildElement,
    // which then owns it.
    auto* broken = new juce::XmlElement ("Single");
    broken->createNewChildElement ("MidiTrigger")->addTextElement ("77");
    broken->createNewChildElement ("IndexShift")->addTextElement ("0");
    // Putting the broken slot first makes 121 children. The broken one is counted among the first
    // 120 visited, so the last valid child is never reached.
    slots->insertChildElement (broken, 0);

    lm::MidiMapping mapping;
    mapping.fromXml (root.get());

    // The broken slot's place is not filled, later slots move up, and the
    // 121st child (trigger 119) is never visited.
    ASSERT_EQ (mapping.size(), 119);
    EXPECT_EQ (mapping.slots[0].midiTrigger, 0);
    EXPECT_EQ (mapping.slots.getLast().midiTrigger, 118);
}

struct MissingChildCase
{
    const char* name;
    // An empty tag leaves out that child. A misspelt tag keeps the child but under a name the
    // reader does not look for.
    std::array<const char*, 3> childTags;
};

class MidiMappingMissingChild : public ::testing::TestWithParam<MissingChildCase> {};

TEST_P (MidiMappingMissingChild, a_slot_missing_one_of_its_children_is_skipped)
{
    auto root = mappingWithSlots (0);
    auto* slots = root->getChildElement (0);
    // Valid slots are placed on both sides of the broken one, to show that skipping it does not
    // disturb its neighbours.
    addSlot (*slots, "Single", "10", "0", "1");
    const auto& tags = GetParam().childTags;
    addSlot (*slots, "Scale", "20", "1", "1", { tags[0], tags[1], tags[2] });
    addSlot (*slots, "Mixed", "30", "2", "0");

    lm::MidiMapping mapping;
    mapping.fromXml (root.get());

    ASSERT_EQ (mapping.size(), 2);
    EXPECT_EQ (mapping.slots[0].midiTrigger, 10);
    // Enabled "0" reads as false, and the Mixed kind is kept.
    EXPECT_EQ (mapping.slots[1], (lm::MappingSlot { lm::MappingSlot::MIXED, 30, 2, false }));
}

// The name function turns each case's `name` into the test's suffix.
INSTANTIATE_TEST_SUITE_P (
    MidiMapping, MidiMappingMissingChild,
    ::testing::Values (
        MissingChildCase { "no_trigger", { "", "IndexShift", "Enabled" } },
        MissingChildCase { "no_shift", { "MidiTrigger", "", "Enabled" } },
        MissingChildCase { "no_enabled", { "MidiTrigger", "IndexShift", "" } },
        MissingChildCase { "misspelt_trigger", { "MidiTriggers", "IndexShift", "Enabled" } }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
struct KindTagCase
{
    const char* tag;
    int expectedKind;
};

class MidiMappingKindTag : public ::testing::TestWithParam<KindTagCase> {};

// Only the exact spellings Single, Scale and Mixed give their kinds. Any other tag, whatever its
// letter case, is still read as a SINGLE slot rather than skipped.
TEST_P (MidiMappingKindTag, slot_kind_tags_are_compared_with_letter_case)
{
    auto root = mappingWithSlots (0);
    addSlot (*root->getChildElement (0), GetParam().tag, "60", "0", "1");

    lm::MidiMapping mapping;
    mapping.fromXml (root.get());

    ASSERT_EQ (mapping.size(), 1);
    EXPECT_EQ (mapping.slots[0].type, GetParam().expectedKind) << GetParam().tag;
}

INSTANTIATE_TEST_SUITE_P (
    MidiMapping, MidiMappingKindTag,
    ::testing::Values (
        KindTagCase { "Single", lm::MappingSlot::SINGLE },
        KindTagCase { "Scale", lm::MappingSlot::SCALE },
        KindTagCase { "Mixed", lm::MappingSlot::MIXED },
        KindTagCase { "scale", lm::MappingSlot::SINGLE },
        KindTagCase { "SCALE", lm::MappingSlot::SINGLE },
        KindTagCase { "mixed", lm::MappingSlot::SINGLE },
        KindTagCase { "Pad", lm::MappingSlot::SINGLE }));

TEST (MidiMapping, slot_children_are_found_ignoring_letter_case_and_order)
{
    auto root = mappingWithSlots (0);
    // The child tags are in reverse order against the texts. So the trigger text "64" goes under
    // ENABLED and the enabled text "0" goes under midiTRIGGER.
    addSlot (*root->getChildElement (0), "Scale", "64", "-2", "0", { "ENABLED", "indexshift", "midiTRIGGER" });

    lm::MidiMapping mapping;
    mapping.fromXml (root.get());

    // The texts go to the children named, whatever their order: Enabled got "64".
    ASSERT_EQ (mapping.size(), 1);
    // Enabled is true because 64 is nonzero. The trigger is 0, from the "0" text.
    EXPECT_EQ (mapping.slots[0], (lm::MappingSlot { lm::MappingSlot::SCALE, 0, -2, true }));
}

TEST (MidiMapping, the_first_of_repeated_children_is_read)
{
    auto root = mappingWithSlots (0);
    auto* slot = addSlot (*root->getChildElement (0), "Single", "12", "0", "1");
    // A second MidiTrigger is added after Enabled. The reader takes the first match, so 12 wins
    // over 99.
    slot->createNewChildElement ("MidiTrigger")->addTextElement ("99");

    lm::MidiMapping mapping;
    mapping.fromXml (root.get());

    ASSERT_EQ (mapping.size(), 1);
    EXPECT_EQ (mapping.slots[0].midiTrigger, 12);
}

//==============================================================================
struct NumberTextCase
{
    const char* text;
    int expected;
};

class MidiMappingNumberText : public ::testing::TestWithParam<NumberTextCase> {};

// The same text goes into all three children. Enabled is expected to be true exactly when the
// parsed number is nonzero.
TEST_P (MidiMappingNumberText, stored_numbers_are_read_from_the_end_of_the_text_without_overflow)
{
    const auto c = GetParam();
    // The text is read as UTF-8, so the non-ASCII case forms a single character rather than
    // separate bytes.
    const auto text = juce::String::fromUTF8 (c.text);
    auto root = mappingWithSlots (0);
    addSlot (*root->getChildElement (0), "Single", text, text, text);

    lm::MidiMapping mapping;
    mapping.fromXml (root.get());

    ASSERT_EQ (mapping.size(), 1) << c.text;
    EXPECT_EQ (mapping.slots[0].midiTrigger, c.expected) << c.text;
    EXPECT_EQ (mapping.slots[0].indexShift, c.expected) << c.text;
    EXPECT_EQ (mapping.slots[0].enabled, c.expected != 0) << c.text;
}

// Only the digit run at the very end counts, with a '-' directly before it. For example, "12-3"
// gives -3 and "1.5" gives 5. "5 " gives 0 because it ends in a space, not a digit. Runs too large
// for an int clamp to INT_MAX or INT_MIN instead of overflowing.
INSTANTIATE_TEST_SUITE_P (
    MidiMapping, MidiMappingNumberText,
    ::testing::Values (
        NumberTextCase { "-5", -5 },
        NumberTextCase { "5 ", 0 },
        NumberTextCase { "abc7", 7 },
        NumberTextCase { "", 0 },
        NumberTextCase { "abc", 0 },
        NumberTextCase { "-", 0 },
        NumberTextCase { "12-3", -3 },
        NumberTextCase { "1.5", 5 },
        NumberTextCase { "0", 0 },
        NumberTextCase { "x-0", 0 },
        NumberTextCase { "2147483647", INT_MAX },
        NumberTextCase { "-2147483648", INT_MIN },
        NumberTextCase { "2147483648", INT_MAX },
        NumberTextCase { "-2147483649", INT_MIN },
        NumberTextCase { "99999999999999999999", INT_MAX },
        NumberTextCase { "-99999999999999999999", INT_MIN },
        NumberTextCase { "00000000000000000000042", 42 },
        NumberTextCase { "\xc3\xa9" "8", 8 }));

// trailingInt is a static member, so it can be checked directly against
// juce::String::getTrailingIntValue on the same texts.
TEST (MidiMapping, trailing_numbers_agree_with_juce_wherever_juce_does_not_overflow)
{
    // JUCE's reader overflows a signed int from the tenth digit on, so only
    // shorter digit runs are compared.
    for (const char* text : { "-5", "5 ", "abc7", "", "-", "12-3", "1.5", "x-0", "--4", "999999999",
                              "-999999999", "note 127", "\xc3\xa9" "8" })
        EXPECT_EQ (lm::MidiMapping::trailingInt (juce::String::fromUTF8 (text)),
                   juce::String::fromUTF8 (text).getTrailingIntValue())
            << text;
}

TEST (MidiMapping, a_text_split_over_several_nodes_is_read_as_a_whole)
{
    auto root = mappingWithSlots (0);
    auto* slot = addSlot (*root->getChildElement (0), "Single", "1", "0", "1");
    // A second text node "2" follows "1" inside MidiTrigger. The reader joins all the text, giving
    // "12".
    slot->getChildElement (0)->addTextElement ("2");

    lm::MidiMapping mapping;
    mapping.fromXml (root.get());

    ASSERT_EQ (mapping.size(), 1);
    EXPECT_EQ (mapping.slots[0].midiTrigger, 12);
}

//==============================================================================
TEST (MidiMapping, an_empty_slots_element_leaves_no_slots)
{
    auto mapping = defaultMapping();
    // The default 120 slots are replaced by an empty "Slots", so nothing is kept.
    mapping.fromXml (mappingWithSlots (0).get());

    EXPECT_EQ (mapping.size(), 0);
}

TEST (MidiMapping, an_element_without_slots_leaves_the_mapping_unchanged)
{
    auto mapping = defaultMapping();
    // Slot 3 is changed so that `before` differs from the default. This shows fromXml does not
    // reload the default when it finds no "Slots".
    mapping.slots.set (3, { lm::MappingSlot::MIXED, 90, 1, false });
    const auto before = mapping.slots;

    juce::XmlElement root ("mapping");
    // The child is named "Slot", not "Slots", so the reader finds nothing to read.
    root.createNewChildElement ("Slot");
    mapping.fromXml (&root);
    EXPECT_EQ (mapping.slots, before);

    // A null element is also accepted and leaves the slots as they were.
    mapping.fromXml (nullptr);
    EXPECT_EQ (mapping.slots, before);
}

TEST (MidiMapping, writing_twice_appends_a_second_slots_element_and_reading_takes_the_first)
{
    lm::MidiMapping first;
    first.slots.add ({ lm::MappingSlot::SINGLE, 1, 0, true });
    lm::MidiMapping second;
    second.slots.add ({ lm::MappingSlot::SCALE, 2, 0, true });
    second.slots.add ({ lm::MappingSlot::SCALE, 3, 0, true });

    juce::XmlElement root ("mapping");
    first.toXml (root);
    second.toXml (root);
    // toXml appends and never replaces an existing "Slots" element, so two writes leave two of
    // them.
    ASSERT_EQ (root.getNumChildElements(), 2);

    lm::MidiMapping read;
    read.fromXml (&root);

    EXPECT_EQ (read.slots, first.slots);
}

TEST (MidiMapping, the_slots_element_is_found_ignoring_letter_case_after_other_children)
{
    for (const char* tag : { "slots", "SLOTS", "sLoTs" })
    {
        // The root's own tag is not checked. An "Other" child comes first, so the search has to
        // skip past it.
        juce::XmlElement root ("MidiMapping");
        root.createNewChildElement ("Other");
        addSlot (*root.createNewChildElement (tag), "Mixed", "9", "1", "1");

        lm::MidiMapping mapping;
        mapping.fromXml (&root);

        ASSERT_EQ (mapping.size(), 1) << tag;
        EXPECT_EQ (mapping.slots[0], (lm::MappingSlot { lm::MappingSlot::MIXED, 9, 1, true })) << tag;
    }
}

//==============================================================================
TEST (MidiMapping, looking_up_a_pad_beyond_a_short_stored_mapping_finds_no_slot)
{
    lm::MidiMapping mapping;
    // Three slots are read, so getSlot accepts only pads 0 to 2.
    mapping.fromXml (mappingWithSlots (3).get());

    ASSERT_EQ (mapping.size(), 3);
    ASSERT_NE (mapping.getSlot (2), nullptr);
    EXPECT_EQ (mapping.getSlot (2)->midiTrigger, 2);

    // Negative pads, pads past the stored size and the int limits all return nullptr, not a
    // default slot.
    for (int pad : { -1, 3, 119, 127, INT_MAX, INT_MIN })
        EXPECT_EQ (mapping.getSlot (pad), nullptr) << pad;

    const auto& constMapping = mapping;
    EXPECT_EQ (constMapping.getSlot (3), nullptr);
    // The const overload points into `slots` itself, not at a copy.
    EXPECT_EQ (constMapping.getSlot (0), &mapping.slots.getReference (0));
}

} // namespace midi_mapping_tests

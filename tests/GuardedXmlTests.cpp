/*
 * Exercises lm::GuardedXml with GoogleTest: typed attribute reads that fall back to a default or
 * clamp, case-insensitive tag lookups, and a document parser that refuses nesting past
 * maxNestingDepth, doctypes and text that is not valid UTF-8. Each typed case builds a
 * one-attribute "State" element with elementWith and reads it through the shared valueName, so the
 * attribute text alone decides the outcome. Parser cases build their documents with repeated and
 * nestedElements, placed at or just past depthLimit. Every expected value comes from the tables in
 * the tests.
 */
#include <gtest/gtest.h>

#include <lm_midi/lm_midi.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace guarded_xml_tests
{

namespace
{

// Builds a fresh "State" element whose only attribute, "value", holds the given text, so
// parameterised rows share one shape and differ only in that string.
juce::XmlElement elementWith (const char* text)
{
    juce::XmlElement element ("State");
    element.setAttribute ("value", text);
    return element;
}

// Its spelling must match "value" exactly, which attribute_names_are_compared_exactly relies on
// when it stores "Value" instead.
const juce::Identifier valueName ("value");

} // namespace

//==============================================================================
struct DoubleCase
{
    const char* text;
    double expected;
};

class GuardedXmlDouble : public ::testing::TestWithParam<DoubleCase> {};

TEST_P (GuardedXmlDouble, a_stored_double_is_finite_whatever_the_text)
{
    const auto c = GetParam();
    const auto element = elementWith (c.text);

    // The -7.0 default comes back only for text that would give infinity or NaN. Text with no
    // leading number reads as 0.0 instead, so the default marks exactly the rows refused as
    // non-finite.
    EXPECT_EQ (lm::GuardedXml::readDouble (element, valueName, -7.0), c.expected) << c.text;
}

// Overflowing exponents such as 1e999 count as infinite and give the default, while 1e300 is still
// finite and kept. Leading spaces and trailing words are passed over, as " 2.5 beats" gives 2.5.
INSTANTIATE_TEST_SUITE_P (
    GuardedXml, GuardedXmlDouble,
    ::testing::Values (
        DoubleCase { "inf", -7.0 },
        DoubleCase { "-inf", -7.0 },
        DoubleCase { "nan", -7.0 },
        DoubleCase { "1e999", -7.0 },
        DoubleCase { "-1e999", -7.0 },
        DoubleCase { "1e300", 1.0e300 },
        DoubleCase { "abc", 0.0 },
        DoubleCase { "", 0.0 },
        DoubleCase { " 2.5 beats", 2.5 }));

// A missing attribute differs from an empty one: here every reader returns its default, while the
// tables show that an empty text reads as zero. readBool is checked under both defaults, so no
// fixed result could pass.
TEST (GuardedXml, a_missing_attribute_gives_the_default_for_every_kind)
{
    const juce::XmlElement element ("State");

    EXPECT_EQ (lm::GuardedXml::readDouble (element, valueName, 3.5), 3.5);
    EXPECT_EQ (lm::GuardedXml::readFloat (element, valueName, 2.5f), 2.5f);
    EXPECT_EQ (lm::GuardedXml::readInt (element, valueName, 9, 0, 127), 9);
    EXPECT_TRUE (lm::GuardedXml::readBool (element, valueName, true));
    EXPECT_FALSE (lm::GuardedXml::readBool (element, valueName, false));
}

TEST (GuardedXml, attribute_names_are_compared_exactly)
{
    juce::XmlElement element ("State");
    // Stored under "Value" with a real number, yet both reads must give their -1 defaults, because
    // the lookup does not fold case.
    element.setAttribute ("Value", 5.0);

    EXPECT_EQ (lm::GuardedXml::readDouble (element, valueName, -1.0), -1.0);
    EXPECT_EQ (lm::GuardedXml::readInt (element, valueName, -1, -10, 10), -1);
}

//==============================================================================
struct FloatCase
{
    const char* text;
    float expected;
};

class GuardedXmlFloat : public ::testing::TestWithParam<FloatCase> {};

// Finite values beyond float range saturate to plus or minus FLT_MAX, as 1e300 does. Non-finite
// text returns the 4.0f default, and unparsable text reads as 0.0f.
TEST_P (GuardedXmlFloat, a_stored_float_never_overflows_to_infinity)
{
    const auto c = GetParam();
    const auto element = elementWith (c.text);
    const auto value = lm::GuardedXml::readFloat (element, valueName, 4.0f);

    EXPECT_TRUE (std::isfinite (value)) << c.text;
    EXPECT_EQ (value, c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P (
    GuardedXml, GuardedXmlFloat,
    ::testing::Values (
        FloatCase { "1e300", FLT_MAX },
        FloatCase { "-1e300", -FLT_MAX },
        FloatCase { "inf", 4.0f },
        FloatCase { "-inf", 4.0f },
        FloatCase { "nan", 4.0f },
        FloatCase { "1e999", 4.0f },
        FloatCase { "abc", 0.0f },
        FloatCase { "", 0.0f },
        FloatCase { "0.7", 0.7f }));

//==============================================================================
struct IntCase
{
    const char* text;
    int expected;
};

class GuardedXmlInt : public ::testing::TestWithParam<IntCase> {};

TEST_P (GuardedXmlInt, a_stored_int_is_its_leading_whole_number_kept_within_bounds)
{
    const auto c = GetParam();
    const auto element = elementWith (c.text);

    // Out-of-range values saturate to the nearer bound, even the 32-digit rows that exceed any
    // integer type. Texts without leading digits, including "inf", read as 0, never as the default
    // 9.
    EXPECT_EQ (lm::GuardedXml::readInt (element, valueName, 9, -128, 127), c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P (
    GuardedXml, GuardedXmlInt,
    ::testing::Values (
        IntCase { "42", 42 },
        IntCase { "-42", -42 },
        IntCase { "200", 127 },
        IntCase { "-200", -128 },
        IntCase { "99999999999", 127 },
        IntCase { "-99999999999", -128 },
        IntCase { "99999999999999999999999999999999", 127 },
        IntCase { "-99999999999999999999999999999999", -128 },
        // Only the leading whole number counts, as ints are stored in decimal.
        IntCase { "1e20", 1 },
        IntCase { "3.9", 3 },
        IntCase { "-3.9", -3 },
        IntCase { "  17 ", 17 },
        IntCase { "inf", 0 },
        IntCase { "abc", 0 },
        IntCase { "", 0 }));

TEST (GuardedXml, an_int_with_the_full_int_range_as_bounds_saturates_instead_of_wrapping)
{
    const auto high = elementWith ("99999999999");
    const auto low = elementWith ("-99999999999");

    // With INT_MIN and INT_MAX as bounds, clamping cannot rescue a wrapped value, so the
    // conversion itself must saturate: 99999999999 must come back as INT_MAX.
    EXPECT_EQ (lm::GuardedXml::readInt (high, valueName, 0, INT_MIN, INT_MAX), INT_MAX);
    EXPECT_EQ (lm::GuardedXml::readInt (low, valueName, 0, INT_MIN, INT_MAX), INT_MIN);
}

TEST (GuardedXml, a_text_without_a_number_is_clamped_into_bounds_that_exclude_zero)
{
    const auto element = elementWith ("abc");
    // "abc" reads as 0, which is below the lower bound 1, so the result is 1 and not the default
    // 5: the clamp applies to the zero from unparsable text.
    EXPECT_EQ (lm::GuardedXml::readInt (element, valueName, 5, 1, 16), 1);
}

//==============================================================================
struct BoolCase
{
    const char* text;
    bool defaultValue;
    bool expected;
};

class GuardedXmlBool : public ::testing::TestWithParam<BoolCase> {};

TEST_P (GuardedXmlBool, a_stored_bool_is_on_from_one_half)
{
    const auto c = GetParam();
    const auto element = elementWith (c.text);

    EXPECT_EQ (lm::GuardedXml::readBool (element, valueName, c.defaultValue), c.expected) << c.text;
}

// A value counts as true from 0.5 upward: 0.49 gives false, 1e300 true and -1e300 false.
// Non-finite text gives back the default, shown by "inf" under both defaults. Unparsable or empty
// text reads as zero, so it is false whatever the default.
INSTANTIATE_TEST_SUITE_P (
    GuardedXml, GuardedXmlBool,
    ::testing::Values (
        BoolCase { "0.5", false, true },
        BoolCase { "0.49", true, false },
        BoolCase { "1", false, true },
        BoolCase { "0", true, false },
        BoolCase { "1e300", false, true },
        BoolCase { "-1e300", true, false },
        BoolCase { "inf", false, false },
        BoolCase { "inf", true, true },
        BoolCase { "nan", true, true },
        BoolCase { "1e999", false, false },
        BoolCase { "abc", true, false },
        BoolCase { "", true, false }));

//==============================================================================
TEST (GuardedXml, a_child_is_found_by_tag_ignoring_case_first_match_first)
{
    juce::XmlElement root ("Morvix2");
    root.createNewChildElement ("Other");
    auto* first = root.createNewChildElement ("states");
    // Two children match when case is ignored, and the first created, "states", must win over the
    // later exact-case "States".
    root.createNewChildElement ("States");

    EXPECT_EQ (lm::GuardedXml::findChildIgnoringCase (&root, "States"), first);
    EXPECT_EQ (lm::GuardedXml::findChildIgnoringCase (&root, "STATES"), first);
    EXPECT_EQ (lm::GuardedXml::findChildIgnoringCase (&root, "Preset"), nullptr);
    // A null parent gives null, so a lookup on an absent parent needs no check of its own.
    EXPECT_EQ (lm::GuardedXml::findChildIgnoringCase (nullptr, "States"), nullptr);
}

TEST (GuardedXml, a_tag_is_compared_ignoring_case_and_null_never_matches)
{
    const juce::XmlElement element ("State");

    EXPECT_TRUE (lm::GuardedXml::hasTagIgnoringCase (&element, "state"));
    EXPECT_TRUE (lm::GuardedXml::hasTagIgnoringCase (&element, "STATE"));
    // Case is ignored but length is not: "States" has one more letter and must not match.
    EXPECT_FALSE (lm::GuardedXml::hasTagIgnoringCase (&element, "States"));
    EXPECT_FALSE (lm::GuardedXml::hasTagIgnoringCase (nullptr, "State"));
}

//==============================================================================
namespace
{

// Appends piece times times into a buffer reserved up front, since the sibling test appends ten
// thousand pieces; zero times gives an empty string.
juce::String repeated (const char* piece, int times)
{
    juce::String result;
    result.preallocateBytes ((size_t) times * std::strlen (piece) + 1);

    for (int i = 0; i < times; ++i)
        result << piece;

    return result;
}

// For depth 2 this gives "<a><a></a></a>". The outermost <a> is the root itself, so the parsed
// tree is exactly depth elements deep.
juce::String nestedElements (int depth)
{
    return repeated ("<a>", depth) + repeated ("</a>", depth);
}

// Taken from the parser's own bound, so these tests follow any change to it.
constexpr int depthLimit = lm::GuardedXml::maxNestingDepth;

} // namespace

TEST (GuardedXmlDocument, nesting_up_to_the_limit_parses_and_one_level_more_yields_nothing)
{
    const auto atLimit = lm::GuardedXml::parseUntrustedDocument (nestedElements (depthLimit));
    ASSERT_NE (atLimit, nullptr);

    int depth = 0;

    // The first-child walk counts the root as level one, so a document of depthLimit nested
    // elements must count exactly depthLimit.
    for (auto* e = atLimit.get(); e != nullptr; e = e->getFirstChildElement())
        ++depth;

    EXPECT_EQ (depth, depthLimit);
    // One level more must make the whole parse return null, not a truncated tree.
    EXPECT_EQ (lm::GuardedXml::parseUntrustedDocument (nestedElements (depthLimit + 1)), nullptr);
}

TEST (GuardedXmlDocument, self_closing_siblings_and_the_declaration_do_not_count_as_nesting)
{
    // Ten thousand self-closing siblings all sit one level below the root, so the depth stays at
    // two; the declaration ahead of the root adds nothing.
    const auto text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <r>" + repeated ("<s v=\"1\"/>", 10000) + "</r>";
    const auto parsed = lm::GuardedXml::parseUntrustedDocument (text);

    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (parsed->getNumChildElements(), 10000);
}

TEST (GuardedXmlDocument, comments_cdata_instructions_references_and_quoted_markup_within_the_limit_still_parse)
{
    // Everything JUCE's reader accepts around the elements, nested to the limit.
    const auto text = "<?xml version=\"1.0\"?> <!-- a </note> --> <r v=\"a/&gt;b &amp; it's\" w='say \"hi\"'>"
                      "<?pi </r> ?><![CDATA[</r> <x>]]>/> &lt;/r&gt; &#60; &#x3c;"
                      + nestedElements (depthLimit - 1) + "</r>";
    // The <r> root plus depthLimit - 1 nested <a> reaches exactly the limit. The closing-tag
    // lookalikes inside the comment, instruction, CDATA and quoted values must not end any element
    // early.
    const auto parsed = lm::GuardedXml::parseUntrustedDocument (text);

    ASSERT_NE (parsed, nullptr);
    // The decoded values show that the references were resolved, and that the quoted "/>" and
    // mixed quotes stayed plain text.
    EXPECT_EQ (parsed->getStringAttribute ("v"), "a/>b & it's");
    EXPECT_EQ (parsed->getStringAttribute ("w"), "say \"hi\"");
    EXPECT_NE (parsed->getChildByName ("a"), nullptr);
}

// A quoted value is passed over up to its closing quote, a '<' or a reference;
// characters of several bytes just before those must not hide them.
TEST (GuardedXmlDocument, quoted_values_holding_characters_beyond_ascii_end_at_their_quote_and_still_refuse_markup)
{
    // Each attribute has multi-byte characters right next to its closing quote or a reference; the
    // reader must still find those, keep the values whole and see both children.
    const auto parsed = lm::GuardedXml::parseUntrustedDocument (juce::CharPointer_UTF8 (
        "<r v=\"\xe2\x82\xac\" w='\xc3\xbc\"' x=\"\xc3\xa9&amp;\xf0\x9f\x8e\xb9\"><s v=\"\xe2\x82\xac\"/><t/></r>"));

    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (parsed->getStringAttribute ("v"), juce::String (juce::CharPointer_UTF8 ("\xe2\x82\xac")));
    EXPECT_EQ (parsed->getStringAttribute ("w"), juce::String (juce::CharPointer_UTF8 ("\xc3\xbc\"")));
    EXPECT_EQ (parsed->getStringAttribute ("x"), juce::String (juce::CharPointer_UTF8 ("\xc3\xa9&\xf0\x9f\x8e\xb9")));
    EXPECT_EQ (parsed->getNumChildElements(), 2);

    // Each refused text puts a '<' or an unknown reference right after a multi-byte character
    // inside a quoted value, and each must give null.
    for (const auto* refused : { "<r v=\"\xc3\xa9<\"/>", "<r v=\"\xc3\xa9&x;\"/>", "<r v='\xe2\x82\xac<b>'/>" })
    {
        SCOPED_TRACE (refused);
        EXPECT_EQ (lm::GuardedXml::parseUntrustedDocument (juce::CharPointer_UTF8 (refused)), nullptr);
    }
}

struct HiddenDepthCase
{
    const char* name;
    // The markup here holds at least depthLimit + 2 closing lookalikes; a depth counter that
    // subtracted them would wrongly see the real nesting as within the limit.
    juce::String before;  // placed inside the root, ahead of the nesting

    friend void PrintTo (const HiddenDepthCase& c, std::ostream* os) { *os << c.name; }
};

class GuardedXmlHiddenDepth : public ::testing::TestWithParam<HiddenDepthCase> {};

// JUCE's reader recurses once per level, so a deep enough document exhausts the
// stack; markup that JUCE reads as something other than closing tags must not
// let a document past the depth limit.
TEST_P (GuardedXmlHiddenDepth, closing_tags_that_the_reader_skips_do_not_offset_real_nesting)
{
    const auto& c = GetParam();
    // The root plus depthLimit + 1 levels is two past the limit, exactly as many levels as the
    // lookalikes in before could cancel if they were counted.
    const auto text = "<r>" + c.before + nestedElements (depthLimit + 1) + "</r>";

    EXPECT_EQ (lm::GuardedXml::parseUntrustedDocument (text), nullptr);
}

INSTANTIATE_TEST_SUITE_P (
    GuardedXml, GuardedXmlHiddenDepth,
    ::testing::Values (
        HiddenDepthCase { "comment", "<!--" + repeated ("</a>", depthLimit + 2) + "-->" },
        HiddenDepthCase { "cdata", "<![CDATA[" + repeated ("</a>", depthLimit + 2) + "]]>" },
        HiddenDepthCase { "processing_instruction", "<?pi " + repeated ("</a>", depthLimit + 2) + "?>" },
        HiddenDepthCase { "quoted_attribute_value", "<q v=\"" + repeated ("</a>", depthLimit + 2) + "\"/>" },
        HiddenDepthCase { "self_closing_marks_in_text", repeated ("/>", depthLimit + 2) },
        HiddenDepthCase { "unknown_entity_running_to_its_semicolon", "&x" + repeated ("</a>", depthLimit + 2) + ";" },
        HiddenDepthCase { "numeric_reference_swallowing_characters", repeated ("&#1</a></a>;", depthLimit) }));

TEST (GuardedXmlDocument, a_doctype_is_refused_whatever_its_letter_case)
{
    // A doctype is refused even when it only declares one entity, and in lower case too, so no
    // declared entity reaches the reader.
    EXPECT_EQ (lm::GuardedXml::parseUntrustedDocument ("<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>"), nullptr);
    EXPECT_EQ (lm::GuardedXml::parseUntrustedDocument ("<!doctype r><r/>"), nullptr);
}

//==============================================================================
struct EncodingCase
{
    const char* name;
    std::string value;   // placed as the value of an attribute
    // Whether the document must parse and, for rows that are not references, whether the raw bytes
    // must pass isValidUtf8.
    bool parses;

    friend void PrintTo (const EncodingCase& c, std::ostream* os) { *os << c.name; }
};

class GuardedXmlEncoding : public ::testing::TestWithParam<EncodingCase> {};

// JUCE's string and XML code walk UTF-8 by its lead bytes without looking at
// what follows: broken sequences make them read past the text or copy ranges
// that end before they start. Such text never reaches them, and neither does a
// reference that would put such a sequence into a parsed string.
TEST_P (GuardedXmlEncoding, text_that_is_not_utf8_or_names_no_unicode_character_yields_nothing)
{
    const auto& c = GetParam();
    // The value sits between 'a' and 'b' inside a quoted attribute, so a broken sequence is
    // followed by ordinary bytes rather than by the end of the text.
    const auto document = "<r v=\"a" + c.value + "b\"/>";

    const auto fromBytes = lm::GuardedXml::parseUntrustedBytes (document.data(), document.size());
    EXPECT_EQ (fromBytes != nullptr, c.parses);

    // Reference rows are plain ASCII, so the validator alone would accept every one of them. Their
    // refusal must come from the parser checking the number each reference names, so only raw-byte
    // rows test isValidUtf8.
    if (c.value[0] != '&')
    {
        EXPECT_EQ (lm::GuardedXml::isValidUtf8 (document.data(), document.size()), c.parses);
    }

    // The same bytes already in a string, as stored values arrive.
    juce::String text;
    // Bounded by document.size() rather than by a terminating zero, so the string path is given
    // the whole document.
    text.appendCharPointer (juce::CharPointer_UTF8 (document.c_str()), juce::CharPointer_UTF8 (document.c_str() + document.size()));
    EXPECT_EQ (lm::GuardedXml::parseUntrustedDocument (text) != nullptr, c.parses);
}

// Accepted references stay within the Unicode range and exclude zero and surrogates. Leading zeros
// do not count against a reference, and a decimal beyond 32 bits must be refused rather than
// wrapped into range.
INSTANTIATE_TEST_SUITE_P (
    GuardedXml, GuardedXmlEncoding,
    ::testing::Values (
        EncodingCase { "ascii", "plain", true },
        EncodingCase { "two_byte_letter", "\xc3\xa9", true },
        EncodingCase { "three_byte_sign", "\xe2\x82\xac", true },
        EncodingCase { "four_byte_character", "\xf0\x9d\x84\x9e", true },
        EncodingCase { "largest_code_point", "\xf4\x8f\xbf\xbf", true },
        EncodingCase { "stray_continuation_byte_that_a_lax_decoder_reads_as_a_space", "\xa0", false },
        EncodingCase { "lead_byte_cut_short_before_the_quote", "\xe2\x82", false },
        EncodingCase { "overlong_space", "\xc0\xa0", false },
        EncodingCase { "overlong_three_byte_form", "\xe0\x80\xa0", false },
        EncodingCase { "surrogate", "\xed\xa0\x80", false },
        EncodingCase { "beyond_unicode", "\xf4\x90\x80\x80", false },
        EncodingCase { "five_byte_lead", "\xf8\x88\x80\x80\x80", false },
        EncodingCase { "byte_ff", "\xff", false },
        EncodingCase { "reference_to_a_letter", "&#233;", true },
        EncodingCase { "reference_to_the_largest_code_point", "&#x10FFFF;", true },
        EncodingCase { "reference_with_leading_zeros", "&#00000000065;", true },
        EncodingCase { "reference_to_zero", "&#0;", false },
        EncodingCase { "reference_to_a_surrogate", "&#xD800;", false },
        EncodingCase { "reference_beyond_unicode", "&#x110000;", false },
        EncodingCase { "reference_beyond_what_utf8_can_hold", "&#xFFFFFFFF;", false },
        EncodingCase { "decimal_reference_beyond_32_bits", "&#999999999999;", false }));

} // namespace guarded_xml_tests

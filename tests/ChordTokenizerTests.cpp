/*
 * Tests ChordTokenizer, the code-editor tokenizer that marks chord symbols as keywords and
 * otherwise reads C-like numbers, operators, brackets, punctuation and strings. It also tests the
 * JSON chord tables it draws on. A helper drives readNextToken over a juce::CodeDocument the way
 * an editor does: it skips white space, records each token's text and type, and fails on any read
 * that consumes nothing. Table tests parse the embedded alias and degree JSON and check member
 * counts, that no key appears in both, and how aliases resolve through ChordTypeToIntervalArray.
 * Locale-dependent tests either skip or switch LC_CTYPE for their own duration.
 */
#include <gtest/gtest.h>

#include <lm_midi/lm_midi.h>

#include <MorvixData.h>

#include <clocale>
#include <ostream>
#include <vector>

namespace chord_tokenizer_tests
{

namespace
{

using Type = lm::ChordTokenizer::TokenType;

// The type is held as an int, since readNextToken returns one. operator== and PrintTo let gtest
// compare whole token vectors and print any mismatch.
struct Token
{
    juce::String text;
    int type;

    bool operator== (const Token& other) const { return text == other.text && type == other.type; }
};

// gtest finds this through argument-dependent lookup, because it sits in the same namespace as
// Token.
void PrintTo (const Token& token, std::ostream* out)
{
    *out << "(\"" << token.text.toStdString() << "\", " << token.type << ")";
}

// Runs the tokenizer over the whole text as the code editor does and collects
// each token's text and type; white space between tokens is not part of them.
std::vector<Token> tokenize (const juce::String& text)
{
    juce::CodeDocument document;
    document.replaceAllContent (text);

    lm::ChordTokenizer tokenizer;
    juce::CodeDocument::Iterator source (document);
    std::vector<Token> tokens;

    for (;;)
    {
        // White space is skipped before the start position is taken, so recorded tokens never
        // include spacing.
        source.skipWhitespace();

        // A document that ends in a line break ends on an empty line that is not yet EOF.
        if (source.isEOF() || source.peekNextChar() == 0)
            break;

        const auto start = source.getPosition();
        const auto type = tokenizer.readNextToken (source);

        // A read that consumes nothing, as readNextToken does at the end of text, would otherwise
        // loop forever. The check fails the test and stops.
        if (source.getPosition() == start)
        {
            ADD_FAILURE() << "no progress at " << start << " in " << text;
            break;
        }

        tokens.push_back ({ document.getTextBetween (juce::CodeDocument::Position (document, start),
                                                     juce::CodeDocument::Position (document, source.getPosition())),
                            type });
    }

    return tokens;
}

void expectWordsOfType (std::initializer_list<const char*> words, Type type)
{
    // Each word must come back as exactly one token of the given type, which means the tokenizer
    // consumed the whole word.
    for (auto word : words)
        EXPECT_EQ (tokenize (juce::String::fromUTF8 (word)), (std::vector<Token> { { juce::String::fromUTF8 (word), type } }))
            << word;
}

juce::var parseTable (const char* data, int size)
{
    // On invalid JSON the result holds no object. Callers assert on getDynamicObject before using
    // it.
    return juce::JSON::parse (juce::String::fromUTF8 (data, size));
}

int countMemberLines (const char* data, int size)
{
    // Counts the non-blank lines and subtracts the two brace lines. For example, a four-line
    // object with two members gives 4 - 2 = 2. This assumes one member per line.
    auto lines = juce::StringArray::fromLines (juce::String::fromUTF8 (data, size));
    lines.trim();
    lines.removeEmptyStrings();
    return lines.size() - 2; // the braces
}

// Switches character classification to a UTF-8 locale for one test, as the
// plug-in sees it inside a host that set one.
class ScopedUtf8CharacterClasses
{
public:
    // setlocale with null only queries. The name is copied into a std::string because the next
    // setlocale call may overwrite the returned buffer.
    ScopedUtf8CharacterClasses()
        : previous (std::setlocale (LC_CTYPE, nullptr))
    {
        // This is false when the system lacks a C.UTF-8 locale. The test then skips, and the
        // destructor restores the same setting anyway.
        active = std::setlocale (LC_CTYPE, "C.UTF-8") != nullptr;
    }

    ~ScopedUtf8CharacterClasses() { std::setlocale (LC_CTYPE, previous.c_str()); }

    bool active = false;

private:
    std::string previous;
};

} // namespace

TEST (ChordTokenizer, chordSymbolsNoteNamesAndSlashChordsAreKeywords)
{
    // A root with no quality, such as C or Bb, resolves as major. A slash and a bass note, or a
    // bare trailing slash as in Gmin/, leave a valid chord a keyword.
    expectWordsOfType ({ "Cmaj7", "C#m7b5", "Ebm", "Dm7", "G7", "F#m", "Cdim7", "Caug", "Csus4", "CM7", "C13", "Cb7",
                         "Bb", "Fb", "C", "C/E", "Am/C", "Gmin/", "Ch7", "C7alt", "Abm7b5/Gb",
                         // the alias M6b5 itself resolves, unlike 6b5 that points to it
                         "CM6b5" },
                       Type::tokenType_keyword);
}

TEST (ChordTokenizer, wordsWithoutARootOrWithAnUnknownQualityAreIdentifiers)
{
    // Words that start with no note name must not read as major chords.
    expectWordsOfType ({ "hello", "xyz", "c", "cmaj7", "Hm7", "Cx", "E#", "B#m", "Bad", "Dim",
                         // aliases whose targets the degree table lacks; aliases are followed once
                         "C6b5", "C7b5b9b13",
                         // the bass note is not examined, but the chord part is
                         "Cx/E" },
                       Type::tokenType_identifier);
}

TEST (ChordTokenizer, wordsLongerThanSixteenCharactersAreOneIdentifier)
{
    // Cmaj7/EEEEEEEEEE is 16 characters and still a keyword. One more E makes 17, and the word
    // becomes an identifier whatever it holds.
    expectWordsOfType ({ "Cmaj7/EEEEEEEEEE" }, Type::tokenType_keyword);
    expectWordsOfType ({ "Cmaj7/EEEEEEEEEEE", "CCCCCCCCCCCCCCCCCCCCCCCC7" }, Type::tokenType_identifier);
}

TEST (ChordTokenizer, textIsCutIntoTheRightTokens)
{
    struct Case
    {
        const char* text;
        std::vector<Token> tokens;
    };

    // A number that runs straight into letters, such as 1e or 12ab, is split into one-character
    // error tokens before the letters. Operators take the longest match, so ++= is ++ then =. An
    // unclosed quote makes a string that runs to the end of the text, across the line break.
    const Case cases[] = {
        { "C7-5",        { { "C7", Type::tokenType_keyword }, { "-5", Type::tokenType_integer } } },
        { "C+",          { { "C", Type::tokenType_keyword }, { "+", Type::tokenType_operator } } },
        { "  C \t G7\n", { { "C", Type::tokenType_keyword }, { "G7", Type::tokenType_keyword } } },
        { "3.5",         { { "3.5", Type::tokenType_float } } },
        { "2e10",        { { "2e10", Type::tokenType_float } } },
        { "-1.5e-3f",    { { "-1.5e-3f", Type::tokenType_float } } },
        { "0x1F",        { { "0x1F", Type::tokenType_integer } } },
        { "017",         { { "017", Type::tokenType_integer } } },
        { "42",          { { "42", Type::tokenType_integer } } },
        { "42u",         { { "42u", Type::tokenType_integer } } },
        { "1e",          { { "1", Type::tokenType_error }, { "e", Type::tokenType_identifier } } },
        { "12ab",        { { "1", Type::tokenType_error }, { "2", Type::tokenType_error }, { "ab", Type::tokenType_identifier } } },
        { ".",           { { ".", Type::tokenType_punctuation } } },
        { ".5",          { { ".5", Type::tokenType_float } } },
        { "&&=",         { { "&&=", Type::tokenType_operator } } },
        { "<<",          { { "<<", Type::tokenType_operator } } },
        { "++=",         { { "++", Type::tokenType_operator }, { "=", Type::tokenType_operator } } },
        { "!=?~",        { { "!=", Type::tokenType_operator }, { "?", Type::tokenType_operator }, { "~", Type::tokenType_operator } } },
        { "-x",          { { "-", Type::tokenType_operator }, { "x", Type::tokenType_identifier } } },
        { "-=",          { { "-=", Type::tokenType_operator } } },
        { "#C",          { { "#", Type::tokenType_error }, { "C", Type::tokenType_keyword } } },
        { "/Am",         { { "/", Type::tokenType_error }, { "Am", Type::tokenType_keyword } } },
        { "_$@`\\",      { { "_", Type::tokenType_error }, { "$", Type::tokenType_error }, { "@", Type::tokenType_error },
                           { "`", Type::tokenType_error }, { "\\", Type::tokenType_error } } },
        { "([{}])",      { { "(", Type::tokenType_bracket }, { "[", Type::tokenType_bracket }, { "{", Type::tokenType_bracket },
                           { "}", Type::tokenType_bracket }, { "]", Type::tokenType_bracket }, { ")", Type::tokenType_bracket } } },
        { "C,G:Am;",     { { "C", Type::tokenType_keyword }, { ",", Type::tokenType_punctuation }, { "G", Type::tokenType_keyword },
                           { ":", Type::tokenType_punctuation }, { "Am", Type::tokenType_keyword }, { ";", Type::tokenType_punctuation } } },
        { "\"Am\" C",    { { "\"Am\"", Type::tokenType_string }, { "C", Type::tokenType_keyword } } },
        { "'a\\'b' C",   { { "'a\\'b'", Type::tokenType_string }, { "C", Type::tokenType_keyword } } },
        { "\"Am G7\nC",  { { "\"Am G7\nC", Type::tokenType_string } } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (tokenize (c.text), c.tokens) << c.text;
}

TEST (ChordTokenizer, endOfTextIsAnErrorTokenThatConsumesNothing)
{
    juce::CodeDocument document;
    document.replaceAllContent ("C  ");
    juce::CodeDocument::Iterator source (document);
    lm::ChordTokenizer tokenizer;

    // The second call skips the two trailing spaces by itself and returns error at position 3, the
    // end of the text.
    EXPECT_EQ (tokenizer.readNextToken (source), Type::tokenType_keyword);
    EXPECT_EQ (tokenizer.readNextToken (source), Type::tokenType_error);
    EXPECT_EQ (source.getPosition(), 3);
    // At the end, each further call returns error without moving. That is why tokenize needs both
    // its end check and its progress check.
    EXPECT_EQ (tokenizer.readNextToken (source), Type::tokenType_error);
    EXPECT_EQ (source.getPosition(), 3);
}

// Without a UTF-8 locale no character above 127 is a letter: each one is a
// one-character error token, and reading it must not index past any table.
TEST (ChordTokenizer, charactersBeyondLatin1AreClassifiedSafely)
{
    // If the locale already treats this character as a letter, the expected tokens below would not
    // hold, so the test skips.
    if (juce::CharacterFunctions::isLetter ((juce::juce_wchar) 0x00f8))
        GTEST_SKIP() << "the current locale classifies letters beyond ASCII";

    EXPECT_EQ (tokenize (juce::String::fromUTF8 ("C\xc3\xb8" "7")),
               (std::vector<Token> { { "C", Type::tokenType_keyword },
                                     { juce::String::charToString (0x00f8), Type::tokenType_error },
                                     { "7", Type::tokenType_integer } }));

    // These code points take two, three and four UTF-8 bytes, and the last is the highest code
    // point. Each must be one error token, with G7 read normally after it.
    for (juce::juce_wchar c : { 0x0100, 0x548c, 0x1f3b9, 0x10ffff })
    {
        const auto text = "C" + juce::String::charToString (c) + "G7";
        EXPECT_EQ (tokenize (text), (std::vector<Token> { { "C", Type::tokenType_keyword },
                                                          { juce::String::charToString (c), Type::tokenType_error },
                                                          { "G7", Type::tokenType_keyword } }))
            << (int) c;
    }
}

TEST (ChordTokenizer, lettersBeyondAsciiFormWordsInAUtf8Locale)
{
    // The locale is switched for this test's scope and restored by the destructor, even if an
    // expectation fails.
    const ScopedUtf8CharacterClasses utf8;

    if (! utf8.active)
        GTEST_SKIP() << "no C.UTF-8 locale";

    const auto oSlash = juce::String::charToString (0x00f8);
    const auto chord = juce::String::charToString (0x548c) + juce::String::charToString (0x5f26);
    const auto keyboard = juce::String::charToString (0x1f3b9);
    const auto ideographicSpace = juce::String::charToString (0x3000);

    // In this locale the character counts as a letter, so it becomes part of the chord word. Both
    // words still resolve to keywords.
    EXPECT_EQ (tokenize ("C" + oSlash + "7 Bb" + oSlash),
               (std::vector<Token> { { "C" + oSlash + "7", Type::tokenType_keyword },
                                     { "Bb" + oSlash, Type::tokenType_keyword } }));

    // A word that starts without a root, the two-letter ideographic word, and C followed by U+0100
    // are identifiers. The ideographic space separates tokens like any other space. The keyboard
    // symbol is not a letter, so it is an error and G stands alone as a keyword.
    EXPECT_EQ (tokenize (oSlash + "7 " + chord + ideographicSpace + "C" + juce::String::charToString (0x0100)
                         + " G" + keyboard),
               (std::vector<Token> { { oSlash + "7", Type::tokenType_identifier },
                                     { chord, Type::tokenType_identifier },
                                     { "C" + juce::String::charToString (0x0100), Type::tokenType_identifier },
                                     { "G", Type::tokenType_keyword },
                                     { keyboard, Type::tokenType_error } }));
}

TEST (ChordTokenizer, colourSchemeHasTheElevenTokenTypesInIndexOrder)
{
    lm::ChordTokenizer tokenizer;
    const auto scheme = tokenizer.getDefaultColourScheme();

    const std::pair<const char*, juce::uint32> expected[] = {
        { "Error", 0xffcc0000 }, { "Comment", 0xffffffff }, { "Keyword", 0xff00ff7f }, { "Operator", 0xffffffff },
        { "Identifier", 0xffffffff }, { "Integer", 0xffffffff }, { "Float", 0xffffffff }, { "String", 0xffffffff },
        { "Bracket", 0xff20b2aa }, { "Punctuation", 0xff85b4e1 }, { "Preprocessor Text", 0xffffffff }
    };

    // Names and colours are checked in index order, since the scheme is indexed by token type.
    ASSERT_EQ (scheme.types.size(), 11);

    for (int i = 0; i < 11; ++i)
    {
        EXPECT_EQ (scheme.types[i].name, expected[i].first) << i;
        EXPECT_EQ (scheme.types[i].colour.getARGB(), expected[i].second) << i;
    }

    // These two lookups confirm that the keyword and preprocessor enum values index the matching
    // entries.
    EXPECT_EQ (scheme.types[Type::tokenType_keyword].name, "Keyword");
    EXPECT_EQ (scheme.types[Type::tokenType_preprocessor].name, "Preprocessor Text");
}

TEST (ChordTokenizerFunctions, literalRulesAcceptAndStopWhereTheyShould)
{
    using Rule = bool (*) (juce::CodeDocument::Iterator&);

    struct Case
    {
        Rule rule;
        const char* text;
        bool accepted;
        int endWhenAccepted;
    };

    // Each rule is called directly, and the end position is checked only when it accepts. For
    // example, 12f+ stops at 3, before +. 12 is rejected as a float because it has no point,
    // exponent or suffix. 0 and 08 are rejected as octal.
    const Case cases[] = {
        { lm::ChordTokenizerFunctions::parseFloatLiteral, "1.", true, 2 },
        { lm::ChordTokenizerFunctions::parseFloatLiteral, "12f+", true, 3 },
        { lm::ChordTokenizerFunctions::parseFloatLiteral, "12", false, 0 },
        { lm::ChordTokenizerFunctions::parseFloatLiteral, "1e+", false, 0 },
        { lm::ChordTokenizerFunctions::parseFloatLiteral, "-.", false, 0 },
        { lm::ChordTokenizerFunctions::parseHexLiteral, "-0xfFL ", true, 6 },
        { lm::ChordTokenizerFunctions::parseHexLiteral, "0x", false, 0 },
        { lm::ChordTokenizerFunctions::parseHexLiteral, "0x1g", false, 0 },
        { lm::ChordTokenizerFunctions::parseOctalLiteral, "0777u", true, 5 },
        { lm::ChordTokenizerFunctions::parseOctalLiteral, "0", false, 0 },
        { lm::ChordTokenizerFunctions::parseOctalLiteral, "08", false, 0 },
        { lm::ChordTokenizerFunctions::parseDecimalLiteral, "-12U;", true, 4 },
        { lm::ChordTokenizerFunctions::parseDecimalLiteral, "12uL", false, 0 },
        { lm::ChordTokenizerFunctions::parseDecimalLiteral, "-", false, 0 },
    };

    for (const auto& c : cases)
    {
        juce::CodeDocument document;
        document.replaceAllContent (c.text);
        juce::CodeDocument::Iterator source (document);

        EXPECT_EQ (c.rule (source), c.accepted) << c.text;

        if (c.accepted)
        {
            EXPECT_EQ (source.getPosition(), c.endWhenAccepted) << c.text;
        }
    }
}

TEST (ChordTables, eachTableHoldsItsMembersOncePerLineWithoutSharedKeys)
{
    const auto aliases = parseTable (MorvixData::ChordAliases_json, MorvixData::ChordAliases_jsonSize);
    const auto degrees = parseTable (MorvixData::ChordDegrees_json, MorvixData::ChordDegrees_jsonSize);
    ASSERT_NE (aliases.getDynamicObject(), nullptr);
    ASSERT_NE (degrees.getDynamicObject(), nullptr);

    const auto& aliasMembers = aliases.getDynamicObject()->getProperties();
    const auto& degreeMembers = degrees.getDynamicObject()->getProperties();

    // Parsing folds a repeated key into one member; one line per member catches it.
    EXPECT_EQ (aliasMembers.size(), 138);
    EXPECT_EQ (countMemberLines (MorvixData::ChordAliases_json, MorvixData::ChordAliases_jsonSize), 138);
    EXPECT_EQ (degreeMembers.size(), 113);
    EXPECT_EQ (countMemberLines (MorvixData::ChordDegrees_json, MorvixData::ChordDegrees_jsonSize), 113);

    // No key may be both an alias and a degree entry.
    for (const auto& member : aliasMembers)
        EXPECT_FALSE (degreeMembers.contains (member.name)) << member.name.toString();

    // Every degree list begins with the root, written as 1.
    for (const auto& member : degreeMembers)
        EXPECT_TRUE (member.value.toString().startsWith ("1 ")) << member.name.toString();
}

TEST (ChordTables, everyAliasResolvesExceptTheFiveWithoutADegreeEntry)
{
    const auto aliases = parseTable (MorvixData::ChordAliases_json, MorvixData::ChordAliases_jsonSize);
    const auto degrees = parseTable (MorvixData::ChordDegrees_json, MorvixData::ChordDegrees_jsonSize);
    ASSERT_NE (aliases.getDynamicObject(), nullptr);
    ASSERT_NE (degrees.getDynamicObject(), nullptr);

    // Exactly these five aliases point at a name with no degree entry. Every other alias must
    // point directly at one.
    const juce::StringArray unresolved { "6b5", "7b5b9b13", "7#4_", "9#4_", "13#4_" };

    for (const auto& member : aliases.getDynamicObject()->getProperties())
    {
        const auto alias = member.name.toString();
        const bool resolves = degrees.getDynamicObject()->hasProperty (member.value.toString());
        EXPECT_EQ (resolves, ! unresolved.contains (alias)) << alias << " -> " << member.value.toString();
        // resolveChordType must agree with the direct table lookup. It returns NOT_A_CHORD_NAME
        // exactly for the five above.
        EXPECT_EQ (lm::ChordTypeToIntervalArray::resolveChordType (alias) != lm::ChordTypeToIntervalArray::NOT_A_CHORD_NAME,
                   resolves)
            << alias;
    }

    const std::pair<const char*, const char*> tellingAliases[] = {
        { "maj7", "M7" }, { "Maj7", "M7" }, { "min", "m" }, { "minor7", "m7" }, { "dim", "o" }, { "dim7", "o7" },
        { "aug", "M#5" }, { "sus", "Msus4" }, { "add9", "Madd9" }, { "2", "Madd9" }, { "h7", "m7b5" },
        { "\xc3\xb8", "m7b5" }, { "Dominant", "7" }, { "7alt", "7#5#9" }, { "-7", "m7" }, { "6b5", "M6b5" }
    };

    for (auto [alias, target] : tellingAliases)
        EXPECT_EQ (aliases[juce::Identifier (juce::String::fromUTF8 (alias))].toString(), target) << alias;

    const std::pair<const char*, const char*> tellingDegrees[] = {
        { "M", "1 3 5" }, { "m", "1 b3 5" }, { "5", "1 5" }, { "7", "1 3 5 b7" }, { "m7b5", "1 b3 b5 b7" },
        { "o7", "1 b3 b5 6" }, { "7#5#9", "1 3 #5 b7 #2" }, { "Blues", "1 b3 4 b5 5 b7" }
    };

    for (auto [chordType, degreeNames] : tellingDegrees)
        EXPECT_EQ (degrees[chordType].toString(), degreeNames) << chordType;

    // An empty chord type resolves to M, which is why a bare root such as C reads as a keyword.
    EXPECT_EQ (lm::ChordTypeToIntervalArray::resolveChordType ({}), "M");
    EXPECT_EQ (lm::ChordTypeToIntervalArray::NOT_A_CHORD_NAME, "Not a chord");
}

} // namespace chord_tokenizer_tests

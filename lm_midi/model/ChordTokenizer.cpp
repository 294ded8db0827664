/*
 * Splits the chord box text into tokens for a juce::CodeEditorComponent. readNextToken skips
 * whitespace, looks at the next character and hands off to a reader for numbers, words, minus
 * signs, operators or strings; each reader moves the iterator past its token and returns its
 * class. A word comes out as a keyword when MidiPitchUtils knows it as a note name, or when it
 * begins with one and ChordTypeToIntervalArray resolves the rest. Number literals are tried on
 * copies of the iterator, so a rule that fails consumes nothing. No state is kept between calls.
 */
#include "ChordTokenizer.h"
#include "ChordTokenizerFunctions.h"
#include "ChordTypeToIntervalArray.h"
#include "MidiPitchUtils.h"

namespace lm
{

// Character classes come from juce::CharacterFunctions throughout: the text is
// Unicode, and the <cctype> functions are undefined for values outside
// unsigned char, which under glibc means reading past their tables.

int ChordTokenizer::readNextToken (juce::CodeDocument::Iterator& source)
{
    source.skipWhitespace();
    const auto c = source.peekNextChar();

    // A zero character means the end of the text, so nothing is skipped.
    if (c == 0)
        return tokenType_error;

    // A leading '.' may start a float literal; when none follows, readNumberOrError returns the
    // dot as punctuation.
    if (juce::CharacterFunctions::isDigit (c) || c == '.')
        return readNumberOrError (source, c);

    if (juce::CharacterFunctions::isLetter (c))
        return readWord (source);

    switch (c)
    {
        case '-':
            return readMinusSign (source);

        // These may be doubled or followed by '=', which readOperator takes into the same token.
        case '+': case '*': case '%': case '=': case '!':
        case '&': case '<': case '>': case '^': case '|':
            return readOperator (source, c);

        case '?': case '~':
            source.skip();
            return tokenType_operator;

        case '(': case ')': case '[': case ']': case '{': case '}':
            source.skip();
            return tokenType_bracket;

        case ',': case ':': case ';':
            source.skip();
            return tokenType_punctuation;

        case '"': case '\'':
            return readString (source, c);

        // Any other character is consumed as a one-character error token, so every call moves the
        // iterator forward.
        default:
            source.skip();
            return tokenType_error;
    }
}

juce::CodeEditorComponent::ColourScheme ChordTokenizer::getDefaultColourScheme()
{
    struct Type
    {
        const char* name;
        juce::uint32 colour;
    };

    // In the order of TokenType.
    const Type types[] = {
        { "Error",             0xffcc0000 },
        { "Comment",           0xffffffff },
        { "Keyword",           0xff00ff7f },
        { "Operator",          0xffffffff },
        { "Identifier",        0xffffffff },
        { "Integer",           0xffffffff },
        { "Float",             0xffffffff },
        { "String",            0xffffffff },
        { "Bracket",           0xff20b2aa },
        { "Punctuation",       0xff85b4e1 },
        { "Preprocessor Text", 0xffffffff }
    };

    juce::CodeEditorComponent::ColourScheme scheme;

    // Each token type's index matches its place in types, so the scheme's colours line up with the
    // TokenType values.
    for (const auto& type : types)
        scheme.set (type.name, juce::Colour (type.colour));

    return scheme;
}

bool ChordTokenizer::tryNumberLiteral (juce::CodeDocument::Iterator& source, int& tokenType)
{
    using Rule = bool (*) (juce::CodeDocument::Iterator&);

    // The first rule that accepts the text wins, so this order decides the class of text that more
    // than one rule would accept.
    const std::pair<Rule, int> rules[] = {
        { ChordTokenizerFunctions::parseFloatLiteral,   tokenType_float },
        { ChordTokenizerFunctions::parseHexLiteral,     tokenType_integer },
        { ChordTokenizerFunctions::parseOctalLiteral,   tokenType_integer },
        { ChordTokenizerFunctions::parseDecimalLiteral, tokenType_integer }
    };

    for (const auto& [rule, type] : rules)
    {
        // Each rule runs on a copy, and source moves only on success, so a failed rule leaves the
        // position unchanged for the next one.
        auto attempt = source;

        if (rule (attempt))
        {
            source = attempt;
            tokenType = type;
            return true;
        }
    }

    return false;
}

int ChordTokenizer::readNumberOrError (juce::CodeDocument::Iterator& source, juce::juce_wchar first)
{
    int tokenType = tokenType_error;

    if (tryNumberLiteral (source, tokenType))
        return tokenType;

    // Consumes one character so that the tokeniser still advances: a lone '.' becomes punctuation,
    // and a digit that no rule accepts becomes an error.
    source.skip();
    return first == '.' ? tokenType_punctuation : tokenType_error;
}

int ChordTokenizer::readMinusSign (juce::CodeDocument::Iterator& source)
{
    // A number directly after the minus is read as part of the same token, so "-3" comes out as an
    // integer and not as an operator.
    source.skip();
    int tokenType = tokenType_operator;

    if (tryNumberLiteral (source, tokenType))
        return tokenType;

    const auto next = source.peekNextChar();

    // "--" and "-=" each form a single operator token.
    if (next == '-' || next == '=')
        source.skip();

    return tokenType_operator;
}

void ChordTokenizer::skipIfNext (juce::CodeDocument::Iterator& source, juce::juce_wchar c)
{
    if (source.peekNextChar() == c)
        source.skip();
}

int ChordTokenizer::readOperator (juce::CodeDocument::Iterator& source, juce::juce_wchar first)
{
    source.skip();

    switch (first)
    {
        case '+':
            // Takes "++" or "+=", but never both, so "++=" splits after "++".
            if (source.peekNextChar() == '+')
                source.skip();
            else
                skipIfNext (source, '=');
            break;

        // Takes the doubled character, then an optional '=', so "<<=" and "&&" are each one token.
        case '&': case '<': case '>': case '^': case '|':
            skipIfNext (source, first);
            skipIfNext (source, '=');
            break;

        default:
            // Covers '*', '%', '=' and '!', so "==" and "!=" become one token.
            skipIfNext (source, '=');
            break;
    }

    return tokenType_operator;
}

int ChordTokenizer::readString (juce::CodeDocument::Iterator& source, juce::juce_wchar quote)
{
    source.skip();

    for (;;)
    {
        // nextChar yields 0 at the end, so an unterminated string runs to the end of the text.
        const auto c = source.nextChar();

        if (c == 0 || c == quote)
            break;

        // Skips the escaped character, so a quote that follows a backslash does not end the
        // string.
        if (c == '\\')
            source.skip();
    }

    return tokenType_string;
}

bool ChordTokenizer::isWordCharacter (juce::juce_wchar c)
{
    // Accepting '/' and '#' keeps a chord such as "C#m7/G" together as one word.
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '/' || c == '#';
}

int ChordTokenizer::readWord (juce::CodeDocument::Iterator& source)
{
    juce::String word;
    int length = 0;

    while (isWordCharacter (source.peekNextChar()))
    {
        const auto c = source.nextChar();

        // Past the limit the word is an identifier whatever it holds, so only
        // its end is looked for.
        if (++length <= maxChordWordLength)
            word += juce::String::charToString (c);
    }

    if (length > maxChordWordLength)
        return tokenType_identifier;

    return isChordOrNoteName (word) ? tokenType_keyword : tokenType_identifier;
}

bool ChordTokenizer::splitRoot (const juce::String& chordPart, juce::String& quality)
{
    const auto& names = MidiPitchUtils::getShared();

    // A two-character root wins, so Cb7 is Cb with a 7, not C with b7.
    for (int rootLength = 2; rootLength >= 1; --rootLength)
    {
        // For "Cb7", "Cb" is tried first and leaves the quality "7".
        if (names.isNoteName (chordPart.substring (0, rootLength)))
        {
            quality = chordPart.substring (rootLength);
            return true;
        }
    }

    return false;
}

bool ChordTokenizer::isChordOrNoteName (const juce::String& word)
{
    // A bare note name such as "C#" is a keyword without any chord parsing.
    if (MidiPitchUtils::getShared().isNoteName (word))
        return true;

    // What follows the first slash is a bass note and plays no part.
    const auto chordPart = word.upToFirstOccurrenceOf ("/", false, false);
    juce::String quality;

    // Only a word that starts with a root is a chord; otherwise every plain
    // word would read as a major chord with an empty quality.
    if (! splitRoot (chordPart, quality))
        return false;

    // For "C#m7/G", the chord part "C#m7" splits into the root "C#" and the quality "m7", which is
    // then resolved.
    return ChordTypeToIntervalArray::resolveChordType (quality) != ChordTypeToIntervalArray::NOT_A_CHORD_NAME;
}

} // namespace lm

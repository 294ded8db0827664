/*
 * Recognises C-style number literals at an iterator position: float, hexadecimal, octal and
 * decimal forms, each with an optional leading minus. The four public parsers share helpers that
 * skip the minus sign, count decimal digits and check an integer suffix. Each one consumes
 * characters as it reads and reports whether they form a complete literal.
 */
#include "ChordTokenizerFunctions.h"

namespace lm
{

// Digits are compared as ranges on purpose: the document holds any Unicode
// text, and only ASCII digits make up a number.
bool ChordTokenizerFunctions::isDecimalDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

bool ChordTokenizerFunctions::isOctalDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '7';
}

bool ChordTokenizerFunctions::isHexDigit (juce::juce_wchar c)
{
    return isDecimalDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

void ChordTokenizerFunctions::skipMinusSign (juce::CodeDocument::Iterator& source)
{
    if (source.peekNextChar() == '-')
        source.skip();
}

int ChordTokenizerFunctions::skipDecimalDigits (juce::CodeDocument::Iterator& source)
{
    int numDigits = 0;

    while (isDecimalDigit (source.peekNextChar()))
    {
        source.skip();
        ++numDigits;
    }

    return numDigits;
}

bool ChordTokenizerFunctions::skipIntegerSuffix (juce::CodeDocument::Iterator& source)
{
    const auto c = source.peekNextChar();

    if (c == 'l' || c == 'L' || c == 'u' || c == 'U')
        source.skip();

    // The check looks at the character after at most one suffix letter: "12u" passes, while "12x"
    // and "12uL" fail.
    return ! juce::CharacterFunctions::isLetterOrDigit (source.peekNextChar());
}

bool ChordTokenizerFunctions::parseFloatLiteral (juce::CodeDocument::Iterator& source)
{
    skipMinusSign (source);
    int numDigits = skipDecimalDigits (source);

    const bool hasPoint = source.peekNextChar() == '.';

    if (hasPoint)
    {
        source.skip();
        // Digits on both sides of the point are summed, so "5." and ".5" each count one digit and
        // a lone "." fails at the zero check below.
        numDigits += skipDecimalDigits (source);
    }

    if (numDigits == 0)
        return false;

    const auto e = source.peekNextChar();
    const bool hasExponent = e == 'e' || e == 'E';

    if (hasExponent)
    {
        source.skip();
        const auto sign = source.peekNextChar();

        if (sign == '+' || sign == '-')
            source.skip();

        // An exponent marker must be followed by digits: "1e" and "1e+" fail, "1e+3" passes.
        if (skipDecimalDigits (source) == 0)
            return false;
    }

    const auto suffix = source.peekNextChar();

    if (suffix == 'f' || suffix == 'F')
    {
        source.skip();
        return true;
    }

    // A bare run of digits such as "12" returns false here and is left to the integer parsers,
    // while "12.0", "1e3" and "12f" are floats.
    return hasPoint || hasExponent;
}

bool ChordTokenizerFunctions::parseHexLiteral (juce::CodeDocument::Iterator& source)
{
    skipMinusSign (source);

    // nextChar consumes the character, unlike peekNextChar, so a failed attempt has already moved
    // the iterator.
    if (source.nextChar() != '0')
        return false;

    const auto x = source.nextChar();

    if (x != 'x' && x != 'X')
        return false;

    int numDigits = 0;

    while (isHexDigit (source.peekNextChar()))
    {
        source.skip();
        ++numDigits;
    }

    return numDigits > 0 && skipIntegerSuffix (source);
}

bool ChordTokenizerFunctions::parseOctalLiteral (juce::CodeDocument::Iterator& source)
{
    skipMinusSign (source);

    // Both characters are consumed in turn, so "0" alone and "08" fail and only "0" followed by an
    // octal digit goes on.
    if (source.nextChar() != '0' || ! isOctalDigit (source.nextChar()))
        return false;

    while (isOctalDigit (source.peekNextChar()))
        source.skip();

    return skipIntegerSuffix (source);
}

bool ChordTokenizerFunctions::parseDecimalLiteral (juce::CodeDocument::Iterator& source)
{
    skipMinusSign (source);
    return skipDecimalDigits (source) > 0 && skipIntegerSuffix (source);
}

} // namespace lm

#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace lm
{

// Number-literal rules of the chord tokenizer. Each rule accepts one optional
// leading minus sign and leaves the iterator wherever it stopped, also after a
// failure: the caller copies the iterator before an attempt and restores it.
class ChordTokenizerFunctions
{
public:
    // Digits with an optional fraction and exponent and an optional f suffix;
    // a plain run of digits needs the suffix to count as a float.
    static bool parseFloatLiteral (juce::CodeDocument::Iterator& source);

    // 0x or 0X and hexadecimal digits, then the integer suffix check.
    static bool parseHexLiteral (juce::CodeDocument::Iterator& source);

    // A 0 followed by octal digits, then the integer suffix check.
    static bool parseOctalLiteral (juce::CodeDocument::Iterator& source);

    // Decimal digits, then the integer suffix check.
    static bool parseDecimalLiteral (juce::CodeDocument::Iterator& source);

private:
    static void skipMinusSign (juce::CodeDocument::Iterator& source);
    static int skipDecimalDigits (juce::CodeDocument::Iterator& source);
    static bool isDecimalDigit (juce::juce_wchar c);
    static bool isOctalDigit (juce::juce_wchar c);
    static bool isHexDigit (juce::juce_wchar c);

    // One optional l, L, u or U, and no letter or digit directly after it.
    static bool skipIntegerSuffix (juce::CodeDocument::Iterator& source);
};

} // namespace lm

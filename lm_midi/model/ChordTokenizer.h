#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace lm
{

// Tokeniser of the chord box: chord symbols and note names come out as
// keywords, other words as identifiers, and numbers, strings, brackets,
// punctuation and operators in their own classes. It has no state, so one
// instance may serve every editor.
class ChordTokenizer : public juce::CodeTokeniser
{
public:
    // Indices into the colour scheme.
    enum TokenType
    {
        tokenType_error = 0,
        tokenType_comment,
        tokenType_keyword,
        tokenType_operator,
        tokenType_identifier,
        tokenType_integer,
        tokenType_float,
        tokenType_string,
        tokenType_bracket,
        tokenType_punctuation,
        tokenType_preprocessor
    };

    ChordTokenizer() = default;
    ~ChordTokenizer() override = default;

    int readNextToken (juce::CodeDocument::Iterator& source) override;
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;

    // Words longer than this are identifiers without a look at their content.
    static constexpr int maxChordWordLength = 16;

private:
    static int readNumberOrError (juce::CodeDocument::Iterator& source, juce::juce_wchar first);
    static bool tryNumberLiteral (juce::CodeDocument::Iterator& source, int& tokenType);
    static int readMinusSign (juce::CodeDocument::Iterator& source);
    static int readOperator (juce::CodeDocument::Iterator& source, juce::juce_wchar first);
    static int readString (juce::CodeDocument::Iterator& source, juce::juce_wchar quote);
    static int readWord (juce::CodeDocument::Iterator& source);
    static bool isWordCharacter (juce::juce_wchar c);
    static void skipIfNext (juce::CodeDocument::Iterator& source, juce::juce_wchar c);

    static bool isChordOrNoteName (const juce::String& word);
    static bool splitRoot (const juce::String& chordPart, juce::String& quality);
};

} // namespace lm

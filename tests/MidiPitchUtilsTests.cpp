#include <gtest/gtest.h>

#include <lm_midi/lm_midi.h>

namespace midi_pitch_utils_tests
{

namespace
{

// The pitch class a spelling stands for, worked out from the letter and its
// accidentals, independent of the table.
int pitchClassOfSpelling (const juce::String& name)
{
    const int naturals[] = { 9, 11, 0, 2, 4, 5, 7 }; // A to G
    int pitchClass = naturals[name[0] - 'A'];

    for (int i = 1; i < name.length(); ++i)
        pitchClass += name[i] == '#' ? 1 : -1;

    return (pitchClass + 12) % 12;
}

} // namespace

TEST (MidiPitchUtils, eachNameSitsInTheColumnOfItsPitchClass)
{
    const lm::MidiPitchUtils table;
    ASSERT_EQ (table.noteNames.size(), 36);

    int numNames = 0;

    for (int cell = 0; cell < table.noteNames.size(); ++cell)
    {
        const auto& name = table.noteNames[cell];

        if (name.isEmpty())
            continue;

        ++numNames;
        EXPECT_EQ (cell % 12, pitchClassOfSpelling (name)) << name;
    }

    EXPECT_EQ (numNames, 19);
    EXPECT_EQ (table.noteNames[0], "C");
    EXPECT_EQ (table.noteNames[12 + 11], "Cb");
    EXPECT_EQ (table.noteNames[24 + 4], "Fb");
}

TEST (MidiPitchUtils, onlyExactCaseSensitiveSpellingsAreNoteNames)
{
    const auto& table = lm::MidiPitchUtils::getShared();

    for (auto name : { "C", "F#", "Bb", "Cb", "Fb", "E", "G#", "Db" })
        EXPECT_TRUE (table.isNoteName (name)) << name;

    // The empty cells must not make the empty text a name.
    for (auto text : { "", "c", "bb", "f#", "E#", "B#", "H", "Bbb", "C##", " C", "C ", "Cm" })
        EXPECT_FALSE (table.isNoteName (text)) << text;
}

} // namespace midi_pitch_utils_tests

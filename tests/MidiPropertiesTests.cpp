/*
 * Tests for lm::MidiProperties: its defaults, how it copies, which time signature applies at a
 * beat position, and how key-signature meta events become key names. Helpers build meta events
 * from raw bytes, so a test can supply well-formed and malformed events alike. Time-signature
 * stamps are in ticks. Each test starts from a fresh MidiProperties and, where needed, fills its
 * public signature list directly.
 */
#include <gtest/gtest.h>

#include <lm_midi/lm_midi.h>

#include <vector>

namespace midi_properties_tests
{

namespace
{

// Taking the raw bytes lets the tests form truncated or inconsistent meta events that the juce
// factory functions would not produce.
juce::MidiMessage rawMessage (std::vector<juce::uint8> bytes, double stamp = 0.0)
{
    return juce::MidiMessage (bytes.data(), (int) bytes.size(), stamp);
}

juce::MidiMessage timeSig (int numerator, int denominatorExponent, double stamp)
{
    // The denominator is given as a power-of-two exponent, so 2 means quarters and 3 means
    // eighths.
    return rawMessage ({ 0xff, 0x58, 0x04, (juce::uint8) numerator, (juce::uint8) denominatorExponent, 24, 8 }, stamp);
}

juce::MidiMessage keySig (int sharpsOrFlats, int mode)
{
    // Casting through int8 stores a negative count as its two's-complement byte, so -3 is sent as
    // 0xFD.
    return rawMessage ({ 0xff, 0x59, 0x02, (juce::uint8) (juce::int8) sharpsOrFlats, (juce::uint8) mode });
}

using Sig = std::pair<int, int>;

} // namespace

TEST (MidiPropertiesTest, DefaultsAreThoseOfAFreshClip)
{
    lm::MidiProperties p;
    EXPECT_EQ (p.fileTicksPerQuarterNote, 1024);
    EXPECT_EQ (p.ticksPerQuarterNote, 1024);
    EXPECT_EQ (p.tempo, 80.0);
    EXPECT_EQ (p.timeScale, 1.0);
    EXPECT_TRUE (p.tracks.isEmpty());
    EXPECT_EQ (p.lengthBeats, 0.0);
    EXPECT_TRUE (p.keySignatures.isEmpty());
    EXPECT_TRUE (p.timeSignatures.isEmpty());

    // Index 14 is the last entry in each table, so the tables can only hold names for counts from
    // 0 to 14.
    for (auto* table : { &p.majorSharpKeys, &p.minorSharpKeys, &p.majorFlatKeys, &p.minorFlatKeys })
        EXPECT_EQ (table->size(), 15);

    EXPECT_EQ (p.majorSharpKeys[14], "Cx");
    EXPECT_EQ (p.minorSharpKeys[14], "Axm");
    EXPECT_EQ (p.majorFlatKeys[14], "Cbb");
    EXPECT_EQ (p.minorFlatKeys[14], "Abbm");
}

TEST (MidiPropertiesTest, CopyIsIndependentOfItsSource)
{
    lm::MidiProperties a;
    a.tracks.add ({ 0, "Bass" });
    a.timeSignatures.add (timeSig (3, 2, 0));

    // Changes to the copy must not reach the source, so the source's lists keep their entries
    // after the copy is cleared.
    lm::MidiProperties b (a);
    b.tracks.clear();
    b.timeSignatures.clear();
    b.lengthBeats = 7.0;

    EXPECT_EQ (a.tracks.size(), 1);
    EXPECT_EQ (a.timeSignatures.size(), 1);
    EXPECT_EQ (a.lengthBeats, 0.0);
}

TEST (MidiPropertiesTest, TimeSignatureInForceIsTheLatestAtOrBeforeThePosition)
{
    lm::MidiProperties p;
    // With no events, every position falls back to 4/4.
    EXPECT_EQ (p.getTimeSigAtBeats (0.0), Sig (4, 4));
    EXPECT_EQ (p.getTimeSigAtBeats (123.0), Sig (4, 4));

    // With 1024 ticks per quarter note, stamp 1024 is beat 1.0 and stamp 4096 is beat 4.0.
    // Exponent 2 gives 3/4 and exponent 3 gives 6/8.
    p.timeSignatures.add (timeSig (3, 2, 1024));
    p.timeSignatures.add (timeSig (6, 3, 4096));

    const struct { double beats; Sig expected; } cases[] = {
        { 0.5, { 4, 4 } },   // before the first event
        { 1.0, { 3, 4 } },   // an event exactly at the position counts
        { 3.99, { 3, 4 } },
        { 4.0, { 6, 8 } },
        { 100.0, { 6, 8 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (p.getTimeSigAtBeats (c.beats), c.expected) << c.beats;
}

TEST (MidiPropertiesTest, KeyNamesFollowSharpsFlatsAndMode)
{
    lm::MidiProperties p;

    // Every expected name equals the entry at index |sf|, taken from a sharp table for positive
    // counts and a flat table for negative ones, so -3 gives flat-table index 3, "Eb". Any count
    // outside -14..14 has no name.
    const struct { int sf; int mode; const char* name; } cases[] = {
        { 0, 0, "C" },   { 0, 1, "Am" },  { -3, 0, "Eb" }, { 4, 1, "C#m" },
        { -7, 1, "Abm" }, { 9, 0, "D#" }, { 9, 1, "B#m" }, { 14, 0, "Cx" },
        { -14, 1, "Abbm" }, { 2, 5, "Bm" },  // any mode but 0 is minor
        { 15, 0, "" }, { -15, 0, "" }, { -128, 1, "" }, { 127, 0, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (p.getKeySigFromMidiMessage (keySig (c.sf, c.mode)), juce::String (c.name)) << c.sf << "/" << c.mode;
}

TEST (MidiPropertiesTest, MessagesThatAreNotKeySignaturesHaveNoKeyName)
{
    lm::MidiProperties p;
    EXPECT_EQ (p.getKeySigFromMidiMessage (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)), "");
    EXPECT_EQ (p.getKeySigFromMidiMessage (juce::MidiMessage::tempoMetaEvent (500000)), "");
    EXPECT_EQ (p.getKeySigFromMidiMessage (timeSig (3, 2, 0)), "");
}

TEST (MidiPropertiesTest, KeySignatureWithTooFewDataBytesHasNoKeyName)
{
    lm::MidiProperties p;
    // The length byte and the data actually present must both reach two bytes, or no name is
    // given.
    EXPECT_EQ (p.getKeySigFromMidiMessage (rawMessage ({ 0xff, 0x59, 0x01, 0x03 })), "");
    EXPECT_EQ (p.getKeySigFromMidiMessage (rawMessage ({ 0xff, 0x59, 0x00 })), "");
    EXPECT_EQ (p.getKeySigFromMidiMessage (rawMessage ({ 0xff, 0x59 })), "");
    // The length byte claims two data bytes, but only one is there.
    EXPECT_EQ (p.getKeySigFromMidiMessage (rawMessage ({ 0xff, 0x59, 0x02, 0x03 })), "");
}

TEST (MidiPropertiesTest, UnreadableTimeSignatureCountsAsNoEvent)
{
    // These cover short payloads, a length byte that overstates the data, and denominator
    // exponents above 7.
    const std::vector<juce::MidiMessage> unreadable = {
        rawMessage ({ 0xff, 0x58, 0x01, 0x03 }, 0),        // denominator byte missing
        rawMessage ({ 0xff, 0x58, 0x00 }, 0),
        rawMessage ({ 0xff, 0x58 }, 0),
        rawMessage ({ 0xff, 0x58, 0x04, 0x03 }, 0),        // length claims more than is there
        timeSig (3, 8, 0),                                 // 2^8 is no musical denominator
        timeSig (3, 31, 0),
        timeSig (3, 255, 0),
    };

    for (const auto& bad : unreadable)
    {
        lm::MidiProperties alone;
        alone.timeSignatures.add (bad);
        EXPECT_EQ (alone.getTimeSigAtBeats (1.0), Sig (4, 4));

        // It does not end an earlier, readable signature either.
        lm::MidiProperties afterValid;
        afterValid.timeSignatures.add (timeSig (3, 2, 0));
        // Moving the bad event to beat 1.0 checks that it is skipped, so the 3/4 from beat 0 still
        // applies at beat 2.
        afterValid.timeSignatures.add (bad.withTimeStamp (1024));
        EXPECT_EQ (afterValid.getTimeSigAtBeats (2.0), Sig (3, 4));
    }
}

TEST (MidiPropertiesTest, LargestMusicalDenominatorIsStillRead)
{
    lm::MidiProperties p;
    p.timeSignatures.add (timeSig (5, 7, 0));
    // Exponent 7 gives 2^7 = 128 and is accepted, while exponent 8 is rejected in the previous
    // test.
    EXPECT_EQ (p.getTimeSigAtBeats (0.0), Sig (5, 128));
}

} // namespace midi_properties_tests

#include <gtest/gtest.h>

#include "lm_midi/lm_midi.h"

#include <cmath>
#include <limits>

namespace slice_arithmetic_tests
{

namespace
{

constexpr double none = -1.0;

struct SliceCase
{
    const char* what;
    double lengthBeats;
    double size;
    double shift;
    int bank;
    int note;
    double start;
    double end;
};

std::ostream& operator<< (std::ostream& out, const SliceCase& c) { return out << c.what; }

class SliceForNote : public ::testing::TestWithParam<SliceCase> {};

} // namespace

TEST_P (SliceForNote, a_note_chooses_the_slice_position_of_its_bank)
{
    const auto c = GetParam();
    const auto slice = lm::SingleMidiSamplerSource::sliceForNote (c.note, c.lengthBeats, c.size, c.shift, c.bank, 128);

    EXPECT_EQ (slice.start, c.start);
    EXPECT_EQ (slice.end, c.end);
    EXPECT_EQ (slice.isNone(), c.start == none && c.end == none);
}

INSTANTIATE_TEST_SUITE_P (
    SliceArithmetic, SliceForNote,
    ::testing::Values (
        // 16 beats, size 4: five positions, position 0 empty without a shift.
        SliceCase { "16/4/0 note 60 (position 0)", 16, 4, 0, 0, 60, none, none },
        SliceCase { "16/4/0 note 61", 16, 4, 0, 0, 61, 0, 4 },
        SliceCase { "16/4/0 note 64", 16, 4, 0, 0, 64, 12, 16 },
        SliceCase { "16/4/0 note 65 wraps to position 0", 16, 4, 0, 0, 65, none, none },
        SliceCase { "16/4/0 default note 1", 16, 4, 0, 0, 1, 0, 4 },
        // With a shift, position 0 is the partial slice ending at the shift.
        SliceCase { "16/4/1 note 60", 16, 4, 1, 0, 60, -3, 1 },
        SliceCase { "16/4/1 note 61", 16, 4, 1, 0, 61, 1, 5 },
        SliceCase { "16/4/1 note 64 reaches past the end", 16, 4, 1, 0, 64, 13, 17 },
        // A shift of a whole number of sizes, or -0.0, is no shift at all.
        SliceCase { "16/4/4 note 60", 16, 4, 4, 0, 60, none, none },
        SliceCase { "16/4/4 note 61", 16, 4, 4, 0, 61, 0, 4 },
        SliceCase { "16/4/8 note 64", 16, 4, 8, 0, 64, 12, 16 },
        SliceCase { "16/4/-0.0 note 60", 16, 4, -0.0, 0, 60, none, none },
        SliceCase { "16/4/-0.0 note 61", 16, 4, -0.0, 0, 61, 0, 4 },
        SliceCase { "16/4/-4 note 61", 16, 4, -4, 0, 61, 0, 4 },
        // A negative shift is brought into [0, size).
        SliceCase { "16/4/-1 note 61", 16, 4, -1, 0, 61, 3, 7 },
        // 17 beats: the partial last slice is a position of its own.
        SliceCase { "17/4/0 note 5", 17, 4, 0, 0, 5, 16, 20 },
        SliceCase { "17/4/3 note 5 starts past the end", 17, 4, 3, 0, 5, none, none },
        SliceCase { "17/4/1 note 5 starts exactly at the end", 17, 4, 1, 0, 5, none, none },
        // 600 beats, size 1: 601 positions in five banks, the last of 89.
        SliceCase { "600/1 bank 0 note 0", 600, 1, 0, 0, 0, none, none },
        SliceCase { "600/1 bank 0 note 127", 600, 1, 0, 0, 127, 126, 127 },
        SliceCase { "600/1 bank 1 note 0", 600, 1, 0, 1, 0, 127, 128 },
        SliceCase { "600/1 bank 4 note 88", 600, 1, 0, 4, 88, 599, 600 },
        SliceCase { "600/1 bank 4 note 89 wraps in the short bank", 600, 1, 0, 4, 89, 511, 512 },
        SliceCase { "600/1 bank 7 reads bank 2", 600, 1, 0, 7, 0, 255, 256 },
        // A pad without a file.
        SliceCase { "empty/4/0 note 0", 0, 4, 0, 0, 0, none, none },
        SliceCase { "empty/4/0 note 1", 0, 4, 0, 0, 1, none, none },
        SliceCase { "empty/4/0 note 60", 0, 4, 0, 0, 60, none, none },
        SliceCase { "empty/4/0.5 note 1", 0, 4, 0.5, 0, 1, -3.5, 0.5 },
        SliceCase { "empty/4/0.5 note 77", 0, 4, 0.5, 0, 77, -3.5, 0.5 },
        // Values the parameters never give must not produce NaN ranges.
        SliceCase { "size 0", 16, 0, 0, 0, 61, none, none },
        SliceCase { "size NaN", 16, std::numeric_limits<double>::quiet_NaN(), 0, 0, 61, none, none },
        SliceCase { "shift infinite", 16, 4, std::numeric_limits<double>::infinity(), 0, 61, none, none },
        SliceCase { "negative bank chooses nothing", 600, 1, 0, -1, 61, none, none }));

TEST (SliceArithmetic, a_huge_clip_length_neither_overflows_nor_loses_the_first_slices)
{
    // A clip length comes from file content: a few events with huge delta
    // times make it enormous. The arithmetic must stay defined (the
    // sanitizer build checks the integer steps) and still address bank 0.
    const auto slice = lm::SingleMidiSamplerSource::sliceForNote (61, 1.0e300, 0.125, 0, 0, 128);
    EXPECT_EQ (slice.start, 7.5);
    EXPECT_EQ (slice.end, 7.625);

    const auto farBank = lm::SingleMidiSamplerSource::sliceForNote (0, 1.0e300, 0.125, 0, 1 << 30, 128);
    EXPECT_TRUE (std::isfinite (farBank.start));
}

TEST (SliceArithmetic, position_and_bank_counts_match_the_clip)
{
    struct Row { double length, size; juce::int64 positions, banks; };

    for (const auto& r : { Row { 16, 4, 5, 1 }, Row { 17, 4, 6, 1 }, Row { 600, 1, 601, 5 },
                           Row { 0, 4, 1, 1 }, Row { 127, 1, 128, 1 }, Row { 128, 1, 129, 2 } })
    {
        SCOPED_TRACE (juce::String (r.length) + " / " + juce::String (r.size));
        const auto positions = lm::MidiSamplerSource::slicePositionCount (r.length, r.size);
        EXPECT_EQ (positions, r.positions);
        EXPECT_EQ (lm::MidiSamplerSource::bankCount (positions, 128), r.banks);
    }
}

} // namespace slice_arithmetic_tests

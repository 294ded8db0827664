#pragma once

namespace lm
{

// What cuts a pad's file into slices: the file's length, the slice size and
// shift in beats, and the bank of slice positions a note chooses from. A note
// reads all four as one set: a slice taken from the size of one setting and
// the shift or bank of another would be a slice that no setting chose.
struct SliceGeometry
{
    double lengthBeats = 0.0;
    double size = 1.0;
    double shift = 0.0;
    int bank = 0;

    bool operator== (const SliceGeometry& other) const noexcept
    {
        return lengthBeats == other.lengthBeats && size == other.size && shift == other.shift && bank == other.bank;
    }

    bool operator!= (const SliceGeometry& other) const noexcept { return ! operator== (other); }
};

} // namespace lm

#pragma once

#include <array>

namespace lm
{

// The slot or note indices that one input note selects. It lives on the stack
// of the audio thread's note-on handling, so it has a fixed capacity and never
// allocates; the combined grid returns at most one entry per mapping slot.
class SliceIndexList
{
public:
    static constexpr int capacity = 128;

    // False, and nothing stored, when the list is full.
    bool add (int value) noexcept
    {
        if (count >= capacity)
            return false;

        values[(size_t) count++] = value;
        return true;
    }

    bool addIfNotAlreadyThere (int value) noexcept
    {
        return contains (value) || add (value);
    }

    bool contains (int value) const noexcept
    {
        for (int i = 0; i < count; ++i)
            if (values[(size_t) i] == value)
                return true;

        return false;
    }

    int size() const noexcept       { return count; }
    bool isEmpty() const noexcept   { return count == 0; }
    void clear() noexcept           { count = 0; }

    // 0 outside the list, as juce::Array answers out-of-range reads.
    int operator[] (int index) const noexcept
    {
        return (index >= 0 && index < count) ? values[(size_t) index] : 0;
    }

    const int* begin() const noexcept { return values.data(); }
    const int* end() const noexcept   { return values.data() + count; }

private:
    std::array<int, capacity> values {};
    int count = 0;
};

} // namespace lm

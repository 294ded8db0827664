#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>

namespace lm
{

// Which numbered tracks or channels let their notes through: tracks by their
// track index, channels by channel - 1. A number the set does not hold, a
// negative one included, lets nothing through. The owners of the switches
// (the engine's parameters) hand a copy of their states to the filters.
class FilterSwitches
{
public:
    FilterSwitches() = default;
    FilterSwitches (std::initializer_list<bool> states);

    // count switches, all on or all off.
    static FilterSwitches uniform (int count, bool on);

    void add (bool on);
    void set (int index, bool on);

    int size() const noexcept;
    bool isOn (int index) const noexcept;

private:
    juce::Array<bool> states;
};

} // namespace lm

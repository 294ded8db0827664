/*
 * Holds an ordered list of on/off switches addressed by index. Out-of-range reads count as off,
 * and out-of-range writes are ignored.
 */
#include "FilterSwitches.h"

namespace lm
{

FilterSwitches::FilterSwitches (std::initializer_list<bool> initialStates)
{
    for (const auto on : initialStates)
        add (on);
}

FilterSwitches FilterSwitches::uniform (int count, bool on)
{
    FilterSwitches result;
    // jmax clamps a negative count to zero, so uniform (-3, true) gives an empty set.
    result.states.insertMultiple (0, on, juce::jmax (0, count));
    return result;
}

void FilterSwitches::add (bool on)
{
    states.add (on);
}

void FilterSwitches::set (int index, bool on)
{
    if (juce::isPositiveAndBelow (index, states.size()))
        states.set (index, on);
}

int FilterSwitches::size() const noexcept
{
    return states.size();
}

bool FilterSwitches::isOn (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, states.size()) && states.getUnchecked (index);
}

} // namespace lm

#pragma once

#include <juce_core/juce_core.h>

namespace lm
{

// The MIDI files that the product accepts: the name matches "*.mid;*.midi" ignoring
// case, and the file exists and is not a folder. Every folder passes.
class MidiFileFilter : public juce::WildcardFileFilter
{
public:
    MidiFileFilter();
    ~MidiFileFilter() override = default;

    bool isFileSuitable (const juce::File& file) const override;
};

} // namespace lm

#pragma once

#include <juce_core/juce_core.h>

namespace lm
{

// The instrument files that the product accepts: the name matches "*.sfz" ignoring
// case, and the file exists and is not a folder. Every folder passes.
class InstrumentFileFilter : public juce::WildcardFileFilter
{
public:
    InstrumentFileFilter();
    ~InstrumentFileFilter() override = default;

    bool isFileSuitable (const juce::File& file) const override;
};

} // namespace lm

#include "../../lm_midi.h"

namespace lm
{

InstrumentFileFilter::InstrumentFileFilter()
    : juce::WildcardFileFilter ("*.sfz", "*", "Instrument files")
{
}

bool InstrumentFileFilter::isFileSuitable (const juce::File& file) const
{
    // A folder named like a file, or a name without a file, is nothing to load.
    return juce::WildcardFileFilter::isFileSuitable (file) && file.existsAsFile();
}

} // namespace lm

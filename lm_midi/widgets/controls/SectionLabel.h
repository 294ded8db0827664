#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lm
{

// A heading: the text it is built with is shown upper-cased, in the caption
// colour. Text set later through the label's own setter is shown as given.
class SectionLabel : public juce::Label
{
public:
    SectionLabel (const juce::String& text, juce::Justification justification);
    ~SectionLabel() override;

    static constexpr juce::uint32 captionColour = 0xcc89857e;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionLabel)
};

} // namespace lm

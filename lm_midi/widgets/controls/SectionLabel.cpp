/*
 * Builds a heading label with its initial text upper-cased and in the caption colour.
 */
#include "../../lm_midi.h"

namespace lm
{

SectionLabel::SectionLabel (const juce::String& text, juce::Justification justification)
    : juce::Label ({}, text.toUpperCase())
{
    setJustificationType (justification);
    setColour (juce::Label::textColourId, juce::Colour (captionColour));
}

SectionLabel::~SectionLabel() = default;

} // namespace lm

/*
 * Builds typefaces from font data embedded in the binary: create() makes a new display typeface on
 * each call, while get() and getTitle() each keep one in a function-local static, made at the
 * first call and shared by reference count.
 */
#include "../../lm_midi.h"

#include <MorvixData.h>

namespace lm
{

const juce::String DisplayTypeface::typefaceName ("SFUIDisplay-Medium");

juce::Typeface::Ptr DisplayTypeface::create()
{
    return juce::Typeface::createSystemTypefaceFor (MorvixData::InterDisplayMedium_otf,
                                                    (size_t) MorvixData::InterDisplayMedium_otfSize);
}

juce::Typeface::Ptr DisplayTypeface::get()
{
    static const juce::Typeface::Ptr shared = create();
    return shared;
}

juce::Font DisplayTypeface::font (float height)
{
    // Every font made here shares the one typeface held by get().
    return juce::Font (get()).withHeight (height);
}

juce::Typeface::Ptr DisplayTypeface::getTitle()
{
    static const juce::Typeface::Ptr title = juce::Typeface::createSystemTypefaceFor (MorvixData::InterDisplayBold_otf,
                                                                                       (size_t) MorvixData::InterDisplayBold_otfSize);
    return title;
}

} // namespace lm

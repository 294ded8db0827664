#include "../../lm_midi.h"

namespace lm
{

juce::Array<juce::WeakReference<juce::LookAndFeel>>& SharedDefaultLookAndFeel::installed()
{
    static juce::Array<juce::WeakReference<juce::LookAndFeel>> list;
    return list;
}

void SharedDefaultLookAndFeel::makeDefault (juce::LookAndFeel* lookAndFeel)
{
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel);

    // Fonts already resolved through the previous default stay cached by
    // name; forget them so that every font resolves through the new one.
    juce::Typeface::clearTypefaceCache();
}

void SharedDefaultLookAndFeel::install (juce::LookAndFeel& lookAndFeel)
{
    auto& list = installed();
    list.removeAllInstancesOf (&lookAndFeel);
    list.add (&lookAndFeel);
    makeDefault (&lookAndFeel);
}

void SharedDefaultLookAndFeel::uninstall (juce::LookAndFeel& lookAndFeel)
{
    auto& list = installed();
    list.removeAllInstancesOf (&lookAndFeel);
    list.removeAllInstancesOf (nullptr);

    if (&juce::LookAndFeel::getDefaultLookAndFeel() != &lookAndFeel)
        return;

    makeDefault (list.isEmpty() ? nullptr : list.getLast().get());
}

int SharedDefaultLookAndFeel::getNumInstalled()
{
    auto& list = installed();
    list.removeAllInstancesOf (nullptr);
    return list.size();
}

} // namespace lm

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "LinkDialog.h"

namespace lm
{

// The about dialog: the product and its version, and links to the maker's web
// site, the tutorial videos and the user manual.
class About : public LinkDialog
{
public:
    explicit About (MorvixMixerProcessor& processor);
    ~About() override;

    void resized() override;

    // "Morvix 2 version - " and the build's version, the same in both builds.
    static juce::String versionText();

    juce::Label versionLabel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (About)
};

} // namespace lm

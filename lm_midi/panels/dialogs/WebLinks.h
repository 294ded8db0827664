#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace lm
{

// The maker's web pages that the editor opens (the header's shop icon, the
// about and contact dialogs), kept in this one place. The maker's real
// addresses are not known: these are named placeholders on the reserved
// larkmoor.example domain, so nothing points at anybody else's site.
//
// Pages open through openUrl, which tests replace so that no browser starts.
// Message thread only.
class WebLinks
{
public:
    static juce::URL shop();
    static juce::URL website();
    static juce::URL tutorialVideos();
    static juce::URL userManual();
    static juce::URL feedbackForm();
    static juce::URL bugReportForm();
    static juce::URL inquiryForm();

    // The about dialog's web-site caption, naming the site's address.
    static juce::String websiteCaption();

    // Opens a page in the default browser; an empty URL does nothing. True
    // when a page was handed on.
    static bool open (const juce::URL& url);

    // What open() hands a non-empty URL to; by default the framework's
    // launchInDefaultBrowser. Replaced by tests.
    static std::function<bool (const juce::URL&)> openUrl;

    static const juce::String siteAddress;
};

} // namespace lm

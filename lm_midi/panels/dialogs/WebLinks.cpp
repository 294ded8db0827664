/*
 * Builds the maker's page URLs from siteAddress and opens them through the replaceable openUrl
 * hook.
 */
#include "../../lm_midi.h"

namespace lm
{

const juce::String WebLinks::siteAddress ("https://larkmoor.example/");

// The default hook, whose result is what open returns.
std::function<bool (const juce::URL&)> WebLinks::openUrl = [] (const juce::URL& url)
{
    return url.launchInDefaultBrowser();
};

// Each page is siteAddress with a relative path appended; website is siteAddress alone.
juce::URL WebLinks::shop()           { return juce::URL (siteAddress + "shop"); }
juce::URL WebLinks::website()        { return juce::URL (siteAddress); }
juce::URL WebLinks::tutorialVideos() { return juce::URL (siteAddress + "morvix2/tutorials"); }
juce::URL WebLinks::userManual()     { return juce::URL (siteAddress + "morvix2/manual.pdf"); }
juce::URL WebLinks::feedbackForm()   { return juce::URL (siteAddress + "contact/feedback"); }
juce::URL WebLinks::bugReportForm()  { return juce::URL (siteAddress + "contact/bug-report"); }
juce::URL WebLinks::inquiryForm()    { return juce::URL (siteAddress + "contact/inquiry"); }

juce::String WebLinks::websiteCaption()
{
    return "Visit us at larkmoor.example";
}

bool WebLinks::open (const juce::URL& url)
{
    // An empty URL or a cleared hook returns false without calling anything.
    if (url.isEmpty() || openUrl == nullptr)
        return false;

    return openUrl (url);
}

} // namespace lm

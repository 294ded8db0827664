/*
 * Reads the per-user settings that decide the editor's size and whether the browser column shows,
 * reaching them through a processor's engine, and maps those two choices to a window size; each
 * query reads the settings anew.
 */
#include "../../lm_midi.h"

namespace lm
{

bool GuiSize::isLarge (LMAppProperties* settings)
{
    if (settings == nullptr)
        return false;

    auto* user = settings->getGlobalAppProperties().getUserSettings();

    // The value is compared before the key is checked: an absent key reads as getIntValue's
    // default of 0, which never equals 676, so only a stored 676 counts as large.
    return user != nullptr
        && user->getIntValue (LMAppProperties::GUI_MAIN_PANEL_HEIGHT_KEY) == largeHeight
        && user->containsKey (LMAppProperties::GUI_MAIN_PANEL_HEIGHT_KEY);
}

bool GuiSize::isLarge (MidiProcessor& engine)           { return isLarge (settingsOf (engine).get()); }
bool GuiSize::isLarge (MorvixMixerProcessor& processor) { return isLarge (settingsOf (processor).get()); }

bool GuiSize::isBrowserShown (LMAppProperties* settings)
{
    if (settings == nullptr)
        return true;

    auto* user = settings->getGlobalAppProperties().getUserSettings();

    // Any missing link (settings, user file or key) counts as shown; only a stored false hides the
    // browser.
    return user == nullptr
        || ! user->containsKey (LMAppProperties::SHOW_BROWSER_KEY)
        || user->getBoolValue (LMAppProperties::SHOW_BROWSER_KEY);
}

bool GuiSize::isBrowserShown (MorvixMixerProcessor& processor) { return isBrowserShown (settingsOf (processor).get()); }

std::shared_ptr<LMAppProperties> GuiSize::settingsOf (MidiProcessor& engine)
{
    // Null when the engine has no combined source, which makes both queries above fall back to
    // their defaults.
    return engine.combinedSource != nullptr ? engine.combinedSource->appProperties : nullptr;
}

std::shared_ptr<LMAppProperties> GuiSize::settingsOf (MorvixMixerProcessor& processor)
{
    return processor.midiProcessor != nullptr ? settingsOf (*processor.midiProcessor) : nullptr;
}

juce::Rectangle<int> GuiSize::windowSize (bool large, bool browserShown)
{
    // The heights are largeHeight and smallHeight; 543 is 676 × 1086 / 1352, the small scale.
    if (browserShown)
        return large ? juce::Rectangle<int> (1352, 676) : juce::Rectangle<int> (1086, 543);

    return large ? juce::Rectangle<int> (902, 676) : juce::Rectangle<int> (722, 543);
}

} // namespace lm

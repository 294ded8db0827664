#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace lm
{

class LMAppProperties;
class MidiProcessor;
class MorvixMixerProcessor;

// The editor exists in a large and a small size, and shows or hides the
// browser column; both are per-user settings. Every paint and layout asks
// again (nothing caches the answer), so a changed setting takes effect at the
// next repaint. Message thread only.
class GuiSize
{
public:
    // Large when "GUIMainPanelHeight" is present and equals 676; small otherwise,
    // also when there are no settings at all.
    static bool isLarge (LMAppProperties* settings);
    static bool isLarge (MidiProcessor& engine);
    static bool isLarge (MorvixMixerProcessor& processor);

    // Shown when "ShowBrowser" is absent or true.
    static bool isBrowserShown (LMAppProperties* settings);
    static bool isBrowserShown (MorvixMixerProcessor& processor);

    // The settings object of the processor's engine (may be null), shared for
    // as long as the caller holds it.
    static std::shared_ptr<LMAppProperties> settingsOf (MidiProcessor& engine);
    static std::shared_ptr<LMAppProperties> settingsOf (MorvixMixerProcessor& processor);

    // The window size for a GUI size and browser state.
    static juce::Rectangle<int> windowSize (bool large, bool browserShown);

    static constexpr int largeHeight = 676;
    static constexpr int smallHeight = 543;

    // The small GUI's dimensions are the large ones scaled by this.
    static constexpr double smallScale = 1086.0 / 1352.0;

    // A length of the large GUI, or its small counterpart.
    static constexpr double pick (bool large, double largeValue, double smallValue) noexcept
    {
        return large ? largeValue : smallValue;
    }
};

} // namespace lm

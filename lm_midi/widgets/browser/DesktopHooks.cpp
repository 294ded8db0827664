/*
 * Gives the defaults of the desktop hooks, std::function statics that can be reassigned: revealing
 * a file, approving files dragged out, and asking whether the host is active.
 */
#include "../../lm_midi.h"

namespace lm
{

std::function<void (const juce::File&)> DesktopHooks::revealFile = [] (const juce::File& file)
{
    file.revealToUser();
};

std::function<bool (const juce::StringArray&, bool)> DesktopHooks::dragFilesOut = [] (const juce::StringArray&, bool)
{
    return true;
};

std::function<bool (juce::Component&)> DesktopHooks::isHostActive = [] (juce::Component& asking)
{
    auto* link = HostWindowLink::of (asking);
    // The host counts as active inside an app-extension sandbox or without a host window link.
    return juce::SystemStats::isRunningInAppExtensionSandbox() || link == nullptr || link->isHostApplicationActive();
};

void DesktopHooks::offerExternalDrop (juce::StringArray& files, bool canMoveFiles)
{
    if (files.isEmpty())
        return;

    // A hook that refuses empties the list, so nothing is dropped.
    if (dragFilesOut != nullptr && ! dragFilesOut (files, canMoveFiles))
        files.clear();
}

} // namespace lm

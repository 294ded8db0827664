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

std::function<bool()> DesktopHooks::isHostActive = []
{
    return juce::SystemStats::isRunningInAppExtensionSandbox() || juce::Process::isForegroundProcess();
};

void DesktopHooks::offerExternalDrop (juce::StringArray& files, bool canMoveFiles)
{
    if (files.isEmpty())
        return;

    if (dragFilesOut != nullptr && ! dragFilesOut (files, canMoveFiles))
        files.clear();
}

} // namespace lm

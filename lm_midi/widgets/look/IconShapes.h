#pragma once

#include <juce_graphics/juce_graphics.h>

namespace lm
{

// The outlines of the editor's icons and logos, kept as JUCE path data that
// tools/SkinGenerator.cpp draws and writes into IconShapes.cpp. Each is in its
// own design square: scale it to its box keeping proportions.
class IconShapes
{
public:
    static juce::Path getMorvixShape();
    static juce::Path getLarkmoorShape();
    static juce::Path getSettingsShape();
    static juce::Path getFeedbackShape();
    static juce::Path getInfoShape();
    static juce::Path getResizeShape();
    static juce::Path getStoreShape();
    static juce::Path getCloseShape();
    static juce::Path getVideoShape();
    static juce::Path getWebShape();
    static juce::Path getBugShape();
    static juce::Path getQandAShape();
    static juce::Path getDragIconShape();
    static juce::Path getEditShape();
    static juce::Path getCheckShape();
    static juce::Path getFavShape();
    static juce::Path getFavOutlineShape();
    static juce::Path getFolderShape();
    static juce::Path getMidiFileShape();
    static juce::Path getGoUpShape();
};

} // namespace lm

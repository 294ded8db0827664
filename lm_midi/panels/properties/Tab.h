#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace lm
{

// One tab of the property panel: its name, its background colour and its
// content. The panel keeps the content for the editor's life, whatever tabs
// are shown, so the tab strip never owns it.
struct Tab
{
    juce::String name;
    juce::Colour colour;
    std::shared_ptr<juce::Component> content;
    bool deleteWhenNotNeeded = false;
};

} // namespace lm

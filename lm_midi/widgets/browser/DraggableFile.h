#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lm
{

// A small icon, with an optional caption under it, from which the user drags
// a file out of the plug-in (the edited pad from the browser, slices from the
// export panel). The owner fills `files` (only the first path is dragged by
// the handle itself) and decides, as the drag's container, what an
// application outside the plug-in receives. Message thread only.
class DraggableFile : public juce::Component
{
public:
    DraggableFile();
    ~DraggableFile() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // The first path names an existing file that is not a folder. Asked anew
    // each time: the file may have gone since the path was set.
    bool hasValidFile() const;

    // What a container may hand to another application for a drag from this
    // handle: the first path when it is valid, else nothing.
    juce::StringArray getFilesToHandOut() const;

    // The colour the icon is drawn in at this moment.
    juce::Colour getCurrentIconColour() const;

    // The icon's colour: whitesmoke at the given opacity while the mouse is
    // over the handle (or drags it) and the file is valid, else the icon
    // colour at the resting alpha.
    static juce::Colour iconColourFor (juce::Colour iconColour, bool mouseOverOrDragging, bool validFile, float opacity);

    // The drag's description: the first path as text.
    juce::var getDragDescription() const;

    juce::StringArray files;
    juce::Path shape;
    juce::Colour iconColour { juce::Colours::white };
    juce::Colour textColour { juce::Colours::grey };
    juce::String text;
    // The alpha of the hover colour; lowered while a drag from the handle runs.
    float opacity = 1.0f;

    static constexpr juce::uint32 hoverColour = 0xfff5f5f5; // whitesmoke
    static constexpr juce::uint8 restingAlpha = 0xcc;
    static constexpr float draggingOpacity = 0.4f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DraggableFile)
};

} // namespace lm

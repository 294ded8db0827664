#pragma once

#include <juce_graphics/juce_graphics.h>

namespace lm
{

// The skin images: one PNG per role and GUI size, embedded in the deliverable
// (resources/images, drawn by tools/SkinGenerator.cpp). Widgets draw a skin
// only when their size equals the image's exactly, so the layouts are made of
// these images' sizes.
enum class SkinRole
{
    buttonFrame,        // text buttons
    textBox,            // the alert prompt's text field
    comboBox,
    label,
    meshButton,         // preset bar and prompt buttons; tab width
    smallMesh,          // slice panel buttons
    smallFrame,         // slice panel and filter buttons; tab depth
    dialogBackground,   // settings, about and contact dialogs, alert prompt
    toggleOff,          // parameter and channel buttons
    toggleOn,
    wideStepButton,     // value boxes
    stepButton,
    trackList,          // the track filter's list
    pad,                // pad grid cells
    playingPad,
    capturePad,
    rollBackground      // piano roll and playhead views
};

class SkinImages
{
public:
    // The image of a role for the large or the small GUI, decoded once through
    // the framework's image cache. Invalid when the resource is missing or
    // cannot be decoded.
    static juce::Image get (SkinRole role, bool large);

    // The window background of a window size; invalid for any other size.
    static juce::Image getEditorBackground (int width, int height);

    // The embedded resource's name ("ButtonFrame_large_png").
    static juce::String resourceName (SkinRole role, bool large);
    static juce::String editorBackgroundResourceName (int width, int height);

    // Every role, in declaration order.
    static const juce::Array<SkinRole>& allRoles();

    // Both sizes of one role, as the widgets hold them.
    struct Pair
    {
        juce::Image large, small;

        const juce::Image& forSize (bool isLarge) const& noexcept { return isLarge ? large : small; }

        // A pair that is about to go hands out a copy (images share their
        // pixels), so no caller keeps a reference into a temporary.
        juce::Image forSize (bool isLarge) && noexcept { return isLarge ? large : small; }
    };

    static Pair getPair (SkinRole role);

private:
    static const char* baseName (SkinRole role);
    static juce::Image fromResource (const juce::String& name);
};

} // namespace lm

/*
 * Maps each skin role to the name of a PNG embedded in the binary resources and decodes it through
 * juce::ImageCache. A role's base name gets a _large_png or _small_png suffix, and editor
 * backgrounds are named by their pixel size. The lookup gives an invalid image when no resource
 * carries the name.
 */
#include "../../lm_midi.h"

#include <MorvixData.h>

namespace lm
{

const char* SkinImages::baseName (SkinRole role)
{
    switch (role)
    {
        case SkinRole::buttonFrame:      return "ButtonFrame";
        case SkinRole::textBox:          return "TextBox";
        case SkinRole::comboBox:         return "ComboBox";
        case SkinRole::label:            return "Label";
        case SkinRole::meshButton:       return "MeshButton";
        case SkinRole::smallMesh:        return "SmallMesh";
        case SkinRole::smallFrame:       return "SmallFrame";
        case SkinRole::dialogBackground: return "DialogBackground";
        case SkinRole::toggleOff:        return "ToggleOff";
        case SkinRole::toggleOn:         return "ToggleOn";
        case SkinRole::wideStepButton:   return "WideStepButton";
        case SkinRole::stepButton:       return "StepButton";
        case SkinRole::trackList:        return "TrackList";
        case SkinRole::pad:              return "Pad";
        case SkinRole::playingPad:       return "PlayingPad";
        case SkinRole::capturePad:       return "CapturePad";
        case SkinRole::rollBackground:   return "RollBackground";
    }

    // Every enumerator has a case above, so this return only serves values outside the
    // enumeration.
    return "";
}

const juce::Array<SkinRole>& SkinImages::allRoles()
{
    // Kept in the same order as the enumeration and built once, on the first call; a role added to
    // SkinRole has to be added here as well as to the switch above.
    static const juce::Array<SkinRole> roles {
        SkinRole::buttonFrame, SkinRole::textBox, SkinRole::comboBox, SkinRole::label,
        SkinRole::meshButton, SkinRole::smallMesh, SkinRole::smallFrame, SkinRole::dialogBackground,
        SkinRole::toggleOff, SkinRole::toggleOn, SkinRole::wideStepButton, SkinRole::stepButton,
        SkinRole::trackList, SkinRole::pad, SkinRole::playingPad, SkinRole::capturePad,
        SkinRole::rollBackground
    };

    return roles;
}

juce::String SkinImages::resourceName (SkinRole role, bool large)
{
    return juce::String (baseName (role)) + (large ? "_large_png" : "_small_png");
}

juce::String SkinImages::editorBackgroundResourceName (int width, int height)
{
    // A 1352 by 676 window asks for EditorBackground_1352x676_png.
    return "EditorBackground_" + juce::String (width) + "x" + juce::String (height) + "_png";
}

juce::Image SkinImages::fromResource (const juce::String& name)
{
    int size = 0;

    // The resource lookup fills the size out-parameter; a null pointer means no resource of that
    // name, and the image cache is then not consulted.
    if (const auto* data = MorvixData::getNamedResource (name.toRawUTF8(), size))
        return juce::ImageCache::getFromMemory (data, size);

    return {};
}

juce::Image SkinImages::get (SkinRole role, bool large)
{
    return fromResource (resourceName (role, large));
}

juce::Image SkinImages::getEditorBackground (int width, int height)
{
    return fromResource (editorBackgroundResourceName (width, height));
}

SkinImages::Pair SkinImages::getPair (SkinRole role)
{
    return { get (role, true), get (role, false) };
}

} // namespace lm

/*
 * Stores the combined source's mapping as preset XML and loads it back, keeping the preset name in
 * that source's state. Every load, and every new preset, ends in actionAfterLoadPreset, so the
 * engine reloads and tells its listeners.
 */
#include "../lm_midi.h"

namespace lm
{

MorvixMappingPresetManager::MorvixMappingPresetManager (juce::String rootTagToUse, juce::String extensionToUse,
                                                        juce::File folderToUse, juce::String defaultNameToUse,
                                                        std::shared_ptr<MidiProcessor> engine,
                                                        std::shared_ptr<MultiMidiSamplerSource> combined)
    : MPresetManager (std::move (rootTagToUse), std::move (extensionToUse),
                      std::move (folderToUse), std::move (defaultNameToUse)),
      midiProcessor (std::move (engine)),
      combinedSource (std::move (combined))
{
}

MorvixMappingPresetManager::~MorvixMappingPresetManager() = default;

void MorvixMappingPresetManager::resetState()
{
    // Resetting touches only the mapping; the preset name in the state is left as it was.
    combinedSource->mapping.loadDefault();
}

void MorvixMappingPresetManager::setPresetNameInState()
{
    combinedSource->mappingPresetNameInState = presetName;
}

void MorvixMappingPresetManager::toXmlElement (juce::XmlElement& root)
{
    combinedSource->mapping.toXml (root);
}

void MorvixMappingPresetManager::fromXmlElement (juce::XmlElement* root)
{
    // A null root changes nothing, so the engine is not reloaded either.
    if (root == nullptr)
        return;

    combinedSource->mapping.fromXml (root);
    // The engine reloads only after the whole mapping has been replaced.
    actionAfterLoadPreset();
}

juce::String MorvixMappingPresetManager::getPresetNameInState()
{
    return combinedSource->mappingPresetNameInState;
}

void MorvixMappingPresetManager::actionAfterLoadPreset()
{
    // The reload comes first, so listeners that react to the change message see the new mapping.
    midiProcessor->reloadGlobalAsYouWere();
    midiProcessor->sendChangeMessage();
}

void MorvixMappingPresetManager::createNewPreset()
{
    // The new preset gets the same engine reload and change message as a loaded one.
    MPresetManager::createNewPreset();
    actionAfterLoadPreset();
}

} // namespace lm

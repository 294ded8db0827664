/*
 * Ties the combined source's pad-to-note mapping to the base manager's save, load and naming
 * steps. Each override holds the engine's state lock, which a juce::CriticalSection lets the same
 * thread take again while a base operation already holds it. A load runs restorePreset, then
 * fromXmlElement, then readMapping, and finally actionAfterLoadPreset, which reloads both players
 * and tells listeners. createNewPreset reloads in the same way after the default mapping. The main
 * preset manager calls readMapping alone and does its own single reload.
 */
#include "../../lm_midi.h"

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
    // Binding presets have their own size limit, and readPresetFile and saveAsPreset both check
    // files against it.
    maxFileBytes = WholeFileReader::maxBindingPresetBytes;
}

MorvixMappingPresetManager::~MorvixMappingPresetManager() = default;

void MorvixMappingPresetManager::resetState()
{
    const juce::ScopedLock stateGuard (getStateLock());
    combinedSource->mapping.loadDefault();
}

void MorvixMappingPresetManager::setPresetNameInState()
{
    const juce::ScopedLock stateGuard (getStateLock());
    combinedSource->mappingPresetNameInState = presetName;
}

void MorvixMappingPresetManager::toXmlElement (juce::XmlElement& root)
{
    const juce::ScopedLock stateGuard (getStateLock());
    combinedSource->mapping.toXml (root);
}

void MorvixMappingPresetManager::fromXmlElement (juce::XmlElement* root)
{
    const juce::ScopedLock stateGuard (getStateLock());

    // A null root reads nothing and skips the reload, so the engine stays as it was.
    if (readMapping (root))
        actionAfterLoadPreset();
}

bool MorvixMappingPresetManager::readMapping (juce::XmlElement* root)
{
    const juce::ScopedLock stateGuard (getStateLock());
    if (root == nullptr)
        return false;

    combinedSource->mapping.fromXml (root);

    // A stored mapping may hold no usable slot; the grid and the blocks rely on
    // a mapping that is never empty, so such a mapping gives the default one.
    if (combinedSource->mapping.size() == 0)
        combinedSource->mapping.loadDefault();

    return true;
}

juce::String MorvixMappingPresetManager::getPresetNameInState()
{
    const juce::ScopedLock stateGuard (getStateLock());
    return combinedSource->mappingPresetNameInState;
}

void MorvixMappingPresetManager::actionAfterLoadPreset()
{
    const juce::ScopedLock stateGuard (getStateLock());
    midiProcessor->reloadGlobalAsYouWere();
    midiProcessor->sendChangeMessage();
}

void MorvixMappingPresetManager::createNewPreset()
{
    const juce::ScopedLock stateGuard (getStateLock());
    MPresetManager::createNewPreset();
    actionAfterLoadPreset();
}

juce::CriticalSection& MorvixMappingPresetManager::getStateLock()
{
    // This is the engine's lock rather than the base's own, so mapping changes and main-preset
    // operations are serialised by one lock.
    return midiProcessor->getStateLock();
}

bool MorvixMappingPresetManager::holdsManagedState (const juce::XmlElement& root) const
{
    // readPresetFile counts a root without this child as malformed, and loadPresetFile then
    // changes nothing.
    return GuardedXml::findChildIgnoringCase (&root, MidiMapping::SLOTS_NAME) != nullptr;
}

} // namespace lm

/*
 * Ties the whole combined source to the base manager, and each override re-enters the engine's
 * state lock. A save adds one "Preset" child, which the combined source fills. A restore reads
 * that child back, then passes its mapping element to the linked mapping manager's readMapping,
 * skipped when none is linked. Only after both is the engine reloaded, once. A new preset resets
 * the combined source and every pad, drops unused file states and selects pad 0.
 */
#include "../../lm_midi.h"

namespace lm
{

MorvixPresetManager::MorvixPresetManager (juce::String rootTagToUse, juce::String extensionToUse,
                                          juce::File folderToUse, juce::String defaultNameToUse,
                                          std::shared_ptr<MidiProcessor> engine,
                                          std::shared_ptr<MultiMidiSamplerSource> combined)
    : MPresetManager (std::move (rootTagToUse), std::move (extensionToUse),
                      std::move (folderToUse), std::move (defaultNameToUse)),
      midiProcessor (std::move (engine)),
      combinedSource (std::move (combined))
{
}

void MorvixPresetManager::resetState()
{
    const juce::ScopedLock stateGuard (getStateLock());
    combinedSource->toDefault();
}

void MorvixPresetManager::setPresetNameInState()
{
    const juce::ScopedLock stateGuard (getStateLock());
    combinedSource->presetNameInState = presetName;
}

void MorvixPresetManager::toXmlElement (juce::XmlElement& root)
{
    const juce::ScopedLock stateGuard (getStateLock());
    combinedSource->toXmlElement (*root.createNewChildElement ("Preset"));
}

void MorvixPresetManager::fromXmlElement (juce::XmlElement* root)
{
    const juce::ScopedLock stateGuard (getStateLock());
    if (root == nullptr)
        return;

    if (auto* preset = GuardedXml::findChildIgnoringCase (root, "Preset"))
    {
        combinedSource->fromXmlElement (preset, true);

        // The reload below covers the mapping too: reloading after each would
        // rebuild every pad's slice and both players' clips twice.
        if (mappingPresetManager != nullptr)
            mappingPresetManager->readMapping (GuardedXml::findChildIgnoringCase (preset, MidiMapping::XML_NAME));
    }

    // This runs even when no "Preset" child was found, so every non-null restore reloads the
    // engine.
    actionAfterLoadPreset();
}

juce::String MorvixPresetManager::getPresetNameInState()
{
    const juce::ScopedLock stateGuard (getStateLock());
    return combinedSource->presetNameInState;
}

void MorvixPresetManager::actionAfterLoadPreset()
{
    const juce::ScopedLock stateGuard (getStateLock());
    midiProcessor->reloadGlobalAsYouWere();
    midiProcessor->sendChangeMessage();
}

void MorvixPresetManager::createNewPreset()
{
    const juce::ScopedLock stateGuard (getStateLock());
    // resetToNewPreset leaves the reload to the next line, so a new preset reloads the engine
    // exactly once.
    resetToNewPreset();
    actionAfterLoadPreset();
}

void MorvixPresetManager::resetToNewPreset()
{
    const juce::ScopedLock stateGuard (getStateLock());
    // Through resetState the base resets the combined source; it also sets the default name and
    // clears saved, and the pads are reset afterwards.
    MPresetManager::createNewPreset();

    for (int i = 0; i < MidiSampleArray::numPads; ++i)
        if (auto* pad = combinedSource->padBank.getPad (i))
            pad->toDefault();

    combinedSource->padBank.purgeUnusedMidiStates();
    // setState(0) selects pad 0: it leaves combined mode and flushes both players.
    midiProcessor->setState (0);
}

juce::CriticalSection& MorvixPresetManager::getStateLock()
{
    return midiProcessor->getStateLock();
}

bool MorvixPresetManager::holdsManagedState (const juce::XmlElement& root) const
{
    return GuardedXml::findChildIgnoringCase (&root, "Preset") != nullptr;
}

} // namespace lm

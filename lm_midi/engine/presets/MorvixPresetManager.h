#pragma once

#include "MPresetManager.h"
#include "../processors/MidiProcessor.h"
#include "MorvixMappingPresetManager.h"
#include "../sources/MultiMidiSamplerSource.h"

#include <memory>

namespace lm
{

// The whole state of one plug-in instance (pads, parameters, mapping and
// selection) under a "Preset" element: the host's state chunk and the ".mvx"
// preset files. Its operations hold the engine's state lock, so a host thread
// may save or restore through it too; whoever restores takes the engine's
// players out of play around it (MidiProcessor::OutOfPlay).
class MorvixPresetManager : public MPresetManager
{
public:
    MorvixPresetManager (juce::String rootTag, juce::String extension, juce::File folder,
                         juce::String defaultName,
                         std::shared_ptr<MidiProcessor> engine,
                         std::shared_ptr<MultiMidiSamplerSource> combined);

    // The combined source to its defaults (the pads are reset by createNewPreset).
    void resetState() override;
    void setPresetNameInState() override;

    // Adds the "Preset" child and lets the combined source fill it.
    void toXmlElement (juce::XmlElement& root) override;

    // Restores the root's "Preset" child, then its mapping, then reloads the
    // engine; a root without "Preset" only reloads. Null does nothing.
    void fromXmlElement (juce::XmlElement* root) override;
    juce::String getPresetNameInState() override;
    void actionAfterLoadPreset() override;

    // A root with a "Preset" child.
    bool holdsManagedState (const juce::XmlElement& root) const override;
    juce::CriticalSection& getStateLock() override;

    // Every pad and the combined source to their defaults, the unused file
    // states dropped, pad 0 edited, the engine reloaded.
    void createNewPreset() override;

    // createNewPreset without its engine reload, for a restore whose own
    // reload follows at once (fromXmlElement with a root always reloads):
    // reloading the empty pads first would only be thrown away.
    void resetToNewPreset();

    std::shared_ptr<MorvixMappingPresetManager> mappingPresetManager;
    std::shared_ptr<MidiProcessor> midiProcessor;
    std::shared_ptr<MultiMidiSamplerSource> combinedSource;
};

} // namespace lm

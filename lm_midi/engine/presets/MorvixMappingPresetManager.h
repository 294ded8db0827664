#pragma once

#include "MPresetManager.h"
#include "../processors/MidiProcessor.h"
#include "../sources/MultiMidiSamplerSource.h"

#include <memory>

namespace lm
{

// The binding presets (".map"): only the mapping of pads to trigger notes.
// Loading one leaves the pads alone. Its operations hold the engine's state
// lock, as the main preset manager's do.
class MorvixMappingPresetManager : public MPresetManager
{
public:
    MorvixMappingPresetManager (juce::String rootTag, juce::String extension, juce::File folder,
                                juce::String defaultName,
                                std::shared_ptr<MidiProcessor> engine,
                                std::shared_ptr<MultiMidiSamplerSource> combined);

    // The 120 default slots.
    void resetState() override;
    void setPresetNameInState() override;
    void toXmlElement (juce::XmlElement& root) override;

    // Reads the mapping from the element's "Slots" child and reloads the
    // engine; null does nothing. A "Slots" child without a usable slot gives
    // the 120 default slots, so the mapping is never left empty.
    void fromXmlElement (juce::XmlElement* root) override;

    // The same without the reload: for a caller that reloads the engine once
    // after reading more than the mapping. False for null, which reads nothing.
    bool readMapping (juce::XmlElement* root);
    juce::String getPresetNameInState() override;

    // A root with a "Slots" child, the mapping's own.
    bool holdsManagedState (const juce::XmlElement& root) const override;

    // The engine reloads both players and tells its listeners.
    void actionAfterLoadPreset() override;
    juce::CriticalSection& getStateLock() override;
    void createNewPreset() override;

    virtual ~MorvixMappingPresetManager();

    std::shared_ptr<MidiProcessor> midiProcessor;
    std::shared_ptr<MultiMidiSamplerSource> combinedSource;
};

} // namespace lm

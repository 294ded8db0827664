#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "../lm_midi/lm_midi.h"
#include "HostMessageThreadHold.h"

// The processor that hosts create: the deliverable's identity (name, buses,
// MIDI-effect flag) and its editor. Everything else is the mixer processor's.
//
// The hold of the host's thread as the message thread (taken when a VST 2
// host closes the plug-in with its editor open) is a base before the mixer
// processor, so that it lasts until all of that has gone, its timers too.
class MorvixAudioProcessor : private HostMessageThreadHold,
                             public lm::MorvixMixerProcessor
{
public:
    MorvixAudioProcessor();
    ~MorvixAudioProcessor() override;

    // For the editor, as it is deleted: see HostMessageThreadHold.
    void editorGoing();

    static juce::AudioProcessor::BusesProperties makeBusesProperties();

    const juce::String getName() const override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvixAudioProcessor)
};

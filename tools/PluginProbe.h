#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Loads a built VST 2 plug-in through JUCE's own VST 2 hosting and runs blocks
// through it, as a host would. Used by the headless host and the host tests.
class PluginProbe
{
public:
    struct Loaded
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::PluginDescription description;
        juce::String error;
    };

    static Loaded loadVst (const juce::File& pluginFile, double sampleRate, int blockSize);

    // Runs one block holding the given MIDI and returns what the plug-in sent back.
    static juce::MidiBuffer runBlock (juce::AudioPluginInstance& plugin, const juce::MidiBuffer& input, int numSamples);

    // The four characters of a VST 2 unique id ("Kz7q").
    static juce::String uniqueIdText (int uniqueId);

    static juce::String describe (const juce::MidiMessage& message, int samplePosition);

    // Runs the message loop on this (the message) thread for a while, as a
    // host's would: timers, posted messages and waiting message-manager locks
    // get served.
    static void runMessageLoopFor (int milliseconds);

    // The plug-in's own state chunk, as the host stores it in a project (without
    // the FXB wrapping that AudioPluginInstance::getStateInformation adds).
    static juce::MemoryBlock getChunk (juce::AudioPluginInstance& plugin);

    // Hands bytes to the plug-in as its state chunk, unchecked by the host side.
    // VST 2 has no way to send an empty chunk, so 0 bytes send nothing.
    static void setChunk (juce::AudioPluginInstance& plugin, const void* data, size_t size);
};

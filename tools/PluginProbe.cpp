/*
 * Hosts a built VST 2 plug-in through JUCE's VST 2 format: loadVst finds, creates and prepares an
 * instance, and runBlock plays one silent block with MIDI through it. getChunk and setChunk move
 * the raw state chunk out and in.
 */
#include "PluginProbe.h"

PluginProbe::Loaded PluginProbe::loadVst (const juce::File& pluginFile, double sampleRate, int blockSize)
{
    Loaded result;
    juce::VSTPluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, pluginFile.getFullPathName());

    // A file with no VST 2 type gives no instance and an error naming the file.
    if (found.isEmpty())
    {
        result.error = "no VST 2 plug-in in " + pluginFile.getFullPathName();
        return result;
    }

    result.description = *found.getFirst();
    // On failure the error is filled in here, and the instance is prepared only when one was made.
    result.instance = format.createInstanceFromDescription (result.description, sampleRate, blockSize, result.error);

    if (result.instance != nullptr)
    {
        result.instance->enableAllBuses();
        result.instance->prepareToPlay (sampleRate, blockSize);
    }

    return result;
}

juce::MidiBuffer PluginProbe::runBlock (juce::AudioPluginInstance& plugin, const juce::MidiBuffer& input, int numSamples)
{
    // Enough channels for inputs and outputs, never fewer than one: no inputs and stereo out gives
    // 2.
    const int channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels(), 1);
    juce::AudioBuffer<float> audio (channels, numSamples);
    audio.clear();
    juce::MidiBuffer midi (input);
    plugin.processBlock (audio, midi);
    return midi;
}

juce::String PluginProbe::uniqueIdText (int uniqueId)
{
    juce::String text;
    // Shifts of 24, 16, 8 and 0 take the id's bytes highest first, one character each.
    for (int shift = 24; shift >= 0; shift -= 8)
        text << (char) ((uniqueId >> shift) & 0xff);
    return text;
}

juce::String PluginProbe::describe (const juce::MidiMessage& message, int samplePosition)
{
    return "sample " + juce::String (samplePosition) + ": " + message.getDescription();
}

juce::MemoryBlock PluginProbe::getChunk (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock chunk;
    juce::VSTPluginFormat::getChunkData (&plugin, chunk, false);
    return chunk;
}

void PluginProbe::setChunk (juce::AudioPluginInstance& plugin, const void* data, size_t size)
{
    jassert (size <= (size_t) std::numeric_limits<int>::max());
    juce::VSTPluginFormat::setChunkData (&plugin, data, (int) size, false);
}

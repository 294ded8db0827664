#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace juce
{
   #if ! JUCE_MODAL_LOOPS_PERMITTED && (JUCE_LINUX || JUCE_BSD || JUCE_WINDOWS)
    // The framework's own step of its dispatch loop; runDispatchLoopUntil is
    // compiled out of builds that forbid modal loops, as plug-ins should.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
   #endif
}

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
    // host's would: timers, posted messages, change broadcasts, async updates,
    // window events and waiting message-manager locks get served. In tests,
    // only where nothing asserted depends on what runs meanwhile, or where the
    // time itself is the condition (testing_support::runMessagesUntil and its
    // kin wait for what they assert). Defined here, so that programs hosting
    // no VST 2 plug-in (the MIDI-effect tests) reach it without the rest.
    static void runMessageLoopFor (int milliseconds)
    {
       #if JUCE_MODAL_LOOPS_PERMITTED
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
       #else
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, milliseconds);

        while (juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
       #endif
    }

    // The plug-in's own state chunk, as the host stores it in a project (without
    // the FXB wrapping that AudioPluginInstance::getStateInformation adds).
    static juce::MemoryBlock getChunk (juce::AudioPluginInstance& plugin);

    // Hands bytes to the plug-in as its state chunk, unchecked by the host side.
    // VST 2 has no way to send an empty chunk, so 0 bytes send nothing.
    static void setChunk (juce::AudioPluginInstance& plugin, const void* data, size_t size);
};

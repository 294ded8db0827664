// morvix-host: loads the Morvix 2 VST 2 plug-in once, headless, and prints
// what a host would see: its name, version, vendor and the MIDI it returns
// for one note.
//
//   morvix-host [path to the plug-in .so]
#include "PluginProbe.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{

juce::File defaultPluginFile()
{
    auto installed = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                         .getChildFile (".vst/Morvix 2.so");
    return installed.existsAsFile() ? installed : juce::File (MORVIX_BUILT_VST_PATH);
}

int run (const juce::File& pluginFile)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    auto loaded = PluginProbe::loadVst (pluginFile, sampleRate, blockSize);

    if (loaded.instance == nullptr)
    {
        std::cerr << "could not load " << pluginFile.getFullPathName() << ": " << loaded.error << "\n";
        return 1;
    }

    const auto& d = loaded.description;
    std::cout << "plug-in:   " << pluginFile.getFullPathName() << "\n"
              << "name:      " << loaded.instance->getName() << "\n"
              << "version:   " << d.version << "\n"
              << "vendor:    " << d.manufacturerName << "\n"
              << "unique id: " << PluginProbe::uniqueIdText (d.uniqueId) << "\n"
              << "kind:      " << (d.isInstrument ? "instrument" : "effect")
              << ", MIDI in " << (loaded.instance->acceptsMidi() ? "yes" : "no")
              << ", MIDI out " << (loaded.instance->producesMidi() ? "yes" : "no") << "\n";

    juce::MidiBuffer input;
    input.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    input.addEvent (juce::MidiMessage::noteOff (1, 60), 256);

    std::cout << "sent:      note 60 on at sample 0, off at sample 256, one block of " << blockSize << " samples\n";

    const auto output = PluginProbe::runBlock (*loaded.instance, input, blockSize);
    std::cout << "returned:  " << output.getNumEvents() << " MIDI event(s)\n";

    for (const auto metadata : output)
        std::cout << "  " << PluginProbe::describe (metadata.getMessage(), metadata.samplePosition) << "\n";

    loaded.instance->releaseResources();
    return 0;
}

} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto pluginFile = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                     : defaultPluginFile();
    return run (pluginFile);
}

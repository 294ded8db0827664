#include "TestSupport.h"

#include <cstdlib>
#include <unistd.h>

namespace testing_support
{

juce::File scratchFolder()
{
    static const juce::File folder = []
    {
        auto f = juce::File (MORVIX_TEST_SCRATCH_ROOT).getChildFile ("run-" + juce::String ((int) ::getpid()));
        f.deleteRecursively();
        f.createDirectory();
        return f;
    }();
    return folder;
}

juce::File freshFolder (const juce::String& name)
{
    auto f = scratchFolder().getChildFile (name);
    f.deleteRecursively();
    f.createDirectory();
    return f;
}

juce::File corpusFolder()
{
    return juce::File (MORVIX_CORPUS_DIR);
}

juce::MemoryBlock bytesOf (const juce::MidiFile& file)
{
    juce::MemoryOutputStream out;
    file.writeTo (out, 1);
    return out.getMemoryBlock();
}

juce::MidiFile makeMidiFile (int ticksPerQuarterNote, std::initializer_list<juce::MidiMessageSequence> tracks)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarterNote);
    for (const auto& t : tracks)
        file.addTrack (t);
    return file;
}

juce::MidiFile parseMidi (const void* data, size_t size)
{
    juce::MidiFile file;
    juce::MemoryInputStream in (data, size, false);
    file.readFrom (in);
    return file;
}

} // namespace testing_support

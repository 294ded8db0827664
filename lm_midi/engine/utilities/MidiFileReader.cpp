/*
 * Reads a MIDI file whole, within the MIDI size limit, and parses the bytes in memory, giving an
 * empty file on any failure.
 */
#include "../../lm_midi.h"

namespace lm
{

juce::MidiFile MidiFileReader::read (const juce::File& file, WholeFileReader::Outcome* outcome)
{
    juce::MemoryBlock bytes;
    const auto read = WholeFileReader::readWhole (file, bytes, WholeFileReader::maxMidiFileBytes);

    // Set before the early return, so a caller learns why nothing was parsed.
    if (outcome != nullptr)
        *outcome = read;

    if (read != WholeFileReader::Outcome::read)
        return {};

    return MidiFunctions::midiFileFromBytes (bytes.getData(), bytes.getSize());
}

} // namespace lm

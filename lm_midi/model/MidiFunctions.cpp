#include "MidiFunctions.h"

#include "NoteOffPairing.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace lm
{

namespace
{
    const char* const midiSuffix = ".mid";
    const char* const textEnding = " 0 0";

    // Another instance can take each name we pick; this many clashes in a row
    // means something other than a race is wrong with the folder.
    constexpr int maxNameClaims = 1000;
    constexpr int maxFolderCreations = 3;

    bool serialise (const juce::MidiFile& file, juce::MemoryOutputStream& out)
    {
        return file.writeTo (out, 1);
    }

    // Picks the first free variant of the name and creates it exclusively, so
    // that a file another instance created after our pick is never opened:
    // the exclusive create then fails and the next free variant is tried.
    std::FILE* claimFreshFile (const juce::File& folder, const juce::String& legalName, juce::File& claimed)
    {
        int folderCreations = maxFolderCreations;

        for (int attempt = 0; attempt < maxNameClaims; ++attempt)
        {
            const auto candidate = folder.getNonexistentChildFile (legalName, midiSuffix, true);

            if (candidate.getParentDirectory() != folder)
                return nullptr;

            if (auto* handle = std::fopen (candidate.getFullPathName().toRawUTF8(), "wbx"))
            {
                claimed = candidate;
                return handle;
            }

            // Instances that create the folder at the same moment can see it
            // missing for an instant: creating a missing parent fails for all
            // but one of them. Creating it again settles it.
            if (errno == ENOENT && folderCreations-- > 0)
            {
                folder.createDirectory();
                continue;
            }

            if (errno != EEXIST)
                return nullptr;
        }

        return nullptr;
    }

    juce::File writeBytesToTempFile (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& bytes)
    {
        // A default juce::File names no folder; its children would land in the root.
        if (folder == juce::File())
            return {};

        juce::File target;
        auto* handle = claimFreshFile (folder, juce::File::createLegalFileName (name), target);

        if (handle == nullptr)
            return {};

        const bool written = std::fwrite (bytes.getData(), 1, bytes.getSize(), handle) == bytes.getSize();
        const bool closed = std::fclose (handle) == 0;

        if (written && closed)
            return target;

        // A truncated MIDI file would be read back as a different clip.
        target.deleteFile();
        return {};
    }

    // Decimal forms of every byte value, so the text is built without number
    // formatting per byte.
    struct ByteTexts
    {
        ByteTexts()
        {
            for (int value = 0; value < 256; ++value)
            {
                const auto digits = std::to_string (value);
                lengths[value] = (unsigned char) digits.size();
                digits.copy (texts[value], digits.size());
            }
        }

        char texts[256][3] {};
        unsigned char lengths[256] {};
    };

    const ByteTexts& byteTexts()
    {
        static const ByteTexts table;
        return table;
    }
}

namespace clip_files
{
    // One track of the sequence's notes and meta events, as the clip writers
    // write it (see midiToTempFile).
    juce::MidiFile fileOfSequence (juce::MidiMessageSequence sequence, short ticksPerQuarterNote,
                                   double timeScale, int channel);
} // namespace clip_files

// The text comes from stored state and is read byte by byte: separators and
// digits are ASCII, and any other byte, also one that is not UTF-8, is just a
// character that is not a digit. Nothing here decodes the text.
namespace midi_text
{
    bool isSeparator (char c) noexcept
    {
        return c == ' ' || c == '\n' || c == '\r' || c == '\t';
    }

    // One number as atoi reads it: white space (here only what is not a
    // separator: vertical tab and form feed), an optional sign, then the
    // leading digits; none gives 0. Where atoi's result would overflow, strtol
    // saturates, and so does this. The low eight bits are the byte. `p` ends
    // at the separator or the end of the text after the number's token.
    juce::uint8 readByte (const char*& p) noexcept
    {
        const auto isDigit = [] (char c) { return c >= '0' && c <= '9'; };

        // What the writer writes, one to three digits and then a separator or
        // the end, takes the short way; anything else the general one below.
        if (isDigit (p[0]))
        {
            unsigned value = (unsigned) (p[0] - '0');
            int digits = 1;

            for (; digits < 3 && isDigit (p[digits]); ++digits)
                value = value * 10 + (unsigned) (p[digits] - '0');

            if (p[digits] == 0 || isSeparator (p[digits]))
            {
                p += digits;
                return (juce::uint8) (value & 0xffu);
            }
        }

        constexpr unsigned long long maxMagnitude = 1ull << 63;   // of LONG_MIN

        while (*p == '\v' || *p == '\f')
            ++p;

        const bool negative = *p == '-';

        if (*p == '-' || *p == '+')
            ++p;

        unsigned long long magnitude = 0;
        bool saturated = false;

        for (; *p >= '0' && *p <= '9'; ++p)
        {
            if (saturated)
                continue;

            // Checked before the step, so that the step itself never wraps.
            if (magnitude > maxMagnitude / 10)
            {
                saturated = true;
                continue;
            }

            magnitude = magnitude * 10 + (unsigned long long) (*p - '0');
            saturated = magnitude > maxMagnitude;
        }

        while (*p != 0 && ! isSeparator (*p))
            ++p;

        if (negative)
            return saturated ? (juce::uint8) 0x00 : (juce::uint8) ((0ull - magnitude) & 0xffu);   // LONG_MIN's low byte is 0

        return (saturated || magnitude == maxMagnitude) ? (juce::uint8) 0xff : (juce::uint8) (magnitude & 0xffu);
    }

} // namespace midi_text

juce::MidiFile MidiFunctions::midiFileFromBytes (const void* data, size_t size)
{
    juce::MidiFile result;

    if (data == nullptr || size == 0)
        return result;

    // Unpaired: JUCE's own pairing takes time quadratic in the note-ons left
    // without a note-off (NoteOffPairing).
    juce::MemoryInputStream in (data, size, false);
    result.readFrom (in, false);
    NoteOffPairing::pair (result);
    return result;
}

juce::File MidiFunctions::midiToTempFile (const juce::File& folder, juce::String name, const juce::MidiFile& file)
{
    juce::MemoryOutputStream out;

    if (! serialise (file, out))
        return {};

    return writeBytesToTempFile (folder, name, out.getMemoryBlock());
}

juce::File MidiFunctions::midiToTempFile (const juce::File& folder, juce::String name, juce::MidiMessageSequence sequence,
                                          short ticksPerQuarterNote, double timeScale, int channel)
{
    return midiToTempFile (folder, name, clip_files::fileOfSequence (std::move (sequence), ticksPerQuarterNote, timeScale, channel));
}

juce::MidiFile clip_files::fileOfSequence (juce::MidiMessageSequence sequence, short ticksPerQuarterNote,
                                          double timeScale, int channel)
{
    const bool moveChannel = channel >= 1 && channel <= 16;

    // The track is filled in place. MidiFile only adds a track by copying it,
    // and that copy finds each note-on's note-off again by a search through
    // the whole track: for a rebuilt pad slice it cost more than everything
    // else here. The track is the file's own, not const, object.
    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarterNote);
    file.addTrack (juce::MidiMessageSequence());
    auto& track = const_cast<juce::MidiMessageSequence&> (*file.getTrack (0));

    for (const auto* holder : sequence)
    {
        auto message = holder->message;

        if (message.isNoteOnOrOff())
        {
            if (moveChannel)
                message.setChannel (channel);
        }
        else if (! message.isMetaEvent())
        {
            continue;
        }

        message.setTimeStamp ((double) juce::roundToInt (message.getTimeStamp() * timeScale));
        track.addEvent (message);
    }

    NoteOffPairing::pair (track);
    return file;
}

juce::File MidiFunctions::midiToTempFile (const juce::File& folder, juce::String name, lm::Midi* clip)
{
    if (clip == nullptr || clip->properties == nullptr)
        return {};

    return midiToTempFile (folder, name, clip->midi(), clip->properties->ticksPerQuarterNote,
                           clip->properties->timeScale, -1);
}

juce::File MidiFunctions::midiToTempFile (const juce::File& folder, juce::String name, lm::Midi* clip, juce::MidiFile& written)
{
    juce::MemoryBlock bytes;

    if (! clipToMidiBytes (clip, bytes, written))
        return {};

    const auto target = midiBytesToTempFile (folder, name, bytes);

    if (target == juce::File())
        written = juce::MidiFile();

    return target;
}

bool MidiFunctions::clipToMidiBytes (lm::Midi* clip, juce::MemoryBlock& bytes, juce::MidiFile& written)
{
    bytes.reset();
    written = juce::MidiFile();

    if (clip == nullptr || clip->properties == nullptr)
        return false;

    const auto file = clip_files::fileOfSequence (clip->midi(), clip->properties->ticksPerQuarterNote,
                                                 clip->properties->timeScale, -1);
    juce::MemoryOutputStream out;

    if (! serialise (file, out))
        return false;

    bytes = out.getMemoryBlock();
    written = midiFileFromBytes (bytes.getData(), bytes.getSize());
    return true;
}

juce::File MidiFunctions::midiBytesToTempFile (const juce::File& folder, juce::String name, const juce::MemoryBlock& bytes)
{
    return writeBytesToTempFile (folder, name, bytes);
}

juce::String MidiFunctions::binaryDataStringFromMidiFile (const juce::MidiFile& file, int& size)
{
    juce::MemoryOutputStream out;

    if (! serialise (file, out) || out.getDataSize() == 0 || out.getDataSize() > (size_t) INT_MAX)
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (out.getData());
    const auto count = out.getDataSize();
    const auto& table = byteTexts();

    std::string text;
    text.reserve (count * 4 + 4);

    for (size_t i = 0; i < count; ++i)
    {
        if (i > 0)
            text.push_back (' ');

        text.append (table.texts[bytes[i]], table.lengths[bytes[i]]);
    }

    text.append (textEnding);

    size = (int) count;
    return juce::String (text.data(), text.size());
}

juce::MidiFile MidiFunctions::midiFileFromBinaryDataString (juce::String text, int size)
{
    juce::MidiFile result;

    if (size <= 0)
        return result;

    const auto* p = text.toRawUTF8();

    // The count comes from stored state; a count the text cannot back is a
    // damaged state, not a file padded with zeros. A text of n bytes holds at
    // most n + 1 tokens, so no larger count makes the buffer below.
    if ((size_t) size - 1 > std::strlen (p))
        return result;

    juce::MemoryBlock buffer ((size_t) size);
    auto* bytes = static_cast<juce::uint8*> (buffer.getData());

    for (int i = 0; i < size; ++i)
    {
        bytes[i] = midi_text::readByte (p);

        // Past the separator that ends this token. Only the last token may end
        // the text: an end before it means fewer tokens than the count.
        if (*p != 0)
            ++p;
        else if (i < size - 1)
            return result;
    }

    return midiFileFromBytes (buffer.getData(), buffer.getSize());
}

} // namespace lm

#include "../../lm_midi.h"

#include <algorithm>
#include <cstring>

namespace lm
{

MPresetManager::MPresetManager (juce::String rootTagToUse, juce::String extensionToUse,
                                juce::File folderToUse, juce::String defaultNameToUse)
    : rootTag (std::move (rootTagToUse)),
      extension (std::move (extensionToUse)),
      folder (std::move (folderToUse)),
      defaultName (std::move (defaultNameToUse))
{
}

juce::CriticalSection& MPresetManager::getStateLock()
{
    return ownStateLock;
}

void MPresetManager::createNewPreset()
{
    const juce::ScopedLock stateGuard (getStateLock());
    resetState();
    saved = false;
    presetName = defaultName;
    setPresetNameInState();
}

//==============================================================================
void MPresetManager::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock stateGuard (getStateLock());
    state = std::make_unique<juce::XmlElement> (rootTag);
    toXmlElement (*state);
    copyXmlToBinary (*state, destData);
}

void MPresetManager::copyXmlToBinary (const juce::XmlElement& xml, juce::MemoryBlock& destData) const
{
    {
        juce::MemoryOutputStream out (destData, false);
        out.writeInt ((int) magic);
        out.writeInt (0);
        xml.writeTo (out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);
    }

    // The text length goes in once the text has been written.
    const auto textLength = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (destData.getSize() - 9));
    std::memcpy (static_cast<char*> (destData.getData()) + 4, &textLength, sizeof (textLength));
}

std::unique_ptr<juce::XmlElement> MPresetManager::getXmlFromBinary (const void* data, size_t sizeInBytes) const
{
    if (data == nullptr || sizeInBytes < 9)
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return {};

    const auto storedLength = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (storedLength <= 0)
        return {};

    // A length that overstates the data reads only the bytes that are there;
    // the text ends at its first zero byte.
    const auto available = juce::jmin ((size_t) storedLength, sizeInBytes - 8);
    const auto* text = reinterpret_cast<const char*> (bytes + 8);
    const auto textLength = (size_t) (std::find (text, text + available, '\0') - text);

    if (textLength == 0)
        return {};

    // Checked as UTF-8 before it becomes a string: a host or a file can hand
    // over any bytes.
    return GuardedXml::parseUntrustedBytes (text, textLength);
}

//==============================================================================
std::unique_ptr<juce::XmlElement> MPresetManager::readPresetFile (const juce::File& file, LoadResult& result) const
{
    if (! file.existsAsFile())
    {
        result = LoadResult::missing;
        return {};
    }

    // All of it or nothing: a file that reads shorter or longer than it is
    // listed (cut off, or written meanwhile) is not taken half.
    juce::MemoryBlock bytes;

    switch (WholeFileReader::readWhole (file, bytes, maxFileBytes))
    {
        case WholeFileReader::Outcome::read:
            break;

        // Larger than any preset the plug-in writes: no preset, never read.
        case WholeFileReader::Outcome::tooLarge:
            result = LoadResult::malformed;
            return {};

        case WholeFileReader::Outcome::missing:
        case WholeFileReader::Outcome::notAFile:
        case WholeFileReader::Outcome::failed:
            result = LoadResult::unreadable;
            return {};
    }

    auto root = getXmlFromBinary (bytes.getData(), bytes.getSize());

    if (root == nullptr || ! holdsManagedState (*root))
    {
        result = LoadResult::malformed;
        return {};
    }

    result = LoadResult::loaded;
    return root;
}

void MPresetManager::restorePreset (const juce::File& file, std::unique_ptr<juce::XmlElement> root)
{
    if (root == nullptr)
        return;

    const juce::ScopedLock stateGuard (getStateLock());
    resetState();
    currentFile = file;
    saved = true;
    state = std::move (root);
    fromXmlElement (state.get());

    // After the restore, which brings back the name the state had when it
    // was saved: the preset is called after its file.
    presetName = file.getFileNameWithoutExtension();
    setPresetNameInState();
}

MPresetManager::LoadResult MPresetManager::loadPresetFile (const juce::File& file)
{
    auto result = LoadResult::missing;
    auto root = readPresetFile (file, result);

    if (result == LoadResult::loaded)
        restorePreset (file, std::move (root));

    return result;
}

//==============================================================================
juce::String MPresetManager::toLegalPresetName (const juce::String& name)
{
    return juce::File::createLegalFileName (name).trim();
}

juce::File MPresetManager::getPresetFile (const juce::String& name) const
{
    const auto legalName = toLegalPresetName (name);

    if (legalName.isEmpty())
        return {};

    return folder.getChildFile (legalName + extension);
}

bool MPresetManager::getIsPreset (juce::String name) const
{
    const auto file = getPresetFile (name);
    return file != juce::File() && file.existsAsFile();
}

juce::String MPresetManager::getNextValidPresetName() const
{
    auto name = toLegalPresetName (presetName);

    if (name.isEmpty())
        name = toLegalPresetName (defaultName);

    return firstFreeName (name);
}

juce::String MPresetManager::firstFreeName (const juce::String& name) const
{
    // Taken apart by hand rather than with getFileNameWithoutExtension, which
    // would cut a name holding a full stop ("Mix.2") at that stop.
    const auto candidate = folder.getNonexistentChildFile (name, extension, true).getFileName();
    return candidate.dropLastCharacters (extension.length());
}

bool MPresetManager::saveAsPreset (juce::String name)
{
    const juce::ScopedLock stateGuard (getStateLock());
    auto legalName = toLegalPresetName (name);

    if (legalName.isEmpty())
        legalName = getNextValidPresetName();

    const auto target = folder.getChildFile (legalName + extension);

    juce::MemoryBlock bytes;
    getStateInformation (bytes);

    // A preset larger than a preset is read would never load again.
    if (bytes.isEmpty() || (juce::int64) bytes.getSize() > maxFileBytes || ! WholeFileWriter::replace (target, bytes))
        return false;

    presetName = legalName;
    setPresetNameInState();
    saved = true;
    return true;
}

} // namespace lm

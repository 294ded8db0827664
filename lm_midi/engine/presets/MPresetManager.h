#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace lm
{

// Turns one part of the plug-in's state into bytes and back, and keeps the
// preset files of one kind in one folder. Subclasses decide what the state is.
//
// Every chunk and file is laid out as: the magic number (32-bit little-endian),
// the length N of the XML text (32-bit little-endian), N bytes of single-line
// UTF-8 XML, one zero byte. That is the layout juce::AudioProcessor's own
// copyXmlToBinary writes, so the bytes stay readable by JUCE's reader too.
//
// The operations that read or change the state hold the state lock that
// getStateLock names, so a host's thread may save and restore through them
// while the message thread works too.
class MPresetManager
{
public:
    MPresetManager (juce::String rootTag, juce::String extension, juce::File folder, juce::String defaultName);

    virtual void resetState() = 0;
    virtual void setPresetNameInState() = 0;
    virtual void toXmlElement (juce::XmlElement& root) = 0;
    virtual void fromXmlElement (juce::XmlElement* root) = 0;
    virtual juce::String getPresetNameInState() = 0;
    virtual void actionAfterLoadPreset() = 0;

    // Whether a root element read from a preset file holds what
    // fromXmlElement restores (a file of the other kind of preset does not).
    virtual bool holdsManagedState (const juce::XmlElement& root) const = 0;

    // The lock the operations hold: the manager's own, unless the state it
    // manages has one (the plug-in's managers use their engine's).
    virtual juce::CriticalSection& getStateLock();

    // Resets the state and starts a preset of the default name, not yet saved.
    virtual void createNewPreset();

    // The managed state as a new root element (kept in `state`), in the binary layout.
    void getStateInformation (juce::MemoryBlock& destData);

    // Writes the element in the binary layout, replacing what the block held.
    void copyXmlToBinary (const juce::XmlElement& xml, juce::MemoryBlock& destData) const;

    // The root element held by bytes in the binary layout, or null when the
    // bytes fail a test of the layout or hold no well-formed XML. The text must
    // be UTF-8; see GuardedXml::parseUntrustedDocument for what else is refused.
    std::unique_ptr<juce::XmlElement> getXmlFromBinary (const void* data, size_t sizeInBytes) const;

    // What became of loading a preset file.
    enum class LoadResult
    {
        loaded,
        missing,     // no such file (any more)
        unreadable,  // it is there but could not be read whole
        malformed    // its bytes fail the layout, hold no XML, or not this manager's
                     // state; or it is larger than any preset (never read)
    };

    // The root element a preset file holds, when the file is there, reads
    // whole and holds this manager's state; null otherwise, with the reason
    // in `result`. Touches no state and takes no lock: it only reads the file.
    std::unique_ptr<juce::XmlElement> readPresetFile (const juce::File& file, LoadResult& result) const;

    // Replaces the managed state by a root that readPresetFile returned for
    // the file: the state to its defaults, then the root's (fromXmlElement,
    // which reloads the engine), then the file's name; the file becomes the
    // current one and `saved` is set. The caller takes the players out of play
    // around it.
    void restorePreset (const juce::File& file, std::unique_ptr<juce::XmlElement> root);

    // Both of the above: a file that is missing, unreadable or malformed
    // changes nothing at all, so a failed load never wipes the user's state.
    LoadResult loadPresetFile (const juce::File& file);

    // Saves the managed state as a preset file named after `name`. The file is
    // written beside the target and then moved over it, so a failed save leaves
    // the old preset as it was. False when the file could not be written, also
    // when the state is larger than any preset file is read
    // (WholeFileReader::maxBytes); the preset name and `saved` change only on
    // success.
    bool saveAsPreset (juce::String name);

    // Whether the preset file that saveAsPreset would write for this name exists.
    bool getIsPreset (juce::String name) const;

    // A name under which a new preset file can be saved without replacing one.
    juce::String getNextValidPresetName() const;

    // The preset file a name stands for: made legal for a file name, so that
    // the existence check and the save always name the same file. An empty
    // file when nothing legal is left of the name.
    juce::File getPresetFile (const juce::String& name) const;

    // A stored name made legal for a file name (may come out empty).
    static juce::String toLegalPresetName (const juce::String& name);

    // The largest preset file of this kind that is read or written: a
    // larger one is refused unread, as damaged, and never saved.
    juce::int64 maxFileBytes = WholeFileReader::maxPresetBytes;

    juce::uint32 magic = 0x21324356;
    bool saved = false;
    juce::File currentFile;
    juce::Array<juce::File> presetFiles;
    juce::String presetName;
    juce::String rootTag;
    juce::String extension;
    juce::File folder;
    juce::String defaultName;
    std::unique_ptr<juce::XmlElement> state;

protected:
    ~MPresetManager() = default;

private:
    // The first free "<name>(n)" file in the folder, numbered as
    // juce::File::getNonexistentChildFile numbers.
    juce::String firstFreeName (const juce::String& name) const;

    juce::CriticalSection ownStateLock;
};

} // namespace lm

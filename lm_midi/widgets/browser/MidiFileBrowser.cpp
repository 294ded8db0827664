#include "../../lm_midi.h"

namespace lm
{

namespace midi_browser
{
    constexpr int flags = juce::FileBrowserComponent::openMode
                        | juce::FileBrowserComponent::canSelectFiles
                        | juce::FileBrowserComponent::canSelectMultipleItems
                        | juce::FileBrowserComponent::filenameBoxIsReadOnly
                        | juce::FileBrowserComponent::doNotClearFileNameOnRootChange;

    static_assert (flags == 0x155, "open mode, files, several at once, read-only name, name kept");

    MultiMidiSamplerSource& combinedOf (MorvixMixerProcessor& processor)
    {
        return *processor.midiProcessor->combinedSource;
    }

    MidiBrowsedDirectoryManager& managerOf (MorvixMixerProcessor& processor)
    {
        return *combinedOf (processor).midiDirectoryManager;
    }

    MergingPropertiesFile* settingsOf (MorvixMixerProcessor& processor)
    {
        auto& settings = combinedOf (processor).appProperties;
        return settings != nullptr ? settings->getGlobalAppProperties().getUserSettings() : nullptr;
    }

    const juce::FileFilter& filterOf (MorvixMixerProcessor& processor)
    {
        // Immutable once made: the scanning thread may ask it.
        return *combinedOf (processor).appProperties->midiFileFilter;
    }

    // A path read from outside names an existing thing only when absolute:
    // a relative one would be resolved against the host's working folder.
    juce::File existingPath (const juce::String& path, bool mustBeFolder)
    {
        if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
            return {};

        const juce::File file (path);
        return (mustBeFolder ? file.isDirectory() : file.exists()) ? file : juce::File();
    }
} // namespace midi_browser

MidiFileBrowser::MidiFileBrowser (MorvixMixerProcessor& processorToUse)
    : CustomFileBrowserComponent (processorToUse,
                                  midi_browser::combinedOf (processorToUse).midiDirectoryManager,
                                  midi_browser::flags,
                                  juce::File(),
                                  midi_browser::filterOf (processorToUse),
                                  nullptr),
      midiProcessorOwner (processorToUse)
{
    nameLabel.setText ({}, juce::dontSendNotification);
    nameBox->addMouseListener (this, false);

    // Opening at the default folder is the browser's own choice, not the
    // user's: it must not replace a last folder the settings could not read.
    openingAtDefault = storedLastFolder (midiProcessorOwner) == juce::File();
    setRoot (startFolder (midiProcessorOwner));
    openingAtDefault = false;
}

MidiFileBrowser::~MidiFileBrowser()
{
    nameBox->removeMouseListener (this);
    storeFavourites (midiProcessorOwner);
}

juce::File MidiFileBrowser::storedLastFolder (MorvixMixerProcessor& processor)
{
    juce::String stored;

    if (auto* settings = midi_browser::settingsOf (processor))
        stored = settings->getValue (midi_browser::managerOf (processor).getLastBrowsedDirectoryId());

    // Only a folder can be shown: a stored file or vanished path gives way.
    return midi_browser::existingPath (stored, true);
}

juce::File MidiFileBrowser::startFolder (MorvixMixerProcessor& processor)
{
    const auto last = storedLastFolder (processor);
    return last != juce::File() ? last : midi_browser::managerOf (processor).getDefaultBrowsedDirectory();
}

void MidiFileBrowser::storeFavourites (MorvixMixerProcessor& processor)
{
    auto& manager = midi_browser::managerOf (processor);

    if (manager.favPathListModel == nullptr)
        return;

    manager.favPathListModel->purge();

    // Merged with what another instance's browser stored meanwhile, so that
    // neither undoes the other's stars.
    manager.storeFavourites();
}

//==============================================================================
void MidiFileBrowser::setRoot (const juce::File& folder)
{
    CustomFileBrowserComponent::setRoot (folder);

    auto& manager = midi_browser::managerOf (midiProcessorOwner);
    const auto path = folder.getFullPathName();

    if (auto* settings = midi_browser::settingsOf (midiProcessorOwner))
    {
        if (openingAtDefault)
            settings->setDefaultValue (manager.getLastBrowsedDirectoryId(), path);
        else
            settings->setValue (manager.getLastBrowsedDirectoryId(), path);

        midi_browser::combinedOf (midiProcessorOwner).appProperties->getGlobalAppProperties().saveIfNeeded();
    }

    if (manager.favPathListModel == nullptr)
        return;

    const auto* entry = CustomFileListComponent::ItemComponent::findEntry (&manager, path);
    manager.favPathListModel->setFav (path, entry != nullptr && entry->isFav, false);
}

void MidiFileBrowser::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent != nameBox.get())
        return;

    juce::File shown;
    {
        const juce::ScopedLock stateGuard (midiProcessorOwner.getStateLock());
        auto* source = midi_browser::combinedOf (midiProcessorOwner).getCurrentSource();

        if (source == nullptr)
            return;

        shown = midi_browser::existingPath (source->isSingle() ? source->getMidiFilePath() : source->rhythmMidiPath, false);
    }

    if (shown == juce::File())
        return;

    nameBox->setText (shown.getFileName(), true);
    setRoot (shown.getParentDirectory());

    if (auto* list = getFileList())
        list->setSelectedFile (shown);
}

//==============================================================================
juce::File MidiFileBrowser::fileToLoad (const juce::File& clicked)
{
    return clicked.isSymbolicLink() ? clicked.getLinkedTarget() : clicked;
}

bool MidiFileBrowser::loadIntoEditedPad (MorvixMixerProcessor& processor, const juce::File& file)
{
    auto& engine = *processor.midiProcessor;

    {
        const juce::ScopedLock stateGuard (processor.getStateLock());
        auto& combined = *engine.combinedSource;

        // No pad is edited in combined mode: nothing is read, nothing taken
        // out of play.
        if (combined.isCombinedMode.load())
            return false;

        const auto pad = combined.stateIndex.load();

        if (combined.padBank.getPad (pad) == nullptr)
            return false;

        {
            const MidiProcessor::OutOfPlay outOfPlay (engine);
            combined.padBank.applyMidiPath (pad, file.getFullPathName(), nullptr);

            // The combined player first: laying out the grid resets what the
            // edited pad gives its own player, which is reloaded after it.
            // Both then play the new MIDI, in either mode.
            engine.reloadPlayer (*engine.combinedSampler);
            combined.publishPlaybackLookup();
            engine.reloadPlayer (*engine.padSampler);
        }

        engine.applyActivePlayerRule();
    }

    engine.sendChangeMessage();
    return true;
}

void MidiFileBrowser::fileDoubleClicked (const juce::File& file)
{
    CustomFileBrowserComponent::fileDoubleClicked (file);

    if (file.isDirectory())
        return;

    loadIntoEditedPad (midiProcessorOwner, fileToLoad (file));
}

} // namespace lm

#include "../../lm_midi.h"

namespace lm
{

BrowsedDirectoryManager::BrowsedDirectoryManager (std::shared_ptr<LMAppProperties> settings)
    : appProperties (std::move (settings)),
      favPathListModel (std::make_unique<FavPathListModel>())
{
    BrowsedDirectoryManager::addDefaultPaths();
}

void BrowsedDirectoryManager::addDefaultPaths()
{
    for (const auto& volume : ProductFolders::getVolumeRoots())
    {
        if (volume.getFullPathName().isEmpty()
            || ! volume.isDirectory()
            || volume.getFileName().startsWithChar ('.'))
            continue;

        favPathListModel->setFav (volume.getFullPathName(), true, true);
    }
}

void BrowsedDirectoryManager::reset()
{
    if (appProperties == nullptr || appProperties->appProperties == nullptr)
        return;

    auto* settings = appProperties->getGlobalAppProperties().getUserSettings();

    if (settings == nullptr)
        return;

    // The value is text from the settings file: parsed with the same guards
    // as every other document from outside.
    if (const auto stored = GuardedXml::parseUntrustedDocument (settings->getValue (getFavDirectoryId())))
    {
        favPathListModel->appendStored (*stored);
        storedFavourites = FavPathListModel::readStored (*stored);
    }
}

namespace browsed_folders
{
    // The entries of a stored value; none for a value that is not XML.
    juce::Array<FavPath> listOf (const juce::String& value)
    {
        const auto parsed = GuardedXml::parseUntrustedDocument (value);
        return parsed != nullptr ? FavPathListModel::readStored (*parsed) : juce::Array<FavPath>();
    }

    juce::String textOf (const FavPathListModel& model, const juce::String& tag)
    {
        return model.toXml (tag)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }
} // namespace browsed_folders

juce::String BrowsedDirectoryManager::mergeStoredLists (const juce::String& tag, const juce::String& stored,
                                                        const juce::String& synced, const juce::String& ours)
{
    // A value of this copy that is not a list is not merged: it replaces
    // the stored one, as any other value does.
    if (GuardedXml::parseUntrustedDocument (ours) == nullptr)
        return ours;

    FavPathListModel merged;
    merged.paths = browsed_folders::listOf (ours);
    merged.adoptMerged (browsed_folders::listOf (stored), browsed_folders::listOf (synced));
    return browsed_folders::textOf (merged, tag);
}

bool BrowsedDirectoryManager::storeFavourites()
{
    if (appProperties == nullptr || appProperties->appProperties == nullptr)
        return false;

    auto& access = appProperties->getGlobalAppProperties();
    auto* settings = access.getUserSettings();

    if (settings == nullptr)
        return false;

    juce::StringPairArray onDisk (false);

    // A file that cannot be read now is no empty list: taken for one, every
    // star this instance did not change would count as removed by another.
    // The list as the settings copy last read or wrote the file stands in
    // for it: that is the list a save merges this one over, and it holds
    // what other instances stored that an earlier save of another setting
    // brought into the copy, which storedFavourites may lack.
    const auto stored = SettingsFileAccess::readStoredValues (access.getSettingsFile(), onDisk) == SettingsFileAccess::Stored::values
                            ? browsed_folders::listOf (onDisk[getFavDirectoryId()])
                            : browsed_folders::listOf (settings->getSyncedValue (getFavDirectoryId()));

    favPathListModel->adoptMerged (stored, storedFavourites);

    // A list that fails to reach the file stays pending in the settings
    // copy, and whichever save of it succeeds next writes it, merged with
    // the list stored by then as here.
    settings->setValueMerger (getFavDirectoryId(), [tag = getFavDirectoryId()] (const juce::String& storedText,
                                                                              const juce::String& synced,
                                                                              const juce::String& ours)
    {
        return mergeStoredLists (tag, storedText, synced, ours);
    });

    settings->setValue (getFavDirectoryId(), browsed_folders::textOf (*favPathListModel, getFavDirectoryId()));

    // Only a list that reached the file counts as stored: after a failed
    // save this instance's changes since the list it last stored are still
    // changes, which the next store lays over whatever the file holds then.
    if (! access.saveIfNeeded())
        return false;

    storedFavourites = favPathListModel->paths;
    return true;
}

} // namespace lm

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

void BrowsedDirectoryManager::storeFavourites()
{
    if (appProperties == nullptr || appProperties->appProperties == nullptr)
        return;

    auto& access = appProperties->getGlobalAppProperties();
    auto* settings = access.getUserSettings();

    if (settings == nullptr)
        return;

    auto stored = storedFavourites;
    juce::StringPairArray onDisk (false);

    if (SettingsFileAccess::readStoredValues (access.getSettingsFile(), onDisk))
    {
        const auto parsed = GuardedXml::parseUntrustedDocument (onDisk[getFavDirectoryId()]);
        stored = parsed != nullptr ? FavPathListModel::readStored (*parsed) : juce::Array<FavPath>();
    }

    favPathListModel->adoptMerged (stored, storedFavourites);

    const auto text = favPathListModel->toXml (getFavDirectoryId())
                          ->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    settings->setValue (getFavDirectoryId(), text);
    access.saveIfNeeded();
    storedFavourites = favPathListModel->paths;
}

} // namespace lm

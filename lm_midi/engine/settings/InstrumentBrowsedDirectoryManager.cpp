/*
 * Supplies the instrument browser's settings keys and its default folder, the factory instruments
 * folder, to the shared browsing logic, and adds that folder and the home folder to the folder
 * list as starred system entries after the base's own defaults.
 */
#include "../../lm_midi.h"

namespace lm
{

InstrumentBrowsedDirectoryManager::InstrumentBrowsedDirectoryManager (std::shared_ptr<LMAppProperties> settings)
    : BrowsedDirectoryManager (std::move (settings))
{
}

juce::String InstrumentBrowsedDirectoryManager::getFavDirectoryId() const
{
    return "FavInstrumentDirectory";
}

juce::File InstrumentBrowsedDirectoryManager::getDefaultBrowsedDirectory() const
{
    return LMAppProperties::getFactoryInstrumentsDirectory();
}

juce::String InstrumentBrowsedDirectoryManager::getLastBrowsedDirectoryId() const
{
    return "LastBrowsedInstrumentDirectory";
}

juce::String InstrumentBrowsedDirectoryManager::getLastSelectedDirectoryId() const
{
    return "LastSelectedInstrumentDirectory";
}

void InstrumentBrowsedDirectoryManager::addDefaultPaths()
{
    BrowsedDirectoryManager::addDefaultPaths();

    // With isFav true, setFav leaves the current folder unchanged, and a path already listed in
    // other letter case is not added again.
    favPathListModel->setFav (LMAppProperties::getFactoryInstrumentsDirectory().getFullPathName(), true, true);
    favPathListModel->setFav (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName(), true, true);
}

} // namespace lm

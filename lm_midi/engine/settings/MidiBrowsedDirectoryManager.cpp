#include "../../lm_midi.h"

namespace lm
{

MidiBrowsedDirectoryManager::MidiBrowsedDirectoryManager (std::shared_ptr<LMAppProperties> settings)
    : BrowsedDirectoryManager (std::move (settings))
{
}

juce::String MidiBrowsedDirectoryManager::getFavDirectoryId() const
{
    return "FavMidiDirectory";
}

juce::File MidiBrowsedDirectoryManager::getDefaultBrowsedDirectory() const
{
    return LMAppProperties::getLMMIDIDirectory().getChildFile ("Factory MIDI");
}

juce::String MidiBrowsedDirectoryManager::getLastBrowsedDirectoryId() const
{
    return "LastBrowsedMidiDirectory";
}

juce::String MidiBrowsedDirectoryManager::getLastSelectedDirectoryId() const
{
    return "LastSelectedMidiDirectory";
}

void MidiBrowsedDirectoryManager::addDefaultPaths()
{
    BrowsedDirectoryManager::addDefaultPaths();

    // Neither is a favourite, so each becomes current in turn: the browser's
    // folder box starts at the home folder.
    favPathListModel->setFav (LMAppProperties::getLMMIDIDirectory().getFullPathName(), false, true);
    favPathListModel->setFav (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName(), false, true);
}

} // namespace lm

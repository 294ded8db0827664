#pragma once

#include <juce_core/juce_core.h>

#include "FavPathListModel.h"
#include "LMAppProperties.h"

namespace lm
{

// The favourite and default folders of one kind of file browser, and the
// settings keys under which that browser keeps its favourites and last folder.
// The manager fills the list, reads the stored favourites and, when the
// browser goes, stores them again. Message thread only.
class BrowsedDirectoryManager
{
public:
    std::shared_ptr<LMAppProperties> appProperties;
    // Created with the manager; the browser works on it through the manager.
    std::unique_ptr<FavPathListModel> favPathListModel;

    // Builds the list and adds the mounted volumes; an override of
    // addDefaultPaths cannot run yet, so the caller runs it after reset().
    explicit BrowsedDirectoryManager (std::shared_ptr<LMAppProperties> settings);
    // Held through base pointers by the combined source and the browser.
    virtual ~BrowsedDirectoryManager() = default;

    virtual juce::String getFavDirectoryId() const = 0;
    virtual juce::File getDefaultBrowsedDirectory() const = 0;
    virtual juce::String getLastBrowsedDirectoryId() const = 0;
    virtual juce::String getLastSelectedDirectoryId() const = 0;

    // Adds every visible mounted volume as a favourite default entry.
    virtual void addDefaultPaths();

    // Appends the stored favourites whose paths are not listed yet. A missing
    // settings file, key or a value that is not XML leaves the list as it is.
    void reset();

    // Writes the list under getFavDirectoryId() and saves the settings file.
    // Other instances share the file and may have stored their own list since
    // this one read it: the list stored now is read again, this instance's
    // changes since it last read or wrote the list are laid over it (see
    // FavPathListModel::adoptMerged), and the result is this instance's list
    // and what is written. A stored list that cannot be read (a damaged
    // file, one that cannot be read now, or none kept: a device at the path)
    // counts as the one the settings copy last read or wrote; the save then
    // writes only when the file is still that version (see
    // MergingPropertiesFile::save). False when the settings file could not
    // be written: the list then stays pending in the settings copy (a later
    // save of it merges it the same way) and storedFavourites as it was.
    bool storeFavourites();

    // Merges a stored favourites list (settings text under `tag`) as
    // storeFavourites does: `ours` changed since `synced` laid over `stored`.
    static juce::String mergeStoredLists (const juce::String& tag, const juce::String& stored,
                                          const juce::String& synced, const juce::String& ours);

    // The list as this instance last read it from, or wrote it to, the
    // settings file.
    juce::Array<FavPath> storedFavourites;

private:
    JUCE_DECLARE_NON_COPYABLE (BrowsedDirectoryManager)
};

} // namespace lm

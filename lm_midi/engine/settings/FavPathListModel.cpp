#include "../../lm_midi.h"

namespace lm
{

const juce::Identifier FavPathListModel::ENTRY_NAME ("FavPath");
const juce::Identifier FavPathListModel::PATH_NAME ("absPath");
const juce::Identifier FavPathListModel::FAV_NAME ("isFav");
const juce::Identifier FavPathListModel::DEFAULT_NAME ("isDefault");

FavPathListModel::FavPathListModel()
{
    purge();
}

void FavPathListModel::setFav (const juce::String& path, bool isFav, bool isDefault)
{
    bool matched = false;

    for (auto& entry : paths)
    {
        if (entry.absPath != path)
            continue;

        entry.isFav = isFav;
        entry.isDefault = isDefault;
        matched = true;

        // A visited favourite keeps the current folder where it was.
        if (! isFav)
            current = entry;
    }

    if (matched)
        return;

    if (! isFav)
        current = { path, false, isDefault };

    if (! containsIgnoringCase (path))
        paths.add ({ path, isFav, isDefault });
}

void FavPathListModel::purge()
{
    // Walking backwards keeps the earliest recent entries. The count includes
    // entries further up that may still be dropped as gone, so a list with
    // vanished folders can end with fewer recent entries than the limit.
    for (int i = paths.size(); --i >= 0;)
    {
        const auto& entry = paths.getReference (i);

        if (! namesFolder (entry.absPath)
            || (isRecent (entry) && countRecent() > maxRecentEntries))
        {
            paths.remove (i);
        }
    }

    if (! containsIgnoringCase (current.absPath))
        paths.add (current);
}

std::unique_ptr<juce::XmlElement> FavPathListModel::toXml (const juce::String& tag) const
{
    auto root = std::make_unique<juce::XmlElement> (tag);

    for (const auto& entry : paths)
    {
        auto* child = root->createNewChildElement (ENTRY_NAME);
        child->setAttribute (PATH_NAME, entry.absPath);
        child->setAttribute (FAV_NAME, entry.isFav ? 1 : 0);
        child->setAttribute (DEFAULT_NAME, entry.isDefault ? 1 : 0);
    }

    return root;
}

void FavPathListModel::appendStored (const juce::XmlElement& root)
{
    // Folders are not checked here: the next purge drops the vanished ones.
    for (const auto& entry : readStored (root))
        if (! containsIgnoringCase (entry.absPath))
            paths.add (entry);
}

juce::Array<FavPath> FavPathListModel::readStored (const juce::XmlElement& root)
{
    FavPathListModel read;
    read.paths.clear();

    for (const auto* child : root.getChildIterator())
    {
        // Stray text between the entries is not an entry.
        if (child->isTextElement())
            continue;

        const auto path = child->getStringAttribute (PATH_NAME);

        if (! read.containsIgnoringCase (path))
            read.paths.add ({ path, child->getBoolAttribute (FAV_NAME), child->getBoolAttribute (DEFAULT_NAME) });
    }

    return read.paths;
}

void FavPathListModel::adoptMerged (const juce::Array<FavPath>& stored, const juce::Array<FavPath>& base)
{
    FavPathListModel merged;
    merged.paths = stored;

    for (const auto& entry : paths)
    {
        const auto known = indexOfExactly (base, entry.absPath);

        if (known >= 0 && base.getReference (known).isFav == entry.isFav
            && base.getReference (known).isDefault == entry.isDefault)
            continue;

        const auto index = indexOfExactly (merged.paths, entry.absPath);

        if (index >= 0)
            merged.paths.set (index, entry);
        else if (! merged.containsIgnoringCase (entry.absPath))
            merged.paths.add (entry);
    }

    for (const auto& entry : base)
    {
        if (indexOfExactly (paths, entry.absPath) >= 0)
            continue;

        const auto index = indexOfExactly (merged.paths, entry.absPath);

        if (index >= 0)
            merged.paths.remove (index);
    }

    paths = merged.paths;
}

int FavPathListModel::indexOfExactly (const juce::Array<FavPath>& list, const juce::String& path) noexcept
{
    for (int i = 0; i < list.size(); ++i)
        if (list.getReference (i).absPath == path)
            return i;

    return -1;
}

bool FavPathListModel::containsIgnoringCase (const juce::String& path) const
{
    for (const auto& entry : paths)
        if (entry.absPath.equalsIgnoreCase (path))
            return true;

    return false;
}

bool FavPathListModel::isRecent (const FavPath& entry) noexcept
{
    return ! entry.isFav && ! entry.isDefault;
}

bool FavPathListModel::namesFolder (const juce::String& path)
{
    // Stored paths come from the settings file: a relative one names no folder
    // of ours, and must not be resolved against whatever the working folder is.
    return juce::File::isAbsolutePath (path) && juce::File (path).isDirectory();
}

int FavPathListModel::countRecent() const noexcept
{
    int count = 0;

    for (const auto& entry : paths)
        if (isRecent (entry))
            ++count;

    return count;
}

} // namespace lm

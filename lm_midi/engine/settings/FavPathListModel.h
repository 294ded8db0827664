#pragma once

#include <juce_core/juce_core.h>
#include "FavPath.h"

namespace lm
{

// The favourite, default and recent folders of one file browser, and the folder
// it shows. Paths are compared exactly where a folder is looked up, and
// ignoring case where a duplicate is kept out, so that no two entries differ
// only in letter case. Message thread only.
class FavPathListModel
{
public:
    // The entries in insertion order, which is also their stored order.
    juce::Array<FavPath> paths;
    // The folder last marked current, with its flags.
    FavPath current;

    // Recent entries beyond this many are trimmed by purge.
    static constexpr int maxRecentEntries = 4;

    static const juce::Identifier ENTRY_NAME;
    static const juce::Identifier PATH_NAME;
    static const juce::Identifier FAV_NAME;
    static const juce::Identifier DEFAULT_NAME;

    // Starts with a single entry: the current folder, which has no path yet.
    FavPathListModel();

    // Records a folder's flags; with isFav false the folder also becomes current.
    void setFav (const juce::String& path, bool isFav, bool isDefault);

    // Drops entries whose folder is gone and the recent entries beyond the
    // first few, then makes sure the current folder is listed.
    void purge();

    // The stored form: one element tagged with the settings key, holding one
    // "FavPath" element per entry in list order.
    std::unique_ptr<juce::XmlElement> toXml (const juce::String& tag) const;

    // Appends the stored entries of a root element whose paths are not listed
    // yet (ignoring case). Any child element counts as an entry, whatever its tag.
    void appendStored (const juce::XmlElement& root);

    // The entries a stored root element holds, in document order, without
    // paths that repeat an earlier one ignoring case.
    static juce::Array<FavPath> readStored (const juce::XmlElement& root);

    // For a list that another instance may have stored since this one read
    // it: `stored` is the list as stored now, `base` the list as this model
    // last read or wrote it. The entries this model added or whose flags it
    // changed since `base` are laid over `stored` (in place, or appended when
    // new ignoring case), the entries it dropped since `base` are dropped from
    // it, and the result becomes this model's list. `current` is kept.
    void adoptMerged (const juce::Array<FavPath>& stored, const juce::Array<FavPath>& base);

    bool containsIgnoringCase (const juce::String& path) const;

private:
    static int indexOfExactly (const juce::Array<FavPath>& list, const juce::String& path) noexcept;
    static bool isRecent (const FavPath& entry) noexcept;
    static bool namesFolder (const juce::String& path);
    int countRecent() const noexcept;

    JUCE_LEAK_DETECTOR (FavPathListModel)
};

} // namespace lm

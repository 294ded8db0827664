#pragma once

// The settings file as the tests of saving it look at it: where it lies and
// what a fresh instance would read from it.
#include <gtest/gtest.h>

#include <lm_midi/lm_midi.h>

namespace settings_test_support
{

inline juce::File settingsFile()
{
    return lm::ProductFolders::getSettingsFolder().getChildFile ("Morvix2.settings");
}

// What a fresh instance would read.
inline juce::StringPairArray storedValues()
{
    juce::StringPairArray values (false);
    EXPECT_EQ (lm::SettingsFileAccess::readStoredValues (settingsFile(), values), lm::SettingsFileAccess::Stored::values);
    return values;
}

// Whether the favourites list in the settings file stars the folder.
inline bool storedAsStarred (const juce::String& path)
{
    const auto list = lm::GuardedXml::parseUntrustedDocument (storedValues()["FavMidiDirectory"]);

    if (list == nullptr)
        return false;

    for (const auto& e : lm::FavPathListModel::readStored (*list))
        if (e.absPath == path)
            return e.isFav;

    return false;
}

} // namespace settings_test_support

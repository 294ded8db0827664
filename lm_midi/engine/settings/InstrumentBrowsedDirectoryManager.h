#pragma once

#include <juce_core/juce_core.h>

#include "BrowsedDirectoryManager.h"

namespace lm
{

// The folder list and settings keys of an instrument browser (none exists yet).
class InstrumentBrowsedDirectoryManager : public BrowsedDirectoryManager
{
public:
    explicit InstrumentBrowsedDirectoryManager (std::shared_ptr<LMAppProperties> settings);

    juce::String getFavDirectoryId() const override;
    juce::File getDefaultBrowsedDirectory() const override;
    juce::String getLastBrowsedDirectoryId() const override;
    juce::String getLastSelectedDirectoryId() const override;

    void addDefaultPaths() override;
};

} // namespace lm

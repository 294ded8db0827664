// Shared main of the test executables: redirects every folder the product uses
// into a scratch folder of this process, and keeps a JUCE message manager alive
// for the whole run (timers, async updaters and change broadcasts need one).
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "TestSupport.h"

#include <cstdlib>

namespace
{

void redirectFolders()
{
    const auto root = testing_support::scratchFolder();

    for (auto [variable, sub] : { std::pair { "XDG_CACHE_HOME", "cache" },
                                  std::pair { "XDG_CONFIG_HOME", "config" },
                                  std::pair { "XDG_DATA_HOME", "data" },
                                  std::pair { "HOME", "home" },
                                  std::pair { "TMPDIR", "tmp" } })
    {
        auto folder = root.getChildFile (sub);
        folder.createDirectory();
        ::setenv (variable, folder.getFullPathName().toRawUTF8(), 1);
    }
}

class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juceInit.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInit;
};

} // namespace

int main (int argc, char** argv)
{
    redirectFolders();
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    const int result = RUN_ALL_TESTS();
    testing_support::scratchFolder().deleteRecursively();
    return result;
}

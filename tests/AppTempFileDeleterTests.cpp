#include <gtest/gtest.h>

#include "lm_midi/lm_midi.h"

#include "TestSupport.h"

#include <cstdlib>
#include <optional>

namespace app_temp_file_deleter_tests
{

namespace
{

using Guard = juce::SharedResourcePointer<lm::AppTempFileDeleter>;

// Points the product's cache, and the system's temporary folder, at fresh
// folders of this test.
class AppTempFileDeleterLifetime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = testing_support::freshFolder ("temp-file-deleter");
        remember ("XDG_CACHE_HOME", root.getChildFile ("cache"));
        remember ("TMPDIR", root.getChildFile ("tmp"));
    }

    void TearDown() override
    {
        for (const auto& [name, value] : previous)
            ::setenv (name, value.toRawUTF8(), 1);

        root.deleteRecursively();
    }

    void remember (const char* name, const juce::File& folder)
    {
        folder.createDirectory();
        previous.emplace_back (name, juce::String (std::getenv (name)));
        ::setenv (name, folder.getFullPathName().toRawUTF8(), 1);
    }

    static juce::File productFolder() { return lm::ProductFolders::getTemporaryFolder(); }

    juce::File root;
    std::vector<std::pair<const char*, juce::String>> previous;
};

TEST_F (AppTempFileDeleterLifetime, OnlyTheLastHolderRemovesTheFolderWithItsFiles)
{
    std::optional<Guard> first (std::in_place);
    ASSERT_EQ (first->getReferenceCount(), 1) << "another holder outlived its test";
    std::optional<Guard> second (std::in_place);

    const auto folder = productFolder();
    const auto take = folder.getChildFile ("rec-1.mid");
    ASSERT_TRUE (take.replaceWithText ("take"));
    ASSERT_TRUE (folder.getChildFile ("slices").getChildFile ("slice.mid").create().wasOk());

    first.reset();
    EXPECT_TRUE (take.existsAsFile()) << "one instance went while another still uses the folder";

    second.reset();
    EXPECT_FALSE (folder.exists());
}

TEST_F (AppTempFileDeleterLifetime, FilesOutsideTheProductFolderSurvive)
{
    const auto folder = productFolder();
    const auto beside = folder.getParentDirectory().getChildFile ("other-product.mid");
    const auto systemTemp = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("someone-else.mid");
    const auto linkedTarget = root.getChildFile ("linked").getChildFile ("keep.mid");

    ASSERT_TRUE (beside.replaceWithText ("beside"));
    ASSERT_TRUE (systemTemp.replaceWithText ("system"));
    ASSERT_TRUE (linkedTarget.create().wasOk());

    {
        const Guard guard;
        ASSERT_TRUE (linkedTarget.getParentDirectory().createSymbolicLink (folder.getChildFile ("link"), true));
    }

    EXPECT_FALSE (folder.exists());
    EXPECT_TRUE (beside.existsAsFile());
    EXPECT_TRUE (systemTemp.existsAsFile());
    EXPECT_TRUE (systemTemp.getParentDirectory().isDirectory());
    EXPECT_TRUE (linkedTarget.existsAsFile()) << "a link inside the folder must not take its target with it";
}

TEST_F (AppTempFileDeleterLifetime, ANewHolderAfterTheLastOneWritesIntoAFreshFolder)
{
    {
        const Guard guard;
        ASSERT_NE (lm::MidiFunctions::midiToTempFile (lm::ProductFolders::getTemporaryFolder(), "rec-7", juce::MidiFile()), juce::File());
    }

    const Guard guard;
    const auto file = lm::MidiFunctions::midiToTempFile (lm::ProductFolders::getTemporaryFolder(), "rec-7", juce::MidiFile());
    ASSERT_NE (file, juce::File());
    EXPECT_EQ (file.getFileName(), "rec-7.mid") << "the earlier take must have gone with its folder";
}

} // namespace

} // namespace app_temp_file_deleter_tests

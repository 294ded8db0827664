// The skin images and icon outlines are drawn by morvix-skin-generator and
// committed; the build only embeds what was committed. A design changed in the
// generator without running it (or a committed image edited by hand) leaves
// the product drawing something else than the generator says, and nothing
// else notices. The generator draws no text and JUCE's software renderer is
// deterministic, so its images are compared pixel for pixel, without tolerance.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "TestSupport.h"

#include <optional>

namespace skin_generator_tests
{

namespace
{

const juce::File sourceFolder { MORVIX_SOURCE_DIR };
const char* const iconSourcePath = "lm_midi/widgets/look/IconShapes.cpp";

// Runs the built generator into a folder laid out as a source folder; returns
// what it printed when it failed.
std::optional<juce::String> runGenerator (const juce::File& into)
{
    juce::ChildProcess generator;

    if (! generator.start (juce::StringArray { MORVIX_SKIN_GENERATOR_PATH, into.getFullPathName() }))
        return juce::String ("the generator did not start");

    if (! generator.waitForProcessToFinish (60000))
    {
        generator.kill();
        return juce::String ("the generator did not finish within a minute");
    }

    const auto output = generator.readAllProcessOutput();
    return generator.getExitCode() == 0 ? std::nullopt : std::optional<juce::String> (output);
}

// The first pixel where two images differ, as text; nothing when they are the same.
std::optional<juce::String> firstDifference (const juce::Image& drawn, const juce::Image& committed)
{
    if (drawn.getBounds() != committed.getBounds())
        return "drawn " + drawn.getBounds().toString() + ", committed " + committed.getBounds().toString();

    for (int y = 0; y < drawn.getHeight(); ++y)
        for (int x = 0; x < drawn.getWidth(); ++x)
            if (drawn.getPixelAt (x, y) != committed.getPixelAt (x, y))
                return "at (" + juce::String (x) + ", " + juce::String (y) + ") drawn "
                     + drawn.getPixelAt (x, y).toDisplayString (true) + ", committed "
                     + committed.getPixelAt (x, y).toDisplayString (true);

    return std::nullopt;
}

// The first line where two texts differ, as text; nothing when they are the same.
std::optional<juce::String> firstDifference (const juce::StringArray& written, const juce::StringArray& committed)
{
    for (int i = 0; i < juce::jmax (written.size(), committed.size()); ++i)
        if (i >= written.size() || i >= committed.size() || written[i] != committed[i])
            return "line " + juce::String (i + 1) + " written \"" + written[i] + "\", committed \"" + committed[i] + "\"";

    return std::nullopt;
}

TEST (SkinGenerator, theCommittedSkinImagesAndIconOutlinesAreWhatTheGeneratorDraws)
{
    const auto scratch = testing_support::freshFolder ("skin-generator");
    ASSERT_TRUE (scratch.getChildFile (iconSourcePath).getParentDirectory().createDirectory().wasOk());

    const auto failure = runGenerator (scratch);
    ASSERT_FALSE (failure.has_value()) << *failure;

    const auto drawnImages = scratch.getChildFile ("resources/images");
    const auto committedImages = sourceFolder.getChildFile ("resources/images");
    const auto drawnNames = testing_support::namesIn (drawnImages);
    ASSERT_FALSE (drawnNames.isEmpty());

    for (const auto& name : drawnNames)
    {
        const auto committed = committedImages.getChildFile (name);
        ASSERT_TRUE (committed.existsAsFile()) << name << " is drawn but not committed";

        const auto drawnImage = juce::ImageFileFormat::loadFrom (drawnImages.getChildFile (name));
        const auto committedImage = juce::ImageFileFormat::loadFrom (committed);
        ASSERT_TRUE (drawnImage.isValid()) << name;
        ASSERT_TRUE (committedImage.isValid()) << name;

        const auto difference = firstDifference (drawnImage, committedImage);
        ASSERT_FALSE (difference.has_value()) << "resources/images/" << name << " differs from what the generator draws: "
                                              << *difference;
    }

    // Every committed image is one the generator draws: one it no longer
    // draws would be embedded and shown unchanged after a design change.
    EXPECT_EQ (testing_support::namesIn (committedImages), drawnNames);

    const auto difference = firstDifference (juce::StringArray::fromLines (scratch.getChildFile (iconSourcePath).loadFileAsString()),
                                             juce::StringArray::fromLines (sourceFolder.getChildFile (iconSourcePath).loadFileAsString()));
    EXPECT_FALSE (difference.has_value()) << iconSourcePath << " differs from what the generator writes: " << *difference;
}

} // namespace

} // namespace skin_generator_tests

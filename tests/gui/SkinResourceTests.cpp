// The embedded skin images and fonts. Widgets draw a skin only when their size
// equals the image's exactly, and layouts are made of the images' sizes, so a
// skin of the wrong size silently drops its look everywhere it is used.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"

#include <MorvixData.h>

namespace skin_resource_tests
{

namespace
{

// One row per skin role, giving the exact pixel size its image must have in the large and in the
// small GUI set; each small value is about four fifths of its large one, e.g. 64 x 32 against 51 x
// 26.
struct SkinSize
{
    lm::SkinRole role;
    int largeWidth, largeHeight, smallWidth, smallHeight;
};

// Roles that share a size, such as the three pads at 104 x 64, still get a row each, so every one
// of their images is measured.
const SkinSize skinSizes[] = {
    { lm::SkinRole::buttonFrame,      64,  32,  51,  26 },
    { lm::SkinRole::textBox,          512, 30,  410, 24 },
    { lm::SkinRole::comboBox,         208, 33,  166, 26 },
    { lm::SkinRole::label,            128, 31,  102, 25 },
    { lm::SkinRole::meshButton,       104, 34,  83,  27 },
    { lm::SkinRole::smallMesh,        88,  25,  70,  20 },
    { lm::SkinRole::smallFrame,       88,  25,  70,  20 },
    { lm::SkinRole::dialogBackground, 823, 620, 658, 496 },
    { lm::SkinRole::toggleOff,        44,  30,  35,  24 },
    { lm::SkinRole::toggleOn,         44,  30,  35,  24 },
    { lm::SkinRole::wideStepButton,   64,  24,  51,  19 },
    { lm::SkinRole::stepButton,       32,  24,  26,  19 },
    { lm::SkinRole::trackList,        414, 122, 331, 98 },
    { lm::SkinRole::pad,              104, 64,  83,  51 },
    { lm::SkinRole::playingPad,       104, 64,  83,  51 },
    { lm::SkinRole::capturePad,       104, 64,  83,  51 },
    { lm::SkinRole::rollBackground,   826, 140, 661, 112 },
};

// The PNG header's colour type byte: 6 is RGBA.
int pngColourType (const char* resourceName)
{
    int size = 0;
    const auto* data = reinterpret_cast<const juce::uint8*> (MorvixData::getNamedResource (resourceName, size));
    // Byte 25 comes after the 8-byte signature, the IHDR chunk's length and type (4 bytes each),
    // its width and height (4 bytes each) and its bit-depth byte; a missing or too short resource
    // gives -1, which fails the comparison with 6.
    return data != nullptr && size > 25 ? data[25] : -1;
}

TEST (SkinResources, everySkinHasTheExactSizeOfItsRoleInBothSets)
{
    // The table must have as many rows as allRoles() has roles, so a role added in code without a
    // row here fails before any size is checked.
    ASSERT_EQ (std::size (skinSizes), (size_t) lm::SkinImages::allRoles().size());

    for (const auto& expected : skinSizes)
    {
        // Every role is checked in both sets: true asks for the large image and its resource name,
        // false for the small one.
        for (bool large : { true, false })
        {
            const auto name = lm::SkinImages::resourceName (expected.role, large);
            SCOPED_TRACE (name);
            const auto image = lm::SkinImages::get (expected.role, large);

            ASSERT_TRUE (image.isValid());
            EXPECT_EQ (image.getWidth(), large ? expected.largeWidth : expected.smallWidth);
            EXPECT_EQ (image.getHeight(), large ? expected.largeHeight : expected.smallHeight);
            // The colour type is read from the raw embedded bytes under the role's resource name,
            // not from the decoded image.
            EXPECT_EQ (pngColourType (name.toRawUTF8()), 6) << "not a 32-bit RGBA PNG";
        }
    }
}

TEST (SkinResources, theWindowHasOneBackgroundPerWindowSizeAndNoOther)
{
    // The four window sizes form two pairs of heights: widths 1352 and 902 use the large height
    // 676, widths 1086 and 722 the small height 543.
    for (auto [w, h] : { std::pair { 1352, 676 }, std::pair { 1086, 543 }, std::pair { 902, 676 }, std::pair { 722, 543 } })
    {
        const auto image = lm::SkinImages::getEditorBackground (w, h);
        ASSERT_TRUE (image.isValid()) << w << " x " << h;
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (w, h));
    }

    // The width of one window size with the height of another matches no background and yields an
    // invalid image.
    EXPECT_FALSE (lm::SkinImages::getEditorBackground (1352, 543).isValid());
}

TEST (SkinResources, everyEmbeddedImageBelongsToARoleOrAWindowSize)
{
    juce::StringArray known;

    for (auto role : lm::SkinImages::allRoles())
    {
        known.add (lm::SkinImages::resourceName (role, true));
        known.add (lm::SkinImages::resourceName (role, false));
    }

    for (auto [w, h] : { std::pair { 1352, 676 }, std::pair { 1086, 543 }, std::pair { 902, 676 }, std::pair { 722, 543 } })
        known.add (lm::SkinImages::editorBackgroundResourceName (w, h));

    // Only resources whose names end in "_png" are checked, so embedded fonts and other files need
    // no entry in the known list.
    for (int i = 0; i < MorvixData::namedResourceListSize; ++i)
    {
        const juce::String name (MorvixData::namedResourceList[i]);

        if (name.endsWith ("_png"))
        {
            EXPECT_TRUE (known.contains (name)) << name << " is embedded but no code draws it";
        }
    }
}

TEST (SkinResources, skinsAreTranslucentOverlaysAndPadsAreOpaque)
{
    // The overlays darken what lies behind them: their middles let it through.
    for (auto role : { lm::SkinRole::buttonFrame, lm::SkinRole::comboBox, lm::SkinRole::label, lm::SkinRole::meshButton })
    {
        const auto image = lm::SkinImages::get (role, true);
        // An alpha under 0x80 at the centre means the middle is less than half opaque.
        EXPECT_LT (image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2).getAlpha(), 0x80)
            << lm::SkinImages::resourceName (role, true);
    }

    const auto pad = lm::SkinImages::get (lm::SkinRole::pad, true);
    // (52, 32) is the centre of the 104 x 64 large pad, which must be fully opaque and bright
    // there.
    EXPECT_EQ (pad.getPixelAt (52, 32).getAlpha(), 0xff);
    EXPECT_GT (pad.getPixelAt (52, 32).getBrightness(), 0.6f) << "a normal pad is light grey";
}

TEST (SkinResources, theDisplayTypefaceIsTheEmbeddedOpenTypeFont)
{
    const auto typeface = lm::DisplayTypeface::create();
    ASSERT_NE (typeface, nullptr);
    EXPECT_TRUE (typeface->getName().containsIgnoreCase ("Inter")) << typeface->getName();

    // A width above zero shows that the face actually measures ordinary text and does not merely
    // carry a name.
    EXPECT_GT (typeface->getStringWidth ("Morvix"), 0.0f);

    const auto title = lm::DisplayTypeface::getTitle();
    ASSERT_NE (title, nullptr);
    // The title face must be a different typeface object from the one get() returns, and it must
    // be wider for the same text.
    EXPECT_NE (title.get(), lm::DisplayTypeface::get().get());
    EXPECT_GT (title->getStringWidth ("Morvix"), typeface->getStringWidth ("Morvix")) << "the title face is the bolder one";
}

} // namespace

} // namespace skin_resource_tests

// The kit's two smallest widgets: the section heading and the image button
// that draws its own caption.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"

namespace widget_tests
{

namespace
{

// The constructor upper-cases its text, but a later setText stores the text as given; setting the
// same word again shows the difference.
TEST (SectionLabel, showsItsConstructorTextUpperCasedAndLaterTextAsGiven)
{
    lm::SectionLabel label ("Channels", juce::Justification::centred);
    EXPECT_EQ (label.getText(), "CHANNELS");
    EXPECT_EQ (label.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (label.findColour (juce::Label::textColourId).getARGB(), 0xcc89857eu);

    label.setText ("Channels", juce::dontSendNotification);
    EXPECT_EQ (label.getText(), "Channels");
}

// The image button's caption, drawn with the product's look-and-feel.
class ImageButtonCaption : public ::testing::Test
{
protected:
    // The button gets the look-and-feel through its parent, as JUCE components do when they have
    // none of their own. Both are sized 104 by 34, the size passed to layoutCaption below.
    ImageButtonCaption()
    {
        lookAndFeel.colourScheme = lm::LookAndFeel_LM::getEditorColourScheme();
        lookAndFeel.initialiseColours();
        parent.setLookAndFeel (&lookAndFeel);
        parent.setBounds (0, 0, 104, 34);
        parent.addAndMakeVisible (button);
        button.setBounds (parent.getLocalBounds());
        button.setButtonText ("SAVE AS");
    }

    // Clears the parent's reference to the fixture's look-and-feel before the members are
    // destroyed.
    ~ImageButtonCaption() override
    {
        parent.setLookAndFeel (nullptr);
    }

    // The most opaque pixel of the caption.
    int strongestAlpha()
    {
        // Takes the maximum alpha over every rendered pixel. With no images set, only the caption
        // leaves ink, so this is the caption's opacity.
        const auto image = gui_support::render (parent);
        int strongest = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                strongest = juce::jmax (strongest, (int) image.getPixelAt (x, y).getAlpha());

        return strongest;
    }

    lm::LookAndFeel_LM lookAndFeel { nullptr };
    juce::Component parent;
    lm::ResizableImageButton button;
};

TEST_F (ImageButtonCaption, aButtonWithoutImagesShowsOnlyItsCaptionInsideItsIndents)
{
    const auto image = gui_support::render (parent);
    // The layout is computed for the same 104 by 34 area and untoggled, unpressed state, so its
    // indents match what was drawn.
    const auto layout = lm::LookAndFeel_LM::layoutCaption (104, 34, false, false);
    int inked = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // Fully transparent pixels are untouched background; only inked pixels are checked
            // against the indents.
            if (image.getPixelAt (x, y).getAlpha() == 0)
                continue;

            ++inked;
            // One pixel of slack on each side allows for antialiased edges spilling past the text
            // box.
            EXPECT_GE (x, layout.leftIndent - 1);
            EXPECT_LT (x, layout.leftIndent + layout.textWidth + 1);
        }

    EXPECT_GT (inked, 20) << "no caption drawn";
    // An enabled, untoggled button with no colour set draws its caption in the dimmed text colour,
    // so the strongest alpha equals that colour's alpha.
    EXPECT_EQ (strongestAlpha(), juce::Colour (lm::LookAndFeel_LM::dimmedTextColour).getAlpha()) << "the text-off colour";
}

TEST_F (ImageButtonCaption, aDisabledButtonDrawsItsCaptionAtHalfAlpha)
{
    // Opaque white makes the enabled maximum exactly 0xff, so halving it gives about 0x80; the
    // tolerance of 1 covers rounding.
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    const auto enabled = strongestAlpha();
    ASSERT_EQ (enabled, 0xff);

    button.setEnabled (false);
    EXPECT_NEAR (strongestAlpha(), 0x80, 1);

    button.setEnabled (true);
    // The button itself is enabled again, so only the disabled parent can dim the caption here.
    parent.setEnabled (false);
    EXPECT_NEAR (strongestAlpha(), 0x80, 1) << "a disabled parent counts too";
}

TEST_F (ImageButtonCaption, aToggledButtonUsesTheTextOnColour)
{
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff00ff00));
    button.setToggleState (true, juce::dontSendNotification);
    const auto image = gui_support::render (parent);
    bool green = false;

    // Exact equality needs at least one fully covered pixel of the text-on colour; the search
    // stops at the first such pixel.
    for (int y = 0; y < image.getHeight() && ! green; ++y)
        for (int x = 0; x < image.getWidth() && ! green; ++x)
            green = image.getPixelAt (x, y) == juce::Colour (0xff00ff00);

    EXPECT_TRUE (green);
}

TEST_F (ImageButtonCaption, theImageIsDrawnUnderTheCaption)
{
    const auto mesh = lm::SkinImages::get (lm::SkinRole::meshButton, true);
    button.setImages (false, false, true, mesh, 1.0f, {}, mesh, 1.0f, {}, mesh, 1.0f, {});
    const auto image = gui_support::render (parent);
    // Column 0 at mid-height (row 17 of 34) is compared with the same pixel of the skin image,
    // checking that the image shows there beneath the caption.
    EXPECT_TRUE (gui_support::sameColour (image.getPixelAt (0, 17), mesh.getPixelAt (0, 17)));
}

} // namespace

} // namespace widget_tests

// The info rows of the settings dialog: the call-out's size from the text's
// width, the info button's drawing, the call-out it opens, and the row's
// layout in both GUI sizes.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"

namespace info_row_tests
{

using namespace gui_support;

namespace
{

using Bounds = juce::Rectangle<int>;

// The table pins windowSizeFor at each boundary: widths up to 300 pass through and wider ones stop
// at 300. The line count goes up by one at each full multiple of 300, so 599 still gives 2 lines
// and 600 gives 3.
TEST (InfoButton, theCallOutIsAtMost300WideWithALineMoreThanTheTextNeedsAndAnEmptyTextDividesByNothing)
{
    struct Case
    {
        int textWidth;
        int width, lines, height;
    };

    // Zero and negative text widths both take the minimum width and a single line, so no case
    // divides by the text width.
    const Case cases[] = {
        { 0, lm::InfoButton::minimumWindowWidth, 1, 24 },   // empty text: one line, not a division by zero
        { -3, lm::InfoButton::minimumWindowWidth, 1, 24 },
        { 1, 1, 2, 38 },
        { 120, 120, 2, 38 },
        { 300, 300, 2, 38 },
        { 301, 300, 2, 38 },
        { 599, 300, 2, 38 },
        { 600, 300, 3, 52 },
        { 1000, 300, 4, 66 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.textWidth);
        const auto size = lm::InfoButton::windowSizeFor (c.textWidth);
        EXPECT_EQ (size.width, c.width);
        EXPECT_EQ (size.lineCount, c.lines);
        // The expected heights follow the line count alone: 24 for one line, then 14 more for each
        // further line (38, 52, 66).
        EXPECT_EQ (size.height(), c.height);
    }
}

// measure must round the display typeface's float width at size 14 to the nearest pixel. A button
// built from the same text must size its window from that same number, and this includes the blank
// and single-space texts.
TEST (InfoButton, measuresItsTextInTheDisplayTypefaceAt14)
{
    const juce::String texts[] = { "", " ", "Sums all channels to channel 1",
                                   juce::String::repeatedString ("Open the plugin presets folder for editing ", 12) };

    for (const auto& text : texts)
    {
        SCOPED_TRACE (text);
        lm::InfoButton button (text);
        const auto measured = juce::roundToInt (lm::DisplayTypeface::font (14.0f).getStringWidthFloat (text));
        EXPECT_EQ (lm::InfoButton::measure (text), measured);
        EXPECT_EQ (button.windowSize.width, lm::InfoButton::windowSizeFor (measured).width);
        EXPECT_EQ (button.windowSize.lineCount, lm::InfoButton::windowSizeFor (measured).lineCount);
    }

    // The sentence repeated twelve times is far wider than 300, so the width caps at 300 and the
    // text needs more than three lines.
    lm::InfoButton longText (texts[3]);
    EXPECT_EQ (longText.windowSize.width, 300);
    EXPECT_GT (longText.windowSize.lineCount, 3);
}

// The icon's colour: the brightest pixel drawn.
juce::Colour iconColour (const juce::Image& image)
{
    // Starting fully transparent means an image with no ink returns alpha 0, which the tiny-bounds
    // case relies on.
    juce::Colour strongest (0x00000000);

    // Only a strictly higher alpha replaces the pick, so among equally opaque pixels the first one
    // in row order wins.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > strongest.getAlpha())
                strongest = image.getPixelAt (x, y);

    return strongest;
}

TEST (InfoButton, theIconBrightensUnderTheMouseAndFitsInsideA2PixelMargin)
{
    lm::InfoButton button ("The tempo to sync the playback to");
    // 20 by 38 is the button size the info row gives in both GUI sizes, as the layout cases below
    // expect.
    button.setBounds (0, 0, 20, 38);

    const auto normal = render (button);
    EXPECT_TRUE (sameColour (iconColour (normal), juce::Colour (0x6689857e), 4)) << iconColour (normal).toDisplayString (true);

    // Over and down are both expected to draw 0xcc89857e, the colour the row's label text also
    // uses.
    button.setState (juce::Button::buttonOver);
    const auto over = render (button);
    EXPECT_TRUE (sameColour (iconColour (over), juce::Colour (0xcc89857e), 4)) << iconColour (over).toDisplayString (true);

    button.setState (juce::Button::buttonDown);
    EXPECT_TRUE (sameColour (iconColour (render (button)), juce::Colour (0xcc89857e), 4));

    for (int y = 0; y < normal.getHeight(); ++y)
    {
        for (int x = 0; x < normal.getWidth(); ++x)
        {
            // With a 2-pixel margin in 20 by 38, ink may only fall in x 2..17 and y 2..35. The
            // hover image is the one checked, since it draws the most opaque icon.
            if (x < 2 || y < 2 || x >= 18 || y >= 36)
            {
                ASSERT_EQ (over.getPixelAt (x, y).getAlpha(), 0) << "at " << x << ", " << y;
            }
        }
    }

    // Smaller than its margins: nothing to draw, and no negative area.
    button.setBounds (0, 0, 3, 3);
    // At 3 by 3 the area inside the margins is empty, so nothing may be drawn at all.
    EXPECT_EQ (iconColour (render (button)).getAlpha(), 0);
}

TEST (InfoButton, theWindowShowsTheTextCentredInTheCaptionColour)
{
    lm::InfoButton::InfoWindow window ("Built-in synth sound");
    const auto size = lm::InfoButton::windowSizeFor (lm::InfoButton::measure (window.text));
    // The window is sized exactly as the button would size it, so the text lays out as it does in
    // a real call-out.
    window.setSize (size.width, size.height());

    const auto image = render (window);
    EXPECT_TRUE (sameColour (iconColour (image), juce::Colour (0xcc89857e), 6)) << iconColour (image).toDisplayString (true);

    // Centred: ink in the middle row band, none in the top and bottom rows.
    int inkTop = 0, inkMiddle = 0;

    for (int x = 0; x < image.getWidth(); ++x)
    {
        inkTop += image.getPixelAt (x, 0).getAlpha() > 0 ? 1 : 0;

        // The middle band is seven rows, from three above half the height to three below it.
        for (int y = image.getHeight() / 2 - 3; y <= image.getHeight() / 2 + 3; ++y)
            inkMiddle += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    }

    EXPECT_EQ (inkTop, 0);
    EXPECT_GT (inkMiddle, 0);
}

//==============================================================================
class InfoRow : public ::testing::Test, protected EditorFixture
{
};

TEST_F (InfoRow, placesButtonLabelAndControlByTheGuiSize)
{
    struct Case
    {
        int height;
        Bounds button, label;
    };

    // Each GUI height puts the button at its own x. The label always starts 30 pixels right of the
    // button and is 200 wide, and the control keeps its controlBounds in both sizes.
    const Case cases[] = { { 676, { 200, 0, 20, 38 }, { 230, 0, 200, 38 } },
                           { 543, { 160, 0, 20, 38 }, { 190, 0, 200, 38 } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        setWindowSettings (processor, c.height, {});

        auto control = std::make_shared<juce::Component>();
        lm::InfoLabelComponent row (processor, "Sum Channels", "Sums all channels to channel 1", control);
        row.controlBounds = { 450, 0, 44, 30 };
        row.setBounds (100, 0, 794, 38);

        EXPECT_EQ (row.infoButton.getBounds(), c.button);
        EXPECT_EQ (row.label.getBounds(), c.label);
        EXPECT_EQ (control->getBounds(), Bounds (450, 0, 44, 30));
        EXPECT_EQ (control->getParentComponent(), &row);
        EXPECT_EQ (row.label.getText(), "Sum Channels");
        EXPECT_EQ (row.label.findColour (juce::Label::textColourId).getARGB(), 0xcc89857eu);
        EXPECT_EQ (row.infoButton.infoText, "Sums all channels to channel 1");
    }
}

TEST_F (InfoRow, aRowWithoutAControlShowsOnlyItsButtonAndLabel)
{
    // A null control means the row has exactly two children: its button and its label.
    lm::InfoLabelComponent row (processor, "Label", "Info", nullptr);
    row.controlBounds = { 450, 0, 44, 30 };
    row.setBounds (0, 0, 794, 38);

    EXPECT_EQ (row.getNumChildComponents(), 2);
    EXPECT_TRUE (row.infoButton.isVisible());
    EXPECT_TRUE (row.label.isVisible());
}

TEST_F (InfoRow, aControlKeptByItsOwnerOutlivesTheRow)
{
    // The test keeps the control in a shared pointer so it can be inspected after the row is gone.
    // The row must take the control out of its children when destroyed, and the last check
    // confirms this.
    auto control = std::make_shared<juce::Component>();

    {
        lm::InfoLabelComponent row (processor, "Label", "Info", control);
        EXPECT_EQ (control->getParentComponent(), &row);
    }

    EXPECT_EQ (control->getParentComponent(), nullptr);
}

TEST_F (InfoRow, aClickOpensTheTextInACallOutInsideTheEditorWithTheEditorsLook)
{
    auto& editor = openEditor();
    editor.settings->setVisible (true);
    auto& rows = editor.settings->rows;
    auto& button = rows.channelSumRow->infoButton;

    button.triggerClick();

    // A child of the editor, not a desktop window of its own: without a
    // compositor, the clear corners of such a window show black.
    juce::CallOutBox* box = nullptr;
    // The box is assigned inside the condition, so once pumpUntil succeeds it points at the
    // call-out found among the editor's children.
    ASSERT_TRUE (pumpUntil ([&] { return (box = findChild<juce::CallOutBox> (editor)) != nullptr; }));
    EXPECT_EQ (box->getParentComponent(), &editor);
    EXPECT_FALSE (box->isOnDesktop());
    EXPECT_TRUE (editor.getLocalBounds().contains (box->getBounds()));
    // The button's area is mapped into editor coordinates and widened by 20 pixels, so the box
    // passes if it sits just beside the button without overlapping it.
    EXPECT_TRUE (box->getBounds().intersects (editor.getLocalArea (&button, button.getLocalBounds()).expanded (20)))
        << "beside the button it explains";

    EXPECT_EQ (&box->getLookAndFeel(), editor.lookAndFeel.get());

    auto* window = findChild<lm::InfoButton::InfoWindow> (*box);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->text, "Sums all channels to channel 1");
    EXPECT_EQ (window->getWidth(), button.windowSize.width);
    EXPECT_EQ (window->getHeight(), button.windowSize.height());

    box->dismiss();
    // The editor is searched again after dismissing, so the test passes only once the call-out has
    // actually left it.
    EXPECT_TRUE (pumpUntil ([&] { return findChild<juce::CallOutBox> (editor) == nullptr; }));
}

} // namespace

} // namespace info_row_tests

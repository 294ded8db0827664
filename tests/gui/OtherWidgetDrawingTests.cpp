// The look-and-feel's drawing of framework widgets that the product's own
// windows never create (toggle buttons, tick boxes, progress bars, sliders,
// the framework's file browser, document windows), rendered into images.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "TestSupport.h"

namespace other_widget_drawing_tests
{

using gui_support::render;
using gui_support::sameColour;

namespace
{

using Bounds = juce::Rectangle<int>;

// An empty area, the default, means the whole image. Rows are scanned top to bottom and the scan
// stops at the first pixel that passes the test.
bool anyPixel (const juce::Image& image, const std::function<bool (juce::Colour)>& test, Bounds area = {})
{
    if (area.isEmpty())
        area = image.getBounds();

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (test (image.getPixelAt (x, y)))
                return true;

    return false;
}

// Ink is any pixel whose alpha is above zero. The test images start transparent, so this finds
// anything that was drawn.
bool hasInk (const juce::Image& image, Bounds area = {})
{
    return anyPixel (image, [] (juce::Colour c) { return c.getAlpha() > 0; }, area);
}

// The product's look-and-feel under the editor scheme, as the editor sets it up.
class OtherWidgets : public ::testing::Test
{
protected:
    // The editor scheme is assigned before initialiseColours runs, and the colours that every test
    // expects come from that scheme.
    OtherWidgets()
    {
        gui_support::clearWindowSettings (processor);
        lookAndFeel.colourScheme = lm::LookAndFeel_LM::getEditorColourScheme();
        lookAndFeel.initialiseColours();
    }

    // Draws the component alone within the given bounds, using this fixture's look-and-feel.
    juce::Image renderAlone (juce::Component& component, Bounds bounds)
    {
        return gui_support::renderAlone (component, bounds, lookAndFeel);
    }

    MorvixAudioProcessor processor;
    // Declared after the processor, so the processor's midiProcessor already exists when the
    // look-and-feel is built from it.
    lm::LookAndFeel_LM lookAndFeel { processor.midiProcessor.get() };
};

//==============================================================================
TEST_F (OtherWidgets, aToggleButtonShowsAPowerSymbolInTheHighlightWhenOnAndGreyWhenOffAndNoText)
{
    juce::ToggleButton withText ("Sum to channel 1"), withoutText;
    const Bounds bounds (0, 0, 80, 80);
    // Both lambdas accept colours within a tolerance of 2 of the highlight blue or the framework
    // grey.
    const auto blue = [] (juce::Colour c) { return sameColour (c, juce::Colour (0xff85b4e1), 2); };
    const auto grey = [] (juce::Colour c) { return sameColour (c, juce::Colours::grey, 2); };

    for (auto on : { false, true })
    {
        SCOPED_TRACE (on ? "on" : "off");
        withText.setToggleState (on, juce::dontSendNotification);
        withoutText.setToggleState (on, juce::dontSendNotification);
        const auto image = renderAlone (withText, bounds);

        // The blue appears exactly when the button is on, and the grey exactly when it is off.
        EXPECT_EQ (anyPixel (image, blue), on);
        EXPECT_EQ (anyPixel (image, grey), ! on);

        // The bar from y = 10 down to the centre, in the button's middle column.
        EXPECT_TRUE ((on ? blue : grey) (image.getPixelAt (40, 25)));

        // No text: the same picture as a button without any.
        const auto bare = renderAlone (withoutText, bounds);

        // The comparison runs pixel by pixel, and ASSERT stops at the first difference and reports
        // its coordinates.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ASSERT_EQ (image.getPixelAt (x, y), bare.getPixelAt (x, y)) << x << ", " << y;
    }
}

TEST_F (OtherWidgets, aTickBoxIsADiscInTheButtonColourWithAShadedTickWhenTicked)
{
    for (auto ticked : { false, true })
    {
        SCOPED_TRACE (ticked ? "ticked" : "clear");
        // A fresh cleared image and owner are made for each state. The look-and-feel is set on the
        // owner only for the draw and is removed before the owner goes out of scope.
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        juce::Component owner;
        owner.setLookAndFeel (&lookAndFeel);

        {
            juce::Graphics g (image);
            lookAndFeel.drawTickBox (g, owner, 0.0f, 0.0f, 40.0f, 40.0f, ticked, true, false, false);
        }

        owner.setLookAndFeel (nullptr);

        // The corner pixel (1, 1) stays transparent, which tells a disc apart from a filled
        // square.
        EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0) << "a disc, not a square";

        if (! ticked)
        {
            EXPECT_TRUE (sameColour (image.getPixelAt (20, 4), juce::Colour (0xff2a2f31), 2)) << "the disc in the button colour";
            continue;
        }

        // The tick (a disc stretched over the box) in the text colour down to
        // the middle, darkening below it.
        EXPECT_TRUE (sameColour (image.getPixelAt (20, 10), juce::Colour (0xff85b4e1), 2));
        // Near the bottom of the tick the colour must be more than 0.1 darker than the text colour
        // while its blue still exceeds its red.
        const auto low = image.getPixelAt (20, 36);
        EXPECT_LT (low.getBrightness(), juce::Colour (0xff85b4e1).getBrightness() - 0.1f);
        EXPECT_GT (low.getBlue(), low.getRed()) << "still the text colour's hue";
    }
}

TEST_F (OtherWidgets, aSquareProgressBarIsDrawnCircularAnyOtherLinear)
{
    // The bar holds a reference to progress, set at 0.5, and the percentage text is off so that no
    // text falls on the sampled pixels.
    double progress = 0.5;
    juce::ProgressBar bar (progress);
    bar.setPercentageDisplay (false);

    const auto square = renderAlone (bar, { 0, 0, 40, 40 });
    EXPECT_EQ (square.getPixelAt (20, 20).getAlpha(), 0) << "a ring leaves its centre empty";
    EXPECT_TRUE (hasInk (square, { 18, 0, 4, 6 })) << "the ring's top";
    EXPECT_FALSE (bar.isOpaque());

    // At 40 by 20 the bar is linear. x = 10 lies in the done half and x = 30 in the rest.
    const auto wide = renderAlone (bar, { 0, 0, 40, 20 });
    EXPECT_EQ (wide.getPixelAt (20, 10).getAlpha(), 0xff) << "a filled bar";
    EXPECT_TRUE (sameColour (wide.getPixelAt (10, 10), juce::Colour (0xff85b4e1), 2)) << "done part in the highlight";
    EXPECT_TRUE (sameColour (wide.getPixelAt (30, 10), juce::Colour (0xff2a2f31), 2)) << "the rest in the widget colour";
}

//==============================================================================
TEST_F (OtherWidgets, aHorizontalSliderDrawsNothingAndTheVerticalAndBarStylesDrawTheirTrack)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setRange (0.0, 1.0);
    slider.setValue (0.5, juce::dontSendNotification);
    // With no box and no ink at all, the horizontal style draws nothing.
    EXPECT_FALSE (hasInk (renderAlone (slider, { 0, 0, 200, 40 })));

    slider.setSliderStyle (juce::Slider::LinearVertical);
    const auto vertical = renderAlone (slider, { 0, 0, 40, 200 });
    EXPECT_TRUE (sameColour (vertical.getPixelAt (5, 5), juce::Colour (0xff2a2a2a), 2)) << "the left half of the track";
    EXPECT_TRUE (anyPixel (vertical, [] (juce::Colour c) { return c.getBrightness() > 0.9f; })) << "a white thumb";

    slider.setSliderStyle (juce::Slider::LinearBar);
    const auto bar = renderAlone (slider, { 0, 0, 200, 40 });
    // p is the pixel position of the value 0.5 along the bar. The samples fall halfway into each
    // part; for example, with p = 100 they are taken at x = 50 and x = 150, and the thumb is
    // sampled at x = 99.
    const auto p = juce::roundToInt (slider.getPositionOfValue (0.5));
    EXPECT_TRUE (sameColour (bar.getPixelAt (p / 2, 5), juce::Colour (0xff85b4e1), 2)) << "the value part in the highlight";
    EXPECT_TRUE (sameColour (bar.getPixelAt ((p + 200) / 2, 5), juce::Colour (0xff2a2a2a), 2)) << "the rest dark";
    EXPECT_TRUE (bar.getPixelAt (p - 1, 20).getBrightness() > 0.9f) << "the white thumb at the value";
}

TEST_F (OtherWidgets, aRotarySliderShowsItsValueOnlyForWholeSteps)
{
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    // An exact match with no tolerance, so only the value box's own fill counts.
    const auto valueBox = [] (juce::Colour c) { return c == juce::Colour (0xff464646); };

    slider.setRange (0.0, 10.0, 1.0);
    slider.setValue (4.0, juce::dontSendNotification);
    const auto whole = renderAlone (slider, { 0, 0, 100, 100 });
    EXPECT_TRUE (anyPixel (whole, valueBox));
    EXPECT_TRUE (sameColour (whole.getPixelAt (50, 62), juce::Colours::black, 2)) << "a black knob";

    // The value 4 is still whole, but with a step of 0.5 no box appears, so the step size decides,
    // not the value.
    slider.setRange (0.0, 10.0, 0.5);
    EXPECT_FALSE (anyPixel (renderAlone (slider, { 0, 0, 100, 100 }), valueBox));
}

TEST_F (OtherWidgets, aSlidersTextBoxTakesTheProductsColours)
{
    juce::Slider slider (juce::Slider::LinearBar, juce::Slider::TextBoxBelow);
    // The look-and-feel is set only while the label is created and removed afterwards. The test
    // owns the returned label.
    slider.setLookAndFeel (&lookAndFeel);
    std::unique_ptr<juce::Label> label (lookAndFeel.createSliderTextBox (slider));
    slider.setLookAndFeel (nullptr);

    // The label's background is the highlight blue at alpha 0x66.
    EXPECT_EQ (label->findColour (juce::Label::backgroundColourId).getARGB(), 0x6685b4e1u);
    EXPECT_EQ (label->findColour (juce::TextEditor::backgroundColourId).getAlpha(), 0xb2);
    EXPECT_EQ (label->findColour (juce::Label::textColourId).getARGB(), 0xff85b4e1u);
    EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
}

//==============================================================================
TEST_F (OtherWidgets, aWideFileRowOfTheFrameworksBrowserDrawsTheNameUpTo70PercentAndNoSizeOrDate)
{
    // The thread is never started, and the contents list has no filter. The list is needed only as
    // the row's owner.
    juce::TimeSliceThread thread ("unused");
    juce::DirectoryContentsList contents (nullptr, thread);
    juce::FileListComponent list (contents);
    list.setLookAndFeel (&lookAndFeel);

    const auto name = juce::String::repeatedString ("W", 80);
    // Eighty W characters are wide enough to run past 70 per cent of the 500-pixel row, which is x
    // = 350.
    const auto drawRow = [&] (bool isDirectory, bool selected)
    {
        juce::Image image (juce::Image::ARGB, 500, 24, true);
        juce::Graphics g (image);
        lookAndFeel.drawFileBrowserRow (g, 500, 24, {}, name, nullptr, "12 KB", "yesterday", isDirectory, selected, 0, list);
        return image;
    };

    const auto file = drawRow (false, false);
    // The name starts after a 32-pixel icon area and has ink up to x = 350.
    EXPECT_TRUE (hasInk (file, { 32, 0, 318, 24 }));
    EXPECT_FALSE (hasInk (file, { 350, 0, 150, 24 })) << "nothing right of 70 per cent";
    EXPECT_TRUE (anyPixel (file, [] (juce::Colour c) { return sameColour (c, juce::Colour (0xff85b4e1), 2); }, { 2, 2, 28, 20 }))
        << "the file icon in its blue";

    EXPECT_TRUE (hasInk (drawRow (true, false), { 350, 0, 150, 24 })) << "a folder's name takes the whole row";

    const auto selected = drawRow (false, true);
    // The selected row is sampled at x = 450, past where a file's name is drawn, so the colour
    // there is the highlight alone.
    EXPECT_TRUE (sameColour (selected.getPixelAt (450, 12), juce::Colour (0x1ad8d8d8), 3)) << "a selected row is highlighted";

    list.setLookAndFeel (nullptr);
}

TEST_F (OtherWidgets, theFrameworksFileBrowserIsLaidOutWithFullWidthNameBoxAndAnUpArrowButton)
{
    // In a 600 by 400 browser everything is inset 20 px. The path box (20 + 510 = 530), a 6 px gap
    // and the up button (536 + 44 = 580) end where the name box ends, and the list runs from 37 to
    // 363, 10 px above the name box at 373.
    juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                        testing_support::scratchFolder(), nullptr, nullptr);
    browser.setLookAndFeel (&lookAndFeel);
    browser.setBounds (0, 0, 600, 400);

    auto* pathBox = gui_support::findChild<juce::ComboBox> (browser);
    auto* up = gui_support::findChild<juce::DrawableButton> (browser, [] (juce::DrawableButton& b) { return b.getName() == "up"; });
    auto* nameBox = gui_support::findChild<juce::TextEditor> (browser);
    auto* list = gui_support::findChild<juce::FileListComponent> (browser);
    ASSERT_TRUE (pathBox != nullptr && up != nullptr && nameBox != nullptr && list != nullptr);

    EXPECT_EQ (pathBox->getBounds(), Bounds (20, 5, 510, 22));
    EXPECT_EQ (up->getBounds(), Bounds (536, 5, 44, 22));
    EXPECT_EQ (nameBox->getBounds(), Bounds (20, 373, 560, 22));
    EXPECT_EQ (list->getBounds(), Bounds (20, 37, 560, 326));

    browser.setLookAndFeel (nullptr);
}

//==============================================================================
TEST_F (OtherWidgets, documentWindowsGetTheProductsTitleBarButtonsOnItsWidgetColour)
{
    // The button type is cast to int for the call. Each type must come with its own name and fill
    // colour.
    for (auto [type, name, colour] : { std::tuple { (int) juce::DocumentWindow::closeButton, "close", 0xff9a131du },
                                       std::tuple { (int) juce::DocumentWindow::minimiseButton, "minimise", 0xffaa8811u },
                                       std::tuple { (int) juce::DocumentWindow::maximiseButton, "maximise", 0xff0a830au } })
    {
        SCOPED_TRACE (name);
        std::unique_ptr<juce::Button> button (lookAndFeel.createDocumentWindowButton (type));
        auto* drawn = dynamic_cast<lm::LookAndFeel_LM_DocumentWindowButton*> (button.get());
        ASSERT_NE (drawn, nullptr);
        EXPECT_EQ (drawn->getName(), name);
        EXPECT_EQ (drawn->colour.getARGB(), colour);
    }

    // 0x40 is none of the three button types, so no button is made.
    EXPECT_EQ (lookAndFeel.createDocumentWindowButton (0x40), nullptr) << "no button of another kind";

    // In a window that uses the product's look, the background is its widget colour.
    juce::DocumentWindow window ("Window", juce::Colours::black, juce::DocumentWindow::allButtons, false);
    window.setLookAndFeel (&lookAndFeel);
    window.setBounds (0, 0, 300, 200);
    auto* close = gui_support::findChild<lm::LookAndFeel_LM_DocumentWindowButton> (window, [] (auto& b) { return b.getName() == "close"; });
    ASSERT_NE (close, nullptr);

    // A window that is not the active one disables its buttons: their
    // colour is drawn at alpha 0x99 then.
    const juce::Colour background (0xff2a2f31), red (0xff9a131d);
    const auto reddish = [] (juce::Colour c) { return c.getRed() > c.getGreen() + 60; };

    for (auto enabled : { true, false })
    {
        SCOPED_TRACE (enabled ? "enabled" : "disabled");
        close->setEnabled (enabled);
        // Disabled, the expected fill is red at alpha 0x99 laid over the widget colour.
        const auto foreground = enabled ? red : background.overlaidWith (red.withAlpha ((juce::uint8) 0x99));

        close->setState (juce::Button::buttonNormal);
        const auto normal = render (*close);
        EXPECT_TRUE (sameColour (normal.getPixelAt (0, 0), background, 1)) << "the editor scheme's widget colour";
        EXPECT_TRUE (anyPixel (normal, reddish)) << "a red cross";

        close->setState (juce::Button::buttonOver);
        const auto over = render (*close);
        EXPECT_TRUE (sameColour (over.getPixelAt (0, 0), foreground, 2)) << "highlighted: filled with its colour";
        // Under the mouse, the top strip of 31 by 6 pixels must be reddish all across.
        EXPECT_FALSE (anyPixel (over, [&] (juce::Colour c) { return ! reddish (c); }, { 0, 0, 31, 6 }));
        EXPECT_TRUE (anyPixel (over, [] (juce::Colour c) { return c.getRed() < 0x60; })) << "and the cross in the background";
    }

    // Outside such a window: the framework's grey.
    std::unique_ptr<juce::Button> loose (lookAndFeel.createDocumentWindowButton (juce::DocumentWindow::closeButton));
    loose->setBounds (0, 0, 30, 20);
    EXPECT_TRUE (sameColour (render (*loose).getPixelAt (0, 0), juce::Colours::grey, 1));

    // The title bar in the editor scheme's widget colour, not the framework's dark one.
    juce::Image titleBar (juce::Image::ARGB, 300, 26, true);
    {
        juce::Graphics g (titleBar);
        // The title bar is drawn as active, and the sample at x = 290 lies near its right end.
        lookAndFeel.drawDocumentWindowTitleBar (window, g, 300, 26, 0, 200, nullptr, true);
    }
    EXPECT_TRUE (sameColour (titleBar.getPixelAt (290, 2), juce::Colour (0xff2a2f31), 1));

    window.setLookAndFeel (nullptr);
}

TEST_F (OtherWidgets, aLayoutResizerBarLightsUpInTheSchemesFillOnlyUnderTheMouse)
{
    // The bar lights up when the mouse is over it or it is being dragged. With neither, it draws
    // nothing.
    for (auto [over, dragging, lit] : std::initializer_list<std::tuple<bool, bool, bool>> { { false, false, false },
                                                                                          { true, false, true },
                                                                                          { false, true, true } })
    {
        juce::Image image (juce::Image::ARGB, 8, 40, true);
        {
            juce::Graphics g (image);
            lookAndFeel.drawStretchableLayoutResizerBar (g, 8, 40, true, over, dragging);
        }

        // The centre pixel (4, 20) is sampled against the scheme's fill with a tolerance of 3.
        if (lit)
            EXPECT_TRUE (sameColour (image.getPixelAt (4, 20), juce::Colour (0x80d8d8d8), 3));
        else
            EXPECT_FALSE (hasInk (image));
    }
}

} // namespace

} // namespace other_widget_drawing_tests

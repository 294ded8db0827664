// The about and contact dialogs (and what they share with the settings
// dialog): the layout in both GUI sizes, the version of the build, link
// buttons that brighten under the mouse, and clicks on the dimmed area that
// reach nothing below (the dialog takes them and does nothing).
#include <gtest/gtest.h>

#include "GuiTestSupport.h"

namespace link_dialog_tests
{

using namespace gui_support;

namespace
{

using Bounds = juce::Rectangle<int>;

// Adds gtest's test base to EditorFixture, which provides the processor, openEditor, closeEditor,
// setWindowSettings, findChild, render and pumpUntil used below.
class LinkDialogs : public ::testing::Test, protected EditorFixture
{
};

TEST_F (LinkDialogs, placeTheirBoxLinksAndCloseButtonTheSameInBothGuiSizes)
{
    // Both stored panel heights are tried. At 676 the about dialog is expected to be 902 wide, and
    // at 543 it is expected to be 724 wide.
    for (const auto height : { 676, 543 })
    {
        SCOPED_TRACE (height);
        // The height is stored before openEditor so the new editor lays itself out for it. Each
        // pass ends with closeEditor, so the next height starts with a fresh editor.
        setWindowSettings (processor, height, true);
        auto& editor = openEditor();
        const int w = editor.about->getWidth();
        ASSERT_EQ (w, height == 676 ? 902 : 724);

        // Expected values for one dialog: the width of its link buttons, the vertical centre of
        // each of its three links, and their captions, which also serve as the buttons' names.
        struct Case
        {
            lm::LinkDialog* dialog;
            int linkWidth;
            int centres[3];
            const char* captions[3];
        };

        const Case cases[] = {
            { editor.about.get(), 150, { 125, 200, 275 },
              { "User Manual", "Watch Quick YouTube Tutorials", "Visit us at larkmoor.example" } },
            { editor.contact.get(), 75, { 100, 200, 300 }, { "Give feedback", "Report a bug", "Make an inquiry" } },
        };

        for (const auto& c : cases)
        {
            // The box is inset 40 pixels on each side and 20 from the top, and is 400 high. At w =
            // 902 that gives (40, 20, 822, 400).
            EXPECT_EQ (c.dialog->boxBounds, Bounds (40, 20, w - 80, 400));

            auto* close = findChild<juce::DrawableButton> (*c.dialog, [] (juce::DrawableButton& b) { return b.getName() == "close"; });
            ASSERT_NE (close, nullptr);
            // The close button sits 70 pixels in from the right edge. At w = 902 it spans x
            // 832..852, inside the box, which ends at x 862.
            EXPECT_EQ (close->getBounds(), Bounds (w - 70, 25, 20, 20));
            // Being the last child puts the close button in front of the links and the label, both
            // for painting and for hit-testing.
            EXPECT_EQ (c.dialog->getIndexOfChildComponent (close), c.dialog->getNumChildComponents() - 1) << "in front";

            const auto& links = c.dialog->getLinkButtons();
            ASSERT_EQ (links.size(), 3);

            for (int i = 0; i < 3; ++i)
            {
                EXPECT_EQ (links[i]->getName(), c.captions[i]);
                EXPECT_EQ (links[i]->getButtonText(), c.captions[i]);
                EXPECT_EQ (links[i]->getStyle(), juce::DrawableButton::ImageAboveTextLabel);
                // Each link is a fixed-size box centred on the dialog's midline. For example, an
                // about link at w = 902 with centre y 125 has bounds (376, 100, 150, 50).
                EXPECT_EQ (links[i]->getBounds(), Bounds (c.linkWidth, 50).withCentre ({ w / 2, c.centres[i] }));
            }
        }

        // The label covers the full width and the top 150 pixels, so it overlaps the first about
        // link, which spans y 100..150.
        EXPECT_EQ (editor.about->versionLabel.getBounds(), Bounds (0, 0, w, 150));

        // The version label lies under the first link, which still takes its clicks.
        auto* manual = editor.about->getLinkButtons()[0];
        // getComponentAt finds nothing in a hidden component, so the dialog is shown before
        // probing.
        editor.about->setVisible (true);
        EXPECT_EQ (editor.about->getComponentAt (manual->getBounds().getCentre()), manual);
        closeEditor();
    }
}

TEST_F (LinkDialogs, theAboutDialogShowsTheProductNameAndTheVersionOfTheBuild)
{
    auto& editor = openEditor();
    const auto& label = editor.about->versionLabel;

    EXPECT_EQ (label.getText(), juce::String ("Morvix 2 version - ") + JucePlugin_VersionString);
    EXPECT_EQ (label.getText(), "Morvix 2 version - 2.0.5");
    EXPECT_EQ (label.findColour (juce::Label::textColourId).getARGB(), 0xb285b4e1u);
    EXPECT_EQ (label.getJustificationType(), juce::Justification::centred);
}

TEST_F (LinkDialogs, aLinkIconBrightensFromHalfToFullOpacityUnderTheMouse)
{
    auto& editor = openEditor();

    for (auto* link : editor.contact->getLinkButtons())
    {
        SCOPED_TRACE (link->getName());
        const auto strongestAlpha = [] (const juce::Image& image)
        {
            int strongest = 0;

            for (int y = 0; y < image.getHeight() - 20; ++y)   // above the caption
                for (int x = 0; x < image.getWidth(); ++x)
                    strongest = juce::jmax (strongest, (int) image.getPixelAt (x, y).getAlpha());

            return strongest;
        };

        link->setState (juce::Button::buttonNormal);
        // In the normal state the strongest icon pixel is half opaque. The tolerance of 2 allows
        // for rounding in the rendered image.
        EXPECT_NEAR (strongestAlpha (render (*link)), 0x80, 2);

        link->setState (juce::Button::buttonOver);
        EXPECT_EQ (strongestAlpha (render (*link)), 0xff);
        // The button is put back to normal so the dialog is left as the test found it.
        link->setState (juce::Button::buttonNormal);
    }
}

TEST_F (LinkDialogs, aClickOnTheDimmedAreaReachesTheOpenDialogAndNothingBelowIt)
{
    setWindowSettings (processor, 676, true);
    auto& editor = openEditor();
    // getComponentAt skips hidden components, so the editor must be visible for the probes below
    // to hit anything.
    editor.setVisible (true);   // as its host shows it

    // Each pair holds the editor button that opens a dialog and the dialog it opens.
    for (auto [icon, dialog] : { std::pair<juce::Button*, juce::Component*> { editor.settingsButton.get(), editor.settings.get() },
                                 std::pair<juce::Button*, juce::Component*> { editor.aboutButton.get(), editor.about.get() },
                                 std::pair<juce::Button*, juce::Component*> { editor.contactButton.get(), editor.contact.get() } })
    {
        icon->triggerClick();
        // pumpUntil runs the message loop until the dialog is visible, so opening the dialog need
        // not finish inside triggerClick.
        ASSERT_TRUE (pumpUntil ([d = dialog] { return d->isVisible(); }));

        // Left of the box and below it, over the pad grid and the property panel.
        for (const auto point : { juce::Point<int> (dialog->getX() + 20, 300), juce::Point<int> (dialog->getX() + 400, 650) })
            EXPECT_EQ (editor.getComponentAt (point), dialog) << point.toString();

        // The dialog is hidden again so it does not catch the probes aimed at the next dialog.
        dialog->setVisible (false);
    }
}

} // namespace

} // namespace link_dialog_tests

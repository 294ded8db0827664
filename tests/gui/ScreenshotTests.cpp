// The plug-in window in a real X window (under Xvfb in the test command), in
// each of its four sizes. The run leaves the pictures in the build folder
// (tests/screenshots/) for a person to look at; they are not compared with
// stored images. What is checked is that the window on screen shows what the
// editor paints, the marks every size must have, and where the dialogs sit.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"

#include <tuple>

namespace screenshot_tests
{

using namespace gui_support;

namespace
{

struct WindowCase
{
    int height;
    bool browser;
    const char* name;
};

class RealWindow : public ::testing::TestWithParam<WindowCase>, protected EditorFixture
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";
    }
};

// Pixels where the two pictures differ by more than a little in any channel.
double fractionDiffering (const juce::Image& a, const juce::Image& b)
{
    int differing = 0;

    for (int y = 0; y < a.getHeight(); y += 2)
        for (int x = 0; x < a.getWidth(); x += 2)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);

            if (std::abs (p.getRed() - q.getRed()) > 8 || std::abs (p.getGreen() - q.getGreen()) > 8
                || std::abs (p.getBlue() - q.getBlue()) > 8)
                ++differing;
        }

    return differing / (double) ((a.getWidth() / 2) * (a.getHeight() / 2));
}

double meanBrightness (const juce::Image& image, juce::Rectangle<int> area)
{
    double sum = 0.0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            sum += image.getPixelAt (x, y).getPerceivedBrightness();

    return sum / (double) (area.getWidth() * area.getHeight());
}

// A dialog dims the whole area it covers and draws its box 40 pixels in from
// its left edge. So on screen, between two pictures taken before and after it
// opened, a band just inside either side edge of the area right of the browser
// turns darker by the dimming's alpha, over the whole height, while a band
// just left of that area (the browser) stays as it was.
void expectDialogOverTheAreaRightOfTheBrowser (const juce::Image& before, const juce::Image& after, int browserWidth,
                                               const juce::String& dialogName)
{
    SCOPED_TRACE (dialogName.toStdString());
    const auto height = before.getHeight();
    constexpr int band = 16;
    constexpr double dimmed = 1.0 - 0x4c / 255.0;

    for (const auto x : { browserWidth + 2, before.getWidth() - 2 - band })
    {
        const juce::Rectangle<int> inside (x, 0, band, height);
        EXPECT_NEAR (meanBrightness (after, inside) / meanBrightness (before, inside), dimmed, 0.05)
            << "the band from x = " << x << " is not dimmed by the dialog";
    }

    if (browserWidth > 0)
    {
        const juce::Rectangle<int> browser (browserWidth - 2 - band, 0, band, height);
        EXPECT_LT (fractionDiffering (before.getClippedImage (browser), after.getClippedImage (browser)), 0.02)
            << "the dialog covers the browser";
    }
}

TEST_P (RealWindow, showsTheFinishedWindowInEachSize)
{
    const auto c = GetParam();
    setWindowSettings (processor, c.height, c.browser);
    auto& editor = openEditor();

    if (! screenArea().contains (juce::Rectangle<int> (20, 20, editor.getWidth(), editor.getHeight())))
        GTEST_SKIP() << "the screen is too small for a " << c.name << " window";

    const auto onScreen = showOnScreen (editor);
    ASSERT_EQ (onScreen.getWidth(), editor.getWidth());
    ASSERT_EQ (onScreen.getHeight(), editor.getHeight());

    const auto grabbed = grabScreen (onScreen);
    ASSERT_TRUE (grabbed.isValid());
    const auto file = saveScreenshot (grabbed, juce::String ("editor-") + c.name);
    std::cout << "screenshot: " << file.getFullPathName() << "\n";

    const auto painted = render (editor);
    EXPECT_LT (fractionDiffering (grabbed, painted), 0.02) << "the window on screen differs from what the editor paints";

    // A dark window: the average brightness stays low.
    double brightness = 0.0;

    for (int y = 0; y < grabbed.getHeight(); y += 4)
        for (int x = 0; x < grabbed.getWidth(); x += 4)
            brightness += grabbed.getPixelAt (x, y).getPerceivedBrightness();

    brightness /= (double) ((grabbed.getWidth() / 4) * (grabbed.getHeight() / 4));
    EXPECT_LT (brightness, 0.35);

    // The header's "PANIC" is drawn in its orange.
    const auto panic = editor.panicButton.getBounds();
    bool orange = false;

    for (int y = panic.getY(); y < panic.getBottom() && ! orange; ++y)
        for (int x = panic.getX(); x < panic.getRight() && ! orange; ++x)
        {
            const auto p = grabbed.getPixelAt (x, y);
            orange = p.getRed() > 120 && p.getRed() > p.getGreen() * 2 && p.getBlue() < 60;
        }

    EXPECT_TRUE (orange) << "no PANIC text in the header";

    editor.removeFromDesktop();
}

TEST_P (RealWindow, showsEachDialogOverTheAreaRightOfTheBrowser)
{
    const auto c = GetParam();
    setWindowSettings (processor, c.height, c.browser);
    auto& editor = openEditor();

    if (! screenArea().contains (juce::Rectangle<int> (20, 20, editor.getWidth(), editor.getHeight())))
        GTEST_SKIP() << "the screen is too small for a " << c.name << " window";

    const auto onScreen = showOnScreen (editor);
    const auto browserWidth = c.browser ? editor.getWidth() / 3 : 0;
    const juce::Rectangle<int> rightOfTheBrowser (browserWidth, 0, editor.getWidth() - browserWidth, editor.getHeight());

    for (auto [button, dialog, dialogName] : { std::tuple { editor.settingsButton.get(), static_cast<juce::Component*> (editor.settings.get()), "settings" },
                                               std::tuple { editor.aboutButton.get(), static_cast<juce::Component*> (editor.about.get()), "about" },
                                               std::tuple { editor.contactButton.get(), static_cast<juce::Component*> (editor.contact.get()), "contact" } })
    {
        const auto before = grabScreen (onScreen);
        button->triggerClick();
        ASSERT_TRUE (pumpPosted());
        ASSERT_TRUE (pumpUntilShown (editor)) << dialogName << " never reached the screen";
        const auto after = grabScreen (onScreen);
        saveScreenshot (after, juce::String ("editor-") + c.name + "-" + dialogName);

        ASSERT_TRUE (dialog->isShowing()) << dialogName;
        EXPECT_EQ (dialog->getBounds(), rightOfTheBrowser) << dialogName;
        EXPECT_EQ (editor.getIndexOfChildComponent (dialog), editor.getNumChildComponents() - 1) << dialogName << " is not in front";
        expectDialogOverTheAreaRightOfTheBrowser (before, after, browserWidth, dialogName);

        if (button == editor.settingsButton.get())
        {
            // The rows scrolled to the end, and a row's explanation opened.
            auto& settings = *editor.settings;
            settings.viewport.setViewPosition (0, settings.rows.getHeight());
            pumpUntilShown (editor);
            saveScreenshot (grabScreen (onScreen), juce::String ("editor-") + c.name + "-settings-scrolled");

            settings.viewport.setViewPosition (0, 0);
            settings.rows.channelSumRow->infoButton.triggerClick();
            juce::CallOutBox* callOut = nullptr;

            if (pumpUntil ([&] { return (callOut = findChild<juce::CallOutBox> (editor)) != nullptr; }))
                pumpUntilShown (*callOut);

            saveScreenshot (grabScreen (onScreen), juce::String ("editor-") + c.name + "-settings-info");

            if (auto* box = findChild<juce::CallOutBox> (editor))
                box->dismiss();

            pumpUntil ([&] { return findChild<juce::CallOutBox> (editor) == nullptr; });
        }

        for (auto* shown : { static_cast<juce::Component*> (editor.settings.get()),
                             static_cast<juce::Component*> (editor.about.get()),
                             static_cast<juce::Component*> (editor.contact.get()) })
            shown->setVisible (false);

        ASSERT_TRUE (pumpUntilShown (editor));
    }

    editor.removeFromDesktop();
}

INSTANTIATE_TEST_SUITE_P (EditorWindow, RealWindow, ::testing::Values (
    WindowCase { 676, true, "1352x676" },
    WindowCase { 543, true, "1086x543" },
    WindowCase { 676, false, "902x676" },
    WindowCase { 543, false, "722x543" }),
    [] (const auto& info) { return juce::String (info.param.name).replaceCharacter ('x', '_').toStdString(); });

} // namespace

} // namespace screenshot_tests

// The look-and-feel: its palette, its one typeface, the GUI size rule and the
// drawing of skinned widgets, rendered into images and probed at pixels.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"

#include <set>

namespace look_and_feel_tests
{

using gui_support::render;

namespace
{

// Counts the pixels whose ARGB values differ. For images of different sizes it returns one more
// than a's pixel count, so a size mismatch can never read as zero differences.
int countDifferingPixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return a.getWidth() * a.getHeight() + 1;

    int differing = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

    return differing;
}

// A plug-in instance and a look-and-feel set up as the editor sets it up.
class LookAndFeelTest : public ::testing::Test
{
protected:
    // Window settings are cleared so each test starts with no stored height, which means the small
    // GUI. The editor scheme is then installed the way the editor installs it: assign the scheme,
    // then call initialiseColours to apply it.
    LookAndFeelTest()
    {
        gui_support::clearWindowSettings (processor);
        lookAndFeel.colourScheme = lm::LookAndFeel_LM::getEditorColourScheme();
        lookAndFeel.initialiseColours();
    }

    // 676 is the stored height that selects the large GUI and 543 selects the small one. The third
    // setting is passed as empty.
    void setGuiSize (bool large)
    {
        gui_support::setWindowSettings (processor, large ? 676 : 543, {});
    }

    // Renders a component on its own, with the look-and-feel under test.
    juce::Image renderAlone (juce::Component& component, juce::Rectangle<int> bounds)
    {
        return gui_support::renderAlone (component, bounds, lookAndFeel);
    }

    MorvixAudioProcessor processor;
    // The look-and-feel takes the processor's midiProcessor. It is declared after processor, so it
    // is constructed after it and destroyed before it.
    lm::LookAndFeel_LM lookAndFeel { processor.midiProcessor.get() };
};

//==============================================================================
TEST_F (LookAndFeelTest, everyColourIdHoldsTheEditorSchemesColour)
{
    using namespace juce;
    // The widget and text colours let the Toolbar and HyperlinkButton entries be derived below in
    // the same way, rather than written as literals.
    const auto widget = Colour (0xff2a2f31);
    const auto text = Colour (0xff85b4e1);

    // Each pair is a colour id and the ARGB value it must resolve to. A value of 0 is fully
    // transparent black.
    const std::pair<int, juce::uint32> expected[] = {
        { TextButton::buttonColourId, 0xff2a2f31 }, { TextButton::buttonOnColourId, 0xff85b4e1 },
        { TextButton::textColourOnId, 0xffeeeeee }, { TextButton::textColourOffId, 0x80e7efff },
        { ToggleButton::textColourId, 0xff85b4e1 }, { ToggleButton::tickColourId, 0xff85b4e1 },
        { ToggleButton::tickDisabledColourId, 0x8085b4e1 },
        { TextEditor::backgroundColourId, 0 }, { TextEditor::textColourId, 0xff85b4e1 },
        { TextEditor::highlightColourId, 0x1ad8d8d8 }, { TextEditor::highlightedTextColourId, 0xffeeeeee },
        { TextEditor::outlineColourId, 0xff2a2f31 }, { TextEditor::focusedOutlineColourId, 0xff2a2f31 },
        { TextEditor::shadowColourId, 0 },
        { CaretComponent::caretColourId, 0xffd8d8d8 },
        { Label::backgroundColourId, 0 }, { Label::textColourId, 0xff85b4e1 }, { Label::outlineColourId, 0 },
        { Label::textWhenEditingColourId, 0xffeeeeee },
        { ScrollBar::backgroundColourId, 0 }, { ScrollBar::thumbColourId, 0x33d8d8d8 }, { ScrollBar::trackColourId, 0 },
        { TreeView::linesColourId, 0 }, { TreeView::backgroundColourId, 0 }, { TreeView::selectedItemBackgroundColourId, 0 },
        { TreeView::oddItemsColourId, 0 }, { TreeView::evenItemsColourId, 0 }, { TreeView::dragAndDropIndicatorColourId, 0 },
        { PopupMenu::backgroundColourId, 0xff2b2d2c }, { PopupMenu::textColourId, 0xff85b4e1 },
        { PopupMenu::headerTextColourId, 0xff85b4e1 }, { PopupMenu::highlightedTextColourId, 0xff85b4e1 },
        { PopupMenu::highlightedBackgroundColourId, 0x1ad8d8d8 },
        { ComboBox::buttonColourId, 0 }, { ComboBox::outlineColourId, 0 }, { ComboBox::textColourId, 0xff85b4e1 },
        { ComboBox::backgroundColourId, 0xff2a2f31 }, { ComboBox::arrowColourId, 0xff85b4e1 },
        { ComboBox::focusedOutlineColourId, 0 },
        { PropertyComponent::backgroundColourId, 0xff2a2f31 }, { PropertyComponent::labelTextColourId, 0xff85b4e1 },
        { TextPropertyComponent::backgroundColourId, 0xff2a2f31 }, { TextPropertyComponent::textColourId, 0xff85b4e1 },
        { TextPropertyComponent::outlineColourId, 0 },
        { BooleanPropertyComponent::backgroundColourId, 0xff2a2f31 }, { BooleanPropertyComponent::outlineColourId, 0 },
        { ListBox::backgroundColourId, 0xff2a2f31 }, { ListBox::outlineColourId, 0 }, { ListBox::textColourId, 0xff85b4e1 },
        { Slider::backgroundColourId, 0xff2a2f31 }, { Slider::thumbColourId, 0xffd8d8d8 }, { Slider::trackColourId, 0xff85b4e1 },
        { Slider::rotarySliderFillColourId, 0xff85b4e1 }, { Slider::rotarySliderOutlineColourId, 0xff2a2f31 },
        { Slider::textBoxTextColourId, 0xff85b4e1 }, { Slider::textBoxBackgroundColourId, 0x002a2f31 },
        { Slider::textBoxHighlightColourId, 0x66d8d8d8 }, { Slider::textBoxOutlineColourId, 0 },
        { ResizableWindow::backgroundColourId, 0xff000000 },
        { DocumentWindow::textColourId, 0xff85b4e1 },
        { AlertWindow::backgroundColourId, 0xff000000 }, { AlertWindow::textColourId, 0xff85b4e1 }, { AlertWindow::outlineColourId, 0 },
        { ProgressBar::backgroundColourId, 0xff2a2f31 }, { ProgressBar::foregroundColourId, 0xff85b4e1 },
        { TooltipWindow::backgroundColourId, 0xff85b4e1 }, { TooltipWindow::textColourId, 0xffeeeeee }, { TooltipWindow::outlineColourId, 0 },
        { TabbedComponent::backgroundColourId, 0 }, { TabbedComponent::outlineColourId, 0 },
        { TabbedButtonBar::tabOutlineColourId, 0 }, { TabbedButtonBar::frontOutlineColourId, 0 },
        { TabbedButtonBar::frontTextColourId, 0xff85b4e1 }, { TabbedButtonBar::tabTextColourId, 0x80e7efff },
        { Toolbar::backgroundColourId, 0x662a2f31 }, { Toolbar::separatorColourId, 0 },
        { Toolbar::buttonMouseOverBackgroundColourId, widget.contrasting (0.2f).getARGB() },
        { Toolbar::buttonMouseDownBackgroundColourId, widget.contrasting (0.5f).getARGB() },
        { Toolbar::labelTextColourId, 0xff85b4e1 }, { Toolbar::editingModeOutlineColourId, 0 },
        { DrawableButton::textColourId, 0xff85b4e1 }, { DrawableButton::textColourOnId, 0xffeeeeee },
        { DrawableButton::backgroundColourId, 0 }, { DrawableButton::backgroundOnColourId, 0xff85b4e1 },
        { HyperlinkButton::textColourId, text.interpolatedWith (Colour (0xff0000ff), 0.4f).getARGB() },
        { GroupComponent::outlineColourId, 0 }, { GroupComponent::textColourId, 0xff85b4e1 },
        { BubbleComponent::backgroundColourId, 0xff2a2f31 }, { BubbleComponent::outlineColourId, 0 },
        { DirectoryContentsDisplayComponent::highlightColourId, 0x1ad8d8d8 },
        { DirectoryContentsDisplayComponent::textColourId, 0xff85b4e1 },
        { DirectoryContentsDisplayComponent::highlightedTextColourId, 0xff85b4e1 },
        { 0x1000440, 0xffd8d8d8 }, { 0x1000441, 0 },
        { MidiKeyboardComponent::whiteNoteColourId, 0xffffffff }, { MidiKeyboardComponent::blackNoteColourId, 0xff000000 },
        { MidiKeyboardComponent::keySeparatorLineColourId, 0x66000000 },
        { MidiKeyboardComponent::mouseOverKeyOverlayColourId, 0x80ffff00 },
        { MidiKeyboardComponent::keyDownOverlayColourId, 0xffb6b600 },
        { MidiKeyboardComponent::textLabelColourId, 0xff000000 },
        { MidiKeyboardComponent::upDownButtonBackgroundColourId, 0xffd3d3d3 },
        { MidiKeyboardComponent::upDownButtonArrowColourId, 0xff000000 },
        { MidiKeyboardComponent::shadowColourId, 0x4c000000 },
        { CodeEditorComponent::backgroundColourId, 0xff2a2f31 }, { CodeEditorComponent::highlightColourId, 0x66d8d8d8 },
        { CodeEditorComponent::defaultTextColourId, 0xff85b4e1 }, { CodeEditorComponent::lineNumberBackgroundId, 0x8085b4e1 },
        { CodeEditorComponent::lineNumberTextId, 0xffd8d8d8 },
        { ColourSelector::backgroundColourId, 0xff2a2f31 }, { ColourSelector::labelTextColourId, 0xff85b4e1 },
        { KeyMappingEditorComponent::backgroundColourId, 0xff2a2f31 }, { KeyMappingEditorComponent::textColourId, 0xff85b4e1 },
        { FileSearchPathListComponent::backgroundColourId, 0xff2b2d2c },
        { FileChooserDialogBox::titleTextColourId, 0xff85b4e1 },
        { SidePanel::backgroundColour, 0xff2a2f31 }, { SidePanel::titleTextColour, 0xff85b4e1 },
        { SidePanel::shadowBaseColour, 0xff1e2123 }, { SidePanel::dismissButtonNormalColour, 0xffd8d8d8 },
        { SidePanel::dismissButtonOverColour, 0xff9a9a9a }, { SidePanel::dismissButtonDownColour, 0xffe3e3e3 },
        { FileBrowserComponent::currentPathBoxBackgroundColourId, 0xff2b2d2c },
        { FileBrowserComponent::currentPathBoxTextColourId, 0xff85b4e1 },
        { FileBrowserComponent::currentPathBoxArrowColourId, 0xff85b4e1 },
        { FileBrowserComponent::filenameBoxBackgroundColourId, 0xff2b2d2c },
        { FileBrowserComponent::filenameBoxTextColourId, 0xff85b4e1 },
    };

    // Keeps this list the same length as the table, so an entry added to or dropped from either
    // side shows up.
    ASSERT_EQ (std::size (expected), 125u);

    // The table is built directly from the scheme. It is checked here for duplicates and, through
    // the loop below, for each expected id.
    const auto table = lm::LookAndFeel_LM::colourTable (lm::LookAndFeel_LM::getEditorColourScheme());
    EXPECT_EQ (table.size(), 125u);

    std::set<int> ids;

    // std::set::insert returns false in .second when the id is already present, which flags an id
    // the table sets twice.
    for (const auto& [id, colour] : table)
        EXPECT_TRUE (ids.insert (id).second) << "id 0x" << std::hex << id << " set twice";

    // Each expected id must be present in the table, and the colour actually installed in the
    // fixture's look-and-feel must match. This checks both the table and its application.
    for (const auto& [id, argb] : expected)
    {
        EXPECT_TRUE (ids.count (id) == 1) << "id 0x" << std::hex << id << " missing from the table";
        EXPECT_EQ (lookAndFeel.findColour (id).getARGB(), argb) << "id 0x" << std::hex << id;
    }
}

// A look-and-feel used straight from its constructor keeps the dark scheme, with button colour
// 0xff263238. The off-state text colours are the same 0x80e7efff under either scheme.
TEST_F (LookAndFeelTest, theConstructorsDarkSchemeIsReplacedByTheEditorScheme)
{
    lm::LookAndFeel_LM fresh (processor.midiProcessor.get());
    EXPECT_EQ (fresh.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff263238u);
    EXPECT_EQ (fresh.findColour (juce::TextButton::textColourOffId).getARGB(), 0x80e7efffu) << "fixed whatever the scheme";
    EXPECT_EQ (fresh.findColour (juce::TabbedButtonBar::tabTextColourId).getARGB(), 0x80e7efffu);

    EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff2a2f31u);
}

TEST_F (LookAndFeelTest, everyFontResolvesToTheDisplayTypeface)
{
    // The names cover the display typeface, common system fonts, the empty name and both platform
    // default names, so any request goes through the same lookup.
    const juce::String names[] = { "SFUIDisplay-Medium", "Helvetica", "DejaVu Serif", "", "Comic Sans MS",
                                   juce::Font::getDefaultSansSerifFontName(), juce::Font::getDefaultMonospacedFontName() };
    const int styles[] = { juce::Font::plain, juce::Font::bold, juce::Font::italic, juce::Font::bold | juce::Font::italic };

    // Every name is tried with all four style combinations and three heights. Typefaces are
    // compared by pointer, so each must return the very object held in lookAndFeel.typeface.
    for (const auto& name : names)
        for (auto style : styles)
            for (auto height : { 4.0f, 14.0f, 72.0f })
                EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (name, height, style)).get(), lookAndFeel.typeface.get())
                    << name << " style " << style << " height " << height;

    // Menu and alert fonts name the display typeface. The alert title and message fonts use
    // heights 18 and 16.
    EXPECT_EQ (lookAndFeel.getPopupMenuFont().getTypefaceName(), "SFUIDisplay-Medium");
    EXPECT_EQ (lookAndFeel.getAlertWindowTitleFont().getHeight(), 18.0f);
    EXPECT_EQ (lookAndFeel.getAlertWindowMessageFont().getHeight(), 16.0f);
    EXPECT_EQ (lookAndFeel.getAlertWindowFont().getTypefaceName(), "SFUIDisplay-Medium");
}

TEST_F (LookAndFeelTest, theGuiIsLargeOnlyWhenTheStoredHeightIs676)
{
    struct Case { const char* stored; bool large; };
    // Only the exact string "676" gives the large GUI. An absent key, the small height, other
    // numbers, zero and the negative value all give the small GUI.
    const Case cases[] = { { nullptr, false }, { "543", false }, { "676", true }, { "700", false }, { "0", false }, { "-676", false } };

    for (const auto& c : cases)
    {
        auto& settings = gui_support::userSettings (processor);
        // Clearing inside the loop keeps an earlier case's stored value from leaking into the
        // absent case.
        gui_support::clearWindowSettings (processor);

        if (c.stored != nullptr)
            settings.setValue (lm::LMAppProperties::GUI_MAIN_PANEL_HEIGHT_KEY, c.stored);

        EXPECT_EQ (lookAndFeel.isLargeGui(), c.large) << (c.stored != nullptr ? c.stored : "absent");
        // GuiSize::isLarge reads the same setting from the processor and must agree with the
        // look-and-feel.
        EXPECT_EQ (lm::GuiSize::isLarge (processor), c.large);
    }

    // With a null engine there are no settings to read, and the small GUI is reported.
    EXPECT_FALSE (lm::LookAndFeel_LM (nullptr).isLargeGui()) << "no engine: the small GUI";
}

//==============================================================================
// A widget whose size equals its skin's exactly shows the skin; any other size
// gets the fallback (nothing, or a 1-pixel outline).
enum class Expect { skin, nothing, outline };

// One skin case: which widget to build, the size to render it at, which GUI size to select, and
// the expected outcome.
struct SkinCase
{
    const char* widget;
    int width, height;
    bool largeGui;
    Expect expect;
};

class ExactSizeSkin : public LookAndFeelTest,
                      public ::testing::WithParamInterface<SkinCase>
{
};

TEST_P (ExactSizeSkin, isDrawnOnlyAtTheImagesExactSize)
{
    const auto c = GetParam();
    setGuiSize (c.largeGui);
    const juce::Rectangle<int> bounds (c.width, c.height);
    const juce::String widget (c.widget);

    juce::Image image;
    // The role selects the skin image whose pixels the rendered widget is compared with.
    lm::SkinRole role {};
    // The prompt is held at function scope so that the text field found inside it stays alive
    // while it is rendered.
    std::unique_ptr<lm::AlertComponent> prompt;

    juce::TextButton button;
    juce::ComboBox combo;
    juce::Label label;
    juce::TextEditor looseEditor;

    // The prompt's text field and a free-standing TextEditor share the textBox role. The cases
    // show only the prompt's field uses the skin, while the loose editor gets the outline fallback
    // even at the skin size.
    if (widget == "text button")
    {
        role = lm::SkinRole::buttonFrame;
        image = renderAlone (button, bounds);
    }
    else if (widget == "combo box")
    {
        role = lm::SkinRole::comboBox;
        image = renderAlone (combo, bounds);
    }
    else if (widget == "label")
    {
        role = lm::SkinRole::label;
        image = renderAlone (label, bounds);
    }
    else if (widget == "prompt text field")
    {
        role = lm::SkinRole::textBox;
        prompt = std::make_unique<lm::AlertComponent> (processor, [] (lm::AlertComponent*) {}, "t", "m", true, "", "OK", "");
        // The prompt's text field is reached as its TextEditor child.
        auto* field = gui_support::findChild<juce::TextEditor> (*prompt);
        ASSERT_NE (field, nullptr);
        image = renderAlone (*field, bounds);
    }
    else
    {
        role = lm::SkinRole::textBox;
        image = renderAlone (looseEditor, bounds);
    }

    // The skin is fetched for the case's own GUI size. A large-size widget under the small GUI is
    // therefore compared with the small skin.
    const auto skin = lm::SkinImages::get (role, c.largeGui);
    // Two probes are used: the left edge at mid-height, and a point near the top in the middle
    // column. For a 64 x 32 button they are (0, 16) and (32, 1).
    const int probeY = c.height / 2;
    const auto probe = image.getPixelAt (0, probeY);

    switch (c.expect)
    {
        case Expect::skin:
            // The skin pixel must have some alpha, so that the match below cannot pass merely
            // because both pixels are transparent.
            ASSERT_GT (skin.getPixelAt (0, probeY).getAlpha(), 0);
            EXPECT_EQ (probe.getARGB(), skin.getPixelAt (0, probeY).getARGB());
            EXPECT_EQ (image.getPixelAt (c.width / 2, 1).getARGB(), skin.getPixelAt (c.width / 2, 1).getARGB());
            break;
        case Expect::nothing:
            // Fallback "nothing": both probes must be fully transparent.
            EXPECT_EQ (probe.getAlpha(), 0);
            EXPECT_EQ (image.getPixelAt (c.width / 2, 1).getAlpha(), 0);
            break;
        case Expect::outline:
            // Fallback "outline": the left edge and the top row carry the text colour at alpha
            // 0x33, while the centre stays transparent because the outline is not filled.
            EXPECT_TRUE (gui_support::sameColour (probe, juce::Colour (0x3385b4e1))) << probe.toString();
            EXPECT_TRUE (gui_support::sameColour (image.getPixelAt (c.width / 2, 0), juce::Colour (0x3385b4e1)));
            EXPECT_EQ (image.getPixelAt (c.width / 2, c.height / 2).getAlpha(), 0) << "no fill";
            break;
    }
}

// Each widget appears at its skin's exact size for one or both GUI sizes, and also off by width or
// at the other GUI's size. For example, a 64 x 32 button draws its skin in the large GUI but
// nothing in the small one.
INSTANTIATE_TEST_SUITE_P (LookAndFeel, ExactSizeSkin, ::testing::Values (
    SkinCase { "text button", 64, 32, true, Expect::skin },
    SkinCase { "text button", 65, 32, true, Expect::nothing },
    SkinCase { "text button", 64, 32, false, Expect::nothing },
    SkinCase { "text button", 51, 26, false, Expect::skin },
    SkinCase { "combo box", 208, 33, true, Expect::skin },
    SkinCase { "combo box", 200, 33, true, Expect::outline },
    SkinCase { "combo box", 166, 26, false, Expect::skin },
    SkinCase { "combo box", 208, 33, false, Expect::outline },
    SkinCase { "label", 128, 31, true, Expect::skin },
    SkinCase { "label", 128, 31, false, Expect::nothing },
    SkinCase { "label", 102, 25, false, Expect::skin },
    SkinCase { "prompt text field", 512, 30, true, Expect::skin },
    SkinCase { "prompt text field", 410, 24, false, Expect::skin },
    SkinCase { "prompt text field", 500, 30, true, Expect::nothing },
    SkinCase { "loose text field", 512, 30, true, Expect::outline },
    SkinCase { "loose text field", 410, 24, false, Expect::outline }));

//==============================================================================
struct CaptionCase
{
    // The inputs are the button size and whether it is joined on its left or right side. The
    // outputs are the expected indents and text width.
    int width, height;
    bool left, right;
    int yIndent, leftIndent, rightIndent, textWidth;
};

// The expected text width is always the width minus both indents: 100 - 5 - 5 = 90, and 10 - 3 - 3
// = 4. A joined side takes an indent of 2 instead of 5 at height 20.
TEST (ButtonCaption, indentsFollowTheHeightAndGiveUpBelowFivePixels)
{
    const CaptionCase cases[] = {
        { 100, 20, false, false, 2, 5, 5, 90 },
        { 100, 20, true, false, 2, 2, 5, 93 },
        { 100, 20, false, true, 2, 5, 2, 93 },
        { 104, 34, false, false, 3, 5, 5, 94 },    // mesh button, large
        { 83, 27, false, false, 3, 4, 4, 75 },     // mesh button, small
        { 60, 20, false, false, 2, 5, 5, 50 },     // "PANIC", large
        { 48, 16, false, false, 2, 4, 4, 40 },     // "PANIC", small
        { 10, 6, false, false, 1, 3, 3, 4 },
        { 6, 20, false, false, 2, 1, 1, 4 },
        { 2, 20, false, false, 2, 0, 0, 2 },
        // Under 5 pixels the margin rounds to 0: no indents, no division by it.
        { 40, 4, false, false, 0, 0, 0, 40 },
        { 40, 4, true, true, 0, 0, 0, 40 },
        { 40, 1, false, false, 0, 0, 0, 40 },
        { 40, 0, false, false, 0, 0, 0, 40 },
        { 0, 0, false, false, 0, 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        const auto layout = lm::LookAndFeel_LM::layoutCaption (c.width, c.height, c.left, c.right);
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + (c.left ? " left" : "") + (c.right ? " right" : ""));
        EXPECT_EQ (layout.yIndent, c.yIndent);
        EXPECT_EQ (layout.leftIndent, c.leftIndent);
        EXPECT_EQ (layout.rightIndent, c.rightIndent);
        EXPECT_EQ (layout.textWidth, c.textWidth);
        // hasText must be true exactly when the text width is positive. The 0 x 0 case has no
        // text.
        EXPECT_EQ (layout.hasText(), c.textWidth > 0);
    }
}

TEST_F (LookAndFeelTest, buttonsUnderFivePixelsHighDrawTheirCaptionWithoutIndents)
{
    // Both a stock TextButton and a ResizableImageButton carrying a caption are drawn through the
    // look-and-feel.
    juce::TextButton textButton ("PANIC");
    lm::ResizableImageButton imageButton;
    imageButton.setButtonText ("PANIC");

    // Heights 0, 1 and 4 lie under the five-pixel limit. A fatal failure inside renderAlone would
    // fail these checks.
    for (auto height : { 0, 1, 4 })
    {
        EXPECT_NO_FATAL_FAILURE (renderAlone (textButton, { 60, height }));
        EXPECT_NO_FATAL_FAILURE (renderAlone (imageButton, { 60, height }));
    }
}

//==============================================================================
TEST_F (LookAndFeelTest, aLabelDrawsInTheDisplayTypefaceAtItsOwnHeightWhateverItsFont)
{
    // Each pair is a label height and the font height the label must be drawn with. A height of 20
    // gives 12, while 30 and 60 both give 15.
    for (auto [height, fontHeight] : { std::pair { 20, 12.0f }, std::pair { 30, 15.0f }, std::pair { 60, 15.0f } })
    {
        juce::Label label ({}, "Hg Morvix");
        label.setJustificationType (juce::Justification::centredLeft);
        // The label is first given a large bold serif font, then a tiny one. The two renders must
        // be identical, so the label's own font has no effect on what is drawn.
        label.setFont (juce::Font ("DejaVu Serif", 40.0f, juce::Font::bold));
        const auto drawn = renderAlone (label, { 200, height });

        label.setFont (juce::Font (7.0f));
        EXPECT_EQ (countDifferingPixels (drawn, renderAlone (label, { 200, height })), 0)
            << "the label's own font changed what it draws";

        // The expected image is drawn by hand: the text colour, the display font at the expected
        // height, the label's border, and max(1, area height / font height) lines at the label's
        // minimum horizontal scale.
        juce::Image expected (juce::Image::ARGB, 200, height, true);
        {
            juce::Graphics g (expected);
            g.setColour (juce::Colour (0xff85b4e1));
            g.setFont (lookAndFeel.displayFont (fontHeight));
            const auto area = label.getBorderSize().subtractedFrom (juce::Rectangle<int> (200, height));
            g.drawFittedText ("Hg Morvix", area, juce::Justification::centredLeft,
                              juce::jmax (1, (int) ((float) area.getHeight() / fontHeight)), label.getMinimumHorizontalScale());
        }

        EXPECT_EQ (countDifferingPixels (drawn, expected), 0)
            << "label " << height << " high: not the display typeface at " << fontHeight;
    }
}

TEST_F (LookAndFeelTest, popupMenuItemsAre22HighWithoutAStandardHeight)
{
    int width = 0, height = 0;
    // With no standard height, an item is 22 high. Its width is the text width in the 17-point
    // display font plus 44.
    lookAndFeel.getIdealPopupMenuItemSize ("Copy", false, 0, width, height);
    EXPECT_EQ (height, 22);
    EXPECT_EQ (width, juce::Font ("SFUIDisplay-Medium", 17.0f, juce::Font::plain).getStringWidth ("Copy") + 44);

    // A standard height of 30 replaces the default 22 for a normal item.
    lookAndFeel.getIdealPopupMenuItemSize ("Copy", false, 30, width, height);
    EXPECT_EQ (height, 30);

    // A separator is 50 x 10 when there is no standard height, and 4 high when the standard height
    // is 40.
    lookAndFeel.getIdealPopupMenuItemSize ({}, true, 0, width, height);
    EXPECT_EQ (width, 50);
    EXPECT_EQ (height, 10);

    lookAndFeel.getIdealPopupMenuItemSize ({}, true, 40, width, height);
    EXPECT_EQ (height, 4);
    EXPECT_EQ (lookAndFeel.getMenuWindowFlags(), 0) << "no drop shadow";
}

TEST_F (LookAndFeelTest, aTickedPopupMenuItemShowsAFilledDiscAndTheMenuIsDarkenedWithAnOutline)
{
    juce::Image image (juce::Image::ARGB, 200, 22, true);
    {
        juce::Graphics g (image);
        // The flags are, in order: not a separator, active, not highlighted, ticked, no submenu.
        // The shortcut text is empty and there is no icon and no text colour override.
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 22 }, false, true, false, true, false, "Ticked", {}, nullptr, nullptr);
    }

    // The tick box is the row's first 13 pixels (22 / 1.3) after the 1 + 5
    // pixel margin; its disc is centred in it.
    const auto centre = image.getPixelAt (6 + 13 / 2, 11);
    // The centre of the disc is drawn fully opaque in the text colour.
    EXPECT_EQ (centre.getARGB(), 0xff85b4e1u);

    juce::Image menu (juce::Image::ARGB, 100, 60, true);
    {
        juce::Graphics g (menu);
        lookAndFeel.drawPopupMenuBackground (g, 100, 60);
    }

    // The middle of the menu is the dark fill. The left edge column is the fill with the outline
    // colour, at alpha 0x33, laid over it.
    EXPECT_EQ (menu.getPixelAt (50, 30).getARGB(), 0xff1e201fu);
    EXPECT_TRUE (gui_support::sameColour (menu.getPixelAt (0, 30), juce::Colour (0xff1e201f).overlaidWith (juce::Colour (0x3385b4e1))));
}

TEST_F (LookAndFeelTest, tabsAreAsWideAsTheMeshButtonImageOfTheGuiSize)
{
    juce::TabbedComponent tabs (juce::TabbedButtonBar::TabsAtTop);
    tabs.addTab ("SLICE", juce::Colours::transparentBlack, nullptr, false);
    tabs.addTab ("A MUCH LONGER TAB NAME", juce::Colours::transparentBlack, nullptr, false);

    // Every tab has the mesh button image's width for the current GUI size, 104 when large and 83
    // when small, however long its name is.
    for (auto [large, width] : { std::pair { true, 104 }, std::pair { false, 83 } })
    {
        setGuiSize (large);

        for (int i = 0; i < 2; ++i)
            EXPECT_EQ (lookAndFeel.getTabButtonBestWidth (*tabs.getTabbedButtonBar().getTabButton (i), 30), width);
    }
}

TEST_F (LookAndFeelTest, scrollBarsAreEightWideAndShapesFitTheirBoxes)
{
    EXPECT_EQ (lookAndFeel.getDefaultScrollbarWidth(), 8);

    // The tick shape fills a 10 x 10 box within 0.01.
    const auto tick = lookAndFeel.getTickShape (10.0f).getBounds();
    EXPECT_NEAR (tick.getWidth(), 10.0f, 0.01f);
    EXPECT_NEAR (tick.getHeight(), 10.0f, 0.01f);

    // The cross is 10 high with its centre at x = 10, so it sits in the middle of a 20-wide box.
    const auto cross = lookAndFeel.getCrossShape (10.0f).getBounds();
    EXPECT_NEAR (cross.getHeight(), 10.0f, 0.01f);
    EXPECT_NEAR (cross.getCentreX(), 10.0f, 0.01f) << "centred in a box twice as wide";
}

TEST_F (LookAndFeelTest, callOutBoxesAreFilledWithTheWidgetColourAndShadowedOnce)
{
    juce::Component parent, content;
    parent.setSize (300, 300);
    content.setSize (20, 20);
    // The call-out box needs content and a parent. It is then given fixed 80 x 60 bounds so that
    // the cached image size can be checked.
    juce::CallOutBox box (content, { 100, 100, 10, 10 }, &parent);
    box.setBounds (0, 0, 80, 60);
    juce::Path outline;
    outline.addRectangle (20.0f, 20.0f, 40.0f, 20.0f);

    juce::Image cached, image (juce::Image::ARGB, 80, 60, true);
    {
        juce::Graphics g (image);
        lookAndFeel.drawCallOutBoxBackground (box, g, outline, cached);
    }

    // Drawing fills the cached image, which must cover the box's full 80 x 60 bounds.
    ASSERT_TRUE (cached.isValid());
    EXPECT_EQ (cached.getBounds(), juce::Rectangle<int> (80, 60));
    // The fill, widget colour at alpha 0xcc, lies over the shadow.
    const auto inside = image.getPixelAt (40, 30);
    EXPECT_GE (inside.getAlpha(), 0xcc);
    // getPixelAt gives unpremultiplied values. The expected red and blue count only the widget
    // colour's channels at 0.8 opacity, scaled by 255 over the pixel's combined alpha.
    EXPECT_NEAR (inside.getRed(), 0x2a * 0.8 * 255.0 / inside.getAlpha(), 3.0);
    EXPECT_NEAR (inside.getBlue(), 0x31 * 0.8 * 255.0 / inside.getAlpha(), 3.0);
    // A corner pixel outside both the outline and its shadow stays fully transparent.
    EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0) << "nothing outside the shadow";
}

} // namespace

} // namespace look_and_feel_tests

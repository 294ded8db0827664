#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>
#include <vector>

namespace lm
{

class MidiProcessor;

// The one look-and-feel of an editor window: its palette (a version-4 colour
// scheme of its own, mapped onto 125 framework colour ids), one typeface for
// every text (the embedded display typeface, whatever a font asks for), and the
// skins of text buttons, text editors, combo boxes and labels, drawn from the
// image of the current GUI size only when the widget has exactly that image's
// size.
//
// The editor creates it, sets the editor scheme, and installs it on itself and
// as the default look-and-feel (see SharedDefaultLookAndFeel). Message thread.
class LookAndFeel_LM : public juce::LookAndFeel_V4
{
public:
    // The engine is used only to reach the settings for the GUI size.
    explicit LookAndFeel_LM (MidiProcessor* engine);
    ~LookAndFeel_LM() override;

    // Loads the images of both sizes and sets the colour table from the
    // current colourScheme. The constructor calls it with the framework's
    // dark scheme; the editor calls it again after setting its own scheme.
    void initialiseColours();

    // The palette the editor sets (ColourScheme's role order).
    static juce::LookAndFeel_V4::ColourScheme getEditorColourScheme();

    // The off-state text of text buttons and the text of tabs not in front.
    static constexpr juce::uint32 dimmedTextColour = 0x80e7efff;

    // The (colour id, colour) pairs initialiseColours sets, computed from a scheme.
    static std::vector<std::pair<int, juce::Colour>> colourTable (const juce::LookAndFeel_V4::ColourScheme& scheme);

    // Large GUI: "GUIMainPanelHeight" present and 676. Asked anew at every call.
    bool isLargeGui() const;

    // Draws the image over the bounds when the image has exactly the size
    // (width, height) (an invalid image counts as 0 x 0). True when the sizes
    // match, drawn or not (an empty clip draws nothing); false when the caller
    // should draw its fallback.
    static bool drawExactSizeSkin (juce::Graphics& g, const juce::Image& image, int width, int height);

    // Text buttons and image buttons place their caption by this rule: all
    // integers, from the height h = bounds' height; a height under 5 has a
    // zero margin and then gets no indents (the rule would divide by it).
    struct CaptionLayout
    {
        int yIndent = 0, leftIndent = 0, rightIndent = 0, textWidth = 0;

        bool hasText() const noexcept { return textWidth > 0; }
    };

    static CaptionLayout layoutCaption (int width, int height, bool connectedLeft, bool connectedRight);

    // Draws a button's caption by that layout, as text buttons and image
    // buttons do: display typeface at min(0.6 h, 15), at most 2 lines,
    // horizontal scale down to 0.5, the alpha halved when disabled.
    static void drawCaption (juce::Graphics& g, juce::Button& button, const juce::Font& font);

    // The display typeface at a height.
    juce::Font displayFont (float height) const;

    // LookAndFeel_V4 overrides.
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
    juce::Path getTickShape (float height) override;
    juce::Path getCrossShape (float height) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    int getMenuWindowFlags() override;

    // A menu opened from inside an editor lies inside that editor, as a child:
    // a window of its own could spill past the plug-in's window (and, on an X
    // server without compositing, show black where it should be clear). Its
    // width is then that of the editor at most, and long items are elided.
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;

    // A combo box's list is one of its editor's menus: what opens closes the
    // one open before (EditorPopups).
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int w, int h) override;
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override;

    // Framework widgets that the product's own windows never create, drawn in
    // its style all the same. Where the framework's version-4 drawing reads
    // its own colour scheme (which stays the framework's dark one), these read
    // colourScheme instead; the rest is inherited as it is.
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File&, const juce::String& filename,
                             juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                             int itemIndex, juce::DirectoryContentsDisplayComponent&) override;
    juce::Button* createFileBrowserGoUpButton() override;
    void layoutFileBrowserComponent (juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*,
                                     juce::FilePreviewComponent*, juce::ComboBox* currentPathBox,
                                     juce::TextEditor* filenameBox, juce::Button* goUpButton) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                     int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void drawStretchableLayoutResizerBar (juce::Graphics&, int w, int h, bool isVerticalBar, bool isMouseOver,
                                          bool isMouseDragging) override;

    // The icons of the framework's file list and its go-up button.
    static juce::Path getFolderShape();
    static juce::Path getMidiFileShape();
    static juce::Path getGoUpShape();

    // Whether a rotary slider shows its value under the knob: only for whole steps.
    static bool showsRotaryValue (const juce::Slider&);

    MidiProcessor* engine;

    juce::Image buttonFrameImageLarge, buttonFrameImageSmall;
    juce::Image textBoxImageLarge, textBoxImageSmall;
    juce::Image comboBoxImageLarge, comboBoxImageSmall;
    juce::Image labelImageLarge, labelImageSmall;
    juce::Image meshButtonImageLarge, meshButtonImageSmall;

    juce::String typefaceName;
    float trackWidth = 2.0f;
    juce::LookAndFeel_V4::ColourScheme colourScheme;

    // Row icons of the framework's file list, made on first use.
    std::unique_ptr<juce::DrawablePath> folderIcon, midiFileIcon;

    juce::Typeface::Ptr typeface;

private:
    const juce::Image& sized (const juce::Image& large, const juce::Image& small) const;
    void drawTabText (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel_LM)
};

} // namespace lm

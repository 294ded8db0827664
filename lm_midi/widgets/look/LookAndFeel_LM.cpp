/*
 * Implements the editor's JUCE look-and-feel: skin images for buttons, text boxes, combo boxes,
 * labels and tabs, loaded once in both GUI sizes, are drawn only where a component matches their
 * size exactly, with a thin drawn outline as fallback for some widgets. At each paint, isLargeGui
 * asks GuiSize through the engine pointer which size applies, so a changed setting shows at the
 * next repaint without reloading. Colours come from a version-4 colour scheme, expanded by
 * colourTable into colour ids that the constructor applies before anything is painted. Popup menus
 * are parented into the holding editor through EditorPopups, and combo boxes report their lists to
 * it.
 */
#include "../../lm_midi.h"

namespace lm
{

namespace look_and_feel
{
    using UIColour = juce::LookAndFeel_V4::ColourScheme::UIColour;

    // Each of red, green and blue times 1 / 1.4, truncated; as Colour::darker().
    juce::Colour darkened (juce::Colour c) { return c.darker(); }

    // Replaces the alpha byte outright rather than scaling it: 0x80 gives about half opacity
    // whatever the colour's own alpha was. Callers pass values from 0 to 255.
    juce::Colour withAlphaByte (juce::Colour c, int alpha) { return c.withAlpha ((juce::uint8) alpha); }

    // Scales a colour's alpha byte, rounded and capped at 255.
    juce::Colour withMultipliedAlphaByte (juce::Colour c, float factor)
    {
        // Example: an opaque colour (alpha 255) at factor 0.5 gives 127.5, rounded to 128; a
        // factor above 1 can push the result past 255, where jmin holds it.
        return c.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt ((float) c.getAlpha() * factor)));
    }

    // The framework's version-4 cross.
    juce::Path crossShape()
    {
        // Traces the outline of an X round its twelve corners, in a square about 141.8 units
        // across; getCrossShape rescales it, so these units never reach the screen.
        juce::Path p;
        p.startNewSubPath (127.6f, 0.0f);
        p.lineTo (141.8f, 14.2f);
        p.lineTo (85.0f, 70.9f);
        p.lineTo (141.7f, 127.6f);
        p.lineTo (127.5f, 141.8f);
        p.lineTo (70.9f, 85.0f);
        p.lineTo (14.2f, 141.7f);
        p.lineTo (0.0f, 127.6f);
        p.lineTo (56.7f, 70.9f);
        p.lineTo (0.0f, 14.2f);
        p.lineTo (14.2f, 0.0f);
        p.lineTo (70.9f, 56.7f);
        p.closeSubPath();
        return p;
    }

    // A filled disc of radius 64 centred at (235, 304).
    juce::Path tickShape()
    {
        juce::Path p;
        // The disc's position and size do not matter: getTickShape scales it into its own square,
        // so every tick this class draws is a round dot.
        p.addEllipse (171.0f, 240.0f, 128.0f, 128.0f);
        return p;
    }

    // The thin outline drawn where no skin image is used: text editors outside alert boxes, the
    // popup menu border and combo boxes whose size matches no skin.
    constexpr juce::uint32 fallbackOutline = 0x3385b4e1;
} // namespace look_and_feel

//==============================================================================
LookAndFeel_LM::LookAndFeel_LM (MidiProcessor* engineToUse)
    : engine (engineToUse),
      typefaceName (DisplayTypeface::typefaceName),
      trackWidth (2.0f),
      colourScheme (juce::LookAndFeel_V4::getDarkColourScheme()),
      typeface (DisplayTypeface::create())
{
    // Runs in the constructor body, after every member (the colour scheme above all) is built, so
    // images and colours are in place before the first paint.
    initialiseColours();
}

LookAndFeel_LM::~LookAndFeel_LM() = default;

juce::LookAndFeel_V4::ColourScheme LookAndFeel_LM::getEditorColourScheme()
{
    // The nine values follow ColourScheme's order: window background, widget background, menu
    // background, outline, default text, default fill, highlighted text, highlighted fill, menu
    // text.
    return { 0xff000000, 0xff2a2f31, 0xff2b2d2c, 0x00000000, 0xff85b4e1,
             0xffd8d8d8, 0xffeeeeee, 0xff85b4e1, 0xff85b4e1 };
}

void LookAndFeel_LM::initialiseColours()
{
    // Each role is loaded in both sizes once; sized() picks one per paint, so switching GUI size
    // needs no reload. An invalid image counts as 0×0 in drawExactSizeSkin, so no component of
    // real size ever matches it.
    buttonFrameImageLarge = SkinImages::get (SkinRole::buttonFrame, true);
    buttonFrameImageSmall = SkinImages::get (SkinRole::buttonFrame, false);
    textBoxImageLarge = SkinImages::get (SkinRole::textBox, true);
    textBoxImageSmall = SkinImages::get (SkinRole::textBox, false);
    comboBoxImageLarge = SkinImages::get (SkinRole::comboBox, true);
    comboBoxImageSmall = SkinImages::get (SkinRole::comboBox, false);
    labelImageLarge = SkinImages::get (SkinRole::label, true);
    labelImageSmall = SkinImages::get (SkinRole::label, false);
    meshButtonImageLarge = SkinImages::get (SkinRole::meshButton, true);
    meshButtonImageSmall = SkinImages::get (SkinRole::meshButton, false);

    // Each pair is applied with setColour, which also marks the id as specified; drawTabText and
    // drawDocumentWindowTitleBar test for that.
    for (const auto& [id, colour] : colourTable (colourScheme))
        setColour (id, colour);
}

// Derives every widget colour from the scheme's nine entries, with a handful of fixed keyboard
// colours; the same table can be built for any scheme, since it reads nothing but its argument.
std::vector<std::pair<int, juce::Colour>> LookAndFeel_LM::colourTable (const juce::LookAndFeel_V4::ColourScheme& scheme)
{
    using namespace look_and_feel;
    using namespace juce;

    // Each scheme entry is read once here; the entries below are these nine colours, some with a
    // replaced alpha, such as the fill at 0x1a (about 10 % opacity) used for highlights.
    const auto window   = scheme.getUIColour (UIColour::windowBackground);
    const auto widget   = scheme.getUIColour (UIColour::widgetBackground);
    const auto menu     = scheme.getUIColour (UIColour::menuBackground);
    const auto outline  = scheme.getUIColour (UIColour::outline);
    const auto text     = scheme.getUIColour (UIColour::defaultText);
    const auto fill     = scheme.getUIColour (UIColour::defaultFill);
    const auto hText    = scheme.getUIColour (UIColour::highlightedText);
    const auto hFill    = scheme.getUIColour (UIColour::highlightedFill);
    const auto menuText = scheme.getUIColour (UIColour::menuText);
    const Colour transparent (0x00000000);
    const Colour dimmed (dimmedTextColour);

    // The ids are set by name: JUCE 7 numbers some of them (the keyboard's
    // shadow and up-down button colours) differently from earlier versions.
    return {
        { TextButton::buttonColourId, widget },
        { TextButton::buttonOnColourId, text },
        { TextButton::textColourOnId, hText },
        { TextButton::textColourOffId, dimmed },

        { ToggleButton::textColourId, text },
        { ToggleButton::tickColourId, text },
        { ToggleButton::tickDisabledColourId, withAlphaByte (text, 0x80) },

        { TextEditor::backgroundColourId, transparent },
        { TextEditor::textColourId, text },
        { TextEditor::highlightColourId, withAlphaByte (fill, 0x1a) },
        { TextEditor::highlightedTextColourId, hText },
        { TextEditor::outlineColourId, widget },
        { TextEditor::focusedOutlineColourId, widget },
        { TextEditor::shadowColourId, transparent },

        { CaretComponent::caretColourId, fill },

        { Label::backgroundColourId, transparent },
        { Label::textColourId, text },
        { Label::outlineColourId, transparent },
        { Label::textWhenEditingColourId, hText },

        { ScrollBar::backgroundColourId, transparent },
        { ScrollBar::thumbColourId, withAlphaByte (fill, 0x33) },
        { ScrollBar::trackColourId, transparent },

        { TreeView::linesColourId, transparent },
        { TreeView::backgroundColourId, transparent },
        { TreeView::selectedItemBackgroundColourId, transparent },
        { TreeView::oddItemsColourId, transparent },
        { TreeView::evenItemsColourId, transparent },
        { TreeView::dragAndDropIndicatorColourId, outline },

        { PopupMenu::backgroundColourId, menu },
        { PopupMenu::textColourId, menuText },
        { PopupMenu::headerTextColourId, menuText },
        { PopupMenu::highlightedTextColourId, text },
        { PopupMenu::highlightedBackgroundColourId, withAlphaByte (fill, 0x1a) },

        { ComboBox::buttonColourId, outline },
        { ComboBox::outlineColourId, outline },
        { ComboBox::textColourId, text },
        { ComboBox::backgroundColourId, widget },
        { ComboBox::arrowColourId, text },
        { ComboBox::focusedOutlineColourId, outline },

        { PropertyComponent::backgroundColourId, widget },
        { PropertyComponent::labelTextColourId, text },

        { TextPropertyComponent::backgroundColourId, widget },
        { TextPropertyComponent::textColourId, text },
        { TextPropertyComponent::outlineColourId, outline },

        { BooleanPropertyComponent::backgroundColourId, widget },
        { BooleanPropertyComponent::outlineColourId, outline },

        { ListBox::backgroundColourId, widget },
        { ListBox::outlineColourId, outline },
        { ListBox::textColourId, text },

        { Slider::backgroundColourId, widget },
        { Slider::thumbColourId, fill },
        { Slider::trackColourId, hFill },
        { Slider::rotarySliderFillColourId, hFill },
        { Slider::rotarySliderOutlineColourId, widget },
        { Slider::textBoxTextColourId, text },
        { Slider::textBoxBackgroundColourId, withAlphaByte (widget, 0x00) },
        { Slider::textBoxHighlightColourId, withAlphaByte (fill, 0x66) },
        { Slider::textBoxOutlineColourId, outline },

        { ResizableWindow::backgroundColourId, window },

        { DocumentWindow::textColourId, text },

        { AlertWindow::backgroundColourId, window },
        { AlertWindow::textColourId, text },
        { AlertWindow::outlineColourId, outline },

        { ProgressBar::backgroundColourId, widget },
        { ProgressBar::foregroundColourId, hFill },

        { TooltipWindow::backgroundColourId, hFill },
        { TooltipWindow::textColourId, hText },
        { TooltipWindow::outlineColourId, transparent },

        { TabbedComponent::backgroundColourId, transparent },
        { TabbedComponent::outlineColourId, transparent },

        { TabbedButtonBar::tabOutlineColourId, transparent },
        { TabbedButtonBar::frontOutlineColourId, transparent },
        { TabbedButtonBar::frontTextColourId, text },
        { TabbedButtonBar::tabTextColourId, dimmed },

        { Toolbar::backgroundColourId, withAlphaByte (widget, 0x66) },
        { Toolbar::separatorColourId, outline },
        { Toolbar::buttonMouseOverBackgroundColourId, widget.contrasting (0.2f) },
        { Toolbar::buttonMouseDownBackgroundColourId, widget.contrasting (0.5f) },
        { Toolbar::labelTextColourId, text },
        { Toolbar::editingModeOutlineColourId, outline },

        { DrawableButton::textColourId, text },
        { DrawableButton::textColourOnId, hText },
        { DrawableButton::backgroundColourId, transparent },
        { DrawableButton::backgroundOnColourId, hFill },

        { HyperlinkButton::textColourId, text.interpolatedWith (Colours::blue, 0.4f) },

        { GroupComponent::outlineColourId, outline },
        { GroupComponent::textColourId, text },

        { BubbleComponent::backgroundColourId, widget },
        { BubbleComponent::outlineColourId, outline },

        { DirectoryContentsDisplayComponent::highlightColourId, withAlphaByte (fill, 0x1a) },
        { DirectoryContentsDisplayComponent::textColourId, text },
        { DirectoryContentsDisplayComponent::highlightedTextColourId, text },

        { LassoComponent<Component*>::lassoFillColourId, fill },
        { LassoComponent<Component*>::lassoOutlineColourId, outline },

        { MidiKeyboardComponent::whiteNoteColourId, Colour (0xffffffff) },
        { MidiKeyboardComponent::blackNoteColourId, Colour (0xff000000) },
        { MidiKeyboardComponent::keySeparatorLineColourId, Colour (0x66000000) },
        { MidiKeyboardComponent::mouseOverKeyOverlayColourId, Colour (0x80ffff00) },
        { MidiKeyboardComponent::keyDownOverlayColourId, Colour (0xffb6b600) },
        { MidiKeyboardComponent::textLabelColourId, Colour (0xff000000) },
        { MidiKeyboardComponent::upDownButtonBackgroundColourId, Colour (0xffd3d3d3) },
        { MidiKeyboardComponent::upDownButtonArrowColourId, Colour (0xff000000) },
        { MidiKeyboardComponent::shadowColourId, Colour (0x4c000000) },

        { CodeEditorComponent::backgroundColourId, widget },
        { CodeEditorComponent::highlightColourId, withAlphaByte (fill, 0x66) },
        { CodeEditorComponent::defaultTextColourId, text },
        { CodeEditorComponent::lineNumberBackgroundId, withAlphaByte (hFill, 0x80) },
        { CodeEditorComponent::lineNumberTextId, fill },

        { ColourSelector::backgroundColourId, widget },
        { ColourSelector::labelTextColourId, text },

        { KeyMappingEditorComponent::backgroundColourId, widget },
        { KeyMappingEditorComponent::textColourId, text },

        { FileSearchPathListComponent::backgroundColourId, menu },

        { FileChooserDialogBox::titleTextColourId, text },

        { SidePanel::backgroundColour, widget },
        { SidePanel::titleTextColour, text },
        { SidePanel::shadowBaseColour, darkened (widget) },
        { SidePanel::dismissButtonNormalColour, fill },
        { SidePanel::dismissButtonOverColour, darkened (fill) },
        { SidePanel::dismissButtonDownColour, fill.brighter() },

        { FileBrowserComponent::currentPathBoxBackgroundColourId, menu },
        { FileBrowserComponent::currentPathBoxTextColourId, menuText },
        { FileBrowserComponent::currentPathBoxArrowColourId, menuText },
        { FileBrowserComponent::filenameBoxBackgroundColourId, menu },
        { FileBrowserComponent::filenameBoxTextColourId, menuText },
    };
}

//==============================================================================
bool LookAndFeel_LM::isLargeGui() const
{
    // Small when there is no engine; asks GuiSize on every call, so nothing here caches the size.
    return engine != nullptr && GuiSize::isLarge (*engine);
}

const juce::Image& LookAndFeel_LM::sized (const juce::Image& large, const juce::Image& small) const
{
    // Returns a reference to one of the two members, so nothing is copied per paint.
    return isLargeGui() ? large : small;
}

juce::Font LookAndFeel_LM::displayFont (float height) const
{
    // All display text shares one typeface, so only the height differs between the fonts made
    // here.
    return juce::Font (typeface).withHeight (height);
}

// Draws the skin only when its size equals the area exactly and reports whether it matched.
// Example: a 100×24 image on a 100×24 button is drawn and true returned; on a 101×24 button
// nothing is drawn and false returned. Callers such as drawComboBox use false to fall back to an
// outline; drawButtonBackground ignores it, leaving a mismatched button bare.
bool LookAndFeel_LM::drawExactSizeSkin (juce::Graphics& g, const juce::Image& image, int width, int height)
{
    const int imageWidth = image.isValid() ? image.getWidth() : 0;
    const int imageHeight = image.isValid() ? image.getHeight() : 0;

    if (imageWidth != width || imageHeight != height)
        return false;

    // An empty clip means nothing would show, so the transformed draw is skipped while the size
    // match is still reported.
    if (image.isValid() && ! g.isClipEmpty())
    {
        // Whatever colour the caller left set, the skin is drawn fully opaque.
        const juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (1.0f);
        // Source and target are the same size here, so the fitted transform places the image at
        // the origin unscaled.
        g.drawImageTransformed (image, juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                          .getTransformToFit (image.getBounds().toFloat(),
                                                              juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height)));
    }

    return true;
}

// Top and bottom margins are 10 % of the height; the side indents are half the smaller side
// divided by that margin, and halved again on a side joined to a neighbour. Example: a 100×30
// button gets yIndent 3 and corner size 15, so 5 pixels each side and 90 for text; joined on the
// left, that side becomes 15 / 6 = 2 and the text 93.
LookAndFeel_LM::CaptionLayout LookAndFeel_LM::layoutCaption (int width, int height, bool connectedLeft, bool connectedRight)
{
    CaptionLayout layout;
    layout.yIndent = juce::roundToInt ((float) height * 0.1f);
    const int cornerSize = juce::jmin (width, height) / 2;

    // Under 5 pixels the margin is 0: no indents instead of a division by it.
    if (layout.yIndent > 0)
    {
        layout.leftIndent = cornerSize / (connectedLeft ? layout.yIndent * 2 : layout.yIndent);
        layout.rightIndent = cornerSize / (connectedRight ? layout.yIndent * 2 : layout.yIndent);
    }

    layout.textWidth = width - layout.leftIndent - layout.rightIndent;
    return layout;
}

void LookAndFeel_LM::drawCaption (juce::Graphics& g, juce::Button& button, const juce::Font& font)
{
    // The on and off text colours follow the toggle state, not the mouse; this table sets them to
    // highlighted text and the dimmed colour.
    const auto colourId = button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    auto colour = button.findColour (colourId);

    // A disabled button's caption keeps its colour at half its alpha.
    if (! button.isEnabled())
        colour = look_and_feel::withMultipliedAlphaByte (colour, 0.5f);

    const auto layout = layoutCaption (button.getWidth(), button.getHeight(),
                                       button.isConnectedOnLeft(), button.isConnectedOnRight());

    // What counts as room for text is CaptionLayout::hasText's decision; without it nothing is
    // drawn.
    if (! layout.hasText())
        return;

    g.setFont (font);
    g.setColour (colour);
    // At most two lines, squeezed horizontally down to half width before truncating, between the
    // top and bottom margins.
    g.drawFittedText (button.getButtonText(), layout.leftIndent, layout.yIndent, layout.textWidth,
                      button.getHeight() - layout.yIndent * 2, juce::Justification::centred, 2, 0.5f);
}

//==============================================================================
void LookAndFeel_LM::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width, int height,
                                    bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                    bool isMouseOver, bool)
{
    // Only the thumb is painted; the track shows whatever lies behind. The one-pixel inset keeps
    // the thumb off the bar's edges.
    auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x, thumbStartPosition, width, thumbSize)
                                     : juce::Rectangle<int> (thumbStartPosition, y, thumbSize, height);
    thumb = thumb.reduced (1);

    auto colour = scrollbar.findColour (juce::ScrollBar::thumbColourId);

    if (isMouseOver)
        colour = colour.brighter (0.25f);

    g.setColour (colour);
    g.fillRoundedRectangle (thumb.toFloat(), 1.0f);
}

// Narrow bars, 8 pixels, for every scroll bar that asks the look-and-feel.
int LookAndFeel_LM::getDefaultScrollbarWidth() { return 8; }

// Every font drawn through this look-and-feel resolves to the one display typeface, whatever name
// or style it asks for, including the alert and menu fonts made by name below.
juce::Typeface::Ptr LookAndFeel_LM::getTypefaceForFont (const juce::Font&)
{
    return typeface;
}

// The disc is fitted into a height×height square with proportions kept, so it comes out as a dot
// of diameter height.
juce::Path LookAndFeel_LM::getTickShape (float height)
{
    auto p = look_and_feel::tickShape();
    p.scaleToFit (0.0f, 0.0f, height, height, true);
    return p;
}

juce::Path LookAndFeel_LM::getCrossShape (float height)
{
    auto p = look_and_feel::crossShape();
    // The box is twice as wide as high but proportions are kept, so the square cross is
    // height×height, centred: for height 10 it spans x 5 to 15.
    p.scaleToFit (0.0f, 0.0f, height * 2.0f, height, true);
    return p;
}

//==============================================================================
void LookAndFeel_LM::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    // The button's own colour and mouse states are ignored; only the skin is drawn, so a button of
    // neither skin size gets no background.
    drawExactSizeSkin (g, sized (buttonFrameImageLarge, buttonFrameImageSmall), button.getWidth(), button.getHeight());
}

juce::Font LookAndFeel_LM::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Capped at 12, while drawButtonText paints with its own font capped at 15; a 30-pixel button
    // reports 12 here but is painted at 15.
    return displayFont (juce::jmin ((float) buttonHeight * 0.6f, 12.0f));
}

void LookAndFeel_LM::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Sixty per cent of the button's height, capped at 15: a 20-pixel button gets 12.
    drawCaption (g, button, displayFont (juce::jmin ((float) button.getHeight() * 0.6f, 15.0f)));
}

// Fonts made by name still render with the one typeface, through getTypefaceForFont.
juce::Font LookAndFeel_LM::getAlertWindowTitleFont()   { return juce::Font (typefaceName, 18.0f, juce::Font::plain); }
juce::Font LookAndFeel_LM::getAlertWindowMessageFont() { return juce::Font (typefaceName, 16.0f, juce::Font::plain); }
juce::Font LookAndFeel_LM::getAlertWindowFont()        { return juce::Font (typefaceName, 14.0f, juce::Font::plain); }

//==============================================================================
void LookAndFeel_LM::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Only editors whose direct parent is an AlertComponent get the text-box skin (when their size
    // matches it); every other editor gets a one-pixel outline and no fill.
    if (dynamic_cast<AlertComponent*> (editor.getParentComponent()) != nullptr)
    {
        drawExactSizeSkin (g, sized (textBoxImageLarge, textBoxImageSmall), width, height);
        return;
    }

    g.setColour (juce::Colour (look_and_feel::fallbackOutline));
    g.drawRect (0, 0, width, height, 1);
}

// Left empty so the framework's focus outline is not drawn on top of the skin or outline already
// painted in fillTextEditorBackground.
void LookAndFeel_LM::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&)
{
}

//==============================================================================
void LookAndFeel_LM::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // Black when no menu background id is set; either way it is darkened. Example: a channel of
    // 140 becomes 100.
    const auto base = isColourSpecified (juce::PopupMenu::backgroundColourId)
                          ? findColour (juce::PopupMenu::backgroundColourId)
                          : juce::Colours::black;

    g.fillAll (look_and_feel::darkened (base));
    g.setColour (juce::Colour (look_and_feel::fallbackOutline));
    g.drawRect (0, 0, width, height, 1);
}

void LookAndFeel_LM::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                        bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                        const juce::String& text, const juce::String& shortcutKeyText,
                                        const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    // A separator is a one-pixel line halfway down, inset 5 pixels each side, in the menu text
    // colour at alpha 0x4c.
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        r.removeFromTop (juce::roundToInt ((float) r.getHeight() * 0.5f - 0.5f));
        g.setColour (look_and_feel::withAlphaByte (findColour (juce::PopupMenu::textColourId), 0x4c));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    // A colour passed in by the item overrides the menu's text colour.
    const auto textColour = textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    // Only an active item shows the highlight; an inactive one draws its text at half alpha even
    // when hovered.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (isActive ? textColour : look_and_feel::withMultipliedAlphaByte (textColour, 0.5f));
    }

    // Side margins of 5 pixels, or a twentieth of the width for items under 100 pixels wide.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // The font is shrunk, never grown, to leave 30 % spacing. Example: a 24-pixel item leaves 22
    // after the inset, so the limit is 16.9 and the 17-pixel menu font drops to 16.9.
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // The icon column is as wide as the font limit and is kept even when there is neither icon nor
    // tick, so texts line up.
    const auto iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        // Only an icon gets the extra half-height gap after it; a tick shares the column alone.
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        // The tick is a disc, fitted into the column with a fifth of its width trimmed from each
        // side.
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5, 0), true));
    }

    if (hasSubMenu)
    {
        // The arrow is sized from the unshrunk menu font's ascent, so it does not follow the
        // shrink above.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto halfH = (float) r.getCentreY();

        juce::Path path;
        path.startNewSubPath (x, halfH - arrowH * 0.5f);
        path.lineTo (x + arrowH * 0.6f, halfH);
        path.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (path, juce::PathStrokeType (2.0f));
    }

    // The shortcut is drawn right-aligned into the same area as the text, three pixels from its
    // right edge, at 75 % of the text's height.
    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (shortcutFont.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font LookAndFeel_LM::getPopupMenuFont()
{
    // Made by name; getTypefaceForFont still draws it with the display typeface.
    return juce::Font (typefaceName, 17.0f, juce::Font::plain);
}

// Separators ask for 50×10, or a tenth of the standard height when one is given. Other items: with
// no standard height, a 17-pixel font gives a height of round(22.1) = 22 and a width of the text
// plus 44; with a standard height of 20, the font shrinks to 15.4 and the item is 20 high and text
// plus 40 wide.
void LookAndFeel_LM::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 10 : 10;
        return;
    }

    auto font = getPopupMenuFont();

    if (standardMenuItemHeight > 0 && font.getHeight() > (float) standardMenuItemHeight / 1.3f)
        font.setHeight ((float) standardMenuItemHeight / 1.3f);

    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : juce::roundToInt (font.getHeight() * 1.3f);
    idealWidth = font.getStringWidth (text) + idealHeight * 2;
}

// No window flags for menus, so none asks the desktop for a drop shadow.
int LookAndFeel_LM::getMenuWindowFlags() { return 0; }

// An explicit parent in the options wins; otherwise the menu goes inside the editor that holds its
// target, and with neither the framework falls back to the desktop.
juce::Component* LookAndFeel_LM::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    if (auto* parent = options.getParentComponent())
        return parent;

    if (auto* target = options.getTargetComponent())
        return EditorPopups::editorHolding (*target);

    return nullptr;
}

juce::PopupMenu::Options LookAndFeel_LM::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // Asked by the box just before its list opens.
    EditorPopups::comboListOpening (box);
    // Telling EditorPopups first lets it close the editor's other open menus and track this list
    // as one of them before the base class builds its options.
    return LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label);
}

//==============================================================================
void LookAndFeel_LM::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY,
                                   int buttonW, int buttonH, juce::ComboBox& box)
{
    // A box of neither skin size gets a one-pixel outline instead of the skin.
    if (! drawExactSizeSkin (g, sized (comboBoxImageLarge, comboBoxImageSmall), width, height))
    {
        g.setColour (juce::Colour (look_and_feel::fallbackOutline));
        g.drawRect (0, 0, width, height, 1);
    }

    const auto bx = (float) buttonX, by = (float) buttonY, bw = (float) buttonW, bh = (float) buttonH;
    juce::Path arrows;
    // Two small triangles in the button area, one pointing up above the middle and one pointing
    // down below it. Example: a 20×20 button at x 80 puts the upper apex at (90, 5) over a base at
    // y 9 from x 86 to 94, and the lower apex at (90, 15).
    arrows.addTriangle (bx + bw * 0.5f, by + bh * 0.25f, bx + bw * 0.7f, by + bh * 0.45f, bx + bw * 0.3f, by + bh * 0.45f);
    arrows.addTriangle (bx + bw * 0.5f, by + bh * 0.75f, bx + bw * 0.7f, by + bh * 0.55f, bx + bw * 0.3f, by + bh * 0.55f);

    auto colour = box.findColour (juce::ComboBox::arrowColourId);

    // Disabled boxes dim their arrows to 30 % of their alpha.
    if (! box.isEnabled())
        colour = look_and_feel::withMultipliedAlphaByte (colour, 0.3f);

    g.setColour (colour);
    g.fillPath (arrows);
}

juce::Font LookAndFeel_LM::getComboBoxFont (juce::ComboBox& box)
{
    // At most 16, else 85 % of the box's height: a 16-pixel box gets 13.6.
    return juce::Font (juce::jmin (16.0f, (float) box.getHeight() * 0.85f));
}

void LookAndFeel_LM::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Leaves 30 pixels on the right for the arrows and a one-pixel inset elsewhere.
    label.setBounds (1, 1, box.getWidth() - 30, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
void LookAndFeel_LM::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The skin's result is ignored: a label of neither skin size keeps only its background fill.
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    drawExactSizeSkin (g, sized (labelImageLarge, labelImageSmall), label.getWidth(), label.getHeight());

    const float alpha = label.isEnabled() ? 1.0f : 0.5f;

    // While editing, the text editor shows the text, so only the outline is drawn here.
    if (! label.isBeingEdited())
    {
        const auto font = displayFont (juce::jmin ((float) label.getHeight() * 0.6f, 15.0f));
        g.setColour (look_and_feel::withMultipliedAlphaByte (label.findColour (juce::Label::textColourId), alpha));
        g.setFont (font);

        const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        // As many lines as whole font heights fit, at least one: a 24-pixel label with a 14.4 font
        // gets one line.
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());

        // In this table the outline colour is transparent, so the rectangle drawn below is
        // invisible unless a label sets its own.
        g.setColour (look_and_feel::withMultipliedAlphaByte (label.findColour (juce::Label::outlineColourId), alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds());
}

juce::Font LookAndFeel_LM::getLabelFont (juce::Label&)
{
    // drawLabel paints with its own height-based font, not this one.
    return displayFont (14.0f);
}

//==============================================================================
int LookAndFeel_LM::getTabButtonBestWidth (juce::TabBarButton&, int)
{
    // Every tab is as wide as the mesh skin whatever its text, and 0 wide when that image is
    // invalid.
    const auto& image = sized (meshButtonImageLarge, meshButtonImageSmall);
    return image.isValid() ? image.getWidth() : 0;
}

void LookAndFeel_LM::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    const auto activeArea = button.getActiveArea();
    const auto orientation = button.getTabbedButtonBar().getOrientation();

    // This table sets the tab outline transparent, so these lines show only when a bar or this
    // look-and-feel sets the colour again.
    g.setColour (button.findColour (juce::TabbedButtonBar::tabOutlineColourId));
    auto r = activeArea;

    // A line on each side except the one facing the content: tabs at the top get top, left and
    // right lines, no bottom.
    if (orientation != juce::TabbedButtonBar::TabsAtBottom) g.fillRect (r.removeFromTop (1));
    if (orientation != juce::TabbedButtonBar::TabsAtTop)    g.fillRect (r.removeFromBottom (1));
    if (orientation != juce::TabbedButtonBar::TabsAtRight)  g.fillRect (r.removeFromLeft (1));
    if (orientation != juce::TabbedButtonBar::TabsAtLeft)   g.fillRect (r.removeFromRight (1));

    drawTabText (button, g, isMouseOver, isMouseDown);
}

void LookAndFeel_LM::drawTabText (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    const auto background = button.getTabBackgroundColour();
    // Full alpha on hover or press, 0.8 at rest, 0.3 when disabled; this applies only to the
    // fallback contrasting colour.
    const float alpha = button.isEnabled() ? ((isMouseOver || isMouseDown) ? 1.0f : 0.8f) : 0.3f;
    auto colour = background.contrasting().withMultipliedAlpha (alpha);

    const auto colourId = button.isFrontTab() ? juce::TabbedButtonBar::frontTextColourId
                                              : juce::TabbedButtonBar::tabTextColourId;
    auto& bar = button.getTabbedButtonBar();

    // The bar's own colour comes first, then this look-and-feel's; as the table sets both text ids
    // here, the contrasting colour is reached only if one is removed.
    if (bar.isColourSpecified (colourId))
        colour = bar.findColour (colourId);
    else if (isColourSpecified (colourId))
        colour = findColour (colourId);

    const auto area = button.getTextArea().toFloat();
    auto length = area.getWidth();
    auto depth = area.getHeight();

    // On vertical bars the text runs along the tab's height, so the layout width and depth swap.
    if (bar.isVertical())
        std::swap (length, depth);

    auto font = displayFont (juce::jmin ((float) button.getHeight() * 0.6f, 15.0f));
    // The underline marks a tab that has keyboard focus.
    font.setUnderline (button.hasKeyboardFocus (false));

    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    text.append (button.getButtonText().trim(), font, colour);

    juce::TextLayout layout;
    layout.createLayout (text, length);

    juce::AffineTransform transform;

    switch (bar.getOrientation())
    {
        case juce::TabbedButtonBar::TabsAtLeft:
            // Tabs on the left read bottom to top: rotated a quarter turn back and moved to the
            // text area's bottom-left corner; tabs on the right turn the other way from its
            // top-right corner.
            transform = transform.rotated (juce::MathConstants<float>::pi * -0.5f).translated (area.getX(), area.getBottom());
            break;
        case juce::TabbedButtonBar::TabsAtRight:
            transform = transform.rotated (juce::MathConstants<float>::pi * 0.5f).translated (area.getRight(), area.getY());
            break;
        case juce::TabbedButtonBar::TabsAtTop:
        case juce::TabbedButtonBar::TabsAtBottom:
            transform = transform.translated (area.getX(), area.getY());
            break;
        default:
            break;
    }

    g.addTransform (transform);
    // Drawn in the rotated space, where the layout is length wide and depth high.
    layout.draw (g, juce::Rectangle<float> (length, depth));
}

// Left empty: nothing is painted behind the front tab.
void LookAndFeel_LM::drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int, int)
{
}

//==============================================================================
void LookAndFeel_LM::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                               juce::Image& cachedImage)
{
    // The drop shadow is rendered once into the box's cached image at the box's size and reused
    // while the image is kept.
    if (cachedImage.isNull())
    {
        cachedImage = { juce::Image::ARGB, box.getWidth(), box.getHeight(), true };
        juce::Graphics shadow (cachedImage);
        juce::DropShadow (juce::Colour (0xb2000000), 8, { 0, 2 }).drawForPath (shadow, path);
    }

    g.setColour (juce::Colours::black);
    g.drawImageAt (cachedImage, 0, 0);

    // Colours come from this class's scheme directly, so setColour on the box or look-and-feel
    // does not change them; both are drawn at alpha 0xcc, about 80 %.
    g.setColour (look_and_feel::withAlphaByte (colourScheme.getUIColour (look_and_feel::UIColour::widgetBackground), 0xcc));
    g.fillPath (path);

    g.setColour (look_and_feel::withAlphaByte (colourScheme.getUIColour (look_and_feel::UIColour::outline), 0xcc));
    g.strokePath (path, juce::PathStrokeType (2.0f));
}

//==============================================================================
namespace look_and_feel
{
    const juce::DropShadow& toggleShadow()
    {
        // Function-local statics: built on first use and shared by every instance.
        static const juce::DropShadow shadow (juce::Colour (0x88000000), 1, {});
        return shadow;
    }

    const juce::DropShadow& sliderThumbShadow()
    {
        static const juce::DropShadow shadow (juce::Colour (0x88000000), 3, { -1, 0 });
        return shadow;
    }

    constexpr juce::uint32 sliderBackground = 0x22000000;
    constexpr juce::uint32 sliderTrack = 0xff2a2a2a;
    constexpr juce::uint32 sliderBarValue = 0x55ffffff;
    constexpr juce::uint32 fileIconColour = 0xff85b4e1;
} // namespace look_and_feel

//==============================================================================
void LookAndFeel_LM::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // A power symbol and no text: an open circle with its gap at the top and
    // a bar through the gap.
    const auto f = (float) juce::jmin (button.getWidth(), button.getHeight()) / 2.0f;
    // Example: a 60×60 button gives f 30, stroke 1.5 and radius 18.5; the arc runs from -2.5 to
    // 2.5 radians, clockwise from the top, leaving a gap of about 1.28 radians at the top, where
    // the bar runs from y 10 to the centre.
    const auto t = 0.05f * f;
    const auto radius = f - t - 10.0f;

    juce::Path arc;
    arc.addCentredArc (f, f, radius, radius, juce::MathConstants<float>::pi, -2.5f, 2.5f, true);
    juce::Path strokedArc;
    juce::PathStrokeType (t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (strokedArc, arc);

    // The symbol is centred at (f, f), so on a non-square button it sits in the top-left square.
    const juce::Rectangle<float> bar (f - 1.0f, 10.0f, 2.0f, f - 10.0f);
    juce::Path barPath;
    barPath.addRoundedRectangle (bar, 1.0f);

    look_and_feel::toggleShadow().drawForPath (g, strokedArc);
    look_and_feel::toggleShadow().drawForRectangle (g, bar.toType<int>());

    // On shows the rotary fill colour, off plain grey; the button's text is never drawn.
    g.setColour (button.getToggleState() ? button.findColour (juce::Slider::rotarySliderFillColourId) : juce::Colours::grey);
    g.fillPath (strokedArc);
    g.fillPath (barPath);
}

void LookAndFeel_LM::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                  bool ticked, bool, bool, bool)
{
    // The box is a filled circle in the button colour; hover, press and enabled states change
    // nothing.
    g.setColour (component.findColour (juce::TextButton::buttonColourId));
    g.fillEllipse (x, y, w, h);

    if (! ticked)
        return;

    const auto text = colourScheme.getUIColour (look_and_feel::UIColour::defaultText);
    // The gradient runs from the text colour at half the height to its darkened form at the full
    // height, in coordinates starting at 0 rather than at y.
    const auto gradientHeight = (float) (int) h;
    g.setGradientFill (juce::ColourGradient (text, 0.0f, gradientHeight / 2.0f,
                                             look_and_feel::darkened (text), 0.0f, gradientHeight, false));

    const auto tick = getTickShape (1.0f);
    // The disc is stretched to the whole box, proportions not kept, so a tick fills the same
    // ellipse as the box.
    g.fillPath (tick, tick.getTransformToScaleToFit ({ x, y, w, h }, false));
}

//==============================================================================
juce::Path LookAndFeel_LM::getFolderShape()
{
    // A 48-unit folder: the tab on the top left, corners of radius 4.
    constexpr float k = 4.0f * 0.5522848f;
    // The factor 0.5522848 is the usual control-point ratio for a cubic that approximates a
    // quarter circle, here of radius 4.
    juce::Path p;
    p.startNewSubPath (20.0f, 8.0f);
    p.lineTo (8.0f, 8.0f);
    p.cubicTo (8.0f - k, 8.0f, 4.02f, 12.0f - k, 4.02f, 12.0f);
    p.lineTo (4.0f, 36.0f);
    p.cubicTo (4.0f, 36.0f + k, 8.0f - k, 40.0f, 8.0f, 40.0f);
    p.lineTo (40.0f, 40.0f);
    p.cubicTo (40.0f + k, 40.0f, 44.0f, 36.0f + k, 44.0f, 36.0f);
    p.lineTo (44.0f, 16.0f);
    p.cubicTo (44.0f, 16.0f - k, 40.0f + k, 12.0f, 40.0f, 12.0f);
    p.lineTo (24.0f, 12.0f);
    // Closing draws the slanted step from (24, 12) back to the start at (20, 8), the tab's right
    // edge.
    p.closeSubPath();
    return p;
}

juce::Path LookAndFeel_LM::getMidiFileShape()
{
    // A 24-unit list of three lines with a note beside it.
    juce::Path p;
    // Three bars two units high, the last one shorter.
    p.addRectangle (3.0f, 6.0f, 12.0f, 2.0f);
    p.addRectangle (3.0f, 10.0f, 12.0f, 2.0f);
    p.addRectangle (3.0f, 14.0f, 8.0f, 2.0f);

    // The stem down the head's right side, round the head of radius 3 from
    // where the stem meets it to the head's rightmost point, and up again.
    const auto stemMeetsHead = std::asin (1.0f / 3.0f);
    p.startNewSubPath (17.0f, 6.0f);
    p.lineTo (17.0f, 14.18f);
    p.addCentredArc (16.0f, 17.0f, 3.0f, 3.0f, 0.0f, stemMeetsHead,
                     juce::MathConstants<float>::halfPi - juce::MathConstants<float>::twoPi, false);
    // Then up the right side of the stem, out to the flag at x 22, and closed back to (17, 6).
    p.lineTo (19.0f, 8.0f);
    p.lineTo (22.0f, 8.0f);
    p.lineTo (22.0f, 6.0f);
    p.closeSubPath();
    return p;
}

juce::Path LookAndFeel_LM::getGoUpShape()
{
    juce::Path p;
    p.startNewSubPath (4.0f, 12.0f);

    // An upward arrow in a 24-unit box: the head spans x 4 to 20 with its tip at (12, 4), and the
    // stem, two units wide, runs from y 7.83 to 20.
    const juce::Point<float> corners[] = { { 5.41f, 13.41f }, { 11.0f, 7.83f }, { 11.0f, 20.0f }, { 13.0f, 20.0f },
                                           { 13.0f, 7.83f }, { 18.58f, 13.42f }, { 20.0f, 12.0f }, { 12.0f, 4.0f } };

    for (const auto& corner : corners)
        p.lineTo (corner);

    p.closeSubPath();
    return p;
}

void LookAndFeel_LM::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File&,
                                         const juce::String& filename, juce::Image* icon, const juce::String&,
                                         const juce::String&, bool isDirectory, bool isItemSelected, int,
                                         juce::DirectoryContentsDisplayComponent& list)
{
    const auto colourOf = [this, &list] (int id)
    {
        // The list type is not itself a Component; when the cast succeeds its own colours win,
        // otherwise this look-and-feel's.
        auto* component = dynamic_cast<juce::Component*> (&list);
        return component != nullptr ? component->findColour (id) : findColour (id);
    };

    if (isItemSelected)
        g.fillAll (colourOf (juce::DirectoryContentsDisplayComponent::highlightColourId));

    constexpr int textX = 32;
    const juce::Rectangle<float> iconArea (2.0f, 2.0f, (float) textX - 4.0f, (float) height - 4.0f);

    if (icon != nullptr && icon->isValid())
    {
        // An icon image the browser supplies is shrunk to fit the 28-unit column, never enlarged.
        g.drawImageWithin (*icon, 2, 2, textX - 4, height - 4,
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, false);
    }
    else
    {
        // The fallback drawables are built on first use and kept in these members, one for folders
        // and one for files, so later rows reuse them; their fill is fixed and ignores the colour
        // table.
        auto& drawable = isDirectory ? folderIcon : midiFileIcon;

        if (drawable == nullptr)
        {
            drawable = std::make_unique<juce::DrawablePath>();
            drawable->setPath (isDirectory ? getFolderShape() : getMidiFileShape());
            drawable->setFill (juce::Colour (look_and_feel::fileIconColour));
        }

        drawable->drawWithin (g, iconArea, juce::RectanglePlacement::centred, 1.0f);
    }

    g.setColour (colourOf (isItemSelected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                          : juce::DirectoryContentsDisplayComponent::textColourId));
    // The name is drawn at 70 % of the row height in the menu typeface.
    g.setFont (getPopupMenuFont().withHeight ((float) height * 0.7f));

    // Wide rows of files keep the right part free, where the framework would
    // put size and date; neither is drawn.
    const int textRight = (width < 451 || isDirectory) ? width : juce::roundToInt ((float) width * 0.7f);
    g.drawFittedText (filename, textX, 0, textRight - textX, height, juce::Justification::centredLeft, 1);
}

juce::Button* LookAndFeel_LM::createFileBrowserGoUpButton()
{
    // Made with new and returned raw; the browser that asks takes it over.
    auto* button = new juce::DrawableButton ("up", juce::DrawableButton::ImageOnButtonBackground);

    juce::DrawablePath arrow;
    arrow.setPath (getGoUpShape());
    arrow.setFill (findColour (juce::TextButton::textColourOffId));
    // The arrow is a local; the button keeps its own copy of the drawable it is given.
    button->setImages (&arrow);
    return button;
}

void LookAndFeel_LM::layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                                 juce::DirectoryContentsDisplayComponent* list,
                                                 juce::FilePreviewComponent* preview, juce::ComboBox* pathBox,
                                                 juce::TextEditor* nameBox, juce::Button* upButton)
{
    // Margins of 20 each side and 5 top and bottom, clamped at 0. Example, a 400×300 browser: path
    // box (20, 5, 310, 22), up button (336, 5, 44, 22), name box (20, 273, 360, 22), preview the
    // right 120 pixels of the middle, list (20, 37, 240, 226).
    const int innerWidth = juce::jmax (0, browser.getWidth() - 40);
    const int innerHeight = juce::jmax (0, browser.getHeight() - 10);
    const int topHeight = juce::jmin (innerHeight, 22);
    const int bottomHeight = juce::jmin (innerHeight - topHeight, 22);

    if (pathBox != nullptr)
        pathBox->setBounds (20, 5, innerWidth - 50, topHeight);

    // The up button ends at innerWidth + 20, the browser's right margin, six pixels right of the
    // path box's end.
    if (upButton != nullptr)
        upButton->setBounds (innerWidth - 24, 5, 44, topHeight);

    if (nameBox != nullptr)
        nameBox->setBounds (20, 5 + innerHeight - bottomHeight, innerWidth, bottomHeight);

    juce::Rectangle<int> rest (20, 5 + topHeight, innerWidth, innerHeight - topHeight - bottomHeight);

    // The preview takes a third of the inner width off the right of the middle band; the list gets
    // what remains, less 10 pixels top and bottom.
    if (preview != nullptr)
        preview->setBounds (rest.removeFromRight (innerWidth / 3));

    if (auto* listComponent = dynamic_cast<juce::Component*> (list))
        listComponent->setBounds (rest.reduced (0, 10));
}

//==============================================================================
void LookAndFeel_LM::drawLinearSlider (juce::Graphics& g, int, int, int width, int height, float sliderPos,
                                       float, float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    using Style = juce::Slider::SliderStyle;

    // Only the two bar styles and the plain vertical style are drawn; any other linear style draws
    // nothing.
    if (style != Style::LinearVertical && style != Style::LinearBar && style != Style::LinearBarVertical)
        return;

    const auto w = (float) width, h = (float) height;
    // Moved back one pixel so that the two-pixel thumb is centred on the position.
    const auto p = sliderPos - 1.0f;
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);

    g.setColour (juce::Colour (look_and_feel::sliderBackground));
    g.fillRect (juce::Rectangle<float> (w, h));

    // The two halves either side of a centre line trackWidth wide, along x or y.
    const auto halvesAcross = [this] (juce::Rectangle<float> area, bool vertical)
    {
        const auto extent = vertical ? area.getWidth() : area.getHeight();
        // Example: a 20-wide vertical area with trackWidth 2 gives halves of 9, from 0 to 9 and
        // from 11 to 20, leaving a centre gap through which the background shows.
        const auto half = (extent - trackWidth) / 2.0f;
        auto second = area;

        if (vertical)
            return std::pair { area.withWidth (half), second.withTrimmedLeft (half + trackWidth) };

        return std::pair { area.withHeight (half), second.withTrimmedTop (half + trackWidth) };
    };

    const auto fillHalves = [&g] (std::pair<juce::Rectangle<float>, juce::Rectangle<float>> halves, juce::Colour colour)
    {
        g.setColour (colour);
        g.fillRect (halves.first);
        g.fillRect (halves.second);
    };

    const auto whole = juce::Rectangle<float> (w, h);
    juce::Rectangle<float> thumb;

    if (style == Style::LinearBar)
    {
        fillHalves (halvesAcross (whole, false), juce::Colour (look_and_feel::sliderTrack));
        // The bar's value runs from the left edge to the thumb and is filled lighter, then split
        // by the same centre gap in the fill colour.
        const auto value = juce::Rectangle<float> (0.0f, 0.0f, p, h);
        g.setColour (juce::Colour (look_and_feel::sliderBarValue));
        g.fillRect (value);
        fillHalves (halvesAcross (value, false), fill);
        thumb = { p, 0.0f, 2.0f, h };
    }
    else
    {
        fillHalves (halvesAcross (whole, true), juce::Colour (look_and_feel::sliderTrack));

        if (style == Style::LinearBarVertical)
        {
            // For vertical bars the value runs from the top edge down to the thumb.
            const auto value = juce::Rectangle<float> (0.0f, 0.0f, w, p);
            g.setColour (juce::Colour (look_and_feel::sliderBarValue));
            g.fillRect (value);
            fillHalves (halvesAcross (value, true), fill);
        }

        thumb = { 0.0f, p, w, 2.0f };
    }

    const auto roundedP = juce::roundToInt (p);
    const auto shadowArea = style == Style::LinearBar ? juce::Rectangle<int> (roundedP, 0, 2, height)
                                                      : juce::Rectangle<int> (0, roundedP, width, 2);
    // The shadow is placed on the rounded position, the thumb on the exact one.
    look_and_feel::sliderThumbShadow().drawForRectangle (g, shadowArea);
    g.setColour (juce::Colours::white);
    g.fillRect (thumb);
}

bool LookAndFeel_LM::showsRotaryValue (const juce::Slider& slider)
{
    // Only sliders stepped by exactly 1 show their value under the knob.
    return slider.getInterval() == 1.0;
}

void LookAndFeel_LM::drawRotarySlider (juce::Graphics& g, int, int, int width, int height, float sliderPos,
                                       float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto w = (float) width, h = (float) height;
    const auto r = juce::jmin (w, h) / 2.0f;
    const auto lineWidth = 0.2f * r;
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    // The knob is top-aligned: its centre is r from the top, and the horizontal centre uses
    // integer halving.
    const juce::Point<float> centre ((float) (width / 2), r);

    if (showsRotaryValue (slider))
    {
        // A box 35 % wide, centred, over the lower half; the knob drawn afterwards covers its
        // upper part, and the text sits at its bottom.
        const juce::Rectangle<float> box (0.325f * w, h / 2.0f, 0.35f * w, h / 2.0f);
        g.setColour (juce::Colour (0xff464646));
        g.fillRoundedRectangle (box, 2.0f);
        g.setColour (juce::Colour (0xff999999));
        g.setFont (displayFont (1.0f).withPointHeight (0.2f * h));
        g.drawText (juce::String (slider.getValue()), box.getSmallestIntegerContainer(),
                    juce::Justification::centredBottom, false);
    }

    const auto knobRadius = 0.63f * r;
    // Example: a 100×100 slider gives r 50, line width 10, knob radius 31.5 and arc radius about
    // 33.2; the pointer is 25.2 long.
    const auto arcRadius = knobRadius + lineWidth / 6.0f;
    const juce::PathStrokeType arcStroke (lineWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::square);

    juce::Path background;
    background.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (juce::Colour (0xff4a4a4a));
    g.strokePath (background, arcStroke);

    juce::Path value;
    // The value arc runs from the start angle to the current angle over the full background arc.
    value.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, rotaryStartAngle, angle, true);
    g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
    g.strokePath (value, arcStroke);

    const auto knob = juce::Rectangle<float> (2.0f * knobRadius, 2.0f * knobRadius).withCentre (centre);
    g.setColour (juce::Colours::black);
    g.fillEllipse (knob);

    g.setColour (juce::Colour (0xff666666));
    g.drawEllipse (knob.reduced (lineWidth / 4.0f + 0.5f), 1.5f);

    const auto pointerLength = 0.8f * knobRadius;
    g.setColour (juce::Colour (0xff999999));
    // Angle 0 points straight up, so sin gives x and minus cos gives y.
    g.drawLine ({ centre, centre + juce::Point<float> (pointerLength * std::sin (angle), -pointerLength * std::cos (angle)) }, 1.0f);
}

juce::Label* LookAndFeel_LM::createSliderTextBox (juce::Slider& slider)
{
    // The version-2 text box is taken as the base, and its colours are then set from the slider's
    // ids, so the slider's own overrides carry through.
    auto* label = juce::LookAndFeel_V2::createSliderTextBox (slider);
    const auto style = slider.getSliderStyle();
    const auto isBar = style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical;

    label->setColour (juce::Label::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    // The label background is the progress bar's foreground at alpha 0x66, whatever the slider's
    // colours.
    label->setColour (juce::Label::backgroundColourId,
                      look_and_feel::withAlphaByte (findColour (juce::ProgressBar::foregroundColourId), 0x66));
    label->setColour (juce::Label::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    label->setColour (juce::TextEditor::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    // The alpha byte replaces the table's zero alpha, so the editing box is opaque, or at 0xb2 on
    // bar sliders where it lies over the bar.
    label->setColour (juce::TextEditor::backgroundColourId,
                      look_and_feel::withAlphaByte (slider.findColour (juce::Slider::textBoxBackgroundColourId),
                                                    isBar ? 0xb2 : 0xff));
    label->setColour (juce::TextEditor::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    label->setColour (juce::TextEditor::highlightColourId, slider.findColour (juce::Slider::textBoxHighlightColourId));
    return label;
}

//==============================================================================
void LookAndFeel_LM::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                 int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                                 bool drawTitleTextOnLeft)
{
    // A title bar with zero width or height draws nothing.
    if (w * h == 0)
        return;

    g.setColour (colourScheme.getUIColour (look_and_feel::UIColour::widgetBackground));
    g.fillAll();

    const juce::Font font ((float) h * 0.65f, juce::Font::plain);
    g.setFont (font);

    auto textW = font.getStringWidth (window.getName());
    int iconW = 0, iconH = 0;

    if (icon != nullptr)
    {
        iconH = (int) font.getHeight();
        // The icon is scaled to the font's height, its width kept in proportion, plus 4 pixels of
        // gap.
        iconW = icon->getWidth() * iconH / icon->getHeight() + 4;
    }

    textW = juce::jmin (titleSpaceW, textW + iconW);
    // Centred unless asked for the left, then pushed back inside the title space. Example: width
    // 400, space from 50 across 300, text 100: x is max(50, 150) = 150, ending at 250, inside the
    // space.
    auto textX = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (w - textW) / 2);

    if (textX + textW > titleSpaceX + titleSpaceW)
        textX = titleSpaceX + titleSpaceW - textW;

    if (icon != nullptr)
    {
        // An inactive window's icon is drawn at 60 % opacity.
        g.setOpacity (window.isActiveWindow() ? 1.0f : 0.6f);
        g.drawImageWithin (*icon, textX, (h - iconH) / 2, iconW, iconH, juce::RectanglePlacement::centred, false);
        textX += iconW;
        textW -= iconW;
    }

    // The table here sets the title colour, so the scheme's default text is reached only if
    // neither window nor look-and-feel has it.
    if (window.isColourSpecified (juce::DocumentWindow::textColourId) || isColourSpecified (juce::DocumentWindow::textColourId))
        g.setColour (window.findColour (juce::DocumentWindow::textColourId));
    else
        g.setColour (colourScheme.getUIColour (look_and_feel::UIColour::defaultText));

    g.drawText (window.getName(), textX, 0, textW, h, juce::Justification::centredLeft, true);
}

juce::Button* LookAndFeel_LM::createDocumentWindowButton (int buttonType)
{
    constexpr float thickness = 0.15f;
    juce::Path shape;

    if (buttonType == juce::DocumentWindow::closeButton)
    {
        shape.addLineSegment ({ 0.0f, 0.0f, 1.0f, 1.0f }, thickness);
        shape.addLineSegment ({ 1.0f, 0.0f, 0.0f, 1.0f }, thickness);
        // Close and minimise pass the same shape twice; maximise passes a second, different
        // outline.
        return new LookAndFeel_LM_DocumentWindowButton ("close", juce::Colour (0xff9a131d), shape, shape);
    }

    if (buttonType == juce::DocumentWindow::minimiseButton)
    {
        shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, thickness);
        return new LookAndFeel_LM_DocumentWindowButton ("minimise", juce::Colour (0xffaa8811), shape, shape);
    }

    if (buttonType == juce::DocumentWindow::maximiseButton)
    {
        shape.addLineSegment ({ 0.5f, 0.0f, 0.5f, 1.0f }, thickness);
        shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, thickness);

        juce::Path fullScreen;
        fullScreen.startNewSubPath (45.0f, 100.0f);
        fullScreen.lineTo (0.0f, 100.0f);
        fullScreen.lineTo (0.0f, 0.0f);
        fullScreen.lineTo (100.0f, 0.0f);
        fullScreen.lineTo (100.0f, 45.0f);
        // A corner bracket and a square, stroked 30 units wide, making the second shape of the
        // maximise button.
        fullScreen.addRectangle (45.0f, 45.0f, 100.0f, 100.0f);
        juce::PathStrokeType (30.0f).createStrokedPath (fullScreen, fullScreen);

        return new LookAndFeel_LM_DocumentWindowButton ("maximise", juce::Colour (0xff0a830a), shape, fullScreen);
    }

    // Any other button type gets no button.
    return nullptr;
}

void LookAndFeel_LM::drawStretchableLayoutResizerBar (juce::Graphics& g, int, int, bool, bool isMouseOver,
                                                      bool isMouseDragging)
{
    // The bar is invisible at rest; hovered or dragged, it fills with the default fill at half
    // alpha.
    if (isMouseOver || isMouseDragging)
        g.fillAll (look_and_feel::withAlphaByte (colourScheme.getUIColour (look_and_feel::UIColour::defaultFill), 0x80));
}

} // namespace lm

/*
 * Draws the editor's controls from skin images and a fixed colour table. The constructor starts
 * from the framework's dark colour scheme, loads every skin image in both GUI sizes and sets each
 * colour id listed by colourTable. At draw time sized picks the large or small image by asking the
 * engine for the GUI size, and drawExactSizeSkin paints a skin only when it matches the
 * component's size exactly; where it does not, the combo box and text editors draw a one-pixel
 * outline instead. Text goes through the display typeface, which getTypefaceForFont returns for
 * any font. Overrides cover buttons, text editors, popup menus, combo boxes, labels, tabs,
 * scrollbars and callout boxes.
 */
#include "../lm_midi.h"

namespace lm
{

namespace look_and_feel
{
    using UIColour = juce::LookAndFeel_V4::ColourScheme::UIColour;

    // Each of red, green and blue times 1 / 1.4, truncated; as Colour::darker().
    juce::Colour darkened (juce::Colour c) { return c.darker(); }

    // Replaces the alpha with the given byte and keeps red, green and blue.
    juce::Colour withAlphaByte (juce::Colour c, int alpha) { return c.withAlpha ((juce::uint8) alpha); }

    // Scales a colour's alpha byte, rounded and capped at 255.
    juce::Colour withMultipliedAlphaByte (juce::Colour c, float factor)
    {
        // Example: alpha 200 times 0.5 gives 100; alpha 255 times 1.2 gives 306, capped to 255.
        return c.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt ((float) c.getAlpha() * factor)));
    }

    // The framework's version-4 cross.
    juce::Path crossShape()
    {
        // Drawn in its own coordinates, about 142 units square; getCrossShape rescales it.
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
        p.addEllipse (171.0f, 240.0f, 128.0f, 128.0f);
        return p;
    }

    // Colour of the one-pixel outlines drawn where no skin image fits.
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
    // colourScheme is already filled by the initialiser list, and the colour table is built from
    // it.
    initialiseColours();
}

LookAndFeel_LM::~LookAndFeel_LM() = default;

juce::LookAndFeel_V4::ColourScheme LookAndFeel_LM::getEditorColourScheme()
{
    // Nine colours in the order of ColourScheme's UIColour list; the constructor does not use this
    // scheme but the framework's dark one.
    return { 0xff000000, 0xff2a2f31, 0xff2b2d2c, 0x00000000, 0xff85b4e1,
             0xffd8d8d8, 0xffeeeeee, 0xff85b4e1, 0xff85b4e1 };
}

void LookAndFeel_LM::initialiseColours()
{
    // Both sizes are fetched once here; sized chooses between them at each paint, so a change of
    // GUI size needs no reload.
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

    // Each pair in the table becomes one setColour, which also marks that id as specified for
    // isColourSpecified.
    for (const auto& [id, colour] : colourTable (colourScheme))
        setColour (id, colour);
}

std::vector<std::pair<int, juce::Colour>> LookAndFeel_LM::colourTable (const juce::LookAndFeel_V4::ColourScheme& scheme)
{
    using namespace look_and_feel;
    using namespace juce;

    // The nine scheme colours are read once and shared by all the entries below.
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
    // With no engine the small images are used.
    return engine != nullptr && GuiSize::isLarge (*engine);
}

const juce::Image& LookAndFeel_LM::sized (const juce::Image& large, const juce::Image& small) const
{
    // Returns a reference to one of the member images, so nothing is copied per paint.
    return isLargeGui() ? large : small;
}

juce::Font LookAndFeel_LM::displayFont (float height) const
{
    return juce::Font (typeface).withHeight (height);
}

bool LookAndFeel_LM::drawExactSizeSkin (juce::Graphics& g, const juce::Image& image, int width, int height)
{
    // An invalid image counts as 0 by 0, so it matches only a 0 by 0 request, which draws nothing
    // but still returns true.
    const int imageWidth = image.isValid() ? image.getWidth() : 0;
    const int imageHeight = image.isValid() ? image.getHeight() : 0;

    // Example: a 120 by 24 image on a 120 by 24 button is drawn; on a 121-pixel-wide button the
    // call returns false and draws nothing.
    if (imageWidth != width || imageHeight != height)
        return false;

    if (image.isValid() && ! g.isClipEmpty())
    {
        // Whatever colour the caller left set, the skin is drawn fully opaque.
        const juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (1.0f);
        // As the sizes are equal, the stretch transform places the image at the origin at its own
        // size.
        g.drawImageTransformed (image, juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                          .getTransformToFit (image.getBounds().toFloat(),
                                                              juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height)));
    }

    // True means the sizes matched, even when an empty clip meant nothing was painted.
    return true;
}

LookAndFeel_LM::CaptionLayout LookAndFeel_LM::layoutCaption (int width, int height, bool connectedLeft, bool connectedRight)
{
    CaptionLayout layout;
    // The vertical margin is a tenth of the height, rounded; a 24-pixel-high button gets 2.
    layout.yIndent = juce::roundToInt ((float) height * 0.1f);
    const int cornerSize = juce::jmin (width, height) / 2;

    // Under 5 pixels the margin is 0: no indents instead of a division by it.
    if (layout.yIndent > 0)
    {
        // A connected side divides by twice the margin and so gets half the indent. Example: width
        // 100, height 24 gives corner 12; a free side gets 12 / 2 = 6, a connected side 12 / 4 =
        // 3, and the text width is 100 - 6 - 6 = 88 with both sides free.
        layout.leftIndent = cornerSize / (connectedLeft ? layout.yIndent * 2 : layout.yIndent);
        layout.rightIndent = cornerSize / (connectedRight ? layout.yIndent * 2 : layout.yIndent);
    }

    layout.textWidth = width - layout.leftIndent - layout.rightIndent;
    return layout;
}

void LookAndFeel_LM::drawCaption (juce::Graphics& g, juce::Button& button, const juce::Font& font)
{
    // The toggle state chooses between the on and off text colours of the table.
    const auto colourId = button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    auto colour = button.findColour (colourId);

    // A disabled button draws its caption at half the alpha.
    if (! button.isEnabled())
        colour = look_and_feel::withMultipliedAlphaByte (colour, 0.5f);

    const auto layout = layoutCaption (button.getWidth(), button.getHeight(),
                                       button.isConnectedOnLeft(), button.isConnectedOnRight());

    // Nothing is drawn when layout.hasText() is false.
    if (! layout.hasText())
        return;

    g.setFont (font);
    g.setColour (colour);
    // Up to two lines, squeezed horizontally to at most half width before the text is cut.
    g.drawFittedText (button.getButtonText(), layout.leftIndent, layout.yIndent, layout.textWidth,
                      button.getHeight() - layout.yIndent * 2, juce::Justification::centred, 2, 0.5f);
}

//==============================================================================
void LookAndFeel_LM::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width, int height,
                                    bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                    bool isMouseOver, bool)
{
    // The thumb takes the bar's full cross width along its axis and is then shrunk one pixel on
    // every side.
    auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x, thumbStartPosition, width, thumbSize)
                                     : juce::Rectangle<int> (thumbStartPosition, y, thumbSize, height);
    thumb = thumb.reduced (1);

    auto colour = scrollbar.findColour (juce::ScrollBar::thumbColourId);

    // Hovering brightens the thumb by a quarter.
    if (isMouseOver)
        colour = colour.brighter (0.25f);

    g.setColour (colour);
    g.fillRoundedRectangle (thumb.toFloat(), 1.0f);
}

int LookAndFeel_LM::getDefaultScrollbarWidth() { return 8; }

juce::Typeface::Ptr LookAndFeel_LM::getTypefaceForFont (const juce::Font&)
{
    // Every font, whatever name it asks for, resolves to the one display typeface.
    return typeface;
}

juce::Path LookAndFeel_LM::getTickShape (float height)
{
    auto p = look_and_feel::tickShape();
    // Fitted to a height-by-height square with proportions kept, so the disc's diameter equals the
    // height.
    p.scaleToFit (0.0f, 0.0f, height, height, true);
    return p;
}

juce::Path LookAndFeel_LM::getCrossShape (float height)
{
    auto p = look_and_feel::crossShape();
    // The square cross keeps its proportions inside a box twice as wide as high, so it is height
    // tall and centred; at height 10 it spans x 5 to 15.
    p.scaleToFit (0.0f, 0.0f, height * 2.0f, height, true);
    return p;
}

//==============================================================================
void LookAndFeel_LM::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    // The colour and mouse states are ignored; the frame image is drawn only at its exact size,
    // else the background stays empty.
    drawExactSizeSkin (g, sized (buttonFrameImageLarge, buttonFrameImageSmall), button.getWidth(), button.getHeight());
}

juce::Font LookAndFeel_LM::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // 60 percent of the button height, at most 12; a 30-pixel button gets 12, a 15-pixel one 9.
    return displayFont (juce::jmin ((float) buttonHeight * 0.6f, 12.0f));
}

void LookAndFeel_LM::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Drawing caps the font at 15, not at the 12 that getTextButtonFont reports; a 20-pixel button
    // draws at 12.
    drawCaption (g, button, displayFont (juce::jmin ((float) button.getHeight() * 0.6f, 15.0f)));
}

// Built from the typeface name; getTypefaceForFont still hands back the display typeface for them.
juce::Font LookAndFeel_LM::getAlertWindowTitleFont()   { return juce::Font (typefaceName, 18.0f, juce::Font::plain); }
juce::Font LookAndFeel_LM::getAlertWindowMessageFont() { return juce::Font (typefaceName, 16.0f, juce::Font::plain); }
juce::Font LookAndFeel_LM::getAlertWindowFont()        { return juce::Font (typefaceName, 14.0f, juce::Font::plain); }

//==============================================================================
void LookAndFeel_LM::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Only text editors whose direct parent is an AlertComponent get the text box skin, and only
    // at its exact size.
    if (dynamic_cast<AlertComponent*> (editor.getParentComponent()) != nullptr)
    {
        drawExactSizeSkin (g, sized (textBoxImageLarge, textBoxImageSmall), width, height);
        return;
    }

    // Any other text editor gets the one-pixel fallback outline.
    g.setColour (juce::Colour (look_and_feel::fallbackOutline));
    g.drawRect (0, 0, width, height, 1);
}

// Empty on purpose: the outline, if any, is drawn with the background.
void LookAndFeel_LM::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&)
{
}

//==============================================================================
void LookAndFeel_LM::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // Black when no menu background colour is set; either way the colour is darkened before
    // filling.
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
    if (isSeparator)
    {
        // A separator is a one-pixel line at half the item's height, inset 5 pixels at each end;
        // an 11-pixel item draws it at y 5.
        auto r = area.reduced (5, 0);
        r.removeFromTop (juce::roundToInt ((float) r.getHeight() * 0.5f - 0.5f));
        // The line uses the menu text colour at a fixed lower alpha.
        g.setColour (look_and_feel::withAlphaByte (findColour (juce::PopupMenu::textColourId), 0x4c));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    // A text colour passed in by the caller wins over the menu's own colour.
    const auto textColour = textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    // Inactive items never show the highlight, even under the mouse.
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

    // The horizontal inset is 5 pixels, or a twentieth of the width for items under 100 pixels
    // wide; a 60-pixel item gets 3.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // The font is shrunk so that 1.3 times its height fits the row; a 20-pixel item gives 18 /
    // 1.3, about 13.8, instead of 17.
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // The icon column is always reserved, so item texts line up whether or not an item has an icon
    // or a tick.
    const auto iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        // Only an icon adds an extra gap of half a font height after the column.
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        // The tick is fitted into the icon column narrowed by a fifth of its width on each side.
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5, 0), true));
    }

    if (hasSubMenu)
    {
        // The arrow size comes from the full-size menu font, not from the possibly shrunk one.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        // The arrow takes arrowH pixels at the right; the chevron starts at that strip's left edge
        // and points right.
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto halfH = (float) r.getCentreY();

        juce::Path path;
        path.startNewSubPath (x, halfH - arrowH * 0.5f);
        path.lineTo (x + arrowH * 0.6f, halfH);
        path.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (path, juce::PathStrokeType (2.0f));
    }

    // A 3-pixel gap keeps the text off the right edge or the arrow.
    r.removeFromRight (3);
    // The item text stays on one line.
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        // The shortcut uses a font at three quarters of the item's height, slightly narrowed, and
        // is right-aligned in the same area as the item text.
        shortcutFont.setHeight (shortcutFont.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font LookAndFeel_LM::getPopupMenuFont()
{
    return juce::Font (typefaceName, 17.0f, juce::Font::plain);
}

void LookAndFeel_LM::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        // A separator asks for 50 by a tenth of the standard item height, or by 10 when no
        // standard height is given.
        idealWidth = 50;
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 10 : 10;
        return;
    }

    auto font = getPopupMenuFont();

    // As in drawPopupMenuItem, the font is shrunk so that 1.3 times its height fits the standard
    // height.
    if (standardMenuItemHeight > 0 && font.getHeight() > (float) standardMenuItemHeight / 1.3f)
        font.setHeight ((float) standardMenuItemHeight / 1.3f);

    // Example: with no standard height, 17 times 1.3 = 22.1 rounds to 22, and the width is the
    // text width plus 44.
    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : juce::roundToInt (font.getHeight() * 1.3f);
    idealWidth = font.getStringWidth (text) + idealHeight * 2;
}

// No window style flags are requested for the menu windows, so they ask for no native drop shadow.
int LookAndFeel_LM::getMenuWindowFlags() { return 0; }

//==============================================================================
void LookAndFeel_LM::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY,
                                   int buttonW, int buttonH, juce::ComboBox& box)
{
    // A box whose size matches no combo box skin gets the fallback outline.
    if (! drawExactSizeSkin (g, sized (comboBoxImageLarge, comboBoxImageSmall), width, height))
    {
        g.setColour (juce::Colour (look_and_feel::fallbackOutline));
        g.drawRect (0, 0, width, height, 1);
    }

    const auto bx = (float) buttonX, by = (float) buttonY, bw = (float) buttonW, bh = (float) buttonH;
    juce::Path arrows;
    // Two triangles, 40 percent of the button width wide: one pointing up between 25 and 45
    // percent of its height, one pointing down between 55 and 75 percent.
    arrows.addTriangle (bx + bw * 0.5f, by + bh * 0.25f, bx + bw * 0.7f, by + bh * 0.45f, bx + bw * 0.3f, by + bh * 0.45f);
    arrows.addTriangle (bx + bw * 0.5f, by + bh * 0.75f, bx + bw * 0.7f, by + bh * 0.55f, bx + bw * 0.3f, by + bh * 0.55f);

    auto colour = box.findColour (juce::ComboBox::arrowColourId);

    // A disabled box draws its arrows at 30 percent of their alpha.
    if (! box.isEnabled())
        colour = look_and_feel::withMultipliedAlphaByte (colour, 0.3f);

    g.setColour (colour);
    g.fillPath (arrows);
}

juce::Font LookAndFeel_LM::getComboBoxFont (juce::ComboBox& box)
{
    // 85 percent of the box height, at most 16; a 24-pixel box gets 16, a 16-pixel box 13.6.
    return juce::Font (juce::jmin (16.0f, (float) box.getHeight() * 0.85f));
}

void LookAndFeel_LM::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text keeps a one-pixel margin and leaves 30 pixels on the right for the arrows.
    label.setBounds (1, 1, box.getWidth() - 30, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
void LookAndFeel_LM::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The background colour goes under the skin, and the skin is drawn only at its exact size.
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    drawExactSizeSkin (g, sized (labelImageLarge, labelImageSmall), label.getWidth(), label.getHeight());

    const float alpha = label.isEnabled() ? 1.0f : 0.5f;

    // While the label is being edited its editor shows the text, so none is drawn here.
    if (! label.isBeingEdited())
    {
        const auto font = displayFont (juce::jmin ((float) label.getHeight() * 0.6f, 15.0f));
        g.setColour (look_and_feel::withMultipliedAlphaByte (label.findColour (juce::Label::textColourId), alpha));
        g.setFont (font);

        const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());

        g.setColour (look_and_feel::withMultipliedAlphaByte (label.findColour (juce::Label::outlineColourId), alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    // The outline is drawn in whichever colour the branches above left set.
    g.drawRect (label.getLocalBounds());
}

juce::Font LookAndFeel_LM::getLabelFont (juce::Label&)
{
    return displayFont (14.0f);
}

//==============================================================================
int LookAndFeel_LM::getTabButtonBestWidth (juce::TabBarButton&, int)
{
    const auto& image = sized (meshButtonImageLarge, meshButtonImageSmall);
    // Each tab is as wide as the button image of the current size, or 0 without one.
    return image.isValid() ? image.getWidth() : 0;
}

void LookAndFeel_LM::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    const auto activeArea = button.getActiveArea();
    const auto orientation = button.getTabbedButtonBar().getOrientation();

    g.setColour (button.findColour (juce::TabbedButtonBar::tabOutlineColourId));
    auto r = activeArea;

    // One-pixel edges on every side except the one facing the bar's content: with tabs at the top
    // the top, left and right edges are drawn and the bottom stays open.
    if (orientation != juce::TabbedButtonBar::TabsAtBottom) g.fillRect (r.removeFromTop (1));
    if (orientation != juce::TabbedButtonBar::TabsAtTop)    g.fillRect (r.removeFromBottom (1));
    if (orientation != juce::TabbedButtonBar::TabsAtRight)  g.fillRect (r.removeFromLeft (1));
    if (orientation != juce::TabbedButtonBar::TabsAtLeft)   g.fillRect (r.removeFromRight (1));

    drawTabText (button, g, isMouseOver, isMouseDown);
}

void LookAndFeel_LM::drawTabText (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    const auto background = button.getTabBackgroundColour();
    // Fallback text colour: contrasting with the tab's background, at full alpha under the mouse,
    // 0.8 otherwise and 0.3 when disabled.
    const float alpha = button.isEnabled() ? ((isMouseOver || isMouseDown) ? 1.0f : 0.8f) : 0.3f;
    auto colour = background.contrasting().withMultipliedAlpha (alpha);

    const auto colourId = button.isFrontTab() ? juce::TabbedButtonBar::frontTextColourId
                                              : juce::TabbedButtonBar::tabTextColourId;
    auto& bar = button.getTabbedButtonBar();

    // A colour set on the bar wins, then one set on this look and feel; the computed fallback is
    // used only when neither is set.
    if (bar.isColourSpecified (colourId))
        colour = bar.findColour (colourId);
    else if (isColourSpecified (colourId))
        colour = findColour (colourId);

    const auto area = button.getTextArea().toFloat();
    auto length = area.getWidth();
    auto depth = area.getHeight();

    // On a vertical bar the text runs along the tab's height, so width and height swap.
    if (bar.isVertical())
        std::swap (length, depth);

    auto font = displayFont (juce::jmin ((float) button.getHeight() * 0.6f, 15.0f));
    // The tab that has keyboard focus is underlined.
    font.setUnderline (button.hasKeyboardFocus (false));

    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    text.append (button.getButtonText().trim(), font, colour);

    juce::TextLayout layout;
    // The text is laid out centred and wrapped within the run length.
    layout.createLayout (text, length);

    juce::AffineTransform transform;

    switch (bar.getOrientation())
    {
        case juce::TabbedButtonBar::TabsAtLeft:
            // Tabs on the left turn the text a quarter turn back, anchored at the area's bottom
            // left, so it reads upwards.
            transform = transform.rotated (juce::MathConstants<float>::pi * -0.5f).translated (area.getX(), area.getBottom());
            break;
        case juce::TabbedButtonBar::TabsAtRight:
            // Tabs on the right turn it a quarter turn forward, anchored at the top right, so it
            // reads downwards.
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
    layout.draw (g, juce::Rectangle<float> (length, depth));
}

// Left empty so nothing is drawn behind the front tab.
void LookAndFeel_LM::drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int, int)
{
}

//==============================================================================
void LookAndFeel_LM::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                               juce::Image& cachedImage)
{
    // The caller keeps the cached image between paints, so the shadow is rendered only while the
    // image is null.
    if (cachedImage.isNull())
    {
        cachedImage = { juce::Image::ARGB, box.getWidth(), box.getHeight(), true };
        juce::Graphics shadow (cachedImage);
        juce::DropShadow (juce::Colour (0xb2000000), 8, { 0, 2 }).drawForPath (shadow, path);
    }

    // An opaque colour makes the cached shadow draw at full opacity.
    g.setColour (juce::Colours::black);
    g.drawImageAt (cachedImage, 0, 0);

    // The body takes its colours from the colour scheme held here, not from the colour ids set by
    // the table: the widget background at alpha byte 0xcc.
    g.setColour (look_and_feel::withAlphaByte (colourScheme.getUIColour (look_and_feel::UIColour::widgetBackground), 0xcc));
    g.fillPath (path);

    g.setColour (look_and_feel::withAlphaByte (colourScheme.getUIColour (look_and_feel::UIColour::outline), 0xcc));
    // A 2-pixel outline in the scheme's outline colour at the same alpha.
    g.strokePath (path, juce::PathStrokeType (2.0f));
}

} // namespace lm

// Text and icons must read on our own skins. For every (skin, colour) pair the
// widgets draw, the contrast ratio of WCAG 2 (relative luminance of sRGB) is
// computed from the embedded PNGs: the colour composited over each skin pixel
// where the text or icon sits, against that pixel, and the worst pixel of the
// area counts (a percentile would let a seam or a corner of the area through,
// and text can fall on any pixel of its line). Translucent skins are first
// composited over what lies behind them: the darkest and the lightest pixel of
// the window's or the dialog's background (the ratio is unimodal in the
// ground's lightness, so the worst ground is one of the two).
//
// Text needs 4.5:1; icons, disabled, dimmed and hint text 3:1. Some colours
// of the design are too translucent for any ground to give them that: the
// captions' 0xcc89857e reach 3.9:1 at best (on black), the recording notice's
// white at alpha 0x4c 2.7:1, the resting info icon's 0x6689857e 1.8:1. Those
// are held to 90 % of the best a grey ground gives them, which only a ground
// near that darkness meets. And where a dark and a light colour take turns on
// one spot of one skin (the hollow and the gold star, the grey and the white
// edit icon), no ground serves both: the light one gets its need, the dark one
// 90 % of what the lightest such ground leaves it.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"

#include <cmath>
#include <functional>
#include <map>
#include <string>

namespace skin_contrast_tests
{

namespace
{

//==============================================================================
double linear (double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow ((channel + 0.055) / 1.055, 2.4);
}

double luminance (const double rgb[3])
{
    return 0.2126 * linear (rgb[0]) + 0.7152 * linear (rgb[1]) + 0.0722 * linear (rgb[2]);
}

struct Rgb
{
    double c[3];
};

Rgb toRgb (juce::Colour colour)
{
    return { { colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue() } };
}

// Source-over in sRGB, as the renderer blends.
Rgb over (juce::Colour top, const Rgb& ground)
{
    const auto a = (double) top.getFloatAlpha();
    const auto t = toRgb (top);
    Rgb out {};

    for (int i = 0; i < 3; ++i)
        out.c[i] = a * t.c[i] + (1.0 - a) * ground.c[i];

    return out;
}

double contrast (const Rgb& a, const Rgb& b)
{
    const auto la = luminance (a.c), lb = luminance (b.c);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

// The best ratio a colour can reach over any grey ground.
double bestOverGrey (juce::Colour colour)
{
    double best = 1.0;

    for (int g = 0; g < 256; ++g)
    {
        const auto c = (double) g / 255.0;
        const Rgb ground { { c, c, c } };
        best = juce::jmax (best, contrast (over (colour, ground), ground));
    }

    return best;
}

constexpr double textNeed = 4.5, graphicNeed = 3.0;

double requiredRatio (juce::Colour colour, double need)
{
    return juce::jmin (need, 0.9 * bestOverGrey (colour));
}

// A dark colour drawn where a light one is drawn too (the hollow star where
// the gold one goes, the grey edit icon where the edited pad's white one
// goes): no ground gives both their need, so the ground gives the light one
// its need, and the dark one 90 % of what the lightest such ground gives it.
double requiredBesideLight (juce::Colour dark, juce::Colour light, double need)
{
    for (int g = 255; g >= 0; --g)
    {
        const auto c = (double) g / 255.0;
        const Rgb ground { { c, c, c } };

        if (contrast (over (light, ground), ground) >= need)
            return juce::jmin (need, 0.9 * contrast (over (dark, ground), ground));
    }

    return need;
}

//==============================================================================
// What lies behind a translucent skin.
enum class Behind
{
    nothing,      // the skin is opaque where the text sits
    window,       // the editor's background
    dialog,       // the dialog background
    windowOrDialog
};

std::vector<Rgb> groundExtremes (const juce::Image& image)
{
    auto darkest = toRgb (image.getPixelAt (0, 0)), lightest = darkest;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = over (image.getPixelAt (x, y), Rgb { { 0.0, 0.0, 0.0 } });

            if (luminance (p.c) < luminance (darkest.c)) darkest = p;
            if (luminance (p.c) > luminance (lightest.c)) lightest = p;
        }
    }

    return { darkest, lightest };
}

std::vector<Rgb> findBackdrops (Behind behind, bool large)
{
    std::vector<Rgb> grounds;
    const auto add = [&] (const juce::Image& image)
    {
        for (auto& g : groundExtremes (image))
            grounds.push_back (g);
    };

    if (behind == Behind::window || behind == Behind::windowOrDialog)
        add (large ? lm::SkinImages::getEditorBackground (1352, 676) : lm::SkinImages::getEditorBackground (1086, 543));

    if (behind == Behind::dialog || behind == Behind::windowOrDialog)
        add (lm::SkinImages::get (lm::SkinRole::dialogBackground, large));

    if (grounds.empty())
        grounds.push_back (Rgb { { 0.0, 0.0, 0.0 } });

    return grounds;
}

const std::vector<Rgb>& backdrops (Behind behind, bool large)
{
    static std::map<std::pair<Behind, bool>, std::vector<Rgb>> found;
    const auto key = std::pair { behind, large };

    if (found.count (key) == 0)
        found[key] = findBackdrops (behind, large);

    return found[key];
}

//==============================================================================
// Where text or an icon sits, in the skin's own pixels (w x h is the image).
using Area = std::function<juce::Rectangle<float> (float w, float h)>;

// A line of text of a font height, centred in the area it is fitted into.
juce::Rectangle<float> textLine (juce::Rectangle<float> area, float fontHeight)
{
    return area.withSizeKeepingCentre (area.getWidth(), juce::jmin (area.getHeight(), fontHeight));
}

// The text of an image or text button: the look-and-feel's indents.
Area buttonText()
{
    return [] (float w, float h)
    {
        const auto m = juce::roundToInt (h * 0.1f);
        const auto corner = (int) juce::jmin (w, h) / 2;
        const auto indent = (float) (corner / juce::jmax (1, m));
        return textLine ({ indent, (float) m, w - 2.0f * indent, h - 2.0f * (float) m }, juce::jmin (0.6f * h, 15.0f));
    };
}

// A label's text: its bounds less the default border (1, 5).
Area labelText()
{
    return [] (float w, float h) { return textLine ({ 5.0f, 1.0f, w - 10.0f, h - 2.0f }, juce::jmin (0.6f * h, 15.0f)); };
}

Area inner (float margin)
{
    return [margin] (float w, float h) { return juce::Rectangle<float> (w, h).reduced (margin); };
}

// The pad's boxes, as the grid places them in a cell of the pad's size.
namespace pad_area
{
    constexpr float iconSize = 15.0f;

    juce::Rectangle<float> rightBox (float w, float h, bool lower)
    {
        const auto iw = juce::jmax (0.0f, w - 8.0f), ih = juce::jmax (0.0f, h - 8.0f);
        const auto left = (float) juce::roundToInt (4.0f + iw - juce::jmin (iconSize, iw));
        const auto size = (float) juce::roundToInt (juce::jmin (iconSize, iw));

        if (! lower)
            return { left, 4.0f, size, (float) juce::roundToInt (juce::jmin (iconSize, ih)) };

        const auto lowerBox = juce::jmin (iconSize + 2.0f, ih);
        return { left, (float) juce::roundToInt (4.0f + ih - lowerBox + 2.0f), size,
                 (float) juce::roundToInt (juce::jmax (0.0f, lowerBox - 4.0f)) };
    }

    Area dragIcon() { return [] (float, float) { return juce::Rectangle<float> (4.0f, 4.0f, iconSize, iconSize); }; }
    Area editIcon() { return [] (float w, float h) { return rightBox (w, h, false); }; }
    Area starIcon() { return [] (float w, float h) { return rightBox (w, h, true); }; }

    // The trigger note's box; its text is at most as wide as "C#-2".
    Area mapText()
    {
        return [] (float, float h)
        {
            const auto q = 0.25f * h;
            return juce::Rectangle<float> (5.0f, h - q - 5.0f, 20.0f, q).getSmallestIntegerContainer().toFloat();
        };
    }

    Area mapArrows()
    {
        return [] (float, float h)
        {
            const auto q = 0.25f * h;
            const auto ax = (float) (int) 26.0f, ay = (float) (int) (h - q - 4.0f), aq = (float) (int) q;
            return juce::Rectangle<float> (ax + 3.6f, ay + 0.25f * aq, 4.8f, 0.5f * aq).getSmallestIntegerContainer().toFloat();
        };
    }

    // The rename editor's line: the grid's rename bounds in the cell (the
    // name's box across; from iconSize above the middle, as high as centres
    // the editor's line on the name's middle), and in them one line of the
    // label font (14) centred in what the editor's border (1) and its indents
    // (4 at the left and the top) leave. It lies where the label does.
    Area renameLine()
    {
        return [] (float w, float h)
        {
            const auto iw = juce::jmax (0.0f, w - 8.0f), ih = juce::jmax (0.0f, h - 8.0f);
            const auto top = 4.0f + std::floor (ih / 2.0f) - iconSize;
            const auto nameMiddle = 4.0f + ((float) juce::roundToInt (ih) - 2.0f) / 2.0f;
            const juce::Rectangle<float> editor (5.0f, top, (float) juce::roundToInt (iw) - 1.0f, 2.0f * (nameMiddle - 2.0f - top));
            return textLine (editor.reduced (1.0f).withTrimmedLeft (4.0f).withTrimmedTop (4.0f), 14.0f);
        };
    }

    // The label's one line of height 12, centred in its box.
    Area label()
    {
        return [] (float w, float h)
        {
            const auto boxHeight = (float) juce::roundToInt (h - 8.0f) - 2.0f;
            return textLine ({ 5.0f, 4.0f, (float) juce::roundToInt (w - 8.0f) - 1.0f, boxHeight }, 12.0f);
        };
    }
}

// The piano-roll's background, under the playhead's centred hint and the
// roll's own texts.
namespace roll_area
{
    Area centredHint() { return [] (float w, float h) { return textLine ({ w * 0.25f, 0.0f, w * 0.5f, h }, 12.0f); }; }
    Area signatures() { return [] (float, float h) { return juce::Rectangle<float> (3.0f, h - 30.0f, 60.0f, 28.0f); }; }
    Area markerLabels() { return [] (float w, float) { return juce::Rectangle<float> (1.0f, 1.0f, w - 2.0f, 14.0f); }; }
}

//==============================================================================
struct ContrastPair
{
    std::string what;
    std::function<juce::Image (bool large)> skin;
    juce::uint32 colour;
    double need;
    Behind behind;
    Area area;
    juce::uint32 tintUnder = 0; // drawn over the skin before the text
    juce::uint32 veilOver = 0;  // drawn over text and skin after it
    juce::uint32 lightPartner = 0; // a light colour drawn at the same spot
};

std::function<juce::Image (bool)> role (lm::SkinRole r)
{
    return [r] (bool large) { return lm::SkinImages::get (r, large); };
}

std::function<juce::Image (bool)> windowBackground()
{
    return [] (bool large) { return large ? lm::SkinImages::getEditorBackground (1352, 676)
                                          : lm::SkinImages::getEditorBackground (1086, 543); };
}

// The text colours of the design (the look-and-feel's and the widgets').
constexpr juce::uint32 toggleText = 0xa3000000;
constexpr juce::uint32 lightBlue = 0xff85b4e1;
constexpr juce::uint32 dimmedText = 0x80e7efff;
constexpr juce::uint32 onText = 0xffeeeeee;
constexpr juce::uint32 caption = 0xcc89857e;
constexpr juce::uint32 padText = 0xff000000;
constexpr juce::uint32 padIcon = 0xff555555;
constexpr juce::uint32 white = 0xffffffff;
constexpr juce::uint32 favouriteStar = 0xfffafad2;

// The area below the header, where the panels' captions and tabs sit.
Area belowHeader()
{
    return [] (float w, float h) { return juce::Rectangle<float> (0.0f, h > 600.0f ? 52.0f : 42.0f, w, h - (h > 600.0f ? 52.0f : 42.0f)); };
}

std::vector<ContrastPair> contrastPairs()
{
    using R = lm::SkinRole;
    std::vector<ContrastPair> pairs = {
        // Parameter buttons: the settings switches and the channel buttons.
        { "\"OFF\" and channel numbers on a switched-off toggle", role (R::toggleOff), toggleText, textNeed, Behind::windowOrDialog, buttonText() },
        { "\"ON\" and channel numbers on a switched-on toggle", role (R::toggleOn), toggleText, textNeed, Behind::windowOrDialog, buttonText() },

        // Labels: the value boxes' values, enabled and disabled.
        { "a value box's value", role (R::label), lightBlue, textNeed, Behind::windowOrDialog, labelText() },
        { "a disabled value box's value", role (R::label), 0x8085b4e1, graphicNeed, Behind::dialog, labelText() },

        // Combo boxes: text and arrows.
        { "a combo box's text", role (R::comboBox), lightBlue, textNeed, Behind::window,
          [] (float w, float h) { return textLine ({ 1.0f, 1.0f, w - 30.0f, h - 2.0f }, juce::jmin (16.0f, 0.85f * h)); } },
        { "a combo box's arrows", role (R::comboBox), lightBlue, graphicNeed, Behind::window,
          [] (float w, float h) { return juce::Rectangle<float> (w - 30.0f, 2.0f, 28.0f, h - 4.0f); } },

        // Image buttons' captions (off colour, on colour when toggled).
        { "a mesh button's caption", role (R::meshButton), dimmedText, textNeed, Behind::windowOrDialog, buttonText() },
        { "a small frame button's caption", role (R::smallFrame), dimmedText, textNeed, Behind::window, buttonText() },
        { "a toggled small mesh button's caption", role (R::smallMesh), onText, textNeed, Behind::window, buttonText() },
        { "a value box's step button text", role (R::wideStepButton), dimmedText, textNeed, Behind::windowOrDialog, buttonText() },
        { "a skip box's step button text", role (R::stepButton), dimmedText, textNeed, Behind::windowOrDialog, buttonText() },
        { "a disabled value box's step button text", role (R::wideStepButton), 0x40e7efff, graphicNeed, Behind::dialog, buttonText() },

        // The prompt's text field.
        { "the prompt's typed text", role (R::textBox), lightBlue, textNeed, Behind::dialog, inner (2.0f) },

        // The track list: names, switched-off names, the empty list's text.
        { "a track's name", role (R::trackList), lightBlue, textNeed, Behind::window, inner (2.0f) },
        { "a switched-off track's name", role (R::trackList), 0x9985b4e1, graphicNeed, Behind::window, inner (2.0f) },

        // The dialogs' background: title, row labels and headings, icons.
        { "a dialog's title, headings and row labels", role (R::dialogBackground), caption, textNeed, Behind::nothing, inner (1.0f) },
        { "an info button's icon at rest and a disabled row's label", role (R::dialogBackground), 0x6689857e, graphicNeed, Behind::nothing, inner (1.0f) },
        { "a dialog's close icon", role (R::dialogBackground), 0xff8e9198, graphicNeed, Behind::nothing, inner (1.0f) },

        // The window's background under the property panel's title, tabs and captions.
        { "the panels' captions and section labels", windowBackground(), caption, textNeed, Behind::nothing, belowHeader() },
        { "the front tab's text", windowBackground(), lightBlue, textNeed, Behind::nothing, belowHeader() },
        { "the other tabs' text", windowBackground(), dimmedText, textNeed, Behind::nothing, belowHeader() },

        // The piano roll and the playhead's hint over it.
        { "the hint to start the host's transport", role (R::rollBackground), lightBlue, graphicNeed, Behind::window, roll_area::centredHint() },
        { "the recording hint over its red tint", role (R::rollBackground), 0x4cffffff, graphicNeed, Behind::window, roll_area::centredHint(), 0x1aff0000 },
        { "the key and time signatures", role (R::rollBackground), white, textNeed, Behind::window, roll_area::signatures() },
        { "the bar labels under the strip", role (R::rollBackground), 0x80ffffff, textNeed, Behind::window, roll_area::markerLabels(), 0, 0x2085b4e1 },
        { "the roll's notes", role (R::rollBackground), lightBlue, graphicNeed, Behind::window, inner (2.0f) },
    };

    // The pads: every pad image carries the label, the trigger note (white
    // when its slot is disabled), its arrows and the icons.
    for (const auto& [padName, padRole] : { std::pair { "grey", R::pad }, std::pair { "playing", R::playingPad }, std::pair { "capture", R::capturePad } })
    {
        const auto r = padRole;
        const std::string name = padName;
        const auto padPair = [&] (const char* what, juce::uint32 colour, double need, Area area, juce::uint32 lightPartner = 0)
        {
            pairs.push_back ({ std::string (what) + " on the " + name + " pad", role (r), colour, need, Behind::nothing,
                               std::move (area), 0, 0, lightPartner });
        };

        padPair ("the label", padText, textNeed, pad_area::label());
        padPair ("the trigger note", padText, textNeed, pad_area::mapText());
        padPair ("a disabled trigger note", white, graphicNeed, pad_area::mapText());
        padPair ("the trigger note's arrows", padText, graphicNeed, pad_area::mapArrows());
        padPair ("the drag icon", padIcon, graphicNeed, pad_area::dragIcon());
        padPair ("the edit icon", padIcon, graphicNeed, pad_area::editIcon(), r != R::pad ? white : 0);
        padPair ("the gold star", favouriteStar, graphicNeed, pad_area::starIcon());
        padPair ("the hollow star", padIcon, graphicNeed, pad_area::starIcon(), favouriteStar);

        // The rename editor, which "Rename" opens over any pad with the old
        // name selected: the typed name, the selected name on the selection,
        // the selection itself and the caret.
        using Grid = lm::GridKeyboardComponent;
        padPair ("the rename editor's typed name", Grid::renameTextColour, textNeed, pad_area::renameLine());
        pairs.push_back ({ "the rename editor's selected name on its selection on the " + name + " pad", role (r),
                           Grid::renameSelectedTextColour, textNeed, Behind::nothing, pad_area::renameLine(),
                           Grid::renameSelectionColour });
        padPair ("the rename editor's selection", Grid::renameSelectionColour, graphicNeed, pad_area::renameLine());
        padPair ("the rename editor's caret", Grid::renameCaretColour, graphicNeed, pad_area::renameLine());

        // Only the edited pad, which is lit or the capture target, has the
        // white edit icon and the check mark.
        if (r != R::pad)
        {
            padPair ("the edited pad's edit icon", white, graphicNeed, pad_area::editIcon());
            padPair ("the edited pad's check mark", padIcon, graphicNeed, pad_area::starIcon(), favouriteStar);
        }
    }

    return pairs;
}

// The worst ratio of a pair over its area, its grounds and both GUI sizes.
double worstRatio (const ContrastPair& pair, bool large, juce::String& where)
{
    const auto image = pair.skin (large);
    const auto area = pair.area ((float) image.getWidth(), (float) image.getHeight())
                          .getSmallestIntegerContainer()
                          .getIntersection (image.getBounds());
    double worst = 1.0e9;

    for (const auto& backdrop : backdrops (pair.behind, large))
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                auto ground = over (image.getPixelAt (x, y), backdrop);

                if (pair.tintUnder != 0)
                    ground = over (juce::Colour (pair.tintUnder), ground);

                auto ink = over (juce::Colour (pair.colour), ground);

                if (pair.veilOver != 0)
                {
                    ground = over (juce::Colour (pair.veilOver), ground);
                    ink = over (juce::Colour (pair.veilOver), ink);
                }

                const auto ratio = contrast (ink, ground);

                if (ratio < worst)
                {
                    worst = ratio;
                    where = juce::String (large ? "large" : "small") + " at (" + juce::String (x) + ", " + juce::String (y) + ")";
                }
            }
        }
    }

    return worst;
}

//==============================================================================
TEST (SkinContrast, everyTextAndIconReadsOnTheSkinUnderIt)
{
    for (const auto& pair : contrastPairs())
    {
        const auto required = pair.lightPartner != 0
                                  ? requiredBesideLight (juce::Colour (pair.colour), juce::Colour (pair.lightPartner), pair.need)
                                  : requiredRatio (juce::Colour (pair.colour), pair.need);

        for (bool large : { true, false })
        {
            juce::String where;
            const auto ratio = worstRatio (pair, large, where);
            EXPECT_GE (ratio, required) << pair.what << " (colour " << juce::String::toHexString ((juce::int64) pair.colour)
                                        << "): " << ratio << ":1 " << where << ", needs " << required << ":1";
        }
    }
}

TEST (SkinContrast, theRatioFollowsTheWcagDefinition)
{
    const Rgb black { { 0.0, 0.0, 0.0 } }, whiteRgb { { 1.0, 1.0, 1.0 } };
    EXPECT_NEAR (contrast (black, whiteRgb), 21.0, 1.0e-9);
    EXPECT_NEAR (contrast (whiteRgb, whiteRgb), 1.0, 1.0e-9);

    // 0x777777 on white is the well-known 4.48:1.
    const auto grey = toRgb (juce::Colour (0xff777777));
    EXPECT_NEAR (contrast (grey, whiteRgb), 4.48, 0.01);

    // Translucent text is composited first: black at half alpha on white is a mid grey.
    const auto halfBlack = over (juce::Colour (0x80000000), whiteRgb);
    EXPECT_NEAR (halfBlack.c[0], 127.0 / 255.0, 0.002);

    // A translucent white never reaches 3:1, whatever the ground.
    EXPECT_LT (bestOverGrey (juce::Colour (0x4cffffff)), 3.0);
    EXPECT_NEAR (requiredRatio (juce::Colour (0x4cffffff), graphicNeed), 0.9 * bestOverGrey (juce::Colour (0x4cffffff)), 1.0e-9);
    EXPECT_EQ (requiredRatio (juce::Colour (0xff000000), textNeed), textNeed);

    // The grey hollow star beside the gold one: the gold gets its 3:1, the
    // grey what the lightest ground that allows leaves it (about 2.5:1).
    const auto besideGold = requiredBesideLight (juce::Colour (0xff555555), juce::Colour (0xfffafad2), graphicNeed);
    EXPECT_GT (besideGold, 2.0);
    EXPECT_LT (besideGold, 2.5);
}

} // namespace

} // namespace skin_contrast_tests

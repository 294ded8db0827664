// morvix-skin-generator: draws the product's skin images and icon outlines.
//
//   morvix-skin-generator <source folder> [preview folder]
//
// Writes every skin image, in its large and its small size, as a PNG into
// <source folder>/resources/images/, and the icon outlines as JUCE path data
// into <source folder>/lm_midi/widgets/look/IconShapes.cpp. With a preview folder it
// also renders each icon there as a PNG to look at. The output is committed;
// the build only embeds it. Run it by hand after changing a design here.
//
// The sizes are binding: a widget draws its skin only when its own size equals
// the image's exactly, so the layouts are made of these numbers. To add a
// skin, add a row to skinRoles() (name, large and small size, drawing) and the
// role to lm::SkinImages; to add an icon, add it to iconShapes() and declare
// its getter in lm_midi/widgets/look/IconShapes.h.
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <tuple>
#include <vector>

namespace skin_generator
{

using Painter = std::function<void (juce::Graphics&, int width, int height, float scale)>;

struct SkinRole
{
    const char* name;
    int largeWidth, largeHeight, smallWidth, smallHeight;
    Painter paint;
};

//==============================================================================
// Drawing helpers. Every skin is a translucent overlay unless said otherwise:
// it darkens or tints whatever lies behind it.

void fillDots (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour, int spacing)
{
    g.setColour (colour);

    for (int y = area.getY(); y < area.getBottom(); y += spacing)
        for (int x = area.getX() + ((y / spacing) % 2); x < area.getRight(); x += spacing)
            g.fillRect (x, y, 1, 1);
}

void outline (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour)
{
    g.setColour (colour);
    g.drawRect (area, 1);
}

// A translucent box with a fine dot texture and a darker one-pixel border.
Painter dottedBox (juce::Colour fill, juce::Colour dots, juce::Colour border)
{
    return [=] (juce::Graphics& g, int w, int h, float)
    {
        const juce::Rectangle<int> all (0, 0, w, h);
        g.setColour (fill);
        g.fillRect (all.reduced (1));
        fillDots (g, all.reduced (1), dots, 2);
        // A faint light edge along the top, so the box reads as a recess.
        g.setColour (juce::Colour (0x0cffffff));
        g.fillRect (1, 1, w - 2, 1);
        outline (g, all, border);
    };
}

void paintButtonFrame (juce::Graphics& g, int w, int h, float scale)
{
    const auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h);
    const auto corner = 3.0f * scale;

    g.setColour (juce::Colour (0x08ffffff));
    g.fillRoundedRectangle (area.reduced (1.0f), corner);

    g.setColour (juce::Colour (0xa0000000));
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
    g.setColour (juce::Colour (0x48000000));
    g.drawRoundedRectangle (area.reduced (1.5f), corner - 1.0f, 1.0f);
    g.setColour (juce::Colour (0x10ffffff));
    g.fillRect (area.reduced (3.0f, 0.0f).withY (2.0f).withHeight (1.0f));
}

void paintTextBox (juce::Graphics& g, int w, int h, float)
{
    const juce::Rectangle<int> all (0, 0, w, h);

    g.setColour (juce::Colour (0x441c2022));
    g.fillRect (all);

    // Darker towards the edges.
    juce::ColourGradient edges (juce::Colour (0x33000000), 0.0f, 0.0f,
                                juce::Colour (0x33000000), 0.0f, (float) h, false);
    edges.addColour (0.5, juce::Colour (0x00000000));
    g.setGradientFill (edges);
    g.fillRect (all);

    // A faint diagonal sheen across the left part.
    juce::ColourGradient sheen (juce::Colour (0x12ffffff), 0.0f, 0.0f,
                                juce::Colour (0x00ffffff), (float) h * 4.0f, (float) h, false);
    g.setGradientFill (sheen);
    g.fillRect (all);

    outline (g, all, juce::Colour (0x99000000));
    outline (g, all.reduced (1), juce::Colour (0x26000000));
}

void paintSmallFrame (juce::Graphics& g, int w, int h, float)
{
    const juce::Rectangle<int> all (0, 0, w, h);
    g.setColour (juce::Colour (0x0affffff));
    g.fillRect (all.reduced (1));
    outline (g, all, juce::Colour (0x40b9d2ec));
    outline (g, all.reduced (1), juce::Colour (0x40000000));
}

// The dialogs' captions are a translucent warm grey that reads only on a
// ground near black, so the light above the middle stays faint.
void paintDialogBackground (juce::Graphics& g, int w, int h, float)
{
    g.fillAll (juce::Colour (0xff0d0f10));

    // Softly lit from above the middle.
    juce::ColourGradient light (juce::Colour (0xff151819), (float) w * 0.5f, (float) h * 0.1f,
                                juce::Colour (0x000f1112), (float) w * 0.5f, (float) h * 0.9f, true);
    g.setGradientFill (light);
    g.fillAll();

    juce::ColourGradient floor (juce::Colour (0x00000000), 0.0f, (float) h * 0.55f,
                                juce::Colour (0x66000000), 0.0f, (float) h, false);
    g.setGradientFill (floor);
    g.fillAll();
}

// The parameter buttons print their text in black at alpha 0xa3 on both
// states, so both boxes are light and opaque where the text sits: switched on
// a lit gold, switched off an unlit silver.
void paintToggle (juce::Graphics& g, int w, int h, float scale, bool on)
{
    const auto box = juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h).reduced (3.0f * scale);
    const auto corner = 2.5f * scale;

    g.setColour (juce::Colour (0x66000000));
    g.drawRoundedRectangle (box.expanded (0.5f), corner, 1.0f);

    if (on)
    {
        juce::ColourGradient gold (juce::Colour (0xfff4d683), 0.0f, box.getY(),
                                   juce::Colour (0xffdcab4c), 0.0f, box.getBottom(), false);
        g.setGradientFill (gold);
        g.fillRoundedRectangle (box, corner);
        g.setColour (juce::Colour (0xfffbe7b0));
        g.drawRoundedRectangle (box.reduced (0.5f), corner, 1.0f);
    }
    else
    {
        juce::ColourGradient silver (juce::Colour (0xffbcc4cc), 0.0f, box.getY(),
                                     juce::Colour (0xffa9b3bd), 0.0f, box.getBottom(), false);
        g.setGradientFill (silver);
        g.fillRoundedRectangle (box, corner);
        g.setColour (juce::Colour (0xffd0d6dc));
        g.drawRoundedRectangle (box.reduced (0.5f), corner, 1.0f);
    }
}

void paintTrackList (juce::Graphics& g, int w, int h, float)
{
    const juce::Rectangle<int> all (0, 0, w, h);
    g.setColour (juce::Colour (0x4a000000));
    g.fillRect (all);
    g.setColour (juce::Colour (0x0a85b4e1));
    g.fillRect (all.reduced (1));
    outline (g, all, juce::Colour (0x99000000));
    outline (g, all.reduced (1), juce::Colour (0x1a85b4e1));
}

// A pad of the grid, inset so that neighbouring cells show a gap between them.
// The grid prints the label and the icons in black and dark grey on the light
// body; the trigger note (white when its slot is disabled) and the favourite
// star (light gold, or hollow in dark grey) sit on a mid-tone foot, where
// black and white both read, and the gold star and the grey one as well as one
// ground lets them both (its luminance about 0.26: the gold gets 3:1, the grey
// 2.2:1). A lit pad also sets its edit icon, white on the edited pad and grey
// on the others, into a socket of a like tone. The boxes are the grid's own
// (15-pixel icon boxes 4 pixels in from the cell's corners; the note's box a
// quarter of the height, 5 pixels up from the bottom).
struct PadLook
{
    juce::Colour top, bottom, foot;
    juce::Colour editSocket; // transparent: none
};

Painter pad (PadLook look)
{
    return [=] (juce::Graphics& g, int w, int h, float scale)
    {
        const auto body = juce::Rectangle<float> (2.0f, 1.0f, (float) w - 3.0f, (float) h - 5.0f);
        const auto corner = 3.0f * scale;
        const auto footTop = std::floor ((float) h * 0.75f - 5.0f) - 1.0f;

        g.setColour (juce::Colour (0x50000000));
        g.fillRoundedRectangle (body.translated (0.0f, 1.5f), corner);

        juce::ColourGradient fill (look.top, 0.0f, body.getY(), look.bottom, 0.0f, footTop, false);
        g.setGradientFill (fill);
        g.fillRoundedRectangle (body, corner);

        {
            juce::Graphics::ScopedSaveState state (g);
            juce::Path outlinePath;
            outlinePath.addRoundedRectangle (body, corner);
            g.reduceClipRegion (outlinePath);
            g.setColour (look.foot);
            g.fillRect (body.withTop (footTop));

            if (look.editSocket.isOpaque())
            {
                const auto iconLeft = (float) juce::roundToInt (4.0f + (float) w - 8.0f - 15.0f);
                g.setColour (look.editSocket);
                g.fillRoundedRectangle (juce::Rectangle<float> (iconLeft - 1.0f, 3.0f, 17.0f, 17.0f), 3.0f);
            }
        }

        g.setColour (juce::Colour (0x40ffffff));
        g.drawHorizontalLine ((int) body.getY() + 1, body.getX() + corner, body.getRight() - corner);
        g.setColour (juce::Colour (0x50000000));
        g.drawRoundedRectangle (body.reduced (0.5f), corner, 1.0f);
    };
}

// The roll prints its bar labels in white at half alpha along the top, under
// a light blue strip; they read only on a ground near black, so the top strip
// is kept dark and free of lane and beat lines.
void paintRollBackground (juce::Graphics& g, int w, int h, float)
{
    const juce::Rectangle<int> all (0, 0, w, h);
    const auto labelStrip = 15.0f;
    g.setColour (juce::Colour (0xcc0a0c0d));
    g.fillRect (all);
    g.setColour (juce::Colour (0x99000000));
    g.fillRect (all.withHeight ((int) labelStrip));

    // Twelve key lanes, the black keys' a little darker.
    const bool blackKey[12] = { false, true, false, true, false, false, true, false, true, false, true, false };

    for (int lane = 0; lane < 12; ++lane)
    {
        const auto y0 = (float) h * (float) (11 - lane) / 12.0f;
        const auto y1 = (float) h * (float) (12 - lane) / 12.0f;

        if (blackKey[lane])
        {
            g.setColour (juce::Colour (0x30000000));
            g.fillRect (juce::Rectangle<float> (1.0f, y0, (float) w - 2.0f, y1 - y0));
        }

        g.setColour (juce::Colour (0x0dffffff));

        if (y0 >= labelStrip)
            g.drawHorizontalLine ((int) y0, 1.0f, (float) w - 1.0f);
    }

    for (int beat = 1; beat < 16; ++beat)
    {
        g.setColour (juce::Colour (beat % 4 == 0 ? 0x1485b4e1 : 0x08ffffff));
        g.drawVerticalLine (juce::roundToInt ((float) w * (float) beat / 16.0f), labelStrip, (float) h - 1.0f);
    }

    outline (g, all, juce::Colour (0xaa000000));
    outline (g, all.reduced (1), juce::Colour (0x1285b4e1));
}

std::vector<SkinRole> skinRoles()
{
    return {
        { "ButtonFrame", 64, 32, 51, 26, paintButtonFrame },
        { "TextBox", 512, 30, 410, 24, paintTextBox },
        { "ComboBox", 208, 33, 166, 26, dottedBox (juce::Colour (0x50202528), juce::Colour (0x38000000), juce::Colour (0xa0000000)) },
        { "Label", 128, 31, 102, 25, dottedBox (juce::Colour (0x50202528), juce::Colour (0x38000000), juce::Colour (0xa0000000)) },
        { "MeshButton", 104, 34, 83, 27, dottedBox (juce::Colour (0x29000000), juce::Colour (0x40000000), juce::Colour (0x8f000000)) },
        { "SmallMesh", 88, 25, 70, 20, dottedBox (juce::Colour (0x33000000), juce::Colour (0x44000000), juce::Colour (0x8f000000)) },
        { "SmallFrame", 88, 25, 70, 20, paintSmallFrame },
        { "DialogBackground", 823, 620, 658, 496, paintDialogBackground },
        { "ToggleOff", 44, 30, 35, 24, [] (juce::Graphics& g, int w, int h, float s) { paintToggle (g, w, h, s, false); } },
        { "ToggleOn", 44, 30, 35, 24, [] (juce::Graphics& g, int w, int h, float s) { paintToggle (g, w, h, s, true); } },
        { "WideStepButton", 64, 24, 51, 19, dottedBox (juce::Colour (0x29000000), juce::Colour (0x40000000), juce::Colour (0x8f000000)) },
        { "StepButton", 32, 24, 26, 19, dottedBox (juce::Colour (0x29000000), juce::Colour (0x40000000), juce::Colour (0x8f000000)) },
        { "TrackList", 414, 122, 331, 98, paintTrackList },
        { "Pad", 104, 64, 83, 51, pad ({ juce::Colour (0xffe0e2e4), juce::Colour (0xffc4c8cb), juce::Colour (0xff8a8c8f), {} }) },
        { "PlayingPad", 104, 64, 83, 51, pad ({ juce::Colour (0xffbcdaf5), juce::Colour (0xff94bde6), juce::Colour (0xff6c90b4), juce::Colour (0xff7095bb) }) },
        { "CapturePad", 104, 64, 83, 51, pad ({ juce::Colour (0xfff7b3a8), juce::Colour (0xffef9080), juce::Colour (0xffcc7468), juce::Colour (0xffd07a6e) }) },
        { "RollBackground", 826, 140, 661, 112, paintRollBackground },
    };
}

//==============================================================================
// The window's background, one per window size. The header band and, while the
// browser is shown, the browser column (the left third) are set off slightly.
juce::Image editorBackground (int w, int h, bool browserShown)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    const bool large = h == 676;
    const int header = large ? 50 : 40;
    const int column = browserShown ? w / 3 : 0;

    juce::ColourGradient base (juce::Colour (0xff141719), 0.0f, 0.0f,
                               juce::Colour (0xff090a0b), 0.0f, (float) h, false);
    g.setGradientFill (base);
    g.fillAll();

    const auto glowX = (float) column + (float) (w - column) * 0.5f;
    juce::ColourGradient glow (juce::Colour (0x20406888), glowX, (float) h * 0.38f,
                               juce::Colour (0x00406888), glowX + (float) (w - column) * 0.62f, (float) h * 0.38f, true);
    g.setGradientFill (glow);
    g.fillAll();

    juce::ColourGradient band (juce::Colour (0xff121517), 0.0f, 0.0f,
                               juce::Colour (0xff0b0c0d), 0.0f, (float) header, false);
    g.setGradientFill (band);
    g.fillRect (0, 0, w, header);
    g.setColour (juce::Colour (0x2685b4e1));
    g.fillRect (0, header - 1, w, 1);
    g.setColour (juce::Colour (0x66000000));
    g.fillRect (0, header, w, 1);

    if (browserShown)
    {
        g.setColour (juce::Colour (0x59000000));
        g.fillRect (0, header + 1, column, h - header - 1);
        g.setColour (juce::Colour (0x1085b4e1));
        g.fillRect (column - 1, header + 1, 1, h - header - 1);
    }

    // A faint vignette towards the corners.
    juce::ColourGradient vignette (juce::Colour (0x00000000), (float) w * 0.5f, (float) h * 0.5f,
                                   juce::Colour (0x55000000), 0.0f, 0.0f, true);
    g.setGradientFill (vignette);
    g.fillAll();

    return image;
}

//==============================================================================
// Icon outlines. Each is drawn in its own design square; users scale them to
// their boxes keeping proportions, so only the proportions matter.

juce::Path polygon (std::initializer_list<juce::Point<float>> points)
{
    juce::Path p;
    bool first = true;

    for (auto point : points)
    {
        if (first)
            p.startNewSubPath (point);
        else
            p.lineTo (point);

        first = false;
    }

    p.closeSubPath();
    return p;
}

// An annulus sector or full ring, as one closed outline (no holes needed).
juce::Path arcBand (float cx, float cy, float outer, float inner, float from, float to)
{
    juce::Path p;
    p.addCentredArc (cx, cy, outer, outer, 0.0f, from, to, true);
    p.addCentredArc (cx, cy, inner, inner, 0.0f, to, from, false);
    p.closeSubPath();
    return p;
}

// The product logo, stroked by the editor: a rounded square holding a zigzag
// "M" over three slice marks. Design square 100.
juce::Path morvixShape()
{
    juce::Path p;
    p.addRoundedRectangle (8.0f, 8.0f, 84.0f, 84.0f, 18.0f);
    p.startNewSubPath (24.0f, 66.0f);
    p.lineTo (24.0f, 30.0f);
    p.lineTo (50.0f, 54.0f);
    p.lineTo (76.0f, 30.0f);
    p.lineTo (76.0f, 66.0f);

    for (auto x : { 36.0f, 50.0f, 64.0f })
    {
        p.startNewSubPath (x, 72.0f);
        p.lineTo (x, 80.0f);
    }

    return p;
}

// The maker's logo, filled: a ring round a lark flying over two hills of moor.
// Design square 100; the parts never overlap, so even-odd filling is safe.
juce::Path larkmoorShape()
{
    juce::Path p;
    p.setUsingNonZeroWinding (false);
    p.addEllipse (2.0f, 2.0f, 96.0f, 96.0f);
    p.addEllipse (9.0f, 9.0f, 82.0f, 82.0f);

    // Hills: a wavy top edge, closed along the inner circle's lower arc.
    const float cx = 50.0f, cy = 50.0f, r = 38.0f;
    const auto onCircle = [&] (float angle) { return juce::Point<float> (cx + r * std::sin (angle), cy - r * std::cos (angle)); };
    const float rightAngle = juce::MathConstants<float>::pi * 0.62f;
    const float leftAngle = juce::MathConstants<float>::pi * 1.38f;
    const auto left = onCircle (leftAngle);
    const auto right = onCircle (rightAngle);

    juce::Path hills;
    hills.startNewSubPath (left);
    hills.quadraticTo (30.0f, 54.0f, 46.0f, 62.0f);
    hills.quadraticTo (64.0f, 50.0f, right.x, right.y);

    for (int i = 1; i <= 16; ++i)
    {
        const auto angle = rightAngle + (leftAngle - rightAngle) * (float) i / 16.0f;
        hills.lineTo (onCircle (angle));
    }

    hills.closeSubPath();
    p.addPath (hills);

    // The lark: two swept wings meeting at a small body.
    p.addPath (polygon ({ { 24.0f, 40.0f }, { 36.0f, 30.0f }, { 47.0f, 36.0f }, { 50.0f, 41.0f },
                          { 56.0f, 32.0f }, { 70.0f, 25.0f }, { 78.0f, 27.0f }, { 64.0f, 31.0f },
                          { 55.0f, 44.0f }, { 49.0f, 47.0f }, { 44.0f, 39.0f }, { 35.0f, 35.0f } }));
    return p;
}

// A gear with eight teeth and a round hole. Design square 24.
juce::Path settingsShape()
{
    juce::Path p;
    p.setUsingNonZeroWinding (false);
    const float cx = 12.0f, cy = 12.0f;
    const int teeth = 8;
    const float outer = 11.0f, root = 8.2f;
    const float step = juce::MathConstants<float>::twoPi / (float) teeth;

    for (int i = 0; i < teeth; ++i)
    {
        const float a = (float) i * step;
        const float points[4][2] = { { a - step * 0.30f, root }, { a - step * 0.16f, outer },
                                     { a + step * 0.16f, outer }, { a + step * 0.30f, root } };

        for (int k = 0; k < 4; ++k)
        {
            const juce::Point<float> point (cx + points[k][1] * std::sin (points[k][0]),
                                            cy - points[k][1] * std::cos (points[k][0]));

            if (i == 0 && k == 0)
                p.startNewSubPath (point);
            else
                p.lineTo (point);
        }
    }

    p.closeSubPath();
    p.addEllipse (cx - 3.6f, cy - 3.6f, 7.2f, 7.2f);
    return p;
}

// A speech bubble with three dots cut out. Design square 24.
juce::Path feedbackShape()
{
    juce::Path p;
    p.setUsingNonZeroWinding (false);
    p.startNewSubPath (5.0f, 3.0f);
    p.lineTo (19.0f, 3.0f);
    p.quadraticTo (22.0f, 3.0f, 22.0f, 6.0f);
    p.lineTo (22.0f, 14.0f);
    p.quadraticTo (22.0f, 17.0f, 19.0f, 17.0f);
    p.lineTo (11.0f, 17.0f);
    p.lineTo (6.0f, 22.0f);
    p.lineTo (6.0f, 17.0f);
    p.lineTo (5.0f, 17.0f);
    p.quadraticTo (2.0f, 17.0f, 2.0f, 14.0f);
    p.lineTo (2.0f, 6.0f);
    p.quadraticTo (2.0f, 3.0f, 5.0f, 3.0f);
    p.closeSubPath();

    for (auto x : { 7.5f, 12.0f, 16.5f })
        p.addEllipse (x - 1.4f, 8.6f, 2.8f, 2.8f);

    return p;
}

// A disc with an "i" cut out. Design square 24.
juce::Path infoShape()
{
    juce::Path p;
    p.setUsingNonZeroWinding (false);
    p.addEllipse (2.0f, 2.0f, 20.0f, 20.0f);
    p.addEllipse (10.4f, 5.2f, 3.2f, 3.2f);
    p.addRoundedRectangle (10.6f, 10.0f, 2.8f, 8.6f, 1.0f);
    return p;
}

// Three diagonal grip bars in the bottom-right corner. Design square 24.
juce::Path resizeShape()
{
    juce::Path p;
    const float t = 2.2f;

    for (auto reach : { 20.0f, 13.0f, 6.0f })
    {
        const float start = 24.0f - reach;
        p.addPath (polygon ({ { 24.0f, start }, { 24.0f, start + t }, { start + t, 24.0f }, { start, 24.0f } }));
    }

    return p;
}

// A shopping bag with a handle. Design square 24.
juce::Path storeShape()
{
    juce::Path p;
    p.setUsingNonZeroWinding (false);
    p.addPath (polygon ({ { 4.0f, 8.0f }, { 20.0f, 8.0f }, { 21.0f, 22.0f }, { 3.0f, 22.0f } }));
    p.addPath (arcBand (12.0f, 8.0f, 5.2f, 3.6f, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi));
    p.addEllipse (7.0f, 10.5f, 2.0f, 2.0f);
    p.addEllipse (15.0f, 10.5f, 2.0f, 2.0f);
    return p;
}

// A cross of two bars. Design square 24.
juce::Path closeShape()
{
    juce::Path p;
    const float t = 1.6f;
    p.addPath (polygon ({ { 4.0f, 4.0f + t }, { 4.0f + t, 4.0f }, { 12.0f, 12.0f - t }, { 20.0f - t, 4.0f },
                          { 20.0f, 4.0f + t }, { 12.0f + t, 12.0f }, { 20.0f, 20.0f - t }, { 20.0f - t, 20.0f },
                          { 12.0f, 12.0f + t }, { 4.0f + t, 20.0f }, { 4.0f, 20.0f - t }, { 12.0f - t, 12.0f } }));
    return p;
}

// A play button: a rounded box with a triangle cut out. Design square 24.
juce::Path videoShape()
{
    juce::Path p;
    p.setUsingNonZeroWinding (false);
    p.addRoundedRectangle (1.0f, 4.0f, 22.0f, 16.0f, 4.0f);
    p.addTriangle (9.5f, 8.0f, 9.5f, 16.0f, 16.5f, 12.0f);
    return p;
}

// A globe: a ring with a meridian and two parallels. Design square 24.
juce::Path webShape()
{
    juce::Path p;
    p.addPath (arcBand (12.0f, 12.0f, 10.5f, 9.0f, 0.0f, juce::MathConstants<float>::twoPi));
    p.addRectangle (11.25f, 2.0f, 1.5f, 20.0f);
    p.addRectangle (2.0f, 11.25f, 20.0f, 1.5f);
    p.addRectangle (4.0f, 6.5f, 16.0f, 1.3f);
    p.addRectangle (4.0f, 16.2f, 16.0f, 1.3f);
    juce::Path meridian;
    meridian.addEllipse (7.5f, 2.0f, 9.0f, 20.0f);
    juce::Path inner;
    juce::PathStrokeType (1.4f).createStrokedPath (inner, meridian);
    p.addPath (inner);
    return p;
}

// A beetle: an oval body, a head and three legs a side. Design square 24.
juce::Path bugShape()
{
    juce::Path p;
    p.addEllipse (7.0f, 7.0f, 10.0f, 15.0f);
    p.addEllipse (9.0f, 2.5f, 6.0f, 5.5f);

    for (auto y : { 10.0f, 14.0f, 18.0f })
    {
        p.addPath (polygon ({ { 7.2f, y }, { 2.0f, y - 2.5f }, { 2.0f, y - 1.0f }, { 7.2f, y + 1.4f } }));
        p.addPath (polygon ({ { 16.8f, y }, { 22.0f, y - 2.5f }, { 22.0f, y - 1.0f }, { 16.8f, y + 1.4f } }));
    }

    return p;
}

// A speech bubble with a question mark cut out. Design square 24.
juce::Path questionShape()
{
    juce::Path p;
    p.setUsingNonZeroWinding (false);
    // The bubble and its tail as one outline, so the tail leaves no hole.
    p.addCentredArc (12.0f, 11.0f, 10.0f, 9.0f, 0.0f, 4.15f, 3.55f + juce::MathConstants<float>::twoPi, true);
    p.lineTo (3.0f, 23.0f);
    p.closeSubPath();

    juce::Path hook;
    hook.startNewSubPath (9.0f, 8.5f);
    hook.cubicTo (9.0f, 5.0f, 15.0f, 5.0f, 15.0f, 8.5f);
    hook.cubicTo (15.0f, 11.0f, 12.0f, 11.0f, 12.0f, 13.5f);
    juce::Path stroked;
    juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (stroked, hook);
    p.addPath (stroked);
    p.addEllipse (10.8f, 15.2f, 2.4f, 2.4f);
    return p;
}

// A move cross: four arrows pointing outwards from the centre, within
// 21.9..78.1 of a design square of 100.
juce::Path dragIconShape()
{
    const float lo = 21.9f, hi = 78.1f, c = 50.0f;
    const float shaft = 3.5f, head = 9.0f, headLength = 11.0f;
    const float inLo = lo + headLength, inHi = hi - headLength;

    return polygon ({ { c, lo }, { c + head, inLo }, { c + shaft, inLo }, { c + shaft, c - shaft },
                      { inHi, c - shaft }, { inHi, c - head }, { hi, c }, { inHi, c + head }, { inHi, c + shaft },
                      { c + shaft, c + shaft }, { c + shaft, inHi }, { c + head, inHi }, { c, hi },
                      { c - head, inHi }, { c - shaft, inHi }, { c - shaft, c + shaft }, { inLo, c + shaft },
                      { inLo, c + head }, { lo, c }, { inLo, c - head }, { inLo, c - shaft },
                      { c - shaft, c - shaft }, { c - shaft, inLo }, { c - head, inLo } });
}

// A spanner lying diagonally, its open jaw up and right, as one outline
// centred on (12, 12) of a design square of 24.
juce::Path spannerOutline()
{
    // Built along the spanner's own axis (u towards the jaw, v across it),
    // then turned a quarter of a half turn anticlockwise.
    const float headCentre = 4.5f, headRadius = 3.2f, handleEnd = -8.0f;
    const float handleHalf = 1.4f, jawHalf = 1.2f;
    std::vector<juce::Point<float>> local;

    const auto onHead = [&] (float degrees)
    {
        const auto a = juce::degreesToRadians (degrees);
        return juce::Point<float> (headCentre + headRadius * std::cos (a), headRadius * std::sin (a));
    };

    const auto arc = [&] (float from, float to)
    {
        const int steps = 12;

        for (int i = 0; i <= steps; ++i)
            local.push_back (onHead (from + (to - from) * (float) i / (float) steps));
    };

    const auto degreesAt = [&] (float v, bool nearSide)
    {
        const auto du = std::sqrt (headRadius * headRadius - v * v) * (nearSide ? -1.0f : 1.0f);
        return juce::radiansToDegrees (std::atan2 (v, du));
    };

    local.push_back ({ handleEnd, -handleHalf });
    arc (degreesAt (-handleHalf, true), degreesAt (-jawHalf, false));
    local.push_back ({ headCentre, -jawHalf });
    local.push_back ({ headCentre, jawHalf });
    arc (degreesAt (jawHalf, false), degreesAt (handleHalf, true));
    local.push_back ({ handleEnd, handleHalf });

    const auto angle = -juce::MathConstants<float>::pi / 4.0f;
    juce::Path p;

    for (size_t i = 0; i < local.size(); ++i)
    {
        const auto& q = local[i];
        const juce::Point<float> point (12.0f + q.x * std::cos (angle) - q.y * std::sin (angle),
                                        12.0f + q.x * std::sin (angle) + q.y * std::cos (angle));

        if (i == 0)
            p.startNewSubPath (point);
        else
            p.lineTo (point);
    }

    p.closeSubPath();
    return p;
}

// The edit icon: a disc with a spanner cut out. Design square 24.
juce::Path editShape()
{
    juce::Path p;
    p.setUsingNonZeroWinding (false);
    p.addEllipse (2.0f, 2.0f, 20.0f, 20.0f);
    p.addPath (spannerOutline());
    return p;
}

// The chosen-note icon: a disc with a check mark cut out. Design square 24.
juce::Path checkShape()
{
    juce::Path p;
    p.setUsingNonZeroWinding (false);
    p.addEllipse (2.0f, 2.0f, 20.0f, 20.0f);
    p.addPath (polygon ({ { 6.3f, 12.6f }, { 8.2f, 10.7f }, { 10.6f, 13.1f }, { 15.8f, 7.9f },
                          { 17.7f, 9.8f }, { 10.6f, 16.9f } }));
    return p;
}

// A five-pointed star, point up, centred on (12, 12.6).
juce::Path star (float outer, float inner)
{
    juce::Path p;

    for (int k = 0; k < 10; ++k)
    {
        const auto a = juce::degreesToRadians (-90.0f + 36.0f * (float) k);
        const auto r = k % 2 == 0 ? outer : inner;
        const juce::Point<float> point (12.0f + r * std::cos (a), 12.6f + r * std::sin (a));

        if (k == 0)
            p.startNewSubPath (point);
        else
            p.lineTo (point);
    }

    p.closeSubPath();
    return p;
}

// The favourite star, filled. Design square 24, within 2..22.
juce::Path favShape()
{
    return star (9.8f, 4.0f);
}

// The same star as a hollow outline.
juce::Path favOutlineShape()
{
    juce::Path p;
    p.setUsingNonZeroWinding (false);
    p.addPath (star (9.8f, 4.0f));
    p.addPath (star (7.0f, 2.86f));
    return p;
}

// A folder: a tab on the left of its body, one outline. Design square 24.
juce::Path folderShape()
{
    return polygon ({ { 2.0f, 5.0f }, { 9.0f, 5.0f }, { 11.0f, 7.5f }, { 22.0f, 7.5f },
                      { 22.0f, 20.0f }, { 2.0f, 20.0f } });
}

// A MIDI file: a page with a folded corner, holding the socket of a MIDI
// cable (a round hole with five pins). Design square 24.
juce::Path midiFileShape()
{
    juce::Path p;
    p.setUsingNonZeroWinding (false);
    p.addPath (polygon ({ { 4.0f, 1.5f }, { 14.5f, 1.5f }, { 20.0f, 7.0f }, { 20.0f, 22.5f }, { 4.0f, 22.5f } }));
    p.addEllipse (6.5f, 9.0f, 11.0f, 11.0f);

    // The pins lie on the upper half of a circle round the socket's centre.
    for (int i = 0; i < 5; ++i)
    {
        const auto angle = juce::MathConstants<float>::pi * (float) i / 4.0f;
        const auto x = 12.0f - 3.4f * std::cos (angle);
        const auto y = 15.0f - 3.4f * std::sin (angle);
        p.addEllipse (x - 0.9f, y - 0.9f, 1.8f, 1.8f);
    }

    return p;
}

// The file browser's go-up button: a chevron from (4, 12) over the tip
// (12, 4) to (20, 12), 1.4 thick, on a shaft from x 11 to 13 down to y 20,
// one outline. Design square 24.
juce::Path goUpShape()
{
    // Half the thickness, measured upright across a 45 degree stroke.
    const float d = 0.7f * juce::MathConstants<float>::sqrt2;

    return polygon ({ { 4.0f, 12.0f - d }, { 12.0f, 4.0f - d }, { 20.0f, 12.0f - d }, { 20.0f, 12.0f + d },
                      { 13.0f, 5.0f + d }, { 13.0f, 20.0f }, { 11.0f, 20.0f }, { 11.0f, 5.0f + d },
                      { 4.0f, 12.0f + d } });
}

struct IconShape
{
    const char* getter;
    const char* comment;
    juce::Path path;
    bool stroked;
};

std::vector<IconShape> iconShapes()
{
    return {
        { "getMorvixShape", "The product logo (stroked).", morvixShape(), true },
        { "getLarkmoorShape", "The maker's logo (filled).", larkmoorShape(), false },
        { "getSettingsShape", "The settings icon: a gear.", settingsShape(), false },
        { "getFeedbackShape", "The contact icon: a speech bubble.", feedbackShape(), false },
        { "getInfoShape", "The about icon: a disc with an \"i\".", infoShape(), false },
        { "getResizeShape", "The window-size icon: grip bars in a corner.", resizeShape(), false },
        { "getStoreShape", "The shop icon: a shopping bag.", storeShape(), false },
        { "getCloseShape", "The close icon of the dialogs: a cross.", closeShape(), false },
        { "getVideoShape", "The tutorial videos link: a play button.", videoShape(), false },
        { "getWebShape", "The user manual link: a globe.", webShape(), false },
        { "getBugShape", "The bug report link: a beetle.", bugShape(), false },
        { "getQandAShape", "The inquiry link: a question in a speech bubble.", questionShape(), false },
        { "getDragIconShape", "The drag icon of pads and drag handles: a move cross (design square 100).", dragIconShape(), false },
        { "getEditShape", "The pad's edit icon: a disc with a spanner cut out.", editShape(), false },
        { "getCheckShape", "The edited pad's chosen-note icon: a disc with a check mark cut out.", checkShape(), false },
        { "getFavShape", "The favourite star of pads and folders, filled.", favShape(), false },
        { "getFavOutlineShape", "The favourite star of pads and folders, hollow.", favOutlineShape(), false },
        { "getFolderShape", "The file browser's folder rows: a folder.", folderShape(), false },
        { "getMidiFileShape", "The file browser's MIDI file rows: a page with a MIDI socket.", midiFileShape(), false },
        { "getGoUpShape", "The file browser's go-up button: an arrow pointing up.", goUpShape(), false },
    };
}

//==============================================================================
bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (! out.openedOk())
        return false;

    juce::PNGImageFormat png;
    return png.writeImageToStream (image, out);
}

juce::String byteList (const juce::MemoryBlock& bytes)
{
    juce::String text;
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());

    for (size_t i = 0; i < bytes.getSize(); ++i)
    {
        if (i % 16 == 0)
            text << "\n        ";

        text << (int) data[i] << (i + 1 < bytes.getSize() ? "," : "");
    }

    return text;
}

bool writeIconSource (const juce::File& file)
{
    juce::String text;
    text << "// Generated by tools/SkinGenerator.cpp (morvix-skin-generator); do not edit.\n"
         << "// Each icon outline is kept as JUCE path data (juce::Path::writePathToStream).\n"
         << "#include \"../../lm_midi.h\"\n\n"
         << "namespace lm\n{\n\n"
         << "namespace icon_shapes\n{\n"
         << "    juce::Path fromData (const unsigned char* data, size_t size)\n"
         << "    {\n"
         << "        juce::Path path;\n"
         << "        path.loadPathFromData (data, size);\n"
         << "        return path;\n"
         << "    }\n"
         << "} // namespace icon_shapes\n";

    for (const auto& icon : iconShapes())
    {
        juce::MemoryOutputStream out;
        icon.path.writePathToStream (out);

        text << "\n// " << icon.comment << "\n"
             << "juce::Path IconShapes::" << icon.getter << "()\n{\n"
             << "    static const unsigned char data[] = {" << byteList (out.getMemoryBlock()) << " };\n"
             << "    return icon_shapes::fromData (data, sizeof (data));\n"
             << "}\n";
    }

    text << "\n} // namespace lm\n";
    return file.replaceWithText (text, false, false, "\n");
}

juce::Image iconPreview (const IconShape& icon)
{
    juce::Image image (juce::Image::ARGB, 96, 96, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff15181a));
    const auto placement = icon.path.getTransformToScaleToFit (8.0f, 8.0f, 80.0f, 80.0f, true);
    g.setColour (juce::Colour (0xb2eeeeee));

    if (icon.stroked)
        g.strokePath (icon.path, juce::PathStrokeType (2.0f), placement);
    else
        g.fillPath (icon.path, placement);

    return image;
}

// Every skin except the large backgrounds, both sizes, on the window's dark
// colour, and every icon below them: one picture to judge the set by.
juce::Image contactSheet()
{
    juce::Image sheet (juce::Image::ARGB, 1100, 760, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff121416));
    int x = 10, y = 10, rowHeight = 0;
    const auto smallScale = 1086.0f / 1352.0f;

    for (const auto& role : skinRoles())
    {
        if (role.largeWidth > 600)
            continue;

        for (bool large : { true, false })
        {
            const int w = large ? role.largeWidth : role.smallWidth;
            const int h = large ? role.largeHeight : role.smallHeight;

            if (x + w > sheet.getWidth() - 10)
            {
                x = 10;
                y += rowHeight + 10;
                rowHeight = 0;
            }

            juce::Image image (juce::Image::ARGB, w, h, true);
            {
                juce::Graphics ig (image);
                role.paint (ig, w, h, large ? 1.0f : smallScale);
            }

            g.drawImageAt (image, x, y);
            x += w + 10;
            rowHeight = juce::jmax (rowHeight, h);
        }
    }

    x = 10;
    y += rowHeight + 20;

    for (const auto& icon : iconShapes())
    {
        if (x + 96 > sheet.getWidth())
        {
            x = 10;
            y += 106;
        }

        g.drawImageAt (iconPreview (icon), x, y);
        x += 106;
    }

    return sheet;
}

int run (const juce::File& sourceFolder, const juce::File& previewFolder)
{
    const auto images = sourceFolder.getChildFile ("resources/images");
    const auto iconSource = sourceFolder.getChildFile ("lm_midi/widgets/look/IconShapes.cpp");

    if (! images.createDirectory() || ! iconSource.getParentDirectory().isDirectory())
    {
        std::cerr << "not a Morvix source folder: " << sourceFolder.getFullPathName() << "\n";
        return 1;
    }

    bool ok = true;
    const auto smallScale = 1086.0f / 1352.0f;

    for (const auto& role : skinRoles())
    {
        for (bool large : { true, false })
        {
            const int w = large ? role.largeWidth : role.smallWidth;
            const int h = large ? role.largeHeight : role.smallHeight;
            juce::Image image (juce::Image::ARGB, w, h, true);

            {
                juce::Graphics g (image);
                role.paint (g, w, h, large ? 1.0f : smallScale);
            }

            ok = writePng (image, images.getChildFile (juce::String (role.name) + (large ? "_large.png" : "_small.png"))) && ok;
        }
    }

    for (auto [w, h, shown] : { std::tuple { 1352, 676, true }, std::tuple { 1086, 543, true },
                                std::tuple { 902, 676, false }, std::tuple { 722, 543, false } })
        ok = writePng (editorBackground (w, h, shown),
                       images.getChildFile ("EditorBackground_" + juce::String (w) + "x" + juce::String (h) + ".png")) && ok;

    ok = writeIconSource (iconSource) && ok;

    if (previewFolder != juce::File())
    {
        previewFolder.createDirectory();

        for (const auto& icon : iconShapes())
            ok = writePng (iconPreview (icon), previewFolder.getChildFile (juce::String (icon.getter) + ".png")) && ok;

        ok = writePng (contactSheet(), previewFolder.getChildFile ("skins.png")) && ok;
    }

    std::cout << (ok ? "wrote " : "failed to write some of ") << images.getFullPathName() << " and "
              << iconSource.getFullPathName() << "\n";
    return ok ? 0 : 1;
}

} // namespace skin_generator

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: morvix-skin-generator <source folder> [preview folder]\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    return skin_generator::run (cwd.getChildFile (argv[1]),
                                argc > 2 ? cwd.getChildFile (argv[2]) : juce::File());
}

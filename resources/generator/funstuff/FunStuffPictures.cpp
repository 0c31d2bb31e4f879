/*
 * Turns a picture name and size into a finished image. A caller takes the recipes from
 * getFunStuffRecipes and hands them to drawFunStuffPicture, which picks a drawing function by the
 * name alone and returns the new image it paints. The button symbols are laid out as fractions of
 * the picture, while the writing paper and the editor panel also rely on fixed pixel distances.
 * Grain, where a picture has it, is a last pass over the pixels, made once the Graphics that
 * painted them is gone. The functions here keep no state between calls, so the pictures can be
 * drawn in any order.
 */
#include "FunStuffPictures.h"

#include "../GenKitPalette.h"
#include "../TexNoise.h"
#include "../ui/UiGlyphs.h"

#include <cmath>
#include <stdexcept>

namespace
{
using juce::Colour;
using juce::Graphics;
using juce::Image;
using juce::Path;
using juce::PathStrokeType;
using juce::Point;
using juce::Rectangle;

using namespace genkit;

// Rounded caps reach half the width past each end of a line, so callers that need an exact length
// must shorten the path by that much.
PathStrokeType roundStroke (float width) { return PathStrokeType (width, PathStrokeType::curved, PathStrokeType::rounded); }

/** The square the symbol of a w x h button picture is drawn in. */
Rectangle<float> symbolBox (const Image& image, float fraction)
{
    const auto bounds = image.getBounds().toFloat();
    // The shorter side sets the size, so a wide button keeps a square symbol: 50 x 40 with
    // fraction 0.9 gives a 36 x 36 box at (7, 2).
    const float side = juce::jmin (bounds.getWidth(), bounds.getHeight()) * fraction;
    return bounds.withSizeKeepingCentre (side, side);
}

/** The two strokes of a cross filling box. */
Path crossIn (Rectangle<float> box)
{
    Path x;
    x.startNewSubPath (box.getTopLeft());
    x.lineTo (box.getBottomRight());
    // A new sub-path lifts the pen; with lineTo here the stroke would also run down the right side
    // of the box.
    x.startNewSubPath (box.getTopRight());
    x.lineTo (box.getBottomLeft());
    return x;
}


//==============================================================================
Image alignment (const FunStuffRecipe& r, int side)
{
    // Four bars of different lengths against the left edge, the middle or the right edge.
    auto image = blank (r.width, r.height);
    Graphics g (image);
    const auto box = symbolBox (image, 0.8f);
    const float widths[] = { 0.92f, 0.6f, 0.8f, 0.48f };
    const float stroke = box.getHeight() * 0.11f;
    g.setColour (symbol);

    for (int i = 0; i < 4; ++i)
    {
        const float w = widths[i] * box.getWidth();
        // The bars' centre lines are spread over the box height less one stroke, so the first and
        // last bars touch the box edges without crossing them. In a 40 pixel picture the box is 32
        // high, the stroke 3.52 and the step about 9.5.
        const float y = box.getY() + stroke * 0.5f + (box.getHeight() - stroke) * (float) i / 3.0f;
        // A negative side is left, a positive one right and zero the middle; x is the left end of
        // the bar, caps included.
        const float x = side < 0 ? box.getX() : (side > 0 ? box.getRight() - w : box.getCentreX() - w * 0.5f);
        Path bar;
        // Both ends are pulled in by half a stroke because the round caps add it back, which makes
        // the visible bar exactly w long.
        bar.startNewSubPath (x + stroke * 0.5f, y);
        bar.lineTo (x + w - stroke * 0.5f, y);
        g.strokePath (bar, roundStroke (stroke));
    }

    return image;
}

/** A letter A built from three strokes, inside box. */
Path letterA (Rectangle<float> box)
{
    Path a;
    a.startNewSubPath (box.getX(), box.getBottom());
    a.lineTo (box.getCentreX(), box.getY());
    a.lineTo (box.getRight(), box.getBottom());
    // At 64% of the height the legs' centre lines are 18% in from the sides. The crossbar starts
    // at 24%, and the thickness of the stroke has to close the gap, so a much thinner stroke would
    // leave it floating.
    a.startNewSubPath (box.getX() + box.getWidth() * 0.24f, box.getY() + box.getHeight() * 0.64f);
    a.lineTo (box.getRight() - box.getWidth() * 0.24f, box.getY() + box.getHeight() * 0.64f);
    return a;
}

Image textColour (const FunStuffRecipe& r)
{
    // The letter over a band of the spectrum.
    auto image = blank (r.width, r.height);
    Graphics g (image);
    const auto box = symbolBox (image, 0.86f);
    // The letter ends 32% above the bottom of the box and the band takes the lowest 20%. The 12%
    // between them also has to hold half the letter's stroke, 4.5%, which leaves a visible gap of
    // 7.5%.
    const auto letter = box.withTrimmedBottom (box.getHeight() * 0.32f).reduced (box.getWidth() * 0.16f, 0.0f);
    g.setColour (symbol);
    g.strokePath (letterA (letter), roundStroke (box.getHeight() * 0.09f));

    const auto band = Rectangle<float> (box.getX(), box.getBottom() - box.getHeight() * 0.2f, box.getWidth(), box.getHeight() * 0.2f);
    // Both points have the same y, so the colours run purely from left to right. The constructor
    // sets the two ends, and the stops added below are fractions of the way between them.
    juce::ColourGradient spectrum (Colour (230, 60, 60), band.getX(), 0.0f, Colour (200, 80, 220), band.getRight(), 0.0f, false);
    spectrum.addColour (0.2, Colour (240, 200, 50));
    spectrum.addColour (0.4, Colour (90, 200, 90));
    spectrum.addColour (0.6, cyan);
    spectrum.addColour (0.8, Colour (70, 110, 230));
    g.setGradientFill (spectrum);
    g.fillRoundedRectangle (band, band.getHeight() * 0.4f);
    return image;
}

Image texturedButton (const FunStuffRecipe& r, bool down)
{
    // A dark plate with a fine grain; pressed it sinks (darker, shifted down) and gets the
    // accent outline.
    auto image = blank (r.width, r.height);

    {
        // The inner block ends the life of this Graphics before addGrain opens the same pixels for
        // reading and writing.
        Graphics g (image);
        // The 2 pixel margin leaves room for the pressed shift: a 60 pixel high face spans 2 to
        // 58, or 3 to 59 when pressed.
        auto face = image.getBounds().toFloat().reduced (2.0f);

        if (down)
            face = face.translated (0.0f, 1.0f);

        const float corner = face.getHeight() * 0.22f;
        g.setGradientFill (juce::ColourGradient (down ? surface : surfaceTop, 0.0f, face.getY(), down ? surfaceDeep : surfaceRaised, 0.0f, face.getBottom(), false));
        g.fillRoundedRectangle (face, corner);
        g.setColour (juce::Colours::white.withAlpha (down ? 0.05f : 0.12f));
        g.fillRoundedRectangle (face.withHeight (face.getHeight() * 0.45f).reduced (3.0f, 2.0f), corner * 0.7f);
        g.setColour (down ? cyan : edge);
        // Insetting by half the line width keeps the whole outline inside the face.
        g.drawRoundedRectangle (face.reduced (0.75f), corner, 1.5f);
    }

    // Each state has its own seed, so the two plates do not ask for the same grain. The
    // transparent surround is left alone because addGrain skips it.
    addGrain (image, down ? 7102u : 7101u, 40.0f, 9.0f);
    return image;
}

Image topButton (const FunStuffRecipe& r, bool down)
{
    auto image = blank (r.width, r.height);
    Graphics g (image);
    const auto face = image.getBounds().toFloat().reduced (2.0f);
    const float corner = face.getHeight() * 0.3f;
    const auto top = down ? cyanLight : surfaceTop, bottom = down ? cyanDark : surfaceRaised;
    g.setGradientFill (juce::ColourGradient (top, 0.0f, face.getY(), bottom, 0.0f, face.getBottom(), false));
    g.fillRoundedRectangle (face, corner);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    // The highlight starts and stops one corner radius in, so it stays on the straight part of the
    // top edge. On a 100 x 44 picture the radius is 12 and the line is 72 long.
    g.fillRect (face.getX() + corner, face.getY() + 1.0f, face.getWidth() - 2.0f * corner, 1.5f);
    g.setColour (down ? cyanLight : edge);
    // This outline is centred on the face edge and so reaches 1 pixel outside it, into the 2 pixel
    // margin.
    g.drawRoundedRectangle (face, corner, 2.0f);
    return image;
}

Image calendar (const FunStuffRecipe& r)
{
    // A sheet with an accent header, two binding rings and a grid of days.
    auto image = blank (r.width, r.height);
    Graphics g (image);
    const auto box = symbolBox (image, 0.9f);
    // The top 12% of the box stays free for the rings, which start at the box's top edge and end
    // halfway down the header.
    const auto sheet = box.withTrimmedTop (box.getHeight() * 0.12f).reduced (box.getWidth() * 0.06f, 0.0f);
    const float corner = sheet.getWidth() * 0.1f;
    const float line = box.getWidth() * 0.06f;

    g.setColour (symbol);
    g.fillRoundedRectangle (sheet, corner);
    const auto header = sheet.withHeight (sheet.getHeight() * 0.3f);
    Path headerShape;
    // Only the two top corners are rounded, to follow the sheet beneath; the lower edge stays
    // square where the header meets the days.
    headerShape.addRoundedRectangle (header.getX(), header.getY(), header.getWidth(), header.getHeight(), corner, corner, true, true, false, false);
    g.setColour (cyan);
    g.fillPath (headerShape);

    g.setColour (surfaceDeep);

    for (auto fx : { 0.3f, 0.7f })
    {
        const float x = sheet.getX() + sheet.getWidth() * fx;
        g.drawLine (x, box.getY(), x, header.getY() + header.getHeight() * 0.5f, line);
    }

    const auto days = sheet.withTrimmedTop (header.getHeight()).reduced (sheet.getWidth() * 0.14f, sheet.getHeight() * 0.1f);
    // Four columns and three rows; these divisors must match the loop limits below, or the days no
    // longer fill their area evenly.
    const float cellW = days.getWidth() / 4.0f, cellH = days.getHeight() / 3.0f;

    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            g.fillRect (Rectangle<float> (cellW * 0.62f, cellH * 0.6f).withCentre ({ days.getX() + cellW * ((float) col + 0.5f), days.getY() + cellH * ((float) row + 0.5f) }));

    return image;
}

Image clearText (const FunStuffRecipe& r)
{
    // The erase key: a tag pointing left with a cross in it.
    auto image = blank (r.width, r.height);
    Graphics g (image);
    // The tag is sized from both sides of the picture rather than from the shorter one: 50 x 40
    // gives 38 x 24.8.
    const auto box = symbolBox (image, 0.84f).withSizeKeepingCentre ((float) r.width * 0.76f, (float) r.height * 0.62f);
    // A tip as long as half the height gives the two slanted edges 45 degrees.
    const float tip = box.getHeight() * 0.5f;
    Path tag;
    tag.startNewSubPath (box.getX(), box.getCentreY());
    tag.lineTo (box.getX() + tip, box.getY());
    tag.lineTo (box.getRight(), box.getY());
    tag.lineTo (box.getRight(), box.getBottom());
    tag.lineTo (box.getX() + tip, box.getBottom());
    tag.closeSubPath();
    g.setColour (symbol);
    g.strokePath (tag, PathStrokeType (box.getHeight() * 0.1f, PathStrokeType::curved, PathStrokeType::rounded));

    // The cross is centred in the part to the right of the tip, at 45% of its width instead of
    // half, which moves it slightly towards the point.
    const auto cross = Rectangle<float> (box.getHeight() * 0.42f, box.getHeight() * 0.42f).withCentre ({ box.getX() + tip + (box.getWidth() - tip) * 0.45f, box.getCentreY() });
    g.strokePath (crossIn (cross), roundStroke (box.getHeight() * 0.1f));
    return image;
}

Image keyboard (const FunStuffRecipe& r)
{
    // A keyboard: three rows of keys and a space bar in a rounded case.
    auto image = blank (r.width, r.height);
    Graphics g (image);
    const auto body = image.getBounds().toFloat().withSizeKeepingCentre ((float) r.width * 0.84f, (float) r.height * 0.64f);
    g.setColour (symbol);
    g.drawRoundedRectangle (body, body.getHeight() * 0.16f, body.getHeight() * 0.08f);

    const auto keys = body.reduced (body.getWidth() * 0.09f, body.getHeight() * 0.16f);
    const int columns = 7;
    // The height is split into four rows although the loop draws three; the fourth is left for the
    // space bar.
    const float cellW = keys.getWidth() / (float) columns, cellH = keys.getHeight() / 4.0f;

    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < columns - (row == 2 ? 1 : 0); ++col)
        {
            // The middle row is shifted by half a key and still has seven, so its last key ends at
            // 7.27 cells, in the margin between the keys and the case. The third row has the same
            // shift but six keys, which centres it.
            const float x = keys.getX() + cellW * ((float) col + (row == 1 ? 0.5f : 0.0f) + (row == 2 ? 0.5f : 0.0f));
            g.fillRect (Rectangle<float> (x + cellW * 0.15f, keys.getY() + cellH * (float) row + cellH * 0.12f, cellW * 0.62f, cellH * 0.62f));
        }

    // Four cells wide from 1.5 to 5.5, so the bar is centred under the seven columns.
    g.fillRoundedRectangle (Rectangle<float> (keys.getX() + cellW * 1.5f, keys.getY() + cellH * 3.1f, cellW * 4.0f, cellH * 0.7f), cellH * 0.2f);
    return image;
}

Image closeDisc (const FunStuffRecipe& r, bool over)
{
    // A red disc with a white ring and cross; brighter while the pointer is over it.
    auto image = blank (r.width, r.height);
    Graphics g (image);
    const auto disc = image.getBounds().toFloat().reduced ((float) r.width * 0.08f);
    Path shape;
    shape.addEllipse (disc);
    // The shadow goes down first so that the disc covers its middle. The division is between
    // integers: 46 / 14 gives a radius of 3, and the minimum of 2 applies to pictures narrower
    // than 42.
    juce::DropShadow (juce::Colours::black.withAlpha (0.55f), juce::jmax (2, r.width / 14), { 0, 1 }).drawForPath (g, shape);
    const auto top = over ? Colour (240, 96, 88) : Colour (212, 64, 58);
    const auto bottom = over ? Colour (196, 48, 44) : Colour (150, 30, 28);
    g.setGradientFill (juce::ColourGradient (top, 0.0f, disc.getY(), bottom, 0.0f, disc.getBottom(), false));
    g.fillPath (shape);
    g.setColour (juce::Colours::white);
    g.strokePath (shape, PathStrokeType (disc.getWidth() * 0.07f));

    // Taking 32% off each side leaves the cross a box of 36% of the disc's width.
    g.strokePath (crossIn (disc.reduced (disc.getWidth() * 0.32f)), roundStroke (disc.getWidth() * 0.1f));
    return image;
}

/** Three quarters of a circle clockwise from the top, and the arrow head at its end. */
std::pair<Path, Path> turnArrow (Point<float> centre, float radius, float headSize)
{
    constexpr float pi = juce::MathConstants<float>::pi;
    // Path arcs measure angles clockwise from twelve o'clock, so this runs from 27 to 288 degrees,
    // a sweep of 261. The gap that is left gives the arrow head its room.
    const float start = 0.15f * pi, end = 1.6f * pi;
    Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, start, end, true);
    // With angles counted from the top, a point on the circle is (sin, -cos) from the centre;
    // swapping the two would take the head off the end of the arc. At 288 degrees it lies on the
    // left, a little above the middle.
    const Point<float> tip (centre.x + radius * std::sin (end), centre.y - radius * std::cos (end));
    const Point<float> along (std::cos (end), std::sin (end)); // the direction of travel
    // This points outwards from the centre, so the base of the head lies across the line, 0.8 of
    // headSize to either side.
    const Point<float> across (std::sin (end), -std::cos (end));
    Path head;
    head.addTriangle (tip + along * headSize, tip - across * headSize * 0.8f, tip + across * headSize * 0.8f);
    return { arc, head };
}

Image rotateHandle (const FunStuffRecipe& r)
{
    // A turn arrow in white with a dark halo on a faint disc, readable on any photo.
    auto image = blank (r.width, r.height);
    Graphics g (image);
    const auto bounds = image.getBounds().toFloat();
    g.setColour (surfaceDeep.withAlpha (0.45f));
    g.fillEllipse (bounds.reduced ((float) r.width * 0.04f));

    const auto [arc, head] = turnArrow (bounds.getCentre(), (float) r.width * 0.27f, (float) r.width * 0.13f);
    // Both dark strokes come before both white shapes; otherwise the halo of the head would darken
    // the end of the white arc. For a 60 pixel picture the arc is 7.8 wide in black and 3.9 in
    // white, so about 2 pixels of halo show on each side.
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.strokePath (arc, roundStroke ((float) r.width * 0.13f));
    g.strokePath (head, roundStroke ((float) r.width * 0.07f));
    g.setColour (juce::Colours::white);
    g.strokePath (arc, roundStroke ((float) r.width * 0.065f));
    g.fillPath (head);
    return image;
}

Image textBar (const FunStuffRecipe& r)
{
    auto image = bar (r.width, r.height, 3);
    addGrain (image, 7201u, 120.0f, 6.0f);
    return image;
}

Image editorBackground (const FunStuffRecipe& r)
{
    // Writing paper: a warm sheet with fibres, pale blue rules and a red margin.
    Image image (Image::ARGB, r.width, r.height, true, juce::SoftwareImageType());

    {
        Graphics g (image);
        g.fillAll (Colour (246, 242, 230));
        const float rule = 48.0f;

        // The first two line heights stay empty as a head margin. At a height of 768 the rules run
        // from 96 to 720, fourteen in all.
        for (float y = rule * 2.0f; y < (float) r.height; y += rule)
        {
            g.setColour (Colour (150, 190, 225));
            g.fillRect (0.0f, y, (float) r.width, 2.0f);
        }

        g.setColour (Colour (225, 120, 120));
        // Drawn after the rules, so the red line runs over them unbroken.
        g.fillRect (96.0f, 0.0f, 2.0f, (float) r.height);
    }

    addGrain (image, 7301u, 260.0f, 7.0f);
    return image;
}

Image editorPanel (const FunStuffRecipe& r)
{
    // The editor's dark panel: a rounded body, an inset writing area and a control strip.
    auto image = blank (r.width, r.height);
    Graphics g (image);
    const auto body = image.getBounds().toFloat().reduced (6.0f);
    const float corner = 28.0f;
    Path shape;
    shape.addRoundedRectangle (body, corner);
    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 10, { 0, 3 }).drawForPath (g, shape);
    g.setGradientFill (juce::ColourGradient (surfaceRaised, 0.0f, body.getY(), surface, 0.0f, body.getBottom(), false));
    g.fillPath (shape);

    // The writing area gives up 36% of the body's height at the bottom for the strip and the space
    // around it. In a 680 x 660 picture the body is 668 x 648 and this area ends at about y = 397.
    const auto inset = body.reduced (24.0f).withTrimmedBottom (body.getHeight() * 0.36f);
    g.setColour (surfaceDeep);
    g.fillRoundedRectangle (inset, 14.0f);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    // The same outline moved down 1.5 pixels leaves a faint light line under the area's lower
    // edge, which makes it look sunk in.
    g.drawRoundedRectangle (inset.translated (0.0f, 1.5f), 14.0f, 1.5f);

    // The strip hangs from the writing area and has a fixed height. It spans the full body width
    // without clipping, so it must stay clear of the 28 pixel corners; here it covers about 415 to
    // 503, well above them.
    const auto strip = Rectangle<float> (body.getX(), inset.getBottom() + 18.0f, body.getWidth(), 88.0f);
    g.setGradientFill (juce::ColourGradient (surfaceTop, 0.0f, strip.getY(), surface, 0.0f, strip.getBottom(), false));
    g.fillRect (strip);
    g.setColour (surfaceDeep);
    g.fillRect (strip.withTop (strip.getBottom() - 3.0f));

    g.setColour (juce::Colours::white.withAlpha (0.8f));
    // The outline comes last because the strip reaches the body's edges and would otherwise cover
    // it there.
    g.strokePath (shape, PathStrokeType (3.0f));
    return image;
}

Image textTool (const FunStuffRecipe& r, bool wrap)
{
    // The text tool: a letter T; the wrapping variant adds a line that turns back under it.
    auto image = blank (r.width, r.height);
    Graphics g (image);
    const auto box = symbolBox (image, 0.72f);

    if (! wrap)
    {
        drawUiGlyph (g, "text", box, symbol);
        return image;
    }

    // Changing width and height keeps the top left corner, so the smaller letter leaves the right
    // and lower sides to the turning line.
    drawUiGlyph (g, "text", box.withWidth (box.getWidth() * 0.7f).withHeight (box.getHeight() * 0.7f), symbol);
    const float w = box.getWidth() * 0.075f;
    Path turn;
    turn.startNewSubPath (box.getX() + box.getWidth() * 0.56f, box.getY() + box.getHeight() * 0.3f);
    turn.lineTo (box.getRight() - box.getWidth() * 0.16f, box.getY() + box.getHeight() * 0.3f);
    // Each curve has its control point on a corner of the turn, and both meet at the right edge
    // heading straight down, so the bend has no kink.
    turn.quadraticTo (box.getRight(), box.getY() + box.getHeight() * 0.3f, box.getRight(), box.getY() + box.getHeight() * 0.56f);
    turn.quadraticTo (box.getRight(), box.getY() + box.getHeight() * 0.8f, box.getRight() - box.getWidth() * 0.2f, box.getY() + box.getHeight() * 0.8f);
    turn.lineTo (box.getX() + box.getWidth() * 0.3f, box.getY() + box.getHeight() * 0.8f);
    g.setColour (cyan);
    g.strokePath (turn, roundStroke (w * 1.2f));

    const Point<float> tip (box.getX() + box.getWidth() * 0.2f, box.getY() + box.getHeight() * 0.8f);
    Path head;
    // The head spans 20% to 36% of the width and the line stops at 30%, so its round cap is hidden
    // inside the triangle.
    head.addTriangle (tip, tip.translated (box.getWidth() * 0.16f, -box.getHeight() * 0.11f), tip.translated (box.getWidth() * 0.16f, box.getHeight() * 0.11f));
    g.fillPath (head);
    return image;
}
} // namespace

/** Adds seeded fractal grain of the given strength (in grey levels) to every opaque pixel. */
void addGrain (juce::Image& image, uint32_t seed, float cells, float strength)
{
    // The pixels are changed in place. A juce::Image is a handle to shared pixel data, so other
    // copies of the same handle show the grain too.
    TexFractal grain;
    grain.cells = cells;
    grain.octaves = 4;
    grain.seed = seed;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = data.getPixelColour (x, y);

            // Only fully transparent pixels are skipped. Half-covered pixels on smooth edges get
            // grain as well and keep their alpha, so the shape does not change.
            if (c.getAlpha() == 0)
                continue;

            // One value per pixel is added to red, green and blue alike, which makes the pixel
            // lighter or darker rather than speckling it with colour.
            const float n = texFractalAt ((float) x, (float) y, image.getWidth(), image.getHeight(), grain, false) * strength;
            const auto shift = [n] (juce::uint8 v)
            { return (juce::uint8) juce::jlimit (0, 255, (int) std::lround ((float) v + n)); };
            data.setPixelColour (x, y, Colour (shift (c.getRed()), shift (c.getGreen()), shift (c.getBlue()), c.getAlpha()));
        }
    }
}

std::vector<FunStuffRecipe> getFunStuffRecipes()
{
    // Each name must match a branch in drawFunStuffPicture, which also reads the variant from its
    // ending, so a renamed entry can throw or silently change its look. The order does not affect
    // the drawing; the wizard pages take their number from the last character of the name.
    return {
        { "align_center", 40, 40 },
        { "align_left", 40, 40 },
        { "align_right", 40, 40 },
        { "butn-text-color", 50, 40 },
        { "butn-textured-down", 120, 60 },
        { "butn-textured", 120, 60 },
        { "butn-top-down", 100, 44 },
        { "butn-top", 100, 44 },
        { "butn_calender", 50, 40 },
        { "butn_clear-text", 50, 40 },
        { "butn_keyboard", 50, 40 },
        { "FunStuff-close-over", 46, 46 },
        { "FunStuff-close", 46, 46 },
        { "funStuffrotate", 60, 60 },
        { "text-bar", 640, 88 },
        { "text-editor_bkgnd", 1024, 768 },
        { "text-editor_panel", 680, 660 },
        { "tool_text", 48, 48 },
        { "tool_text_wrap", 48, 48 },
        { "SelectiveMask_WizardPage_01", 680, 477 },
        { "SelectiveMask_WizardPage_03", 680, 477 },
        { "SelectiveMask_WizardPage_02", 680, 477 },
    };
}

juce::Image drawFunStuffPicture (const FunStuffRecipe& r)
{
    // Names are compared with case. Where a branch tests only a prefix, an unknown ending does not
    // fail but gives the plain variant, such as the centred bars for "align_" or the unpressed
    // plate for "butn-textured".
    const auto& n = r.name;

    if (n.startsWith ("align_"))
        return alignment (r, n.endsWith ("left") ? -1 : (n.endsWith ("right") ? 1 : 0));
    if (n == "butn-text-color")
        return textColour (r);
    if (n.startsWith ("butn-textured"))
        return texturedButton (r, n.endsWith ("down"));
    if (n.startsWith ("butn-top"))
        return topButton (r, n.endsWith ("down"));
    if (n == "butn_calender")
        return calendar (r);
    if (n == "butn_clear-text")
        return clearText (r);
    if (n == "butn_keyboard")
        return keyboard (r);
    if (n.startsWith ("FunStuff-close"))
        return closeDisc (r, n.endsWith ("over"));
    if (n == "funStuffrotate")
        return rotateHandle (r);
    if (n == "text-bar")
        return textBar (r);
    if (n == "text-editor_bkgnd")
        return editorBackground (r);
    if (n == "text-editor_panel")
        return editorPanel (r);
    if (n.startsWith ("tool_text"))
        return textTool (r, n.endsWith ("wrap"));
    // The prefix here is looser than the one drawMaskTipsPage checks: it also wants a "0" next and
    // throws its own error without it.
    if (n.startsWith ("SelectiveMask_WizardPage_"))
        return drawMaskTipsPage (r);

    // An entry without a drawing stops here with its name in the message instead of passing on an
    // empty image.
    throw std::runtime_error ("no drawing for " + n.toStdString());
}

/*
 * Draws the pictures of a user-interface image catalogue in code and encodes them as PNG or JPEG.
 * Recipes are built from the manifest, can be checked for bad or clashing names, are drawn one at
 * a time and then encoded, the caller making each of these calls. The image name drives the
 * drawing: drawUiCatalogueImage tests it in a fixed order to choose a drawing function, and that
 * function often reads the state, side or variant from the same name. Many drawings share the
 * plate, glyph and slicing helpers, and nothing is remembered between calls, so images can be
 * drawn in whatever order suits.
 */
#include "UiCatalogue.h"
#include "UiGlyphs.h"

#include "../GenKitPalette.h"
#include "../TexNoise.h"
#include "core/resources/SxNamedBinaryResources.h"
#include "core/resources/SxUiImageNames.h"

#include <cmath>
#include <map>
#include <stdexcept>

namespace
{
using juce::Colour;
using juce::Graphics;
using juce::Image;
using juce::Path;
using juce::Rectangle;

using namespace genkit;

// The look an image is drawn in. It is worked out from the image name by stateOf, so renaming an
// image can change its colours.
enum class State
{
    normal,
    hover,
    active,
    disabled
};

// Finds the state by looking for words anywhere in the name, ignoring case. The tests run from
// most to least specific and the first hit wins; a name without a known word counts as normal.
State stateOf (const juce::String& name)
{
    const auto lower = name.toLowerCase();

    // This test has to come first, because "inactive" contains "active": with the order swapped, a
    // name ending in "_inactive" would be drawn lit up.
    if (lower.contains ("inactive") || lower.contains ("disabled"))
        return State::disabled;

    if (lower.contains ("active") || lower.contains ("down") || lower.contains ("selected") || lower.endsWith ("-on_active"))
        return State::active;

    if (lower.contains ("hover"))
        return State::hover;

    return State::normal;
}

// The switch has no default, so a compiler that warns about unhandled enum values can point here
// when a state is added. The normal state breaks out to the shared return below.
Colour symbolColour (State state)
{
    switch (state)
    {
        case State::hover:
            return symbolHover;
        case State::active:
            return cyan;
        case State::disabled:
            return symbolDisabled;
        case State::normal:
            break;
    }

    return symbol;
}

// A rounded, softly lit plate: the face of every button and segment.
void plate (Graphics& g, Rectangle<float> r, float corner, Colour top, Colour bottom, Colour outline, float outlineWidth, bool roundLeft = true, bool roundRight = true)
{
    // The four flags go in the order top left, top right, bottom left, bottom right, so passing
    // left and right twice rounds or squares a whole side at once.
    Path path;
    path.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), corner, corner, roundLeft, roundRight, roundLeft, roundRight);
    g.setGradientFill (juce::ColourGradient (top, 0.0f, r.getY(), bottom, 0.0f, r.getBottom(), false));
    g.fillPath (path);

    // a one-pixel highlight along the top edge gives the plate some depth
    g.saveState();
    // The highlight is a plain rectangle, so it is clipped to the plate's shape; otherwise it
    // would paint over the cut-away corners. The saved state is restored before the outline, whose
    // outer half lies outside this clip.
    g.reduceClipRegion (path);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    // The height is 4 percent of the plate but at least one pixel: a plate 100 high gets 4 pixels,
    // one 20 high would get 0.8 and is raised to 1.
    g.fillRect (r.withHeight (juce::jmax (1.0f, r.getHeight() * 0.04f)));
    g.restoreState();

    if (outlineWidth > 0.0f)
    {
        g.setColour (outline);
        // The stroke is centred on the path, so half its width falls outside r. Callers that want
        // the whole outline visible must inset the rectangle first, by at least 1 pixel for a 2
        // pixel line.
        g.strokePath (path, juce::PathStrokeType (outlineWidth));
    }
}

void activePlate (Graphics& g, Rectangle<float> r, float corner, bool roundLeft = true, bool roundRight = true)
{
    plate (g, r, corner, cyanLight, cyanDark, cyanLight.withAlpha (0.9f), 2.0f, roundLeft, roundRight);
}

// The pressed flag swaps both gradient colours for another pair and leaves the outline alone.
// Callers that show the active state use activePlate instead.
void darkPlate (Graphics& g, Rectangle<float> r, float corner, bool pressed, bool roundLeft = true, bool roundRight = true)
{
    plate (g, r, corner, pressed ? surface : surfaceTop, pressed ? surfaceDeep : surfaceRaised, edge, 2.0f, roundLeft, roundRight);
}

// Pieces of one wider drawing: three-slice buttons and panel strips are drawn whole, then cut.
Image slice (const Image& whole, int x, int y, int w, int h) { return whole.getClippedImage ({ x, y, w, h }).createCopy(); }

// Draws the full shape once and returns the one third that the name asks for, so neighbouring
// pieces match where they meet. The size of the result comes from capWidth, centreWidth and
// r.height; r.width is not consulted, so the widths passed in must agree with the recipe.
Image threeSlice (const UiCatalogueRecipe& r, int capWidth, int centreWidth, const std::function<void (Graphics&, Rectangle<float>)>& draw)
{
    const int wholeWidth = capWidth * 2 + centreWidth;
    auto whole = blank (wholeWidth, r.height);

    {
        // The inner block ends the Graphics object before the pixels are cut out, so that drawing
        // is finished by then.
        Graphics g (whole);
        draw (g, Rectangle<float> ((float) wholeWidth, (float) r.height));
    }

    const auto lower = r.name.toLowerCase();
    const bool isCentre = lower.contains ("center") || lower.contains ("centre");
    const bool isRight = lower.contains ("right") && ! isCentre;
    // With caps of 12 and a centre of 4 the whole is 28 wide: the left piece starts at 0, the
    // centre at 12 and the right at 16. Centre is tested before right, and a name with neither
    // word gives the left cap.
    const int x = isCentre ? capWidth : (isRight ? capWidth + centreWidth : 0);
    return slice (whole, x, 0, isCentre ? centreWidth : capWidth, r.height);
}

// Draws a glyph on a disc or on a rounded square. The recipe name is used twice: stateOf takes the
// colours from it, and drawUiGlyph receives it whole to choose the symbol.
Image iconOnPlate (const UiCatalogueRecipe& r, bool round)
{
    auto image = blank (r.width, r.height);
    Graphics g (image);
    // The inset of 1.5 pixels leaves room for the outer half of the outline, which is 0.75 pixels
    // on the disc and 1 pixel on the square plate.
    const auto box = image.getBounds().toFloat().reduced (1.5f);
    const auto state = stateOf (r.name);

    if (round)
    {
        Path disc;
        disc.addEllipse (box);
        g.setGradientFill (juce::ColourGradient (surfaceTop, 0.0f, box.getY(), surfaceDeep, 0.0f, box.getBottom(), false));
        g.fillPath (disc);
        g.setColour (state == State::active ? cyan : edge);
        g.strokePath (disc, juce::PathStrokeType (1.5f));
    }
    else
    {
        state == State::active ? activePlate (g, box, box.getHeight() * 0.2f) : darkPlate (g, box, box.getHeight() * 0.2f, false);
    }

    const auto side = juce::jmin (box.getWidth(), box.getHeight()) * 0.62f;
    // An active square plate is filled with cyan, so its symbol turns white to stay visible. The
    // disc keeps its dark fill when active and only its ring changes, so there the symbol can be
    // cyan.
    drawUiGlyph (g, r.name, box.withSizeKeepingCentre (side, side), state == State::active && ! round ? juce::Colours::white : symbolColour (state));
    return image;
}

// Tool-bar and tab icons: a symbol on a transparent ground; hover and pressed states get
// a faint plate behind it.
Image toolIcon (const UiCatalogueRecipe& r)
{
    auto image = blank (r.width, r.height);
    Graphics g (image);
    const auto bounds = image.getBounds().toFloat();
    const auto state = stateOf (r.name);

    if (state == State::hover || state == State::active)
    {
        const auto face = bounds.reduced (bounds.getWidth() * 0.06f, bounds.getHeight() * 0.06f);
        // The active state is a thin cyan tint at 22 percent, while hover is a nearly solid grey
        // at 80 percent. Normal and disabled icons skip this block and show the symbol alone.
        g.setColour ((state == State::active ? cyan : surfaceTop).withAlpha (state == State::active ? 0.22f : 0.8f));
        g.fillRoundedRectangle (face, face.getHeight() * 0.18f);
    }

    const auto side = juce::jmin (bounds.getWidth(), bounds.getHeight()) * 0.66f;
    drawUiGlyph (g, r.name, bounds.withSizeKeepingCentre (side, side), symbolColour (state));
    return image;
}

// Draws only the blurred shadow, not the shape that casts it. The radius is cut down to a whole
// number, so 5.9 acts as 5.
void softShadow (Graphics& g, Rectangle<float> area, float radius, float alpha)
{
    Path path;
    path.addRoundedRectangle (area, 2.0f);
    juce::DropShadow (juce::Colours::black.withAlpha (alpha), (int) radius, {}).drawForPath (g, path);
}

// Draws the complete 52 x 52 shadow for each piece and cuts one cell from a grid with columns and
// rows of 24, 4 and 24 pixels. The name picks the cell.
Image documentShadowPiece (const UiCatalogueRecipe& r)
{
    // The nine pieces of one shadow around a 4 x 4 centre, cut like a frame.
    constexpr int corner = 24, centre = 4, whole = corner * 2 + centre;
    auto image = blank (whole, whole);

    {
        Graphics g (image);
        // The casting shape is 16 x 16 and starts at 18, so it reaches 6 pixels into the corner
        // cells on each side. The blur radius of 20 then spreads over about the remaining 18
        // pixels out to the edge.
        softShadow (g, Rectangle<float> ((float) corner - 6.0f, (float) corner - 6.0f, (float) centre + 12.0f, (float) centre + 12.0f), 20.0f, 0.85f);
    }

    const auto& n = r.name;
    // The last letters pick the column, and "-up-" or "-low-" picks the row, with "-T" and "-B"
    // for the plain top and bottom edges. A name with "-low-" that ends in "-R" gives x = 28 and y
    // = 28; one that ends in just "-L" falls to the middle row, giving x = 0 and y = 24.
    const int x = n.endsWith ("-L") ? 0 : (n.endsWith ("-R") ? corner + centre : corner);
    const int y = n.contains ("-up-") || n.endsWith ("-T") ? 0 : (n.contains ("-low-") || n.endsWith ("-B") ? corner + centre : corner);
    // An offset equal to corner means the middle cell, which is 4 wide; both outer cells are 24.
    // This works because the third offset, 28, differs from 24.
    const int w = (x == corner) ? centre : corner;
    const int h = (y == corner) ? centre : corner;
    // The recipe must state the size of the cell that its name selects. The check runs in debug
    // builds only, and the piece is cut to the grid's size either way.
    jassert (w == r.width && h == r.height);
    return slice (image, x, y, w, h);
}

// Fades between black at 55 percent and fully clear over the whole height. Both ends are black, so
// only the opacity changes along the way.
Image verticalFade (const UiCatalogueRecipe& r, bool darkAtTop)
{
    auto image = blank (r.width, r.height);
    Graphics g (image);
    const auto a = juce::Colours::black.withAlpha (0.55f), b = juce::Colours::black.withAlpha (0.0f);
    g.setGradientFill (juce::ColourGradient (darkAtTop ? a : b, 0.0f, 0.0f, darkAtTop ? b : a, 0.0f, (float) r.height, false));
    g.fillAll();
    return image;
}

Image twoToneLine (const UiCatalogueRecipe& r)
{
    auto image = blank (r.width, r.height);
    Graphics g (image);
    const bool vertical = r.height > r.width;
    // The longer side gives the direction, and a square counts as horizontal. The first tone gets
    // half the thickness rounded down, but at least one pixel: 5 splits into 2 and 3, 3 into 1 and
    // 2, and a line one pixel thick shows the dark tone alone.
    const int half = juce::jmax (1, (vertical ? r.width : r.height) / 2);

    g.setColour (surfaceDeep);
    vertical ? g.fillRect (0, 0, half, r.height) : g.fillRect (0, 0, r.width, half);
    g.setColour (Colour (84, 84, 84));
    vertical ? g.fillRect (half, 0, r.width - half, r.height) : g.fillRect (0, half, r.width, r.height - half);
    return image;
}

Image toolHolder (const UiCatalogueRecipe& r)
{
    auto image = blank (r.width, r.height);
    Graphics g (image);
    // Some panels lay their holder a few pixels left of the column's edge: the plate starts
    // a little in, so its rounded end still shows.
    const auto box = image.getBounds().toFloat().withTrimmedLeft (8.0f).reduced (0.0f, 2.0f).withTrimmedRight (2.0f);
    plate (g, box, 14.0f, surfaceRaised, surface, Colour (70, 70, 70), 2.0f);

    // Grooves between the button slots, where the holders' owners place their buttons:
    // "_3" has three slots in the middle; "_2or4" has four, whose middle two take a pair.
    std::vector<float> grooves;

    // Four grooves enclose three slots, and three grooves split the plate into four. A name ending
    // in "_1" leaves the list empty; other endings take the three-groove layout.
    if (r.name.endsWith ("_3"))
        grooves = { 0.19f, 0.40f, 0.61f, 0.81f };
    else if (! r.name.endsWith ("_1"))
        grooves = { 0.285f, 0.5f, 0.715f };

    for (auto fx : grooves)
    {
        // Rounding puts the groove on whole pixels, so its edges stay sharp. On a holder 200 wide,
        // 0.285 gives x = 57: the dark line covers 55 to 57 and the light one 57 to 59, which
        // together look like a cut.
        const auto x = std::round (fx * (float) r.width);
        const auto top = 0.1f * (float) r.height, bottom = 0.62f * (float) r.height;
        g.setColour (surfaceDeep);
        g.fillRect (Rectangle<float> (x - 2.0f, top, 2.0f, bottom - top));
        g.setColour (juce::Colours::white.withAlpha (0.1f));
        g.fillRect (Rectangle<float> (x, top, 2.0f, bottom - top));
    }

    return image;
}

// Inset pieces are drawn directly at the recipe's size. The other panel strips are cut from one
// drawing 52 + 118 + 52 = 222 pixels wide, and their names choose both the strip and the slice.
Image panelPiece (const UiCatalogueRecipe& r)
{
    const auto& n = r.name;
    const bool inset = n.contains ("inset");

    if (inset)
    {
        auto image = blank (r.width, r.height);
        Graphics g (image);
        g.setColour (surfaceDeep);
        g.fillAll();
        g.setColour (Colour (24, 24, 24));
        g.fillRect (0, 0, r.width, 3);
        g.setColour (Colour (70, 70, 70));
        // The sides are painted after the dark top line, so they cover its two ends. The same
        // colour stays set for the bottom line, which only pieces ending in "bottom" receive.
        g.fillRect (0, 0, 3, r.height);
        g.fillRect (r.width - 3, 0, 3, r.height);

        if (n.endsWith ("bottom"))
            g.fillRect (0, r.height - 3, r.width, 3);

        return image;
    }

    const bool top = n.contains ("-top-"), bottom = n.contains ("-bottom-");
    return threeSlice (r, 52, 118, [top, bottom, &r] (Graphics& g, Rectangle<float> area)
                       {
        Path path;
        const float corner = 20.0f;
        // This path serves only as a clip region, so it may run past the image. A top strip's
        // shape continues 20 pixels below the lower edge, and what lies outside is cut off.
        path.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight() + (top ? corner : 0.0f) + (bottom ? 0.0f : 0.0f),
                                  corner, corner, top, top, bottom, bottom);

        if (bottom)
        {
            path.clear();
            // The bottom strip replaces the path with one that begins 20 pixels above the image,
            // so its sides are already straight at the upper edge and only the lower corners
            // curve.
            path.addRoundedRectangle (area.getX(), area.getY() - corner, area.getWidth(), area.getHeight() + corner, corner, corner, false, false, true, true);
        }

        g.saveState();
        g.reduceClipRegion (path);
        // The top strip ends in surfaceRaised, the colour in which the strip below it begins, so
        // no step shows where the two meet.
        g.setGradientFill (juce::ColourGradient (top ? surfaceTop : surfaceRaised, 0.0f, 0.0f, top ? surfaceRaised : surface, 0.0f, area.getHeight(), false));
        g.fillAll();

        // the frame: light sides, and a highlight on the title bar's upper edge
        g.setColour (Colour (86, 86, 86));
        // The side lines lie in the first and last 3 pixels of the 222, so they end up in the left
        // and right slices. The centre slice has no vertical line and looks the same in every
        // column.
        g.fillRect (0.0f, 0.0f, 3.0f, area.getHeight());
        g.fillRect (area.getWidth() - 3.0f, 0.0f, 3.0f, area.getHeight());

        if (top)
            g.fillRect (0.0f, 0.0f, area.getWidth(), 3.0f);

        if (bottom)
            g.fillRect (0.0f, area.getHeight() - 3.0f, area.getWidth(), 3.0f);

        g.restoreState();
        juce::ignoreUnused (r); });
}

// Cut from a whole drawing 24 + 8 + 24 = 56 pixels wide. Whether the plate is lit comes from
// stateOf, so a name with "inactive" gets the dark plate.
Image segmentPiece (const UiCatalogueRecipe& r)
{
    const auto& n = r.name;
    const bool active = stateOf (n) == State::active;
    const auto kind = n.fromFirstOccurrenceOf ("seg_phone_", false, false).fromFirstOccurrenceOf ("seg_small_", false, false);
    const bool roundLeft = kind.startsWith ("L_"), roundRight = kind.startsWith ("R_");

    return threeSlice (r, 24, 8, [active, roundLeft, roundRight] (Graphics& g, Rectangle<float> area)
                       {
        const auto face = area.reduced (roundLeft ? 1.0f : 0.0f, 1.0f).withTrimmedRight (roundRight ? 1.0f : 0.0f);
        active ? activePlate (g, face, 12.0f, roundLeft, roundRight) : darkPlate (g, face, 12.0f, false, roundLeft, roundRight);

        if (! roundRight)
        {
            // the divider between neighbouring segments
            g.setColour (surfaceDeep);
            // The line occupies the last two pixels of the whole drawing, so it can appear only in
            // the right slice. It stops 4 pixels short of the top and bottom.
            g.fillRect (area.getRight() - 2.0f, 4.0f, 2.0f, area.getHeight() - 8.0f);
        } });
}

// The whole is 28 pixels wide. The 1 pixel inset plus the corner radius of 11 makes exactly the
// cap width of 12, so the curves stay inside the caps and the 4 pixel centre is straight. A larger
// radius would need wider caps.
Image cyanButtonPiece (const UiCatalogueRecipe& r)
{
    const bool active = r.name.endsWith ("_Active");
    return threeSlice (r, 12, 4, [active] (Graphics& g, Rectangle<float> area)
                       {
        const auto face = area.reduced (1.0f);
        active ? activePlate (g, face, 11.0f) : darkPlate (g, face, 11.0f, false); });
}

// Draws a complete button at the recipe's size, without slicing. The end of the name tells whether
// it is pressed, and "blu" or "iphone" anywhere in it selects the cyan colouring.
Image dialogButton (const UiCatalogueRecipe& r)
{
    auto image = blank (r.width, r.height);
    Graphics g (image);
    const auto lower = r.name.toLowerCase();
    const bool pressed = lower.endsWith ("down");
    const bool blue = lower.contains ("blu") || lower.contains ("iphone");
    auto face = image.getBounds().toFloat().reduced (3.0f);

    if (pressed)
        face = face.translated (0.0f, 1.0f);

    if (blue)
        plate (g, face, face.getHeight() * 0.3f, pressed ? cyan : cyanLight, pressed ? cyanDark.darker (0.2f) : cyanDark, cyanLight, 2.0f);
    else
        darkPlate (g, face, face.getHeight() * 0.3f, pressed);

    return image;
}

Image styleBarButton (const UiCatalogueRecipe& r)
{
    auto image = blank (r.width, r.height);
    Graphics g (image);
    const auto lower = r.name.toLowerCase();
    const bool active = lower.contains ("active");
    const bool left = lower.contains ("-l");
    const bool stretch = lower.contains ("stretch");
    // Stretch pieces run the full width, with no gap at their left and right ends; the others keep
    // one pixel free there. The right side is square in both cases, and only names with "-l" have
    // a rounded left side.
    const auto face = image.getBounds().toFloat().reduced (stretch ? 0.0f : 1.0f, 2.0f);

    if (active)
        activePlate (g, face, 14.0f, left, false);
    else
        darkPlate (g, face, 14.0f, false, left, false);

    if (lower.contains ("multi"))
    {
        // several applications: a small stack mark at the right end
        g.setColour ((active ? juce::Colours::white : symbol).withAlpha (0.7f));

        for (int i = 0; i < 3; ++i)
            g.fillRoundedRectangle ((float) r.width - 30.0f + 6.0f * (float) i, 22.0f, 4.0f, 16.0f, 1.5f);
    }

    return image;
}

// Draws the row's background with a light line on top and a dark one at the bottom, which separate
// stacked rows. Selection brightens the gradient and adds a cyan stripe.
Image layerRow (const UiCatalogueRecipe& r)
{
    auto image = blank (r.width, r.height);
    Graphics g (image);
    const bool selected = r.name.endsWith ("selected");
    g.setGradientFill (juce::ColourGradient (selected ? Colour (62, 62, 62) : surfaceRaised, 0.0f, 0.0f, selected ? surfaceRaised : surface, 0.0f, (float) r.height, false));
    g.fillAll();
    g.setColour (surfaceDeep);
    g.fillRect (0, r.height - 2, r.width, 2);
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.fillRect (0, 0, r.width, 2);

    if (selected)
    {
        g.setColour (cyan);
        // The stripe stops 2 pixels early so that the dark separator runs unbroken across the row.
        g.fillRect (0, 0, 6, r.height - 2);
    }

    return image;
}

/** A sub-layer row: a light strip (its name and kind are printed dark on it), indented
    with a cyan edge when selected.
*/
Image subLayerRow (const UiCatalogueRecipe& r)
{
    auto image = blank (r.width, r.height);
    Graphics g (image);
    const bool selected = r.name.endsWith ("selected");
    g.setGradientFill (juce::ColourGradient (selected ? Colour (214, 236, 240) : Colour (190, 190, 190), 0.0f, 0.0f, selected ? Colour (190, 220, 226) : Colour (168, 168, 168), 0.0f, (float) r.height, false));
    g.fillAll();
    g.setColour (Colour (120, 120, 120));
    g.fillRect (0, r.height - 2, r.width, 2);

    if (selected)
    {
        g.setColour (cyan);
        g.fillRect (0, 0, 6, r.height - 2);
    }

    return image;
}

// The dot is inset by 12 percent of its width, and a fully transparent ring colour means no ring.
// At 50 pixels wide the inset is 6 and the ring 3 thick, of which 1.5 lies outside the fill, so it
// stays within the image.
Image roundDot (const UiCatalogueRecipe& r, Colour fill, Colour ring)
{
    auto image = blank (r.width, r.height);
    Graphics g (image);
    const auto box = image.getBounds().toFloat().reduced ((float) r.width * 0.12f);
    g.setColour (fill);
    g.fillEllipse (box);

    if (! ring.isTransparent())
    {
        g.setColour (ring);
        g.drawEllipse (box, juce::jmax (1.0f, (float) r.width * 0.06f));
    }

    return image;
}

Image checkBox (const UiCatalogueRecipe& r)
{
    auto image = blank (r.width, r.height);
    Graphics g (image);
    const auto box = image.getBounds().toFloat().reduced (2.0f);

    if (r.name.endsWith ("_active"))
    {
        activePlate (g, box, 5.0f);
        Path tick;
        // The tick's three points are fractions of the box, so it scales with the image, while its
        // 3 pixel line does not. The middle point is lowest because y grows downwards.
        tick.startNewSubPath (box.getX() + box.getWidth() * 0.24f, box.getY() + box.getHeight() * 0.52f);
        tick.lineTo (box.getX() + box.getWidth() * 0.43f, box.getY() + box.getHeight() * 0.72f);
        tick.lineTo (box.getX() + box.getWidth() * 0.78f, box.getY() + box.getHeight() * 0.3f);
        g.setColour (juce::Colours::white);
        g.strokePath (tick, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    else
    {
        plate (g, box, 5.0f, surfaceDeep, surface, Colour (150, 150, 150), 2.0f);
    }

    return image;
}

Image sliderThumb (const UiCatalogueRecipe& r)
{
    auto image = blank (r.width, r.height);
    Graphics g (image);
    // The wide inset of 18 percent leaves space for the shadow, whose radius stays at 5 pixels
    // with a 1 pixel drop whatever the size of the thumb.
    const auto box = image.getBounds().toFloat().reduced ((float) r.width * 0.18f);
    Path disc;
    disc.addEllipse (box);
    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 5, { 0, 1 }).drawForPath (g, disc);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white, 0.0f, box.getY(), Colour (214, 218, 220), 0.0f, box.getBottom(), false));
    g.fillPath (disc);
    g.setColour (Colour (160, 166, 168));
    g.strokePath (disc, juce::PathStrokeType (1.0f));
    return image;
}

// Sixteen bars stand 22.5 degrees apart and grow more opaque clockwise, which gives a still
// picture the look of a turning spinner. Thick and thin differ only in the width of the bars.
Image activityRing (const UiCatalogueRecipe& r, bool thick)
{
    auto image = blank (r.width, r.height);
    Graphics g (image);
    const auto centre = image.getBounds().toFloat().getCentre();
    const float outer = (float) r.width * 0.46f, inner = (float) r.width * 0.26f;
    const float barWidth = thick ? (float) r.width * 0.085f : (float) r.width * 0.045f;

    for (int i = 0; i < 16; ++i)
    {
        Path bar;
        bar.addRoundedRectangle (-barWidth / 2, -outer, barWidth, outer - inner, barWidth / 2);
        // Each bar is built pointing up from the origin, turned there, and only then moved to the
        // centre. Moving it first would swing the bars around the image's top left corner.
        bar.applyTransform (juce::AffineTransform::rotation ((float) i * juce::MathConstants<float>::twoPi / 16.0f).translated (centre));
        // The opacity runs from 0.12 for the first bar to 1.0 for the sixteenth. Dividing by 15
        // instead of 16 is what lets the last bar reach full white.
        g.setColour (juce::Colours::white.withAlpha (0.12f + 0.88f * (float) i / 15.0f));
        g.fillPath (bar);
    }

    return image;
}

Image bubblePanel (const UiCatalogueRecipe& r)
{
    auto image = blank (r.width, r.height);
    Graphics g (image);
    const auto box = image.getBounds().toFloat().reduced (3.0f);
    g.setColour (Colour (40, 40, 40).withAlpha (0.92f));
    // A low panel gets fully rounded ends, since the radius is half its height; above 44 pixels of
    // box height it stays at 22. The outline below repeats the same radius and must change with
    // it.
    g.fillRoundedRectangle (box, juce::jmin (box.getHeight() * 0.5f, 22.0f));
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.drawRoundedRectangle (box, juce::jmin (box.getHeight() * 0.5f, 22.0f), 2.0f);
    return image;
}

Image dropHere (const UiCatalogueRecipe& r)
{
    auto image = blank (r.width, r.height);
    Graphics g (image);
    const auto box = image.getBounds().toFloat().reduced ((float) r.width * 0.04f);
    g.setColour (surfaceDeep.withAlpha (0.55f));
    g.fillRoundedRectangle (box, box.getWidth() * 0.06f);

    Path frame;
    frame.addRoundedRectangle (box, box.getWidth() * 0.06f);
    Path dashed;
    const float dashes[] = { box.getWidth() * 0.04f, box.getWidth() * 0.025f };
    // The result is the outline of the dashes, so it is filled further down, not stroked. The
    // array holds one dash and one gap, and the 2 is its number of entries; a box 100 wide gets
    // dashes of 4 and gaps of 2.5 pixels.
    juce::PathStrokeType (juce::jmax (1.5f, box.getWidth() * 0.012f)).createDashedStroke (dashed, frame, dashes, 2);
    g.setColour (Colour (150, 150, 150));
    g.fillPath (dashed);

    const auto side = box.getWidth() * (r.name.startsWith ("box") ? 0.46f : 0.38f);
    drawUiGlyph (g, r.name.startsWith ("box") ? "add" : "photo", box.withSizeKeepingCentre (side, side), Colour (170, 170, 170));
    return image;
}

// Almost every measure is a fraction of the width s, so the icon scales. It fills an s by s square
// from the top left and takes no account of the height, so the recipe should be square.
Image appIcon (const UiCatalogueRecipe& r)
{
    auto image = blank (r.width, r.height);
    Graphics g (image);
    const float s = (float) r.width;
    const auto box = Rectangle<float> (s, s).reduced (s * 0.06f);
    Path plateShape;
    plateShape.addRoundedRectangle (box, s * 0.18f);
    // The shadow takes whole pixels, so the fractions are cut off: at 512 wide the radius is 15
    // and the drop 5.
    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), (int) (s * 0.03f), { 0, (int) (s * 0.01f) }).drawForPath (g, plateShape);
    g.setGradientFill (juce::ColourGradient (Colour (60, 60, 60), 0.0f, box.getY(), Colour (34, 34, 34), 0.0f, box.getBottom(), false));
    g.fillPath (plateShape);

    // a sheet folded along two creases, lit from the top left
    const auto sheet = box.reduced (s * 0.16f);
    // Turns fractions of the sheet into image positions, so the corners and the crease can be
    // given between 0 and 1.
    const auto p = [&sheet] (float x, float y)
    { return juce::Point<float> (sheet.getX() + x * sheet.getWidth(), sheet.getY() + y * sheet.getHeight()); };
    const juce::Point<float> corners[] = { p (0.0f, 0.08f), p (1.0f, 0.0f), p (0.94f, 1.0f), p (0.04f, 0.92f) };
    const auto crease = p (0.48f, 0.46f);
    const Colour faces[] = { Colour (236, 240, 241), Colour (170, 178, 181), Colour (120, 200, 212), Colour (205, 212, 214) };

    for (int i = 0; i < 4; ++i)
    {
        Path face;
        // Each triangle joins two neighbouring corners to the shared crease point, so the four
        // cover the sheet without gaps. The remainder closes the loop: the last one uses corners 3
        // and 0.
        face.addTriangle (corners[i], corners[(i + 1) % 4], crease);
        g.setColour (faces[i]);
        g.fillPath (face);
    }

    g.setColour (cyan);
    g.strokePath (plateShape, juce::PathStrokeType (s * 0.012f));
    return image;
}

Image numberedCircle (const UiCatalogueRecipe& r)
{
    auto image = blank (r.width, r.height);
    Graphics g (image);
    const auto box = image.getBounds().toFloat().reduced (3.0f);
    g.setColour (surfaceRaised);
    g.fillEllipse (box);
    g.setColour (cyan);
    g.drawEllipse (box, 3.0f);
    // The number is read from the digits at the end of the name, so a name ending in "_3" shows 3.
    // Without digits there the value is 0.
    drawUiDigit (g, r.name.getTrailingIntValue(), box.reduced (box.getWidth() * 0.26f), juce::Colours::white, 4.0f);
    return image;
}

// Two frames lie inside each other, both of the given thickness: with a width of 3 the outer one
// covers pixels 0 to 2 from the edge and the inner one 3 to 5. A transparent fill leaves the
// middle as blank made it.
Image frameImage (const UiCatalogueRecipe& r, Colour outer, Colour inner, int width, Colour fill)
{
    auto image = blank (r.width, r.height);
    Graphics g (image);
    g.setColour (fill);
    g.fillAll();
    g.setColour (outer);
    g.drawRect (image.getBounds(), width);
    g.setColour (inner);
    g.drawRect (image.getBounds().reduced (width), width);
    return image;
}

Image innerShadow (const UiCatalogueRecipe& r)
{
    auto image = blank (r.width, r.height);
    Graphics g (image);
    // The depth is 8 percent of the width on all four sides, so a tall image does not get a deeper
    // shadow at its top and bottom.
    const float w = (float) r.width, h = (float) r.height, depth = w * 0.08f;
    const auto dark = juce::Colours::black.withAlpha (0.45f), clear = juce::Colours::black.withAlpha (0.0f);
    g.setGradientFill (juce::ColourGradient (dark, 0.0f, 0.0f, clear, 0.0f, depth, false));
    g.fillRect (0.0f, 0.0f, w, depth);
    g.setGradientFill (juce::ColourGradient (dark, 0.0f, h, clear, 0.0f, h - depth, false));
    g.fillRect (0.0f, h - depth, w, depth);
    // The side bands run the full height and overlap the top and bottom ones, so the corners come
    // out darker: two layers of 45 percent add up to about 70 percent.
    g.setGradientFill (juce::ColourGradient (dark, 0.0f, 0.0f, clear, depth, 0.0f, false));
    g.fillRect (0.0f, 0.0f, depth, h);
    g.setGradientFill (juce::ColourGradient (dark, w, 0.0f, clear, w - depth, 0.0f, false));
    g.fillRect (w - depth, 0.0f, depth, h);
    return image;
}

Image outerShadow (const UiCatalogueRecipe& r)
{
    auto image = blank (r.width, r.height);
    Graphics g (image);
    // The inset and the blur radius are both 5 percent of the width, so the shadow has just room
    // to fade out: at 200 wide both are 10 pixels.
    softShadow (g, image.getBounds().toFloat().reduced ((float) r.width * 0.05f), (float) r.width * 0.05f, 0.8f);
    return image;
}

// The namespace must be written out. Inside this unnamed namespace a plain bar would find only
// this function, which hides the one in genkit.
Image bar (const UiCatalogueRecipe& r) { return genkit::bar (r.width, r.height, 2); }

Image nameField (const UiCatalogueRecipe& r)
{
    auto image = blank (r.width, r.height);
    Graphics g (image);
    plate (g, image.getBounds().toFloat().reduced (1.5f), 8.0f, surfaceDeep, Colour (38, 38, 38), Colour (78, 78, 78), 1.5f);
    return image;
}

Image cursorDropper (const UiCatalogueRecipe& r)
{
    auto image = blank (r.width, r.height);
    Graphics g (image);
    const auto box = image.getBounds().toFloat();
    // a dark halo first, so the white symbol reads on light and dark photos alike
    for (auto offset : { juce::Point<float> (-1, 0), { 1, 0 }, { 0, -1 }, { 0, 1 } })
        drawUiGlyph (g, "eyedropper", box.translated (offset.x, offset.y), juce::Colours::black);

    // The white symbol comes last and covers the black copies, leaving only the rim by which they
    // are shifted.
    drawUiGlyph (g, "eyedropper", box, juce::Colours::white);
    return image;
}

Image highlightBar (const UiCatalogueRecipe& r)
{
    auto image = blank (r.width, r.height);
    Graphics g (image);
    g.setGradientFill (juce::ColourGradient (cyan.withAlpha (0.55f), 0.0f, 0.0f, cyanDark.withAlpha (0.55f), 0.0f, (float) r.height, false));
    g.fillRoundedRectangle (image.getBounds().toFloat().reduced (2.0f), 8.0f);
    return image;
}

Image centreMark (const UiCatalogueRecipe& r)
{
    // left column grey 144, right column grey 228, opaque
    auto image = blank (r.width, r.height);
    Graphics g (image);
    g.setColour (Colour (144, 144, 144));
    g.fillRect (0, 0, 1, r.height);
    g.setColour (Colour (228, 228, 228));
    g.fillRect (1, 0, r.width - 1, r.height);
    return image;
}

Image brushTexture (const UiCatalogueRecipe& r)
{
    // Bristle marks: stretched fractal noise, a warm paper tone below, dark paint above.
    Image image (Image::RGB, r.width, r.height, false, juce::SoftwareImageType());
    const Image::BitmapData data (image, Image::BitmapData::writeOnly);
    TexFractal streaks;
    streaks.cells = 48.0f;
    streaks.octaves = 4;
    streaks.seed = 8101;
    TexFractal blotches;
    blotches.cells = 6.0f;
    blotches.octaves = 3;
    blotches.seed = 8102;

    for (int y = 0; y < r.height; ++y)
    {
        for (int x = 0; x < r.width; ++x)
        {
            // The streaks lie horizontally because x is scaled by 0.25 and y by 2.5: the noise
            // changes ten times faster down the image than across it. The blotches use unscaled
            // positions and vary the paint over larger patches.
            const float streak = texFractalAt ((float) x * 0.25f, (float) y * 2.5f, r.width, r.height, streaks, false);
            const float blotch = texFractalAt ((float) x, (float) y, r.width, r.height, blotches, false);
            const float paint = juce::jlimit (0.0f, 1.0f, 0.5f + 1.6f * streak + 0.9f * blotch);
            // More paint means darker: 0 gives 235, 0.5 gives 140 and 1 gives 45. Green and blue
            // then drop by 6 and 14, which makes the tone warm, so the darkest pixel is 45, 39,
            // 31.
            const auto level = (juce::uint8) juce::jlimit (0, 255, (int) (235.0f - 190.0f * paint));
            data.setPixelColour (x, y, Colour (level, (juce::uint8) juce::jmax (0, level - 6), (juce::uint8) juce::jmax (0, level - 14)));
        }
    }

    return image;
}

Image lightBulbMarker (const UiCatalogueRecipe& r)
{
    // A bulb that stands on any photo: a warm glow, a dark ring for contrast, the glass and
    // its screw base. The light sits at the picture's centre; the selected bulb has a cyan
    // ring. The compact variant is the same bulb a little smaller.
    auto image = blank (r.width, r.height);
    Graphics g (image);
    const auto centre = image.getBounds().toFloat().getCentre();
    const float scale = r.name.startsWith ("tool_M_") ? 0.8f : 1.0f;
    // These radii are in pixels and do not follow the recipe's size. At full scale the glow needs
    // an image 60 pixels across, and a smaller one cuts it off; the compact bulb needs 48.
    const float glow = 30.0f * scale, ring = 17.0f * scale, glass = 12.0f * scale;
    const auto glassCentre = centre.translated (0.0f, -3.0f * scale);

    // The second point of a radial gradient sets its radius, so the glow reaches zero opacity
    // exactly at the rim of the ellipse and shows no edge.
    g.setGradientFill (juce::ColourGradient (Colour (255, 240, 200).withAlpha (0.55f), centre, Colour (255, 240, 200).withAlpha (0.0f), centre.translated (glow, 0.0f), true));
    g.fillEllipse (Rectangle<float> (glow * 2.0f, glow * 2.0f).withCentre (centre));

    g.setColour (surfaceDeep.withAlpha (0.7f));
    g.fillEllipse (Rectangle<float> (ring * 2.0f, ring * 2.0f).withCentre (centre));

    if (stateOf (r.name) == State::active)
    {
        g.setColour (cyan);
        g.drawEllipse (Rectangle<float> (ring * 2.0f, ring * 2.0f).withCentre (centre).reduced (1.0f), 2.5f * scale);
    }

    g.setGradientFill (juce::ColourGradient (Colour (255, 250, 225), glassCentre.translated (-3.0f * scale, -4.0f * scale), Colour (250, 200, 80), glassCentre.translated (0.0f, glass), true));
    g.fillEllipse (Rectangle<float> (glass * 2.0f, glass * 2.0f).withCentre (glassCentre));

    // At full scale the base spans 8 to 14 pixels below the image centre, while the glass ends at
    // 9. It is drawn after the glass to cover that overlap.
    const auto base = Rectangle<float> (10.0f * scale, 6.0f * scale).withCentre (glassCentre.translated (0.0f, glass + 2.0f * scale));
    g.setColour (Colour (170, 170, 170));
    g.fillRoundedRectangle (base, 1.5f * scale);
    g.setColour (surfaceDeep);
    g.drawLine (base.getX(), base.getCentreY(), base.getRight(), base.getCentreY(), 1.0f);
    return image;
}

} // namespace

// Returns an empty string when the names can be used, otherwise a message for the first problem
// found. Each name is compared with those before it, so the message for a clash names the later
// recipe first.
juce::String checkUiCatalogueNames (const std::vector<UiCatalogueRecipe>& recipes)
{
    std::map<juce::String, juce::String> byLowerName;
    std::map<uint32_t, juce::String> byHash;

    for (const auto& r : recipes)
    {
        if (r.name.isEmpty() || ! r.name.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-"))
            return "bad catalogue name \"" + r.name + "\"";

        if (r.width <= 0 || r.height <= 0)
            return "no size for \"" + r.name + "\"";

        // Names that differ only in case count as duplicates: "Icon_A" followed by "icon_a" is
        // rejected. The original spelling is stored beside the lower-case key so that the message
        // can quote it.
        const auto lower = r.name.toLowerCase();

        if (auto it = byLowerName.find (lower); it != byLowerName.end())
            return "duplicate catalogue name \"" + r.name + "\" (and \"" + it->second + "\")";

        byLowerName[lower] = r.name;
        const auto hash = hashNamedBinaryResource (r.name.toRawUTF8());

        // Repeated names have already been turned away above, so a hit here means that two
        // different names give the same hash. The hash is taken from the exact spelling, not the
        // lower-case form.
        if (auto it = byHash.find (hash); it != byHash.end())
            return "catalogue names \"" + r.name + "\" and \"" + it->second + "\" share the hash " + juce::String::toHexString ((juce::int64) hash);

        byHash[hash] = r.name;
    }

    return {};
}

// Keeps the order of the manifest and checks nothing; checkUiCatalogueNames is a separate call for
// the caller to make.
std::vector<UiCatalogueRecipe> getUiCatalogueRecipes()
{
    std::vector<UiCatalogueRecipe> recipes;

    for (const auto& entry : uiImageManifest)
        recipes.push_back ({ entry.name, entry.width, entry.height, entry.jpeg });

    return recipes;
}

// Chooses the drawing by the first test that matches, so exact names and narrow prefixes must stay
// above the broader tests that would also accept them. The comparisons respect case. An unknown
// name is not an error: it ends up as a tool icon.
juce::Image drawUiCatalogueImage (const UiCatalogueRecipe& r)
{
    const auto& n = r.name;

    if (n == "MultiBrush_Preview")
        return brushTexture (r);
    if (n == "icon_png")
        return appIcon (r);
    if (n.startsWith ("Button_Cyan_"))
        return cyanButtonPiece (r);
    if (n.startsWith ("seg_phone_") || n.startsWith ("seg_small_"))
        return segmentPiece (r);
    if (n.startsWith ("ui_rpanel") || n.startsWith ("ui_bpanel") || n.startsWith ("ui_inset"))
        return panelPiece (r);
    if (n.startsWith ("doc_shadow"))
        return documentShadowPiece (r);
    if (n.startsWith ("butn-style-bar") || n.startsWith ("tab-app-name"))
        return styleBarButton (r);
    // This looks anywhere in the name, so it also claims names that begin with "butn_" or "share_"
    // and contain "dialog". Moving it below those prefixes would turn such buttons into icons.
    if (n.contains ("dialog"))
        return dialogButton (r);
    // The trailing underscore matters: "tool_divider-line" has a hyphen at that place, so it
    // passes this test and reaches the two-tone line below.
    if (n.startsWith ("tool_divider_"))
        return toolHolder (r);
    if (n == "icon_vert_divider" || n == "tool_divider-line" || n == "breaker-bar_share" || n == "ui_divider-line")
        return twoToneLine (r);
    if (n.startsWith ("layer_layer"))
        return layerRow (r);
    if (n.startsWith ("sublayer_fx"))
        return subLayerRow (r);
    if (n == "layer_name_bkgnd")
        return nameField (r);
    if (n.startsWith ("check_box"))
        return checkBox (r);
    if (n.startsWith ("ui_slider"))
        return sliderThumb (r);
    if (n == "activity_ring_thin" || n == "activity_ring_thick")
        return activityRing (r, n.endsWith ("thick"));
    if (n.startsWith ("activity-window"))
        return bubblePanel (r);
    if (n.startsWith ("drag-image-here") || n == "box_big_drag_here")
        return dropHere (r);
    if (n.startsWith ("open_circle"))
        return numberedCircle (r);
    if (n == "swipe_dot_active" || n == "BlueButton" || n == "tab_breaker_bar_dot")
        return roundDot (r, cyan, juce::Colours::transparentBlack);
    if (n == "swipe_dot_normal" || n == "BlueButtonDisabled")
        return roundDot (r, Colour (110, 110, 110), juce::Colours::transparentBlack);
    if (n == "Notify_Number_Circle")
        return roundDot (r, cyan, juce::Colours::white);
    if (n == "Thumbnail_Number-Circle")
        return roundDot (r, surfaceDeep.withAlpha (0.75f), cyan);
    if (n == "tab_breaker_bar_gradient")
        return verticalFade (r, false);
    if (n == "bar_top-shadow" || n == "ui_butn-bar_shadowtop")
        return verticalFade (r, true);
    if (n == "ui_butn-bar_shadowbottom")
        return verticalFade (r, false);
    if (n == "ui_butn-bar" || n == "ui_butn-bar_preset")
        return bar (r);
    if (n == "shadow-preset")
        return outerShadow (r);
    if (n == "shadow-image-list")
        return innerShadow (r);
    if (n == "ImageListBorder")
        return frameImage (r, juce::Colours::white, Colour (78, 191, 208), 3, juce::Colours::transparentBlack);
    if (n == "category_frame")
        return frameImage (r, Colour (90, 90, 90), Colour (60, 60, 60), 2, juce::Colours::transparentBlack);
    if (n == "category_placeholder")
        return frameImage (r, Colour (78, 191, 208), Colour (78, 191, 208), 1, juce::Colours::black);
    if (n == "slider_centre_mark")
        return centreMark (r);
    if (n == "ShareTableButton_Down")
        return highlightBar (r);
    if (n == "eyedropper_cursor")
        return cursorDropper (r);
    // These two names also begin with "butn_", so they must be caught before that prefix. They are
    // bare plates without a glyph, and the pressed one is see-through at 45 percent.
    if (n == "butn_tool" || n == "butn_tool-down")
    {
        auto image = blank (r.width, r.height);
        Graphics g (image);
        const auto face = image.getBounds().toFloat().reduced (2.0f);
        n.endsWith ("down") ? plate (g, face, 12.0f, cyan.withAlpha (0.45f), cyanDark.withAlpha (0.45f), cyan, 2.0f)
                            : plate (g, face, 12.0f, surfaceTop, surfaceRaised, edge, 2.0f);
        return image;
    }

    // Tested before the "butn_" and "share_" prefixes and the final fallback, so a name containing
    // "light-bulb" is drawn as a bulb whatever it starts with.
    if (n.contains ("light-bulb"))
        return lightBulbMarker (r);

    if (n.startsWith ("butn_") || n.startsWith ("share_"))
        return iconOnPlate (r, n.startsWith ("butn_"));

    return toolIcon (r);
}

// Encodes in memory and returns the bytes. A failed write throws with the image's name, so the
// caller never receives a partly written picture.
juce::MemoryBlock encodeUiCatalogueImage (const UiCatalogueRecipe& recipe, const juce::Image& image)
{
    juce::MemoryOutputStream out;

    // JPEG stores no transparency, so the flag suits only images that are opaque; the others need
    // PNG, which keeps their soft edges and clear grounds.
    if (recipe.jpeg)
    {
        juce::JPEGImageFormat jpeg;
        jpeg.setQuality (0.88f);

        if (! jpeg.writeImageToStream (image, out))
            throw std::runtime_error ("JPEG encoding failed for " + recipe.name.toStdString());
    }
    else
    {
        juce::PNGImageFormat png;

        if (! png.writeImageToStream (image, out))
            throw std::runtime_error ("PNG encoding failed for " + recipe.name.toStdString());
    }

    return out.getMemoryBlock();
}

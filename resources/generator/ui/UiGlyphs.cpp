/*
 * Draws the catalogue's icons and digits as vector shapes. drawUiGlyph lower-cases the picture's
 * name, walks a chain of substring tests and hands a Canvas to the first symbol function that
 * fits; drawUiDigit goes straight to strokes. The symbol functions give positions and sizes as
 * fractions of the box, and Canvas turns them into pixels, sets the colour and strokes or fills
 * the path. Nothing is kept between calls except in the caller's graphics context, whose current
 * colour changes with the shapes. The order of the name tests matters, because some of the words
 * looked for contain shorter ones that have their own symbol.
 */
#include "UiGlyphs.h"

#include <cmath>

namespace
{
using juce::Path;
using juce::PathStrokeType;
using juce::Point;
using juce::Rectangle;

// Single precision, so that angle products such as 0.75f * pi stay float.
constexpr float pi = juce::MathConstants<float>::pi;

// Every symbol is laid out on a 0..1 unit square and mapped into the box.
struct Canvas
{
    // Held by reference: a Canvas borrows the context and must not outlive it. Two canvases may
    // share one context, as the badge in photo and the lid in eye do.
    juce::Graphics& g;
    Rectangle<float> box;
    juce::Colour colour;
    // In pixels, unlike the coordinates, so a canvas made for a smaller box has to be given its
    // own width.
    float lineWidth;

    // x follows the width and y the height: in a box of 40 by 20 at (10, 10), the point (0.5, 0.5)
    // lands on (30, 20).
    Point<float> p (float x, float y) const { return { box.getX() + x * box.getWidth(), box.getY() + y * box.getHeight() }; }
    // Lengths follow the width alone, which keeps circles, corners and arrow heads undistorted in
    // a box that is not square. Heights that must fit the box use its height instead, as in rect
    // and ellipse.
    float s (float v) const { return v * box.getWidth(); }

    void stroke (const Path& path, float widthScale = 1.0f) const
    {
        // The colour is set for each shape because canvases that share g can differ in colour: eye
        // draws a faint lid and then a slash at full strength. The rounded ends reach half the
        // line width past the end points, so a symbol needs that much room at the edge of the box.
        g.setColour (colour);
        g.strokePath (path, PathStrokeType (lineWidth * widthScale, PathStrokeType::curved, PathStrokeType::rounded));
    }

    void fill (const Path& path) const
    {
        g.setColour (colour);
        g.fillPath (path);
    }

    void line (float x0, float y0, float x1, float y1, float widthScale = 1.0f) const
    {
        Path path;
        path.startNewSubPath (p (x0, y0));
        path.lineTo (p (x1, y1));
        stroke (path, widthScale);
    }

    // Takes unit coordinates and maps them itself, so callers must not send the points through p
    // first. An empty list strokes nothing.
    void polyline (std::initializer_list<Point<float>> points, bool closed = false, float widthScale = 1.0f) const
    {
        Path path;
        bool first = true;

        for (auto pt : points)
        {
            if (first)
                path.startNewSubPath (p (pt.x, pt.y));
            else
                path.lineTo (p (pt.x, pt.y));

            first = false;
        }

        if (closed)
            path.closeSubPath();

        stroke (path, widthScale);
    }

    void circle (float cx, float cy, float r, bool filled = false) const
    {
        Path path;
        path.addEllipse (Rectangle<float> (s (2 * r), s (2 * r)).withCentre (p (cx, cy)));
        filled ? fill (path) : stroke (path);
    }

    // rx is a fraction of the width and ry of the height, so equal radii give a circle only in a
    // square box.
    void ellipse (float cx, float cy, float rx, float ry, bool filled = false) const
    {
        Path path;
        path.addEllipse (Rectangle<float> (s (2 * rx), box.getHeight() * 2 * ry).withCentre (p (cx, cy)));
        filled ? fill (path) : stroke (path);
    }

    void rect (float x, float y, float w, float h, float corner, bool filled = false) const
    {
        Path path;
        // x and y are the top-left corner here, not the centre as in circle. The corner radius
        // follows the width in both directions.
        path.addRoundedRectangle (p (x, y).x, p (x, y).y, s (w), box.getHeight() * h, s (corner));
        filled ? fill (path) : stroke (path);
    }

    void arc (float cx, float cy, float r, float from, float to, float widthScale = 1.0f) const
    {
        Path path;
        // Angles are radians clockwise from 12 o'clock, so -0.5 pi to 0.5 pi is the upper half.
        // The final true starts a new sub-path; without it the outline would not begin at the
        // arc's own first point.
        path.addCentredArc (p (cx, cy).x, p (cx, cy).y, s (r), s (r), 0.0f, from, to, true);
        stroke (path, widthScale);
    }

    void arrowHead (float x, float y, float angle, float size) const
    {
        // A filled triangle pointing along angle (0 = up, clockwise), tip at (x, y).
        Path path;
        // The tip sits on the origin, so scaling and turning leave it there and the move, which
        // must come last, puts it exactly on (x, y). The body trails behind it: size 0.2 gives a
        // head 0.2 long and 0.24 wide at the base. Lines leading to a head therefore end just
        // inside its base and not at the tip, where their round ends would show.
        path.addTriangle (0.0f, 0.0f, -0.6f, 1.0f, 0.6f, 1.0f);
        path.applyTransform (juce::AffineTransform::scale (s (size)).rotated (angle).translated (p (x, y)));
        fill (path);
    }
};

void plus (const Canvas& c, float cx, float cy, float r)
{
    c.line (cx - r, cy, cx + r, cy);
    c.line (cx, cy - r, cx, cy + r);
}

void minus (const Canvas& c, float cx, float cy, float r) { c.line (cx - r, cy, cx + r, cy); }

void bulb (const Canvas& c)
{
    // The arc leaves the bottom quarter open and ends near (0.316, 0.584) and (0.684, 0.584),
    // which is where the neck's outline starts and finishes.
    c.arc (0.5f, 0.4f, 0.26f, -0.75f * pi, 0.75f * pi);
    c.polyline ({ { 0.32f, 0.58f }, { 0.4f, 0.72f }, { 0.6f, 0.72f }, { 0.68f, 0.58f } });
    c.line (0.41f, 0.82f, 0.59f, 0.82f);
    c.line (0.45f, 0.91f, 0.55f, 0.91f);
    // The highlight shares the centre of the glass, so the two have to move together.
    c.arc (0.5f, 0.4f, 0.14f, -0.6f * pi, -0.15f * pi, 0.6f);
}

void infoMark (const Canvas& c)
{
    c.circle (0.5f, 0.5f, 0.4f);
    c.circle (0.5f, 0.3f, 0.045f, true);
    c.line (0.5f, 0.44f, 0.5f, 0.72f, 1.2f);
}

void circularArrow (const Canvas& c, bool clockwise)
{
    c.arc (0.5f, 0.52f, 0.3f, clockwise ? 0.15f * pi : -1.85f * pi, clockwise ? 1.75f * pi : -0.25f * pi);
    const auto tipAngle = clockwise ? 1.75f * pi : -0.25f * pi;
    // Sine for x and minus cosine for y, because angles start at 12 o'clock and y grows downwards.
    // The two tip angles are one full turn apart and give the same spot, about (0.288, 0.308).
    // Centre and radius must match the arc's.
    const auto tip = Point<float> (0.5f + 0.3f * std::sin (tipAngle), 0.52f - 0.3f * std::cos (tipAngle));
    c.arrowHead (tip.x, tip.y, clockwise ? 1.25f * pi : 0.75f * pi, 0.16f);
}

void dice (const Canvas& c)
{
    c.rect (0.18f, 0.18f, 0.64f, 0.64f, 0.12f);

    // The first element names its type so that the loop can deduce the list's element type; bare
    // braces alone would not give one.
    for (auto pt : { Point<float> (0.34f, 0.34f), { 0.66f, 0.34f }, { 0.5f, 0.5f }, { 0.34f, 0.66f }, { 0.66f, 0.66f } })
        c.circle (pt.x, pt.y, 0.055f, true);
}

void undoArrow (const Canvas& c, bool redo)
{
    // dir mirrors the x offsets about 0.5: the curve starts at x 0.8 for undo and at 0.2 for redo.
    // For undo it ends at (0.28, 0.42), inside the head whose tip is at (0.2, 0.5), so no gap
    // shows.
    const float dir = redo ? -1.0f : 1.0f;
    Path path;
    path.startNewSubPath (c.p (0.5f + dir * 0.3f, 0.72f));
    path.cubicTo (c.p (0.5f + dir * 0.35f, 0.3f), c.p (0.5f - dir * 0.05f, 0.25f), c.p (0.5f - dir * 0.22f, 0.42f));
    c.stroke (path);
    c.arrowHead (0.5f - dir * 0.3f, 0.5f, redo ? 0.75f * pi : 1.25f * pi, 0.17f);
}

void star (const Canvas& c, bool filled)
{
    Path path;
    // The centre is a little below the middle because a five-pointed star reaches further up than
    // down: 0.38 above but only about 0.31 below. At 0.53 it spans roughly 0.15 to 0.84.
    path.addStar (c.p (0.5f, 0.53f), 5, c.s (0.16f), c.s (0.38f), 0.0f);
    filled ? c.fill (path) : c.stroke (path);
}

void trayArrow (const Canvas& c, bool down)
{
    c.polyline ({ { 0.2f, 0.6f }, { 0.2f, 0.8f }, { 0.8f, 0.8f }, { 0.8f, 0.6f } });
    // Shaft and head overlap so that they join: pointing down, the shaft ends at 0.52 while the
    // head runs from 0.48 to its tip at 0.66.
    c.line (0.5f, down ? 0.16f : 0.66f, 0.5f, down ? 0.52f : 0.3f);
    c.arrowHead (0.5f, down ? 0.66f : 0.16f, down ? pi : 0.0f, 0.18f);
}

void photo (const Canvas& c, bool withPlus)
{
    c.rect (0.14f, 0.24f, 0.72f, 0.54f, 0.06f);
    c.polyline ({ { 0.2f, 0.72f }, { 0.4f, 0.5f }, { 0.55f, 0.64f }, { 0.66f, 0.54f }, { 0.8f, 0.72f } });
    c.circle (0.66f, 0.38f, 0.05f, true);

    if (withPlus)
    {
        // The badge covers the frame's corner, so it comes after the frame. Its plus is not cut
        // out but painted in a fixed dark grey, whatever colour the caller chose, with arms of
        // 0.08 inside a disc of radius 0.15.
        c.circle (0.8f, 0.24f, 0.15f, true);
        const Canvas knock { c.g, c.box, juce::Colour (0xff202020), c.lineWidth * 0.8f };
        plus (knock, 0.8f, 0.24f, 0.08f);
    }
}

void cropMarks (const Canvas& c)
{
    c.polyline ({ { 0.3f, 0.12f }, { 0.3f, 0.7f }, { 0.88f, 0.7f } });
    c.polyline ({ { 0.12f, 0.3f }, { 0.7f, 0.3f }, { 0.7f, 0.88f } });
}

// A sign above 0 puts a plus in the lens, below 0 a minus, and 0 leaves it empty.
void magnifier (const Canvas& c, int sign)
{
    c.circle (0.43f, 0.43f, 0.25f);
    // The handle starts on the rim: at 45 degrees the lens ends at 0.43 + 0.25 * 0.707, about
    // 0.61.
    c.line (0.61f, 0.61f, 0.84f, 0.84f, 1.4f);

    if (sign > 0)
        plus (c, 0.43f, 0.43f, 0.12f);
    else if (sign < 0)
        minus (c, 0.43f, 0.43f, 0.12f);
}

void grid (const Canvas& c)
{
    for (auto x : { 0.2f, 0.55f })
        for (auto y : { 0.2f, 0.55f })
            c.rect (x, y, 0.25f, 0.25f, 0.05f, true);
}

void splitSquare (const Canvas& c)
{
    c.rect (0.18f, 0.18f, 0.64f, 0.64f, 0.06f);
    Path half;
    half.addTriangle (c.p (0.18f, 0.18f), c.p (0.82f, 0.18f), c.p (0.18f, 0.82f));
    c.fill (half);
}

void fourArrows (const Canvas& c)
{
    c.line (0.5f, 0.22f, 0.5f, 0.78f);
    c.line (0.22f, 0.5f, 0.78f, 0.5f);
    // The heads are 0.14 long, so the upper one spans 0.1 to 0.24 and hides the shaft's round end
    // at 0.22; the other three do the same.
    c.arrowHead (0.5f, 0.1f, 0.0f, 0.14f);
    c.arrowHead (0.5f, 0.9f, pi, 0.14f);
    c.arrowHead (0.1f, 0.5f, -0.5f * pi, 0.14f);
    c.arrowHead (0.9f, 0.5f, 0.5f * pi, 0.14f);
}

void letterT (const Canvas& c)
{
    c.line (0.22f, 0.22f, 0.78f, 0.22f, 1.3f);
    c.line (0.5f, 0.22f, 0.5f, 0.8f, 1.3f);
}

void diagonal (const Canvas& c)
{
    c.line (0.22f, 0.78f, 0.78f, 0.22f);
    c.circle (0.22f, 0.78f, 0.07f, true);
    c.circle (0.78f, 0.22f, 0.07f, true);
}

void chevron (const Canvas& c, float angle)
{
    // An open arrow pointing along angle (0 = up).
    Path path;
    // Built around the origin so that it turns about its own middle before it moves to the box
    // centre. At -0.5 pi the point (0, -0.12) becomes (-0.12, 0), an arrow to the left.
    path.startNewSubPath (-0.22f, 0.12f);
    path.lineTo (0.0f, -0.12f);
    path.lineTo (0.22f, 0.12f);
    path.applyTransform (juce::AffineTransform::scale (c.box.getWidth(), c.box.getWidth()).rotated (angle).translated (c.box.getCentre()));
    c.stroke (path, 1.3f);
}

void house (const Canvas& c)
{
    c.polyline ({ { 0.16f, 0.5f }, { 0.5f, 0.18f }, { 0.84f, 0.5f } });
    // The walls start just under the roof line, which is at about 0.41 where x is 0.26.
    c.polyline ({ { 0.26f, 0.42f }, { 0.26f, 0.82f }, { 0.74f, 0.82f }, { 0.74f, 0.42f } });
    c.rect (0.43f, 0.6f, 0.14f, 0.22f, 0.02f, true);
}

void sliders (const Canvas& c)
{
    const float ys[] = { 0.28f, 0.5f, 0.72f };
    const float knobs[] = { 0.36f, 0.64f, 0.45f };

    for (int i = 0; i < 3; ++i)
    {
        c.line (0.16f, ys[i], 0.84f, ys[i], 0.7f);
        c.circle (knobs[i], ys[i], 0.07f, true);
    }
}

void brush (const Canvas& c)
{
    c.line (0.78f, 0.18f, 0.46f, 0.5f, 1.2f);
    Path tip;
    tip.startNewSubPath (c.p (0.46f, 0.44f));
    tip.quadraticTo (c.p (0.58f, 0.6f), c.p (0.42f, 0.68f));
    tip.quadraticTo (c.p (0.26f, 0.78f), c.p (0.18f, 0.84f));
    tip.quadraticTo (c.p (0.2f, 0.6f), c.p (0.34f, 0.52f));
    tip.closeSubPath();
    c.fill (tip);
}

void eraser (const Canvas& c)
{
    Path body;
    body.addRoundedRectangle (-0.3f, -0.13f, 0.6f, 0.26f, 0.05f);
    body.applyTransform (juce::AffineTransform::scale (c.box.getWidth()).rotated (-0.25f * pi).translated (c.p (0.52f, 0.46f)));
    c.stroke (body);
    c.line (0.2f, 0.84f, 0.8f, 0.84f, 0.7f);
}

void dropper (const Canvas& c)
{
    c.line (0.22f, 0.78f, 0.56f, 0.44f, 1.1f);
    Path bulbPath;
    bulbPath.addRoundedRectangle (-0.09f, -0.2f, 0.18f, 0.3f, 0.08f);
    bulbPath.applyTransform (juce::AffineTransform::scale (c.box.getWidth()).rotated (0.25f * pi).translated (c.p (0.68f, 0.32f)));
    c.fill (bulbPath);
    // The collar crosses the barrel at right angles: its middle, (0.56, 0.44), is the barrel's
    // upper end.
    c.line (0.48f, 0.36f, 0.64f, 0.52f, 1.2f);
}

void halfCircle (const Canvas& c)
{
    c.circle (0.5f, 0.5f, 0.32f);
    Path half;
    // Reducing by 0.18 on each side leaves a radius of 0.32, the same as the outline's, so change
    // both numbers together. From 0 to pi clockwise is the right half.
    half.addPieSegment (c.box.reduced (c.box.getWidth() * 0.18f), 0.0f, pi, 0.0f);
    c.fill (half);
}

void dashedRect (const Canvas& c)
{
    Path frame;
    frame.addRectangle (c.p (0.16f, 0.22f).x, c.p (0.16f, 0.22f).y, c.s (0.68f), c.box.getHeight() * 0.56f);
    Path dashed;
    // Lengths alternate between drawn and skipped, so the array needs an even number of entries.
    const float dashes[] = { c.s (0.08f), c.s (0.06f) };
    PathStrokeType (c.lineWidth).createDashedStroke (dashed, frame, dashes, 2);
    // createDashedStroke has already turned the dashes into outlines, so they are filled; stroking
    // them would thicken them.
    c.fill (dashed);
}

void padlock (const Canvas& c, bool open)
{
    c.rect (0.24f, 0.46f, 0.52f, 0.38f, 0.06f, true);

    if (open)
        c.arc (0.62f, 0.4f, 0.16f, -0.5f * pi, 0.5f * pi);
    else
        c.arc (0.5f, 0.42f, 0.16f, -0.5f * pi, 0.5f * pi);

    // The leg ties the arc's left end to the body, so its x is the arc's centre minus 0.16: 0.62
    // gives 0.46 when open, 0.5 gives 0.34 when closed.
    Path legs;
    legs.startNewSubPath (c.p (open ? 0.46f : 0.34f, 0.42f));
    legs.lineTo (c.p (open ? 0.46f : 0.34f, 0.48f));
    c.stroke (legs);
}

void twoSquares (const Canvas& c)
{
    c.rect (0.18f, 0.3f, 0.42f, 0.42f, 0.05f);
    // Drawn last, so that the solid square covers the corner of the outlined one.
    c.rect (0.4f, 0.18f, 0.42f, 0.42f, 0.05f, true);
}

void sparkle (const Canvas& c)
{
    Path path;
    path.addStar (c.p (0.42f, 0.56f), 4, c.s (0.08f), c.s (0.3f), 0.0f);
    c.fill (path);
    Path small;
    small.addStar (c.p (0.74f, 0.26f), 4, c.s (0.04f), c.s (0.14f), 0.0f);
    c.fill (small);
}

void pencil (const Canvas& c)
{
    Path body;
    body.addRectangle (-0.08f, -0.34f, 0.16f, 0.5f);
    // The 0.02 gap between the body, which ends at 0.16, and this triangle sets the point apart.
    // After the turn the point faces the lower left.
    body.addTriangle (-0.08f, 0.18f, 0.08f, 0.18f, 0.0f, 0.34f);
    body.applyTransform (juce::AffineTransform::scale (c.box.getWidth()).rotated (0.25f * pi).translated (c.p (0.5f, 0.5f)));
    c.fill (body);
}

void cross (const Canvas& c)
{
    c.line (0.3f, 0.3f, 0.7f, 0.7f, 1.3f);
    c.line (0.7f, 0.3f, 0.3f, 0.7f, 1.3f);
}

void calendar (const Canvas& c)
{
    c.rect (0.18f, 0.24f, 0.64f, 0.58f, 0.06f);
    c.line (0.18f, 0.4f, 0.82f, 0.4f);
    c.line (0.34f, 0.16f, 0.34f, 0.3f);
    c.line (0.66f, 0.16f, 0.66f, 0.3f);

    for (auto x : { 0.34f, 0.5f, 0.66f })
        for (auto y : { 0.54f, 0.7f })
            c.circle (x, y, 0.035f, true);
}

void envelope (const Canvas& c)
{
    c.rect (0.14f, 0.26f, 0.72f, 0.48f, 0.05f);
    c.polyline ({ { 0.16f, 0.3f }, { 0.5f, 0.54f }, { 0.84f, 0.3f } });
}

void speech (const Canvas& c)
{
    Path path;
    // Bubble and tail overlap by 0.02 and form one path, filled once, so a translucent colour does
    // not darken where they meet.
    path.addRoundedRectangle (c.p (0.14f, 0.2f).x, c.p (0.14f, 0.2f).y, c.s (0.72f), c.box.getHeight() * 0.46f, c.s (0.1f));
    path.addTriangle (c.p (0.3f, 0.64f), c.p (0.46f, 0.64f), c.p (0.28f, 0.82f));
    c.fill (path);
}

void eye (const Canvas& c, bool slashed, bool dim)
{
    Path lid;
    lid.startNewSubPath (c.p (0.12f, 0.5f));
    // A quadratic curve reaches only halfway to its control point: 0.14 puts the top of the lid at
    // 0.32, and 0.86 the bottom at 0.68.
    lid.quadraticTo (c.p (0.5f, 0.14f), c.p (0.88f, 0.5f));
    lid.quadraticTo (c.p (0.5f, 0.86f), c.p (0.12f, 0.5f));
    lid.closeSubPath();
    // dim weakens the lid and pupil only; the slash below is drawn with c and keeps the full
    // colour.
    const Canvas faint { c.g, c.box, dim ? c.colour.withMultipliedAlpha (0.45f) : c.colour, c.lineWidth };
    faint.stroke (lid);
    faint.circle (0.5f, 0.5f, 0.11f, true);

    if (slashed)
        c.line (0.2f, 0.8f, 0.8f, 0.2f);
}

void alignLines (const Canvas& c, int alignment)
{
    const float widths[] = { 0.64f, 0.44f, 0.56f, 0.36f };

    for (int i = 0; i < 4; ++i)
    {
        // The longest row, 0.64, fills the span from 0.18 to 0.82 in each alignment. The second
        // row, 0.44 wide, starts at 0.18 on the left, 0.38 on the right and 0.28 when centred.
        const float y = 0.24f + 0.17f * (float) i;
        const float w = widths[i];
        const float x = alignment < 0 ? 0.18f : (alignment > 0 ? 0.82f - w : 0.5f - w / 2);
        c.line (x, y, x + w, y, 0.8f);
    }
}

void ellipseGlyph (const Canvas& c, int sign)
{
    c.ellipse (0.44f, 0.52f, 0.3f, 0.2f);

    if (sign > 0)
        plus (c, 0.8f, 0.26f, 0.1f);
    else if (sign < 0)
        minus (c, 0.8f, 0.26f, 0.1f);
}

void trash (const Canvas& c)
{
    c.line (0.2f, 0.28f, 0.8f, 0.28f);
    c.polyline ({ { 0.42f, 0.28f }, { 0.44f, 0.18f }, { 0.56f, 0.18f }, { 0.58f, 0.28f } });
    c.polyline ({ { 0.28f, 0.28f }, { 0.32f, 0.84f }, { 0.68f, 0.84f }, { 0.72f, 0.28f } });
    c.line (0.44f, 0.42f, 0.45f, 0.72f, 0.7f);
    c.line (0.56f, 0.42f, 0.55f, 0.72f, 0.7f);
}
} // namespace

void drawUiDigit (juce::Graphics& g, int digit, juce::Rectangle<float> box, juce::Colour colour, float lineWidth)
{
    // The line width is the caller's, in pixels, and is not derived from the box as it is in
    // drawUiGlyph.
    const Canvas c { g, box, colour, lineWidth };

    switch (digit)
    {
        case 1:
            c.polyline ({ { 0.36f, 0.26f }, { 0.54f, 0.14f }, { 0.54f, 0.86f } });
            break;
        case 2:
        {
            Path path;
            path.startNewSubPath (c.p (0.28f, 0.3f));
            path.cubicTo (c.p (0.3f, 0.08f), c.p (0.74f, 0.1f), c.p (0.7f, 0.34f));
            path.quadraticTo (c.p (0.66f, 0.5f), c.p (0.28f, 0.86f));
            path.lineTo (c.p (0.74f, 0.86f));
            c.stroke (path);
            break;
        }
        case 3:
        {
            // two bowls open to the left, meeting in the middle (angles clockwise from 12 o'clock)
            c.arc (0.5f, 0.32f, 0.18f, -0.4f * pi, pi);
            // The upper bowl ends at 0.32 + 0.18 and this one starts at 0.68 - 0.18, both 0.5, so
            // the radii and centres depend on each other.
            c.arc (0.5f, 0.68f, 0.18f, 0.0f, 1.4f * pi);
            break;
        }
        default:
            c.circle (0.5f, 0.5f, 0.3f);
            break;
    }
}

bool drawUiGlyph (juce::Graphics& g, const juce::String& nameIn, juce::Rectangle<float> box, juce::Colour colour)
{
    // The words tested below must be written in lower case, since contains compares case and the
    // name no longer has capitals.
    const auto name = nameIn.toLowerCase();
    // At 64 pixels the line is 4.8 wide; below about 13 pixels it would drop under one pixel, so
    // it is held at 1.
    const Canvas c { g, box, colour, juce::jmax (1.0f, box.getWidth() * 0.075f) };
    const auto has = [&name] (const char* word)
    { return name.contains (word); };

    // The first hit wins, so a longer word has to stand before a shorter one inside it: "unlock"
    // before "lock", "ellipseadd" before "add", "brush_restore" before "brush". A word also
    // matches in the middle of a name, so "panel" would get the four arrows of "pan". Check a new
    // word against the whole chain, in both directions.
    if (has ("light"))
        bulb (c);
    else if (has ("info"))
        infoMark (c);
    else if (has ("brush_restore"))
    {
        brush (c);
        // The small arrow lies over the brush in a half-size box moved by 0.22, covering 0.47 to
        // 0.97 of the full box and so staying inside it.
        circularArrow (Canvas { g, box.withSizeKeepingCentre (box.getWidth() * 0.5f, box.getHeight() * 0.5f).translated (box.getWidth() * 0.22f, box.getHeight() * 0.22f), colour, c.lineWidth * 0.7f }, true);
    }
    else if (has ("delete-preset"))
        trash (c);
    else if (has ("save-preset") || has ("append_preset") || has ("share_preset"))
        star (c, has ("append"));
    else if (has ("reset")) // after the preset names, which contain the same letters
        circularArrow (c, true);
    else if (has ("random"))
        dice (c);
    else if (has ("undo"))
        undoArrow (c, false);
    else if (has ("redo"))
        undoArrow (c, true);
    else if (has ("save"))
        trayArrow (c, true);
    else if (has ("photo"))
        photo (c, true);
    else if (has ("crop"))
        cropMarks (c);
    else if (has ("zoom-in"))
        magnifier (c, 1);
    else if (has ("zoom-out"))
        magnifier (c, -1);
    else if (has ("products") || has ("unknown_app"))
        grid (c);
    else if (has ("original"))
        splitSquare (c);
    else if (has ("pan") || has ("move"))
        fourArrows (c);
    else if (has ("text"))
        letterT (c);
    else if (has ("diagnol"))
        diagonal (c);
    else if (has ("ellipseadd") || has ("ellipse_new"))
        ellipseGlyph (c, has ("ellipseadd") ? 1 : 0);
    else if (has ("ellipsedelete"))
        ellipseGlyph (c, -1);
    else if (has ("arrowl") || has ("arrow-left"))
        chevron (c, -0.5f * pi);
    else if (has ("arrowr") || has ("arrow-right"))
        chevron (c, 0.5f * pi);
    else if (has ("arrow-up"))
        chevron (c, 0.0f);
    else if (has ("arrow-down") || has ("arrow_down"))
        chevron (c, pi);
    else if (has ("home"))
        house (c);
    else if (has ("adjust"))
        sliders (c);
    else if (has ("eraser"))
        eraser (c);
    else if (has ("brush"))
        brush (c);
    else if (has ("eye-dropper") || has ("eyedropper"))
        dropper (c);
    else if (has ("invert"))
        halfCircle (c);
    else if (has ("selection"))
        dashedRect (c);
    else if (has ("unlock"))
        padlock (c, true);
    else if (has ("lock"))
        padlock (c, false);
    else if (has ("duplicate") || has ("clone"))
        twoSquares (c);
    else if (has ("layer_fx"))
        sparkle (c);
    else if (has ("add"))
        plus (c, 0.5f, 0.5f, 0.26f);
    else if (has ("delete"))
        minus (c, 0.5f, 0.5f, 0.26f);
    else if (has ("edit"))
        pencil (c);
    else if (has ("close"))
        cross (c);
    else if (has ("favorite"))
        star (c, has ("active")); // a filled star marks a favourite preset
    else if (has ("calender"))
        calendar (c);
    else if (has ("contact") || has ("newsletter"))
        envelope (c);
    else if (has ("share_fb"))
        speech (c);
    else if (has ("hide"))
        eye (c, true, false);
    else if (has ("dim"))
        eye (c, false, true);
    else if (has ("show"))
        eye (c, false, false);
    else if (has ("align_left"))
        alignLines (c, -1);
    else if (has ("align_right"))
        alignLines (c, 1);
    else if (has ("align_center"))
        alignLines (c, 0);
    else
        return false;

    // Reached only after a symbol was drawn. When nothing matches, the context has not been
    // touched, so the caller can still draw something else.
    return true;
}

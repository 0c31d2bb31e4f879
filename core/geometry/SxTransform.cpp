/*
 * Places a turned rectangle on an image, answers coverage, hit and overlap questions about it, and
 * resizes or moves it. Centre, size and orientation are the state that callers and dragHandle
 * edit; updateCorners derives the four corners from them, and setUpMapping derives the
 * inverse-mapping terms from the corners. Coverage and overlap tests read that derived state, so
 * updateCorners has to run after an edit and before a query. dragHandle also measures from the
 * stored corners, so they must be current when a drag starts. remapThrough works the other way
 * round, from moved corners back to centre, size and orientation.
 */
#include "core/geometry/SxTransform.h"

#include "core/geometry/SxPolygonClipper.h"
#include "core/geometry/SxRaster.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace
{
SxStrokePoint midpoint (const SxStrokePoint& a, const SxStrokePoint& b) noexcept
{
    // Adds in double, so the sum of two large float coordinates is not rounded before it is
    // halved.
    return pointAt (((double) a.x + b.x) / 2.0, ((double) a.y + b.y) / 2.0);
}

SxClipPolygon clipPolygonOf (const SxTransform& t)
{
    const auto& c = t.corners;
    SxClipPolygon polygon;
    // Corners are stored column by column (top-left, bottom-left, top-right, bottom-right), so the
    // outline visits 0, 1, 3, 2; taking them in index order would make the outline cross itself.
    // The first corner is repeated to close the contour.
    polygon.addContour ({ { c[0].x, c[0].y }, { c[1].x, c[1].y }, { c[3].x, c[3].y }, { c[2].x, c[2].y }, { c[0].x, c[0].y } });
    return polygon;
}
} // namespace

//==============================================================================
SxTransform::SxTransform() noexcept
{
    size.x = 100.0f;
    size.y = 100.0f;
}

SxTransform::SxTransform (const SxStrokePoint& centre, double newOrientation, const SxStrokePoint& newSize) noexcept
    : center (centre), orientation (newOrientation), size (newSize)
{
}

void SxTransform::updateCorners() noexcept
{
    const double c = std::cos (orientation), s = std::sin (orientation);
    const double halfW = size.x / 2.0, halfH = size.y / 2.0;

    auto place = [&] (SxStrokePoint& corner, double lx, double ly)
    {
        corner = pointAt (center.x + lx * c + ly * s, center.y - lx * s + ly * c);
        // The corners take the centre's pressure, since pointAt is given only a position.
        corner.pressure = center.pressure;
    };

    place (corners[0], -halfW, -halfH);
    place (corners[1], -halfW, halfH);
    place (corners[2], halfW, -halfH);
    place (corners[3], halfW, halfH);

    // Has to follow the four corners, because the mapping terms are computed from them.
    setUpMapping();
}

void SxTransform::rescale (const SxStrokePoint& newSize, const SxStrokePoint& oldSize, int fitMode) noexcept
{
    rescalePoint (center, newSize, oldSize, fitMode);
    rescalePoint (size, newSize, oldSize, fitMode);
}

void SxTransform::getBoundingBox (SxBounds& out) const noexcept
{
    out = integerBoxOf (corners, 4);
}

//==============================================================================
void SxQuadMapping::setUpMapping() noexcept
{
    const auto& tl = corners[0];
    const auto& tr = corners[2];
    origin = tl;

    const float length = distanceBetween (tl, tr);
    invTopLength = 1.0f / length;
    topAxisX = (tr.x - tl.x) / length;
    topAxisY = (tr.y - tl.y) / length;

    // These are copies because toSegmentFrame rewrites its first argument in place. The frame has
    // the top edge as its unit length: for a 100 x 50 rectangle bl becomes (0, 0.5) and br (1,
    // 0.5).
    auto bl = corners[1];
    auto br = corners[3];
    toSegmentFrame (bl, tl, tr);
    toSegmentFrame (br, tl, tr);

    // g is the depth of the right side relative to the left. skewU shears the bottom-left corner
    // back to u = 0, and denomU then scales the bottom edge so that the bottom-right corner lands
    // on u = 1. For the 100 x 50 rectangle g is 1, so denomU = (1 - 0 - 1) / 1 and denomV = 1 - 1
    // are both 0.
    const float g = br.y / bl.y;
    skewU = -bl.x;
    denomU = (br.x - bl.x * g - 1.0f) / g;
    denomV = g - 1.0f;
    vScale = invTopLength / bl.y;
}

void SxQuadMapping::mapToUnit (float& x, float& y) const noexcept
{
    const float dx = x - origin.x;
    const float dy = y - origin.y;
    // u0 is the distance along the top edge in top-edge lengths; v1 is the distance away from it,
    // scaled to 1 at the bottom-left corner. With the top-left of an unturned 100 x 50 rectangle
    // at (0, 0), vScale is 0.01 / 0.5 = 0.02, so the point (25, 25) gives u0 = 0.25 and v1 = 0.5.
    const float u0 = (topAxisX * dx + topAxisY * dy) * invTopLength;
    const float v1 = (topAxisX * dy - topAxisY * dx) * vScale;
    const float x1 = u0 + skewU * v1;
    // A rectangle (the usual case) has zero terms: its divisions are by exactly 1.
    x = denomU == 0.0f ? x1 : (float) ((double) x1 / ((double) denomU * (double) v1 + 1.0));
    y = denomV == 0.0f ? v1 : (float) ((double) v1 / ((double) x1 * (double) denomV + 1.0));
}

void SxQuadMapping::mapFromUnit (float& u, float& v) const noexcept
{
    const auto& tl = corners[0];
    const auto& bl = corners[1];
    const auto& tr = corners[2];
    const auto& br = corners[3];
    // Walks down the left and the right edge by v, then across between those two points by u. It
    // reads only the corners, not the mapping terms, and values outside 0..1 extrapolate beyond
    // the edges.
    const float leftX = tl.x + (bl.x - tl.x) * v, leftY = tl.y + (bl.y - tl.y) * v;
    const float rightX = tr.x + (br.x - tr.x) * v, rightY = tr.y + (br.y - tr.y) * v;
    const float x = leftX + (rightX - leftX) * u;
    const float y = leftY + (rightY - leftY) * u;
    u = x;
    v = y;
}

float SxTransform::getCoverageAt (float x, float y, bool antialias) const noexcept
{
    mapToUnit (x, y);
    return coverageFromUnit (x, y, antialias);
}

bool SxTransform::containsPoint (const SxStrokePoint& point) const noexcept
{
    // Uses the soft coverage, so points in the strip less than one pixel outside an edge count as
    // contained.
    return getCoverageAt (point.x, point.y, true) != 0.0f;
}

bool SxTransform::intersectsBounds (const SxBounds& box) const noexcept
{
    if (box == SxBounds::empty())
        return false;

    // A box that is empty without being equal to SxBounds::empty() skips only this corner test and
    // still goes through the tests below.
    if (! box.isEmpty())
        for (const int i : { 0, 2, 1, 3 }) // top-left, top-right, bottom-left, bottom-right
            if (box.containsPoint (corners[i]))
                return true;

    // The rectangle is convex, so when it holds all four corners of the box it holds the whole
    // box.
    if (getCoverageAt (box.left, box.top, true) != 0.0f
        && getCoverageAt (box.left, box.bottom, true) != 0.0f
        && getCoverageAt (box.right, box.top, true) != 0.0f
        && containsPoint (pointAt (box.right, box.bottom)))
        return true;

    const SxSegment boxEdges[] = {
        { pointAt (box.left, box.bottom), pointAt (box.left, box.top) },
        { pointAt (box.left, box.bottom), pointAt (box.right, box.bottom) },
        { pointAt (box.right, box.bottom), pointAt (box.right, box.top) },
        { pointAt (box.right, box.top), pointAt (box.left, box.top) }
    };

    SxBounds crossings = SxBounds::empty();
    int numCrossings = 0;

    for (int i = 0; i < 4; ++i)
    {
        SxSegment edge;
        getEdgeSegment (i, edge);

        for (const auto& boxEdge : boxEdges)
        {
            SxStrokePoint crossing;

            if (edge.findIntersection (boxEdge, crossing))
            {
                crossings.expandToInclude (crossing);
                ++numCrossings;
            }
        }
    }

    if (numCrossings < 1 || numCrossings > 4)
        return false;

    return ! (crossings == SxBounds::empty() || crossings == SxBounds {});
}

SxBounds SxTransform::getIntersectionBounds (const SxTransform& other) const
{
    SxClipPolygon result;

    // Works on the stored corners of both rectangles, so both need updateCorners first. Two convex
    // shapes meet in at most one piece, which is why only the first contour is read.
    if (! clipPolygons (clipPolygonOf (*this), clipPolygonOf (other), SxClipOperation::intersection, result)
        || result.contours.empty() || result.contours.front().vertices.empty())
        return SxBounds::empty();

    auto box = SxBounds::empty();

    for (const auto& v : result.contours.front().vertices)
        box.expandToInclude (pointAt (v.x, v.y));

    return box;
}

bool SxTransform::overlaps (const SxTransform& other) const
{
    auto holdsAllCorners = [] (const SxTransform& outer, const SxTransform& inner)
    {
        for (const auto& corner : inner.corners)
            if (outer.getCoverageAt (corner.x, corner.y, true) == 0.0f)
                return false;

        return true;
    };

    // Cheap test before the polygon clip. A corner lying exactly on the other's right or bottom
    // edge has coverage 0, so that case is left to the clip below.
    if (holdsAllCorners (*this, other) || holdsAllCorners (other, *this))
        return true;

    return ! getIntersectionBounds (other).isEmpty();
}

SxStrokePoint SxTransform::getHandlePoint (int index) const noexcept
{
    switch (index)
    {
        case 0:
        case 1:
        case 2:
        case 3:
            return corners[index];
        case 4:
            return midpoint (corners[0], corners[2]);
        case 5:
            return midpoint (corners[1], corners[3]);
        case 6:
            return midpoint (corners[0], corners[1]);
        case 7:
            return midpoint (corners[2], corners[3]);
        default:
            break;
    }

    jassertfalse; // handles are 0..7
    return center;
}

void SxTransform::dragHandle (int handle, const SxStrokePoint& point, bool keepAspect, bool keepCentre, const SxStrokePoint& minimum) noexcept
{
    if (handle < 0 || handle > 7)
        return;

    const double c = std::cos (orientation), s = std::sin (orientation);
    const double oldW = size.x, oldH = size.y;
    // Used for corner drags with keepAspect, which therefore need a height other than 0.
    const double ratio = oldW / oldH;

    // Moves the centre by a vector of the rectangle's own frame.
    auto moveCentre = [&] (double lx, double ly)
    {
        center.x = (float) (center.x + lx * c + ly * s);
        center.y = (float) (center.y - lx * s + ly * c);
    };

    // The dragged point relative to a reference, in the rectangle's frame.
    auto frameOffset = [&] (const SxStrokePoint& reference)
    {
        const double dx = (double) point.x - reference.x, dy = (double) point.y - reference.y;
        // The inverse of the turn in updateCorners: an image offset of (lx c + ly s, -lx s + ly c)
        // comes back as (lx, ly).
        return std::make_pair (c * dx - s * dy, s * dx + c * dy);
    };

    if (handle < 4)
    {
        static constexpr int opposite[] = { 3, 2, 1, 0 };
        const bool onLeft = handle < 2;
        const bool onTop = handle == 0 || handle == 2;
        const auto [lx, ly] = frameOffset (corners[opposite[handle]]);

        // Measured from the opposite corner, a left or top handle lies on the negative side, hence
        // the sign change. Dragging past the opposite corner gives a negative extent, which the
        // minimum replaces, so the rectangle does not flip.
        double newW = std::max (onLeft ? -lx : lx, (double) minimum.x);
        double newH = std::max (onTop ? -ly : ly, (double) minimum.y);

        if (keepAspect)
        {
            // The dimension that is larger in proportion decides. A 100 x 50 rectangle dragged to
            // 160 x 60 has ratio 2; 160 exceeds 60 * 2, so the height becomes 80. The other
            // dimension is only raised, so positive minimums still hold.
            if (std::abs (newW) > std::abs (newH * ratio))
                newH = std::copysign (std::abs (newW / ratio), newH);
            else
                newW = std::copysign (std::abs (newH * ratio), newW);
        }

        size.x = (float) newW;
        size.y = (float) newH;

        // Half of the growth goes to the centre so that the opposite corner stays put: widening
        // 100 to 140 from a right corner moves the centre 20 along the rectangle's own x axis.
        if (! keepCentre)
            moveCentre ((onLeft ? -0.5 : 0.5) * (newW - oldW), (onTop ? -0.5 : 0.5) * (newH - oldH));

        return;
    }

    // Edges: the dimension across the dragged edge changes; the opposite edge stays,
    // or with keepAspect the rectangle grows on both sides about its centre.
    static constexpr int oppositeEdge[] = { 5, 4, 7, 6 };
    const auto [lx, ly] = frameOffset (getHandlePoint (oppositeEdge[handle - 4]));
    const bool across = handle == 4 || handle == 5; // top or bottom: the height
    const bool towardNegative = handle == 4 || handle == 6; // top or left
    const double reach = across ? ly : lx;
    const double oldValue = across ? oldH : oldW;
    const double newValue = std::max (towardNegative ? -reach : reach, (double) (across ? minimum.y : minimum.x));
    float& dimension = across ? size.y : size.x;

    if (keepAspect)
    {
        dimension = (float) (oldValue + 2.0 * (newValue - oldValue));
    }
    else
    {
        dimension = (float) newValue;
        const double shift = (towardNegative ? -0.5 : 0.5) * (newValue - oldValue);
        moveCentre (across ? 0.0 : shift, across ? shift : 0.0);
    }
}

void SxTransform::remapThrough (SxTransform target, SxTransform source) noexcept
{
    SxStrokePoint moved[4];

    for (int i = 0; i < 4; ++i)
    {
        float u = corners[i].x, v = corners[i].y;
        // The source needs current mapping terms, while the target needs only its corners, since
        // mapFromUnit reads nothing else.
        source.mapToUnit (u, v);
        target.mapFromUnit (u, v);
        moved[i] = pointAt (u, v);
    }

    const auto& tl = moved[0];
    const auto& bl = moved[1];
    const auto& tr = moved[2];
    const auto& br = moved[3];

    // The moved corners need not form a rectangle, so height and width are taken as the distances
    // between opposite edges and the shape is rebuilt as a rectangle about the middle of its
    // diagonal.
    const float newHeight = SxSegment (bl, br).distanceToSegment (SxSegment (tl, tr));
    const float newWidth = SxSegment (bl, tl).distanceToSegment (SxSegment (br, tr));
    size = pointAt (newWidth, newHeight);
    center = midpoint (tl, br);

    // The angle is read along the longer axis, where rounding of the coordinates disturbs it
    // least. From left middle to centre an unturned rectangle gives atan2 (positive, 0) = pi / 2,
    // so a quarter turn is taken off; from top middle to centre it gives 0 directly.
    if (newWidth > newHeight)
    {
        const auto leftMiddle = midpoint (tl, bl);
        orientation = std::atan2 ((double) center.x - leftMiddle.x, (double) center.y - leftMiddle.y) - juce::MathConstants<double>::halfPi;
    }
    else
    {
        const auto topMiddle = midpoint (tl, tr);
        orientation = std::atan2 ((double) center.x - topMiddle.x, (double) center.y - topMiddle.y);
    }

    updateCorners();
}

void SxTransform::getEdgeSegment (int index, SxSegment& out) const noexcept
{
    // Each edge starts at the corner where the one before it ended, so edges 0 to 3 walk the
    // outline once.
    static constexpr int ends[4][2] = { { 0, 1 }, { 1, 3 }, { 3, 2 }, { 2, 0 } };

    if (index < 0 || index > 3)
        return;

    out.mPt1 = corners[ends[index][0]];
    out.mPt2 = corners[ends[index][1]];
}

/*
 * Computes with boxes, line segments and plain vectors in image coordinates. Boxes have inclusive
 * edges, so sizes add 1, and they grow from a reserved empty value with reversed edges that has to
 * be recognised before its numbers are used. Distances and crossings read a segment's end points
 * directly and do not depend on its cache. The integer crossing test carries both the box-edge
 * search and the segment-to-segment distance. Apart from the random edge point, results follow
 * from the arguments alone.
 */
#include "core/geometry/SxGeometry.h"

#include "core/base/SxRandom.h"
#include "core/geometry/SxRaster.h"

#include <algorithm>
#include <cmath>

//==============================================================================
bool SxBounds::isEmpty() const noexcept
{
    // The comparison is exact: another box with reversed edges does not count as empty. A box
    // holding just the pixel (0, 0) does, though expandToInclude and unionBounds still grow it as
    // a real box.
    return *this == empty() || (left == 0.0f && top == 0.0f && right == 0.0f && bottom == 0.0f);
}

bool SxBounds::containsPoint (const SxStrokePoint& p) const noexcept
{
    // The empty test matters for four zeros, which would otherwise contain the origin.
    return ! isEmpty() && left <= p.x && p.x <= right && top <= p.y && p.y <= bottom;
}

bool SxBounds::clipTo (const SxBounds& limits) noexcept
{
    if (isEmpty())
    {
        *this = limits;
        return true;
    }

    // The second clamp on each edge handles boxes wholly outside. With limits 0..99, a box from
    // 120 to 150 becomes 99..99 and one from -30 to -10 becomes 0..0. The result still covers a
    // line of pixels, and false does not tell the caller that this happened.
    left = std::min (std::max (left, limits.left), limits.right);
    right = std::max (std::min (right, limits.right), limits.left);
    top = std::min (std::max (top, limits.top), limits.bottom);
    bottom = std::max (std::min (bottom, limits.bottom), limits.top);
    return false;
}

void SxBounds::expandToInclude (const SxStrokePoint& p) noexcept
{
    // Assigning the point directly also lets a box start beyond 50000, where min against the empty
    // value would keep 50000 as the left edge.
    if (*this == empty())
    {
        *this = { p.x, p.y, p.x, p.y };
        return;
    }

    left = std::min (left, p.x);
    right = std::max (right, p.x);
    top = std::min (top, p.y);
    bottom = std::max (bottom, p.y);
}

SxStrokePoint SxBounds::randomEdgePoint() const
{
    // Each edge is equally likely whatever its length. The clamp covers a random value of exactly
    // 1, which would give edge 4.
    const int edge = std::clamp ((int) (4.0f * randomFloat()), 0, 3);
    const float along = randomFloat();
    // For the box (10, 10, 19, 14) w is 10 and h is 5, so a point on the right edge has x = 10
    // relative to left, which is image x 20.
    const auto w = (float) truncCoordinate (right - left + 1.0f);
    const auto h = (float) truncCoordinate (bottom - top + 1.0f);

    switch (edge)
    {
        case 0:  return { along * w, 0.0f };
        case 1:  return { w, along * h };
        case 2:  return { along * w, h };
        default: return { 0.0f, along * h };
    }
}

bool SxBounds::findSegmentIntersection (const SxSegment& segment, SxStrokePoint& out) const noexcept
{
    const SxStrokePoint topLeft { left, top }, topRight { right, top };
    const SxStrokePoint bottomRight { right, bottom }, bottomLeft { left, bottom };
    const SxSegment edges[] = { { topLeft, topRight }, { topRight, bottomRight },
                                { bottomRight, bottomLeft }, { bottomLeft, topLeft } };

    // The order of the edges decides, not the distance from the segment's start, when the segment
    // crosses two of them. A segment wholly inside gives false and leaves out untouched.
    for (const auto& edge : edges)
        if (segment.findIntersection (edge, out))
            return true;

    return false;
}

void unionBounds (SxBounds& box, const SxBounds& other) noexcept
{
    // Only box is tested. An empty other changes nothing while coordinates stay within +/- 50000,
    // but four zeros in other count as a real box and pull the origin in.
    if (box == SxBounds::empty())
    {
        box = other;
        return;
    }

    box.left = std::min (box.left, other.left);
    box.top = std::min (box.top, other.top);
    box.right = std::max (box.right, other.right);
    box.bottom = std::max (box.bottom, other.bottom);
}

SxBounds limitBoundsSize (SxBounds& a, const SxBounds& b) noexcept
{
    const int w = truncCoordinate (a.right - a.left + 1.0f);
    const int h = truncCoordinate (a.bottom - a.top + 1.0f);
    const int limitW = truncCoordinate (b.right - b.left + 1.0f);
    const int limitH = truncCoordinate (b.bottom - b.top + 1.0f);

    // A size of 0 or less, as the empty value gives, leaves here too, before the division by h.
    if ((w <= limitW && h <= limitH) || w <= 0 || h <= 0)
        return a;

    // The orientation picks the limiting side, not the ratio of the two boxes.
    const float aspect = (float) w / (float) h;
    int newW, newH;

    // The side that is not limited follows the aspect and may remain above its own limit: 200 x
    // 100 against 50 x 50 becomes 100 x 50.
    if (aspect > 1.0f)
    {
        newH = limitH;
        newW = truncCoordinate ((float) limitH * aspect);
    }
    else
    {
        newW = limitW;
        newH = truncCoordinate ((float) limitW / aspect);
    }

    a.right = a.left + (float) newW - 1.0f;
    a.bottom = a.top + (float) newH - 1.0f;

    // Limiting one side can enlarge the box: 100 x 80 against 50 x 90 would become 112 x 90, so
    // the old size, in whole pixels, is put back.
    if (truncCoordinate (a.right - a.left + 1.0f) > w || truncCoordinate (a.bottom - a.top + 1.0f) > h)
    {
        a.right = a.left + (float) w - 1.0f;
        a.bottom = a.top + (float) h - 1.0f;
    }

    return a;
}

//==============================================================================
SxSegment::SxSegment (const SxStrokePoint& start, const SxStrokePoint& end) noexcept
    : mPt1 (start), mPt2 (end)
{
    updateCache();
}

// Nothing calls this when mPt1 or mPt2 is written later, so run it after moving an end and before
// reading the cached values. At zero length the direction is 0 / 0, thus NaN; check mLength first.
void SxSegment::updateCache() noexcept
{
    mDx = (double) mPt2.x - (double) mPt1.x;
    mDy = (double) mPt2.y - (double) mPt1.y;
    mLength = std::sqrt (mDx * mDx + mDy * mDy);
    mDirX = mDx / mLength;
    mDirY = mDy / mLength;
    mInvLength = 1.0 / mLength;
}

float SxSegment::distanceToPoint (const SxStrokePoint& p) const noexcept
{
    const float dx = mPt2.x - mPt1.x;
    const float dy = mPt2.y - mPt1.y;
    SxStrokePoint nearest = mPt1;

    if (dx != 0.0f || dy != 0.0f)
    {
        // t is the position of p's projection along the segment. From (0, 0) to (10, 0), the point
        // (13, 4) has t = 1.3 and is measured from the end, giving 5; (4, 3) has t = 0.4 and gives
        // 3. A negative t keeps mPt1.
        const float t = ((p.x - mPt1.x) * dx + (p.y - mPt1.y) * dy) / (dx * dx + dy * dy);

        if (t > 1.0f)
            nearest = mPt2;
        else if (t >= 0.0f)
            nearest = { mPt1.x + t * dx, mPt1.y + t * dy };
    }

    return distanceBetween (p, nearest);
}

namespace
{
    using Wide = __int128;

    bool sameSignNonZero (Wide a, Wide b) noexcept
    {
        // Zero means an end lies on the line; refusing it here lets touching segments count as
        // crossing.
        return a != 0 && b != 0 && ((a > 0) == (b > 0));
    }

    // Rounds num / denom to the nearest whole number, halves away from zero.
    Wide roundedQuotient (Wide num, Wide denom) noexcept
    {
        // The half divisor is added in the numerator's direction because integer division
        // truncates towards zero: 7 / 2 becomes 8 / 2 = 4, and -7 / 2 becomes -4.
        const Wide offset = (denom < 0 ? -denom : denom) / 2;
        return (num < 0 ? num - offset : num + offset) / denom;
    }
} // namespace

bool SxSegment::findIntersection (const SxSegment& other, SxStrokePoint& out) const noexcept
{
    // Coordinates become whole numbers (clamped far outside any image, so the products
    // below stay within 128 bits).
    const Wide x1 = truncCoordinate (mPt1.x), y1 = truncCoordinate (mPt1.y);
    const Wide x2 = truncCoordinate (mPt2.x), y2 = truncCoordinate (mPt2.y);
    const Wide x3 = truncCoordinate (other.mPt1.x), y3 = truncCoordinate (other.mPt1.y);
    const Wide x4 = truncCoordinate (other.mPt2.x), y4 = truncCoordinate (other.mPt2.y);

    // a1 * x + b1 * y + c1 is 0 on this segment's line, and its sign tells the side. Both ends of
    // other on one side rule out a crossing; the same test with the roles swapped is needed
    // because the first one checks against an endless line.
    const Wide a1 = y2 - y1, b1 = x1 - x2, c1 = x2 * y1 - x1 * y2;

    if (sameSignNonZero (a1 * x3 + b1 * y3 + c1, a1 * x4 + b1 * y4 + c1))
        return false;

    const Wide a2 = y4 - y3, b2 = x3 - x4, c2 = x4 * y3 - x3 * y4;

    if (sameSignNonZero (a2 * x1 + b2 * y1 + c2, a2 * x2 + b2 * y2 + c2))
        return false;

    const Wide denom = a1 * b2 - a2 * b1;

    // Collinear segments pass both side tests with zeros and are stopped here. So is a segment
    // whose ends truncate to the same whole point, such as (3.2, 3.2) to (3.8, 3.8).
    if (denom == 0)
        return false;

    // Solves the two line equations. For (0, 0)-(10, 10) and (0, 10)-(10, 0), denom is -200 and
    // both numerators are -1000, giving (5, 5).
    out.x = (float) roundedQuotient (b1 * c2 - b2 * c1, denom);
    out.y = (float) roundedQuotient (a2 * c1 - a1 * c2, denom);
    return true;
}

float SxSegment::distanceToSegment (const SxSegment& other) const noexcept
{
    SxStrokePoint crossing;

    if (findIntersection (other, crossing))
        return 0.0f;

    // When two segments do not cross, the shortest link touches an end of one of them, so four end
    // distances suffice. Overlapping collinear segments, which findIntersection rejects, still
    // come out as 0 this way.
    return std::min ({ 65535.0f,
                       other.distanceToPoint (mPt1), other.distanceToPoint (mPt2),
                       distanceToPoint (other.mPt1), distanceToPoint (other.mPt2) });
}

//==============================================================================
bool isZeroPoint (const SxStrokePoint& p) noexcept
{
    return p.x == 0.0f && p.y == 0.0f;
}

void clampPointToBounds (SxStrokePoint& p, const SxBounds& box) noexcept
{
    // Expects left <= right and top <= bottom; with reversed edges the right and bottom win, so
    // the empty value sends the point to (-50000, -50000).
    p.x = std::min (std::max (box.left, p.x), box.right);
    p.y = std::min (std::max (box.top, p.y), box.bottom);
}

float distanceBetween (const SxStrokePoint& a, const SxStrokePoint& b) noexcept
{
    return std::sqrt (squaredDistanceBetween (a, b));
}

float squaredDistanceBetween (const SxStrokePoint& a, const SxStrokePoint& b) noexcept
{
    return square (b.y - a.y) + square (b.x - a.x);
}

float vectorLength (const SxStrokePoint& v) noexcept
{
    return std::sqrt (v.x * v.x + v.y * v.y);
}

SxStrokePoint midpointOf (const SxStrokePoint& a, const SxStrokePoint& b) noexcept
{
    return { (a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f };
}

float distanceToLine (const SxStrokePoint& p, const SxStrokePoint& a, const SxStrokePoint& b) noexcept
{
    const float length = distanceBetween (a, b);

    if (length == 0.0f)
        return distanceBetween (p, a);

    // The cross product is the area over the base a to b, so dividing by the length leaves the
    // height. For a (0, 0), b (10, 0) and p (13, 4) that is 40 / 10 = 4, as the line goes on past
    // b.
    return std::abs ((p.x - a.x) * (b.y - a.y) - (p.y - a.y) * (b.x - a.x)) / length;
}

SxStrokePoint perpendicularOf (const SxStrokePoint& v, bool flag) noexcept
{
    // With y downwards, (1, 0) turns to point up the image when flag is true and down when false.
    return flag ? SxStrokePoint { v.y, -v.x } : SxStrokePoint { -v.y, v.x };
}

void rotateVector (SxStrokePoint& v, float angle) noexcept
{
    const float c = std::cos (angle), s = std::sin (angle);
    // Both results are formed before v is written, since y needs the old x. A positive angle turns
    // clockwise on screen: a quarter turn takes (1, 0) to (0, 1).
    const float x = v.x * c - v.y * s;
    const float y = v.y * c + v.x * s;
    v.x = x;
    v.y = y;
}

void rotatePointAround (SxStrokePoint& p, float angle, const SxStrokePoint& centre) noexcept
{
    SxStrokePoint offset = p;
    offset.x -= centre.x;
    offset.y -= centre.y;
    rotateVector (offset, angle);
    p.x = offset.x + centre.x;
    p.y = offset.y + centre.y;
}

void rescalePoint (SxStrokePoint& p, const SxStrokePoint& newSize, const SxStrokePoint& oldSize, int fitMode) noexcept
{
    // Both sides of oldSize must be non-zero. From 100 x 50 to 200 x 200 the ratios are 2 and 4,
    // so filling scales by 4 and fitting inside by 2.
    const float ratioX = newSize.x / oldSize.x;
    const float ratioY = newSize.y / oldSize.y;

    switch (fitMode)
    {
        case sxFitStretch:
            p.x = ratioX * p.x;
            p.y = ratioY * p.y;
            break;

        case sxFitFill:
        case sxFitInside:
        {
            const float s = fitMode == sxFitFill ? std::max (ratioX, ratioY) : std::min (ratioX, ratioY);
            p.x = s * p.x;
            p.y = s * p.y;
            break;
        }

        case sxFitInsideCentred:
        {
            const float s = std::min (ratioX, ratioY);
            // The free space is split evenly: in the same example y gets (200 - 100) / 2 = 50, and
            // the old middle (50, 25) lands on the new middle (100, 100).
            p.x = s * p.x + (newSize.x - s * oldSize.x) / 2.0f;
            p.y = s * p.y + (newSize.y - s * oldSize.y) / 2.0f;
            break;
        }

        default:
            break;
    }
}

float smoothCubicInterpolate (float t, float p0, float p1, float p2, float p3) noexcept
{
    // Curves a and b both run from p1 to p2; a is bent by p0 and b by p3, and f fades from a to b.
    // The result can overshoot its inputs: 0, 10, 10, 0 at t = 0.5 gives 11.875.
    const float f = t * t * (3.0f - 2.0f * t);
    const float a = (p1 - (p0 + p2) / 2.0f) * (1.0f - t * t * t) + p0 + (p2 - p0) * (t + 1.0f) / 2.0f;
    const float u = 1.0f - t;
    const float b = (1.0f - u * u * u) * (p2 - (p1 + p3) / 2.0f) + p1 + (p3 - p1) * t / 2.0f;
    return a * (1.0f - f) + b * f;
}

void interpolatePointSmooth (SxStrokePoint& out, const SxStrokePoint& p0, const SxStrokePoint& p1,
                             const SxStrokePoint& p2, const SxStrokePoint& p3, float t) noexcept
{
    out.x = smoothCubicInterpolate (t, p0.x, p1.x, p2.x, p3.x);
    out.y = smoothCubicInterpolate (t, p0.y, p1.y, p2.y, p3.y);
}

void toSegmentFrame (SxStrokePoint& p, const SxStrokePoint& a, const SxStrokePoint& b) noexcept
{
    const double dx = (double) b.x - a.x, dy = (double) b.y - a.y;
    const double length = std::sqrt (dx * dx + dy * dy);

    if (length == 0.0)
        return;

    // The first division by length makes a unit direction, the later one turns pixels into segment
    // lengths. From (0, 0) to (10, 0), the point (5, 2) becomes (0.5, 0.2).
    const double ux = dx / length, uy = dy / length;
    const double px = (double) p.x - a.x, py = (double) p.y - a.y;
    p.x = (float) ((px * ux + py * uy) / length);
    p.y = (float) ((py * ux - px * uy) / length);
}

void normalizeVector3 (float& x, float& y, float& z) noexcept
{
    const float length = std::sqrt (x * x + y * y + z * z);

    if (length == 0.0f)
        return;

    x /= length;
    y /= length;
    z /= length;
}

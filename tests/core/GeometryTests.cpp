/*
 * Checks boxes, segments and free point functions against results worked out by hand. Where pixels
 * are counted, box edges are inclusive, so { 0, 0, 99, 99 } is 100 wide, and y grows downwards.
 * Each test builds its own values, so the order of the tests does not matter. Many of the
 * functions under test change an argument in place, so the table tests copy each case first and
 * compare the copy afterwards.
 */
#include "core/geometry/SxGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace
{
    SxSegment segment (float x1, float y1, float x2, float y2) { return SxSegment ({ x1, y1 }, { x2, y2 }); }
} // namespace

//==============================================================================
TEST (Bounds, EmptinessContainmentAndGrowth)
{
    EXPECT_TRUE ((SxBounds { 0, 0, 0, 0 }).isEmpty());
    EXPECT_TRUE (SxBounds::empty().isEmpty());
    EXPECT_FALSE ((SxBounds { 0, 0, 0, 1 }).isEmpty());

    const SxBounds box { 0, 0, 10, 5 };
    EXPECT_TRUE (box.containsPoint ({ 10, 5 }));
    EXPECT_TRUE (box.containsPoint ({ 0, 0 }));
    EXPECT_FALSE (box.containsPoint ({ 10.01f, 5 }));
    // An empty box holds no point, not even the corner it consists of.
    EXPECT_FALSE ((SxBounds { 0, 0, 0, 0 }).containsPoint ({ 0, 0 }));

    // Growing from empty() takes the first point as both corners, with no trace of the origin.
    // Later points move only the edges they pass: { -1, 9 } pulls left down to -1 and pushes
    // bottom up to 9.
    auto grown = SxBounds::empty();
    grown.expandToInclude ({ 3, 4 });
    EXPECT_EQ (grown, (SxBounds { 3, 4, 3, 4 }));
    grown.expandToInclude ({ -1, 9 });
    EXPECT_EQ (grown, (SxBounds { -1, 4, 3, 9 }));

    // A default box is no neutral start: its corner at the origin stays in the result, although
    // isEmpty() is true for a zero box as well. Code that gathers points has to begin with
    // empty().
    SxBounds zero;
    zero.expandToInclude ({ 3, 4 });
    EXPECT_EQ (zero, (SxBounds { 0, 0, 3, 4 }));
}

TEST (Bounds, ClipToLimits)
{
    struct Case { SxBounds box, expected; bool result; };
    const SxBounds limits { 0, 0, 99, 99 };
    // The result is true when the box was empty, and the box then becomes the limits. Otherwise it
    // is false and each edge is clamped separately: 5000 becomes 99 while 20 stays.
    const Case cases[] = {
        { SxBounds::empty(), limits, true },
        { { 0, 0, 0, 0 }, limits, true },
        { { -10, -10, 5000, 20 }, { 0, 0, 99, 20 }, false },
        { { 200, 200, 300, 300 }, { 99, 99, 99, 99 }, false },   // wholly outside: onto the nearest edge
    };

    for (const auto& c : cases)
    {
        auto box = c.box;
        EXPECT_EQ (box.clipTo (limits), c.result);
        EXPECT_EQ (box, c.expected);
    }
}

TEST (Bounds, RandomEdgePointsLieOnTheEdges)
{
    const SxBounds box { 10, 20, 19, 24 };   // 10 x 5 pixels

    for (int i = 0; i < 200; ++i)
    {
        const auto p = box.randomEdgePoint();
        // Points are relative to the box's own corner, without left 10 or top 20 added. The far
        // edges lie at the full size, 10 and 5, one past the last pixel index.
        const bool onVertical = (p.x == 0.0f || p.x == 10.0f) && p.y >= 0.0f && p.y < 5.0f;
        const bool onHorizontal = (p.y == 0.0f || p.y == 5.0f) && p.x >= 0.0f && p.x < 10.0f;
        EXPECT_TRUE (onVertical || onHorizontal) << p.x << ", " << p.y;
    }
}

TEST (Bounds, SegmentCrossingTheBoxHitsTheFirstEdgeInOrder)
{
    const SxBounds box { 0, 0, 10, 10 };
    SxStrokePoint hit;

    EXPECT_TRUE (box.findSegmentIntersection (segment (5, -5, 5, 5), hit));
    EXPECT_EQ (hit, (SxStrokePoint { 5, 0 }));

    EXPECT_TRUE (box.findSegmentIntersection (segment (-5, 5, 15, 5), hit));   // right edge before left
    EXPECT_EQ (hit, (SxStrokePoint { 10, 5 }));

    // A segment wholly inside meets no edge, so it does not count as an intersection.
    EXPECT_FALSE (box.findSegmentIntersection (segment (2, 2, 8, 8), hit));
}

TEST (Bounds, LimitSizeByOrientation)
{
    struct Case { SxBounds a, limit, expected; };
    // The shorter side is the one limited, and the other follows in proportion. In the last case
    // 3000 x 1000 has to fit a height of 500, so it halves to 1500 x 500 and may stay wider than
    // the limit.
    const Case cases[] = {
        { { 0, 0, 1999, 999 }, { 0, 0, 999, 999 }, { 0, 0, 1999, 999 } },   // landscape keeps its height
        { { 0, 0, 999, 1999 }, { 0, 0, 799, 799 }, { 0, 0, 799, 1599 } },
        { { 5, 5, 104, 54 }, { 0, 0, 999, 999 }, { 5, 5, 104, 54 } },       // already fits
        { { 0, 0, 2999, 999 }, { 0, 0, 999, 499 }, { 0, 0, 1499, 499 } },
    };

    for (const auto& c : cases)
    {
        auto a = c.a;
        // The box is changed in place and also returned, so both are compared.
        EXPECT_EQ (limitBoundsSize (a, c.limit), c.expected);
        EXPECT_EQ (a, c.expected);
    }
}

//==============================================================================
TEST (Segment, IntegerIntersection)
{
    SxStrokePoint hit;
    EXPECT_TRUE (segment (0, 0, 10, 10).findIntersection (segment (0, 10, 10, 0), hit));
    EXPECT_EQ (hit, (SxStrokePoint { 5, 5 }));

    EXPECT_FALSE (segment (0, 0, 10, 0).findIntersection (segment (5, 0, 20, 0), hit));    // collinear, overlapping
    EXPECT_FALSE (segment (0, 0, 10, 0).findIntersection (segment (0, 1, 10, 1), hit));    // parallel
    // The endless lines would meet at x = 3.75, which lies beyond the ends of both segments.
    EXPECT_FALSE (segment (0, 0, 1, 1).findIntersection (segment (5, 0, 6, -3), hit));     // apart

    // 2.9 and 3.1 are taken as 2 and 3.
    EXPECT_TRUE (segment (2.9f, 0, 2.9f, 10).findIntersection (segment (0, 3.1f, 10, 3.1f), hit));
    EXPECT_EQ (hit, (SxStrokePoint { 2, 3 }));

    // Halves round away from zero.
    EXPECT_TRUE (segment (0, 0, 3, 1).findIntersection (segment (0, 1, 3, 0), hit));
    // The true crossing is (1.5, 0.5), so both halves move up.
    EXPECT_EQ (hit, (SxStrokePoint { 2, 1 }));

    // Coordinates far outside any image neither overflow nor crash.
    EXPECT_TRUE (segment (-1e30f, -1e30f, 1e30f, 1e30f).findIntersection (segment (-1e30f, 1e30f, 1e30f, -1e30f), hit));
    EXPECT_EQ (hit, (SxStrokePoint { 0, 0 }));
    // No result is expected for NaN; the call only has to return.
    segment (std::numeric_limits<float>::quiet_NaN(), 0, 1, 1).findIntersection (segment (0, 1, 1, 0), hit);
}

TEST (Segment, Distances)
{
    const auto s = segment (0, 0, 10, 0);
    EXPECT_FLOAT_EQ (s.distanceToPoint ({ 5, 3 }), 3.0f);
    // Past an end the nearest point is that end: from (10, 0) to (13, 4) is 3 across and 4 down,
    // so 5.
    EXPECT_FLOAT_EQ (s.distanceToPoint ({ 13, 4 }), 5.0f);   // beyond mPt2
    EXPECT_FLOAT_EQ (s.distanceToPoint ({ -3, -4 }), 5.0f);
    EXPECT_FLOAT_EQ (segment (1, 1, 1, 1).distanceToPoint ({ 4, 5 }), 5.0f);

    EXPECT_EQ (s.distanceToSegment (segment (5, -5, 5, 5)), 0.0f);
    EXPECT_FLOAT_EQ (s.distanceToSegment (segment (12, 0, 20, 3)), 2.0f);
    // Distances between segments are capped at 65535; the real one here is about 1.4 million.
    EXPECT_EQ (segment (0, 0, 1, 0).distanceToSegment (segment (1e6f, 1e6f, 1e6f + 1, 1e6f)), 65535.0f);
}

TEST (Segment, CacheAndCopies)
{
    auto s = segment (1, 2, 4, 6);
    EXPECT_DOUBLE_EQ (s.mDx, 3.0);
    EXPECT_DOUBLE_EQ (s.mDy, 4.0);
    EXPECT_DOUBLE_EQ (s.mLength, 5.0);
    // The cached values are held to double precision; 3 / 5 worked out in float would miss this
    // check.
    EXPECT_DOUBLE_EQ (s.mDirX, 0.6);
    EXPECT_DOUBLE_EQ (s.mInvLength, 0.2);

    const SxSegment copy (s);
    EXPECT_EQ (copy.mPt2, s.mPt2);
    EXPECT_DOUBLE_EQ (copy.mDirY, 0.8);
}

//==============================================================================
TEST (PointFunctions, BasicsAndNewPointsResetTheCarriedValues)
{
    const SxStrokePoint a { 1, 2, 0.3f, 4, 5, 6 }, b { 4, 6, 0.7f, 1, 1, 1 };

    EXPECT_EQ (square (-3.0f), 9.0f);
    // Only x and y decide; a pressure of 7 does not matter.
    EXPECT_TRUE (isZeroPoint ({ 0, 0, 7 }));
    EXPECT_FLOAT_EQ (distanceBetween (a, b), 5.0f);
    EXPECT_FLOAT_EQ (squaredDistanceBetween (a, b), 25.0f);
    EXPECT_FLOAT_EQ (vectorLength ({ 3, 4 }), 5.0f);

    EXPECT_EQ (midpointOf (a, b), (SxStrokePoint { 2.5f, 4.0f }));
    EXPECT_EQ (perpendicularOf (a, true), (SxStrokePoint { 2, -1 }));
    EXPECT_EQ (perpendicularOf (a, false), (SxStrokePoint { -2, 1 }));
    // The midpoint gets pressure 1, not 0.5, the average of 0.3 and 0.7.
    EXPECT_EQ (midpointOf (a, b).pressure, 1.0f);

    SxStrokePoint p { -5, 50, 0.5f };
    clampPointToBounds (p, { 0, 0, 10, 10 });
    EXPECT_EQ (p, (SxStrokePoint { 0, 10, 0.5f }));

    EXPECT_FLOAT_EQ (distanceToLine ({ 0, 5 }, { -1, 0 }, { 1, 0 }), 5.0f);
    // With both line points equal there is no direction, so the distance to that point is
    // returned.
    EXPECT_FLOAT_EQ (distanceToLine ({ 3, 4 }, { 0, 0 }, { 0, 0 }), 5.0f);
}

TEST (PointFunctions, Rotations)
{
    SxStrokePoint v { 1, 0, 0.25f };
    rotateVector (v, std::numbers::pi_v<float> / 2.0f);
    EXPECT_NEAR (v.x, 0.0f, 1e-6f);
    EXPECT_NEAR (v.y, 1.0f, 1e-6f);
    EXPECT_EQ (v.pressure, 0.25f);

    SxStrokePoint p { 3, 2 };
    // The offset from the centre, (1, 0), turns into (-1, 0), which lands on (1, 2).
    rotatePointAround (p, std::numbers::pi_v<float>, { 2, 2 });
    EXPECT_NEAR (p.x, 1.0f, 1e-6f);
    EXPECT_NEAR (p.y, 2.0f, 1e-6f);
}

TEST (PointFunctions, RescaleFitModes)
{
    struct Case { int mode; SxStrokePoint in, expected; };
    const SxStrokePoint newSize { 200, 200 }, oldSize { 100, 50 };
    // The axis scales are 200 / 100 = 2 and 200 / 50 = 4. Stretch uses both, fill takes the larger
    // and inside the smaller. Centred also adds half the spare height, (200 - 100) / 2 = 50. Modes
    // 0 and 5 leave the point alone.
    const Case cases[] = {
        { 0, { 10, 10 }, { 10, 10 } },
        { 5, { 10, 10 }, { 10, 10 } },
        { sxFitStretch, { 10, 10 }, { 20, 40 } },
        { sxFitFill, { 10, 10 }, { 40, 40 } },
        { sxFitInside, { 10, 10 }, { 20, 20 } },
        { sxFitInsideCentred, { 0, 0 }, { 0, 50 } },
    };

    for (const auto& c : cases)
    {
        auto p = c.in;
        rescalePoint (p, newSize, oldSize, c.mode);
        EXPECT_EQ (p, c.expected) << "mode " << c.mode;
    }
}

TEST (PointFunctions, SmoothInterpolationAndFrames)
{
    // The curve runs through the two middle values at 0 and 1; the outer ones, 9 and -3, have no
    // effect at its ends.
    EXPECT_FLOAT_EQ (smoothCubicInterpolate (0.0f, 9, 2, 7, -3), 2.0f);
    EXPECT_FLOAT_EQ (smoothCubicInterpolate (1.0f, 9, 2, 7, -3), 7.0f);
    EXPECT_FLOAT_EQ (smoothCubicInterpolate (0.5f, 0, 1, 2, 3), 1.5f);   // a straight line stays straight

    SxStrokePoint out { 0, 0, 0.5f };
    interpolatePointSmooth (out, { 0, 0 }, { 1, 10 }, { 2, 20 }, { 3, 30 }, 0.5f);
    EXPECT_FLOAT_EQ (out.x, 1.5f);
    EXPECT_FLOAT_EQ (out.y, 15.0f);
    // Only the position is interpolated; out keeps the pressure it came with.
    EXPECT_EQ (out.pressure, 0.5f);

    SxStrokePoint p { 5, 2 };
    toSegmentFrame (p, { 0, 0 }, { 10, 0 });
    EXPECT_FLOAT_EQ (p.x, 0.5f);
    EXPECT_FLOAT_EQ (p.y, 0.2f);   // below the line (y down) is to the right of a->b

    SxStrokePoint unchanged { 5, 2 };
    // A segment of no length gives no frame, so the point stays as it was instead of being divided
    // by zero.
    toSegmentFrame (unchanged, { 1, 1 }, { 1, 1 });
    EXPECT_EQ (unchanged, (SxStrokePoint { 5, 2 }));

    float x = 3, y = 0, z = 4;
    normalizeVector3 (x, y, z);
    EXPECT_FLOAT_EQ (x, 0.6f);
    EXPECT_FLOAT_EQ (z, 0.8f);
    float zx = 0, zy = 0, zz = 0;
    // A zero vector has to stay zero; dividing by its length would give NaN.
    normalizeVector3 (zx, zy, zz);
    EXPECT_EQ (zx, 0.0f);
}

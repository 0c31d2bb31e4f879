#include "core/geometry/SxBezierCurve.h"
#include "core/properties/SxBase64.h"
#include "core/properties/SxPropertySet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
SxStrokePoint pt (float x, float y, float pressure = 1.0f, float orientation = 0.0f, float tiltX = 0.0f, float tiltY = 0.0f)
{
    return { x, y, pressure, orientation, tiltX, tiltY };
}

SxBezierNode node (SxStrokePoint anchor, SxStrokePoint handle1, SxStrokePoint handle2)
{
    return { anchor, handle1, handle2 };
}

/** Nodes whose handles lie on their anchors. */
SxBezierCurve polygonCurve (std::initializer_list<std::pair<float, float>> anchors, bool closed = false)
{
    SxBezierCurve curve;
    curve.closed = closed;
    for (const auto& [x, y] : anchors)
        curve.pushBackBezierNode (SxBezierNode::at (x, y));
    return curve;
}

/** A curve with handles off its anchors and pressures that differ per point. */
SxBezierCurve wavyCurve (bool closed)
{
    SxBezierCurve curve;
    curve.closed = closed;
    curve.nodes = { node (pt (0, 0, 0.1f), pt (-3, 2, 0.2f), pt (4, -5, 0.3f)),
                    node (pt (20, 3, 0.4f), pt (15, 9, 0.5f, 1, 2, 3), pt (26, -2, 0.6f)),
                    node (pt (31.5f, 17.25f, 0.7f), pt (35, 10, 0.8f, 4, 5, 6), pt (30, 25, 0.9f)),
                    node (pt (12, 22, 1.0f), pt (18, 28, 0.15f, 7, 8, 9), pt (7, 20, 0.25f)) };
    return curve;
}

/** flattenToPoints worked from its rules: segment i from node i to node i + 1 (or back
    to node 0), c = 3 (c1 - p0) and b = 3 (c2 - c1) - c in float, a = p3 - p0 - c - b in
    double, t accumulated in double up to 1 + 0.1 / d; samples carry the end node's
    mHandle1; a closed curve gets its first sample again when the last one differs in x
    and in y. */
SxPointList referenceFlatten (const SxBezierCurve& curve, double d)
{
    SxPointList out;
    const int n = (int) curve.nodes.size();
    const int segments = n == 0 ? 0 : (curve.closed ? n : std::max (1, n - 1));

    for (int i = 0; i < segments; ++i)
    {
        const auto& from = curve.nodes[(size_t) i];
        const auto& to = curve.nodes[(size_t) ((i + 1) % n)];
        const SxStrokePoint p0 = from.mAnchor, c1 = from.mHandle2;
        const SxStrokePoint c2 = n == 1 ? from.mAnchor : to.mHandle1, p3 = n == 1 ? from.mAnchor : to.mAnchor;
        const float cx = 3.0f * (c1.x - p0.x), cy = 3.0f * (c1.y - p0.y);
        const float bx = 3.0f * (c2.x - c1.x) - cx, by = 3.0f * (c2.y - c1.y) - cy;
        const double ax = (double) p3.x - p0.x - cx - bx, ay = (double) p3.y - p0.y - cy - by;
        const SxStrokePoint carrier = n == 1 ? from.mAnchor : to.mHandle1;

        for (double t = 0.0; t <= 1.0 + 0.1 / d; t += 1.0 / d)
        {
            const double t2 = t * t, t3 = t2 * t;
            auto p = carrier;
            p.x = (float) (ax * t3 + bx * t2 + cx * t + p0.x);
            p.y = (float) (ay * t3 + by * t2 + cy * t + p0.y);
            out.push_back (p);
        }
    }

    if (curve.closed && ! out.empty() && out.front().x != out.back().x && out.front().y != out.back().y)
        out.push_back (out.front());

    return out;
}

SxPointList flattened (const SxBezierCurve& curve, float density)
{
    SxPointList points;
    curve.flattenToPoints (points, density);
    return points;
}

const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();
} // namespace

TEST (SxBezierCurve, SegmentsAndCoefficients)
{
    EXPECT_EQ (SxBezierCurve().getNumSegments(), 0);
    EXPECT_EQ (polygonCurve ({ { 1, 1 } }).getNumSegments(), 1);
    EXPECT_EQ (polygonCurve ({ { 1, 1 }, { 2, 2 }, { 3, 3 } }).getNumSegments(), 2);
    EXPECT_EQ (polygonCurve ({ { 1, 1 }, { 2, 2 }, { 3, 3 } }, true).getNumSegments(), 3);

    // c = 3 (c1 - p0), b = 3 (c2 - c1) - c, a = p3 - p0 - c - b.
    const auto s = SxBezierCurve::makeCubicSegment (pt (1, 2), pt (4, 6), pt (10, -1), pt (7, 3));
    EXPECT_EQ (s.cx, 9.0);
    EXPECT_EQ (s.cy, 12.0);
    EXPECT_EQ (s.bx, 9.0);
    EXPECT_EQ (s.by, -33.0);
    EXPECT_EQ (s.ax, -12.0);
    EXPECT_EQ (s.ay, 22.0);
    float x, y;
    s.evaluate (0.5, x, y);
    EXPECT_EQ (x, -12.0f / 8 + 9.0f / 4 + 4.5f + 1);
    EXPECT_EQ (y, 22.0f / 8 - 33.0f / 4 + 6 + 2);

    // The closing segment of a closed curve, the one-node segment, and indices outside.
    const auto closed = wavyCurve (true);
    const auto last = closed.getSegment (3);
    EXPECT_EQ (last.p0, closed.nodes[3].mAnchor);
    EXPECT_EQ (last.c1, closed.nodes[3].mHandle2);
    EXPECT_EQ (last.c2, closed.nodes[0].mHandle1);
    EXPECT_EQ (last.p3, closed.nodes[0].mAnchor);

    SxBezierCurve single;
    single.nodes = { node (pt (5, 5), pt (9, 9), pt (6, 8)) };
    const auto one = single.getSegment (0);
    EXPECT_EQ (one.c1, pt (6, 8));
    EXPECT_EQ (one.c2, pt (5, 5));
    EXPECT_EQ (one.p3, pt (5, 5));

    for (const int bad : { -1, 4, 1000 })
        EXPECT_EQ (closed.getSegment (bad).p3, SxStrokePoint {});
}

TEST (SxBezierCurve, FlattenMatchesTheSamplingRule)
{
    for (const bool closed : { false, true })
        for (const float density : { 1.0f, 2.5f, 7.0f, 10.0f, 100.0f })
            EXPECT_EQ (flattened (wavyCurve (closed), density), referenceFlatten (wavyCurve (closed), density))
                << closed << " " << density;

    // Density 10 on an open two-node curve with handles on the anchors: 11 points from
    // the first anchor to the second, spaced by 3t^2 - 2t^3.
    const auto line = flattened (polygonCurve ({ { 0, 0 }, { 10, 20 } }), 10.0f);
    ASSERT_EQ (line.size(), 11u);
    EXPECT_EQ (line.front(), pt (0, 0));
    EXPECT_NEAR (line.back().x, 10.0f, 1e-5f);
    EXPECT_NEAR (line.back().y, 20.0f, 1e-5f);
    EXPECT_NEAR (line[5].x, 5.0f, 1e-5f);
    EXPECT_NEAR (line[2].x, 10.0f * (3 * 0.04f - 2 * 0.008f), 1e-5f);

    // Appending keeps what the list held; a curve without nodes appends nothing.
    SxPointList points { pt (-1, -1) };
    polygonCurve ({ { 0, 0 }, { 10, 20 } }).flattenToPoints (points, 10.0f);
    EXPECT_EQ (points.size(), 12u);
    SxBezierCurve().flattenToPoints (points, 10.0f);
    EXPECT_EQ (points.size(), 12u);
}

TEST (SxBezierCurve, ClosedCurvesGetTheirFirstPointOnlyWhenBothCoordinatesDiffer)
{
    // The last sample (t = 1 exactly at density 4) lands on the first anchor: nothing is added.
    const auto square = polygonCurve ({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, true);
    auto points = flattened (square, 4.0f);
    EXPECT_EQ (points.size(), 20u);
    EXPECT_EQ (points.back(), pt (0, 0));

    // Density 2.5 stops at t = 0.8, short of the first anchor in x and y: it is added.
    const auto diagonal = polygonCurve ({ { 0, 0 }, { 10, 10 } }, true);
    points = flattened (diagonal, 2.5f);
    ASSERT_EQ (points.size(), 7u);
    EXPECT_EQ (points.back(), points.front());

    // Short of it in y only: nothing is added.
    const auto vertical = polygonCurve ({ { 0, 0 }, { 0, 10 } }, true);
    EXPECT_EQ (flattened (vertical, 2.5f).size(), 6u);
}

TEST (SxBezierCurve, DensitiesThatAreNotUsableSampleNothingOrFinish)
{
    const auto curve = wavyCurve (true);

    for (const float density : { 0.0f, -1.0f, notANumber, inf, -inf })
    {
        SxPointList points;
        std::vector<SxPointList> runs;
        curve.flattenToPoints (points, density);
        curve.smoothThroughAnchors (points, density);
        curve.splitByLength (runs, 1.0f, density);
        EXPECT_TRUE (points.empty()) << density;
        EXPECT_TRUE (runs.empty()) << density;
    }

    // A huge density samples at the bound, so it ends at once with bounded memory.
    const auto perSegment = (size_t) SxBezierCurve::maxSamplesPerSegment + 2;
    SxPointList points;
    curve.flattenToPoints (points, 1.0e9f);
    EXPECT_EQ (points, referenceFlatten (curve, SxBezierCurve::maxSamplesPerSegment));
    EXPECT_LE (points.size(), 4 * perSegment + 1);

    points.clear();
    curve.smoothThroughAnchors (points, 1.0e9f);
    EXPECT_GT (points.size(), 0u);
    EXPECT_LE (points.size(), 4 * perSegment);

    std::vector<SxPointList> runs;
    curve.splitByLength (runs, 5.0f, 1.0e9f);
    EXPECT_GT (runs.size(), 0u);
}

TEST (SxBezierCurve, SplitByLength)
{
    // Handles at the thirds: x = 100 t, so density 10 samples every 10 pixels.
    SxBezierCurve line;
    line.nodes = { node (pt (0, 0, 0.5f), pt (0, 0), pt (100.0f / 3, 0)),
                   node (pt (100, 0, 0.7f), pt (200.0f / 3, 0), pt (100, 0)) };

    std::vector<SxPointList> runs;
    line.splitByLength (runs, 200.0f, 10.0f);
    EXPECT_TRUE (runs.empty()); // shorter than a piece: no run at all

    line.splitByLength (runs, 25.0f, 10.0f);
    ASSERT_EQ (runs.size(), 3u); // 100 is never handed out
    const float expected[3][4] = { { 0, 10, 20, 30 }, { 30, 40, 50, 60 }, { 60, 70, 80, 90 } };

    for (size_t r = 0; r < 3; ++r)
    {
        ASSERT_EQ (runs[r].size(), 4u);
        for (size_t k = 0; k < 4; ++k)
        {
            EXPECT_NEAR (runs[r][k].x, expected[r][k], 1e-4f);
            EXPECT_EQ (runs[r][k].pressure, 0.5f); // the segment's start anchor
        }
    }

    // The junction of two segments is sampled twice; runs are appended to what was there.
    auto bent = polygonCurve ({ { 0, 0 }, { 10, 0 }, { 10, 10 } });
    runs.assign (1, {});
    bent.splitByLength (runs, 9.5f, 1.0f);
    ASSERT_EQ (runs.size(), 3u);
    EXPECT_EQ (runs[1], (SxPointList { pt (0, 0), pt (10, 0) }));
    EXPECT_EQ (runs[2], (SxPointList { pt (10, 0), pt (10, 0), pt (10, 10) }));

    // Too small to draw.
    runs.clear();
    polygonCurve ({ { 1, 1 } }).splitByLength (runs, 0.5f, 10.0f);
    SxBezierCurve().splitByLength (runs, 0.5f, 10.0f);
    EXPECT_TRUE (runs.empty());
}

TEST (SxBezierCurve, SmoothThroughAnchors)
{
    // Open: one stretch per pair of anchors, t = 0, 0.5, 1.
    const auto open = polygonCurve ({ { 0, 0 }, { 10, 0 }, { 10, 10 } });
    SxPointList points;
    open.smoothThroughAnchors (points, 2.0f);
    ASSERT_EQ (points.size(), 6u);
    EXPECT_EQ (points[0], pt (0, 0));
    EXPECT_EQ (points[2], pt (10, 0));
    EXPECT_EQ (points[3], pt (10, 0));
    EXPECT_EQ (points[5], pt (10, 10));
    EXPECT_EQ (points[1].x, smoothCubicInterpolate (0.5f, 0, 0, 10, 10));
    EXPECT_EQ (points[4].y, smoothCubicInterpolate (0.5f, 0, 0, 10, 10));

    // Closed: a last stretch from the last anchor to its own copy, none back to the first.
    const auto closed = polygonCurve ({ { 0, 0 }, { 10, 0 }, { 10, 10 } }, true);
    points.clear();
    closed.smoothThroughAnchors (points, 2.0f);
    ASSERT_EQ (points.size(), 9u);
    EXPECT_EQ (points[6], pt (10, 10));
    EXPECT_EQ (points[7].y, smoothCubicInterpolate (0.5f, 0, 10, 10, 10));
    EXPECT_EQ (points[8], pt (10, 10));

    // One node: its anchor repeated; none: nothing.
    points.clear();
    polygonCurve ({ { 3, 4 } }).smoothThroughAnchors (points, 2.0f);
    EXPECT_EQ (points, (SxPointList (3, pt (3, 4))));
    points.clear();
    SxBezierCurve().smoothThroughAnchors (points, 2.0f);
    EXPECT_TRUE (points.empty());
}

TEST (SxBezierCurve, CentreTranslateRotateAndScale)
{
    SxBezierCurve curve;
    // The first node's mHandle1 and the last node's mHandle2 are not part of the box.
    curve.nodes = { node (pt (0, 0), pt (-100, -100), pt (2, 8)), node (pt (10, 4), pt (12, -6), pt (1000, 1000)) };
    EXPECT_EQ (curve.getCentre(), pt (6, 1));
    EXPECT_EQ (SxBezierCurve().getCentre(), pt (0, 0));

    curve.translate (pt (1, -2));
    EXPECT_EQ (curve.nodes[1].mHandle1, pt (13, -8));
    EXPECT_EQ (curve.nodes[0].mHandle1, pt (-99, -102));

    // A quarter turn about (1, -2) with scale 2: (dx, dy) -> (-2 dy, 2 dx); points
    // become default points.
    curve.nodes[0].mAnchor.pressure = 0.3f;
    curve.nodes[0].mAnchor.tiltY = 4.0f;
    curve.rotateAndScale ((float) (juce::MathConstants<double>::halfPi), curve.nodes[0].mAnchor, 2.0f);
    EXPECT_EQ (curve.nodes[0].mAnchor, pt (1, -2));
    EXPECT_NEAR (curve.nodes[1].mAnchor.x, 1.0f - 2.0f * 4.0f, 1e-5f);
    EXPECT_NEAR (curve.nodes[1].mAnchor.y, -2.0f + 2.0f * 10.0f, 1e-5f);
    EXPECT_EQ (curve.nodes[1].mAnchor.pressure, 1.0f);
}

TEST (SxBezierCurve, SmoothHandles)
{
    auto curve = polygonCurve ({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 20, 10 } });
    curve.nodes[1].mAnchor = pt (10, 0, 0.5f, 1, 2, 3);
    const auto ends = std::pair { curve.nodes.front(), curve.nodes.back() };
    curve.smoothHandles (1.0f);

    // Node 1: u = (10, 10) / |(10, 10)|, handles 5 pixels back and forth along it.
    const float h = 5.0f / std::sqrt (2.0f);
    EXPECT_NEAR (curve.nodes[1].mHandle1.x, 10 - h, 1e-5f);
    EXPECT_NEAR (curve.nodes[1].mHandle1.y, -h, 1e-5f);
    EXPECT_NEAR (curve.nodes[1].mHandle2.x, 10 + h, 1e-5f);
    EXPECT_NEAR (curve.nodes[1].mHandle2.y, h, 1e-5f);
    EXPECT_EQ (curve.nodes[1].mHandle1.pressure, 0.5f);
    EXPECT_EQ (curve.nodes[1].mHandle1.tiltX, 2.0f);
    EXPECT_EQ (curve.nodes[1].mHandle1.tiltY, 0.0f);
    EXPECT_EQ (curve.nodes[1].mHandle2.tiltY, 3.0f);
    EXPECT_EQ (curve.nodes.front(), ends.first);
    EXPECT_EQ (curve.nodes.back(), ends.second);

    // Half the amount goes half way from the old handle.
    auto half = polygonCurve ({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 20, 10 } });
    half.smoothHandles (0.5f);
    EXPECT_NEAR (half.nodes[1].mHandle2.x, 10 + h / 2, 1e-5f);

    // Previous and next anchors in one place: the direction is (0, 0), handles on the anchor.
    auto back = polygonCurve ({ { 0, 0 }, { 5, 5 }, { 0, 0 } });
    back.nodes[1].mHandle1 = pt (100, 100);
    back.smoothHandles (1.0f);
    EXPECT_EQ (back.nodes[1].mHandle1.x, 5.0f);
    EXPECT_EQ (back.nodes[1].mHandle1.y, 5.0f);
    EXPECT_EQ (back.nodes[1].mHandle2.x, 5.0f);
}

TEST (SxBezierCurve, SplitByAnchorDistanceAndThinNodes)
{
    auto curve = polygonCurve ({ { 0, 0 }, { 3, 0 }, { 6, 0 }, { 9, 0 }, { 10, 0 } }, true);
    curve.positivePath = false;
    std::vector<SxBezierCurve> pieces { SxBezierCurve() };
    curve.splitByAnchorDistance (pieces, 5.0f);
    ASSERT_EQ (pieces.size(), 2u);
    auto xs = [] (const SxBezierCurve& c)
    {
        std::vector<float> r;
        for (const auto& n : c.nodes)
            r.push_back (n.mAnchor.x);
        return r;
    };
    EXPECT_EQ (xs (pieces[0]), (std::vector<float> { 0, 3, 6 }));
    EXPECT_EQ (xs (pieces[1]), (std::vector<float> { 6, 9, 10, 10 }));
    EXPECT_FALSE (pieces[0].closed);
    EXPECT_TRUE (pieces[1].positivePath);

    // A piece closed exactly at the last node leaves nothing over.
    polygonCurve ({ { 0, 0 }, { 3, 0 }, { 6, 0 } }).splitByAnchorDistance (pieces, 5.0f);
    EXPECT_EQ (pieces.size(), 1u);
    polygonCurve ({ { 0, 0 } }).splitByAnchorDistance (pieces, 5.0f);
    EXPECT_TRUE (pieces.empty());
    SxBezierCurve().splitByAnchorDistance (pieces, 5.0f);
    EXPECT_TRUE (pieces.empty());

    // thinNodes on nodes one pixel apart with S = 10 keeps every tenth and the last.
    SxBezierCurve dense;
    for (int i = 0; i <= 25; ++i)
        dense.pushBackBezierNode (SxBezierNode::at ((float) i, 0.0f));
    dense.thinNodes (10.0f);
    EXPECT_EQ (xs (dense), (std::vector<float> { 0, 10, 20, 25 }));

    dense.thinNodes (5.0f); // the last node is already kept once
    EXPECT_EQ (xs (dense), (std::vector<float> { 0, 10, 20, 25 }));

    SxBezierCurve empty;
    empty.thinNodes (1.0f);
    EXPECT_TRUE (empty.nodes.empty());
}

TEST (SxBezierCurve, BlockRoundTripAndOlderForm)
{
    auto curve = wavyCurve (true);
    curve.positivePath = false;
    SxPropertySet set;
    curve.saveToPropertySet (set, "c");

    juce::MemoryBlock block;
    ASSERT_TRUE (decodeJuceBase64 (set.getValue ("c"), block));
    EXPECT_EQ (block.getSize(), 16u + 4u * 24u);

    SxBezierCurve back;
    back.loadFromPropertySet (set, "c");
    EXPECT_TRUE (back.closed);
    EXPECT_FALSE (back.positivePath);
    ASSERT_EQ (back.nodes.size(), 4u);

    for (size_t i = 0; i < 4; ++i)
    {
        // x and y come back; every point is a default point.
        const auto& a = curve.nodes[i];
        EXPECT_EQ (back.nodes[i].mAnchor, pt (a.mAnchor.x, a.mAnchor.y));
        EXPECT_EQ (back.nodes[i].mHandle1, pt (a.mHandle1.x, a.mHandle1.y));
        EXPECT_EQ (back.nodes[i].mHandle2, pt (a.mHandle2.x, a.mHandle2.y));
    }

    // The older nested form: flags default to false, node keys by index.
    SxPropertySet nested;
    setPropertyInt (nested, "Closed", 1);
    setPropertyInt (nested, "PointCount", 2);
    for (const char* name : { "mAnchor.x", "mAnchor.y", "mHandle1.x", "mHandle1.y", "mHandle2.x", "mHandle2.y" })
        setPropertyFloat (nested, juce::String ("1") + name, 7.0f);
    setPropertyFloat (nested, "0mHandle2.y", -3.0f);
    setPropertySetValue (set, "old", nested);
    back.loadFromPropertySet (set, "old");
    EXPECT_TRUE (back.closed);
    EXPECT_FALSE (back.positivePath);
    ASSERT_EQ (back.nodes.size(), 2u);
    EXPECT_EQ (back.nodes[0], node (pt (0, 0), pt (0, 0), pt (0, -3)));
    EXPECT_EQ (back.nodes[1], SxBezierNode::at (7, 7));

    // Missing and empty values: no nodes.
    back.loadFromPropertySet (set, "missing");
    EXPECT_TRUE (back.nodes.empty());
}

TEST (SxBezierCurve, ForgedBlocksLoadWhatIsPresent)
{
    SxPropertySet set;
    auto store = [&set] (std::initializer_list<int32_t> header, int numNodes, float value)
    {
        juce::MemoryBlock block;
        for (const auto v : header)
            block.append (&v, 4);
        for (int i = 0; i < numNodes * 6; ++i)
            block.append (&value, 4);
        set.setValue ("c", encodeJuceBase64 (block.getData(), block.getSize()));
    };

    const struct { std::initializer_list<int32_t> header; int nodesPresent; float value; size_t expected; } cases[] = {
        { { 0, 1, 1, 5 }, 2, 1.0f, 2 },                                       // any tag, count beyond the bytes
        { { 258, 0, 1, std::numeric_limits<int32_t>::max() }, 3, 2.0f, 3 },
        { { 258, 0, 1, -7 }, 3, 2.0f, 0 },
        { { 258, 0, 1, 2 }, 2, notANumber, 0 },                                      // nodes that are not finite
        { { 258, 0, 1 }, 0, 0.0f, 0 },                                        // a header cut short
    };

    for (const auto& c : cases)
    {
        store (c.header, c.nodesPresent, c.value);
        SxBezierCurve curve;
        curve.loadFromPropertySet (set, "c");
        EXPECT_EQ (curve.nodes.size(), c.expected);
    }

    set.setValue ("c", "2000000000.");
    SxBezierCurve curve;
    curve.loadFromPropertySet (set, "c");
    EXPECT_TRUE (curve.nodes.empty());

    SxPropertySet nested;
    setPropertyInt (nested, "PointCount", std::numeric_limits<int32_t>::max());
    nested.setValue ("0mAnchor.x", "nan");
    setPropertySetValue (set, "old", nested);
    curve.loadFromPropertySet (set, "old");
    EXPECT_EQ (curve.nodes.size(), 1u); // at most one node per key held; the named one is not finite
}

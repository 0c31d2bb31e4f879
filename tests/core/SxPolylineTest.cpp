#include "ImageTestSupport.h"

#include "core/geometry/SxPolyline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
SxStrokePoint pt (float x, float y, float pressure = 1.0f)
{
    SxStrokePoint p;
    p.x = x;
    p.y = y;
    p.pressure = pressure;
    return p;
}

std::vector<std::pair<float, float>> xy (const SxPointList& points)
{
    std::vector<std::pair<float, float>> result;
    for (const auto& p : points)
        result.emplace_back (p.x, p.y);
    return result;
}

using XY = std::vector<std::pair<float, float>>;

std::string rowsOf (const SxImageAlphaByte& mask)
{
    std::string text;
    for (int y = 0; y < mask.height; ++y, text += '\n')
        for (int x = 0; x < mask.width; ++x)
            text += mask.getPixel (x, y) != 0 ? '#' : '.';
    return text;
}
} // namespace

TEST (SxPolyline, ThinResampleSubdivide)
{
    SxPointList close { pt (0, 0), pt (0.5f, 0), pt (1, 0), pt (1.5f, 0) };
    dropClosePoints (close, 1.0f);
    EXPECT_EQ (xy (close), (XY { { 0, 0 }, { 1, 0 }, { 1.5f, 0 } }));

    SxPointList single { pt (3, 3) };
    dropClosePoints (single, 5.0f);
    EXPECT_EQ (single.size(), 1u);

    SxPointList line { pt (0, 0, 0.3f), pt (10, 0, 0.7f) }, out;
    resamplePolyline (line, out, 3.0f);
    EXPECT_EQ (xy (out), (XY { { 0, 0 }, { 3, 0 }, { 6, 0 }, { 9, 0 }, { 10, 0 } }));
    EXPECT_EQ (out[1].pressure, 1.0f);
    EXPECT_EQ (out.back().pressure, 0.7f);

    // The remainder of one stretch carries over into the next.
    SxPointList bend { pt (0, 0), pt (4, 0), pt (4, 4) };
    resamplePolyline (bend, out, 3.0f);
    ASSERT_EQ (out.size(), 4u);
    EXPECT_EQ (xy ({ out[1] }), (XY { { 3, 0 } }));
    EXPECT_NEAR (distanceBetween (out[1], out[2]), 3.0f, 1.0e-5f);
    EXPECT_EQ (xy ({ out[3] }), (XY { { 4, 4 } }));

    SxPointList two { pt (0, 0), pt (4, 0) };
    subdividePolyline (two, out, 2);
    EXPECT_EQ (xy (out), (XY { { 2, 0 }, { 4, 0 } }));
    subdividePolyline (two, out, 1);
    EXPECT_EQ (xy (out), xy (two));
}

TEST (SxPolyline, ResamplingIsBoundedForAnyInput)
{
    SxPointList line { pt (0, 0), pt (1.0e6f, 0) }, out;
    resamplePolyline (line, out, 1.0e-3f); // one stretch yields at most 32767 points
    EXPECT_LE (out.size(), 32769u);

    SxPointList many;
    for (int i = 0; i < 200; ++i)
        many.push_back (pt ((float) i * 1000.0f, 0));
    resamplePolyline (many, out, 1.0e-3f);
    EXPECT_LE (out.size(), maxResampledPoints);

    resamplePolyline (line, out, 0.0f); // no spacing: a copy
    EXPECT_EQ (out.size(), 2u);

    SxPointList nan { pt (NAN, 0), pt (5, NAN), pt (9, 9) };
    resamplePolyline (nan, out, 1.0f);
    EXPECT_LE (out.size(), 3u);

    subdividePolyline (many, out, 1000000);
    EXPECT_LE (out.size(), maxResampledPoints);

    SxPointList empty;
    resamplePolyline (empty, out, 1.0f);
    EXPECT_TRUE (out.empty());
}

TEST (SxPolyline, ResamplingWithinAnAreaHoldsWhatLiesNearIt)
{
    // Spacing 3 along (-10, 0)..(10, 0) gives x = -10, -7, -4, -1, 2, 5, 8, 10: inside
    // x 0..6 lie 2 and 5 (indices 4, 5), held with -1 before them and the first two.
    SxPointList line { pt (-10, 0), pt (10, 0) }, out;
    std::vector<size_t> indices;
    EXPECT_EQ (resamplePolylineWithin (line, out, indices, 3.0f, SxBounds { 0, -1, 6, 1 }), 8u);
    EXPECT_EQ (indices, (std::vector<size_t> { 0, 1, 3, 4, 5 }));
    EXPECT_EQ (xy (out), (XY { { -10, 0 }, { -7, 0 }, { -1, 0 }, { 2, 0 }, { 5, 0 } }));

    // Any line: the same points as the whole resampling, its size, and every point inside
    // the area with the one before it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const SxBounds area { -3.5f, 2.0f, 20.0f, 12.5f };
    const std::vector<std::pair<SxPointList, float>> cases {
        { { pt (1, 3), pt (9, 11), pt (15, 4) }, 0.7f },                                  // all inside
        { { pt (-1000, 5), pt (1000, 7), pt (10, -300), pt (11, 900), pt (-50, 8) }, 0.3f }, // crossing, both ways
        { { pt (2000, 2000), pt (3000, -50) }, 0.5f },                                    // never inside
        { { pt (-1e30f, 3), pt (1e30f, 4), pt (5, 5), pt (6, 8) }, 1.0f },                // stretches capped
        { { pt (-3e38f, 3), pt (3e38f, 4), pt (5, 5), pt (7, 7) }, 1.0f },                // steps overflow
        { { pt (4, -1000), pt (4.5f, 1e7f) }, 0.05f },                                    // fine steps, capped
        { { pt (1, 3), pt (3e19f, 5), pt (6, 8), pt (6, 8.5f) }, 1.0f },                  // 32767 points on one spot
        { { pt (1, 3), pt (1.2f, 3) }, 1.0f },                                            // one thinned stretch
        { { pt (7, 7) }, 1.0f },
        { { pt (0, 3), pt (9, 9) }, 0.0f },                                               // no spacing: a copy
        { { pt (0, 3), pt (9, 9) }, nan },
    };

    const auto sameBits = [] (const SxStrokePoint& a, const SxStrokePoint& b) { return std::memcmp (&a, &b, sizeof a) == 0; };

    for (const auto& [points, spacing] : cases)
    {
        SxPointList whole, within, copy = points;
        resamplePolyline (copy, whole, spacing);
        copy = points;
        ASSERT_EQ (resamplePolylineWithin (copy, within, indices, spacing, area), whole.size()) << points[0].x;

        std::vector<size_t> expected;
        for (size_t i = 0; i < whole.size(); ++i)
        {
            const auto inside = [&] (size_t j) { return j < whole.size() && area.containsPoint (whole[j]); };
            if (i < 2 || inside (i) || inside (i + 1) || ! (spacing > 0.0f))
                expected.push_back (i);
        }

        ASSERT_EQ (indices, expected) << points[0].x;
        ASSERT_EQ (within.size(), indices.size());
        for (size_t n = 0; n < within.size(); ++n)
            ASSERT_TRUE (sameBits (within[n], whole[indices[n]])) << points[0].x << " " << n;

        // Holding runs: each held point is the first of a run of points of the whole list
        // at its place, as long as such points follow, and the runs cover every point held
        // without them.
        SxPointList runs;
        std::vector<size_t> runStarts, repeats, covered;
        copy = points;
        ASSERT_EQ (resamplePolylineWithin (copy, runs, runStarts, spacing, area, &repeats), whole.size()) << points[0].x;
        ASSERT_EQ (runs.size(), runStarts.size());
        ASSERT_EQ (repeats.size(), runStarts.size());
        const auto samePlace = [] (const SxStrokePoint& a, const SxStrokePoint& b) { return a.x == b.x && a.y == b.y; };

        for (size_t n = 0; n < runs.size(); ++n)
        {
            ASSERT_TRUE (sameBits (runs[n], whole[runStarts[n]])) << points[0].x << " " << n;
            ASSERT_GE (repeats[n], 1u);

            covered.push_back (runStarts[n]);

            for (size_t r = 1; r < repeats[n]; ++r)
            {
                ASSERT_TRUE (samePlace (whole[runStarts[n] + r], runs[n])) << points[0].x << " " << n;
                covered.push_back (runStarts[n] + r);
            }

            const size_t after = runStarts[n] + repeats[n];
            const bool heldNext = n + 1 < runs.size() && runStarts[n + 1] == after;
            ASSERT_FALSE (heldNext && samePlace (whole[after], runs[n])) << points[0].x << " " << n;
        }

        for (const auto i : expected)
            ASSERT_TRUE (std::binary_search (covered.begin(), covered.end(), i)) << points[0].x << " " << i;
    }

    // A stretch whose length squared overflows lays its 32767 points on its start (1, 3):
    // with the start, one run of 32768; then 7 points towards (6, 8), 0.7071 apart, and
    // the last point.
    SxPointList piled { pt (1, 3), pt (3e19f, 5), pt (6, 8) }, runs;
    std::vector<size_t> runStarts, repeats;
    EXPECT_EQ (resamplePolylineWithin (piled, runs, runStarts, 1.0f, area, &repeats), 32776u);
    ASSERT_EQ (runs.size(), 9u);
    EXPECT_EQ (runStarts.front(), 0u);
    EXPECT_EQ (repeats.front(), 32768u);
    EXPECT_EQ (runStarts[1], 32768u);
    EXPECT_EQ (std::count (repeats.begin(), repeats.end(), 1u), 8);
    EXPECT_EQ (xy (runs).front(), std::make_pair (1.0f, 3.0f));
    EXPECT_EQ (xy (runs).back(), std::make_pair (6.0f, 8.0f));
}

TEST (SxPolyline, SmoothAndSpline)
{
    SxPointList three { pt (0, 0), pt (5, 8), pt (10, 0) };
    auto same = three;
    smoothPolyline (same, 0.0f);
    EXPECT_EQ (xy (same), xy (three));
    smoothPolyline (same, 1.0f);
    EXPECT_EQ (xy (same), (XY { { 0, 0 }, { 5, 0 }, { 10, 0 } }));

    auto curve = three;
    curve[0].pressure = 0.25f;
    splinePolyline (curve);
    ASSERT_EQ (curve.size(), 21u);
    EXPECT_EQ (curve[1].x, 5.0f); // t = 0 starts on the second point
    EXPECT_EQ (curve[1].y, 8.0f);
    EXPECT_EQ (curve[20].pressure, 0.25f);
    EXPECT_GT (curve[19].x, curve[10].x);

    SxPointList moved { pt (1, 2) };
    translatePoints (moved, 3, -1);
    EXPECT_EQ (xy (moved), (XY { { 4, 1 } }));

    SxPointList copy { pt (9, 9) };
    copyPoints (copy, three);
    EXPECT_EQ (xy (copy), xy (three));
}

TEST (SxPolyline, RemoveSharpTurns)
{
    SxPointList straight;
    for (int i = 0; i < 6; ++i)
        straight.push_back (pt ((float) i * 10.0f, 0));
    const auto before = xy (straight);
    removeSharpTurns (straight);
    EXPECT_EQ (xy (straight), before);

    // A reversal at (20, 0) goes; a point 2 pixels on goes too.
    SxPointList turn { pt (0, 0), pt (10, 0), pt (20, 0), pt (12, 0), pt (14, 0), pt (30, 10) };
    removeSharpTurns (turn);
    EXPECT_LT (turn.size(), 6u);
    for (size_t i = 1; i + 1 < turn.size(); ++i)
        EXPECT_FALSE (turn[i].x == 20.0f && turn[i].y == 0.0f);

    SxPointList pair { pt (0, 0), pt (1, 1) };
    EXPECT_EQ (removeSharpTurns (pair), 1);
    SxPointList none;
    EXPECT_EQ (removeSharpTurns (none), -1);
}

TEST (SxPolyline, DrawPolylines)
{
    SxImageAlphaByte mask (8, 4);
    drawPolylineMask ({ pt (0, 0), pt (0, 3), pt (5, 3) }, mask);
    EXPECT_EQ (rowsOf (mask), "........\n........\n........\n######..\n");

    SxImageAlphaByte untouched (8, 4);
    drawPolylineMask ({ pt (0, 0), pt (5, 3) }, untouched);
    EXPECT_EQ (rowsOf (untouched).find ('#'), std::string::npos);

    SxImageRgbaBytes image (8, 4);
    drawPolyline ({ pt (0, 0), pt (0, 3), pt (5, 3) }, image);
    EXPECT_EQ (image.getPixel (5, 3), 0xffffffffu);
    EXPECT_EQ (image.getPixel (0, 0), 0u);
}

TEST (SxPolyline, FillPolygon)
{
    SxImageAlphaByte mask (8, 8);
    SxPointList square { pt (2, 2), pt (6, 2), pt (6, 6), pt (2, 6) };
    fillPolygon (square, mask, 255);
    EXPECT_EQ (rowsOf (mask), "........\n"
                              "........\n"
                              "...###..\n"
                              "...###..\n"
                              "...###..\n"
                              "...###..\n"
                              "........\n"
                              "........\n");
    ASSERT_EQ (square.size(), 5u);
    EXPECT_EQ (xy ({ square.back() }), (XY { { 2, 2 } }));

    // A triangle: the slanted edge crosses row k at 9k/5 rounded to the nearest pixel
    // (2, 4, 5, 7); only the pixels strictly between the crossings are set.
    SxImageAlphaByte triangle (10, 6);
    SxPointList tri { pt (0, 0), pt (9, 5), pt (0, 5) };
    fillPolygon (tri, triangle, 1);
    EXPECT_EQ (rowsOf (triangle), "..........\n"
                                  ".#........\n"
                                  ".###......\n"
                                  ".####.....\n"
                                  ".######...\n"
                                  "..........\n");

    // An exact half (5/2 on row 1) rounds toward the edge's top end.
    SxImageAlphaByte half (6, 3);
    SxPointList halfTri { pt (0, 0), pt (5, 2), pt (0, 2) };
    fillPolygon (halfTri, half, 1);
    EXPECT_EQ (rowsOf (half), "......\n.#....\n......\n");

    // Beyond the mask on every side: only the mask's pixels, all of them inside.
    SxImageAlphaByte small (4, 4);
    SxPointList big { pt (-100, -100), pt (100, -100), pt (100, 100), pt (-100, 100) };
    fillPolygon (big, small, 3);
    EXPECT_EQ (rowsOf (small), "####\n####\n####\n####\n");

    SxPointList empty;
    fillPolygon (empty, small, 1);
    SxPointList nan { pt (NAN, 1), pt (3, NAN), pt (1.0e30f, -1.0e30f) };
    fillPolygon (nan, small, 1);
}

TEST (SxPolyline, FillPolygonStartingAboveTheMaskMatchesTheUnclippedFill)
{
    // Edges that begin far above the mask join at its first row in the state the row
    // walk would have reached: compare with the same polygon moved fully inside.
    const SxPointList shape { pt (3, -997), pt (57, -1000), pt (41, 38), pt (12, 25), pt (-9, 30) };

    SxImageAlphaByte clipped (50, 40);
    auto a = shape;
    fillPolygon (a, clipped, 255);

    SxImageAlphaByte tall (50, 1040);
    auto b = shape;
    translatePoints (b, 0, 1000);
    fillPolygon (b, tall, 255);

    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ (clipped.getPixel (x, y), tall.getPixel (x, y + 1000)) << x << "," << y;
}

TEST (SxPolyline, FillPolygonKeepsNothingBetweenCalls)
{
    // A finely sampled circle (mostly one-row edges, and more of them than the fill
    // keeps between calls), then a coarse one, then the worked triangle: each must come
    // out as if filled first. Pixels well inside the circle are set, those well outside
    // are not.
    auto circle = [] (int points, float radius)
    {
        SxPointList list;
        for (int i = 0; i < points; ++i)
        {
            const double a = 2.0 * juce::MathConstants<double>::pi * i / points;
            list.push_back (pt ((float) (40.0 + radius * std::cos (a)), (float) (40.0 + radius * std::sin (a))));
        }
        return list;
    };

    for (const auto& [points, radius] : { std::pair { 100000, 30.0f }, std::pair { 40, 20.0f } })
    {
        SxImageAlphaByte mask (80, 80);
        auto outline = circle (points, radius);
        fillPolygon (outline, mask, 255);

        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x)
            {
                const double r = std::hypot (x + 0.5 - 40.0, y + 0.5 - 40.0);

                if (r < radius - 2.0 || r > radius + 1.0)
                {
                    ASSERT_EQ (mask.getPixel (x, y), r < radius ? 255u : 0u) << points << ": " << x << "," << y;
                }
            }
    }

    SxImageAlphaByte triangle (10, 6);
    SxPointList tri { pt (0, 0), pt (9, 5), pt (0, 5) };
    fillPolygon (tri, triangle, 1);
    EXPECT_EQ (rowsOf (triangle), "..........\n"
                                  ".#........\n"
                                  ".###......\n"
                                  ".####.....\n"
                                  ".######...\n"
                                  "..........\n");
}

TEST (SxPolyline, PolygonsOverlap)
{
    const SxPointList square { pt (0, 0), pt (10, 0), pt (10, 10), pt (0, 10) };
    const SxPointList apart { pt (12, 0), pt (22, 0), pt (22, 10), pt (12, 10) };
    const SxPointList over { pt (5, 5), pt (15, 5), pt (15, 15), pt (5, 15) };

    EXPECT_TRUE (polygonsOverlap (square, square));
    EXPECT_FALSE (polygonsOverlap (square, apart));
    EXPECT_TRUE (polygonsOverlap (square, over));
    EXPECT_FALSE (polygonsOverlap ({}, square));
    EXPECT_TRUE (polygonsOverlap ({}, {}));

    // Separated only by a slanted edge: the edge's normal must be the axis.
    const SxPointList lower { pt (0, 0), pt (10, 0), pt (0, 10) };
    const SxPointList upper { pt (6, 6), pt (12, 6), pt (6, 12) };
    EXPECT_FALSE (polygonsOverlap (lower, upper));
    EXPECT_FALSE (polygonsOverlap (upper, lower));

    // Photo-sized coordinates: the extents are not capped.
    SxPointList far1 = square, far2 = apart;
    for (auto* list : { &far1, &far2 })
        for (auto& p : *list)
        {
            p.x = p.x * 60.0f + 1000.0f;
            p.y = p.y * 60.0f + 1000.0f;
        }
    EXPECT_FALSE (polygonsOverlap (far1, far2));
}

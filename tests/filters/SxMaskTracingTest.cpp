#include "filters/trace/SxMaskTracing.h"

#include "core/geometry/SxPolyline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace
{
SxImageAlphaByte filledRectangle (int width, int height, int left, int top, int right, int bottom, uint8_t value = 255)
{
    SxImageAlphaByte mask (width, height);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            mask.setPixel (value, x, y);
    return mask;
}

/** A disc of radius 20 about (32, 32) with a hole of radius 8. */
SxImageAlphaByte ring()
{
    SxImageAlphaByte mask (64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const float d = std::hypot ((float) x + 0.5f - 32.0f, (float) y + 0.5f - 32.0f);
            mask.setPixel (d < 20.0f && d > 8.0f ? 200 : 0, x, y);
        }
    return mask;
}

bool onOutline (const SxStrokePoint& p, float left, float top, float right, float bottom)
{
    const bool insideBox = p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    return insideBox && (p.x == left || p.x == right || p.y == top || p.y == bottom);
}
} // namespace

TEST (SxMaskTracing, EmptyMasksTraceToNothing)
{
    std::vector<SxBezierCurve> curves (1);
    const SxImageAlphaByte zeros (32, 16), none;
    SxImageAlphaByte out (32, 16);
    std::memset (out.pixels, 7, 32 * 16);

    for (const auto* mask : { &zeros, &none })
    {
        EXPECT_TRUE (traceMaskToCurves (curves, *mask, 0, 2, -1, 0, 1.0f));
        EXPECT_TRUE (traceMaskToClosedCurves (curves, *mask, 2, -1, 0));
        EXPECT_TRUE (smoothMaskByTracing (*mask, out, 2, -1, 0, 1.0f));
    }

    // Bytes up to 75 are below the threshold; a range that no byte falls in is empty too.
    const auto faint = filledRectangle (32, 16, 4, 4, 20, 12, 75);
    EXPECT_TRUE (traceMaskToCurves (curves, faint, 0, 2, -1, 0, 1.0f));
    EXPECT_TRUE (traceMaskToClosedCurves (curves, faint, 2, 80, 255));
    EXPECT_EQ (curves.size(), 1u);
    EXPECT_EQ (out.getPixel (10, 8), 7);

    const auto justOver = filledRectangle (32, 16, 4, 4, 20, 12, 76);
    EXPECT_TRUE (traceMaskToCurves (curves, justOver, 0, 2, -1, 0, 1.0f));
    EXPECT_EQ (curves.size(), 2u);
}

TEST (SxMaskTracing, RectangleGivesOneOpenPositiveCurveWithPairedCorners)
{
    const auto mask = filledRectangle (64, 64, 10, 20, 30, 35);
    std::vector<SxBezierCurve> curves;
    ASSERT_TRUE (traceMaskToCurves (curves, mask, 12345, 2, -1, 0, 1.0f));
    ASSERT_EQ (curves.size(), 1u);
    const auto& curve = curves[0];
    EXPECT_FALSE (curve.closed);
    EXPECT_TRUE (curve.positivePath);

    // The start node, then two nodes per corner segment (the corner, then the segment's
    // end), every one with its handles on its anchor; the start is the last segment's end.
    ASSERT_EQ (curve.nodes.size(), 9u);
    EXPECT_EQ (curve.nodes.front().mAnchor, curve.nodes.back().mAnchor);
    std::set<std::pair<float, float>> corners;

    for (size_t i = 0; i < curve.nodes.size(); ++i)
    {
        const auto& n = curve.nodes[i];
        EXPECT_EQ (n.mHandle1, n.mAnchor);
        EXPECT_EQ (n.mHandle2, n.mAnchor);
        EXPECT_EQ (n.mAnchor.pressure, 1.0f);
        EXPECT_TRUE (onOutline (n.mAnchor, 10, 20, 30, 35)) << n.mAnchor.x << " " << n.mAnchor.y;

        if (i % 2 == 1)
            corners.insert ({ n.mAnchor.x, n.mAnchor.y });
    }

    EXPECT_EQ (corners, (std::set<std::pair<float, float>> { { 10, 20 }, { 30, 20 }, { 30, 35 }, { 10, 35 } }));

    // The closed variant: one node per segment, anchored at the segment's end, with the
    // corner as its incoming handle.
    curves.clear();
    ASSERT_TRUE (traceMaskToClosedCurves (curves, mask, 2, -1, 0));
    ASSERT_EQ (curves.size(), 1u);
    EXPECT_TRUE (curves[0].closed);
    EXPECT_TRUE (curves[0].positivePath);
    ASSERT_EQ (curves[0].nodes.size(), 4u);
    std::set<std::pair<float, float>> incoming;

    for (size_t k = 0; k < 4; ++k)
    {
        const auto& n = curves[0].nodes[k];
        incoming.insert ({ n.mHandle1.x, n.mHandle1.y });
        EXPECT_TRUE (onOutline (n.mAnchor, 10, 20, 30, 35));
        EXPECT_EQ (n.mHandle2, curves[0].nodes[(k + 1) % 4].mAnchor); // the next corner segment's end
    }

    EXPECT_EQ (incoming, corners);
}

TEST (SxMaskTracing, RingHolesAreNegativeAndStayEmpty)
{
    const auto mask = ring();
    std::vector<SxBezierCurve> open, closed;
    ASSERT_TRUE (traceMaskToCurves (open, mask, 0, 2, -1, 0, 1.0f));
    ASSERT_TRUE (traceMaskToClosedCurves (closed, mask, 2, 100, 255));
    ASSERT_EQ (open.size(), 2u);
    ASSERT_EQ (closed.size(), 2u);

    // The outer outline first and positive, the hole last and negative in both forms.
    EXPECT_TRUE (open[0].positivePath);
    EXPECT_FALSE (open[1].positivePath);
    EXPECT_TRUE (closed[0].positivePath);
    EXPECT_FALSE (closed[1].positivePath);
    EXPECT_NEAR (closed[1].getCentre().x, 32.0f, 2.0f);
    EXPECT_NEAR (closed[1].getCentre().y, 32.0f, 2.0f);

    // Filled back, the whole hole stays empty (closed outlines: no chord cuts into it)
    // and the whole ring is filled.
    SxImageAlphaByte out (64, 64);
    ASSERT_TRUE (smoothMaskByTracing (mask, out, 2, -1, 0, 0.5f));

    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const float d = std::hypot ((float) x + 0.5f - 32.0f, (float) y + 0.5f - 32.0f);

            if (d < 6.5f || d > 21.5f)
            {
                EXPECT_EQ (out.getPixel (x, y), 0) << x << ", " << y;
            }
            else if (d > 9.5f && d < 18.5f)
            {
                EXPECT_EQ (out.getPixel (x, y), 255) << x << ", " << y;
            }
        }

    // That is: the closed curves of traceMaskToClosedCurves, handles smoothed, flattened at
    // density 100 and filled in order, 255 for the outline and 0 for the hole.
    SxImageAlphaByte expected (64, 64);
    for (auto curve : closed)
    {
        SxPointList points;
        curve.smoothHandles (0.5f);
        curve.flattenToPoints (points, 100.0f);
        fillPolygon (points, expected, curve.positivePath ? 255 : 0);
    }
    EXPECT_EQ (std::memcmp (out.pixels, expected.pixels, 64 * 64), 0);

    // Out is not cleared first; a hole is drawn with 0 over what was there.
    std::memset (out.pixels, 100, 64 * 64);
    ASSERT_TRUE (smoothMaskByTracing (mask, out, 2, 100, 255, 0.5f));
    EXPECT_EQ (out.getPixel (2, 2), 100);
    EXPECT_EQ (out.getPixel (32, 32), 0);
    EXPECT_EQ (out.getPixel (32 + 14, 32), 255);
}

TEST (SxMaskTracing, RangeModeKeepsTheBorderClearWhenSmoothing)
{
    // A square in the top-left corner, touching two edges of the mask.
    const auto mask = filledRectangle (40, 40, 0, 0, 20, 20, 200);

    SxImageAlphaByte threshold (40, 40), range (40, 40);
    ASSERT_TRUE (smoothMaskByTracing (mask, threshold, 2, -1, 0, 0.0f));
    ASSERT_TRUE (smoothMaskByTracing (mask, range, 2, 150, 255, 0.0f));

    // Traced from the edge, the fill starts in column 1; closed off one pixel inside the
    // edge, in column 2, and nothing reaches the first row or column.
    EXPECT_EQ (threshold.getPixel (1, 10), 255);
    EXPECT_EQ (range.getPixel (1, 10), 0);
    EXPECT_EQ (range.getPixel (2, 10), 255);
    EXPECT_EQ (range.getPixel (10, 10), 255);
    EXPECT_EQ (range.getPixel (30, 30), 0);

    for (int i = 0; i < 40; ++i)
    {
        EXPECT_EQ (range.getPixel (i, 0), 0) << i;
        EXPECT_EQ (range.getPixel (0, i), 0) << i;
    }

    // The other two functions keep the border in range mode.
    std::vector<SxBezierCurve> curves;
    ASSERT_TRUE (traceMaskToCurves (curves, mask, 0, 2, 150, 255, 1.0f));
    ASSERT_EQ (curves.size(), 1u);
    float minX = 1000.0f;
    for (const auto& n : curves[0].nodes)
        minX = std::min (minX, n.mAnchor.x);
    EXPECT_EQ (minX, 0.0f);

    // A range that leaves out the square's value traces the background around it.
    curves.clear();
    ASSERT_TRUE (traceMaskToCurves (curves, mask, 0, 2, 0, 199, 1.0f));
    ASSERT_EQ (curves.size(), 1u);
    EXPECT_TRUE (curves[0].positivePath);
}

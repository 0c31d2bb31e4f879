/*
 * Checks how a rectangle given by centre, size and turn maps points, covers pixels, tests for
 * overlap, follows dragged handles and paints images and masks. A helper builds the rectangles and
 * refreshes their cached corners, and results are compared with coordinates worked out by hand.
 * The painting tests draw into small images and read single pixels back, so the expected bytes
 * depend on how alpha is rounded. The last test runs once per SIMD path and demands the same
 * pixels as the scalar path.
 */
#include "ImageTestSupport.h"
#include "tests/core/SimdPathTesting.h"

#include "core/geometry/SxCompositing.h"
#include "core/geometry/SxRaster.h"
#include "core/geometry/SxTransform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr auto* pt = &pointAt;

// The corners are stored apart from centre, angle and size, so they are refreshed here. Tests that
// drag a handle call updateCorners again before they read corners.
SxTransform placed (float cx, float cy, float w, float h, double angle = 0.0)
{
    SxTransform t (pt (cx, cy), angle, pt (w, h));
    t.updateCorners();
    return t;
}

void expectPoint (const SxStrokePoint& p, float x, float y, float tolerance = 1.0e-4f)
{
    EXPECT_NEAR (p.x, x, tolerance);
    EXPECT_NEAR (p.y, y, tolerance);
}

// Strictly above: a byte equal to the threshold is not counted, which lets the border test use its
// background value 77 as the threshold.
int countAbove (const SxImageAlphaByte& mask, int threshold)
{
    int n = 0;
    for (int i = 0; i < mask.width * mask.height; ++i)
        n += mask.pixels[i] > threshold ? 1 : 0;
    return n;
}
} // namespace

TEST (SxTransform, CornersAndMapping)
{
    // A default rectangle is 100 by 100 around the origin. The corner order runs top left, bottom
    // left, top right, bottom right, so walking 0, 1, 2, 3 does not go round the outline.
    SxTransform fallback;
    fallback.updateCorners();
    expectPoint (fallback.corners[0], -50, -50);
    expectPoint (fallback.corners[1], -50, 50);
    expectPoint (fallback.corners[2], 50, -50);
    expectPoint (fallback.corners[3], 50, 50);

    // With y pointing down, a positive quarter turn takes an offset (x, y) from the centre to (y,
    // -x). Corner 0 starts at (-20, -10), becomes (-10, 20) and lands on (90, 120).
    auto turned = placed (100, 100, 40, 20, juce::MathConstants<double>::halfPi);
    expectPoint (turned.corners[0], 90, 120);

    float u = turned.corners[0].x, v = turned.corners[0].y;
    turned.mapToUnit (u, v);
    EXPECT_NEAR (u, 0.0f, 1.0e-6f);
    EXPECT_NEAR (v, 0.0f, 1.0e-6f);

    u = 1.0f;
    v = 1.0f;
    turned.mapFromUnit (u, v);
    expectPoint (pt (u, v), 110, 80);

    // Any turn: mapToUnit undoes mapFromUnit.
    auto any = placed (37.5f, -12.25f, 63, 17, 0.7);
    for (const auto& [su, sv] : { std::pair { 0.25f, 0.75f }, { 0.9f, 0.1f }, { 0.5f, 0.5f } })
    {
        float x = su, y = sv;
        any.mapFromUnit (x, y);
        any.mapToUnit (x, y);
        EXPECT_NEAR (x, su, 1.0e-4f);
        EXPECT_NEAR (y, sv, 1.0e-4f);
    }
}

TEST (SxTransform, BoundingBoxAndCoverage)
{
    SxBounds box;
    placed (20.8f, 30.35f, 20.2f, 20.3f).getBoundingBox (box); // (10.7, 20.2) - (30.9, 40.5)
    // The near sides drop their fraction, while the far sides end one below their whole part: 30.9
    // gives 29 and 40.5 gives 39.
    EXPECT_EQ (box, (SxBounds { 10, 20, 29, 39 }));
    // This rectangle ends at -95, yet right and bottom are held at -1. In the same way the left
    // edge 59995 further down is brought back to 50000.
    placed (-100, -100, 10, 10).getBoundingBox (box);
    EXPECT_EQ (box.right, -1.0f);
    EXPECT_EQ (box.bottom, -1.0f);
    placed (60000, 60000, 10, 10).getBoundingBox (box);
    EXPECT_EQ (box.left, 50000.0f);
    EXPECT_EQ (box.top, 50000.0f);

    const auto t = placed (10, 10, 10, 10); // covers x 5..15
    // 4.5 is half a pixel outside the left edge at 5, so antialias gives 1 - 0.5, while 3.0 is two
    // pixels out and gets nothing.
    EXPECT_FLOAT_EQ (t.getCoverageAt (4.5f, 10, true), 0.5f);
    EXPECT_EQ (t.getCoverageAt (3.0f, 10, true), 0.0f);
    EXPECT_EQ (t.getCoverageAt (15.0f, 10, true), 0.0f); // exactly on the right edge
    EXPECT_EQ (t.getCoverageAt (4.5f, 10, false), 0.0f);
    EXPECT_EQ (t.getCoverageAt (10, 10, false), 1.0f);
    // containsPoint counts the soft fringe as inside: 4.5 passes although its coverage without
    // antialias is 0.
    EXPECT_TRUE (t.containsPoint (pt (4.5f, 10)));
    EXPECT_FALSE (t.containsPoint (pt (3.0f, 10)));
}

TEST (SxTransform, CoverageOfANonSquareRectangle)
{
    // 40 wide and 10 tall: the soft edge is measured in the rectangle's own pixels, so
    // half a pixel outside any edge covers half, whichever side is longer.
    const auto upright = placed (30, 20, 40, 10);   // x 10..50, y 15..25
    EXPECT_NEAR (upright.getCoverageAt (30.0f, 14.5f, true), 0.5f, 1.0e-4f);
    EXPECT_NEAR (upright.getCoverageAt (30.0f, 25.25f, true), 0.75f, 1.0e-4f);
    EXPECT_NEAR (upright.getCoverageAt (9.5f, 20.0f, true), 0.5f, 1.0e-4f);
    EXPECT_NEAR (upright.getCoverageAt (50.75f, 20.0f, true), 0.25f, 1.0e-4f);
    // Outside two edges at once the coverages multiply: 0.5 across times 0.5 down is 0.25.
    EXPECT_NEAR (upright.getCoverageAt (9.5f, 14.5f, true), 0.25f, 1.0e-4f);
    EXPECT_EQ (upright.getCoverageAt (30.0f, 13.9f, true), 0.0f);
    EXPECT_EQ (upright.getCoverageAt (49.9f, 24.9f, false), 1.0f);

    // A quarter turn: the long side runs down the picture (x 25..35, y 0..40).
    const auto turned = placed (30, 20, 40, 10, juce::MathConstants<double>::halfPi);
    EXPECT_NEAR (turned.getCoverageAt (24.5f, 20.0f, true), 0.5f, 1.0e-3f);
    EXPECT_NEAR (turned.getCoverageAt (35.5f, 20.0f, true), 0.5f, 1.0e-3f);
    EXPECT_NEAR (turned.getCoverageAt (30.0f, -0.5f, true), 0.5f, 1.0e-3f);
    EXPECT_NEAR (turned.getCoverageAt (30.0f, 40.25f, true), 0.75f, 1.0e-3f);
}

TEST (SxTransform, BoxAndRectangleTests)
{
    const auto t = placed (50, 50, 40, 40); // 30..70
    EXPECT_TRUE (t.intersectsBounds ({ 40, 40, 60, 60 })); // box inside
    EXPECT_TRUE (t.intersectsBounds ({ 0, 0, 100, 100 })); // rectangle inside
    EXPECT_TRUE (t.intersectsBounds ({ 60, 60, 90, 90 })); // one corner inside
    EXPECT_TRUE (placed (50, 50, 40, 40, 0.78).intersectsBounds ({ 40, 10, 60, 100 })); // edges cross only
    EXPECT_FALSE (t.intersectsBounds ({ 80, 80, 90, 90 }));
    EXPECT_FALSE (t.intersectsBounds (SxBounds::empty()));

    EXPECT_FALSE (t.overlaps (placed (150, 50, 40, 40)));
    EXPECT_TRUE (t.overlaps (placed (80, 50, 40, 40)));
    EXPECT_TRUE (t.overlaps (t));
    // The small square lies wholly inside, so no edges cross. The next two are turned by about 45
    // degrees, with a half diagonal of 21.2: the left tip is at 53.8 for centre 75, and at 73.8
    // for centre 95, just past the edge at 70.
    EXPECT_TRUE (t.overlaps (placed (50, 50, 10, 10)));
    EXPECT_TRUE (t.overlaps (placed (75, 50, 30, 30, 0.78)));
    EXPECT_FALSE (t.overlaps (placed (95, 50, 30, 30, 0.78)));

    const auto inter = t.getIntersectionBounds (placed (80, 50, 40, 40));
    EXPECT_NEAR (inter.left, 60.0f, 1.0e-3f);
    EXPECT_NEAR (inter.right, 70.0f, 1.0e-3f);
    EXPECT_TRUE (t.getIntersectionBounds (placed (NAN, 0, 10, 10)).isEmpty());
}

TEST (SxTransform, HandlesAndDragging)
{
    auto t = placed (50, 50, 40, 20);
    expectPoint (t.getHandlePoint (6), 30, 50);
    expectPoint (t.getHandlePoint (4), 50, 40);
    expectPoint (t.getHandlePoint (3), 70, 60);

    // Corner 3 dragged inside the minimum: exactly the minimum, top-left corner kept.
    t.dragHandle (3, pt (31, 41), false, false, pt (5, 6));
    EXPECT_EQ (t.size.x, 5.0f);
    EXPECT_EQ (t.size.y, 6.0f);
    t.updateCorners();
    expectPoint (t.corners[0], 30, 40);

    auto centred = placed (50, 50, 40, 20);
    // The size is measured from the opposite corner (30, 40) to (80, 70), which is 50 by 30, and
    // is then laid around the old centre.
    centred.dragHandle (3, pt (80, 70), false, true, pt (1, 1));
    expectPoint (centred.center, 50, 50);
    EXPECT_EQ (centred.size.x, 50.0f);
    EXPECT_EQ (centred.size.y, 30.0f);

    auto aspect = placed (50, 50, 40, 20);
    // Width asks for 80 / 40 = 2 times and height for 22 / 20 = 1.1 times; the larger ratio is
    // used for both.
    aspect.dragHandle (3, pt (110, 62), true, false, pt (1, 1)); // 80 x 22: width wins
    EXPECT_EQ (aspect.size.x, 80.0f);
    EXPECT_EQ (aspect.size.y, 40.0f);

    auto grow = placed (50, 50, 40, 20);
    // With the aspect flag an edge handle resizes about the centre, so the bottom moves as far as
    // the top: y 40..60 becomes 35..65.
    grow.dragHandle (4, pt (50, 35), true, false, pt (1, 1)); // top edge up by 5: height + 10
    EXPECT_EQ (grow.size.y, 30.0f);
    expectPoint (grow.center, 50, 50);

    auto edge = placed (50, 50, 40, 20);
    edge.dragHandle (7, pt (80, 50), false, false, pt (1, 1)); // right edge to 80: left stays at 30
    EXPECT_EQ (edge.size.x, 50.0f);
    expectPoint (edge.center, 55, 50);

    // Turned a quarter: dragging the right edge (now at the top) still keeps the left one.
    auto turned = placed (50, 50, 40, 20, juce::MathConstants<double>::halfPi);
    turned.updateCorners();
    // The width of 40 now runs down the picture, so the left handle is at (50, 70) and the right
    // one at (50, 30). Dragging the right one to y 20 must leave (50, 70) alone.
    const auto left = turned.getHandlePoint (6);
    turned.dragHandle (7, pt (50, 20), false, false, pt (1, 1));
    turned.updateCorners();
    expectPoint (turned.getHandlePoint (6), left.x, left.y, 1.0e-3f);
}

TEST (SxTransform, RemapThroughCarriesTheRectangle)
{
    auto item = placed (40, 40, 10, 20);
    const auto frame = placed (50, 50, 100, 100);

    auto same = item;
    // The first argument is the frame to map into, the second the frame the item was placed in.
    // Passing one frame twice must change nothing beyond rounding.
    same.remapThrough (frame, frame);
    expectPoint (same.center, 40, 40, 1.0e-3f);
    EXPECT_NEAR (same.size.x, 10.0f, 1.0e-3f);
    EXPECT_NEAR (same.size.y, 20.0f, 1.0e-3f);
    EXPECT_NEAR (same.orientation, 0.0, 1.0e-6);

    // The frame doubles in width and turns a quarter: the item follows.
    auto moved = item;
    moved.remapThrough (placed (50, 50, 200, 100, juce::MathConstants<double>::halfPi), frame);
    EXPECT_NEAR (moved.size.x, 20.0f, 1.0e-2f);
    EXPECT_NEAR (moved.size.y, 20.0f, 1.0e-2f);
    EXPECT_NEAR (std::fmod (moved.orientation + 2 * juce::MathConstants<double>::pi, juce::MathConstants<double>::halfPi), 0.0, 1.0e-4);

    SxSegment edge;
    // Edge 1 is the bottom one, from corner 1 to corner 3. An index past the last edge must leave
    // the caller's segment as it was.
    item.getEdgeSegment (1, edge);
    expectPoint (edge.mPt1, 35, 50);
    expectPoint (edge.mPt2, 45, 50);
    item.getEdgeSegment (9, edge); // unchanged
    expectPoint (edge.mPt1, 35, 50);
}

TEST (SxTransformPainting, ImagesThroughTheRectangle)
{
    SxImageRgbaBytes source (4, 4);
    source.fill (makePixel (255, 200, 100, 50));

    // Upright, on whole pixels (sizes whose single-precision terms are exact): exactly
    // the rectangle, x 6..13 and y 4..7.
    auto t = placed (10, 6, 8, 4);
    SxImageRgbaBytes dst (20, 12);
    t.paintImage (dst, source, nullptr, false, false, 1.0f);
    int painted = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
            if (dst.getPixel (x, y) != 0)
            {
                ++painted;
                EXPECT_TRUE (x >= 6 && x <= 13 && y >= 4 && y <= 7) << x << "," << y;
            }
    // Each painted pixel was already checked to lie in the 8 by 4 area, so a count of 32 also
    // proves that it has no holes.
    EXPECT_EQ (painted, 32);

    // Half-pixel edges with antialias: the fringe gets part of the alpha.
    auto soft = placed (10.5f, 6.5f, 8, 4); // x 6.5..14.5
    SxImageRgbaBytes aa (20, 12);
    soft.paintImage (aa, source, nullptr, true, true, 1.0f);
    EXPECT_EQ (pixelAlpha (aa.getPixel (10, 6)), 255u);
    // Column 6 lies half a pixel outside the edge at 6.5, so 255 * 0.5 = 127.5 is cut to 127.
    // Column 5 is 1.5 pixels out.
    EXPECT_EQ (pixelAlpha (aa.getPixel (6, 6)), 127u);
    EXPECT_EQ (aa.getPixel (5, 6), 0u);

    SxImageRgbaBytes half (20, 12);
    t.paintImage (half, source, nullptr, false, false, 0.5f);
    // Opacity lowers alpha alone, 255 to 127, and keeps the colour bytes: pixels are not
    // premultiplied.
    EXPECT_EQ (half.getPixel (10, 5), makePixel (127, 200, 100, 50));

    // Drawn through an identical source placement: the nearest-sampled picture.
    SxImageRgbaBytes through (20, 12);
    t.paintImageThrough (through, makeNoiseImage (4, 4, 2), t, nullptr, false);
    SxImageRgbaBytes direct (20, 12);
    t.paintImage (direct, makeNoiseImage (4, 4, 2), nullptr, false, false, 1.0f);
    EXPECT_TRUE (through.isEqualTo (direct));
}

TEST (SxTransformPainting, MasksThroughTheRectangle)
{
    SxImageAlphaByte full (2, 2), empty (2, 2);
    std::fill (full.pixels, full.pixels + 4, (uint8_t) 255);
    auto t = placed (5, 5, 4, 4); // x, y 3..6

    SxImageAlphaByte dst (10, 10);
    // A background of 100 tells untouched bytes from bytes written as 0. The empty mask leaves it
    // at 100, so paintMask blends into the destination instead of replacing it.
    std::fill (dst.pixels, dst.pixels + 100, (uint8_t) 100);
    t.paintMask (dst, empty, nullptr, false, false, 1.0f);
    EXPECT_EQ (dst.getPixel (4, 4), 100);
    t.paintMask (dst, full, nullptr, false, true, 1.0f);
    EXPECT_EQ (dst.getPixel (4, 4), 255);
    EXPECT_EQ (dst.getPixel (8, 8), 100);

    SxImageAlphaByte coverage (10, 10);
    t.paintCoverage (coverage, nullptr, false);
    EXPECT_EQ (countAbove (coverage, 0), 16);

    SxImageRgbaBytes tinted (10, 10);
    t.paintMaskTinted (tinted, full, makePixel (0, 255, 0, 0), nullptr, false, false, 1.0f);
    EXPECT_EQ (tinted.getPixel (4, 4), 0u);
    t.paintMaskTinted (tinted, full, makePixel (255, 255, 0, 0), nullptr, false, false, 1.0f);
    EXPECT_EQ (tinted.getPixel (4, 4), makePixel (255, 255, 0, 0));
}

TEST (SxTransformPainting, BorderMask)
{
    auto frame = placed (60, 35, 100, 50); // x 10..110, y 10..60
    SxImageAlphaByte mask (130, 80);
    std::fill (mask.pixels, mask.pixels + 130 * 80, (uint8_t) 77);

    frame.paintBorderMask (mask, 1.0f, nullptr); // band 8 pixels
    EXPECT_EQ (mask.getPixel (10, 35), 255);
    // Column 17 is 7 pixels in from the edge at 10 and within the band; column 19 is 9 in and past
    // it.
    EXPECT_EQ (mask.getPixel (17, 35), 255);
    EXPECT_EQ (mask.getPixel (19, 35), 0);
    EXPECT_EQ (mask.getPixel (60, 35), 0);
    EXPECT_EQ (mask.getPixel (60, 17), 255);
    EXPECT_EQ (mask.getPixel (8, 35), 0); // inside the box, outside the rectangle
    EXPECT_EQ (mask.getPixel (120, 35), 77); // outside the box

    frame.paintBorderMask (mask, 0.05f, nullptr);
    // No byte above 77 may remain, so the second call also has to clear the 255 band left by the
    // first.
    EXPECT_EQ (countAbove (mask, 77), 0);
    EXPECT_EQ (mask.getPixel (60, 17), 0);
}

TEST (SxTransformPainting, ClipBoxesAndDegenerateRectanglesStayInside)
{
    // Outside data can place a rectangle anywhere or give it any size: the walk stays
    // inside the destination (ASan watches), and a clip box beyond it is limited.
    SxImageRgbaBytes dst (16, 16);
    SxImageAlphaByte mask (16, 16);
    const auto src = makeNoiseImage (4, 4, 1);
    const SxBounds beyond { 100, 100, 200, 200 };
    const SxBounds negative { -50, -50, -10, -10 };

    // An ordinary rectangle, then zero size, a NaN centre, an enormous width and a centre far
    // away. The loop states no expectations: it passes by running through without a bad memory
    // access.
    for (auto t : { placed (8, 8, 10, 10), placed (8, 8, 0, 0), placed (NAN, 8, 10, 10), placed (8, 8, 1.0e30f, 5), placed (-1.0e9f, 1.0e9f, 3, 3) })
    {
        for (const auto* clip : { (const SxBounds*) nullptr, &beyond, &negative })
        {
            t.paintImage (dst, src, clip, true, true, 1.0f);
            t.paintImageThrough (dst, src, t, clip, true);
            t.paintMask (mask, mask, clip, true, false, 0.5f);
            t.paintCoverage (mask, clip, true);
            t.paintMaskTinted (dst, mask, 0xffffffffu, clip, true, true, 1.0f);
            t.paintBorderMask (mask, 1.0f, clip);
        }
    }

    SxImageRgbaBytes clipped (16, 16);
    placed (8, 8, 10, 10).paintImage (clipped, src, &beyond, false, false, 1.0f);
    // A clip box beyond the picture must leave nothing to draw, and must not be pulled back onto
    // the last row and column.
    EXPECT_TRUE (clipped.isEqualTo (SxImageRgbaBytes (16, 16)));
}

//==============================================================================
class TransformPaintPaths : public SimdPathTest
{
};

TEST_P (TransformPaintPaths, EveryPathDrawsTheScalarPixels)
{
    // Sources with every alpha (and one opaque), a destination with every alpha, turns
    // and scales that put edges, clamped corners and the last source row and column
    // under the drawn pixels, with and without antialias and opacity.
    auto opaque = makeNoiseImage (29, 17, 4);
    for (int i = 0; i < 29 * 17; ++i)
        opaque.pixels[i] |= 0xffu;

    const SxImageRgbaBytes sources[] = { makeNoiseImage (37, 23, 3), opaque, makeNoiseImage (1, 5, 6) };
    // The third placement hangs over the left and bottom of the 90 by 70 target, the fourth has
    // the size of the first source, and the last covers the whole target.
    const SxTransform placements[] = { placed (45, 35, 60, 40, 0.5), placed (40.5f, 30.25f, 23, 71, 2.2),
                                       placed (10, 60, 90, 50, -0.3), placed (45, 35, 37, 23), placed (45, 35, 400, 300, 1.0) };

    for (const auto& source : sources)
        for (size_t p = 0; p < std::size (placements); ++p)
            for (const bool antialias : { false, true })
                for (const float opacity : { 1.0f, 0.6f })
                {
                    auto t = placements[p];
                    auto fast = makeNoiseImage (90, 70, 8);
                    // Both draws blend over what is already there, so they must start from equal
                    // pixels in separate images.
                    auto scalar = fast.clone();
                    t.paintImage (fast, source, nullptr, antialias, true, opacity);
                    {
                        // The inner braces end the scalar override, so that the next round draws
                        // with the path under test again.
                        const ScopedSimdPath only (SxSimdPath::scalar);
                        t.paintImage (*scalar, source, nullptr, antialias, true, opacity);
                    }
                    EXPECT_TRUE (fast.isEqualTo (*scalar)) << "source " << source.width << " placement " << p << " antialias "
                                                           << antialias << " opacity " << opacity;
                }
}

INSTANTIATE_TEST_SUITE_P (EveryPath, TransformPaintPaths, VANTROKE_EVERY_SIMD_PATH);

/*
 * Checks the contour stroke builders by rebuilding their output from lower-level calls and
 * comparing the two stroke lists. The reference path traces a mask into curves, cleans them up,
 * turns them into point lists and gives each stroke the picture's colour at its middle point.
 * Image and sketch contours are flattened whole, while mask contours are split into runs. Random
 * numbers must be drawn in the same order as in the builders, since one extra or missing draw
 * shifts those after it. Shuffling and recolouring are tested on small hand-made strokes instead.
 */
#include "SxArtisticTestSupport.h"
#include "SxStrokeListTestSupport.h"
#include "artistic/strokes/SxContourStrokes.h"

#include "artistic/SxBlendModes.h"
#include "core/base/SxRandom.h"
#include "core/geometry/SxBezierCurve.h"
#include "core/geometry/SxGeometry.h"
#include "filters/SxBoxBlur.h"
#include "filters/colour/SxRatioSketch.h"
#include "filters/colour/SxToneAdjust.h"
#include "filters/trace/SxMaskTracing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using namespace artistictest;

namespace
{
using Curves = std::vector<SxBezierCurve>;

//==============================================================================
// The builders' steps as the text gives them, on the shared generator.

float anchorLength (const SxBezierCurve& c)
{
    // Sums straight lines between neighbouring anchors and ignores the handles, so a bulging curve
    // measures shorter than its drawn path. Starting at node 1 gives 0 for a curve with one node
    // or none.
    float length = 0;
    for (size_t i = 1; i < c.nodes.size(); ++i)
        length += std::hypot (c.nodes[i].mAnchor.x - c.nodes[i - 1].mAnchor.x, c.nodes[i].mAnchor.y - c.nodes[i - 1].mAnchor.y);
    return length;
}

void referenceFilterSmooth (Curves& curves, float smoothing, float minLength)
{
    // Zero switches the filter off instead of acting as a limit: a one-node curve has length 0,
    // and 0 > 0 would drop it.
    if (minLength != 0)
    {
        Curves kept;
        for (auto& c : curves)
            if (anchorLength (c) > minLength)
                kept.push_back (c);
        curves = kept;
    }
    if (smoothing != 0)
        for (auto& c : curves)
            c.smoothHandles (smoothing);
}

// Thinning comes first because it can remove anchors, and the length filter has to measure the
// anchors that remain.
void referenceCleanUp (Curves& curves, float thinning, float smoothing, float minLength)
{
    if (thinning != 0)
        for (auto& c : curves)
            c.thinNodes (thinning);
    referenceFilterSmooth (curves, smoothing, minLength);
}

void referenceFlatten (const SxImageRgbaBytes& image, const Curves& curves, float density, std::vector<SxStroke>& out)
{
    for (const auto& c : curves)
    {
        SxPointList points;
        c.flattenToPoints (points, density);
        // The middle point is copied before the list is moved into the stroke. The index is size /
        // 2, so the list must hold at least one point. Unlike in referenceRuns, the position is
        // not clamped here.
        const auto mid = points[points.size() / 2];
        out.emplace_back (std::move (points), image.getPixel ((int) mid.x, (int) mid.y), 1.0f);
    }
}

void referenceRuns (const SxImageRgbaBytes& image, const Curves& curves, std::vector<SxStroke>& out)
{
    for (const auto& c : curves)
    {
        std::vector<SxPointList> runs;
        c.splitByLength (runs, 20, 5);
        for (auto& run : runs)
        {
            const auto mid = run[run.size() / 2];
            // Clamping lets the mask be larger than the colour image: in a 24 by 17 image, a
            // middle point at (29, 20) reads pixel (23, 16). The image must not be empty, or the
            // upper bound would fall below 0.
            const int x = std::clamp ((int) mid.x, 0, image.width - 1), y = std::clamp ((int) mid.y, 0, image.height - 1);
            out.emplace_back (std::move (run), image.getPixel (x, y), 1.0f);
        }
    }
}

std::vector<SxStroke> referenceImageContours (const SxImageRgbaBytes& image, float thinning, float smoothing, float minLength)
{
    SxImageAlphaByte grey (image);
    // The third argument scales with the picture width, 24 at 1024 pixels, so a 40 pixel wide
    // picture gets 0.9375.
    ratioSketchRgbaToAlpha (image, grey, (float) image.width / 1024.0f * 24.0f, 0.95f, 0.05f);
    adjustBrightnessContrastAlpha (grey, grey, -0.25f, 0.95f);
    Curves curves;
    traceMaskToCurves (curves, grey, 0, 10, -1, 255, 1.0f);
    referenceCleanUp (curves, thinning, smoothing, minLength);

    Curves pieces;
    for (const auto& c : curves)
    {
        Curves cut;
        c.splitByAnchorDistance (cut, 200);
        pieces.insert (pieces.end(), cut.begin(), cut.end());
    }

    Curves jittered;
    // One running index feeds all the random draws: each piece takes one for its copy count, then
    // each copy takes two per node. A piece of 4 nodes with 3 copies advances k by 1 + 3 * 8 = 25.
    int k = 0;
    for (const auto& c : pieces)
    {
        // The untouched piece goes in ahead of its copies, so a piece yields between 2 and 11
        // curves.
        jittered.push_back (c);
        const int n = (int) (randomAt (k, 0) * 10 + 1);
        EXPECT_GE (n, 1);
        EXPECT_LE (n, 10);
        k = k + 1;
        for (int copy = 0; copy < n; ++copy)
        {
            SxBezierCurve moved = c;
            for (size_t l = 0; l < c.nodes.size(); ++l)
            {
                // Node 0 has no predecessor and measures to node 1 instead. With a single node
                // both ends are that node and the distance is 0. Distances come from the unmoved
                // curve c, so one node's shift does not affect the next node's factor.
                const auto& from = c.nodes[l == 0 ? 0 : l - 1].mAnchor;
                const auto& to = c.nodes[l == 0 ? std::min<size_t> (1, c.nodes.size() - 1) : l].mAnchor;
                const float dist = std::hypot (to.x - from.x, to.y - from.y);
                // Closely spaced nodes move less, which keeps small details from tangling. A 15
                // pixel gap gives 0.5, so the shift is at most 1.25 pixels per axis; a 3 pixel gap
                // gives 0.1, which is raised to 0.125.
                const float f = std::max (std::min (dist / 30, 1.0f), 0.125f);
                moved.nodes[l].mAnchor.x += (randomAt (k, 0) * 5 - 2.5f) * f;
                moved.nodes[l].mAnchor.y += (randomAt (k + 1, 0) * 5 - 2.5f) * f;
                k = k + 2;
            }
            jittered.push_back (moved);
        }
    }

    // The filter and smoothing run a second time, now on pieces and copies. A piece cut from a
    // long curve can therefore still be dropped for its own length, and handles are smoothed
    // twice.
    referenceFilterSmooth (jittered, smoothing, minLength);
    std::vector<SxStroke> out;
    referenceFlatten (image, jittered, 20, out);
    return out;
}

/** Dark shapes on a light ground, with a colour gradient so colours tell strokes apart. */
SxImageRgbaBytes shapesPicture (int w, int h)
{
    // The colour ramps stay within a byte only for small pictures: 180 + x allows a width up to 76
    // and 200 + y a height up to 56.
    SxImageRgbaBytes image (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const bool dark = (x > 5 && x < 18 && y > 4 && y < 22) || ((x - 30) * (x - 30) + (y - 15) * (y - 15) < 49);
            image.setPixel (dark ? makePixel (255, 20 + x, 10, 30 + y) : makePixel (255, 230, 200 + y, 180 + x), x, y);
        }
    return image;
}

SxImageAlphaByte discMask (int w, int h, float cx, float cy, float r)
{
    SxImageAlphaByte mask (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mask.setPixel ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r ? 230 : 0, x, y);
    return mask;
}

SxStroke strokeOf (std::initializer_list<SxStrokePoint> points, uint32_t colour)
{
    return SxStroke (SxPointList (points), colour, 1.0f);
}
} // namespace

//==============================================================================
TEST (ContourStrokes, JitterFactorFromTheAnchorDistance)
{
    // The anchors are spaced 60, 3, 15 and 0 pixels apart, which covers the capped, floored and
    // proportional parts of the factor, and a repeated point.
    SxBezierCurve curve;
    for (const auto& p : { pt (0, 0), pt (60, 0), pt (63, 0), pt (63, 15), pt (63, 15) })
        curve.nodes.push_back ({ p, {}, {} });

    struct Case { size_t node; float f; };
    const Case cases[] = { { 0, 1.0f },     // node 0 measures to anchor 1: 60 px
                           { 1, 1.0f },     // 60 px
                           { 2, 0.125f },   // 3 px
                           { 3, 0.5f },     // 15 px
                           { 4, 0.125f } }; // 0 px
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (contourJitterFactor (curve, c.node), c.f) << c.node;

    // A one-node curve has nothing to measure against: distance 0, F = 0.125.
    SxBezierCurve single;
    single.nodes.push_back ({ pt (5, 5), {}, {} });
    EXPECT_FLOAT_EQ (contourJitterFactor (single, 0), 0.125f);

    EXPECT_FLOAT_EQ (curveAnchorLength (curve), 60.0f + 3.0f + 15.0f);
    EXPECT_FLOAT_EQ (curveAnchorLength (single), 0.0f);
}

TEST (ContourStrokes, ImageContoursCutJitterAndColour)
{
    const auto image = shapesPicture (40, 30);

    struct Case { float thinning, smoothing, minLength; };
    // The first case switches off all three clean-up steps, the second uses them all, and the
    // third filters and smooths without thinning.
    for (const auto& c : { Case { 0, 0, 0 }, Case { 2, 0.5f, 10 }, Case { 0, 1, 30 } })
    {
        std::vector<SxStroke> strokes;
        strokesFromImageContours (image, strokes, c.thinning, c.smoothing, c.minLength);
        const auto expected = referenceImageContours (image, c.thinning, c.smoothing, c.minLength);
        EXPECT_FALSE (expected.empty());
        EXPECT_TRUE (sameStrokes (strokes, expected)) << c.thinning << " " << c.smoothing << " " << c.minLength;
    }

    // Repeatable on any thread count; appended to, never cleared.
    std::vector<SxStroke> first;
    strokesFromImageContours (image, first, 0, 0, 0);
    for (const int threads : threadCounts())
    {
        ThreadCountScope scope (threads);
        // The list starts with a marker stroke, which must still be in front afterwards. It is
        // then erased so the rest can be compared with the first run.
        std::vector<SxStroke> again { strokeOf ({ pt (1, 1) }, 0x123456ffu) };
        strokesFromImageContours (image, again, 0, 0, 0);
        ASSERT_EQ (again.size(), first.size() + 1);
        EXPECT_EQ (again[0].mColor, 0x123456ffu);
        again.erase (again.begin());
        EXPECT_TRUE (sameStrokes (again, first)) << threads;
    }

    std::vector<SxStroke> none;
    strokesFromImageContours (SxImageRgbaBytes(), none, 0, 0, 0);
    EXPECT_TRUE (none.empty());
}

TEST (ContourStrokes, SketchContoursTraceBothSketches)
{
    const auto image = shapesPicture (40, 30);
    std::vector<SxStroke> expected;
    {
        // Both sketches are traced into this one list, and clean-up and flattening run once over
        // the whole. The first sketch's curves therefore come before the second's.
        Curves curves;
        SxImageRgbaBytes sketch (image);
        ratioSketchRgba (image, sketch, 6, 1, 0.3625f);
        SxImageAlphaByte a (sketch);
        a.invertRegion (nullptr);
        adjustBrightnessContrastAlpha (a, a, 0.4f, 0.95f);
        traceMaskToCurves (curves, a, 0, 10, -1, 255, 1.0f);

        // The second sketch starts from an inverted, blurred copy overlaid with the original
        // picture. It reuses the sketch buffer, which is fine because the first mask has already
        // been traced.
        SxImageRgbaBytes soft (image);
        soft.invertColours();
        boxBlurRgba (soft, soft, 3);
        blendOverlay (soft, soft, image);
        ratioSketchRgba (soft, sketch, 6, 1, 0.23625f);
        SxImageAlphaByte b (sketch);
        b.invertRegion (nullptr);
        adjustBrightnessContrastAlpha (b, b, 0.4f, 0.95f);
        traceMaskToCurves (curves, b, 0, 10, -1, 255, 1.0f);

        referenceCleanUp (curves, 1.5f, 0.3f, 5);
        referenceFlatten (image, curves, 5, expected);
    }

    std::vector<SxStroke> strokes;
    strokesFromSketchContours (image, strokes, 6, 1.5f, 0.3f, 5);
    EXPECT_FALSE (expected.empty());
    EXPECT_TRUE (sameStrokes (strokes, expected));
}

TEST (ContourStrokes, MaskContoursInRunsOfTwentyWithClampedColours)
{
    // The disc covers x 10 to 30 and y 5 to 25, so it reaches past the right and bottom edges of
    // the colour image.
    const auto mask = discMask (40, 30, 20, 15, 11);
    // A colour image smaller than the mask: runs beyond it take the nearest edge pixel.
    const auto colours = randomImage (24, 17, 9);

    Curves curves;
    traceMaskToCurves (curves, mask, 0, 5, -1, 255, 1.0f);
    ASSERT_EQ (curves.size(), 1u);
    const float length = anchorLength (curves[0]);

    // Thinning is 0 below, so the length measured on the raw trace is the very value the filter
    // compares. That makes the exact-equality case meaningful.
    for (const float minLength : { 0.0f, length * 0.999f, length })
    {
        // Clean-up edits the list in place, so each round works on a fresh copy of the traced
        // curve.
        Curves kept = curves;
        referenceCleanUp (kept, 0, 0.4f, minLength);
        std::vector<SxStroke> expected;
        referenceRuns (*colours, kept, expected);

        std::vector<SxStroke> strokes;
        strokesFromMaskContours (*colours, mask, strokes, 0, 0.4f, minLength);
        EXPECT_TRUE (sameStrokes (strokes, expected)) << minLength;
        // A curve exactly minLength long is dropped: the test is strictly greater.
        EXPECT_EQ (strokes.empty(), minLength == length);
    }

    // The band builder traces the bytes in [low, high] and skips the clean-up: a ring.
    SxImageAlphaByte ring (40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const float d = std::hypot (x - 20.0f, y - 15.0f);
            // Bytes grow by 20 per pixel from the centre and stop at 255. The band 60 to 140 thus
            // selects distances from 3 up to just over 7 pixels.
            ring.setPixel ((uint8_t) std::clamp ((int) (d * 20), 0, 255), x, y);
        }
    Curves band;
    traceMaskToCurves (band, ring, 0, 5, 60, 140, 1.0f);
    std::vector<SxStroke> expected;
    referenceRuns (*colours, band, expected);
    std::vector<SxStroke> strokes;
    strokesFromMaskBand (*colours, ring, 60, 140, strokes);
    EXPECT_FALSE (expected.empty());
    EXPECT_TRUE (sameStrokes (strokes, expected));

    // Nothing set, nothing traced.
    std::vector<SxStroke> none;
    strokesFromMaskContours (*colours, SxImageAlphaByte (40, 30), none, 0, 0, 0);
    // No byte can reach 300, so this band selects nothing.
    strokesFromMaskBand (*colours, ring, 300, 400, none);
    EXPECT_TRUE (none.empty());
}

//==============================================================================
TEST (ContourStrokes, ShuffleReachesEveryOrderAndRepeatsPerSeed)
{
    const std::vector<SxStroke> three { strokeOf ({ pt (0, 0) }, 0x000000ffu), strokeOf ({ pt (1, 1) }, 0x010101ffu),
                                        strokeOf ({ pt (2, 2) }, 0x020202ffu) };
    // Packs the order into one decimal number from each colour's second-lowest byte, which holds
    // the stroke's index. The unshuffled list gives 12 (digits 0, 1, 2), and the order 2, 0, 1
    // gives 201.
    auto orderOf = [] (const std::vector<SxStroke>& list)
    {
        int order = 0;
        for (const auto& s : list)
            order = order * 10 + (int) (s.mColor >> 8 & 255u);
        return order;
    };

    std::set<int> orders;
    bool lastMoved = false;
    for (uint32_t i = 0; i < 200; ++i)
    {
        // The unsigned product wraps around, and because the multiplier is odd the 200 seeds are
        // all different.
        const int seed = (int) (i * 2654435761u); // spread out: nearby seeds start alike
        auto list = three;
        EXPECT_EQ (shuffleStrokes (list, seed), 2);
        orders.insert (orderOf (list));
        lastMoved = lastMoved || list.back().mColor != three.back().mColor;

        auto again = three;
        shuffleStrokes (again, seed);
        EXPECT_EQ (orderOf (again), orderOf (list));
    }
    // Three strokes have 3 * 2 * 1 = 6 orders, and each must turn up.
    EXPECT_EQ (orders.size(), 6u);
    EXPECT_TRUE (lastMoved);

    // Fisher-Yates from the seeded generator: j = i + trunc (u (n - i)).
    for (const int seed : { 0, 5, -3 })
    {
        auto list = three;
        shuffleStrokes (list, seed);
        // Seeding comes after the shuffle under test, so the draws below start from the same point
        // of the sequence.
        setRandomSeed (seed);
        std::vector<int> expected { 0, 1, 2 };
        // For example, draws of 0.7 and 0.4 give j = 0 + 2 and then j = 1 + 0, which turns 0, 1, 2
        // into 2, 1, 0. The min keeps j on the last index should the product round up to 3 - i.
        for (int i = 0; i < 2; ++i)
            std::swap (expected[(size_t) i], expected[(size_t) std::min (i + (int) (nextRandomFloat() * (float) (3 - i)), 2)]);
        EXPECT_EQ (orderOf (list), expected[0] * 100 + expected[1] * 10 + expected[2]) << seed;
    }

    std::vector<SxStroke> one { three[0] };
    EXPECT_EQ (shuffleStrokes (one, 9), 0);
    EXPECT_EQ (one[0].mColor, three[0].mColor);
    std::vector<SxStroke> empty;
    EXPECT_EQ (shuffleStrokes (empty, 9), 0);
}

TEST (ContourStrokes, RecolourTakesTheClampedMiddlePoint)
{
    const auto image = randomImage (10, 8, 4);
    std::vector<SxStroke> strokes { strokeOf ({ pt (1, 1), pt (3.9f, 2.7f), pt (9, 9) }, 1),      // middle (3, 2)
                                    strokeOf ({ pt (-5, 3), pt (40, -2) }, 2),                 // middle (40, -2) -> (9, 0)
                                    strokeOf ({ pt (2, 6) }, 3),                               // one point
                                    SxStroke (SxPointList(), 0xabcdefffu, 1.0f) };             // no points: kept
    colourStrokesFromImage (*image, strokes);
    EXPECT_EQ (strokes[0].mColor, image->getPixel (3, 2));
    EXPECT_EQ (strokes[1].mColor, image->getPixel (9, 0));
    EXPECT_EQ (strokes[2].mColor, image->getPixel (2, 6));
    EXPECT_EQ (strokes[3].mColor, 0xabcdefffu);

    // An empty image has no pixel to read, so the colours set by the previous call must stay.
    colourStrokesFromImage (SxImageRgbaBytes(), strokes);
    EXPECT_EQ (strokes[0].mColor, image->getPixel (3, 2));
}

/*
 * Checks how bright lines in a sketch are turned into segments and segments into brush strokes.
 * Plain reference versions of the line test and the flood search are compared with the real ones
 * on a hand-made sketch and on random planes. Segments then go through the chaining step, where
 * stride, minimum length, jitter, smoothing and cutting are pinned with expected strokes built
 * step by step. The two sketch builders are finally compared with their own sequence of filters,
 * extraction and chaining. Order matters throughout, because seeds, flood and chaining depend on
 * the order of their lists.
 */
#include "SxArtisticTestSupport.h"
#include "SxStrokeListTestSupport.h"
#include "artistic/strokes/SxLineSegmentStrokes.h"

#include "artistic/SxBlendModes.h"
#include "core/base/SxRandom.h"
#include "core/geometry/SxBezierCurve.h"
#include "filters/SxBoxBlur.h"
#include "filters/brush/SxBrush.h"
#include "filters/colour/SxGreyPlane.h"
#include "filters/colour/SxRatioSketch.h"
#include "filters/colour/SxToneAdjust.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>

using namespace artistictest;

namespace
{
//==============================================================================
// The segment search as the text states it: Bresenham test, grid seeds, the flood in
// list order with its early end, and the drawn-over marks.

bool referenceClear (int x0, int y0, int x1, int y1, const SxImageAlphaByte& image, int threshold)
{
    // Walks from the first point to the second along the longer axis and fails at the first pixel
    // that is outside the image or below the threshold. Both ends are tested, so a line of
    // longSteps steps reads longSteps + 1 pixels, and a single point reads one.
    const int dx = std::abs (x1 - x0), dy = std::abs (y1 - y0);
    const int sx = x1 < x0 ? -1 : 1, sy = y1 < y0 ? -1 : 1;
    const bool alongX = dx >= dy;
    const int longSteps = alongX ? dx : dy, shortLen = alongX ? dy : dx;
    // The error term decides when to step sideways. From (0, 8) to (39, 9) it starts at -37 and
    // gains 2 per step, first reaching 1 at x = 19, so the pixel at x = 20 is already in row 9.
    int e = 2 * shortLen - longSteps, x = x0, y = y0;

    for (int i = 0; i <= longSteps; ++i)
    {
        if (x < 0 || y < 0 || x >= image.width || y >= image.height || image.getPixel (x, y) < threshold)
            return false;
        if (e >= 0)
        {
            (alongX ? y : x) += alongX ? sy : sx;
            e -= 2 * longSteps;
        }
        e += 2 * shortLen;
        (alongX ? x : y) += alongX ? sx : sy;
    }
    return true;
}

// Returns segments as x0, y0, x1, y1 in the order they are found. The seeds run down each column
// before moving right, and tests compare the lists in order, so swapping the two loops would break
// them.
std::vector<std::array<int, 4>> referenceSegments (const SxImageAlphaByte& image, float minLength, float maxLength, int grid)
{
    const int w = image.width, h = image.height;
    // The lengths become half-sizes of a square box around the seed, not true distances. Length 50
    // gives 35, whose diagonal is about 49.5; length 5 gives 3.
    const int minR = (int) (minLength * 0.7f), maxR = (int) (maxLength * 0.7f);
    std::vector<uint8_t> drawn ((size_t) (w * h), 0);
    std::vector<std::array<int, 4>> result;

    for (int x0 = 0; x0 < w; x0 += grid)
        for (int y0 = 0; y0 < h; y0 += grid)
        {
            // A seed must be strictly brighter than 100, while the line test also accepts 100
            // itself. Drawn-over pixels are refused as seeds only; a later flood may still pass
            // through them.
            if (image.getPixel (x0, y0) <= 100 || drawn[(size_t) (y0 * w + x0)] != 0)
                continue;

            // Starts afresh for each seed, so floods from different seeds may cover the same
            // pixels.
            std::vector<uint8_t> visited ((size_t) (w * h), 0);
            std::vector<std::pair<int, int>> list { { x0, y0 } };
            visited[(size_t) (y0 * w + x0)] = 255;
            int best = 0, bx = 0, by = 0;
            bool found = false;

            // The list grows while it is being read, which makes this a breadth-first flood; an
            // index stays valid where an iterator would not.
            for (size_t j = 0; j < list.size(); ++j)
            {
                // Copied out of the list, because the emplace_back below may move its storage.
                const auto [px, py] = list[j];
                const int I = std::abs (px - x0), K = std::abs (py - y0);
                // The first pixel beyond the box ends the whole flood, including entries still
                // waiting in the list.
                if (I > maxR || K > maxR)
                    break;
                // Distance is counted as I + K, and a candidate has to beat the best so far, so of
                // several equally far pixels the first in the list wins. The upper limit is
                // exclusive: with maxR 35 the farthest end on a horizontal line is 34 away.
                if ((I > minR || K > minR) && I < maxR && K < maxR && I + K > best && referenceClear (x0, y0, px, py, image, 100))
                    bx = px, by = py, best = I + K, found = true;

                // Left, up, right, down. This order shapes the list and with it which of two
                // equally distant ends is chosen.
                const int nx[4] = { px - 1, px, px + 1, px }, ny[4] = { py, py - 1, py, py + 1 };
                for (int n = 0; n < 4; ++n)
                    if (nx[n] >= 0 && ny[n] >= 0 && nx[n] < w && ny[n] < h && visited[(size_t) (ny[n] * w + nx[n])] != 255
                        && image.getPixel (nx[n], ny[n]) > 100)
                    {
                        // Marked when queued, not when read, so a pixel enters the list once and
                        // the list cannot outgrow the image.
                        visited[(size_t) (ny[n] * w + nx[n])] = 255;
                        list.emplace_back (nx[n], ny[n]);
                    }
            }

            // A seed without a segment marks nothing, leaving its neighbours free to be tried as
            // seeds.
            if (! found)
                continue;

            result.push_back ({ x0, y0, bx, by });
            // Marking interpolates with truncating division, so the marked cells can differ from
            // those the line test read. For an offset of (3, 2), column 1 is marked in row 2 / 3 =
            // 0, whereas the Bresenham walk passes through row 1 there.
            const int dx = bx - x0, dy = by - y0;
            auto mark = [&] (int c, int r)
            {
                if (c >= std::min (x0, bx) && c <= std::max (x0, bx) && r >= std::min (y0, by) && r <= std::max (y0, by))
                    drawn[(size_t) (r * w + c)] = 255;
            };
            if (dx == 0 && dy == 0)
                mark (x0, y0);
            else if (std::abs (dx) < std::abs (dy))
                for (int r = std::min (y0, by); r <= std::max (y0, by); ++r)
                    mark (x0 + (r - y0) * dx / dy, r);
            else
                for (int c = std::min (x0, bx); c <= std::max (x0, bx); ++c)
                    mark (c, y0 + (c - x0) * dy / dx);
        }

    return result;
}

// Cuts coordinates to whole pixels so that segments can be compared exactly with the reference
// lists.
std::vector<std::array<int, 4>> asCells (const std::vector<SxSegment>& segments)
{
    std::vector<std::array<int, 4>> cells;
    for (const auto& s : segments)
        cells.push_back ({ (int) s.mPt1.x, (int) s.mPt1.y, (int) s.mPt2.x, (int) s.mPt2.y });
    return cells;
}

/** A 40 x 30 sketch: a horizontal, a vertical and a diagonal bright line on black. */
SxImageAlphaByte threeLineSketch()
{
    // The three lines do not touch one another, so no flood can cross from one to the next.
    SxImageAlphaByte sketch (40, 30);
    for (int x = 0; x < 40; ++x)
        sketch.setPixel (200, x, 8);
    for (int y = 12; y < 30; ++y)
        sketch.setPixel (150, 20, y);
    // These pixels touch only at their corners. The line test accepts the diagonal, but the flood
    // moves to side neighbours and cannot follow it, so no segment comes from it.
    for (int i = 0; i < 14; ++i)
        sketch.setPixel (255, 24 + i, 14 + i);
    return sketch;
}

/** Segments far apart from each other (no chaining), each of the given length along +x. */
std::vector<SxSegment> separateSegments (int n, float length)
{
    // Rows are 20 apart, and the row also identifies the segment: y / 20 is its index.
    std::vector<SxSegment> list;
    for (int i = 0; i < n; ++i)
        list.emplace_back (pt (1.0f, (float) (i * 20)), pt (1.0f + length, (float) (i * 20)));
    return list;
}
} // namespace

//==============================================================================
TEST (LineSegmentStrokes, ClearLinesFollowBresenhamBothEndsIncluded)
{
    const auto sketch = threeLineSketch();

    // Coordinates are floats so that truncation can be tested as well.
    struct Case { float x0, y0, x1, y1; bool clear; };
    const Case cases[] = {
        { 0, 8, 39, 8, true },       // along the horizontal line
        { 39.9f, 8.7f, 0.2f, 8, true }, // coordinates truncate
        { 0, 8, 39, 9, false },      // steps off it half way
        { 24, 14, 37, 27, true },    // the diagonal
        { 20, 12, 20, 29, true },    // the vertical
        { 20, 11, 20, 29, false },   // first pixel dark
        { 20, 12, 20, 30, false },   // last pixel outside
        { 5, 8, 5, 8, true },        // a single pixel
    };

    // Each case is checked against the verdict worked by hand and against the reference, which
    // also tests the reference itself before it is used on random planes.
    for (const auto& c : cases)
    {
        EXPECT_EQ (lineIsClear (pt (c.x0, c.y0), pt (c.x1, c.y1), 100, sketch), c.clear) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
        EXPECT_EQ (lineIsClear (pt (c.x0, c.y0), pt (c.x1, c.y1), 100, sketch),
                   referenceClear ((int) c.x0, (int) c.y0, (int) c.x1, (int) c.y1, sketch, 100));
    }

    // The threshold is inclusive: the vertical line's 150 passes at 150, not at 151.
    EXPECT_TRUE (lineIsClear (pt (20, 12), pt (20, 29), 150, sketch));
    EXPECT_FALSE (lineIsClear (pt (20, 12), pt (20, 29), 151, sketch));

    // Random planes against the reference, shallow and steep lines in all directions.
    const auto plane = randomPlane (31, 23, 7, 3);
    std::mt19937 random (5);
    for (int i = 0; i < 400; ++i)
    {
        const int x0 = (int) (random() % 31), y0 = (int) (random() % 23), x1 = (int) (random() % 31), y1 = (int) (random() % 23);
        EXPECT_EQ (lineIsClear (pt ((float) x0, (float) y0), pt ((float) x1, (float) y1), 100, *plane),
                   referenceClear (x0, y0, x1, y1, *plane, 100));
    }
}

TEST (LineSegmentStrokes, SegmentsOfTheThreeLineSketch)
{
    const auto sketch = threeLineSketch();
    std::vector<SxSegment> segments;
    extractLineSegments (sketch, segments, 5, 50, 4, 1);

    // Worked by hand for the horizontal line (maxR 35, minR 3): the seed (0, 8) reaches
    // (34, 8); (4, 8) .. (32, 8) are drawn over; (36, 8) floods back to (2, 8).
    const auto cells = asCells (segments);
    // Stops the test here on a short list, since the first and last entries are read next.
    ASSERT_GE (cells.size(), 2u);
    EXPECT_EQ (cells[0], (std::array<int, 4> { 0, 8, 34, 8 }));
    EXPECT_EQ (cells.back(), (std::array<int, 4> { 36, 8, 2, 8 }));
    EXPECT_EQ (cells, referenceSegments (sketch, 5, 50, 4));

    // Segment points are default points.
    for (const auto& s : segments)
        EXPECT_EQ (s.mPt2.pressure, 1.0f);

    // Random line images, other lengths and grids.
    for (const auto& [w, h] : referenceSizes())
        for (const int grid : { 1, 4 })
        {
            // With a grid of 1 each pixel is a possible seed, which puts more weight on the
            // drawn-over marks than a grid of 4 does.
            const auto plane = randomPlane (w, h, (uint32_t) (w * 7 + grid), 2);
            std::vector<SxSegment> found;
            extractLineSegments (*plane, found, 3, 12, (float) grid, 1);
            EXPECT_EQ (asCells (found), referenceSegments (*plane, 3, 12, grid)) << w << " x " << h << " grid " << grid;
        }
}

TEST (LineSegmentStrokes, NothingBrightOrIsolatedGivesNoSegment)
{
    SxImageAlphaByte dark (40, 30);
    // Exactly 100 is not bright enough for a seed.
    std::fill (dark.pixels, dark.pixels + 40 * 30, (uint8_t) 100);
    std::vector<SxSegment> segments;
    extractLineSegments (dark, segments, 5, 50, 4, 1);
    EXPECT_TRUE (segments.empty());

    SxImageAlphaByte dot (40, 30);
    // Both coordinates are multiples of 4, so the dot does become a seed; its flood finds nothing
    // but itself, and a distance of 0 is not above the minimum.
    dot.setPixel (255, 8, 8);
    extractLineSegments (dot, segments, 5, 50, 4, 1);
    EXPECT_TRUE (segments.empty());

    std::vector<SxStroke> strokes;
    SxBrush brush (5, 1, 1);
    SxImageRgbaBytes empty;
    segmentSketchStrokes (empty, strokes, 100, 1, 10, brush);
    outlineSketchStrokes (empty, strokes, 100, 1, brush, 0.5f);
    EXPECT_TRUE (strokes.empty());
}

TEST (LineSegmentStrokes, HostileLengthsEndFastWithBoundedFlood)
{
    // maxLength 10^6 once asked for 10^18 points of room; the flood now grows only
    // with the pixels it reaches.
    SxImageAlphaByte bright (64, 48);
    std::fill (bright.pixels, bright.pixels + 64 * 48, (uint8_t) 255);

    // Infinity and NaN have no integer value, so the limits need handling before they are
    // converted to pixels. The last value, 2, lies below the minimum length of 5 and leaves no
    // distance that could qualify.
    for (const float maxLength : { 1.0e6f, 1.0e30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 2.0f })
    {
        std::vector<SxSegment> segments;
        extractLineSegments (bright, segments, 5, maxLength, 16, 1);
        for (const auto& s : segments)
            EXPECT_TRUE (bright.isInside ((int) s.mPt2.x, (int) s.mPt2.y));
    }

    std::vector<SxSegment> segments;
    // A grid of 0 would keep a loop like the reference's from ever advancing, so these arguments
    // must be brought into a usable range, and the fully bright plane must still give segments.
    extractLineSegments (bright, segments, std::numeric_limits<float>::quiet_NaN(), 50, 0, -3);
    EXPECT_FALSE (segments.empty());
}

//==============================================================================
TEST (LineSegmentStrokes, StrideFollowsTheDensity)
{
    // Tall enough for 60 segments in rows 20 apart, the last at y = 1180.
    SxImageRgbaBytes image (40, 1300);
    image.fill (0xff3060ffu);

    struct Case { int n, density; size_t strokes; };
    const Case cases[] = {
        { 60, 100, 10 },   // stride 6: segments 0, 6, .. 54
        { 60, 1000, 60 },  // stride 1
        { 60, 50, 5 },     // 20 per start, 20 / 1.5 -> 13: 0, 13, 26, 39, 52
        { 60, 0, 1 },      // no density: the first segment only
        { 60, -7, 1 },
        { 0, 100, 0 },     // no segments, no strokes
    };

    for (const auto& c : cases)
    {
        std::vector<SxStroke> strokes;
        // Length 11 is just over the limit for a lone segment and the rows are too far apart to
        // chain, so the number of strokes equals the number of starts.
        chainSegmentsIntoStrokes (image, separateSegments (c.n, 11.0f), strokes, c.density, 3, 7.0f);
        EXPECT_EQ (strokes.size(), c.strokes) << c.n << " at " << c.density;
    }

    // Every sixth at density 100: the starts are segments 0, 6, 12 ...
    std::vector<SxStroke> strokes;
    chainSegmentsIntoStrokes (image, separateSegments (60, 11.0f), strokes, 100, 3, 7.0f);
    // Dividing y by 20 gives the segment index. The exact comparison works because a lone segment
    // keeps its end points without jitter.
    for (size_t i = 0; i < strokes.size(); ++i)
        EXPECT_EQ (strokes[i].mLine[0].y, (float) (i * 6 * 20));
}

TEST (LineSegmentStrokes, LoneSegmentsLongerThanTenBecomeTwoPointStrokes)
{
    SxImageRgbaBytes image (40, 30);
    // Each pixel has its own colour, so the colour of a stroke tells where it was sampled. The
    // largest values, 39 * 6 = 234 and 29 * 8 = 232, still fit a byte.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel (makePixel (255, x * 6, y * 8, 77), x, y);

    for (const float length : { 10.0f, 11.0f })
    {
        std::vector<SxStroke> strokes;
        std::vector<SxSegment> one { SxSegment (pt (2, 3), pt (2 + length, 3)) };
        chainSegmentsIntoStrokes (image, one, strokes, 1000, 0, 9.0f);

        // The limit is exclusive: a length of exactly 10 is dropped and 11 is kept.
        if (length <= 10.0f)
        {
            EXPECT_TRUE (strokes.empty());
            continue;
        }

        ASSERT_EQ (strokes.size(), 1u);
        const auto& s = strokes[0];
        ASSERT_EQ (s.mLine.size(), 2u);
        EXPECT_TRUE (samePoint (s.mLine[0], pt (2, 3)));
        EXPECT_TRUE (samePoint (s.mLine[1], pt (13, 3)));
        // The colour comes from the point at index size / 2, which for two points is index 1, the
        // far end.
        EXPECT_EQ (s.mColor, image.getPixel (13, 3));
        EXPECT_EQ (s.mDiameter, 9.0f);
        EXPECT_EQ (s.mSoftness, 1.0f);
        EXPECT_EQ (s.mOpacity, 1.0f);
        EXPECT_EQ (s.strokeStyle, 0);
    }
}

TEST (LineSegmentStrokes, ChainsJitterSmoothAndCutIntoFive)
{
    // Colours vary with the position here too, so a piece sampled at the wrong point would show up
    // in the comparison.
    SxImageRgbaBytes image (60, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            image.setPixel (makePixel (255, x * 4, y * 8, 200), x, y);

    // The second continues the first (start 1 pixel from its end, same direction); the
    // third turns too sharply, the fourth starts too far away.
    const std::vector<SxSegment> segments { SxSegment (pt (10, 10), pt (20, 10)), SxSegment (pt (21, 10), pt (31, 10)),
                                            SxSegment (pt (31, 11), pt (31, 21)), SxSegment (pt (40, 10), pt (46, 10)) };
    const int seed = 77;
    std::vector<SxStroke> strokes;
    // Density 1000 lets each segment be tried as a start, so those left out of the first chain get
    // their own turn.
    chainSegmentsIntoStrokes (image, segments, strokes, 1000, seed, 4.0f);

    // The expected chain: anchors (10, 10), (20, 10), (31, 10), y then x jittered from
    // the shared generator's randomAt (k, seed), k = 0, 2, 4.
    SxBezierCurve chain;
    // The start of the first segment followed by the ends of both. The second segment's own start
    // at x = 21 is not an anchor.
    const float xs[3] = { 10, 20, 31 };
    for (int i = 0; i < 3; ++i)
    {
        // Even indices feed y and odd ones x, so the middle anchor uses 2 and 3. Subtracting 2.5
        // centres the shift: a random value of 0.5 leaves the coordinate unchanged.
        const float y = 10.0f + randomAt (2 * i, seed) * 5.0f - 2.5f;
        const float x = xs[i] + randomAt (2 * i + 1, seed) * 5.0f - 2.5f;
        chain.nodes.push_back ({ pt (x, y), {}, {} });
    }
    SxPointList points;
    chain.smoothThroughAnchors (points, 5.0f);

    const int count = (int) points.size();
    // Kept as a float so that the five parts cover the list when the count is not a multiple of
    // five.
    const float part = (float) count / 5.0f;
    std::vector<SxStroke> expected;
    for (int j = 0; j < 5; ++j)
    {
        SxPointList piece;
        // The start is rounded down and the end is inclusive, which is why neighbouring parts
        // share a point. With 12 points a part is 2.4 long: the first takes 0 to 2, the second 2
        // to 4. The check against count stops the last part at the end of the list.
        for (int i = (int) ((float) j * part); (float) i <= (float) (j + 1) * part && i < count; ++i)
            piece.push_back (points[(size_t) i]);
        // With very few points a part can come out empty, and an empty part has no middle point to
        // take a colour from.
        if (piece.empty())
            continue;
        const auto& mid = piece[piece.size() / 2];
        SxStroke s (std::move (piece), image.getPixel ((int) mid.x, (int) mid.y), 1.0f);
        s.mDiameter = 4.0f;
        expected.push_back (std::move (s));
    }

    // Segments 1 and 3 start chains of their own: 1 alone is 10 long (dropped), 2 is a
    // lone 10 (dropped), 3 is 6 (dropped).
    ASSERT_FALSE (expected.empty());
    EXPECT_TRUE (sameStrokes (strokes, expected));

    // Neighbouring parts share their boundary point.
    EXPECT_TRUE (samePoint (strokes[0].mLine.back(), strokes[1].mLine.front()) || strokes[0].mLine.size() == 1);
}

TEST (LineSegmentStrokes, SketchBuildersMatchTheirStepsAndRepeat)
{
    SxImageRgbaBytes image (40, 30);
    // Alternating light and dark blocks of 8 x 6 pixels give the sketch filters strong edges to
    // find.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel (((x / 8 + y / 6) % 2) != 0 ? 0xf0e0d0ffu : makePixel (255, 30 + x, 40, 60 + y), x, y);
    // The size 6.7 reappears below as the stroke diameter in the expected lists.
    SxBrush brush (6.7f, 0.3f, 1);

    // segmentSketchStrokes as its steps.
    std::vector<SxSegment> segments;
    {
        SxImageRgbaBytes sketch (image);
        ratioSketchRgba (image, sketch, 10, 1, 0.3625f);
        SxImageAlphaByte a (sketch);
        // Extraction looks for bright pixels, so the mask is inverted before its contrast is
        // adjusted.
        a.invertRegion (nullptr);
        adjustBrightnessContrastAlpha (a, a, 0.4f, 0.95f);

        // The second mask starts from an inverted, blurred copy that is overlaid with the image
        // and then with itself, and from there takes the same sketch steps as the first.
        SxImageRgbaBytes soft (image);
        soft.invertColours();
        boxBlurRgba (soft, soft, 6);
        blendOverlay (soft, soft, image);
        blendOverlay (soft, soft, soft);
        ratioSketchRgba (soft, sketch, 10, 1, 0.3625f);
        SxImageAlphaByte b (sketch);
        b.invertRegion (nullptr);
        adjustBrightnessContrastAlpha (b, b, 0.4f, 0.95f);

        // The segments of a come before those of b; chaining starts from list positions, so the
        // reverse order would give other strokes.
        extractLineSegments (a, segments, 5, 50, 4, 1);
        extractLineSegments (b, segments, 5, 50, 4, 1);
    }
    std::vector<SxStroke> expected;
    chainSegmentsIntoStrokes (image, segments, expected, 300, 5, 6.7f);

    std::vector<SxStroke> strokes;
    segmentSketchStrokes (image, strokes, 300, 5, 10, brush);
    // Without this, two empty lists would pass as equal.
    EXPECT_FALSE (strokes.empty());
    EXPECT_TRUE (sameStrokes (strokes, expected));

    // outlineSketchStrokes as its steps.
    segments.clear();
    {
        SxImageAlphaByte g1 (image), g2 (image);
        // The mask ends up in g1, the second argument, and that is the plane searched for
        // segments.
        sketchOutlineMask (g2, g1, 0.75f, 0.4f, 0, true, 40.0f / 1400.0f);
        extractLineSegments (g1, segments, 5, 50, 4, 1);
    }
    expected.clear();
    chainSegmentsIntoStrokes (image, segments, expected, 300, 5, 6.7f);
    std::vector<SxStroke> outline;
    outlineSketchStrokes (image, outline, 300, 5, brush, 0.4f);
    EXPECT_TRUE (sameStrokes (outline, expected));

    // Same seed, same strokes, whatever the thread count of the filters.
    for (const int threads : threadCounts())
    {
        ThreadCountScope scope (threads);
        // A new list for each round, because the builders add to what is already there.
        std::vector<SxStroke> again;
        segmentSketchStrokes (image, again, 300, 5, 10, brush);
        EXPECT_TRUE (sameStrokes (again, strokes)) << threads;
        std::vector<SxStroke> outlineAgain;
        outlineSketchStrokes (image, outlineAgain, 300, 5, brush, 0.4f);
        EXPECT_TRUE (sameStrokes (outlineAgain, outline)) << threads;
    }

    // The list is appended to.
    const size_t before = strokes.size();
    segmentSketchStrokes (image, strokes, 300, 5, 10, brush);
    EXPECT_EQ (strokes.size(), 2 * before);
}

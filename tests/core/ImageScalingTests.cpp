/*
 * Checks resizing, drawing, region copies, fitting and turning of images, mostly against pixels
 * found by a second route: a plain block mean, sampleAt, a snapshot or a single-threaded run. Most
 * sources are generated noise, so a pixel taken from the wrong place is likely to show.
 * Comparisons are exact, which makes rounding part of what is tested. Draw boxes have inclusive
 * edges, and untouched pixels of a new image are expected to be 0.
 */
#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
    constexpr float nanValue = std::numeric_limits<float>::quiet_NaN();
    constexpr float infValue = std::numeric_limits<float>::infinity();

    SxImageRgbaBytes solid (int width, int height, uint32_t colour)
    {
        SxImageRgbaBytes image (width, height);
        std::fill (image.pixels, image.pixels + width * height, colour);
        return image;
    }

    // Averages each byte of the pixels in a square and drops the fraction: bytes 1, 2, 3 and 5 add
    // up to 11 and give 2. The resize test compares exactly, so area averaging has to truncate as
    // well. The sums go to makePixel from the lowest byte up, and that order has to match its
    // packing.
    uint32_t blockMean (const SxImageRgbaBytes& image, int x0, int y0, int size)
    {
        int sums[4] = {};

        for (int y = y0; y < y0 + size; ++y)
            for (int x = x0; x < x0 + size; ++x)
                for (int c = 0; c < 4; ++c)
                    sums[c] += (int) ((image.getPixel (x, y) >> (8 * c)) & 0xff);

        const int n = size * size;
        return makePixel ((uint32_t) (sums[0] / n), (uint32_t) (sums[1] / n), (uint32_t) (sums[2] / n), (uint32_t) (sums[3] / n));
    }
} // namespace

//==============================================================================
TEST (ImageResize, AutomaticQualityAveragesWhenShrinkingAndInterpolatesWhenGrowing)
{
    // Halving 4 x 4 makes each result pixel the mean of its own 2 x 2 block, with no block shared.
    const auto source = makeNoiseImage (4, 4, 7);

    auto shrunk = source;
    shrunk.resize (2, 2, sxQualityAutomatic);
    ASSERT_EQ (shrunk.width, 2);

    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ (shrunk.getPixel (x, y), blockMean (source, 2 * x, 2 * y, 2)) << x << ", " << y;

    auto grown = source;
    grown.resize (8, 8, sxQualityAutomatic);
    // Pixel 7 maps to 7 * 4 / 8 = 3.5, past the last source column and row, so the edge pixel has
    // to be repeated there.
    EXPECT_EQ (grown.getPixel (7, 7), source.getPixel (3, 3));
    EXPECT_EQ (grown.getPixel (0, 0), source.getPixel (0, 0));

    uint32_t expected = 0;
    // Coordinates are scaled with no half-pixel shift: pixel (3, 5) reads the source at (1.5,
    // 2.5).
    source.sampleAt (expected, 3.0f * 4.0f / 8.0f, 5.0f * 4.0f / 8.0f, sxQualityBilinear);
    EXPECT_EQ (grown.getPixel (3, 5), expected);
}

TEST (ImageResize, KeepsTheObjectAndReallocateOnlyLeavesTransparentBlack)
{
    // Quality 6 has to act like reallocate-only: new storage and no drawing.
    for (int quality : { (int) sxQualityReallocateOnly, 6 })
    {
        auto image = makeNoiseImage (3, 3);
        const auto name = image.name;
        // The second reference makes a count of 2 the proof that resize swaps the pixels within
        // the same object and leaves its owners alone.
        image.retain();
        image.resize (5, 2, quality);

        EXPECT_EQ (image.name, name);
        EXPECT_EQ (image.getReferenceCount(), 2);
        EXPECT_EQ (image.width, 5);
        EXPECT_EQ (image.height, 2);

        for (int i = 0; i < 10; ++i)
            EXPECT_EQ (image.pixels[i], 0u) << "quality " << quality;
    }
}

TEST (ImageDraw, EqualIntegerSizesCopyExactlyWhateverTheQuality)
{
    const auto source = makeNoiseImage (6, 5);

    // Both boxes are 4 x 3 pixels, so nothing needs scaling and the quality has no say, not even
    // an unusual value such as 99.
    for (int quality : { 0, 1, 3, 99 })
    {
        SxImageRgbaBytes target (8, 8);
        target.drawImage (source, { 1, 1, 4, 3 }, { 2, 3, 5, 5 }, quality);

        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                // The source box starts at (1, 1) and the target box at (2, 3), hence the shift
                // back by 1 and 2.
                const bool inside = x >= 2 && x <= 5 && y >= 3 && y <= 5;
                EXPECT_EQ (target.getPixel (x, y), inside ? source.getPixel (x - 1, y - 2) : 0u) << quality;
            }
    }
}

TEST (ImageDraw, BicubicAndQualityFiveDrawBilinearly)
{
    const auto source = makeNoiseImage (7, 5, 3);
    SxImageRgbaBytes bilinear (17, 13), bicubic (17, 13), five (17, 13);
    const SxBounds sbox { 0, 0, 6, 4 }, dbox { 0, 0, 16, 12 };

    bilinear.drawImage (source, sbox, dbox, sxQualityBilinear);
    bicubic.drawImage (source, sbox, dbox, sxQualityBicubic);
    five.drawImage (source, sbox, dbox, 5);

    EXPECT_TRUE (bicubic.isEqualTo (bilinear));
    EXPECT_TRUE (five.isEqualTo (bilinear));
}

TEST (ImageDraw, BilinearDrawMatchesSampleAtAtEveryMappedPoint)
{
    // The draw's vector kernel must give sampleAt's scalar answer bit for bit.
    const auto source = makeNoiseImage (37, 23, 11);
    SxImageRgbaBytes target (101, 64);
    // The target box is 101 x 69 pixels and sticks out on the left and at the bottom. Clipping
    // must not move the sampling: column 0 is already the fourth of the box and reads the source
    // at 3 * 34 / 101 + 2, about 3.01.
    const SxBounds sbox { 2, 1, 35, 21 }, dbox { -3, 2, 97, 70 };
    target.drawImage (source, sbox, dbox, sxQualityBilinear);

    // The ratios count inclusive pixels, 35 - 2 + 1 = 34 and 21 - 1 + 1 = 21. They are rounded to
    // float before use; since the results must match bit for bit, another grouping of the sum
    // could change the last bit.
    const float rx = 34.0f / 101.0f, ry = 21.0f / 69.0f;

    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 101; ++x)
        {
            uint32_t expected = 0;

            // Columns 98 to 100 and rows 0 and 1 lie outside the box and stay 0.
            if (x <= 97 && y >= 2)
                source.sampleAt (expected, ((float) x - dbox.left) * rx + sbox.left, ((float) y - dbox.top) * ry + sbox.top, 1);

            ASSERT_EQ (target.getPixel (x, y), expected) << x << ", " << y;
        }
}

TEST (ImageDraw, AreaAverageCountsPixelsOutsideTheSourceAsZero)
{
    const auto source = solid (4, 4, makePixel (200, 100, 40, 8));
    SxImageRgbaBytes target (1, 1);

    // The box starts two pixels left of the source: a 4 x 4 area with 8 of 16 pixels inside.
    target.drawImage (source, { -2, 0, 1, 3 }, { 0, 0, 0, 0 }, sxQualityAreaAverage);
    // The outside pixels still count in the divisor: 8 * 200 / 16 = 100.
    EXPECT_EQ (target.getPixel (0, 0), makePixel (100, 50, 20, 4));
}

TEST (ImageDraw, AreaAverageOfAHugeAreaDoesNotOverflow)
{
    // 20 million white pixels into one: the channel totals pass 32 bits.
    const auto source = solid (5000, 4000, 0xffffffffu);
    SxImageRgbaBytes target (1, 1);
    target.drawImage (source, { 0, 0, 4999, 3999 }, { 0, 0, 0, 0 }, sxQualityAreaAverage);
    EXPECT_EQ (target.getPixel (0, 0), 0xffffffffu);
}

TEST (ImageDraw, ResultsAreIdenticalForAnyThreadCount)
{
    const auto source = makeNoiseImage (600, 400, 5);
    SxImageRgbaBytes areaReference (211, 141), bilinearReference (1500, 1000);
    // Declared out here because the reference has to outlive the block that fills it.
    std::unique_ptr<SxImageRgbaBytes> turnReference;

    {
        // The inner block destroys this object before the loop creates its own counts, so the two
        // never overlap.
        const ScopedCpuCount one (1);
        areaReference.drawImage (source, { 0, 0, 599, 399 }, { 0, 0, 210, 140 }, sxQualityAreaAverage);
        bilinearReference.drawImage (source, { 0, 0, 599, 399 }, { 0, 0, 1499, 999 }, sxQualityBilinear);
        turnReference = source.rotate90Clockwise();
    }

    for (int threads : { 2, 3, 8 })
    {
        // Stays in scope to the end of the pass, so the turn inside the last check also runs under
        // it.
        const ScopedCpuCount count (threads);
        SxImageRgbaBytes area (211, 141), bilinear (1500, 1000);
        area.drawImage (source, { 0, 0, 599, 399 }, { 0, 0, 210, 140 }, sxQualityAreaAverage);
        bilinear.drawImage (source, { 0, 0, 599, 399 }, { 0, 0, 1499, 999 }, sxQualityBilinear);

        EXPECT_TRUE (area.isEqualTo (areaReference)) << threads;
        EXPECT_TRUE (bilinear.isEqualTo (bilinearReference)) << threads;
        EXPECT_TRUE (source.rotate90Clockwise()->isEqualTo (*turnReference)) << threads;
    }
}

TEST (ImageDraw, HostileBoxesNeverTouchMemoryOutsideEitherImage)
{
    const auto source = makeNoiseImage (9, 7);
    // Besides a plain box these are huge, NaN, infinite, reversed, single-pixel and fractional
    // ones. Each serves as source and as target, which with four qualities makes 8 * 8 * 4 = 256
    // rounds.
    const SxBounds boxes[] = { { 0, 0, 8, 6 }, { -1e9f, -1e9f, 1e9f, 1e9f }, { nanValue, 0, 5, 5 }, { 0, 0, infValue, infValue },
                               { 5, 5, 0, 0 }, { 3, 3, 3, 3 }, { -infValue, -infValue, 2, 2 }, { 0, 0, 0.5f, 0.5f } };

    for (const auto& sbox : boxes)
        for (const auto& dbox : boxes)
            for (int quality : { 0, 1, 3, 4 })
            {
                // Nothing is compared here: the calls only have to return. Fresh targets keep one
                // round from affecting the next.
                SxImageRgbaBytes target (11, 5);
                target.drawImage (source, sbox, dbox, quality);
                target.copyRegionFrom (source, sbox, { dbox.left, dbox.top });

                SxImageAlphaByte mask (11, 5);
                const auto maskSource = makeNoiseMask (9, 7);
                mask.drawImage (maskSource, sbox, dbox, quality);
                mask.drawImage (maskSource, sbox, dbox, sxQualityBicubic);
            }
}

TEST (ImageDraw, DrawingAnImageIntoItselfReadsTheOriginalPixels)
{
    auto image = makeNoiseImage (8, 8, 9);
    // Taken before the draw, because the 4 x 4 target lies inside the 8 x 8 source and overwrites
    // part of it.
    const auto original = image;
    image.drawImage (image, { 0, 0, 7, 7 }, { 0, 0, 3, 3 }, sxQualityAreaAverage);

    // Starts as a full copy, so the check also covers the pixels outside the target box, which
    // must not change.
    SxImageRgbaBytes expected (original);
    expected.drawImage (original, { 0, 0, 7, 7 }, { 0, 0, 3, 3 }, sxQualityAreaAverage);
    EXPECT_TRUE (image.isEqualTo (expected));
}

//==============================================================================
TEST (ImageRegionCopy, ClipsToBothImagesAndHandlesOverlap)
{
    const auto source = makeNoiseImage (4, 4);
    SxImageRgbaBytes target (5, 5);
    const auto before = target;

    // The destination is entirely off the target, so nothing may be written.
    target.copyRegionFrom (source, { 0, 0, 3, 3 }, { 1000, -1000 });
    EXPECT_TRUE (target.isEqualTo (before));

    // Box partly outside the source and the destination partly outside the target.
    target.copyRegionFrom (source, { 2, 2, 10, 10 }, { 3, -1 });
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
        {
            // The source has only columns and rows 2 and 3. They land on columns 3 and 4 and on
            // rows -1 and 0, so row -1 drops out and row 0 must show source row 3, not row 2.
            const bool inside = x >= 3 && x <= 4 && y == 0;
            EXPECT_EQ (target.getPixel (x, y), inside ? source.getPixel (x - 1, y + 3) : 0u) << x << ", " << y;
        }

    // Moving a region down and right within one image equals copying from a snapshot.
    auto image = makeNoiseImage (6, 6, 2);
    const auto snapshot = image;
    // Copying rows from the top down would overwrite row 1 before it is read; the order or a
    // temporary copy has to prevent that.
    image.copyRegionFrom (image, { 0, 0, 4, 4 }, { 1, 1 });
    auto expected = snapshot;
    expected.copyRegionFrom (snapshot, { 0, 0, 4, 4 }, { 1, 1 });
    EXPECT_TRUE (image.isEqualTo (expected));
}

TEST (ImageRegionCopy, UnclippedCopyMovesWholeRows)
{
    const auto source = makeNoiseImage (5, 5);
    SxImageRgbaBytes target (4, 4);
    // Fractions are cut off, not rounded: 3.9 becomes 3 and 1.7 becomes 1. That gives three
    // columns and three rows, which end exactly at the target's last column and the source's last
    // row.
    SxImageRgbaBytes::copyRegionFromUnclipped (target, source, { 1, 2, 3.9f, 4 }, { 1.7f, 0 });

    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const bool inside = x >= 1 && y <= 2;
            EXPECT_EQ (target.getPixel (x, y), inside ? source.getPixel (x, y + 2) : 0u) << x << ", " << y;
        }
}

//==============================================================================
TEST (ImageFitting, FitAndFillBoxes)
{
    // This fit measures edge to edge without adding 1: 400 x 200 shrinks to 100 x 50, and the
    // spare 50 is split into 25 above and below.
    SxBounds rect { 0, 0, 400, 200 };
    fitRectCentredInside (rect, { 0, 0, 100, 100 });
    EXPECT_EQ (rect, (SxBounds { 0, 25, 100, 75 }));

    // With no height there is no ratio to keep, so the rectangle stays as it is.
    SxBounds flat { 0, 0, 400, 0 };
    fitRectCentredInside (flat, { 0, 0, 100, 100 });
    EXPECT_EQ (flat, (SxBounds { 0, 0, 400, 0 }));

    // Here the sizes are inclusive: 400 x 200 needs a scale of 1.5 to cover 300 x 300 and becomes
    // 600 x 300. Left is (300 - 600) / 2 = -150 and right is -150 + 599 = 449.
    SxBounds cover { 0, 0, 399, 199 };
    fillRectCentredOver (cover, { 0, 0, 299, 299 });
    EXPECT_EQ (cover, (SxBounds { -150, 0, 449, 299 }));
}

TEST (ImageFitting, ResizeToFillKeepsTheCentre)
{
    const auto source = makeNoiseImage (400, 200, 4);
    auto filled = source;
    filled.resizeToFill ({ 0, 0, 299, 299 }, sxQualityBilinear);

    SxImageRgbaBytes expected (300, 300);
    // Uses the covering box from the test above, so 150 scaled columns are cut from each side and
    // the middle of the source remains.
    expected.drawImage (source, { 0, 0, 399, 199 }, { -150, 0, 449, 299 }, sxQualityBilinear);
    EXPECT_TRUE (filled.isEqualTo (expected));
}

TEST (ImageFitting, ShrinkRulesPickTheLimitingSideAndNeverEnlarge)
{
    struct Case { int w, h; SxBounds box; bool byOrientation; int expectedW, expectedH; };
    // A box edge of 99 means 100 pixels. The 1 x 50 image would get a width of 0.2 at a height of
    // 10, and it keeps its size instead.
    const Case cases[] = {
        { 400, 200, { 0, 0, 99, 99 }, false, 100, 50 },
        { 10, 10, { 0, 0, 99, 99 }, false, 10, 10 },
        { 1, 50, { 0, 0, 9, 9 }, false, 1, 50 },
        { 400, 200, { 0, 0, 99, 99 }, true, 200, 100 },   // landscape: the box height limits
        { 200, 400, { 0, 0, 99, 99 }, true, 100, 200 },   // portrait: the box width limits
        { 30, 20, { 0, 0, 99, 99 }, true, 30, 20 },
    };

    for (const auto& c : cases)
    {
        auto image = makeNoiseImage (c.w, c.h);

        if (c.byOrientation)
            image.shrinkToFitBox (c.box);
        else
            image.shrinkToFit (c.box);

        EXPECT_EQ (image.width, c.expectedW) << c.w << " x " << c.h;
        EXPECT_EQ (image.height, c.expectedH) << c.w << " x " << c.h;
    }
}

//==============================================================================
TEST (ImageTransforms, QuarterTurnsMapCornersAndComposeToIdentity)
{
    const auto image = makeNoiseImage (3, 2);
    // A clockwise turn sends (x, y) to (height - 1 - y, x), so (0, 0) goes to (1, 0) and (0, 1) to
    // (0, 0).
    const auto clockwise = image.rotate90Clockwise();

    ASSERT_EQ (clockwise->width, 2);
    ASSERT_EQ (clockwise->height, 3);
    EXPECT_EQ (clockwise->getPixel (1, 0), image.getPixel (0, 0));   // top-left becomes top-right
    EXPECT_EQ (clockwise->getPixel (0, 0), image.getPixel (0, 1));

    const auto counter = image.rotate90CounterClockwise();
    EXPECT_EQ (counter->getPixel (0, 2), image.getPixel (0, 0));     // top-left becomes bottom-left

    EXPECT_TRUE (clockwise->rotate90CounterClockwise()->isEqualTo (image));
    EXPECT_TRUE (clockwise->rotate90Clockwise()->isEqualTo (*image.rotate180()));

    const auto big = makeNoiseImage (131, 70);
    auto turned = big.rotate90Clockwise();

    // Together with the first turn this makes four, a full circle. The sides differ, so swapping
    // width and height wrongly would show.
    for (int i = 0; i < 3; ++i)
        turned = turned->rotate90Clockwise();

    EXPECT_TRUE (turned->isEqualTo (big));
    EXPECT_TRUE (SxImageRgbaBytes().rotate90Clockwise()->isEmpty());
}

TEST (ImageTransforms, FlipsMirrorAndUndoThemselves)
{
    const auto image = makeNoiseImage (5, 3);

    for (bool horizontal : { true, false })
    {
        auto flipped = image;
        flipped.flip (horizontal);

        // A horizontal flip mirrors the columns, 0 with 4; the other one mirrors the rows, 0 with
        // 2.
        EXPECT_EQ (flipped.getPixel (0, 0), horizontal ? image.getPixel (4, 0) : image.getPixel (0, 2));
        flipped.flip (horizontal);
        EXPECT_TRUE (flipped.isEqualTo (image));
    }
}

TEST (ImageTransforms, TilingRepeatsTheSource)
{
    const auto tile = makeNoiseImage (3, 2);
    SxImageRgbaBytes image (8, 5);

    image.fillWithTiledImage (tile, 1.0f);
    EXPECT_TRUE ([&] {
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 8; ++x)
                if (image.getPixel (x, y) != tile.getPixel (x % 3, y % 2))
                    return false;
        return true;
    }());

    // At scale 2 the tile covers 6 x 4 pixels: (2, 2) falls on tile pixel (1, 1), and column 6
    // starts the next repeat.
    image.fillWithTiledImage (tile, 2.0f);
    EXPECT_EQ (image.getPixel (0, 0), tile.getPixel (0, 0));
    EXPECT_EQ (image.getPixel (2, 2), tile.getPixel (1, 1));
    EXPECT_EQ (image.getPixel (6, 0), tile.getPixel (0, 0));

    image.fillWithTiledImage (tile, 0.0f);   // a zero scale must not read outside the tile
}

TEST (ImageTransforms, NinePatchPlacesCornersEdgesAndCentre)
{
    std::vector<SxImageRgbaBytes> pieces;

    // The red value carries the piece number, so dividing it by 20 later tells which piece painted
    // a pixel. Pieces run row by row from the top left.
    for (uint32_t i = 0; i < 9; ++i)
        pieces.push_back (solid (2, 2, makePixel (255, i * 20, 0, 0)));

    std::array<const SxImageRgbaBytes*, 9> list;

    // Addresses are taken only once the vector is full, because push_back may move its elements.
    for (size_t i = 0; i < 9; ++i)
        list[i] = &pieces[i];

    SxImageRgbaBytes frame (10, 10);
    frame.drawNinePatch (list, 1.0f, { 0, 0, 9, 9 });

    const auto pieceAt = [&] (int x, int y) { return (int) pixelRed (frame.getPixel (x, y)) / 20; };
    EXPECT_EQ (pieceAt (0, 0), 0);
    EXPECT_EQ (pieceAt (5, 0), 1);
    EXPECT_EQ (pieceAt (9, 0), 2);
    EXPECT_EQ (pieceAt (0, 5), 3);
    EXPECT_EQ (pieceAt (5, 5), 4);
    EXPECT_EQ (pieceAt (9, 5), 5);
    EXPECT_EQ (pieceAt (0, 9), 6);
    EXPECT_EQ (pieceAt (5, 9), 7);
    EXPECT_EQ (pieceAt (9, 9), 8);

    list[4] = nullptr;   // no centre: the middle stays as it was
    SxImageRgbaBytes open (10, 10);
    open.drawNinePatch (list, 1.0f, { 0, 0, 9, 9 });
    EXPECT_EQ (open.getPixel (5, 5), 0u);
}

TEST (ImageTransforms, AlphaMaskBecomesOpaqueGrey)
{
    const auto mask = makeNoiseMask (3, 3);
    // The mask is wider and the image taller, so only the shared 2 x 3 area may be written.
    SxImageRgbaBytes image (2, 4);
    image.copyFromAlphaByte (mask);

    EXPECT_EQ (image.getPixel (1, 2), makePixel (255, mask.getPixel (1, 2), mask.getPixel (1, 2), mask.getPixel (1, 2)));
    EXPECT_EQ (image.getPixel (1, 3), 0u);   // outside the mask: untouched
}

TEST (ImageSampling, InlineBilinearSamplerIsTheLerpPixelRule)
{
    // The register form against three lerpPixel steps, at random points, on the last
    // row and column (their own neighbours) and on whole coordinates.
    const auto image = makeNoiseImage (37, 23, 5);
    // The fixed seed repeats the same points on each run of a build, so a failure can be
    // reproduced.
    std::mt19937 random (3);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    auto reference = [&image] (float x, float y) { return referenceBilinearSample (image, x, y); };

    std::vector<std::pair<float, float>> points { { 0.0f, 0.0f }, { 36.0f, 22.0f }, { 36.0f, 10.5f }, { 12.25f, 22.0f }, { 35.999f, 21.999f }, { 5.0f, 7.0f } };

    for (int i = 0; i < 5000; ++i)
        points.emplace_back (unit (random) * 36.0f, unit (random) * 22.0f);

    for (const auto& [x, y] : points)
    {
        EXPECT_EQ (sampleBilinearClamped (image.pixels, image.width, image.height, x, y), reference (x, y)) << x << ", " << y;

        // Reset for every point, so a call that writes nothing cannot pass with the previous
        // result.
        uint32_t sampled = 0;
        image.sampleAt (sampled, x, y, sxQualityBilinear);
        EXPECT_EQ (sampled, reference (x, y));
    }
}

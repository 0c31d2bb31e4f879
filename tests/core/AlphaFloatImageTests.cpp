/*
 * Checks the one-channel byte image and the four-channel float image: conversion, sampling,
 * drawing, resizing, rotation, bounds and copying between regions. Fast row and drawing routines
 * are compared pixel by pixel with the plain single-sample method, once for each SIMD path, so
 * that method defines the right answer. Most expected values depend on truncation towards zero,
 * and the reference expressions repeat the order of the float operations to get the same rounding.
 * Boxes include their right and bottom edges throughout.
 */
#include "ImageTestSupport.h"
#include "SimdPathTesting.h"

#include "core/image/SxImageRgbaFloat.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

//==============================================================================
TEST (AlphaImage, ConversionsAverageTheColourChannels)
{
    // The mask value is the truncated mean of the three colours, (30 + 60 + 91) / 3 = 60. Alpha is
    // ignored, as the second pixel shows: its alpha is 0 and it still gives 255.
    SxImageRgbaBytes colour (2, 1);
    colour.setPixel (makePixel (10, 30, 60, 91), 0, 0);
    colour.setPixel (makePixel (0, 255, 255, 255), 1, 0);

    const SxImageAlphaByte mask (colour);
    EXPECT_EQ (mask.getPixel (0, 0), 60);
    EXPECT_EQ (mask.getPixel (1, 0), 255);

    // The size differs from the source on purpose: the call has to replace the buffer and not just
    // fill it.
    SxImageAlphaByte replaced (7, 7);
    replaced.setFromRgbaAverage (colour);
    EXPECT_EQ (replaced.width, 2);
    EXPECT_EQ (replaced.height, 1);
    EXPECT_EQ (replaced.getPixel (0, 0), 60);

    juce::Image argb (juce::Image::ARGB, 2, 1, true);
    {
        const juce::Image::BitmapData data (argb, juce::Image::BitmapData::writeOnly);
        auto* p = reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (0));
        // Alpha 0 together with colour bytes of 90 is not a valid premultiplied pixel, but it
        // shows that a transparent pixel gives 0 whatever its colour bytes hold.
        p[0].setARGB (0, 90, 90, 90);
        p[1].setARGB (128, 40, 40, 40);
    }

    const SxImageAlphaByte fromJuce (argb);
    EXPECT_EQ (fromJuce.getPixel (0, 0), 0);
    EXPECT_EQ (fromJuce.getPixel (1, 0), 40);   // stored bytes, not un-premultiplied
}

TEST (AlphaImage, SamplingModes)
{
    SxImageAlphaByte mask (2, 2);
    mask.setPixel (0, 0, 0);
    mask.setPixel (255, 1, 0);
    mask.setPixel (10, 0, 1);
    mask.setPixel (20, 1, 1);

    uint8_t out = 0;
    // Halfway between 0 and 255 lies 127.5, which truncates to 127.
    mask.sampleAt (out, 0.5f, 0.0f, sxQualityBilinear);
    EXPECT_EQ (out, 127);

    mask.sampleAt (out, 1.0f, 1.0f, sxQualityNearest);
    EXPECT_EQ (out, 20);
    // Nearest sampling checks the index and not the column: x 3 in row 0 of a two-column mask is
    // index 3, the pixel (1, 1).
    mask.sampleAt (out, 3.0f, 0.0f, sxQualityNearest);   // the row-major index wraps to the next row
    EXPECT_EQ (out, 20);

    // Coordinates far outside never read outside the buffer.
    for (int quality : { 0, 1, 2, 3, 4, -1 })
        for (float v : { -1e9f, 1e9f, std::numeric_limits<float>::quiet_NaN(), -0.5f, 1.99f })
        {
            // No value is expected here. The calls have to return without touching memory outside
            // the mask, for unknown quality numbers and NaN too.
            mask.sampleAt (out, v, v, quality);
            mask.sampleAt (out, v, 0.5f, quality);
        }

    // Area averaging clamps to the nearest edge pixel instead of wrapping, so far corners give the
    // first and the last pixel.
    mask.sampleAt (out, -7.0f, 0.0f, sxQualityAreaAverage);
    EXPECT_EQ (out, 0);
    mask.sampleAt (out, 9.0f, 9.0f, sxQualityAreaAverage);
    EXPECT_EQ (out, 20);
}

// The test parameter is a SIMD path, and every test of this suite runs once on each of them with
// the same expected values.
class AlphaRowSamplePaths : public SimdPathTest
{
};

TEST_P (AlphaRowSamplePaths, RowOfSamplesIsSampleAtAlongTheRow)
{
    // Narrow and wide masks (the vector path needs four columns), columns from before the
    // left edge to beyond the right one, steps that shrink, enlarge or run backwards.
    struct Case
    {
        int width, columns;
        float scale;
    };
    const Case cases[] = { { 13, 40, 0.37f }, { 3, 40, 0.37f }, { 300, 331, 0.93f }, { 300, 200, 1.0f }, { 300, 160, 2.5f }, { 300, 90, -0.6f }, { 1024, 1101, 1024.0f / 1101.0f } };

    for (const auto& c : cases)
    {
        const auto mask = makeNoiseMask (c.width, 9, 5);
        std::vector<uint8_t> row ((size_t) c.columns);

        for (int quality : { 0, 1, 2, 3 })
            for (float y : { 4.6f, -2.0f, 30.0f, 8.0f, std::numeric_limits<float>::quiet_NaN() })
            {
                // The second argument is the first column, so row[i] holds the sample at x = (i -
                // 5) * scale. At scale 0.37 the row starts at -1.85, left of the mask.
                mask.sampleAlongRow (row.data(), -5, (int) row.size(), c.scale, y, quality);

                for (int i = 0; i < (int) row.size(); ++i)
                {
                    // Starting from 0 matters if sampleAt leaves its output alone: the row has to
                    // hold 0 at such a point as well.
                    uint8_t expected = 0;
                    mask.sampleAt (expected, (float) (i - 5) * c.scale, y, quality);
                    ASSERT_EQ (row[(size_t) i], expected) << simdPathName (GetParam()) << " width " << c.width << " scale " << c.scale
                                                          << " quality " << quality << " y " << y << " column " << i - 5;
                }
            }
    }
}

TEST_P (AlphaRowSamplePaths, BilinearDrawIsSampleAtAtEachPixelsSourcePoint)
{
    // Enlargements by whole and odd factors, a box starting left of and above the target,
    // one ending past it, and a source narrower than the vector path's four columns.
    struct Case
    {
        int sourceWidth, sourceHeight;
        SxBounds sourceBox, destBox;
        int targetWidth, targetHeight;
    };
    const Case cases[] = { { 40, 30, { 0, 0, 40, 30 }, { 0, 0, 101, 83 }, 101, 83 },
                           { 33, 17, { 2, 1, 30, 15 }, { -7, -3, 90, 60 }, 80, 50 },
                           { 50, 40, { 0, 0, 49, 39 }, { 5, 4, 300, 200 }, 120, 90 },
                           { 3, 9, { 0, 0, 3, 9 }, { 0, 0, 37, 41 }, 37, 41 } };

    for (const auto& c : cases)
    {
        const auto source = makeNoiseMask (c.sourceWidth, c.sourceHeight, 7);
        SxImageAlphaByte target (c.targetWidth, c.targetHeight);
        // The fill value marks pixels that were never drawn, so a write outside the destination
        // box is caught as well as a wrong sample.
        std::memset (target.pixels, 0x5a, (size_t) c.targetWidth * (size_t) c.targetHeight);
        target.drawImage (source, c.sourceBox, c.destBox, sxQualityBilinear);

        // Each drawn pixel samples ((x - left) * W * (1 / extent) + sleft, likewise y).
        const float sw = c.sourceBox.right - c.sourceBox.left, sh = c.sourceBox.bottom - c.sourceBox.top;
        const float dw = c.destBox.right - c.destBox.left, dh = c.destBox.bottom - c.destBox.top;
        // The extents are cut to whole numbers before the division, as in the drawing code. Using
        // the float widths could give slightly different source points.
        const int extentX = (int) dw, extentY = (int) dh;

        for (int y = 0; y < c.targetHeight; ++y)
            for (int x = 0; x < c.targetWidth; ++x)
            {
                uint8_t expected = 0x5a;

                // The right and bottom edges are drawn too. In the second case pixel x = 0 reads
                // source column 7 * 28 / 97 + 2, about 4.02, because the box starts 7 pixels left
                // of the target.
                if ((float) x >= c.destBox.left && (float) x <= c.destBox.right && (float) y >= c.destBox.top && (float) y <= c.destBox.bottom)
                    source.sampleAt (expected, ((float) x - c.destBox.left) * sw * (1.0f / (float) extentX) + c.sourceBox.left,
                                     ((float) y - c.destBox.top) * sh * (1.0f / (float) extentY) + c.sourceBox.top, sxQualityBilinear);

                ASSERT_EQ (target.getPixel (x, y), expected) << simdPathName (GetParam()) << " source " << c.sourceWidth << " x " << c.sourceHeight
                                                             << " at " << x << ", " << y;
            }
    }
}

TEST_P (AlphaRowSamplePaths, MixedRowsFollowTheEightBitWeights)
{
    // Every pair of bytes at the extreme and middle weights, rows long enough for the
    // vector steps and a tail, in place as well.
    std::vector<uint8_t> a (65536 + 5), b (a.size());

    // The low byte of i goes to a and the next one to b, so 65536 entries hold each pair of bytes
    // once. The five extra entries leave a tail after the vector steps.
    for (size_t i = 0; i < a.size(); ++i)
    {
        a[i] = (uint8_t) (i & 0xffu);
        b[i] = (uint8_t) ((i >> 8) & 0xffu);
    }

    // The weights run from 0 to 256 inclusive. At 0 the result is a and at 256 it is b, since
    // adding 127 before the division by 256 never carries a whole value over.
    for (const int o : { 0, 1, 77, 128, 255, 256 })
    {
        std::vector<uint8_t> out (a.size()), inPlace (a);
        mixByteRows (out.data(), a.data(), b.data(), (int) a.size(), o);
        // The output is also the first input here, so a path that reads bytes it has already
        // overwritten would give a different result.
        mixByteRows (inPlace.data(), inPlace.data(), b.data(), (int) a.size(), o);

        for (size_t i = 0; i < a.size(); ++i)
        {
            // For example a 255, b 0 at weight 77: (255 x 179 + 127) >> 8 = 178.
            const int expected = (a[i] * (256 - o) + b[i] * o + 127) / 256;
            ASSERT_EQ (out[i], expected) << simdPathName (GetParam()) << " weight " << o << " bytes " << (int) a[i] << ", " << (int) b[i];
            ASSERT_EQ (inPlace[i], expected);
        }
    }

    // A single byte, with all three pointers the same, takes no vector step at all. Mixing 200
    // with itself has to give 200, as the weights add up to 256.
    uint8_t one = 200;
    mixByteRows (&one, &one, &one, 1, 77);
    EXPECT_EQ (one, 200);
}

INSTANTIATE_TEST_SUITE_P (EveryPath, AlphaRowSamplePaths, VANTROKE_EVERY_SIMD_PATH);

TEST (AlphaImage, ResizeAveragesBlocksOrInterpolates)
{
    const auto mask = makeNoiseMask (100, 100, 3);

    SxImageAlphaByte shrunk (mask);
    // The automatic quality averages blocks when the image shrinks by half and samples bilinearly
    // when it grows, as the next part shows.
    shrunk.resize (50, 50, sxQualityAutomatic);

    for (int y = 0; y < 50; y += 7)
        for (int x = 0; x < 50; x += 5)
        {
            // Each result pixel is the truncated mean of the 2 by 2 block whose corner lies at
            // twice its coordinates.
            const int sum = mask.getPixel (2 * x, 2 * y) + mask.getPixel (2 * x + 1, 2 * y)
                          + mask.getPixel (2 * x, 2 * y + 1) + mask.getPixel (2 * x + 1, 2 * y + 1);
            EXPECT_EQ (shrunk.getPixel (x, y), sum / 4) << x << ", " << y;
        }

    SxImageAlphaByte grown (mask);
    grown.resize (200, 200, sxQualityAutomatic);
    uint8_t expected = 0;
    // The source point is the target pixel times the old size over the new one: 61 gives 30.5 and
    // 33 gives 16.5. The products are written in this order to keep the rounding of the resize.
    mask.sampleAt (expected, 61.0f * 100.0f * (1.0f / 200.0f), 33.0f * 100.0f * (1.0f / 200.0f), sxQualityBilinear);
    EXPECT_EQ (grown.getPixel (61, 33), expected);

    SxImageAlphaByte cleared (mask);
    cleared.resize (3, 3, sxQualityReallocateOnly);
    // Width and height followed by two zeros is the answer for a mask with nothing above the
    // threshold, so the resize must have left the pixels at zero.
    EXPECT_EQ (cleared.getBoundsAbove (0), (SxBounds { 3, 3, 0, 0 }));
}

TEST (AlphaImage, DrawQualitiesAndWholeNumberBoxes)
{
    const auto mask = makeNoiseMask (9, 9, 5);
    SxImageAlphaByte bilinear (20, 20), bicubic (20, 20), five (20, 20);

    // The boxes are passed as variables because drawImage truncates them in place: 0.7 becomes 0
    // and 8.9 becomes 8. A caller that needs the fractions has to keep a copy.
    SxBounds sbox { 0.7f, 0.2f, 8.9f, 8.5f }, dbox { 0.5f, 0.5f, 19.9f, 19.9f };
    bilinear.drawImage (mask, sbox, dbox, sxQualityBilinear);
    EXPECT_EQ (sbox, (SxBounds { 0, 0, 8, 8 }));
    EXPECT_EQ (dbox, (SxBounds { 0, 0, 19, 19 }));

    bicubic.drawImage (mask, SxBounds { 0, 0, 8, 8 }, SxBounds { 0, 0, 19, 19 }, sxQualityBicubic);
    five.drawImage (mask, SxBounds { 0, 0, 8, 8 }, SxBounds { 0, 0, 19, 19 }, 5);

    EXPECT_NE (0, std::memcmp (bilinear.pixels, bicubic.pixels, 400));   // bicubic here, unlike the colour image
    EXPECT_EQ (five.getBoundsAbove (0), (SxBounds { 20, 20, 0, 0 }));      // quality 5 draws nothing

    uint8_t expected = 0;
    // Pixel (7, 11) reads the source at 7 * 8 / 19, about 2.95, and 11 * 8 / 19, about 4.63.
    mask.sampleAt (expected, 7.0f * 8.0f * (1.0f / 19.0f), 11.0f * 8.0f * (1.0f / 19.0f), sxQualityBicubic);
    EXPECT_EQ (bicubic.getPixel (7, 11), expected);
}

TEST (AlphaImage, RotationsFollowTheColourImage)
{
    // Sides of 5 and 3 make a turn in the wrong direction, or a mix-up of width and height,
    // visible.
    const auto mask = makeNoiseMask (5, 3);
    SxImageRgbaBytes colour (5, 3);
    colour.copyFromAlphaByte (mask);

    // The mask is turned in place while the colour image returns a new one, so the results are
    // compared by size first and then by the red channel.
    const auto checkSame = [] (const SxImageAlphaByte& m, const SxImageRgbaBytes& c)
    {
        ASSERT_EQ (m.width, c.width);
        ASSERT_EQ (m.height, c.height);

        for (int y = 0; y < m.height; ++y)
            for (int x = 0; x < m.width; ++x)
                ASSERT_EQ (m.getPixel (x, y), pixelRed (c.getPixel (x, y)));
    };

    SxImageAlphaByte turned (mask);
    turned.rotate90Clockwise();
    checkSame (turned, *colour.rotate90Clockwise());

    SxImageAlphaByte counter (mask);
    counter.rotate90CounterClockwise();
    checkSame (counter, *colour.rotate90CounterClockwise());

    SxImageAlphaByte half (mask);
    half.rotate180();
    checkSame (half, *colour.rotate180());
}

TEST (AlphaImage, BoundsInvertAndFloatPlanes)
{
    SxImageAlphaByte mask (6, 5);
    EXPECT_EQ (mask.getBoundsAbove (0), (SxBounds { 6, 5, 0, 0 }));

    // The value comes first in setPixel, then x and y. The pixels (4, 1) and (1, 3) span the box
    // from (1, 1) to (4, 3).
    mask.setPixel (9, 4, 1);
    mask.setPixel (3, 1, 3);
    EXPECT_EQ (mask.getBoundsAbove (0), (SxBounds { 1, 1, 4, 3 }));
    // The threshold is exclusive: the pixel with value 3 no longer counts, and the box shrinks to
    // the single pixel (4, 1).
    EXPECT_EQ (mask.getBoundsAbove (3), (SxBounds { 4, 1, 4, 1 }));
    EXPECT_EQ (mask.getBoundsAbove (255), (SxBounds { 6, 5, 0, 0 }));

    // The right edge of 100 must be clipped to the last column. Inside the box 9 turns into 255 -
    // 9 = 246, and the neighbour at x 3 stays 0.
    const SxBounds box { 4, 1, 100, 1 };
    mask.invertRegion (&box);
    EXPECT_EQ (mask.getPixel (4, 1), 246);
    EXPECT_EQ (mask.getPixel (5, 1), 255);
    EXPECT_EQ (mask.getPixel (3, 1), 0);
    // A null box means the whole mask, so the earlier inversion of (4, 1) is undone and an
    // untouched pixel goes from 0 to 255.
    mask.invertRegion (nullptr);
    EXPECT_EQ (mask.getPixel (4, 1), 9);
    EXPECT_EQ (mask.getPixel (0, 0), 255);

    // Values are scaled by 255, truncated and limited to a byte: 0.5 gives 127, while -1 gives 0
    // and 2 gives 255. The NaN lies at (1, 1) in the 3 by 2 plane and has to give 0.
    const float plane[] = { -1.0f, 0.5f, 2.0f, 0.002f, std::numeric_limits<float>::quiet_NaN(), 1.0f };
    SxImageAlphaByte same (3, 2);
    same.copyFromFloatPlane (plane, 3, 2);
    EXPECT_EQ (same.getPixel (0, 0), 0);
    EXPECT_EQ (same.getPixel (1, 0), 127);
    EXPECT_EQ (same.getPixel (2, 0), 255);
    EXPECT_EQ (same.getPixel (1, 1), 0);

    SxImageAlphaByte larger (4, 4);
    larger.copyFromFloatPlane (plane, 3, 2);
    // The first scaling gives 0.002 * 255 = 0.51, and the second 0.51 * 255, about 130. The
    // neighbour 0.5 becomes 127.5, which is above 1 and is not scaled again.
    EXPECT_EQ (larger.getPixel (0, 1), 130);   // 0.51 after scaling, at most 1: scaled once more
    EXPECT_EQ (larger.getPixel (1, 0), 127);

    SxImageAlphaByte smaller (2, 1);
    smaller.copyFromFloatPlane (plane, 3, 2);  // a larger plane is clipped
    EXPECT_EQ (smaller.getPixel (1, 0), 127);
}

TEST (AlphaImage, RegionCopiesAndGray16)
{
    const auto mask = makeNoiseMask (4, 4);
    SxImageAlphaByte target (4, 4);
    // The box is truncated in place to (1, 1, 3, 2), and its corner lands on the target point, so
    // mask pixel (3, 2) arrives at (2, 1).
    SxBounds box { 1.9f, 1.2f, 3.7f, 2.9f };
    target.copyRegionFrom (mask, box, { 0, 0 });
    EXPECT_EQ (box, (SxBounds { 1, 1, 3, 2 }));
    EXPECT_EQ (target.getPixel (0, 0), mask.getPixel (1, 1));
    EXPECT_EQ (target.getPixel (2, 1), mask.getPixel (3, 2));
    EXPECT_EQ (target.getPixel (0, 2), 0);

    SxImageRgbaBytes colour (3, 3);
    // The last argument shifts the source: mask pixel (0, 1) moves by (1, -1) to (1, 0). Column 0
    // receives nothing and stays 0.
    copyAlphaRegionToRgba (colour, mask, { 0, 0, 3, 3 }, { 1, -1 });
    // Multiplying by 0x01010101 repeats the mask byte in all four channels.
    EXPECT_EQ (colour.getPixel (1, 0), (uint32_t) mask.getPixel (0, 1) * 0x01010101u);
    EXPECT_EQ (colour.getPixel (0, 0), 0u);
    // An offset this large leaves no overlap. The call just has to return without writing outside
    // the image.
    copyAlphaRegionToRgba (colour, mask, { 0, 0, 3, 3 }, { 1e9f, 1e9f });

    SxImageAlphaByte grey (2, 1);
    grey.setPixel (1, 1, 0);
    SxGray16Buffer out;
    makeGray16FromAlpha (out, grey);
    ASSERT_EQ (out.pixels.size(), 2u);
    // Each grey level becomes value * 256 + 255, so 0 gives 255 and 1 gives 511.
    EXPECT_EQ (out.pixels[0], 255);
    EXPECT_EQ (out.pixels[1], 511);

    const auto copy = mask.clone();
    EXPECT_EQ (0, std::memcmp (copy->pixels, mask.pixels, 16));
}

//==============================================================================
TEST (FloatImage, PixelAccessCopiesAndClear)
{
    SxImageRgbaFloat image (3, 2);
    EXPECT_TRUE (image.ownsPixels);
    // The values lie outside 0 to 1 and even below zero, and they have to come back exactly, since
    // the float image does not clamp.
    const SxRgbaFloatPixel p { { 255.0f, 0.5f, -1.0f, 2.0f } };
    image.setPixel (p, 2, 1);

    EXPECT_EQ (image.getPixel (2, 1), p);
    // Column 3 is one past the edge, and such a read gives a zero pixel, whereas getPixelIfInside
    // leaves its output untouched.
    EXPECT_EQ (image.getPixel (3, 1), SxRgbaFloatPixel());
    SxRgbaFloatPixel untouched { { 9, 9, 9, 9 } };
    image.getPixelIfInside (untouched, -1, 0);
    EXPECT_EQ (untouched.c[0], 9.0f);

    const auto copy = image.clone();
    EXPECT_EQ (copy->getPixel (2, 1), p);

    SxImageRgbaFloat target (2, 2);
    // Source columns 1 to 2 and rows 0 to 1 land at the origin, so the pixel at (2, 1) moves to
    // (1, 1).
    target.copyRegionFrom (image, { 1, 0, 2, 1 }, { 0, 0 });
    EXPECT_EQ (target.getPixel (1, 1), p);
    // Just the box's first pixel fits into the target. It is zero and replaces the earlier value,
    // which shows that a copy overwrites and does not blend.
    target.copyRegionFrom (image, { 0, 0, 2, 1 }, { 1, 1 });   // clipped at the target's edge
    EXPECT_EQ (target.getPixel (1, 1), SxRgbaFloatPixel());

    image.clear();
    EXPECT_EQ (image.getPixel (2, 1), SxRgbaFloatPixel());
    EXPECT_TRUE (SxImageRgbaFloat().isEmpty());
}

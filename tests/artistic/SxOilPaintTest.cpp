/*
 * Checks the histogram oil paint, its brush-shaped variant and the pixel scatter against slow
 * references. The painting references build a new 256-bin histogram for each pixel, weight each
 * bin by its share of the fullest one and store the weighted mean colour. The scatter reference
 * reseeds the shared generator and replays the draws in the same order. Since the filters work in
 * place, the tests keep a source picture and give clones to the filter. Hand-worked histograms,
 * thread counts and extreme arguments are covered as well.
 */
#include "SxArtisticTestSupport.h"
#include "artistic/paint/SxOilPaint.h"

#include "core/base/SxRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace artistictest;

namespace
{
//==============================================================================
// The filters as stated, refilling a 256-bin histogram for every pixel.

int intensity (uint32_t p)
{
    // The weights add up to 1, so the bin lies within 0 to 255. Red 100, green 10 and blue 255
    // give 21.26 + 7.15 + 18.41 = 46.8, bin 46.
    return (int) (0.2126 * (double) pixelRed (p) + 0.7152 * (double) pixelGreen (p) + 0.0722 * (double) pixelBlue (p));
}

// Raises x to a whole power by repeated squaring, which fixes how the floats round. For e = 8 the
// base is squared three times and then used once, so 0.5 gives 0.00390625; e = 7 multiplies x, x^2
// and x^4.
float squarings (float x, int e)
{
    float result = 1.0f, base = x;
    for (; e > 0; e >>= 1, base *= base)
        if (e & 1)
            result *= base;
    return result;
}

// Holds one window's pixels by intensity bin: their number and their channel sums. The second
// index of sums is the channel, 1 to 3; index 0 stays 0 because alpha takes no part.
struct Histogram
{
    int32_t counts[256] {};
    int64_t sums[256][4] {};

    void add (uint32_t p)
    {
        const int bin = intensity (p);
        ++counts[bin];
        sums[bin][1] += pixelRed (p);
        sums[bin][2] += pixelGreen (p);
        sums[bin][3] += pixelBlue (p);
    }

    /** Exponent 8; the weight total is the plain sum of the weights, constantBias the
        small constant an older form started it from (to show that form fails). */
    uint32_t colour (uint32_t pixel, int exponent = 8, float constantBias = 0.0f) const
    {
        // Starting at 1 keeps the division by largest defined for an empty histogram.
        int largest = 1;
        for (int b = 0; b < 256; ++b)
            largest = std::max (largest, counts[b]);

        // With one filled bin the total is exactly 1 and the mean is returned unchanged. A bias of
        // 0.000001 turns 200 into 199.9998, which truncates to 199.
        float total = constantBias, acc[4] {};
        for (int b = 0; b < 256; ++b)
        {
            // The fullest bin has weight 1, and a bin half as full counts just 1/256 at exponent
            // 8. Empty bins weigh 0.
            const float w = squarings ((float) counts[b] / (float) largest, exponent);
            total += w;
            // Turns a bin's sum into its mean colour times the weight; the guard keeps empty bins
            // from dividing by 0.
            if (counts[b] > 0)
                for (int c = 1; c < 4; ++c)
                    acc[c] += (float) sums[b][c] * w / (float) counts[b];
        }

        // Alpha comes from the pixel itself, not from the window. A total of 0, left by an empty
        // window, gives colour 0.
        uint32_t out = pixelAlpha (pixel);
        for (int c = 1; c < 4; ++c)
            out |= (uint32_t) (total > 0.0f ? truncToByte (acc[c] / total) : 0) << (8 * c);
        return out;
    }
};

// Reads from src and writes to a copy, so painted pixels do not feed later windows. The disc is
// cut off at the picture's edges, where fewer pixels count.
SxImageRgbaBytes referenceOilPaint (const SxImageRgbaBytes& src, float size, int exponent = 8, float bias = 0.0f)
{
    SxImageRgbaBytes out (src);
    // Size 3 gives r = 1 and a disc of 5 pixels; sizes from 0 to below 2 give r = 0, the pixel
    // alone.
    const int r = (int) std::floor (size / 2.0f);

    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
        {
            Histogram h;
            for (int row = std::max (0, y - r); row < std::min (src.height, y + r + 1); ++row)
                for (int col = std::max (0, x - r); col < std::min (src.width, x + r + 1); ++col)
                    if (r * r >= (row - y) * (row - y) + (col - x) * (col - x))
                        h.add (src.getPixel (col, row));
            out.setPixel (h.colour (src.getPixel (x, y), exponent, bias), x, y);
        }

    return out;
}

SxImageRgbaBytes referenceWeightedMask (const SxImageRgbaBytes& src, const SxImageAlphaByte& mask, float size)
{
    SxImageRgbaBytes out (src);
    // The window spans 2 x half + 1 columns. For a = 6 that is 7, with indices 0 to 6, which is
    // why the scaled mask has a + 1 columns and rows.
    const int a = (int) size, half = a / 2;
    SxImageAlphaByte scaled (a + 1, a + 1);
    scaled.drawImage (mask, mask.getBounds(), SxBounds { 0.0f, 0.0f, (float) a, (float) a }, 1);

    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
        {
            Histogram h;
            // The loops are clipped to the picture, but the mask index still counts from the
            // unclipped corner. The brush is thus cut at the border and not shifted.
            for (int row = std::max (0, y - half); row <= std::min (src.height - 1, y + half); ++row)
                for (int col = std::max (0, x - half); col <= std::min (src.width - 1, x + half); ++col)
                    if (scaled.getPixel (col - (x - half), row - (y - half)) >= 128)
                        h.add (src.getPixel (col, row));
            out.setPixel (h.colour (src.getPixel (x, y)), x, y);
        }

    return out;
}

/** A disc-like brush shape with a soft edge and a hole, so that rows hold several runs. */
std::unique_ptr<SxImageAlphaByte> brushMask (int size)
{
    auto mask = std::make_unique<SxImageAlphaByte> (size, size);
    const float c = (float) (size - 1) / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            // The max keeps a brush of size 1, where c is 0, from dividing by 0. Values fall from
            // 255 at the centre to 155 at the rim, so at full size the nonzero ones pass the
            // threshold of 128.
            const float d = std::hypot ((float) x - c, (float) y - c) / std::max (c, 1.0f);
            mask->setPixel ((uint8_t) (d > 1.0f || (d < 0.3f && x > y) ? 0 : 255 - (int) (d * 100.0f)), x, y);
        }
    return mask;
}

// Works in place in reading order, so a pixel copied ahead can be picked up and copied again. For
// draws from 0 to 1, turns = 1 gives angles from -pi to 0 and turns = 2 a full circle.
template <typename Image>
void referenceScatter (Image& image, float d, int seed, float turns)
{
    setRandomSeed (seed);
    constexpr float pi = 3.14159265358979f;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            // Three draws are taken for each pixel even if its target turns out to lie outside;
            // leaving them out would shift the sequence for the pixels that follow.
            const float u0 = nextRandomFloat(), u1 = nextRandomFloat(), u2 = nextRandomFloat();
            const float angle = turns * pi * u0 - pi;
            // The bracket maps a draw from 0..1 to -d..d. Unlike a cast, floor takes -0.3 to -1.
            const int dx = (int) std::floor (std::sin (angle) * (u1 * d + u1 * d - d));
            const int dy = (int) std::floor (std::cos (angle) * (u2 * d + u2 * d - d));
            if (image.isInside (x + dx, y + dy))
                image.getLinePointer (y + dy)[x + dx] = image.getLinePointer (y)[x];
        }
}
} // namespace

//==============================================================================
TEST (OilPaint, HistogramColourByHand)
{
    int32_t counts[256] {};
    int64_t sums[256][4] {};
    counts[10] = 2, sums[10][1] = 200, sums[10][2] = 20, sums[10][3] = 510;   // mean colour 100, 10, 255
    counts[20] = 1, sums[20][1] = 50, sums[20][2] = 250, sums[20][3] = 0;

    struct Case
    {
        float exponent;
        uint32_t expected;
    };

    // Exponent 8: weights 1 and 0.5^8 = 0.00390625, total 1.00390625;
    // R (100 + 50 / 256) / total = 99.8, G (10 + 250 / 256) / total = 10.94, B 255 / total = 254.0.
    // Exponent 1: weights 1 and 0.5; R (100 + 25) / 1.5 = 83.3, G (10 + 125) / 1.5 = 90, B 255 / 1.5 = 170.
    // Exponent 0.5 (a power): 0.5^0.5 = 0.7071; R (100 + 35.36) / 1.7071 = 79.3, G (10 + 176.8) / 1.7071 = 109.4, B 149.4.
    for (const auto& c : { Case { 8.0f, makePixel (7, 99, 10, 254) }, Case { 1.0f, makePixel (7, 83, 90, 170) },
                           Case { 0.5f, makePixel (7, 79, 109, 149) } })
    {
        // Set anew for each case because the call overwrites it; the 7 must come through as alpha.
        uint32_t pixel = makePixel (7, 1, 2, 3);
        histogramWeightedColour (counts, sums, c.exponent, pixel, 4);
        EXPECT_EQ (pixel, c.expected) << c.exponent;
    }

    // Only the channels below the count are written; an empty histogram gives 0.
    uint32_t pixel = makePixel (7, 1, 2, 3);
    histogramWeightedColour (counts, sums, 8.0f, pixel, 2);
    EXPECT_EQ (pixel, makePixel (7, 99, 2, 3));

    // sums keeps its values here, so the zero colour shows that the counts decide which bins take
    // part.
    const int32_t none[256] {};
    pixel = makePixel (7, 1, 2, 3);
    histogramWeightedColour (none, sums, 8.0f, pixel, 4);
    EXPECT_EQ (pixel, makePixel (7, 0, 0, 0));
}

TEST (OilPaint, UniformPicturesAndSmallSizesKeepTheirColours)
{
    SxImageAlphaByte mask (9, 9);
    std::memset (mask.pixels, 255, 81);

    for (const uint32_t colour : { makePixel (255, 1, 1, 1), makePixel (255, 255, 255, 255), makePixel (90, 200, 17, 64) })
        for (const float size : { 0.0f, 1.9f, 3.0f, 7.0f, 15.0f })
        {
            SxImageRgbaBytes a (13, 11), b (13, 11);
            a.fill (colour);
            b.fill (colour);
            oilPaint (a, size);
            weightedMask (b, mask, size);
            EXPECT_TRUE (a.isEqualTo (b)) << size;
            EXPECT_EQ (a.getPixel (6, 5), colour) << size;
            EXPECT_EQ (b.getPixel (0, 0), colour) << size;
        }

    // Below size 2 the disc is the pixel itself: every colour stays.
    auto image = randomImage (17, 9, 4);
    const auto before = image->clone();
    oilPaint (*image, 1.5f);
    EXPECT_TRUE (samePixels (*image, *before));

    // The constant an older form added to the weight total takes a uniform colour one level down.
    EXPECT_FALSE (samePixels (referenceOilPaint (*before, 1.5f, 8, 0.000001f), *before));
}

TEST (OilPaint, MatchesTheRefillOnRandomPictures)
{
    // The sizes give radii 1, 1, 2, 3 and 7; 4.5 shows that the fraction of half the size is
    // dropped.
    for (const auto& [w, h] : referenceSizes())
        for (const float size : { 2.0f, 3.0f, 4.5f, 7.0f, 15.0f })
        {
            const auto source = randomImage (w, h, (uint32_t) (w * 31 + h), (w + h) % 2 == 0);
            auto image = source->clone();
            oilPaint (*image, size);
            ASSERT_TRUE (samePixels (*image, referenceOilPaint (*source, size))) << w << " x " << h << " size " << size;
        }

    // One constant changed (the exponent 8 as 7) is seen.
    const auto source = randomImage (40, 30, 5);
    auto image = source->clone();
    oilPaint (*image, 7.0f);
    EXPECT_FALSE (samePixels (*image, referenceOilPaint (*source, 7.0f, 7)));
}

TEST (OilPaint, MaskedFilterMatchesTheRefillAndTheThreadedForm)
{
    for (const auto& [w, h] : referenceSizes())
    {
        const auto source = randomImage (w, h, (uint32_t) (w * 7 + h), true);

        // The last two sizes follow the picture's height, so the window also gets larger than the
        // picture.
        for (const float size : { 1.0f, 2.0f, 3.7f, 6.0f, 9.0f, (float) h, 2.0f * (float) h + 1.0f })
            for (const int maskSide : { 1, 5, 12 })
            {
                const auto mask = brushMask (maskSide);
                auto single = source->clone();
                // The single form is checked against the reference and then serves as the standard
                // for the threaded one.
                weightedMask (*single, *mask, size);
                ASSERT_TRUE (samePixels (*single, referenceWeightedMask (*source, *mask, size)))
                    << w << " x " << h << " size " << size << " mask " << maskSide;

                for (const int threads : threadCounts())
                {
                    const ThreadCountScope scope (threads);
                    auto threaded = source->clone();
                    weightedMaskThreaded (*threaded, *mask, size);
                    ASSERT_TRUE (samePixels (*threaded, *single)) << threads << " threads, size " << size;
                }
            }
    }

    // A mask all below 128 leaves every histogram empty: colours 0, alpha kept.
    auto image = randomImage (9, 7, 8);
    const auto before = image->clone();
    SxImageAlphaByte low (5, 5);
    // 127 is the highest value that still fails the threshold.
    std::memset (low.pixels, 127, 25);
    weightedMask (*image, low, 5.0f);
    for (int i = 0; i < 63; ++i)
        ASSERT_EQ (image->pixels[i], pixelAlpha (before->pixels[i]));
}

TEST (OilPaint, SameBytesForEveryThreadCount)
{
    const auto source = randomImage (160, 120, 9);
    const auto mask = brushMask (11);
    std::unique_ptr<SxImageRgbaBytes> first[2];

    for (const int threads : threadCounts())
    {
        const ThreadCountScope scope (threads);
        auto disc = source->clone(), shaped = source->clone();
        oilPaint (*disc, 9.0f);
        weightedMask (*shaped, *mask, 11.0f);

        // The first thread count fills both slots and has nothing to be compared with.
        if (first[0] == nullptr)
        {
            first[0] = std::move (disc);
            first[1] = std::move (shaped);
            continue;
        }

        EXPECT_TRUE (samePixels (*disc, *first[0])) << threads;
        EXPECT_TRUE (samePixels (*shaped, *first[1])) << threads;
    }
}

TEST (OilPaint, ScatterFollowsTheSeededSequence)
{
    for (const auto& [w, h] : referenceSizes())
        for (const float d : { 0.0f, 1.0f, 3.5f, 12.0f })
        {
            auto image = randomImage (w, h, 3), expected = image->clone();
            // Filter and reference each start from the given seed, so running one after the other
            // does not disturb the sequence. scatterPixels is matched with half a circle of
            // angles, scatterAlpha with a full one.
            scatterPixels (*image, d, 17);
            referenceScatter (*expected, d, 17, 1.0f);
            ASSERT_TRUE (samePixels (*image, *expected)) << w << " x " << h << " d " << d;

            auto plane = randomPlane (w, h, 4), expectedPlane = plane->clone();
            scatterAlpha (*plane, d, -5);
            referenceScatter (*expectedPlane, d, -5, 2.0f);
            ASSERT_TRUE (samePixels (*plane, *expectedPlane)) << w << " x " << h << " d " << d;
        }

    // Distance 0 leaves the picture; the same seed twice gives the same picture.
    auto image = randomImage (20, 10, 6);
    const auto before = image->clone();
    scatterPixels (*image, 0.0f, 3);
    EXPECT_TRUE (samePixels (*image, *before));

    auto again = before->clone();
    scatterPixels (*image, 4.0f, 3);
    scatterPixels (*again, 4.0f, 3);
    EXPECT_TRUE (samePixels (*image, *again));
}

TEST (OilPaint, HostileArgumentsEndFast)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const auto source = randomImage (23, 19, 10);
    const auto mask = brushMask (6);
    SxImageAlphaByte emptyMask;

    // Sizes that are negative or not finite must leave the picture as it was. The huge finite ones
    // are valid and just have to finish here.
    for (const float size : { nan, inf, -inf, -1.0f, 1.0e9f, 3.0e38f })
    {
        auto a = source->clone(), b = source->clone();
        oilPaint (*a, size);
        weightedMaskThreaded (*b, *mask, size);

        if (! std::isfinite (size) || size < 0.0f)
        {
            EXPECT_TRUE (samePixels (*a, *source)) << size;
            EXPECT_TRUE (samePixels (*b, *source)) << size;
        }
    }

    // A huge disc holds the whole picture: every pixel takes the same colour.
    auto whole = source->clone();
    oilPaint (*whole, 1.0e9f);
    // Alpha is masked out because each pixel keeps its own; only the colours must agree.
    for (int i = 1; i < whole->width * whole->height; ++i)
        ASSERT_EQ (whole->pixels[i] & 0xffffff00u, whole->pixels[0] & 0xffffff00u);

    SxImageRgbaBytes empty, one (1, 1);
    one.fill (makePixel (255, 9, 8, 7));
    oilPaint (empty, 5.0f);
    weightedMask (empty, *mask, 5.0f);
    weightedMask (one, emptyMask, 3.0f);   // an empty mask covers nothing
    EXPECT_EQ (one.getPixel (0, 0), makePixel (255, 0, 0, 0));
    scatterPixels (empty, 5.0f, 1);

    auto scattered = source->clone();
    // A distance that is not finite must leave the picture unchanged.
    for (const float d : { nan, inf, -inf })
    {
        scatterPixels (*scattered, d, 2);
        EXPECT_TRUE (samePixels (*scattered, *source));
    }
    scatterPixels (*scattered, 1.0e30f, 2);   // every target is outside
    EXPECT_TRUE (samePixels (*scattered, *source));
}

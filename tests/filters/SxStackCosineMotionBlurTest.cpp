/*
 * Checks the stack, cosine and motion blurs by recomputing their results with slow, direct loops
 * and comparing the two. The stack blur must match its reference byte for byte and the cosine blur
 * within 2.0e-4, while the motion blur is held against sums taken along a horizontal line. Sources
 * are mostly seeded noise, so a failing size and radius can be run again. The tests also pin
 * behaviour at the edges: in-place calls equal separate ones, radii too small to blur copy the
 * source, and huge or NaN arguments still return.
 */
#include "filters/blurs/SxCosineBlur.h"
#include "filters/blurs/SxMotionBlur.h"
#include "filters/blurs/SxStackBlur.h"

#include "SxFilterTestUtils.h"
#include "tests/core/TestTimeLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

using namespace filtertest;

namespace
{
/** Stack Blur from the text: per direction the triangle r + 1 - |i| over clamped
        positions, truncated division by (r + 1)^2; rows, then columns.
    */
std::vector<uint32_t> referenceStackBlur (const SxImageRgbaBytes& src, int r)
{
    const int w = src.width, h = src.height;
    // The divisor is the sum of the triangle's weights, so a flat area keeps its value: for r = 2
    // they are 1 + 2 + 3 + 2 + 1 = 9 = 3 x 3.
    const uint64_t d = (uint64_t) (r + 1) * (uint64_t) (r + 1);
    std::vector<uint32_t> rows ((size_t) (w * h)), out ((size_t) (w * h));
    // Runs one direction from in to o. The two buffers must differ, because a pixel's neighbours
    // are read after earlier results have been stored.
    auto pass = [&] (const uint32_t* in, uint32_t* o, bool horizontal)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                uint32_t result = 0;
                for (int c = 0; c < 4; ++c)
                {
                    uint64_t sum = 0;
                    for (int i = -r; i <= r; ++i)
                    {
                        // Clamping repeats the edge pixel instead of shrinking the window, which
                        // keeps the divisor constant. At x = 0 with r = 2 the columns read are 0,
                        // 0, 0, 1, 2.
                        const int xx = horizontal ? std::clamp (x + i, 0, w - 1) : x;
                        const int yy = horizontal ? y : std::clamp (y + i, 0, h - 1);
                        sum += (uint64_t) (r + 1 - std::abs (i)) * ((in[yy * w + xx] >> (8 * c)) & 255u);
                    }
                    // A weighted mean of bytes cannot exceed 255, so the shifted value stays
                    // inside its own channel's eight bits.
                    result |= (uint32_t) (sum / d) << (8 * c);
                }
                o[y * w + x] = result;
            }
    };
    // The second pass starts from bytes already truncated by the first. Swapping the directions or
    // keeping fractions between them could change the result by a level, and the comparison is
    // exact.
    pass (src.pixels, rows.data(), true);
    pass (rows.data(), out.data(), false);
    return out;
}
} // namespace

TEST (StackBlur, MatchesTheTriangleRuleForSizesAndRadii)
{
    struct Case
    {
        int w, h;
        float radius;
    };
    // The sizes include images one pixel wide or high and radii larger than the image, where most
    // of the window is clamped. Radius 1.9 checks that the fraction is dropped.
    const Case cases[] = { { 1, 1, 3.0f }, { 1, 12, 1.0f }, { 12, 1, 2.0f }, { 17, 11, 1.0f }, { 17, 11, 1.9f }, { 40, 30, 4.0f }, { 23, 9, 15.0f }, { 6, 5, 40.0f } };

    for (const auto& c : cases)
    {
        auto src = makeNoiseRgba (c.w, c.h, (uint32_t) (c.w * 31 + c.h));
        SxImageRgbaBytes dst (c.w, c.h);
        stackBlurRgba (*src, dst, c.radius);
        // The cast truncates, so 1.9 must blur exactly like 1.
        const auto expected = referenceStackBlur (*src, (int) c.radius);
        ASSERT_TRUE (std::equal (expected.begin(), expected.end(), dst.pixels)) << c.w << "x" << c.h << " r " << c.radius;

        // dst has just been proved equal to the reference, so it can serve as the expected result
        // here. A blur that read pixels it had already overwritten would differ.
        stackBlurRgba (*src, *src, c.radius);
        ASSERT_TRUE (src->isEqualTo (dst)) << "in place " << c.w << "x" << c.h;
    }
}

TEST (StackBlur, RadiusOneWeighsOneTwoOneAndSmallRadiiCopy)
{
    // One row: bytes 0, 100, 200 in every channel; the middle pixel is (0 + 200 + 200) / 4 = 100
    // horizontally, and a single row keeps it vertically.
    SxImageRgbaBytes src (3, 1);
    src.pixels[0] = 0x00000000u;
    src.pixels[1] = 0x64646464u;
    src.pixels[2] = 0xc8c8c8c8u;
    SxImageRgbaBytes dst (3, 1);
    stackBlurRgba (src, dst, 1.0f);
    EXPECT_EQ (dst.pixels[0], 0x19191919u); // (0 x 3 + 100) / 4 = 25
    EXPECT_EQ (dst.pixels[1], 0x64646464u); // (0 + 200 + 200) / 4 = 100
    EXPECT_EQ (dst.pixels[2], 0xafafafafu); // (100 + 200 x 3) / 4 = 175

    // These radii fall below 1, and NaN compares false with everything, so a plain range test
    // could let it through. The result must be an exact copy of the source.
    for (float r : { 0.9f, 0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        SxImageRgbaBytes copy (3, 1);
        stackBlurRgba (src, copy, r);
        EXPECT_TRUE (copy.isEqualTo (src)) << r;
    }
}

TEST (StackBlur, UnequalSizesWriteNothingAndHugeRadiiFinish)
{
    auto src = makeNoiseRgba (10, 8, 1);
    // One column narrower than the source, 9 x 8 = 72 pixels. The check for zeros relies on a new
    // image starting cleared.
    SxImageRgbaBytes dst (9, 8);
    stackBlurRgba (*src, dst, 2.0f);
    EXPECT_TRUE (std::all_of (dst.pixels, dst.pixels + 72, [] (uint32_t p)
                              { return p == 0; }));

    // The timer covers the three calls up to the check below, so work that grew with the requested
    // radius would show as a timeout.
    const ProcessCpuTimer cpu;
    SxImageRgbaBytes big (10, 8), capped (10, 8);
    stackBlurRgba (*src, big, 1.0e9f);
    // A radius of 1.0e9 must give the same bytes as the largest permitted one, which shows that
    // the limit is applied rather than the call refused.
    stackBlurRgba (*src, capped, (float) maxStackBlurRadius);
    EXPECT_TRUE (big.isEqualTo (capped));
    stackBlurRgba (*src, big, std::numeric_limits<float>::infinity());
    EXPECT_LT (cpu.seconds(), 5);

    // A radius far beyond the image: every pixel tends to the triangle-weighted ends.
    const auto expected = referenceStackBlur (*src, 300);
    stackBlurRgba (*src, big, 300.0f);
    EXPECT_TRUE (std::equal (expected.begin(), expected.end(), big.pixels));
}

TEST (StackBlur, ThreadCountDoesNotChangeBytes)
{
    auto src = makeNoiseRgba (700, 500, 9);
    SxImageRgbaBytes one (700, 500), many (700, 500);
    {
        // The inner block ends this setting before the next one begins, so the two thread counts
        // do not overlap.
        const ScopedThreads threads (1);
        stackBlurRgba (*src, one, 7.0f);
    }
    {
        const ScopedThreads threads (8);
        stackBlurRgba (*src, many, 7.0f);
    }
    EXPECT_TRUE (one.isEqualTo (many));
}

//==============================================================================
namespace
{
// Gives heights from -10.00 to 9.99 in steps of 0.01, so negative values are covered as well: a
// remainder of 1234 becomes 2.34.
std::unique_ptr<SxHeightMap> makeNoiseMap (int w, int h, uint32_t seed)
{
    auto map = SxHeightMap::create (w, h);
    for (int i = 0; i < w * h; ++i)
        map->data[i] = (float) (nextValue (seed) % 2000) / 100.0f - 10.0f;
    return map;
}
} // namespace

TEST (CosineBlur, MatchesTheNormalisedRaisedCosineWindow)
{
    struct Case
    {
        int w, h;
        float radius;
    };
    const Case cases[] = { { 1, 1, 4.0f }, { 9, 1, 2.0f }, { 17, 11, 1.0f }, { 20, 14, 3.6f }, { 8, 6, 50.0f } };

    for (const auto& c : cases)
    {
        auto src = makeNoiseMap (c.w, c.h, (uint32_t) (c.w + c.h));
        auto dst = SxHeightMap::create (c.w, c.h);
        cosineBlurHeightMap (*src, *dst, c.radius);

        // Here the radius is rounded to the nearest integer, where the stack blur truncates: 3.6
        // gives 4.
        const int r = (int) (c.radius + 0.5f);
        // The weight is 1 at the centre and would reach 0 at distance r + 1, so the outermost
        // samples still count. With r = 1 a direct neighbour weighs (cos (pi / 2) + 1) / 2 = 0.5.
        auto weight = [r] (int d)
        { return (std::cos ((double) std::abs (d) / (r + 1) * 3.141592) + 1.0) * 0.5; };

        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
            {
                // The window is cut off at the image's border and den adds up just the weights
                // that remain, so edge pixels are renormalised rather than padded with repeats.
                double num = 0.0, den = 0.0;
                for (int yy = std::max (y - r, 0); yy <= std::min (y + r, c.h - 1); ++yy)
                    for (int xx = std::max (x - r, 0); xx <= std::min (x + r, c.w - 1); ++xx)
                    {
                        num += weight (xx - x) * weight (yy - y) * src->data[yy * c.w + xx];
                        den += weight (xx - x) * weight (yy - y);
                    }
                ASSERT_NEAR (dst->data[y * c.w + x], num / den, 2.0e-4) << x << "," << y << " r " << c.radius;
            }
    }
}

TEST (CosineBlur, SmallRadiusCopiesRegionOnlyAndInPlaceMatches)
{
    auto src = makeNoiseMap (12, 9, 4);
    auto dst = SxHeightMap::create (12, 9);
    // Read as left, top, right and bottom, the region covers columns 0 to 5 and rows 2 to 6: -3 is
    // clipped to 0, 5.9 drops to 5, and row 6 is included.
    const SxBounds region { -3.0f, 2.0f, 5.9f, 6.0f };
    // A radius of 0.4 rounds to 0, so the values inside the region must arrive unchanged while the
    // rest of dst stays 0.
    cosineBlurHeightMap (*src, *dst, 0.4f, &region);

    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
        {
            const bool inside = x <= 5 && y >= 2 && y <= 6;
            EXPECT_EQ (dst->data[y * 12 + x], inside ? src->data[y * 12 + x] : 0.0f) << x << "," << y;
        }

    auto separate = SxHeightMap::create (12, 9);
    // The separate result has to be made first, because the next call overwrites src.
    cosineBlurHeightMap (*src, *separate, 2.5f);
    cosineBlurHeightMap (*src, *src, 2.5f);
    EXPECT_TRUE (std::equal (src->data, src->data + 108, separate->data));

    // These two calls just have to return; their output is not compared.
    cosineBlurHeightMap (*src, *separate, std::numeric_limits<float>::quiet_NaN());
    cosineBlurHeightMap (*src, *separate, 1.0e30f);
}

//==============================================================================
TEST (MotionBlur, AveragesAlongTheLineWithAlphaWeights)
{
    // Angle 0, length 5: the pixel and the four to its right (fewer at the right edge).
    SxImageRgbaBytes src (8, 2);
    // Red rises by 20 a column and green falls by 10, so a walk in the wrong direction changes
    // both channels. The rows are identical, which lets the checks use either one.
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 2; ++y)
            src.setPixel (makePixel (255, (uint32_t) (x * 20), (uint32_t) (200 - x * 10), 7), x, y);

    SxImageRgbaBytes dst (8, 2);
    motionBlurRgba (src, dst, 5.0f, 0.0f, false);
    for (int x = 0; x < 8; ++x)
    {
        // Samples past the right edge are dropped and the mean is taken over those left. At x = 6
        // red is (120 + 140) / 2 = 130.
        const int last = std::min (x + 4, 7);
        int sumR = 0, sumG = 0;
        for (int i = x; i <= last; ++i)
        {
            sumR += i * 20;
            sumG += 200 - i * 10;
        }
        const int n = last - x + 1;
        EXPECT_EQ (dst.getPixel (x, 0), makePixel (255, (uint32_t) (sumR / n), (uint32_t) (sumG / n), 7)) << x;
    }

    // Both directions: ten samples at x = 4 (the pixel twice, four each side, clipped).
    motionBlurRgba (src, dst, 5.0f, 0.0f, true);
    // The forward half gives 80 + 100 + 120 + 140 = 440 from 4 samples and the backward half 200
    // from 5, so red is 640 / 9 = 71 after truncation.
    int sum = 0, n = 0;
    for (int i = 4; i <= 7; ++i, ++n)
        sum += i * 20;
    for (int i = 4; i >= 0; --i, ++n)
        sum += i * 20;
    EXPECT_EQ (pixelRed (dst.getPixel (4, 1)), (uint32_t) (sum / n));

    // Alpha weighting: a transparent neighbour does not pull the colour.
    SxImageRgbaBytes pair (2, 1);
    // Colour is divided by the summed alpha, 200 x 100 / 200 = 100, but alpha by the number of
    // samples, (200 + 0) / 2 = 100. The neighbour's green of 255 must not appear.
    pair.pixels[0] = makePixel (200, 100, 0, 0);
    pair.pixels[1] = makePixel (0, 0, 255, 0);
    SxImageRgbaBytes out (2, 1);
    motionBlurRgba (pair, out, 2.0f, 0.0f, false);
    EXPECT_EQ (out.pixels[0], makePixel (100, 100, 0, 0));
}

TEST (MotionBlur, TransparentLineKeepsColourAndHostileArgumentsFinish)
{
    SxImageRgbaBytes src (6, 3);
    src.fill (makePixel (0, 90, 80, 70));
    SxImageRgbaBytes dst (6, 3);
    // With no alpha along the line there is no colour to compute. The different starting colour
    // shows that dst keeps its own 1, 2, 3 and just its alpha becomes 0.
    dst.fill (makePixel (255, 1, 2, 3));
    motionBlurRgba (src, dst, 4.0f, 0.3f, true);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ (dst.pixels[i], makePixel (0, 1, 2, 3));

    auto noise = makeNoiseRgba (40, 30, 2);
    SxImageRgbaBytes target (40, 30);
    const ProcessCpuTimer cpu;
    for (float length : { 0.5f, 1.0e9f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
        for (float angle : { 0.0f, 1.0f, std::numeric_limits<float>::quiet_NaN(), 1.0e30f })
            for (bool both : { false, true })
                motionBlurRgba (*noise, target, length, angle, both);
    EXPECT_LT (cpu.seconds(), 5);

    // n < 1 leaves the destination alone.
    SxImageRgbaBytes untouched (40, 30);
    // A non-zero pattern makes a destination that was cleared fail the check too.
    untouched.fill (0x12345678u);
    motionBlurRgba (*noise, untouched, 0.9f, 0.0f, false);
    EXPECT_TRUE (std::all_of (untouched.pixels, untouched.pixels + 1200, [] (uint32_t p)
                              { return p == 0x12345678u; }));

    // In place equals separate.
    SxImageRgbaBytes separate (40, 30);
    motionBlurRgba (*noise, separate, 7.0f, 0.7f, true);
    motionBlurRgba (*noise, *noise, 7.0f, 0.7f, true);
    EXPECT_TRUE (noise->isEqualTo (separate));
}

/*
 * Checks box blurs over 8-bit alpha, packed colour, 16-bit grey and float height-map planes,
 * together with the fractional and blended blurs built from them. Seeded noise goes through a
 * blur, and the result is compared exactly with a summed-area table or with a combination of
 * simpler passes. The fractional tests use plain box passes as their reference, so a fault in the
 * plain blur can show up there too; read the first failing plain test before those. Tests share no
 * images, and the same seed gives the same alpha noise on each run.
 */
#include "filters/SxBoxBlur.h"
#include "tests/core/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
// Linear congruential step modulo 2^32 that advances the caller's state in place. Dropping the low
// 8 bits removes the ones with the shortest periods, which leaves a 24-bit result.
uint32_t nextValue (uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// The seed is taken by value, so the caller's copy does not advance and two calls with equal
// arguments build equal images.
std::unique_ptr<SxImageAlphaByte> makeNoiseAlpha (int w, int h, uint32_t seed)
{
    auto image = std::make_unique<SxImageAlphaByte> (w, h);
    for (int i = 0; i < w * h; ++i)
        image->pixels[i] = (uint8_t) nextValue (seed);
    return image;
}

std::unique_ptr<SxImageRgbaBytes> makeNoiseRgba (int w, int h, uint32_t seed)
{
    auto image = std::make_unique<SxImageRgbaBytes> (w, h);
    // One draw has only 24 bits and would leave the top byte at zero. The second draw, shifted by
    // 16, fills bits 16 to 31, so all four channels carry noise.
    for (int i = 0; i < w * h; ++i)
        image->pixels[i] = nextValue (seed) ^ (nextValue (seed) << 16);
    return image;
}

/** Exact reference: floor of the clipped window mean, through a summed-area table. */
struct Integral
{
    int w, h;
    // Entry (x, y) is the sum of the pixels left of x and above y. The additional row and column
    // stay zero, so windows touching the left or top edge need no special case.
    std::vector<uint64_t> s;

    template <typename Get>
    Integral (int width, int height, Get get)
        : w (width), h (height), s ((size_t) (w + 1) * (size_t) (h + 1), 0)
    {
        // Row order matters: each entry needs its left, upper and diagonal neighbours finished.
        // The diagonal sum is subtracted because the other two both contain it.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                at (x + 1, y + 1) = get (x, y) + at (x, y + 1) + at (x + 1, y) - at (x, y);
    }

    uint64_t& at (int x, int y) { return s[(size_t) y * (size_t) (w + 1) + (size_t) x]; }

    // Clips the window to the image and divides by the pixels that remain, not by the full (2r +
    // 1) squared. At (0, 0) with r = 1 the window is columns 0..1 and rows 0..1, so the divisor is
    // 4. (x, y) must lie inside the image.
    uint64_t mean (int x, int y, int r)
    {
        const int xa = std::max (x - r, 0), xb = std::min (x + r, w - 1);
        const int ya = std::max (y - r, 0), yb = std::min (y + r, h - 1);
        const uint64_t sum = at (xb + 1, yb + 1) - at (xa, yb + 1) - at (xb + 1, ya) + at (xa, ya);
        return sum / (uint64_t) ((xb - xa + 1) * (yb - ya + 1));
    }
};

// The table is built from src after the blur has run, so src must not have been the destination. A
// failing ASSERT leaves only this helper; the caller goes on to its next case.
void expectAlphaMatchesReference (const SxImageAlphaByte& src, const SxImageAlphaByte& out, int r)
{
    Integral ref (src.width, src.height, [&] (int x, int y)
                  { return (uint64_t) src.getPixel (x, y); });
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            ASSERT_EQ (out.getPixel (x, y), ref.mean (x, y, r)) << x << "," << y << " r " << r;
}
} // namespace

TEST (BoxBlurAlpha, MatchesExactWindowMeanForSizesAndRadii)
{
    struct Case
    {
        // radius is what the blur receives, r the whole window reach expected from it: 1.49 gives
        // 1 and 1.5 gives 2, so radii round to the nearest integer.
        int w, h;
        float radius;
        int r;
    };
    const Case cases[] = {
        { 17, 11, 1.0f, 1 }, { 17, 11, 1.49f, 1 }, { 17, 11, 1.5f, 2 }, { 23, 9, 4.0f, 4 }, { 1, 30, 3.0f, 3 }, { 30, 1, 3.0f, 3 }, { 1, 1, 9.0f, 9 }, { 12, 7, 50.0f, 50 }, { 300, 260, 140.0f, 140 }, // sums above 2^24: float running sums would drift here
        // Interiors wide enough for the four-lane division, up to the largest window it
        // takes (255 x 255), and the first one past it (257 x 257).
        { 200, 60, 2.0f, 2 }, { 157, 90, 7.0f, 7 }, { 400, 300, 127.0f, 127 }, { 400, 300, 128.0f, 128 },
    };

    for (const auto& c : cases)
    {
        // The seed depends on the size alone: the three 17 x 11 cases share seed 2238, and
        // differences between their results come from the radius.
        auto src = makeNoiseAlpha (c.w, c.h, (uint32_t) (c.w * 131 + c.h));
        SxImageAlphaByte out (c.w, c.h);
        boxBlurAlpha (*src, out, c.radius);
        expectAlphaMatchesReference (*src, out, c.r);
    }
}

TEST (BoxBlurAlpha, BandsOnEveryThreadCountGiveTheExactMean)
{
    // Rows split into bands over the threads: each band's first rows must see the whole
    // window above them, for radii smaller and larger than a band.
    auto src = makeNoiseAlpha (300, 1500, 11);
    auto rgba = makeNoiseRgba (120, 900, 12);
    // One table serves every combination below, since the radius enters only in mean().
    Integral reference (300, 1500, [&] (int x, int y)
                        { return (uint64_t) src->getPixel (x, y); });

    for (const int threads : { 1, 3, 8 })
        for (const int r : { 3, 150 })
        {
            const ScopedCpuCount count (threads);
            SxImageAlphaByte out (300, 1500);
            boxBlurAlpha (*src, out, (float) r);

            // Steps of 7 and 3 still check 215 rows by 100 columns per combination, close enough
            // together to land in every band.
            for (int y = 0; y < 1500; y += 7)
                for (int x = 0; x < 300; x += 3)
                    ASSERT_EQ (out.getPixel (x, y), reference.mean (x, y, r)) << threads << " threads, r " << r << " at " << x << "," << y;

            SxImageRgbaBytes colourOut (120, 900), colourOnOneThread (120, 900);
            boxBlurRgba (*rgba, colourOut, (float) r);
            // From here to the end of the iteration one thread is in force, so colourOut has to be
            // computed before this line. The two counts are undone in reverse order.
            const ScopedCpuCount one (1);
            boxBlurRgba (*rgba, colourOnOneThread, (float) r);
            EXPECT_TRUE (colourOut.isEqualTo (colourOnOneThread)) << threads << " threads, r " << r;
        }
}

TEST (BoxBlurAlpha, SmallRadiusCopiesAndRadiusOneAveragesNeighbours)
{
    auto src = makeNoiseAlpha (6, 5, 7);
    SxImageAlphaByte out (6, 5);
    // 0.99 would round to 1, so the test for a radius below 1 has to come before the rounding.
    boxBlurAlpha (*src, out, 0.99f);
    EXPECT_EQ (std::vector<uint8_t> (out.pixels, out.pixels + 30), std::vector<uint8_t> (src->pixels, src->pixels + 30));

    boxBlurAlpha (*src, out, 1.0f);
    // The window sums are added by hand here, independently of the table: nine samples around (2,
    // 2), four in the corner.
    int sum = 0;
    for (int y = 1; y <= 3; ++y)
        for (int x = 1; x <= 3; ++x)
            sum += src->getPixel (x, y);
    EXPECT_EQ (out.getPixel (2, 2), sum / 9);
    EXPECT_EQ (out.getPixel (0, 0), (src->getPixel (0, 0) + src->getPixel (1, 0) + src->getPixel (0, 1) + src->getPixel (1, 1)) / 4);

    // A 1 x 1 image is unchanged for any radius; a radius beyond the image gives the mean.
    SxImageAlphaByte single (1, 1);
    single.pixels[0] = 77;
    boxBlurAlpha (single, single, 1000.0f);
    EXPECT_EQ (single.pixels[0], 77);

    // Infinity has no integer value, so the radius must be limited before it is converted. The
    // window then covers all 30 pixels, even from the corner (5, 4).
    boxBlurAlpha (*src, out, std::numeric_limits<float>::infinity());
    int all = 0;
    for (int i = 0; i < 30; ++i)
        all += src->pixels[i];
    EXPECT_EQ (out.getPixel (5, 4), all / 30);
}

TEST (BoxBlurAlpha, InPlaceRegionAndLargerDestination)
{
    auto src = makeNoiseAlpha (20, 15, 3);
    SxImageAlphaByte expected (20, 15);
    boxBlurAlpha (*src, expected, 3.0f);

    auto inPlace = src->clone();
    boxBlurAlpha (*inPlace, *inPlace, 3.0f);
    EXPECT_EQ (std::vector<uint8_t> (inPlace->pixels, inPlace->pixels + 300), std::vector<uint8_t> (expected.pixels, expected.pixels + 300));

    // Region with a negative left edge: clipped to column 0; outside untouched.
    SxImageAlphaByte regionOut (20, 15);
    std::fill (regionOut.pixels, regionOut.pixels + 300, (uint8_t) 9);
    // The edges are left, top, right, bottom, and both ends are included: 5.7 reaches column 5, so
    // columns 0..5 and rows 2..6 are written.
    const SxBounds region { -4.0f, 2.0f, 5.7f, 6.0f };
    boxBlurAlpha (*src, regionOut, 3.0f, &region);
    // Inside the region the values equal those of the full blur, so windows at its border still
    // read source pixels beyond it.
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ (regionOut.getPixel (x, y), (x <= 5 && y >= 2 && y <= 6) ? expected.getPixel (x, y) : 9) << x << "," << y;

    // A larger destination keeps its pixels outside the source's area.
    SxImageAlphaByte larger (25, 18);
    std::fill (larger.pixels, larger.pixels + 25 * 18, (uint8_t) 200);
    boxBlurAlpha (*src, larger, 3.0f);
    EXPECT_EQ (larger.getPixel (10, 10), expected.getPixel (10, 10));
    EXPECT_EQ (larger.getPixel (22, 5), 200);
    EXPECT_EQ (larger.getPixel (5, 16), 200);

    // A hostile region (NaN, huge) is clipped, never read outside.
    const SxBounds hostile { std::numeric_limits<float>::quiet_NaN(), -1.0e30f, 1.0e30f, 1.0e30f };
    boxBlurAlpha (*src, regionOut, 3.0f, &hostile);
    // The last pixel was outside the earlier region and still held 9, so a match shows that this
    // call reached the far corner despite the NaN left edge.
    EXPECT_EQ (regionOut.getPixel (19, 14), expected.getPixel (19, 14));
}

TEST (BoxBlurRgba, EachChannelMatchesTheExactMean)
{
    auto src = makeNoiseRgba (31, 19, 11);
    SxImageRgbaBytes out (31, 19);
    boxBlurRgba (*src, out, 5.0f);

    // The plain colour blur averages the four bytes separately; alpha is just another channel and
    // does not weight the others.
    for (int shift = 0; shift < 32; shift += 8)
    {
        Integral ref (31, 19, [&] (int x, int y)
                      { return (uint64_t) ((src->getPixel (x, y) >> shift) & 0xff); });
        for (int y = 0; y < 19; ++y)
            for (int x = 0; x < 31; ++x)
                ASSERT_EQ ((out.getPixel (x, y) >> shift) & 0xff, ref.mean (x, y, 5)) << x << "," << y;
    }

    auto inPlace = src->clone();
    boxBlurRgba (*inPlace, *inPlace, 5.0f);
    EXPECT_TRUE (inPlace->isEqualTo (out));
}

TEST (BoxBlurRgba, AlphaWeightedKeepsColourOfVisiblePixels)
{
    SxImageRgbaBytes image (5, 5);
    for (int i = 0; i < 25; ++i)
        image.pixels[i] = makePixel (0, 0, 255, 0); // transparent green
    image.setPixel (makePixel (255, 255, 0, 0), 2, 2); // one opaque red

    SxImageRgbaBytes out (5, 5);
    // Each sample counts by its alpha, so the red pixel alone sets the colour wherever the window
    // holds it. Alpha itself is a plain mean: 255 / 9 gives 28. At (1, 1) the red pixel is in the
    // window's corner and red is still 255.
    alphaWeightedBoxBlurRgba (image, out, 1.0f);
    const uint32_t centre = out.getPixel (2, 2);
    EXPECT_EQ (pixelRed (centre), 255u);
    EXPECT_EQ (pixelGreen (centre), 0u);
    EXPECT_EQ (pixelAlpha (centre), 255u / 9u);
    EXPECT_EQ (out.getPixel (0, 0), 0u); // no visible sample: transparent black
    EXPECT_EQ (pixelRed (out.getPixel (1, 1)), 255u);
}

TEST (BoxBlurOtherPlanes, Gray16AndHeightMap)
{
    SxGray16Buffer g;
    g.width = 13;
    g.height = 8;
    uint32_t seed = 5;
    for (int i = 0; i < 13 * 8; ++i)
        g.pixels.push_back ((uint16_t) nextValue (seed));
    SxGray16Buffer out = g;
    boxBlurGray16 (g, out, 2.0f);
    Integral ref (13, 8, [&] (int x, int y)
                  { return (uint64_t) g.pixels[(size_t) (y * 13 + x)]; });
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 13; ++x)
            ASSERT_EQ (out.pixels[(size_t) (y * 13 + x)], ref.mean (x, y, 2));

    // A record claiming more rows than it holds is not read past its data.
    SxGray16Buffer shortBuffer = g;
    shortBuffer.height = 1000;
    SxGray16Buffer shortOut = g;
    // No output is compared here; the check is that the call completes with 104 values behind a
    // claimed 1000 rows.
    boxBlurGray16 (shortBuffer, shortOut, 2.0f);

    // The height map always blurs, with r at least 1 (radius 0.3 too).
    auto map = SxHeightMap::create (4, 3);
    // Index 5 is column 1, row 1 of the 4-wide map. The window of index 3, the top right corner,
    // covers columns 2..3 and misses it, hence the 0 below.
    map->data[5] = 9.0f;
    auto blurred = SxHeightMap::create (4, 3);
    boxBlurHeightMap (*map, *blurred, 0.3f);
    EXPECT_FLOAT_EQ (blurred->data[5], 1.0f); // 9 over the 3 x 3 window
    EXPECT_FLOAT_EQ (blurred->data[0], 9.0f / 4.0f); // corner: 2 x 2 window
    EXPECT_FLOAT_EQ (blurred->data[3], 0.0f);

    boxBlurHeightMap (*map, *map, 0.3f);
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ (map->data[i], blurred->data[i]);
}

TEST (FractionalBoxBlur, BlendsFloorAndCeilingPasses)
{
    auto src = makeNoiseAlpha (40, 30, 21);
    SxImageAlphaByte b2 (40, 30), b3 (40, 30), b1 (40, 30), out (40, 30);
    boxBlurAlpha (*src, b2, 2.0f);
    boxBlurAlpha (*src, b3, 3.0f);
    boxBlurAlpha (*src, b1, 1.0f);

    // The fraction 0.25 becomes 64 of 256 and goes to the wider pass. Bytes 100 and 140 give
    // (19200 + 8960 + 127) >> 8 = 110. Adding 127 rather than 128 makes an exact half round down.
    fractionalBoxBlurAlpha (*src, out, 2.25f);
    for (int i = 0; i < 1200; ++i)
        ASSERT_EQ (out.pixels[i], (b2.pixels[i] * 192 + b3.pixels[i] * 64 + 127) >> 8) << i;

    // Below 1 the floor pass has radius 0, so the untouched source takes its place in the blend.
    fractionalBoxBlurAlpha (*src, out, 0.5f);
    for (int i = 0; i < 1200; ++i)
        ASSERT_EQ (out.pixels[i], (src->pixels[i] * 128 + b1.pixels[i] * 128 + 127) >> 8) << i;

    fractionalBoxBlurAlpha (*src, out, 2.0f); // whole radius: one pass
    EXPECT_EQ (std::vector<uint8_t> (out.pixels, out.pixels + 1200), std::vector<uint8_t> (b2.pixels, b2.pixels + 1200));

    // From 3 on: two passes of radius / 2 (3 and 4 both give r = 2, the second reading the first's result).
    SxImageAlphaByte twice (40, 30);
    // The second pass reads bytes already rounded down by the first, so the reference must also
    // run twice instead of using one wider kernel.
    boxBlurAlpha (b2, twice, 2.0f);
    for (const float radius : { 3.0f, 4.0f })
    {
        fractionalBoxBlurAlpha (*src, out, radius);
        EXPECT_EQ (std::vector<uint8_t> (out.pixels, out.pixels + 1200), std::vector<uint8_t> (twice.pixels, twice.pixels + 1200)) << radius;
    }

    // In place gives the same as out of place; x <= 0 and NaN copy.
    auto inPlace = src->clone();
    // Both passes of the blend need the original bytes, so the first must not overwrite them
    // before the second has read them.
    fractionalBoxBlurAlpha (*inPlace, *inPlace, 2.25f);
    fractionalBoxBlurAlpha (*src, out, 2.25f);
    EXPECT_EQ (std::vector<uint8_t> (inPlace->pixels, inPlace->pixels + 1200), std::vector<uint8_t> (out.pixels, out.pixels + 1200));

    for (const float radius : { 0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        fractionalBoxBlurAlpha (*src, out, radius);
        EXPECT_EQ (std::vector<uint8_t> (out.pixels, out.pixels + 1200), std::vector<uint8_t> (src->pixels, src->pixels + 1200));
    }
}

TEST (FractionalBoxBlur, ConsumingFormGivesTheSameBytesWithoutAThirdPlane)
{
    auto src = makeNoiseAlpha (40, 30, 33);
    const std::vector<uint8_t> original (src->pixels, src->pixels + 1200);

    // The reference: below 3 the plain form's floor/ceiling blend (0 copies), from 3 on
    // two box passes of radius / 2.
    for (const float radius : { 0.0f, 2.25f, 3.0f, 6.5f, 9.0f })
    {
        SxImageAlphaByte expected (40, 30);
        if (radius >= 3.0f)
        {
            SxImageAlphaByte first (40, 30);
            boxBlurAlpha (*src, first, radius * 0.5f);
            boxBlurAlpha (first, expected, radius * 0.5f);
        }
        else
        {
            fractionalBoxBlurAlpha (*src, expected, radius);
        }

        // A fresh clone for each radius, because the call may overwrite its source or give its
        // buffer away.
        auto consumed = src->clone();
        SxImageAlphaByte out (40, 30);
        // Taken before the call, as consumed->pixels may differ afterwards. Only the address is
        // compared.
        const uint8_t* const consumedBuffer = consumed->pixels;
        fractionalBoxBlurAlphaConsuming (*consumed, out, radius);
        EXPECT_EQ (std::vector<uint8_t> (out.pixels, out.pixels + 1200), std::vector<uint8_t> (expected.pixels, expected.pixels + 1200)) << radius;

        // From 3 on the result lies in the source's buffer: the second pass needed no copy.
        if (radius >= 3.0f)
            EXPECT_EQ (out.pixels, consumedBuffer) << radius;
    }

    EXPECT_EQ (std::vector<uint8_t> (src->pixels, src->pixels + 1200), original);
}

TEST (FractionalBoxBlur, RgbaAndBlendedForms)
{
    auto src = makeNoiseRgba (25, 20, 8);
    SxImageRgbaBytes b2 (25, 20), twice (25, 20), out (25, 20);
    boxBlurRgba (*src, b2, 2.0f);
    boxBlurRgba (b2, twice, 2.0f);
    fractionalBoxBlurRgba (*src, out, 3.0f);
    EXPECT_TRUE (out.isEqualTo (twice));

    // Whole radius: the blended blur is the fractional blur.
    SxImageRgbaBytes blended (25, 20);
    blendedBoxBlurRgba (*src, blended, 3.0f);
    EXPECT_TRUE (blended.isEqualTo (twice));

    // Fraction: fractional blurs at 1 and 2 blended by a quarter.
    auto asrc = makeNoiseAlpha (25, 20, 4);
    SxImageAlphaByte f1 (25, 20), f2 (25, 20), alphaBlended (25, 20);
    fractionalBoxBlurAlpha (*asrc, f1, 1.0f);
    fractionalBoxBlurAlpha (*asrc, f2, 2.0f);
    // The fraction 0.25 again gives the weights 192 and 64, with the larger share for the nearer
    // radius 1.
    blendedBoxBlurAlpha (*asrc, alphaBlended, 1.25f);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ (alphaBlended.pixels[i], (f1.pixels[i] * 192 + f2.pixels[i] * 64 + 127) >> 8);
}

TEST (AlphaBlendWith, FixedPointRule)
{
    SxImageAlphaByte a (2, 1), b (2, 1);
    a.pixels[0] = 0;
    b.pixels[0] = 255;
    a.pixels[1] = 100;
    b.pixels[1] = 50;
    auto copy = a.clone();
    // blendWith writes into the image it is called on, hence the clones. At 0.5 both weights are
    // 128: 0 and 255 give (32640 + 127) >> 8 = 127.
    copy->blendWith (b, 0.5f);
    EXPECT_EQ (copy->pixels[0], 127);
    EXPECT_EQ (copy->pixels[1], 75);

    copy = a.clone();
    copy->blendWith (b, 1.0f);
    EXPECT_EQ (copy->pixels[0], 255);
    EXPECT_EQ (copy->pixels[1], 50);

    copy = a.clone();
    copy->blendWith (b, 0.0f);
    EXPECT_EQ (copy->pixels[1], 100);

    // A smaller other image is not read past its edge; t outside 0..1 is limited.
    SxImageAlphaByte small (1, 1);
    small.pixels[0] = 255;
    copy = a.clone();
    // 7.0 acts as 1.0, so the first pixel becomes 255; the second has no counterpart in the 1 x 1
    // image and stays 100.
    copy->blendWith (small, 7.0f);
    EXPECT_EQ (copy->pixels[0], 255);
    EXPECT_EQ (copy->pixels[1], 100);
}

/*
 * Checks grey-plane filters (edge magnitude, thresholds, blurs, edge masks, mix tables) against
 * plain per-pixel references or against results that follow by hand from flat planes. The
 * references clip or skip at the border and use integer arithmetic, so most comparisons are exact
 * to the byte. Several tests repeat the same input with vector code on and off or with different
 * thread limits, where the result must not change. Output planes are often filled with an odd
 * value first, so that a pixel that was not written shows up.
 */
#include "filters/colour/SxGreyPlane.h"
#include "core/image/SxImageRgbaFloat.h"
#include "filters/SxBoxBlur.h"

#include "SxFilterTestUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <thread>
#include <vector>

using namespace filtertest;

namespace
{
/** |gx| + |gy| capped at 255 inside, 0 on the border, from the masks. */
int sobelAt (const std::function<int (int, int)>& at, int x, int y, int w, int h)
{
    // The masks read one pixel in each direction, so the border must be handled before any read.
    // In planes one or two pixels wide or high every pixel is border.
    if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
        return 0;
    // With 0 on the left and 255 from the right-hand column on, gy cancels to 0 and gx is -(1 + 2
    // + 1) * 255 = -1020, which the cap turns into 255.
    const int gy = at (x - 1, y + 1) + 2 * at (x, y + 1) + at (x + 1, y + 1) - at (x - 1, y - 1) - 2 * at (x, y - 1) - at (x + 1, y - 1);
    const int gx = at (x - 1, y - 1) + 2 * at (x - 1, y) + at (x - 1, y + 1) - at (x + 1, y - 1) - 2 * at (x + 1, y) - at (x + 1, y + 1);
    return std::min (255, std::abs (gx) + std::abs (gy));
}

/** floor (mean) of the window of radius r around every pixel, clipped to the plane. */
std::vector<uint8_t> boxMeans (const std::vector<uint8_t>& in, int w, int h, int r)
{
    std::vector<uint8_t> out (in.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // The sum is divided by the pixels really inside the plane, not by the full window. In
            // a corner with r = 2 that is 9 pixels instead of 25, so a flat plane stays flat up to
            // its border.
            int sum = 0, count = 0;
            for (int j = std::max (y - r, 0); j <= std::min (y + r, h - 1); ++j)
                for (int i = std::max (x - r, 0); i <= std::min (x + r, w - 1); ++i, ++count)
                    sum += in[(size_t) (j * w + i)];
            out[(size_t) (y * w + x)] = (uint8_t) (sum / count);
        }
    return out;
}

/** The fractional box blur from radius 3 on: two boxes of radius trunc (x / 2 + 0.5). */
std::vector<uint8_t> twoBoxMeans (const SxImageAlphaByte& image, float radius)
{
    // A radius of 7 gives 3.5 + 0.5 = 4, and 14.9 gives 7.95, cut to 7. The window is 2 * r + 1
    // wide, here 9 and 15.
    const int r = (int) (radius * 0.5f + 0.5f);
    const std::vector<uint8_t> in (image.pixels, image.pixels + image.width * image.height);
    // The second pass works on the bytes of the first, already rounded down. Rounding once at the
    // end would give slightly different values.
    return boxMeans (boxMeans (in, image.width, image.height, r), image.width, image.height, r);
}

/** Noise with runs of 0 and 255 mixed in, so that sums reach their extremes. */
std::unique_ptr<SxImageAlphaByte> makeHarshNoise (int w, int h, uint32_t seed)
{
    auto image = makeNoiseAlpha (w, h, seed);
    // About one pixel in three is replaced. The second draw happens only for those, so the
    // sequence depends on the earlier values but is fixed for a given seed.
    for (int i = 0; i < w * h; ++i)
        if (nextValue (seed) % 3 == 0)
            image->pixels[i] = (uint8_t) (nextValue (seed) % 2 == 0 ? 0 : 255);
    return image;
}
} // namespace

TEST (SxGreyPlane, SobelOfTinyImagesIsZero)
{
    for (int size : { 1, 2 })
    {
        auto p = makeNoiseAlpha (size, size, 3);
        SxImageAlphaByte out (size, size);
        // The 7 makes sure that the zeros are written by the filter and were not there before.
        std::memset (out.pixels, 7, (size_t) (size * size));
        p->sobelEdgeMagnitude (out);
        for (int i = 0; i < size * size; ++i)
            EXPECT_EQ (out.pixels[i], 0);
    }
}

// The grey form is compared with the reference first; its output then serves as the expected
// result for the in-place call.
TEST (SxGreyPlane, SobelMatchesTheMasksGreyAndPerChannel)
{
    auto grey = makeNoiseAlpha (23, 17, 9);
    SxImageAlphaByte out (23, 17);
    grey->sobelEdgeMagnitude (out);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x)
            ASSERT_EQ (out.getPixel (x, y), sobelAt ([&] (int i, int j)
                                                     { return (int) grey->getPixel (i, j); },
                                                     x,
                                                     y,
                                                     23,
                                                     17));

    grey->sobelEdgeMagnitude (*grey); // in place reads a copy
    EXPECT_EQ (0, std::memcmp (grey->pixels, out.pixels, 23 * 17));

    SxImageRgbaBytes colour (19, 13), colourOut (19, 13);
    uint32_t seed = 4;
    for (int i = 0; i < 19 * 13; ++i)
        colour.pixels[i] = nextValue (seed) ^ (nextValue (seed) << 12);
    // The fill value marks the alpha bytes, so the check below can tell that they were left alone
    // rather than copied from the source.
    colourOut.fill (0x5A5A5A5Au);
    sobelEdgeMagnitudeRgba (colour, colourOut);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 19; ++x)
        {
            uint8_t got[4];
            colourOut.getPixelBytes (got, x, y);
            EXPECT_EQ (got[0], 0x5A); // alpha not written
            for (int c = 1; c <= 3; ++c)
            {
                // Looks at one colour byte only, so each channel is expected to have its own edge
                // magnitude, independent of the other two.
                auto at = [&] (int i, int j)
                { uint8_t b[4]; colour.getPixelBytes (b, i, j); return (int) b[c]; };
                ASSERT_EQ (got[c], sobelAt (at, x, y, 19, 13)) << x << "," << y << " c " << c;
            }
        }
}

// Both code paths must agree with the same reference, not just with each other. A row has w - 2
// inner pixels, so width 18 has exactly sixteen and width 17 only fifteen.
TEST (SxGreyPlane, SobelVectorAndScalarFollowTheMasksAtEveryWidth)
{
    // A vector step takes sixteen pixels and needs the column right of them: widths
    // around 16 and 32 leave tails of every length.
    for (const bool simd : { false, true })
    {
        const ScopedSimd mode (simd);
        for (const int w : { 1, 2, 3, 16, 17, 18, 19, 33, 34, 35, 50 })
            for (const int h : { 1, 3, 4 })
            {
                // The extreme values drive the sums past the cap of 255 in both directions, which
                // mild noise would seldom do.
                auto p = makeHarshNoise (w, h, (uint32_t) (100 + w * 7 + h));
                SxImageAlphaByte out (w, h);
                std::memset (out.pixels, 7, (size_t) (w * h));
                p->sobelEdgeMagnitude (out);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        ASSERT_EQ (out.getPixel (x, y), sobelAt ([&] (int i, int j)
                                                                 { return (int) p->getPixel (i, j); },
                                                                 x, y, w, h))
                            << simd << " " << w << "x" << h << " at " << x << "," << y;
            }
    }
}

// Dark pixels become 255 and bright ones 0. The expected results fit the rule "255 where the value
// is at or below the threshold", with a threshold of 0 for a constant plane: a plane of zeros
// turns white, any other constant turns black.
TEST (SxGreyPlane, OtsuThresholds)
{
    auto zeros = filledAlpha (10, 10, 0);
    otsuBinarizeAlpha (*zeros);
    EXPECT_TRUE (std::all_of (zeros->pixels, zeros->pixels + 100, [] (uint8_t v)
                              { return v == 255; }));

    for (uint8_t v : { 1, 77, 255 })
    {
        auto constant = filledAlpha (10, 10, v);
        otsuBinarizeAlpha (*constant);
        EXPECT_TRUE (std::all_of (constant->pixels, constant->pixels + 100, [] (uint8_t b)
                                  { return b == 0; }))
            << (int) v;
    }

    // The first 50 bytes, five rows, are 50 and the rest 200. The threshold is the top value of
    // the dark group and belongs to it, so 50 itself becomes 255.
    auto halves = filledAlpha (10, 10, 50);
    std::memset (halves->pixels + 50, 200, 50);
    EXPECT_EQ (otsuThreshold (*halves), 50);
    otsuBinarizeAlpha (*halves);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (halves->pixels[i], i < 50 ? 255 : 0);
}

TEST (SxGreyPlane, AdaptiveThresholdSensitivity)
{
    auto src = makeNoiseAlpha (31, 23, 12);
    SxImageAlphaByte mean (31, 23);
    // The local mean is taken with the same blur and radius as the threshold, so this test looks
    // at the offset and the comparison, not at the blur.
    fractionalBoxBlurAlpha (*src, mean, 3.0f);

    struct Case
    {
        float sensitivity;
        double offset;
    };
    // The offset is (1 - sensitivity) * 12.75 with the sensitivity held to 0 to 1: 2 acts like 1
    // and gives 0, -1 acts like 0 and gives 12.75, and 0.6 gives 5.1.
    for (const Case c : { Case { 1.0f, 0.0 }, Case { 2.0f, 0.0 }, Case { 0.0f, 12.75 }, Case { -1.0f, 12.75 }, Case { 0.6f, 0.4 * 12.75 } })
    {
        SxImageAlphaByte out (31, 23);
        adaptiveThresholdAlpha (*src, out, 3.0f, c.sensitivity);
        // A pixel turns 0 when it is darker than the mean by more than the offset. With a mean of
        // 120 and an offset of 12.75 the limit is 107.25, so 107 gives 0 and 108 gives 255.
        for (int i = 0; i < 31 * 23; ++i)
            ASSERT_EQ (out.pixels[i], mean.pixels[i] - (double) (float) c.offset > src->pixels[i] ? 0 : 255) << c.sensitivity;
    }

    // Colour: the luminance of the pixel against that of the blurred pixel; alpha from the source.
    SxImageRgbaBytes colour (17, 11), blurred (17, 11), out (17, 11);
    uint32_t seed = 8;
    for (int i = 0; i < 17 * 11; ++i)
        colour.pixels[i] = nextValue (seed) ^ (nextValue (seed) << 10);
    fractionalBoxBlurRgba (colour, blurred, 2.0f);
    adaptiveThresholdRgba (colour, out, 2.0f, 1.0f);
    // The three weights add up to 1, so the luminance stays in the byte range. Byte 0 is alpha and
    // takes no part.
    auto luminance = [] (const uint8_t* p)
    { return 0.718f * p[2] + 0.218f * p[1] + 0.064f * p[3]; };
    for (int i = 0; i < 17 * 11; ++i)
    {
        const auto* s = reinterpret_cast<const uint8_t*> (colour.pixels + i);
        const auto* b = reinterpret_cast<const uint8_t*> (blurred.pixels + i);
        const auto* o = reinterpret_cast<const uint8_t*> (out.pixels + i);
        // Sensitivity 1 means no offset, so the two luminances are compared directly. Equal ones
        // give 255.
        const uint8_t expected = luminance (b) > luminance (s) ? 0 : 255;
        ASSERT_EQ (o[0], s[0]);
        ASSERT_EQ (o[1], expected);
        ASSERT_EQ (o[2], expected);
        ASSERT_EQ (o[3], expected);
    }
}

TEST (SxGreyPlane, AdaptiveThresholdVectorAndScalarFollowTheRule)
{
    // Rows of 70 take four 16-byte steps and a tail; the rule is D = 0 where B - o > S.
    auto src = makeNoiseAlpha (70, 9, 21);
    // Every third pixel becomes 0 at even and 255 at odd positions, so the comparison meets both
    // ends of the byte range.
    for (int i = 0; i < 70 * 9; i += 3)
        src->pixels[i] = (uint8_t) (i % 2 == 0 ? 0 : 255);
    SxImageAlphaByte mean (70, 9);
    fractionalBoxBlurAlpha (*src, mean, 5.0f);

    for (const bool simd : { false, true })
    {
        const ScopedSimd mode (simd);
        for (const float sensitivity : { 1.0f, 0.9f, 0.5f, 0.0f })
        {
            SxImageAlphaByte out (70, 9);
            adaptiveThresholdAlpha (*src, out, 5.0f, sensitivity);
            // Mean and source are whole numbers, so a fractional offset acts like the next whole
            // step: at 0.9 the offset is about 1.275, and a pixel turns 0 once it is at least 2
            // below the mean.
            const double offset = (1.0 - (double) sensitivity) * 12.75;
            for (int i = 0; i < 70 * 9; ++i)
                ASSERT_EQ (out.pixels[i], mean.pixels[i] - offset > src->pixels[i] ? 0 : 255) << simd << " " << sensitivity << " " << i;
        }
    }
}
// The mean comes from twoBoxMeans and not from the library's blur, so an error in the blur cannot
// cancel out between the expected and the actual result.
TEST (SxGreyPlane, LocalMeanThresholdFollowsTwoBoxPassesOnEveryPath)
{
    // Radius 3 to 14.9 gives boxes of 2 to 7 (the row-streamed blur), 15 one of 8 (the
    // whole-plane blur). Widths below the window, around a sixteen-pixel step plus the
    // window, and a plane of 255 (the largest window sums).
    struct Case
    {
        int w, h;
        float radius;
        int kind; // 0 harsh noise, 1 blobs of 0 and 255, 2 all 255
    };
    // Radius 7 has a window of 9, so widths 24 and 25 lie on either side of 16 + 9. The 9 x 9
    // plane at 14.9 is smaller than its window of 15, which is then clipped on both sides.
    for (const Case c : { Case { 1, 20, 7.0f, 0 }, Case { 4, 3, 7.0f, 0 }, Case { 9, 9, 14.9f, 1 }, Case { 24, 11, 7.0f, 0 },
                          Case { 25, 13, 7.0f, 0 }, Case { 40, 33, 3.0f, 0 }, Case { 41, 30, 14.9f, 0 }, Case { 47, 31, 14.9f, 2 },
                          Case { 60, 17, 9.9f, 1 }, Case { 37, 29, 15.0f, 0 }, Case { 70, 40, 5.5f, 0 } })
    {
        auto src = c.kind == 0 ? makeHarshNoise (c.w, c.h, (uint32_t) (c.w * 31 + c.h))
                 : c.kind == 1 ? makeMaskAlpha (c.w, c.h, (uint32_t) c.w)
                               : filledAlpha (c.w, c.h, 255);
        const auto mean = twoBoxMeans (*src, c.radius);

        for (const bool simd : { false, true })
        {
            const ScopedSimd mode (simd);
            for (const float sensitivity : { 1.0f, 0.5f })
            {
                SxImageAlphaByte out (c.w, c.h);
                adaptiveThresholdAlpha (*src, out, c.radius, sensitivity);
                const double offset = (1.0 - (double) sensitivity) * 12.75;
                for (int i = 0; i < c.w * c.h; ++i)
                    ASSERT_EQ (out.pixels[i], mean[(size_t) i] - offset > src->pixels[i] ? 0 : 255)
                        << c.w << "x" << c.h << " r " << c.radius << " simd " << simd << " at " << i;
            }
        }
    }
}

// Bands run on several threads, yet a band boundary must not show in the result: each row has to
// match the reference exactly and be delivered exactly once.
TEST (SxGreyPlane, StreamedBlurRowsAreTheTwoBoxPassesOnAnyThreadCount)
{
    // Large enough for several bands, each starting its own running sums.
    auto src = makeHarshNoise (600, 500, 77);
    const auto mean = twoBoxMeans (*src, 7.0f);

    for (const int threads : { 1, 4 })
    {
        const ScopedThreads limit (threads);
        SxImageAlphaByte rows (600, 500);
        std::vector<int> calls (500, 0);
        // Rows may arrive in any order and from different threads. No lock is needed, since each
        // call touches only the counter and the output row of its own y.
        EXPECT_TRUE (streamFractionalBoxBlurAlpha (*src, 7.0f, [&] (int y, const uint8_t* row)
                                                   {
                                                       ++calls[(size_t) y];
                                                       std::memcpy (rows.getLinePointer (y), row, 600); }));
        EXPECT_TRUE (std::all_of (calls.begin(), calls.end(), [] (int n)
                                  { return n == 1; }));
        EXPECT_EQ (0, std::memcmp (rows.pixels, mean.data(), mean.size())) << threads;
    }

    // Other radii and empty planes are left to the whole-plane blur.
    SxImageAlphaByte empty (0, 0);
    // The streamed form accepts radii from 3 up to, but not including, 15. For the others it must
    // return false without a single callback, because the caller then runs the other blur over the
    // whole plane.
    for (const float radius : { 2.9f, 15.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        EXPECT_FALSE (streamFractionalBoxBlurAlpha (*src, radius, [] (int, const uint8_t*)
                                                    { FAIL(); }));
    EXPECT_FALSE (streamFractionalBoxBlurAlpha (empty, 7.0f, [] (int, const uint8_t*)
                                                { FAIL(); }));
}

// The blur of a flat plane equals the plane even at the border, as the means divide by the clipped
// pixel count. The quotient is therefore the same for every pixel, and a darker or brighter rim
// would fail the test.
TEST (SxGreyPlane, DivideByBlurOfFlatPlanes)
{
    // v / v = 1 gives 255 (levels keep 255); 0 / 0 gives 0 (levels skip zero bytes).
    auto flat = filledAlpha (12, 9, 90);
    SxImageAlphaByte out (12, 9);
    divideByBlurAlpha (*flat, out, 4.0f, 0.5f);
    EXPECT_TRUE (std::all_of (out.pixels, out.pixels + 108, [] (uint8_t v)
                              { return v == 255; }));

    auto zeros = filledAlpha (12, 9, 0);
    // The 3 stands out from the expected 0, so skipped pixels cannot pass as results.
    std::memset (out.pixels, 3, 108);
    divideByBlurAlpha (*zeros, out, 4.0f, 0.5f);
    EXPECT_TRUE (std::all_of (out.pixels, out.pixels + 108, [] (uint8_t v)
                              { return v == 0; }));
}

TEST (SxGreyPlane, LightnessCopies)
{
    SxImageRgbaFloat lab (3, 1);
    // Lightness runs from 0 to 100 and is scaled to a byte with the fraction cut off: 50 becomes
    // 127.5 and then 127. NaN has to end as 0.
    lab.pixels[0].c[1] = 100.0f;
    lab.pixels[1].c[1] = 50.0f;
    lab.pixels[2].c[1] = std::numeric_limits<float>::quiet_NaN();
    SxImageAlphaByte grey (3, 1);
    lab.copyLightnessToAlpha (grey);
    EXPECT_EQ (grey.pixels[0], 255);
    EXPECT_EQ (grey.pixels[1], 127);
    EXPECT_EQ (grey.pixels[2], 0);

    grey.pixels[0] = 255;
    grey.pixels[1] = 51;
    // The way back scales by 100 / 255, so 51 becomes a lightness of 20.
    lab.setLightnessFromAlpha (grey);
    EXPECT_FLOAT_EQ (lab.pixels[0].c[1], 100.0f);
    EXPECT_FLOAT_EQ (lab.pixels[1].c[1], 51.0f / 255.0f * 100.0f);
}

TEST (SxGreyPlane, SoftEdgeMaskOfFlatPlaneIsZeroAndOddSizesAreRefused)
{
    auto flat = filledAlpha (40, 30, 128);
    SxImageAlphaByte out (40, 30);
    std::memset (out.pixels, 9, 1200);
    softEdgeMaskAlpha (*flat, out, 1.0f, 20.0f);
    EXPECT_TRUE (std::all_of (out.pixels, out.pixels + 1200, [] (uint8_t v)
                              { return v == 0; }));

    // An edge shows up, and the same plane in place gives the same mask.
    auto step = filledAlpha (40, 30, 0);
    // Columns 0 to 19 stay 0 and columns 20 to 39 become 255, which puts one vertical edge in the
    // middle of each row.
    for (int y = 0; y < 30; ++y)
        std::memset (step->pixels + y * 40 + 20, 255, 20);
    softEdgeMaskAlpha (*step, out, 1.0f, 20.0f);
    // Column 20 is the first white one, right at the edge. Column 2 is 18 columns away and must
    // not be reached by the soft border.
    EXPECT_GT (out.getPixel (20, 15), 0);
    EXPECT_EQ (out.getPixel (2, 15), 0);
    // This call overwrites the step plane, so it has to come after the separate output has been
    // made.
    softEdgeMaskAlpha (*step, *step, 1.0f, 20.0f);
    EXPECT_EQ (0, std::memcmp (step->pixels, out.pixels, 1200));

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::memset (out.pixels, 9, 1200);
    // A refused size leaves the output as it was. The flat plane would give 0 if the filter ran,
    // so the remaining 9 shows that nothing was written there.
    for (float size : { 0.0f, 1.0f, -5.0f, nan, inf, 1e30f })
        softEdgeMaskAlpha (*flat, out, nan, size);
    EXPECT_EQ (out.pixels[0], 9);
}

// Eight threads ask for the tables at the same time. Each one stores the pointer it sees in its
// own slot, and the slots are read only after all threads have been joined.
TEST (SxGreyPlane, MixTablesAreMadeOnceForManyThreads)
{
    std::vector<std::thread> threads;
    std::vector<const int32_t*> seen (8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back ([&seen, i]
                              { initMixTables(); seen[(size_t) i] = alphaMixTable; });
    for (auto& t : threads)
        t.join();

    EXPECT_EQ (std::set<const int32_t*> (seen.begin(), seen.end()).size(), 1u);
    ASSERT_NE (alphaMixComplementTable, nullptr);

    // A later call must keep the existing table, so that pointers already handed out stay valid.
    const int32_t* first = alphaMixTable;
    initMixTables();
    EXPECT_EQ (alphaMixTable, first);

    for (int weight : { 0, 1, 128, 254, 255 })
        for (int value : { 0, 1, 100, 255 })
        {
            // The value is the low byte of the index and the weight the high one. Both products
            // are cut off separately, so they need not add up to the value: 100 at weight 128
            // gives 50.2 and 49.8, stored as 50 and 49.
            EXPECT_EQ (alphaMixTable[value + 256 * weight], (int) ((float) value * ((float) weight / 255.0f)));
            EXPECT_EQ (alphaMixComplementTable[value + 256 * weight], (int) ((1.0f - (float) weight / 255.0f) * (float) value));
        }
    // The ends must be exact: full weight keeps 255 in the first table, and weight 0 keeps it in
    // the complement.
    EXPECT_EQ (alphaMixTable[255 + 256 * 255], 255);
    EXPECT_EQ (alphaMixComplementTable[255], 255);
}

TEST (SxGreyPlane, SketchOutlineLeavesTheSourceAndFillsDarkAreas)
{
    auto src = makeNoiseAlpha (40, 30, 21);
    // The copy serves to prove that the source is not changed, and is still intact for the last
    // calls after the source has been overwritten in place.
    const auto original = src->clone();
    SxImageAlphaByte plain (40, 30), filled (40, 30);
    sketchOutlineMask (*src, plain, 1.0f, 0.3f, 0.0f, false, 1.0f);
    EXPECT_EQ (0, std::memcmp (src->pixels, original->pixels, 1200));
    sketchOutlineMask (*src, filled, 1.0f, 0.3f, 5.0f, false, 1.0f);
    EXPECT_EQ (0, std::memcmp (src->pixels, original->pixels, 1200));
    // The dark fill may only raise mask values. Edges found without it must not get weaker.
    for (int i = 0; i < 1200; ++i)
        ASSERT_GE (filled.pixels[i], plain.pixels[i]);

    // A black plane: no edges (0) without the dark fill, all white with it.
    auto black = filledAlpha (30, 20, 0);
    SxImageAlphaByte out (30, 20);
    // The two calls differ only in the dark fill amount, 0 and then 1, so the change from all 0 to
    // all 255 comes from the fill alone.
    sketchOutlineMask (*black, out, 1.0f, 0.5f, 0.0f, true, 1.0f);
    EXPECT_TRUE (std::all_of (out.pixels, out.pixels + 600, [] (uint8_t v)
                              { return v == 0; }));
    sketchOutlineMask (*black, out, 1.0f, 0.5f, 1.0f, true, 1.0f);
    EXPECT_TRUE (std::all_of (out.pixels, out.pixels + 600, [] (uint8_t v)
                              { return v == 255; }));

    // In place, and the fitted form.
    sketchOutlineMask (*src, *src, 1.0f, 0.3f, 0.0f, false, 1.0f);
    EXPECT_EQ (0, std::memcmp (src->pixels, plain.pixels, 1200));

    auto flat = filledAlpha (50, 40, 200);
    // Works in place: the flat plane of 200 has no edges and must itself turn into zeros.
    sketchOutlineAtSize (*flat, 1.0f, 0.5f, 30.0f);
    EXPECT_TRUE (std::all_of (flat->pixels, flat->pixels + 2000, [] (uint8_t v)
                              { return v == 0; }));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // From here on there is nothing to compare: with NaN and very large arguments the calls only
    // have to return. The first one works in place on the saved copy, which is no longer needed as
    // a reference.
    sketchOutlineAtSize (*original, nan, nan, nan);
    sketchOutlineMask (*original, out, nan, nan, nan, false, nan);
    sketchOutlineMask (*original, out, 1.0f, 1e30f, 1.0f, false, 1e30f);
}

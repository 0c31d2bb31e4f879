/*
 * Checks the halftone screens against a direct statement of their rule. spotValue shapes a cell,
 * referenceMatrix turns it into thresholds, and referenceScreen rotates each pixel into the cell,
 * compares the thresholds around it with the channel and averages the hits. The tests set
 * halftoneScreen and buildThresholdMatrix against these, then cover flat colours, limits on the
 * arguments, thresholds taken from an image, and equal output for the tested thread counts. Calls
 * that must be refused are detected by filling the destination with a marker colour that has to
 * survive.
 */
#include "SxArtisticTestSupport.h"
#include "artistic/tone/SxHalftone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

using namespace artistictest;

namespace
{
//==============================================================================
// The screens as stated.

double spotValue (int spot, double x, double y)
{
    const double ax = std::abs (x), ay = std::abs (y), s = ax + ay;
    switch (spot)
    {
        case 0: return 1 - (x * x + y * y);
        case 1: return ay;
        case 2: return (2 * s * s - (s > 1 ? 4 * (s - 1) * (s - 1) : 0)) * 0.25;
        case 3: return s > 1 ? (ax - 1) * (ax - 1) + (ay - 1) * (ay - 1) - 1 : 1 - (x * x + y * y);
        default: return s <= 0.75 ? 1 - (x * x + y * y) : (s <= 1.23 ? 1 - (0.76 * ay + ax) : (ax - 1) * (ax - 1) + (ay - 1) * (ay - 1) - 1);
    }
}

// Needs n of at least 2, because positions are divided by n - 1 so that the first and last cells
// land exactly on -1 and 1.
std::vector<int> referenceMatrix (int spot, int n)
{
    std::vector<std::pair<double, int>> cells;
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k)
        {
            const double v = std::clamp (spotValue (spot, ((double) k / (n - 1) - 0.5) * 2, ((double) j / (n - 1) - 0.5) * 2), -1.0, 1.0);
            cells.push_back ({ v, k + j * n });
        }

    std::vector<int> m ((size_t) (n * n));
    // Spot 2 skips the ranking and scales its value straight to 0..254. Staying below 255 lets a
    // full channel exceed each threshold.
    if (spot == 2)
    {
        for (const auto& [v, i] : cells)
            m[(size_t) i] = (int) (v * 254);
        return m;
    }

    std::sort (cells.begin(), cells.end());   // by value, then by cell index
    // Ranks spread evenly over 0..254: p is less than the cell count, so 255 is not reached. With
    // n = 17 there are 289 cells for 255 levels, and some neighbouring ranks share a value.
    for (size_t p = 0; p < cells.size(); ++p)
        m[(size_t) cells[p].second] = (int) (p * 255 / cells.size());
    return m;
}

// Wraps negative values into 0..g - 1 too: for g = 8, -3 % 8 is -3, and adding 8 gives 5. Rotated
// positions and window offsets both go below zero.
int mod (long long v, int g) { return (int) (((v % g) + g) % g); }

SxImageRgbaBytes referenceScreen (const SxImageRgbaBytes& src, float scale, int a, int type, int spot, int angle)
{
    // The cell side in samples. Scale -3.3 with 3 samples gives 9.9, rounded to 10; scale 0.2
    // counts as 1. The lower limit of 2 keeps referenceMatrix from dividing by zero.
    const int g = std::max (2, (int) std::round (std::max (1.0f, std::abs (scale)) * (float) a));
    const auto M = referenceMatrix (spot, g);
    const int h = a / 2;
    // Type 0 turns the channels by the caller's angle, type 3 by 45 degrees, and other types use
    // 15, 75 and 0 whatever angle is passed.
    const int degrees[3][3] = { { angle, angle, angle }, { 15, 75, 0 }, { 45, 45, 45 } };
    const int* d = degrees[type == 0 ? 0 : (type == 3 ? 2 : 1)];
    SxImageRgbaBytes out (src.width, src.height);

    for (int r = 0; r < src.height; ++r)
        for (int c = 0; c < src.width; ++c)
        {
            const uint32_t p = src.getPixel (c, r);
            // Alpha sits in the low byte and is copied; the three colour channels are then set in
            // at bits 8, 16 and 24.
            uint32_t result = pixelAlpha (p);
            for (int ch = 0; ch < 3; ++ch)
            {
                const float t = (float) d[ch] * 3.14159265358979f / 180.0f;
                const double cs = std::cos (t), sn = std::sin (t);
                // Positions are counted in samples, a per pixel, and rotated before they are
                // rounded and wrapped. The cell therefore repeats about every g / a pixels along
                // the rotated axes.
                const double X0 = (double) c * a, Y0 = (double) r * a;
                const int X = mod ((long long) std::floor (X0 * cs + Y0 * sn + 0.5), g);
                const int Y = mod ((long long) std::floor (Y0 * cs - X0 * sn + 0.5), g);
                const int v = (int) ((p >> (8 * (ch + 1))) & 255u);
                long long sum = 0;
                // The window is a tent of 2h + 1 samples each way. For a = 4, h is 2 and the
                // weights 1, 2, 3, 2, 1 add up to 9, so the whole window weighs 81 = (h + 1)^4,
                // the divisor below. With a = 1 one sample is left and a channel can only be 0 or
                // 255.
                for (int dy = -h; dy <= h; ++dy)
                    for (int dx = -h; dx <= h; ++dx)
                        if (M[(size_t) (mod (X + dx, g) + mod (Y + dy, g) * g)] < v)
                            sum += 255LL * (h + 1 - std::abs (dx)) * (h + 1 - std::abs (dy));
                result |= (uint32_t) (sum / ((long long) (h + 1) * (h + 1) * (h + 1) * (h + 1))) << (8 * (ch + 1));
            }
            out.setPixel (result, c, r);
        }

    return out;
}
} // namespace

//==============================================================================
TEST (Halftone, ThresholdMatrices)
{
    // "Round" at n = 2: four equal values, ranks 0, 63, 127, 191 by cell.
    const auto round2 = buildThresholdMatrix (0, 2);
    EXPECT_EQ (round2, (std::vector<uint8_t> { 0, 63, 127, 191 }));

    for (int spot = 0; spot < numHalftoneSpots; ++spot)
        for (const int n : { 2, 3, 8, 17 })
        {
            const auto m = buildThresholdMatrix (spot, n);
            const auto expected = referenceMatrix (spot, n);
            ASSERT_EQ (m.size(), expected.size());
            for (size_t i = 0; i < m.size(); ++i)
                ASSERT_EQ (m[i], expected[i]) << halftoneSpotFunctions[spot].name << " n " << n << " cell " << i;

            // For n = 8 the 64 ranks give 64 separate levels; for n = 17 the 289 ranks fill the
            // 255 levels from 0 to 254.
            if (halftoneSpotFunctions[spot].rule == ThresholdMatrixRule::rankOrder)
            {
                EXPECT_EQ (std::set<uint8_t> (m.begin(), m.end()).size(), std::set<int> (expected.begin(), expected.end()).size());
            }
        }

    EXPECT_STREQ (halftoneSpotFunctions[3].name, "PS Square (Euclidean Dot)");
    // Sizes and spots out of range must give an empty matrix. referenceMatrix cannot stand in
    // here: size 1 would divide by zero, and spot 5 would fall into the default shape.
    EXPECT_TRUE (buildThresholdMatrix (0, 1).empty());
    EXPECT_TRUE (buildThresholdMatrix (5, 4).empty());
    EXPECT_TRUE (buildThresholdMatrix (-1, 4).empty());
    EXPECT_TRUE (buildThresholdMatrix (0, maxHalftoneCell + 1).empty());
}

TEST (Halftone, ScreenMatchesTheRuleOnRandomPictures)
{
    struct Case
    {
        float scale;
        int a, type, spot, angle;
    };

    // The cells come to 2, 8, 10, 2, 8, 24 and 2 samples. They include a negative scale, scales
    // below 1, a cell raised to the minimum of 2, a type outside the named ones and angles that
    // are negative or above 180.
    const Case cases[] = { { 1.0f, 1, 0, 0, 0 }, { 2.0f, 4, 1, 1, 30 }, { -3.3f, 3, 3, 2, 0 }, { 0.2f, 2, 0, 3, 200 },
                           { 1.5f, 5, 7, 4, 0 },  { 4.0f, 6, 0, 0, -45 }, { 0.5f, 1, 0, 1, 10 } };

    for (const auto& [w, h] : referenceSizes())
        for (const auto& c : cases)
        {
            const auto source = randomImage (w, h, (uint32_t) (w + c.a), c.a % 2 == 0);
            SxImageRgbaBytes out (w, h);
            halftoneScreen (*source, out, c.scale, c.a, c.type, c.spot, c.angle);
            ASSERT_TRUE (samePixels (out, referenceScreen (*source, c.scale, c.a, c.type, c.spot, c.angle)))
                << w << " x " << h << " a " << c.a << " type " << c.type << " spot " << c.spot;
        }
}

TEST (Halftone, WhiteBlackPlainThresholdAndLines)
{
    SxImageRgbaBytes white (30, 20), black (30, 20), out (30, 20);
    white.fill (0xffffffffu);
    black.fill (makePixel (200, 0, 0, 0));

    // Thresholds lie in 0..254 and the test is strict, so 255 lights each sample and 0 lights
    // none, whatever the spot. The black picture's alpha of 200 must come through as well.
    for (int spot = 0; spot < numHalftoneSpots; ++spot)
    {
        halftoneScreen (white, out, 3.0f, 4, 1, spot, 0);
        EXPECT_TRUE (samePixels (out, white));
        halftoneScreen (black, out, 3.0f, 4, 1, spot, 0);
        EXPECT_TRUE (samePixels (out, black));
    }

    // One sample per pixel: every channel is 0 or 255.
    const auto source = randomImage (40, 30, 2);
    // The source is 40 x 30 and the destination 30 x 20: a larger source is accepted, and the
    // destination's size sets the work.
    halftoneScreen (*source, out, 5.0f, 1, 1, 0, 0);
    for (int i = 0; i < 30 * 20; ++i)
        for (int c = 1; c < 4; ++c)
            ASSERT_TRUE (((out.pixels[i] >> (8 * c)) & 255u) % 255 == 0);

    // "Line" at angle 0, a cell of 8: the row pairs of |y| rank 0..59, 63..123, 127..187 and
    // 191..251, so grey 125 lights rows 2 to 5 of every cell and grey 60 rows 3 and 4, whole.
    for (const auto& [grey, first, last] : { std::tuple { 125, 2, 5 }, std::tuple { 60, 3, 4 } })
    {
        SxImageRgbaBytes flat (24, 24), lines (24, 24);
        flat.fill (makePixel (255, (uint32_t) grey, (uint32_t) grey, (uint32_t) grey));
        halftoneScreen (flat, lines, 8.0f, 1, 0, 1, 0);
        // With one sample per pixel, scale 8 and angle 0, the cell is 8 pixels high and starts at
        // row 0, which is why y % 8 is the matrix row. 0xff is opaque black, alpha being the low
        // byte.
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                ASSERT_EQ (lines.getPixel (x, y), (y % 8 >= first && y % 8 <= last) ? 0xffffffffu : 0xffu) << x << ", " << y;
    }
}

TEST (Halftone, BoundsAndHostileArguments)
{
    const auto source = randomImage (21, 17, 7);
    SxImageRgbaBytes a (21, 17), b (21, 17);

    // A cell of at least 2 (scale below 1.5 with one sample gave a cell of 1).
    halftoneScreen (*source, a, 1.2f, 1, 0, 0, 0);
    EXPECT_TRUE (samePixels (a, referenceScreen (*source, 1.2f, 1, 0, 0, 0)));

    // Samples limited to 1..105; scales that are not finite count as 1.
    halftoneScreen (*source, a, 1.0f, 105, 1, 0, 0);
    halftoneScreen (*source, b, 1.0f, 100000, 1, 0, 0);
    EXPECT_TRUE (samePixels (a, b));
    halftoneScreen (*source, a, 1.0f, 1, 1, 2, 0);
    halftoneScreen (*source, b, 1.0f, -7, 1, 2, 0);
    EXPECT_TRUE (samePixels (a, b));
    halftoneScreen (*source, a, 1.0f, 3, 3, 4, 0);
    halftoneScreen (*source, b, std::numeric_limits<float>::quiet_NaN(), 3, 3, 4, 0);
    EXPECT_TRUE (samePixels (a, b));
    // These two calls check nothing but that an infinite scale, a huge one and the largest int as
    // an angle come to an end; b is refilled right after.
    halftoneScreen (*source, b, std::numeric_limits<float>::infinity(), 3, 3, 4, 0);   // the largest cell
    halftoneScreen (*source, b, 1.0e9f, 2, 0, 0, std::numeric_limits<int>::max());

    // A bad spot or a smaller source leaves the destination.
    b.fill (0x01020304u);
    halftoneScreen (*source, b, 1.0f, 2, 0, 5, 0);
    halftoneScreen (*source, b, 1.0f, 2, 0, -1, 0);
    // One column wider than the source is already enough for the call to write nothing.
    SxImageRgbaBytes larger (22, 17), empty;
    larger.fill (0x01020304u);
    halftoneScreen (*source, larger, 1.0f, 2, 0, 0, 0);
    halftoneScreen (empty, larger, 1.0f, 2, 0, 0, 0);
    halftoneScreen (*source, empty, 1.0f, 2, 0, 0, 0);
    for (int i = 0; i < 21 * 17; ++i)
        ASSERT_EQ (b.pixels[i], 0x01020304u);
    for (int i = 0; i < 22 * 17; ++i)
        ASSERT_EQ (larger.pixels[i], 0x01020304u);
}

TEST (Halftone, ThresholdByImage)
{
    const auto source = randomImage (40, 30, 3);
    const auto threshold = randomPlane (9, 5, 4);
    SxImageRgbaBytes out (40, 30);
    thresholdByImage (*source, out, *threshold);

    // Beyond the threshold image its last row and column repeat.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const int t = threshold->getPixel (std::min (x, 8), std::min (y, 4));
            const uint32_t p = source->getPixel (x, y);
            // The comparison is strict: a channel equal to the threshold goes to 0, and a
            // threshold of 255 lights nothing. Pixel (20, 3) reads the threshold at (8, 3).
            auto on = [t] (uint32_t v) { return (int) v > t ? 255u : 0u; };
            ASSERT_EQ (out.getPixel (x, y), makePixel (pixelAlpha (p), on (pixelRed (p)), on (pixelGreen (p)), on (pixelBlue (p))));
        }

    // An empty threshold image or a smaller source leaves the destination.
    out.fill (0x0a0b0c0du);
    SxImageAlphaByte empty;
    thresholdByImage (*source, out, empty);
    SxImageRgbaBytes larger (41, 30);
    larger.fill (0x0a0b0c0du);
    thresholdByImage (*source, larger, *threshold);
    for (int i = 0; i < 40 * 30; ++i)
        ASSERT_EQ (out.pixels[i], 0x0a0b0c0du);
    for (int i = 0; i < 41 * 30; ++i)
        ASSERT_EQ (larger.pixels[i], 0x0a0b0c0du);
}

TEST (Halftone, SameBytesForEveryThreadCount)
{
    const auto source = randomImage (300, 200, 8);
    std::unique_ptr<SxImageRgbaBytes> first[2];
    const auto threshold = randomPlane (64, 64, 2);

    for (const int threads : threadCounts())
    {
        const ThreadCountScope scope (threads);
        auto screened = std::make_unique<SxImageRgbaBytes> (300, 200), thresholded = std::make_unique<SxImageRgbaBytes> (300, 200);
        halftoneScreen (*source, *screened, 2.5f, 4, 1, 3, 0);
        thresholdByImage (*source, *thresholded, *threshold);

        // The first thread count supplies the pictures the later ones are compared with. The
        // continue is needed because the moved-from pointers are null and must not be dereferenced
        // below.
        if (first[0] == nullptr)
        {
            first[0] = std::move (screened);
            first[1] = std::move (thresholded);
            continue;
        }

        EXPECT_TRUE (samePixels (*screened, *first[0])) << threads;
        EXPECT_TRUE (samePixels (*thresholded, *first[1])) << threads;
    }
}

/*
 * Checks palette replacement, luminance sorting, hue matching, unique colour collection and strip
 * drawing against expected results. Slow, plain reference functions recompute the nearest entry,
 * the ramp projection and the nearest hue for each pixel, and the tests demand exact equality with
 * what the library wrote. The references therefore have to match the library's rounding and tie
 * order, not just its formula. Images are cloned before each in-place call so that the source
 * pixels stay available for the reference. Hand-worked cases cover ties, empty palettes and
 * squares that do not fit.
 */
#include "SxArtisticTestSupport.h"
#include "artistic/colour/SxPaletteReplace.h"

#include "filters/colour/SxColourModels.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace artistictest;

namespace
{
/** The nearest entry as stated: weighted distance in double, strictly smaller wins. */
int referenceNearest (const std::vector<uint32_t>& palette, uint32_t q)
{
    // The starting value is above any reachable distance, since even unweighted channels give at
    // most 3 * 255 * 255 = 195075, so the first entry always replaces it. An empty palette falls
    // through to index 0.
    int best = 16581375, index = 0;
    for (size_t i = 0; i < palette.size(); ++i)
    {
        const uint32_t p = palette[i];
        const double g = 0.59 * ((double) pixelGreen (q) - pixelGreen (p));
        const double r = 0.3 * ((double) pixelRed (q) - pixelRed (p));
        const double b = 0.11 * ((double) pixelBlue (q) - pixelBlue (p));
        // Truncation is part of the rule: distances with the same whole part count as ties, and
        // the strict comparison below then keeps the earlier entry.
        const int d = (int) (g * g + r * r + b * b);
        if (d < best)
        {
            best = d;
            index = (int) i;
        }
    }
    return index;
}

// Treats neighbouring palette entries as line segments in RGB and returns the closest point on any
// of them, with alpha 255. The winner is the index of the segment's end entry, so it starts at 1;
// with fewer than two entries it is left as the caller set it.
uint32_t referenceRamp (const std::vector<uint32_t>& palette, uint32_t q, int& winner)
{
    int best = 16581375;
    float point[3] {};
    for (size_t i = 1; i < palette.size(); ++i)
    {
        const uint32_t a = palette[i - 1], b = palette[i];
        float p[3] = { (float) pixelRed (a), (float) pixelGreen (a), (float) pixelBlue (a) };
        // The shift drops alpha. Entries of equal colour would make the segment length zero and
        // the division below 0 / 0, so the point stays at the first entry.
        if ((a >> 8) != (b >> 8))
        {
            const float ab[3] = { (float) pixelRed (b) - p[0], (float) pixelGreen (b) - p[1], (float) pixelBlue (b) - p[2] };
            const float qa[3] = { (float) pixelRed (q) - p[0], (float) pixelGreen (q) - p[1], (float) pixelBlue (q) - p[2] };
            // Projects q onto the segment as a fraction of its length. From black to white, pure
            // red gives 65025 / 195075 = 1/3, a grey near 85; the clamp keeps the point between
            // the two entries.
            float t = (qa[0] * ab[0] + qa[1] * ab[1] + qa[2] * ab[2]) / (ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2]);
            t = std::fmin (1.0f, std::fmax (0.0f, t));
            for (int c = 0; c < 3; ++c)
                p[c] = p[c] + t * ab[c];
        }
        const float d0 = (float) pixelRed (q) - p[0], d1 = (float) pixelGreen (q) - p[1], d2 = (float) pixelBlue (q) - p[2];
        const int d = (int) (d0 * d0 + d1 * d1 + d2 * d2);
        if (d < best)
        {
            best = d;
            winner = (int) i;
            std::copy (p, p + 3, point);
        }
    }
    // The fractional point was used for the distance; only the result is cut down to whole
    // channels.
    return makePixel (255, (uint32_t) (int) point[0], (uint32_t) (int) point[1], (uint32_t) (int) point[2]);
}

// Needs at least one hue, because the first is read before the loop. On a tie the hue listed first
// is kept.
int referenceNearestHue (const std::vector<int>& hues, int hue)
{
    int best = 720, found = hues[0];
    for (const int h : hues)
    {
        const int c = hue - h;
        // Hue is a circle, so the difference is also measured the other way round: 359 against 0
        // gives 359, 1 and 719, and 1 is taken.
        const int d = std::min ({ std::abs (c), std::abs (360 - c), std::abs (c + 360) });
        if (d < best)
        {
            best = d;
            found = h;
        }
    }
    return found;
}

// Alpha is the low byte, and some entries are not opaque, so exact comparison also shows where
// each result's alpha comes from.
const std::vector<uint32_t> testPalette = { 0x102030ffu, 0xffffffffu, 0x000000ffu, 0x808080ffu, 0x40c020a0u, 0x2080f0ffu };
} // namespace

TEST (PaletteReplace, NearestEntryAndTies)
{
    // A palette of one colour turns every pixel into it, alpha included.
    auto image = randomImage (13, 11, 1);
    std::vector<uint32_t> one { 0x11223344u };
    replaceColoursWithPalette (*image, one, false);
    EXPECT_TRUE (std::all_of (image->pixels, image->pixels + 143, [] (uint32_t p) { return p == 0x11223344u; }));

    // Two entries at equal distance: the earlier wins (grey 100 between 90 and 110).
    const std::vector<uint32_t> pair { makePixel (255, 90, 90, 90), makePixel (1, 110, 110, 110) };
    // Both sides weigh 5.9² + 3² + 1.1² = 45.02.
    EXPECT_EQ (nearestPaletteIndex (pair, makePixel (255, 100, 100, 100)), 0);
    EXPECT_EQ (nearestPaletteIndex ({}, makePixel (255, 100, 100, 100)), 0);

    for (const auto& [w, h] : referenceSizes())
        for (const bool few : { false, true })
        {
            auto src = randomImage (w, h, 2, few);
            auto got = src->clone();
            // The call gets its own mutable copy, while expectations are read from the constant
            // palette.
            auto palette = testPalette;
            replaceColoursWithPalette (*got, palette, false);
            for (int i = 0; i < w * h; ++i)
                ASSERT_EQ (got->pixels[i], testPalette[(size_t) referenceNearest (testPalette, src->pixels[i])]);
        }
}

TEST (PaletteReplace, LuminanceSortAndThreads)
{
    std::vector<uint32_t> palette { 0xffffffffu, makePixel (255, 100, 0, 0), makePixel (9, 0, 0, 0), makePixel (255, 0, 0, 100), makePixel (255, 10, 100, 10) };
    sortPaletteByLuminance (palette);
    // Luminances 255, 30, 0, 11, 60.1: black first, white last; equal never swap.
    EXPECT_EQ (palette, (std::vector<uint32_t> { makePixel (9, 0, 0, 0), makePixel (255, 0, 0, 100), makePixel (255, 100, 0, 0), makePixel (255, 10, 100, 10), 0xffffffffu }));

    // The two differ only in alpha, which reveals whether the sort kept their order.
    std::vector<uint32_t> equal { makePixel (255, 0, 100, 0), makePixel (7, 0, 100, 0) };
    sortPaletteByLuminance (equal);
    EXPECT_EQ (pixelAlpha (equal[0]), 255u);

    auto big = randomImage (900, 700, 3);
    std::unique_ptr<SxImageRgbaBytes> first;
    for (const int threads : threadCounts())
    {
        ThreadCountScope scope (threads);
        auto image = big->clone();
        auto p = testPalette;
        replaceColoursWithPaletteThreaded (*image, p, true);
        // The first thread count supplies the baseline that later runs must match pixel for pixel.
        if (first == nullptr)
            first = std::move (image);
        else
            EXPECT_TRUE (samePixels (*image, *first)) << threads;
    }
}

TEST (PaletteReplace, RampAndHues)
{
    for (const auto& [w, h] : referenceSizes())
    {
        auto src = randomImage (w, h, 4);
        auto got = src->clone();
        replaceColoursOnPaletteRamp (*got, testPalette);
        for (int i = 0; i < w * h; ++i)
        {
            int winner = 0;
            uint32_t colour = src->pixels[i];
            // Must come before the call below, which overwrites colour with the ramp point at
            // alpha 255. The image version keeps the source alpha instead.
            const uint32_t expected = referenceRamp (testPalette, colour, winner);
            ASSERT_EQ (got->pixels[i], (expected & 0xffffff00u) | (src->pixels[i] & 0xffu));
            EXPECT_EQ (nearestPaletteRampColour (testPalette, colour), winner);
            EXPECT_EQ (colour, expected);
        }
    }

    // One entry forms no segment, so the index is 0 and the colour stays as it was.
    uint32_t lone = 0x12345678u;
    EXPECT_EQ (nearestPaletteRampColour ({ 0xffu }, lone), 0);
    EXPECT_EQ (lone, 0x12345678u);

    EXPECT_EQ (nearestHue ({ 0, 180 }, 359), 0);
    EXPECT_EQ (nearestHue ({ 0, 180 }, 90), 0);
    EXPECT_EQ (nearestHue ({ 180, 0 }, 90), 180);
    EXPECT_EQ (nearestHue ({}, 77), 77);

    const std::vector<int> hues { 0, 120, 240, 300 };
    for (const auto& [w, h] : referenceSizes())
    {
        auto src = randomImage (w, h, 5);
        auto got = src->clone();
        replaceHuesWithPalette (*got, hues);
        for (int i = 0; i < w * h; ++i)
        {
            const uint32_t p = src->pixels[i];
            // The three variables hold red, green and blue, then are converted in place; only the
            // first, now the hue, is replaced before converting back.
            int a = (int) pixelRed (p), b = (int) pixelGreen (p), c = (int) pixelBlue (p);
            rgbToHsv (a, b, c);
            a = referenceNearestHue (hues, a);
            hsvToRgb (a, b, c);
            ASSERT_EQ (got->pixels[i], makePixel (pixelAlpha (p), (uint32_t) a, (uint32_t) b, (uint32_t) c));
        }

        // The palette form takes the hues of the colours.
        auto viaColours = src->clone();
        // Blue, green, red and magenta have hues 240, 120, 0 and 300; their differing alphas must
        // not matter.
        replaceHuesWithPaletteColours ({ makePixel (255, 0, 0, 255), makePixel (9, 0, 255, 0), makePixel (255, 255, 0, 0), makePixel (0, 255, 0, 255) }, *viaColours);
        auto viaHues = src->clone();
        replaceHuesWithPalette (*viaHues, { 240, 120, 0, 300 });
        EXPECT_TRUE (samePixels (*viaColours, *viaHues));
    }

    auto untouched = randomImage (5, 5, 6);
    auto before = untouched->clone();
    replaceHuesWithPalette (*untouched, {});
    EXPECT_TRUE (samePixels (*untouched, *before));
}

TEST (PaletteReplace, UniqueColoursIndexAndStrips)
{
    SxImageRgbaBytes image (3, 2);
    const uint32_t pixels[6] = { 5u, 7u, 5u, 6u, 7u, 0x105u };
    std::copy (pixels, pixels + 6, image.pixels);
    // The leftover 99 must vanish: the list is rebuilt, in order of first appearance.
    std::vector<uint32_t> unique { 99u };
    collectUniqueColours (unique, image);
    EXPECT_EQ (unique, (std::vector<uint32_t> { 5u, 7u, 6u, 0x105u }));
    EXPECT_EQ (findColourIndex (unique, 0x105u), 3);
    EXPECT_EQ (findColourIndex (unique, 0x106u), -1);   // differs only in alpha
    EXPECT_EQ (findColourIndex ({}, 5u), -1);

    // Strips: side 40 / 20 = 2; colour k at column k / 11, row k % 11, boxes 0..2 inclusive.
    SxImageRgbaBytes strips (40, 30);
    std::vector<int> colours;
    for (int k = 0; k < 13; ++k)
        colours.push_back (k + 1);
    drawColourStrips (strips, colours);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
        {
            uint32_t expected = 0;
            // Runs through all squares without stopping because neighbours share an edge and the
            // later one wins: pixel (0, 2) lies in squares 0 and 1 and expects 2.
            for (int k = 0; k < 13; ++k)
            {
                const int col = k / 11, row = k % 11;
                if (x >= 2 * col && x <= 2 * col + 2 && y >= 2 * row && y <= 2 * row + 2)
                    expected = (uint32_t) (k + 1);
            }
            ASSERT_EQ (strips.getPixel (x, y), expected) << x << ", " << y;
        }

    SxImageRgbaBytes narrow (19, 5);
    drawColourStrips (narrow, colours);   // side 0: no squares, not the whole image
    EXPECT_TRUE (std::all_of (narrow.pixels, narrow.pixels + 95, [] (uint32_t p) { return p == 0; }));
    // Index 99999 falls in column 9090, which starts at x = 18180 in an image 40 wide.
    std::vector<int> many (100000, 3);
    drawColourStrips (strips, many);   // columns past the image are not drawn onto its edge
}

/*
 * Tests masks that select pixels by colour, hue, Lab distance or flood, and the weights for
 * highlights and middle tones. Expected values are worked out again per pixel with the helpers
 * hueOf, hueDistance and labOf, and the flood is repeated by referenceFlood. Some mask functions
 * write a value to unselected pixels as well, while others leave those as they were, so tests of
 * the second kind start from a random mask and keep a copy. Comparisons with a tolerance are
 * strict: a distance equal to it is not selected.
 */
#include "SxArtisticTestSupport.h"
#include "artistic/colour/SxSelectionMasks.h"

#include "filters/colour/SxColourModels.h"
#include "filters/colour/SxColourSpaces.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace artistictest;

namespace
{
// rgbToHsv works in place, so h, s and v go in as red, green and blue and come out as hue,
// saturation and value. Callers that need only the hue leave the pointer null.
int hueOf (uint32_t p, int* saturation = nullptr)
{
    int h = (int) pixelRed (p), s = (int) pixelGreen (p), v = (int) pixelBlue (p);
    rgbToHsv (h, s, v);
    if (saturation != nullptr)
        *saturation = s;
    return h;
}

// Measures the shorter way round the hue circle: for 355 and 2 the plain difference is 353, but
// 353 - 360 gives 7.
int hueDistance (int a, int b)
{
    const int d = a - b;
    return std::min ({ std::abs (d), std::abs (d - 360), std::abs (d + 360) });
}

// Fills lab with L, a and b in that order, going through XYZ from channels scaled to 0..1. Alpha
// plays no part.
void labOf (uint32_t p, float lab[3])
{
    float X, Y, Z;
    rgbToXyz (X, Y, Z, (float) pixelRed (p) / 255.0f, (float) pixelGreen (p) / 255.0f, (float) pixelBlue (p) / 255.0f);
    xyzToLab (lab[0], lab[1], lab[2], X, Y, Z);
}

/** The flood select as stated, with a `limit` on pops. */
void referenceFlood (const SxImageRgbaBytes& image, SxImageAlphaByte& mask, int sx, int sy, const float tol[4], int limit = 99999)
{
    const uint32_t s = image.getPixel (sx, sy);
    const int shifts[4] = { 8, 16, 24, 0 };
    float table[4][256];
    for (int c = 0; c < 4; ++c)
        for (int v = 0; v < 256; ++v)
        {
            // A zero tolerance becomes tiny rather than dividing by zero. An equal channel still
            // adds 0, while a difference of 1 adds about 1e8 and rules the pixel out.
            const float t = tol[c] == 0.0f ? 0.0001f : tol[c];
            const float d = ((float) v - (float) ((s >> shifts[c]) & 255u)) / t;
            table[c][v] = d * d;
        }

    // The channels combine as one distance, with 1 as the limit. One channel off by 6 at tolerance
    // 12 gives D = 0.25 and strength 127; off by 12 gives 0, and anything beyond is negative.
    auto strength = [&] (int x, int y)
    {
        const uint32_t p = image.getPixel (x, y);
        const float D = table[0][pixelRed (p)] + table[1][pixelGreen (p)] + table[2][pixelBlue (p)] + table[3][pixelAlpha (p)];
        return (int) (255.0f - std::sqrt (D) * 255.0f);
    };

    std::vector<std::pair<int, int>> stack { { sx, sy } };
    for (int n = 0; n < limit && ! stack.empty(); ++n)
    {
        const auto [x0, y0] = stack.back();
        stack.pop_back();
        // The rightward run includes the start column and the leftward run begins one column
        // before it, so the start pixel is not handled twice.
        for (const int dir : { 1, -1 })
        {
            bool above = false, below = false;
            for (int x = dir > 0 ? x0 : x0 - 1; x >= 0 && x < image.width; x += dir)
            {
                const int v = strength (x, y0);
                // A pixel is written only when that raises it, which ends the flood: visited
                // pixels now equal their strength and stop later runs. Values already in the mask
                // act as walls in the same way, and strengths of 0 or less can never pass.
                if (mask.getPixel (x, y0) >= v)
                    break;
                mask.setPixel ((uint8_t) v, x, y0);
                if (y0 > 0)
                {
                    // The flags push just the first pixel of a row of open neighbours, since the
                    // run started from it covers the rest. They are reset for each direction.
                    const bool q = mask.getPixel (x, y0 - 1) < strength (x, y0 - 1);
                    if (q && ! above)
                        stack.push_back ({ x, y0 - 1 });
                    above = q;
                }
                if (y0 < image.height - 1)
                {
                    const bool q = mask.getPixel (x, y0 + 1) < strength (x, y0 + 1);
                    if (q && ! below)
                        stack.push_back ({ x, y0 + 1 });
                    below = q;
                }
            }
        }
    }
}
} // namespace

TEST (SelectionMasks, ColourAndHueRanges)
{
    for (const auto& [w, h] : referenceSizes())
    {
        auto image = randomImage (w, h, 1);
        SxImageAlphaByte mask (w, h);
        colourRangeMask (*image, mask, makePixel (0, 120, 130, 140), 90, 200);
        for (int i = 0; i < w * h; ++i)
        {
            const uint32_t p = image->pixels[i];
            // The largest single channel difference decides, and alpha is ignored. Unselected
            // pixels get 255 - 200 = 55 instead of keeping their old value.
            const int d = std::max ({ std::abs ((int) pixelRed (p) - 120), std::abs ((int) pixelGreen (p) - 130), std::abs ((int) pixelBlue (p) - 140) });
            ASSERT_EQ (mask.pixels[i], d < 90 ? 200 : 55);
        }

        // Even the pixel that supplied the colour fails, because its difference of 0 is not below
        // 0.
        colourRangeMask (*image, mask, image->pixels[0], 0, 200);   // tolerance 0 selects nothing
        EXPECT_TRUE (std::all_of (mask.pixels, mask.pixels + w * h, [] (uint8_t v) { return v == 55; }));

        auto before = randomPlane (w, h, 2);
        SxImageAlphaByte hueMask (w, h);
        hueMask.copyPixelsFrom (*before);
        // A range of 40 around 350 crosses the end of the circle and takes in hues 311 to 360 and
        // 0 to 29. Saturation must also be above 50; the other pixels keep the random value from
        // before.
        hueRangeMask (*image, hueMask, 350, 40, 0, 7);
        for (int i = 0; i < w * h; ++i)
        {
            int s;
            const int hue = hueOf (image->pixels[i], &s);
            ASSERT_EQ (hueMask.pixels[i], hueDistance (hue, 350) < 40 && s > 50 ? 7 : before->pixels[i]);
        }
    }

    SxImageRgbaBytes two (2, 1);
    two.pixels[0] = makePixel (255, 255, 0, 22);    // hue 355 (-5.2 + 360)
    two.pixels[1] = makePixel (255, 128, 128, 128); // grey: saturation 0
    SxImageAlphaByte m (2, 1);
    // Hue 355 lies 7 from 2 across the wrap and so is within 10.
    hueRangeMask (two, m, 2, 10, 0, 255);
    EXPECT_EQ (hueOf (two.pixels[0]), 355);
    EXPECT_EQ (m.pixels[0], 255);
    EXPECT_EQ (m.pixels[1], 0);
    // A tolerance of 1000 covers the whole circle, so saturation alone keeps the grey pixel out.
    hueRangeMask (two, m, 0, 1000, 0, 255);
    EXPECT_EQ (m.pixels[1], 0);   // grey never
}

TEST (SelectionMasks, LabAndHueLists)
{
    const std::vector<uint32_t> colours { makePixel (255, 200, 30, 30), makePixel (255, 20, 90, 200) };
    float listed[2][3];
    labOf (colours[0], listed[0]);
    labOf (colours[1], listed[1]);

    for (const auto& [w, h] : referenceSizes())
    {
        auto image = randomImage (w, h, 3);
        auto before = randomPlane (w, h, 4);
        SxImageAlphaByte mask (w, h);
        mask.copyPixelsFrom (*before);
        labDistanceMask (*image, mask, colours, 60.0f);

        SxImageRgbaFloat lab (w, h);
        SxImageAlphaByte floatMask (w, h);
        floatMask.copyPixelsFrom (*before);

        for (int i = 0; i < w * h; ++i)
        {
            float p[3];
            labOf (image->pixels[i], p);
            // The float image carries L, a and b in its last three slots, the first being 0 here.
            // The listed colours are still passed as packed RGB pixels.
            lab.pixels[i] = { { 0.0f, p[0], p[1], p[2] } };
            bool near = false;
            for (const auto& c : listed)
                near = near || 60.0f > std::sqrt ((p[0] - c[0]) * (p[0] - c[0]) + (p[1] - c[1]) * (p[1] - c[1]) + (p[2] - c[2]) * (p[2] - c[2]));
            ASSERT_EQ (mask.pixels[i], near ? 255 : before->pixels[i]);
        }

        // Both forms must agree exactly, so the float one has to convert the listed colours in the
        // same way as the byte one.
        labDistanceMaskFloat (lab, floatMask, colours, 60.0f);
        EXPECT_TRUE (samePixels (floatMask, mask));

        // With maxGrey 0 nothing can be selected, because no grey level is below 0, and the whole
        // mask becomes 255 - 250 = 5.
        for (const int maxGrey : { 0, 1 })
        {
            SxImageAlphaByte hueMask (w, h);
            hueListMask (*image, hueMask, colours, 30, maxGrey, 250);
            for (int i = 0; i < w * h; ++i)
            {
                const uint32_t p = image->pixels[i];
                // The average is a whole-number division before the scaling: 255, 250, 250 gives
                // 251, not 251.67.
                const float grey = (float) ((pixelRed (p) + pixelGreen (p) + pixelBlue (p)) / 3) / 255.0f;
                bool selected = false;
                for (const uint32_t c : colours)
                    selected = selected || (hueDistance (hueOf (p), hueOf (c)) < 30 && (float) maxGrey > grey);
                ASSERT_EQ (hueMask.pixels[i], selected ? 250 : 5);
            }
        }
    }

    // maxGrey 1 admits every pixel but pure white.
    SxImageRgbaBytes whiteRed (2, 1);
    whiteRed.pixels[0] = 0xffffffffu;
    whiteRed.pixels[1] = makePixel (255, 255, 250, 250);
    SxImageAlphaByte m (2, 1);
    hueListMask (whiteRed, m, { 0xffffffffu }, 1, 1, 255);
    EXPECT_EQ (m.pixels[0], 0);
    EXPECT_EQ (m.pixels[1], 255);
}

TEST (SelectionMasks, FloodSelect)
{
    // A uniform image fills 255; a channel exactly at the tolerance gives strength 0.
    SxImageRgbaBytes uniform (40, 30);
    uniform.fill (makePixel (255, 10, 20, 30));
    // Blue is off by exactly 12, so D = 1 and the strength is 0. The flood has to go round this
    // pixel and still reach everything else.
    uniform.setPixel (makePixel (255, 10, 20, 30 + 12), 5, 5);
    SxImageAlphaByte mask (40, 30);
    floodSelect (uniform, mask, { 20.5f, 10.9f }, 12.0f, 12.0f, 12.0f, 12.0f);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ (mask.getPixel (x, y), x == 5 && y == 5 ? 0 : 255);

    const float tolerances[4] = { 60.0f, 0.0f, 40.0f, 255.0f };
    for (const auto& [w, h] : referenceSizes())
    {
        auto image = randomImage (w, h, 5, true);
        for (int i = 0; i < w * h; i += 3)
            image->pixels[i] = (image->pixels[i] & 0x00ffffffu) | (image->pixels[0] & 0xff000000u);   // share the seed's green
        // Starting from random values checks that pixels already at or above their strength keep
        // their value and block the flood.
        auto start = randomPlane (w, h, 6);
        SxImageAlphaByte got (w, h), expected (w, h);
        got.copyPixelsFrom (*start);
        expected.copyPixelsFrom (*start);
        floodSelect (*image, got, { (float) (w / 2), (float) (h / 2) }, tolerances[0], tolerances[1], tolerances[2], tolerances[3]);
        referenceFlood (*image, expected, w / 2, h / 2, tolerances);
        EXPECT_TRUE (samePixels (got, expected)) << w << " x " << h;
    }

    // A seed outside or not finite leaves the mask; a NaN tolerance counts as 0.
    auto before = mask.clone();
    // The seeds cover one step outside on the left, x equal to the width, NaN, infinity, and a
    // finite value far too large for an int.
    for (const SxStrokePoint seed : { SxStrokePoint { -1.0f, 3.0f }, SxStrokePoint { 40.0f, 3.0f }, SxStrokePoint { NAN, 3.0f },
                                      SxStrokePoint { 3.0f, INFINITY }, SxStrokePoint { 1.0e20f, 1.0e20f } })
    {
        floodSelect (uniform, mask, seed, 12.0f, 12.0f, 12.0f, 12.0f);
        EXPECT_TRUE (samePixels (mask, *before));
    }

    SxImageAlphaByte nanMask (40, 30), zeroMask (40, 30);
    floodSelect (uniform, nanMask, { 1, 1 }, NAN, NAN, NAN, NAN);
    floodSelect (uniform, zeroMask, { 1, 1 }, 0, 0, 0, 0);
    EXPECT_TRUE (samePixels (nanMask, zeroMask));

    // The mask's six pixels lie clear of the odd pixel at (5, 5), so they all come out 255.
    SxImageAlphaByte small (3, 2);
    floodSelect (uniform, small, { 1, 1 }, 12, 12, 12, 12);   // only the overlap
    EXPECT_TRUE (std::all_of (small.pixels, small.pixels + 6, [] (uint8_t v) { return v == 255; }));
}

TEST (SelectionMasks, Weights)
{
    // The average is taken first: (10 + 20 + 33) / 3 = 21.
    EXPECT_FLOAT_EQ (greyLevel (makePixel (0, 10, 20, 33)), 21.0f / 255.0f);
    EXPECT_FLOAT_EQ (highlightWeight (0xffffffffu, 1.0f, 0.2f), 1.0f);
    // Black lies (1 - 0) / 0.2 = 5 ranges below the top, so the weight is held at 0 instead of
    // going negative.
    EXPECT_FLOAT_EQ (highlightWeight (makePixel (255, 0, 0, 0), 1.0f, 0.2f), 0.0f);
    // g = 204 / 255 = 0.8: t = (0.9 - 0.8) / 0.2 = 0.5 -> 1 - 0.5 = 0.5.
    EXPECT_NEAR (highlightWeight (makePixel (255, 204, 204, 204), 0.9f, 0.2f), 0.5f, 1e-5f);

    const uint32_t middle = makePixel (255, 102, 102, 102);   // g = 0.4
    // The band 0.2 to 0.6 has its centre at 0.4, where the weight peaks. The next two bands put
    // 0.4 on their lower and upper edge, where it is exactly 0.
    EXPECT_NEAR (midBandWeight (middle, 0.2f, 0.6f), 1.0f, 1e-5f);
    EXPECT_EQ (midBandWeight (middle, 0.4f, 0.8f), 0.0f);
    EXPECT_EQ (midBandWeight (middle, 0.0f, 0.4f), 0.0f);
    // g - low = 0.1 of half 0.2: t = 0.5 -> 0.5.
    EXPECT_NEAR (midBandWeight (middle, 0.3f, 0.7f), 0.5f, 1e-5f);
    // The falling side mirrors the rising one: 0.5 - 0.4 = 0.1 of half 0.2.
    EXPECT_NEAR (midBandWeight (middle, 0.1f, 0.5f), 0.5f, 1e-5f);
}

TEST (SelectionMasks, ThreadCountsAndUnequalSizes)
{
    auto big = randomImage (900, 700, 7, true);
    // Results from the first thread count are kept here, and those of the later counts are
    // compared with them.
    std::unique_ptr<SxImageAlphaByte> first[3];
    for (const int threads : threadCounts())
    {
        ThreadCountScope scope (threads);
        SxImageAlphaByte a (900, 700), b (900, 700), c (900, 700);
        colourRangeMask (*big, a, 0x80808080u, 50, 255);
        labDistanceMask (*big, b, { 0x204080ffu }, 30.0f);
        hueListMask (*big, c, { 0xff0000ffu, 0x2080f0ffu }, 20, 1, 255);
        SxImageAlphaByte* made[3] = { &a, &b, &c };
        for (int k = 0; k < 3; ++k)
        {
            if (first[k] == nullptr)
                first[k] = made[k]->clone();
            else
                EXPECT_TRUE (samePixels (*made[k], *first[k])) << threads;
        }
    }

    auto image = randomImage (10, 10, 8);
    // One mask is wider but lower than the 10 x 10 image, the other narrower but taller, so both
    // sides need their own limit. The calls only have to finish.
    SxImageAlphaByte wide (20, 3), tall (3, 20);
    colourRangeMask (*image, wide, 0, 300, 255);
    hueRangeMask (*image, tall, 0, 400, 0, 255);
    labDistanceMask (*image, wide, { 0u }, 1000.0f);
    hueListMask (*image, tall, { 0u }, 400, 1, 255);
}

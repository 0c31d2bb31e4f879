#include "effects/SxEffectsTestHooks.h"
#include "effects/SxMaterial.h"
#include "effects/SxShadingKernel.h"
#include "effects/SxShadingOps.h"
#include "tests/core/SimdPathTesting.h"
#include "tests/effects/ShadingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

//==============================================================================
TEST (SxShadingOps, DrawOverShadowUsesIntegerDivision)
{
    EXPECT_EQ (drawOverShadow (makePixel (0, 1, 2, 3), makePixel (77, 9, 9, 9)), makePixel (77, 9, 9, 9));
    EXPECT_EQ (drawOverShadow (makePixel (255, 1, 2, 3), makePixel (77, 9, 9, 9)), makePixel (255, 1, 2, 3));

    // ta = 49, sa = 0: w = 0, channels (t * 49) / 49 exactly (a reciprocal would give t - 1).
    for (uint32_t c = 0; c < 256; ++c)
        ASSERT_EQ (drawOverShadow (makePixel (49, c, c, c), 0u), makePixel (49, c, c, c)) << c;

    // ta = 100 over an opaque shadow: w = div255 (155 * 255) = 155, alpha 255.
    const uint32_t r = drawOverShadow (makePixel (100, 200, 0, 0), makePixel (255, 0, 0, 100));
    EXPECT_EQ (r, makePixel (255, (200 * 100) / 255, 0, (100 * 155) / 255));
}

TEST (SxShadingOps, HeightMapRange)
{
    auto half = makeFlatMap (7, 3, 0.5f);
    const auto range = getHeightMapRange (*half);
    EXPECT_EQ (range.x, 0.5f);
    EXPECT_EQ (range.y, 0.5f);
    EXPECT_EQ (range.pressure, 1.0f);

    half->data[4] = -2.0f;
    half->data[20] = 9.0f;
    half->data[5] = std::nanf ("");
    EXPECT_EQ (getHeightMapRange (*half).x, -2.0f);
    EXPECT_EQ (getHeightMapRange (*half).y, 9.0f);

    const SxHeightMap empty;
    EXPECT_EQ (getHeightMapRange (empty).x, 65535.0f);
    EXPECT_EQ (getHeightMapRange (empty).y, -65535.0f);
}

class HeightRowScanPaths : public SimdPathTest
{
};

TEST_P (HeightRowScanPaths, ScanFollowsTheRule)
{
    // Widths below, at and beyond one vector and with a remainder; values with NaN, both
    // infinities, negatives and both zeros at every position class.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::mt19937 random (3);
    const float specials[] = { nan, inf, -inf, -3.5f, -0.0f, 0.0f, 7.25f, 1.0e-30f };

    for (const int width : { 0, 5, 8, 13, 37, 64 })
        for (int trial = 0; trial < 40; ++trial)
        {
            std::vector<float> row ((size_t) width);

            for (auto& v : row)
                v = random() % 4 == 0 ? specials[random() % 8] : (float) ((int) (random() % 2001) - 1000) / 16.0f;

            float lowest = inf, highest = -inf;
            bool negativeZero = false, negativeOrNaN = false;

            for (const float v : row)
            {
                if (v < lowest) lowest = v;
                if (v > highest) highest = v;
                negativeZero |= v == 0.0f && std::signbit (v);
                negativeOrNaN |= std::isnan (v) || v < 0.0f;
            }

            const auto scan = scanHeightRow (row.data(), width);
            // A zero's sign is only kept where no -0 and 0 meet.
            EXPECT_EQ (scan.lowest, lowest) << width << " " << trial;
            EXPECT_EQ (scan.highest, highest) << width << " " << trial;
            EXPECT_EQ (scan.negativeZero, negativeZero) << width << " " << trial;
            EXPECT_EQ (scan.negativeOrNaN, negativeOrNaN) << width << " " << trial;
        }
}

TEST_P (HeightRowScanPaths, MapRangeKeepsTheFirstOfTwoZeros)
{
    // The search takes a value only when it is smaller (larger), so of a 0 and a -0 the
    // first in reading order stays, whatever the rows and lanes.
    for (const bool minusFirst : { false, true })
    {
        auto map = makeFlatMap (40, 3, 2.0f);
        map->data[minusFirst ? 49 : 56] = -0.0f;   // one row, the later zero in an earlier lane
        map->data[minusFirst ? 56 : 49] = 0.0f;
        map->data[100] = 5.0f;
        const auto range = getHeightMapRange (*map);
        EXPECT_EQ (range.x, 0.0f);
        EXPECT_EQ (std::signbit (range.x), minusFirst);
        EXPECT_EQ (range.y, 5.0f);
    }
}

INSTANTIATE_TEST_SUITE_P (EveryPath, HeightRowScanPaths, VANTROKE_EVERY_SIMD_PATH);

TEST (SxShadingOps, CopyAlphaFromResizesTheMask)
{
    const auto image = makeNoiseImage (5, 4, 8);
    SxImageAlphaByte mask (2, 2);
    copyAlphaFrom (mask, image);
    ASSERT_EQ (mask.width, 5);
    ASSERT_EQ (mask.height, 4);

    for (int i = 0; i < 20; ++i)
        ASSERT_EQ (mask.pixels[i], pixelAlpha (image.pixels[i]));
}

//==============================================================================
TEST (SxShadingOps, PerspectiveBandsByCpuCount)
{
    using R = juce::Range<int>;
    const auto four = getPerspectiveBands (8, 4);
    ASSERT_EQ (four.size(), 4);
    EXPECT_EQ (four[0], R (0, 1));
    EXPECT_EQ (four[1], R (2, 2));
    EXPECT_EQ (four[2], R (3, 3));
    EXPECT_EQ (four[3], R (4, 7));

    const auto two = getPerspectiveBands (9, 2);
    EXPECT_EQ (two[0], R (0, 3));
    EXPECT_EQ (two[1], R (4, 8));
    EXPECT_EQ (getPerspectiveBands (9, 1)[0], R (0, 8));

    // A picture shorter than four rows leaves the helper bands empty and the caller all rows.
    EXPECT_EQ (getPerspectiveBands (3, 8).getLast(), R (0, 2));
}

TEST (SxShadingOps, PerspectiveDisplacementIsTheSameForEveryCpuCount)
{
    auto map = makeHillyMap (64, 48);
    const SxStrokePoint centre { 20.0f, 30.0f };
    SxMaterial still;
    SxMaterial moving;
    moving.heightDisplacement = 3.0f;

    std::unique_ptr<SxImageRgbaBytes> reference;

    for (const int cpus : { 1, 2, 3, 8 })
    {
        const ScopedCpuCount count (cpus);
        auto image = makeNoiseImage (64, 48, 21);
        const auto original = makeNoiseImage (64, 48, 21);
        applyPerspectiveDisplacement (image, *map, still, centre);
        ASSERT_TRUE (image.isEqualTo (original)) << cpus;

        applyPerspectiveDisplacement (image, *map, moving, centre);
        EXPECT_FALSE (image.isEqualTo (original));

        if (reference == nullptr)
            reference = image.clone();
        else
            EXPECT_TRUE (image.isEqualTo (*reference)) << cpus;
    }
}

TEST (SxShadingOps, HeightDisplacementOfThePicture)
{
    auto map = makeHillyMap (50, 40);
    SxMaterial material;
    material.heightDisplacement = 0.0f;
    material.setHeightMap (map.get(), false);
    const auto original = makeNoiseImage (50, 40, 6);

    auto unchanged = makeNoiseImage (50, 40, 6);
    applyHeightDisplacement (unchanged, *map, material);
    EXPECT_TRUE (unchanged.isEqualTo (original));

    material.heightDisplacement = 20.0f;
    material.setHeightMap (map.get(), false);
    auto single = makeNoiseImage (50, 40, 6);
    {
        const ScopedCpuCount count (1);
        applyHeightDisplacement (single, *map, material);
    }
    auto banded = makeNoiseImage (50, 40, 6);
    {
        const ScopedCpuCount count (8);
        applyHeightDisplacement (banded, *map, material);
    }
    EXPECT_FALSE (single.isEqualTo (original));
    EXPECT_TRUE (single.isEqualTo (banded));

    // Each pixel is the copy sampled at its displaced point.
    float x = 3.0f, y = 37.0f;
    displaceByHeight (x, y, *map, material.resolutionScale * material.heightDisplacement);
    uint32_t expected = 0;
    original.sampleAt (expected, x, y, 1);
    EXPECT_EQ (single.getPixel (3, 37), expected);
}

namespace
{
    /** Every pixel of the displaced picture against the rule: the copy sampled at the
        point displaceByHeight gives, kept inside the picture.
    */
    void expectDisplacedByRule (const SxImageRgbaBytes& original, const SxImageRgbaBytes& result, const SxHeightMap& map, float amount)
    {
        int mismatches = 0;

        for (int y = 0; y < original.height; ++y)
            for (int x = 0; x < original.width; ++x)
            {
                float px = (float) x, py = (float) y;
                displaceByHeight (px, py, map, amount);
                px = clampIntoSize (px, original.width);
                py = clampIntoSize (py, original.height);

                if (result.getPixel (x, y) != referenceBilinearSample (original, px, py) && ++mismatches < 5)
                    ADD_FAILURE() << "pixel " << x << ", " << y;
            }

        EXPECT_EQ (mismatches, 0);
    }
} // namespace

TEST (SxShadingOps, HeightDisplacementFollowsTheRuleOnEveryPixelAndThreadCount)
{
    // Large enough for several threads; maps of the picture's size (points moving a few
    // rows, dozens, or across several threads' rows; an odd height; negative heights
    // that move points away from the middle), smaller (read clamped), with steep heights
    // that push points past the edges, and with a NaN height (its point reads row 0).
    struct Case
    {
        int mapWidth, mapHeight;
        float heightScale, displacement;
        bool nanHeight = false;
    };

    for (const auto& c : { Case { 640, 480, 1.0f, 6.0f }, Case { 640, 480, 4.0f, 6.0f }, Case { 640, 480, 10.0f, 6.0f },
                           Case { 640, 481, 1.0f, 6.0f }, Case { 640, 480, -2.0f, 3.0f }, Case { 300, 200, 1.0f, 9.0f },
                           Case { 640, 480, 40.0f, 25.0f }, Case { 640, 480, 1.0f, 6.0f, true } })
    {
        const int pictureHeight = c.mapWidth == 640 ? c.mapHeight : 480;
        auto map = makeHillyMap (c.mapWidth, c.mapHeight);

        for (int64_t i = 0; i < map->getNumValues(); ++i)
            map->data[i] *= c.heightScale;

        if (c.nanHeight)
            map->data[map->getNumValues() - 7] = std::numeric_limits<float>::quiet_NaN();

        SxMaterial material;
        material.heightDisplacement = c.displacement;
        material.setHeightMap (map.get(), false);
        const auto original = makeNoiseImage (640, pictureHeight, 9);
        std::unique_ptr<SxImageRgbaBytes> first;

        // Every thread count, from a copy and in place, and the AVX2 and SSE2 paths forced
        // as well as the best one.
        struct Run
        {
            int cpus;
            bool inPlace;
            SxDisplacementPath path;
        };

        constexpr auto best = SxDisplacementPath::automatic;

        for (const auto& run : { Run { 1, false, best }, Run { 1, true, best }, Run { 3, true, best }, Run { 8, true, best },
                                 Run { 8, false, best }, Run { 3, true, SxDisplacementPath::avx2 }, Run { 3, true, SxDisplacementPath::sse2 } })
        {
            const ScopedCpuCount count (run.cpus);
            setHeightDisplacementPath (run.path);
            setHeightDisplacementInPlaceFrom (run.inPlace ? 0 : std::numeric_limits<int64_t>::max());
            auto image = makeNoiseImage (640, pictureHeight, 9);
            applyHeightDisplacement (image, *map, material);
            setHeightDisplacementPath (SxDisplacementPath::automatic);
            setHeightDisplacementInPlaceFrom (-1);

            if (first == nullptr)
            {
                first = image.clone();
                expectDisplacedByRule (original, image, *map, material.resolutionScale * material.heightDisplacement);
            }
            else
            {
                EXPECT_TRUE (image.isEqualTo (*first)) << run.cpus << (run.inPlace ? " in place" : " copy") << " path " << (int) run.path;
            }
        }
    }
}

TEST (SxShadingOps, DisplaceAroundACentre)
{
    auto map = makeFlatMap (10, 20, 1.0f);
    float x = 9.0f, y = 4.0f;
    displaceByHeightAround (x, y, 4.0f, 4.0f, *map, 0.5f);
    // x' = 9 - (9 - 4) / 5 * 1 * 2.75 * 0.5
    EXPECT_FLOAT_EQ (x, 9.0f - 5.0f / 5.0f * 2.75f * 0.5f);
    EXPECT_FLOAT_EQ (y, 4.0f);
}

//==============================================================================
TEST (SxShadingOps, ReliefAndMaskComposites)
{
    auto image = makeFilledImage (6, 6, makePixel (200, 100, 100, 100));
    SxImageAlphaByte grey (6, 6);

    for (int i = 0; i < 36; ++i)
        grey.pixels[i] = (uint8_t) (i < 18 ? 127 : 255);

    addRelief (image, grey, 0.5f);
    EXPECT_EQ (image.getPixel (0, 0), makePixel (200, 100, 100, 100));
    EXPECT_EQ (image.getPixel (0, 5), makePixel (200, 228, 228, 228));

    // A solid mask in an opaque colour draws the colour, at the offset.
    auto canvas = makeFilledImage (20, 20, makePixel (255, 0, 0, 0));
    SxImageAlphaByte square (20, 20);

    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 15; ++x)
            square.setPixel (255, x, y);

    drawBlurredMaskOver (canvas, square, makePixel (255, 0, 255, 0), 0.0f, 3.0f, 0.0f);
    EXPECT_EQ (canvas.getPixel (17, 10), makePixel (255, 0, 255, 0));
    EXPECT_EQ (canvas.getPixel (6, 10), makePixel (255, 0, 0, 0));

    // An inverted area draws nothing.
    auto untouched = makeFilledImage (20, 20, makePixel (255, 0, 0, 0));
    const SxBounds inverted { 10.0f, 0.0f, 5.0f, 19.0f };
    drawBlurredMaskOver (untouched, square, makePixel (255, 0, 255, 0), 2.0f, 0.0f, 0.0f, &inverted);
    EXPECT_EQ (untouched.getPixel (10, 10), makePixel (255, 0, 0, 0));

    // drawShadowMask reads the mask at (x + position - offset).
    auto shifted = makeFilledImage (20, 20, makePixel (255, 0, 0, 0));
    drawShadowMask (shifted, square, makePixel (255, 0, 0, 255), 0.0f, 2.0f, 0.0f, SxStrokePoint { 0.0f, 0.0f });
    EXPECT_EQ (shifted.getPixel (16, 10), makePixel (255, 0, 0, 255));
    EXPECT_EQ (shifted.getPixel (5, 10), makePixel (255, 0, 0, 0));
}

TEST (SxShadingOps, DropShadowBehindFillsTransparentPixelsOnly)
{
    SxImageRgbaBytes image (20, 20);

    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 15; ++x)
            image.setPixel (makePixel (255, 200, 200, 200), x, y);

    dropShadowBehind (image, makePixel (255, 0, 0, 0), 0.0f, 4.0f, 4.0f);
    EXPECT_EQ (image.getPixel (10, 10), makePixel (255, 200, 200, 200));
    EXPECT_EQ (image.getPixel (17, 17), makePixel (255, 0, 0, 0));
    EXPECT_EQ (image.getPixel (2, 2), 0u);
}

//==============================================================================
TEST (SxShadingOps, EmbossOfAFlatHeightChangesNothing)
{
    SxImageAlphaByte flat (30, 20);

    for (int i = 0; i < 600; ++i)
        flat.pixels[i] = 90;

    const auto original = makeNoiseImage (30, 20, 14);
    auto image = makeNoiseImage (30, 20, 14);
    applyEmbossLightingStub (image, flat, nullptr, 1.0f, 135.0f, 30.0f, 2.0f, 0.0f, 0.5f);
    EXPECT_TRUE (image.isEqualTo (original));

    // Tiled at another scale the flat source is still flat.
    applyEmbossLighting (image, flat, nullptr, 0.5f, 135.0f, 30.0f, 2.0f, 0.0f, 0.5f);
    EXPECT_TRUE (image.isEqualTo (original));

    SxImageAlphaByte grey (30, 20);
    embossFrom (grey, flat, 1.0f, 135.0f, 30.0f, 2.0f);

    for (int i = 0; i < 600; ++i)
        ASSERT_EQ (grey.pixels[i], 128);
}

TEST (SxShadingOps, EmbossLightsSlopesFacingTheLight)
{
    // A ramp rising to the right: its normal leans left (-x).
    SxImageAlphaByte ramp (40, 10);

    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x)
            ramp.setPixel ((uint8_t) (x * 6), x, y);

    auto facing = makeFilledImage (40, 10, makePixel (255, 100, 100, 100));
    auto away = makeFilledImage (40, 10, makePixel (255, 100, 100, 100));
    applyEmbossLighting (facing, ramp, nullptr, 1.0f, -90.0f, 30.0f, 50.0f, 0.0f, 0.0f);   // light from -x
    applyEmbossLighting (away, ramp, nullptr, 1.0f, 90.0f, 30.0f, 50.0f, 0.0f, 0.0f);     // light from +x
    EXPECT_GT (pixelRed (facing.getPixel (20, 5)), 100u);
    EXPECT_LT (pixelRed (away.getPixel (20, 5)), 100u);
    EXPECT_EQ (pixelAlpha (facing.getPixel (20, 5)), 255u);

    // A full mask holds the effect back; embossing a mask from itself reads a copy.
    SxImageAlphaByte full (40, 10);

    for (int i = 0; i < 400; ++i)
        full.pixels[i] = 255;

    auto held = makeFilledImage (40, 10, makePixel (255, 100, 100, 100));
    applyEmbossLighting (held, ramp, &full, 1.0f, -90.0f, 30.0f, 50.0f, 0.0f, 0.0f);
    EXPECT_EQ (held.getPixel (20, 5), makePixel (255, 100, 100, 100));

    auto self = ramp.clone();
    embossFrom (*self, *self, 1.0f, -90.0f, 30.0f, 1.0f);
    SxImageAlphaByte separate (40, 10);
    embossFrom (separate, ramp, 1.0f, -90.0f, 30.0f, 1.0f);

    for (int i = 0; i < 400; ++i)
        ASSERT_EQ (self->pixels[i], separate.pixels[i]);
}

TEST (SxShadingOps, BumpLighting)
{
    SxImageAlphaByte flat (16, 16);

    for (int i = 0; i < 256; ++i)
        flat.pixels[i] = 50;

    const auto original = makeFilledImage (16, 16, makePixel (200, 120, 60, 30));

    // Elevation 0 has no light height to divide by: unchanged.
    auto horizon = makeFilledImage (16, 16, makePixel (200, 120, 60, 30));
    applyBumpLighting (horizon, flat, 1.0f, 45.0f, 0.0f, 1.0f, 10.0f);
    EXPECT_TRUE (horizon.isEqualTo (original));

    // A flat surface takes shade Lz: each channel c becomes trunc (c * Lz / (sin el * 255)).
    auto lit = makeFilledImage (16, 16, makePixel (200, 120, 60, 30));
    applyBumpLighting (lit, flat, 1.0f, 45.0f, 90.0f, 1.0f, 10.0f);
    const float sinEl = std::sin (90.0f * juce::MathConstants<float>::pi / 180.0f);
    const auto lz = (int) (sinEl * 255.9f);
    EXPECT_EQ (pixelRed (lit.getPixel (5, 5)), (uint32_t) (int) ((float) (uint16_t) (120 * lz) / (sinEl * 255.0f)));
    EXPECT_EQ (pixelAlpha (lit.getPixel (5, 5)), 200u);

    // Only rows 1..h-3 and columns 1..w-2 are written.
    EXPECT_EQ (lit.getPixel (0, 5), original.getPixel (0, 5));
    EXPECT_EQ (lit.getPixel (5, 14), original.getPixel (5, 14));
}

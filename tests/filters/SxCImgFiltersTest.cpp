/*
 * Checks the CImg-based filters in four groups: conversion between pixel images and CImg planes,
 * gradient maps and watershed fills, smoothing by line integrals, and tensor-driven anisotropic
 * smoothing. The filters work in place, so a test usually clones its input first and compares the
 * result with that clone, with arithmetic worked out by hand, or with CImg's own routine. Pixel
 * images keep alpha in the low byte, while the CImg side holds just the three colour planes, so
 * many tests check alpha separately. The SIMD switch is state shared between tests and has to be
 * on again when a test ends.
 */
#include "SxFilterTestUtils.h"
#include "core/properties/SxImagePersistence.h"
#include "filters/SxFilterSimd.h"
#include "filters/cimg/SxCImgBridge.h"
#include "filters/cimg/SxCImgEdges.h"
#include "filters/cimg/SxCImgSmoothing.h"
#include "filters/cimg/SxLineIntegral.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

using namespace filtertest;

namespace
{
// Every ordered comparison with NaN is false, so a range check that only looks for values outside
// its limits lets it through; the tests use it as a pixel value and as an argument.
const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

// Reads one byte of a pixel in memory order. Byte 0 is alpha and bytes 1 to 3 are the colours:
// after a fill with 0x11223344 the tests expect 0x44 at c = 0. c indexes the local array
// unchecked, so it must stay within 0 to 3.
uint8_t channelAt (const SxImageRgbaBytes& image, int x, int y, int c)
{
    uint8_t b[4];
    image.getPixelBytes (b, x, y);
    return b[c];
}

std::unique_ptr<SxImageRgbaBytes> filledRgba (int w, int h, uint32_t pixel)
{
    auto image = std::make_unique<SxImageRgbaBytes> (w, h);
    image->fill (pixel);
    return image;
}

/** A dark bowl (0 at its centre) on the left and a bright dome (255 at its centre)
        on the right: the centres are the gradient's only strict minima. */
std::unique_ptr<SxImageAlphaByte> bowlAndDome()
{
    // The odd sizes leave room for two centres, (8, 8) and (24, 8), each eight pixels away from
    // its nearest borders.
    auto image = std::make_unique<SxImageAlphaByte> (33, 17);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 33; ++x)
        {
            // dl and dr are squared distances to the two centres, so no square root is needed.
            const int dl = (x - 8) * (x - 8) + (y - 8) * (y - 8), dr = (x - 24) * (x - 24) + (y - 8) * (y - 8);
            // The limits keep the halves apart: the left never exceeds 120 and the right never
            // falls below 135. On row 8, x = 3 gives 2 x 25 = 50 and x = 29 gives 255 - 50 = 205.
            image->setPixel ((uint8_t) (x < 16 ? std::min (120, 2 * dl) : std::max (135, 255 - 2 * dr)), x, y);
        }
    return image;
}
} // namespace

//==============================================================================
TEST (SxCImgBridge, FloatRoundTripKeepsEveryByte)
{
    // One row of 256 pixels holds each byte value exactly once, so a single lost level shows up in
    // the memcmp.
    SxImageAlphaByte all (256, 1), back (256, 1);
    for (int v = 0; v < 256; ++v)
        all.pixels[v] = (uint8_t) v;
    cimgFloatToAlpha (alphaToCImgFloat (all), back);
    EXPECT_EQ (0, std::memcmp (all.pixels, back.pixels, 256));

    cimgBytesToAlpha (alphaToCImgBytes (all), back);
    EXPECT_EQ (0, std::memcmp (all.pixels, back.pixels, 256));

    // Out of range and NaN values clamp.
    SxCImgFloat odd (4, 1, 1, 1);
    odd[0] = -0.5f;
    odd[1] = 2.0f;
    odd[2] = notANumber;
    odd[3] = 0.5f;
    SxImageAlphaByte out (4, 1);
    cimgFloatToAlpha (odd, out);
    EXPECT_EQ (out.pixels[0], 0);
    EXPECT_EQ (out.pixels[1], 255);
    EXPECT_EQ (out.pixels[2], 0);
    // 0.5 x 255 = 127.5 becomes 127, so the way back truncates and does not round.
    EXPECT_EQ (out.pixels[3], 127);
}

TEST (SxCImgBridge, PlaneConvertersVectorAndScalarFollowTheLayout)
{
    // 37 wide: two 16-pixel blocks and a tail; plane c holds byte c + 1 of each pixel.
    const int w = 37, h = 3;
    // Two different noise images are used, so that a merge which left the old colour bytes in
    // place could not pass.
    const auto image = makeNoiseRgba (w, h, 11);
    const auto values = makeNoiseRgba (w, h, 12);
    SxCImgBytes planes (w, h, 1, 3);
    // The planes are plain test data taken from bytes 0 to 2 of the second image; the merge must
    // still write plane c to byte c + 1.
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                planes (x, y, 0, c) = channelAt (*values, x, y, c);

    for (const bool simd : { true, false })
    {
        SCOPED_TRACE (simd);
        // Both code paths run against the same per-pixel expectations, so they are also held equal
        // to each other.
        setFiltersUseSimd (simd);
        const auto split = rgbaToCImgBytes (*image);
        // The clone supplies the alpha bytes, which the merge must leave as they were.
        auto merged = image->clone();
        cimgBytesToRgba (planes, *merged);

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                for (int c = 0; c < 3; ++c)
                {
                    ASSERT_EQ (split (x, y, 0, c), channelAt (*image, x, y, c + 1));
                    ASSERT_EQ (channelAt (*merged, x, y, c + 1), planes (x, y, 0, c));
                }
                ASSERT_EQ (channelAt (*merged, x, y, 0), channelAt (*image, x, y, 0));
            }
    }
    // The setting outlives this test, so it is switched back on for the tests that follow.
    setFiltersUseSimd (true);
}

TEST (SxCImgBridge, ColourPlanesAlphaOpaqueOrKept)
{
    auto image = makeNoiseRgba (7, 5, 3);
    const auto planes = rgbaToCImgBytes (*image);
    ASSERT_EQ (planes.spectrum(), 3);
    EXPECT_EQ (planes (2, 3, 0, 0), channelAt (*image, 2, 3, 1));
    EXPECT_EQ (planes (2, 3, 0, 2), channelAt (*image, 2, 3, 3));

    // Going through float must not cost any byte a level, so the result has to equal the direct
    // conversion.
    const auto viaFloat = rgbaToCImgBytesViaFloat (*image);
    EXPECT_TRUE (viaFloat == planes);

    // The float converters expect colours from 0 to 1, hence the division of the byte planes by
    // 255.
    SxCImgFloat unit (planes);
    unit /= 255.0f;
    SxImageRgbaBytes opaque (7, 5), kept (7, 5);
    // Both targets start with alpha 0x44. The opaque variant must replace it with 255, the other
    // must keep it, and the colours must be the same in both.
    opaque.fill (0x11223344u);
    kept.fill (0x11223344u);
    cimgFloatToRgbaOpaque (unit, opaque);
    cimgFloatToRgba (unit, kept);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
        {
            EXPECT_EQ (channelAt (opaque, x, y, 0), 255);
            EXPECT_EQ (channelAt (kept, x, y, 0), 0x44);
            for (int c = 1; c <= 3; ++c)
            {
                EXPECT_EQ (channelAt (opaque, x, y, c), channelAt (*image, x, y, c));
                EXPECT_EQ (channelAt (kept, x, y, c), channelAt (*image, x, y, c));
            }
        }
}

TEST (SxCImgBridge, BlurSigmaRulesAndAlpha)
{
    auto image = makeNoiseRgba (400, 300, 8);
    auto byPercent = image->clone();
    // A negative sigma is a percentage of the longer side: 2 % of 400 is 8, the sigma used on the
    // next line. The sides differ on purpose, as 2 % of 300 would be 6.
    blurRgbaCImg (*byPercent, -2.0f);
    blurRgbaCImg (*image, 8.0f);
    EXPECT_TRUE (byPercent->isEqualTo (*image));

    // Alpha stays; a constant stays constant.
    auto constant = filledRgba (40, 30, 0x80402010u);
    blurRgbaCImg (*constant, 3.0f);
    bilateralBlurRgbaCImg (*constant, 3.0f, 20.0f, 10.0f, 2);
    // Comparing the whole packed pixel checks the three colours and the alpha 0x10 together.
    for (int i = 0; i < 40 * 30; ++i)
        ASSERT_EQ (constant->pixels[i], 0x80402010u);

    // Passes 0, non-finite values and 0 quantise levels change nothing.
    auto noise = makeNoiseRgba (30, 20, 2);
    auto before = noise->clone();
    bilateralBlurRgbaCImg (*noise, 3.0f, 20.0f, 10.0f, 0);
    bilateralBlurRgbaCImg (*noise, notANumber, 20.0f, 10.0f, 1);
    blurRgbaCImg (*noise, infinity);
    quantizeRgbaCImg (*noise, 0);
    EXPECT_TRUE (noise->isEqualTo (*before));

    quantizeRgbaCImg (*noise, 2);
    std::set<int> values;
    // Only byte 1 of each pixel is collected; with two levels it may take two distinct values at
    // most.
    for (int i = 0; i < 30 * 20; ++i)
        values.insert (channelAt (*noise, i % 30, i / 30, 1));
    EXPECT_LE (values.size(), 2u);
}

TEST (SxCImgBridge, BilateralKeepsAStepSharperThanAGaussian)
{
    // The left half is 0xFF0000FF, so byte 1 steps from 0 to 255 at x = 20 while alpha is 255 on
    // both sides.
    auto step = filledRgba (40, 20, 0xFF000000u | 0xFFu);
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            step->setPixel (0xFFFFFFFFu, x, y);
    auto gaussian = step->clone();
    bilateralBlurRgbaCImg (*step, 3.0f, 10.0f, 10.0f, 1);
    blurRgbaCImg (*gaussian, 3.0f);
    // x = 18 lies two pixels left of the step and started at 0, so its value is exactly what bled
    // across. The bilateral filter must let less through than the Gaussian of the same sigma.
    EXPECT_LT (std::abs (channelAt (*step, 18, 10, 1) - 0), std::abs (channelAt (*gaussian, 18, 10, 1) - 0));
    EXPECT_EQ (channelAt (*step, 18, 10, 0), 255);
}

TEST (SxCImgBridge, ResizeLanczosSizes)
{
    auto image = makeNoiseRgba (21, 13, 4);
    auto same = image->clone();
    same->resizeLanczos (21.0f, 13.0f);
    EXPECT_TRUE (same->isEqualTo (*image));

    auto bigger = filledRgba (10, 8, 0x40302010u);
    // Fractional sizes truncate: 25.7 x 16.2 becomes 25 x 16.
    bigger->resizeLanczos (25.7f, 16.2f);
    ASSERT_EQ (bigger->width, 25);
    ASSERT_EQ (bigger->height, 16);
    // Resampling a constant must return it exactly, alpha included, so the weights may not add any
    // gain or ringing.
    for (int i = 0; i < 25 * 16; ++i)
        ASSERT_EQ (bigger->pixels[i], 0x40302010u);

    auto tooBig = image->clone();
    // An oversized request is refused and leaves the image alone, unlike the sizes below 1 further
    // down, which empty it.
    tooBig->resizeLanczos (1e6f, 1e6f);
    EXPECT_TRUE (tooBig->isEqualTo (*image));

    // Each of these widths is NaN or truncates to 0 or less. The height of 10 is valid, yet both
    // dimensions must become 0.
    for (float size : { 0.0f, 0.5f, -5.0f, notANumber })
    {
        auto emptied = image->clone();
        emptied->resizeLanczos (size, 10.0f);
        EXPECT_EQ (emptied->width, 0);
        EXPECT_EQ (emptied->height, 0);
        EXPECT_TRUE (emptied->isEmpty());
    }
}

//==============================================================================
TEST (SxCImgEdges, ConstantImagesFillWithZeroAndKeepAlpha)
{
    // A flat gradient has no strict minimum to seed a basin, so the result is 0 everywhere and not
    // the input grey of 90.
    auto grey = filledAlpha (20, 10, 90);
    grey->watershedFill (255.0f, 1.0f);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ (grey->pixels[i], 0);

    auto colour = filledRgba (20, 10, 0x7F304050u);
    colour->watershedFill (10.0f, 1.0f);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ (colour->pixels[i], 0x50u); // alpha is the low byte
}

TEST (SxCImgEdges, BlackSeedKeepsItsBasinBlack)
{
    auto grey = bowlAndDome();
    grey->watershedFill (255.0f, 0.0f);
    // The pixels off centre prove the fill: (3, 8) starts at 50 and must take the 0 of its centre,
    // (29, 8) starts at 205 and must take 255. Since one seed's value is 0, black must not be
    // mistaken for a pixel that no basin has reached.
    EXPECT_EQ (grey->getPixel (8, 8), 0);
    EXPECT_EQ (grey->getPixel (3, 8), 0);
    EXPECT_EQ (grey->getPixel (24, 8), 255);
    EXPECT_EQ (grey->getPixel (29, 8), 255);

    SxImageRgbaBytes colour (33, 17);
    colour.copyFromAlphaByte (*bowlAndDome());
    colour.watershedFill (10.0f, 0.0f);
    EXPECT_EQ (colour.getPixel (3, 8), 0xFFu); // black, alpha kept
    EXPECT_EQ (colour.getPixel (29, 8), 0xFFFFFFFFu); // every channel from the same seed
}

TEST (SxCImgEdges, MapsSaturateAndGreyDiffersFromColour)
{
    // A hard step: the unnormalised magnitude passes 1, the byte must stay 255.
    auto step = filledAlpha (12, 8, 0);
    // Rows are 12 bytes apart, so bytes 6 to 11 of each row turn white and the edge lies between x
    // = 5 and x = 6.
    for (int y = 0; y < 8; ++y)
        std::memset (step->pixels + y * 12 + 6, 255, 6);

    SxCImgFloat field = alphaToCImgFloat (*step);
    gradientMagnitudeCImgScheme (field, 0.0f, 1.0f, false, 2);
    // Without a magnitude above 1 the comparison below would say nothing about saturation, so the
    // test stops here.
    ASSERT_GT (field.max(), 1.0f);
    auto map = step->clone();
    map->gradientMagnitudeMap (0.0f, 1.0f, false);
    // The expected byte is the floor of the magnitude times 255, capped at 255. A magnitude of 1.2
    // gives 306 and so 255; keeping just the low byte would give 50.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ (map->getPixel (x, y), (uint8_t) std::min (255.0f, std::floor (field (x, y) * 255.0f)));

    SxImageRgbaBytes colour (12, 8);
    colour.copyFromAlphaByte (*step);
    colour.gradientMagnitudeMap (0.0f, 1.0f, false);
    // The colour image holds the same grey values, so one differing pixel is enough to show that
    // the two maps are computed differently.
    bool differs = false;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
        {
            ASSERT_EQ (channelAt (colour, x, y, 0), 255);
            differs |= channelAt (colour, x, y, 1) != map->getPixel (x, y);
        }
    EXPECT_TRUE (differs);

    auto normalised = step->clone();
    normalised->gradientMagnitudeMap (1.0f, 0.5f, true);
    // Normalising must bring the strongest of the 12 x 8 = 96 pixels up to 255.
    EXPECT_EQ (*std::max_element (normalised->pixels, normalised->pixels + 96), 255);
}

TEST (SxCImgEdges, FloodEqualsCImgWatershedOnRandomFields)
{
    // Coarse gradient levels make many equal priorities, so the queue's tie order shows;
    // the last case queues about 70 000 pixels at once (a deep heap).
    struct Case
    {
        // levels is the number of distinct gradient values, so 1 makes the whole field tie; about
        // one pixel in seedOneIn becomes a seed, and 1 makes every pixel one.
        int w, h, levels, seedOneIn;
    };
    const Case cases[] = { { 1, 1, 4, 1 }, { 1, 17, 3, 5 }, { 23, 1, 3, 4 }, { 2, 2, 2, 3 }, { 9, 7, 2, 6 }, { 40, 30, 4, 25 }, { 40, 30, 1000, 60 }, { 64, 48, 1, 200 }, { 257, 131, 6, 150 }, { 700, 500, 50, 20 } };
    // The generator state runs on through all cases and rounds, so adding or moving a case changes
    // the fields of those after it.
    uint32_t state = 91;

    for (const auto& c : cases)
        for (int round = 0; round < 4; ++round)
        {
            SxCImgFloat gradient (c.w, c.h, 1, 1);
            // The values are multiples of 1 / levels below 1: with 4 levels they are 0, 0.25, 0.5
            // and 0.75.
            for (size_t i = 0; i < gradient.size(); ++i)
                gradient[i] = (float) (nextValue (state) % (uint32_t) c.levels) / (float) c.levels;
            if (round == 3) // NaN priorities compare false both ways, also in the flood
                for (size_t i = 0; i < gradient.size(); i += 7)
                    gradient[i] = notANumber;

            SxCImgBytes seeds (c.w, c.h, 1, 1, 0);
            cimg_library::CImg<int> expected (c.w, c.h, 1, 1, 0);
            int count = 0;
            for (size_t i = 0; i < seeds.size(); ++i)
                if (nextValue (state) % (uint32_t) c.seedOneIn == 0)
                {
                    // The flood gets a plain mask, whereas CImg needs numbered labels. Numbering
                    // the seeds in scan order here also fixes the order in which
                    // growWatershedLabels must number them.
                    seeds[i] = 1;
                    expected[i] = ++count;
                }
            // CImg floods the highest priority first, so the gradient is negated to let low values
            // fill first. The false argument restricts growth to the four direct neighbours. With
            // no seeds the expected labels simply stay 0.
            if (count > 0)
                expected.watershed (-gradient, false);

            std::vector<size_t> positions;
            const auto labels = growWatershedLabels (gradient, seeds, positions);
            // The flood reports one position per seed through its output argument.
            ASSERT_EQ (positions.size(), (size_t) count);
            for (size_t i = 0; i < labels.size(); ++i)
                ASSERT_EQ (labels[i], expected[i]) << c.w << " x " << c.h << " round " << round << " pixel " << i;
        }
}

TEST (SxCImgEdges, TinyAndHostileImagesFinish)
{
    // Images one or two pixels across have no inner pixels, so each neighbour access meets a
    // border. The loop checks no values; the calls just have to return.
    for (auto [w, h] : { std::pair { 1, 9 }, std::pair { 9, 1 }, std::pair { 2, 2 }, std::pair { 1, 1 } })
    {
        auto grey = makeNoiseAlpha (w, h, 3);
        grey->watershedFill (255.0f, 1.0f);
        grey->gradientMagnitudeMap (1.0f, 2.0f, true);
        auto colour = makeNoiseRgba (w, h, 4);
        colour->watershedFill (10.0f, -1.0f);
        colour->gradientMagnitudeMap (notANumber, notANumber, false);
    }

    // The lone pixel of a 1 x 1 image is a seed: it keeps its own value.
    auto one = filledAlpha (1, 1, 77);
    // Compare the flat 20 x 10 image above, which has no seed and turns to 0.
    one->watershedFill (255.0f, 0.0f);
    EXPECT_EQ (one->pixels[0], 77);

    SxImageAlphaByte empty;
    empty.watershedFill (10.0f, 1.0f);
}

//==============================================================================
TEST (SxLineIntegral, AnglesOfTheFan)
{
    // The fan starts at half the remainder of 360 divided by the step. For 70 the remainder is 10,
    // so the angles are 5, 75, 145, 215, 285 and 355; for 30 and 45 it is 0 and the fan starts at
    // 0.
    EXPECT_EQ (integralLineAngles (30.0f).size(), 12u);
    EXPECT_EQ (integralLineAngles (45.0f).size(), 8u);
    const auto seventy = integralLineAngles (70.0f);
    ASSERT_EQ (seventy.size(), 6u);
    EXPECT_EQ (seventy.front(), 5.0);
    EXPECT_EQ (seventy.back(), 355.0);
    // Steps below 1 and NaN yield no angles, which keeps the step from being used as a divisor or
    // loop increment.
    EXPECT_TRUE (integralLineAngles (0.5f).empty());
    EXPECT_TRUE (integralLineAngles (notANumber).empty());
}

TEST (SxLineIntegral, ConstantImagesLoseTheTruncatedShares)
{
    struct Case
    {
        uint8_t value;
        float step;
        int expected;
    };
    // Each direction adds its share truncated to an integer. 100 over 12 directions is 8 each, so
    // 96; 255 gives 12 x 21 = 252, 8 x 31 = 248 and 6 x 42 = 252.
    for (const auto c : { Case { 100, 30.0f, 96 }, Case { 255, 30.0f, 252 }, Case { 255, 45.0f, 248 }, Case { 255, 70.0f, 252 } })
    {
        auto image = filledRgba (16, 12, 0x10u | (uint32_t) c.value << 8 | (uint32_t) c.value << 16 | (uint32_t) c.value << 24);
        image->smoothAnisotropic (5.0f, 0.8f, c.step, 1.0f, nullptr, nullptr);
        // Multiplying by 0x01010100 copies the expected value into the three colour bytes and
        // leaves the low byte free for alpha.
        for (int i = 0; i < 16 * 12; ++i)
            ASSERT_EQ (image->pixels[i], 0x10u | (uint32_t) c.expected * 0x01010100u) << (int) c.value << " " << c.step;
    }
}

TEST (SxLineIntegral, ZeroFieldAddsTheOwnValueAndZeroLengthGivesZero)
{
    auto image = makeNoiseRgba (11, 9, 6);
    // With an all-zero field a walk never leaves its pixel, so each of the 12 directions adds that
    // pixel's own value.
    const SxCImgFloat zero (11, 9, 1, 3, 0.0f);
    auto walked = image->clone();
    walked->smoothAnisotropic (10.0f, 1.0f, 30.0f, 1.0f, &zero, nullptr);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 11; ++x)
        {
            EXPECT_EQ (channelAt (*walked, x, y, 0), channelAt (*image, x, y, 0));
            // The integer division repeats the truncation per direction: 200 / 12 = 16, and 12 x
            // 16 = 192.
            for (int c = 1; c <= 3; ++c)
                ASSERT_EQ (channelAt (*walked, x, y, c), 12 * (channelAt (*image, x, y, c) / 12));
        }

    auto noAmplitude = image->clone();
    noAmplitude->smoothAnisotropic (0.0f, 1.0f, 30.0f, 1.0f, &zero, nullptr);
    // The mask is never filled, so the test relies on a new image starting at 0. Zero amplitude
    // and zero mask both leave no length to integrate, which yields black with alpha kept, not the
    // source colours.
    SxImageAlphaByte zeroMask (11, 9);
    auto masked = image->clone();
    masked->smoothAnisotropic (10.0f, 1.0f, 30.0f, 1.0f, &zero, &zeroMask);
    for (int i = 0; i < 11 * 9; ++i)
    {
        EXPECT_EQ (noAmplitude->pixels[i], image->pixels[i] & 0xFFu);
        EXPECT_EQ (masked->pixels[i], image->pixels[i] & 0xFFu);
    }
}

TEST (SxLineIntegral, RefusedArgumentsLeaveTheImage)
{
    auto image = makeNoiseRgba (10, 8, 7);
    const auto before = image->clone();
    SxImageAlphaByte smallMask (5, 5);
    // A mask of full strength leaves its size as the only reason for refusing it.
    std::memset (smallMask.pixels, 255, 25);
    // The pairs hold the angle step first and dl second, but the call takes dl before the angle
    // step. All refused calls share one image, so a change made by any of them shows in the
    // comparison at the end.
    for (auto [step, dl] : { std::pair { 0.5f, 1.0f }, std::pair { 30.0f, 0.0f }, std::pair { 30.0f, -1.0f }, std::pair { notANumber, 1.0f }, std::pair { 30.0f, infinity } })
        image->smoothAnisotropic (5.0f, dl, step, 1.0f, nullptr, nullptr);
    image->smoothAnisotropic (infinity, 1.0f, 30.0f, 1.0f, nullptr, nullptr);
    image->smoothAnisotropic (5.0f, 1.0f, 30.0f, 1.0f, nullptr, &smallMask);
    EXPECT_TRUE (image->isEqualTo (*before));

    // A huge length on a zero field is bounded by the step cap and still exact.
    const SxCImgFloat zero (10, 8, 1, 3, 0.0f);
    image->smoothAnisotropic (1e30f, 1e-30f, 1.0f, 1e30f, &zero, nullptr);
    // A 1 degree step gives 360 directions, and a byte divided by 360 truncates to 0, so the
    // expected colour is 0.
    EXPECT_EQ (channelAt (*image, 3, 3, 1), 360 * (channelAt (*before, 3, 3, 1) / 360));
}

TEST (SxLineIntegral, DiffusionKeepsConstantsAndAlpha)
{
    auto constant = filledAlpha (30, 20, 140);
    constant->diffuseAlongTensors (3.0f, nullptr);
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ (constant->pixels[i], 140);

    // Amount 0 still makes one pass; an amount whose pass count truncates below 0 none
    // (bytes pass the 16-bit plane unchanged).
    auto noise = makeNoiseAlpha (30, 20, 5);
    SxCImgFloat field (30, 20, 1, 3, 0.0f);
    // The shared channel is a view into field, so this fill writes to the field itself and leaves
    // the other two channels at 0.
    field.get_shared_channel (0).fill (1.0f);
    auto once = noise->clone(), none = noise->clone();
    once->diffuseAlongTensors (0.0f, &field);
    none->diffuseAlongTensors (-10.0f, &field);
    EXPECT_NE (0, std::memcmp (once->pixels, noise->pixels, 600));
    EXPECT_EQ (0, std::memcmp (none->pixels, noise->pixels, 600));

    // A field of another size is refused.
    const SxCImgFloat small (10, 10, 1, 3, 1.0f);
    // One clone goes through both refused calls, so either of them changing a byte fails the test.
    auto refused = noise->clone();
    refused->diffuseAlongTensors (1.0f, &small);
    refused->diffuseAlongTensors (notANumber, nullptr);
    EXPECT_EQ (0, std::memcmp (refused->pixels, noise->pixels, 600));

    auto colour = makeNoiseRgba (24, 16, 9);
    auto colourBefore = colour->clone();
    colour->diffuseAlongTensors (0.5f);
    for (int i = 0; i < 24 * 16; ++i)
        ASSERT_EQ (colour->pixels[i] & 0xFFu, colourBefore->pixels[i] & 0xFFu);
}

//==============================================================================
TEST (SxCImgSmoothing, WorkingSizesAndSettings)
{
    int w = 0, h = 0;
    // The longer side becomes 1001 whether the image shrinks or grows, and the other follows the
    // aspect ratio: 3000 x 1000 / 4000 + 1 = 751 and 300 x 1000 / 500 + 1 = 601.
    anisotropicWorkingSize (4000, 3000, w, h);
    EXPECT_EQ (w, 1001);
    EXPECT_EQ (h, 751);
    anisotropicWorkingSize (500, 300, w, h);
    EXPECT_EQ (w, 1001);
    EXPECT_EQ (h, 601);

    // Zero still means one run, and large requests stop at the cap.
    EXPECT_EQ (anisotropicBlurRuns (0), 1);
    EXPECT_EQ (anisotropicBlurRuns (1), 1);
    EXPECT_EQ (anisotropicBlurRuns (3), 3);
    EXPECT_EQ (anisotropicBlurRuns (1 << 30), maxAnisotropicPasses);

    struct Case
    {
        int quality;
        float angle, precision;
    };
    // Qualities 2 and 1 have their own settings; 0 and the out-of-range 7 share the same pair.
    for (const auto c : { Case { 2, 70.0f, 1.1f }, Case { 1, 95.0f, 1.1f }, Case { 0, 130.0f, 0.65f }, Case { 7, 130.0f, 0.65f } })
    {
        float angle = 0, precision = 0;
        anisotropicQualitySettings (c.quality, angle, precision);
        EXPECT_EQ (angle, c.angle);
        EXPECT_EQ (precision, c.precision);
    }
}

TEST (SxCImgSmoothing, FieldsAtWorkingOrFullSize)
{
    const auto big = makeNoiseRgba (4000, 3000, 1);
    const auto field = computeDiffusionTensorsRgba (*big, 1.0f, 0.5f, false, false);
    EXPECT_EQ (field.width(), 1001);
    EXPECT_EQ (field.height(), 751);
    EXPECT_EQ (field.spectrum(), 3);

    const auto small = makeNoiseRgba (500, 300, 2);
    EXPECT_EQ (computeDiffusionTensorsRgba (*small, 1.0f, 0.5f, false, false).width(), 1001);
    // Either of the two flags is enough to keep the field at the image's own size.
    EXPECT_EQ (computeDiffusionTensorsRgba (*small, 1.0f, 0.5f, true, false).width(), 500);
    EXPECT_EQ (computeDiffusionTensorsRgba (*small, 1.0f, 0.5f, false, true).height(), 300);
    const SxImageAlphaByte grey (*small);
    EXPECT_EQ (computeDiffusionTensorsAlpha (grey, 1.0f, 0.5f, false, false).height(), 601);
    EXPECT_EQ (computeSmoothedStructureTensorsRgba (*small, 1.0f, -1.0f).width(), 1001);
}

TEST (SxCImgSmoothing, PassesZeroAndOneAgreeConstantsStayAlphaKept)
{
    // Fields scale with max (w, h) / 1024: a 1024-wide strip smooths at full strength.
    auto strip = makeNoiseAlpha (1024, 24, 3);
    auto zero = strip->clone(), one = strip->clone();
    zero->smoothAnisotropicTwoStage (1.0f, 0.5f, 0);
    one->smoothAnisotropicTwoStage (1.0f, 0.5f, 1);
    EXPECT_EQ (0, std::memcmp (zero->pixels, one->pixels, 1024 * 24));
    // This guards the comparison above: two filters that did nothing would agree as well. On a
    // 40-pixel image the scale would be just 40 / 1024, about 0.04.
    EXPECT_NE (0, std::memcmp (zero->pixels, strip->pixels, 1024 * 24));

    auto grey = makeNoiseAlpha (40, 30, 3);

    auto q0 = grey->clone(), q1 = grey->clone();
    q0->smoothAnisotropicCImg (1.0f, 1.0f, true, 2, 0);
    q1->smoothAnisotropicCImg (1.0f, 1.0f, true, 2, 1);
    EXPECT_EQ (0, std::memcmp (q0->pixels, q1->pixels, 1200));

    auto constant = filledAlpha (40, 30, 100);
    // The flag is off here because with it on the brightest pixel is stretched to 255, as the
    // sharpened case below shows.
    constant->smoothAnisotropicSharpened (1.0f, false);
    constant->smoothAnisotropicCImg (1.0f, 0.0f, false, 0, 2);
    for (int i = 0; i < 1200; ++i)
        ASSERT_EQ (constant->pixels[i], 100);

    auto colour = makeNoiseRgba (40, 30, 4);
    auto colourBefore = colour->clone();
    colour->smoothAnisotropicCImg (1.0f, 0.5f, 2);
    for (int i = 0; i < 1200; ++i)
        ASSERT_EQ (colour->pixels[i] & 0xFFu, colourBefore->pixels[i] & 0xFFu);

    auto sharpened = grey->clone();
    sharpened->smoothAnisotropicSharpened (1.0f, true);
    EXPECT_EQ (*std::max_element (sharpened->pixels, sharpened->pixels + 1200), 255);

    // Three calls with a non-finite first argument run on the same clone, and none may touch a
    // byte.
    auto hostile = grey->clone();
    hostile->smoothAnisotropicCImg (notANumber, 1.0f, true, 1, 1);
    hostile->smoothAnisotropicTwoStage (infinity, 0.5f, 1);
    hostile->smoothAnisotropicSharpened (notANumber, true);
    EXPECT_EQ (0, std::memcmp (hostile->pixels, grey->pixels, 1200));
}

/*
 * Checks point grids, luminance tints, tone curves, sharpening and monochrome mixing on small
 * images whose results can be worked by hand. Inputs come from two formula patterns or from single
 * pixels, and the expected values are literals, a second calculation inside the test, or another
 * form of the same operation. Several calls use one image as source and target, so working in
 * place is part of what is checked. Calls with NaN or huge arguments often have no expectation
 * after them; there, returning is the whole test.
 */
#include "artistic/SxLuminanceTint.h"
#include "artistic/SxSharpenMix.h"
#include "filters/colour/SxToneAdjust.h"
#include "core/image/SxPixelOps.h"
#include "core/base/SxRandom.h"
#include "filters/SxBoxBlur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    // Computes each channel from the position, so the image is the same on each call. Alpha stays
    // within 200 to 255 and the colours wrap at 256: pixel (2, 1) gets alpha 202, red 2 x 37 + 1 =
    // 75, green 53 + 6 = 59 and blue 14.
    std::unique_ptr<SxImageRgbaBytes> makeGradient (int w, int h)
    {
        auto image = std::make_unique<SxImageRgbaBytes> (w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image->setPixel (makePixel ((uint32_t) (200 + x % 56), (uint32_t) (x * 37 + y) & 255, (uint32_t) (y * 53 + x * 3) & 255,
                                            (uint32_t) (x * y * 7) & 255), x, y);
        return image;
    }

    // The row number adds 11 per row on top of 37 per pixel. With w = 25, pixel 25 starts row 1
    // and gets (925 + 11) & 255 = 168.
    std::unique_ptr<SxImageAlphaByte> makeAlphaPattern (int w, int h)
    {
        auto image = std::make_unique<SxImageAlphaByte> (w, h);
        for (int i = 0; i < w * h; ++i)
            image->pixels[i] = (uint8_t) ((i * 37 + i / w * 11) & 255);
        return image;
    }

    // Copies the plane into a vector so that EXPECT_EQ can compare whole images. It reads width x
    // height bytes in one run, so rows must follow each other without padding.
    std::vector<uint8_t> bytes (const SxImageAlphaByte& image)
    {
        return std::vector<uint8_t> (image.pixels, image.pixels + image.width * image.height);
    }
} // namespace

TEST (JitteredGridPoints, RowMajorRepeatableAndDegenerate)
{
    // The unshifted columns stand at 0, 30, 60, 90 and 120 and the rows at 0, 30 and 60, so the
    // last of each lies beyond the 100 x 50 area.
    const auto points = jitteredGridPoints (100, 50, 30, 1234);
    ASSERT_EQ (points.size(), 15u);   // 5 columns x 3 rows
    EXPECT_EQ (jitteredGridPoints (100, 50, 30, 1234).size(), 15u);

    // Replays the generator to fix the order of draws: row by row, x before y, two numbers per
    // point. Any extra or swapped draw would move the points that follow it.
    SxSeededRandom reference (1234);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 5; ++j)
        {
            const auto& p = points[(size_t) (i * 5 + j)];
            const float r1 = reference.nextFloat();
            const float r2 = reference.nextFloat();
            // The shift runs from -15 to 15 and the cast truncates toward zero. A draw of 0.25
            // gives -7.5 in column 0, stored as -7, and 22.5 in column 1, stored as 22.
            EXPECT_EQ (p.x, (float) (int) (r1 * 30.0f - 15.0f + (float) (j * 30)));
            EXPECT_EQ (p.y, (float) (int) (r2 * 30.0f - 15.0f + (float) (i * 30)));
            EXPECT_EQ (p.pressure, 1.0f);
        }

    const auto again = jitteredGridPoints (100, 50, 30, 1234);
    for (size_t k = 0; k < 15; ++k)
        EXPECT_TRUE (again[k].x == points[k].x && again[k].y == points[k].y);

    // A step of 0 has no grid and must be caught before anything is divided by it; negative steps
    // and a negative width also give an empty list.
    EXPECT_TRUE (jitteredGridPoints (100, 50, 0, 1).empty());
    EXPECT_TRUE (jitteredGridPoints (100, 50, -30, 1).empty());
    EXPECT_TRUE (jitteredGridPoints (-1000, 50, 30, 1).empty());
    EXPECT_TRUE (jitteredGridPoints (2000000000, 2000000000, 1, 1).empty());   // refused, not truncated

    std::vector<SxStrokePoint> reused (3);
    EXPECT_EQ (jitteredGridPoints (reused, 100, 50, 30, 1234).size(), 15u);   // previous content discarded
}

// Compares the form that takes a generator with the one that does not, and checks where both
// generators stand afterwards.
TEST (JitteredGridPoints, OwnGeneratorGivesTheSamePointsAndLeavesTheSharedOneAlone)
{
    for (const int seed : { 0, 600, -5 })
    {
        const auto shared = jitteredGridPoints (130, 70, 25, seed);
        // Set after the shared form has run and before the other one, so a single stray draw from
        // the shared generator would show in the nextRandomFloat() check below.
        setRandomSeed (99);

        // Starts with a seed that differs from each tested one, so equal points prove that the
        // call reseeds it from its argument.
        SxSeededRandom own (7);
        std::vector<SxStrokePoint> points;
        jitteredGridPoints (points, 130, 70, 25, seed, own);
        ASSERT_EQ (points.size(), shared.size());

        for (size_t k = 0; k < points.size(); ++k)
            EXPECT_TRUE (points[k] == shared[k]) << k;

        // The shared generator continues from its own seed; the own one after the last draw.
        SxSeededRandom expected (99);
        EXPECT_EQ (nextRandomFloat(), expected.nextFloat());

        // Two draws per point, so skipping 2 x size numbers from the same seed must reach the
        // place where own stopped.
        SxSeededRandom after (seed);
        for (size_t k = 0; k < 2 * points.size(); ++k)
            after.nextFloat();
        EXPECT_EQ (own.nextFloat(), after.nextFloat());
    }

    // No grid: the generator is not reseeded.
    SxSeededRandom untouched (3);
    std::vector<SxStrokePoint> none;
    EXPECT_TRUE (jitteredGridPoints (none, 100, 50, 0, 1, untouched).empty());
    // The call was given seed 1, so a value of 3 shows that the generator was left alone.
    EXPECT_EQ (untouched.getSeed(), 3);
}

TEST (LuminanceTint, StrengthsAreaAndAlpha)
{
    // The colour carries alpha 50 fewer than nothing to the result: each pixel below must keep its
    // own alpha of 10, 20 or 30.
    const uint32_t colour = makePixel (0, 200, 100, 50);
    SxImageRgbaBytes image (3, 1);
    image.setPixel (makePixel (10, 0, 0, 0), 0, 0);
    image.setPixel (makePixel (20, 255, 255, 255), 1, 0);
    image.setPixel (makePixel (30, 127, 128, 127), 2, 0);   // sum 382

    auto unchanged = image.clone();
    tintByLuminance (*unchanged, colour, 0.0f);
    EXPECT_TRUE (unchanged->isEqualTo (image));

    tintByLuminance (image, colour, 1.0f);
    EXPECT_EQ (image.getPixel (0, 0), makePixel (10, 0, 0, 0));
    EXPECT_EQ (image.getPixel (1, 0), makePixel (20, 255, 255, 255));
    // The sum 127 + 128 + 127 = 382 is just under 382.5, half of 3 x 255. The tint is strongest in
    // the middle, so the pixel lands on the colour within one step, while black and white stay
    // put.
    const uint32_t mid = image.getPixel (2, 0);
    EXPECT_EQ (pixelAlpha (mid), 30u);
    EXPECT_NEAR ((int) pixelRed (mid), 200, 1);
    EXPECT_NEAR ((int) pixelGreen (mid), 100, 1);
    EXPECT_NEAR ((int) pixelBlue (mid), 50, 1);

    // An area changes only its pixels, edges included; a hostile area is clipped.
    auto grad = makeGradient (8, 6);
    auto tinted = grad->clone();
    auto tintedWhole = grad->clone();
    tintByLuminance (*tintedWhole, colour, 1.0f);
    // Both edges count: columns 2 to 4 and rows 1 to 3, nine pixels. Inside them the result must
    // match a tint of the whole image, so the limit may not alter the calculation.
    const SxBounds area { 2.0f, 1.0f, 4.0f, 3.0f };
    tintByLuminance (*tinted, colour, 1.0f, &area);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const bool inside = x >= 2 && x <= 4 && y >= 1 && y <= 3;
            EXPECT_EQ (tinted->getPixel (x, y), inside ? tintedWhole->getPixel (x, y) : grad->getPixel (x, y)) << x << "," << y;
            EXPECT_EQ (pixelAlpha (tinted->getPixel (x, y)), pixelAlpha (grad->getPixel (x, y)));
        }

    auto whole = grad->clone(), empty = grad->clone();
    tintByLuminance (*whole, colour, 0.7f);
    // Empty bounds mean no limit here, not zero pixels: the result must equal the call without an
    // area.
    const SxBounds emptyArea = SxBounds::empty();
    tintByLuminance (*empty, colour, 0.7f, &emptyArea);
    EXPECT_TRUE (whole->isEqualTo (*empty));

    // NaN cannot be ordered against an edge, and 1e30 does not fit an int. The result is not
    // examined.
    const SxBounds hostile { std::numeric_limits<float>::quiet_NaN(), -1e30f, 1e30f, 1e30f };
    tintByLuminance (*whole, colour, 0.7f, &hostile);
}

TEST (LuminanceTint, PixelAndTableForms)
{
    uint32_t p = makePixel (77, 10, 20, 30);
    // A colour with alpha 0 changes nothing, even at strength 1.
    tintPixelByLuminanceScaled (p, makePixel (0, 255, 0, 0), 1.0f);
    EXPECT_EQ (p, makePixel (77, 10, 20, 30));

    // Unlike the form above, the table form makes the pixel opaque: neither the old alpha 77 nor
    // the colour's 128 survives.
    tintPixelByLuminanceTable (p, makePixel (128, 255, 0, 0));
    EXPECT_EQ (pixelAlpha (p), 255u);

    uint32_t white = 0xffffffffu;
    tintPixelByLuminanceTable (white, makePixel (255, 10, 20, 30));
    EXPECT_EQ (white, 0xffffffffu);   // white maps to white

    uint32_t dst = makePixel (99, 1, 2, 3);
    // The alpha of the second pixel is the weight: 0 leaves dst as it is and 255 replaces its
    // colours. The alpha 99 of dst is kept both times.
    blendPixelTable (dst, makePixel (0, 200, 200, 200));
    EXPECT_EQ (dst, makePixel (99, 1, 2, 3));
    blendPixelTable (dst, makePixel (255, 200, 150, 100));
    EXPECT_EQ (dst, makePixel (99, 200, 150, 100));
    uint32_t half = makePixel (99, 0, 0, 0);
    blendPixelTableOpacity (half, makePixel (255, 200, 200, 200), 128);
    // The weight is 127 / 255, not 128 / 255: 200 x 127 / 255 = 99.6 truncates to 99, where 128
    // would give 100.
    EXPECT_EQ (pixelRed (half), (uint32_t) (int) (200.0f * (127.0f / 255.0f)));

    uint32_t lerped = makePixel (200, 0, 0, 0);
    tintPixelByLuminance (lerped, makePixel (255, 100, 50, 25), 1.0f);
    EXPECT_EQ (lerped, makePixel (200, 0, 0, 0));   // black stays black, alpha kept

    SxImageRgbaBytes duo (2, 1);
    duo.setPixel (makePixel (9, 0, 0, 0), 0, 0);
    duo.setPixel (makePixel (9, 255, 255, 255), 1, 0);
    // Black takes the first colour and white the second, while alpha 9 stays although both colours
    // carry 0.
    duotone (duo, makePixel (0, 10, 20, 30), makePixel (0, 200, 210, 220));
    EXPECT_EQ (duo.getPixel (0, 0), makePixel (9, 10, 20, 30));
    EXPECT_EQ (duo.getPixel (1, 0), makePixel (9, 200, 210, 220));

    SxImageRgbaBytes grey (1, 1);
    grey.setPixel (makePixel (40, 255, 255, 255), 0, 0);
    tintByGrey (grey, makePixel (0, 10, 20, 30), 1.0f);
    EXPECT_EQ (grey.getPixel (0, 0), makePixel (40, 255, 255, 255));   // white maps to white
}

TEST (ToneAdjust, ContrastBrightnessAndLevelsTables)
{
    const int inputs[] = { 0, 32, 64, 100, 127, 128, 160, 192, 224, 255 };
    // expected[i] belongs to inputs[i]. The inputs crowd around 127 and 128, where the two halves
    // of the curve meet.
    struct Case { float brightness, contrast; int expected[10]; };
    const Case cases[] = {
        { 0.0f, 0.5f, { 0, 8, 32, 78, 126, 128, 184, 223, 247, 255 } },
        { 0.0f, -0.5f, { 0, 63, 90, 112, 127, 127, 144, 165, 192, 255 } },
        { 0.0f, 0.0f, { 0, 32, 64, 100, 127, 128, 160, 192, 224, 255 } },
    };

    for (const auto& c : cases)
    {
        SxImageAlphaByte plane (10, 1);
        for (int i = 0; i < 10; ++i)
            plane.pixels[i] = (uint8_t) inputs[i];
        // Source and target are the same plane. The image below gets the same values in its three
        // colours, so both forms must follow one curve, and its alpha of 7 must not pass through
        // it.
        adjustBrightnessContrastAlpha (plane, plane, c.brightness, c.contrast);

        SxImageRgbaBytes image (10, 1);
        for (int i = 0; i < 10; ++i)
            image.setPixel (makePixel (7, (uint32_t) inputs[i], (uint32_t) inputs[i], (uint32_t) inputs[i]), i, 0);
        adjustBrightnessContrast (image, image, c.brightness, c.contrast);

        for (int i = 0; i < 10; ++i)
        {
            EXPECT_EQ (plane.pixels[i], c.expected[i]) << c.contrast << " at " << inputs[i];
            EXPECT_EQ (image.getPixel (i, 0), makePixel (7, (uint32_t) c.expected[i], (uint32_t) c.expected[i], (uint32_t) c.expected[i]));
        }
    }

    uint8_t table[256];
    makeBrightnessTable (table, 0.5f);
    // Half of 255 is 127.5, truncated to 127. Positive brightness lifts the black end and keeps
    // white; negative brightness lowers the white end.
    EXPECT_EQ (table[0], 127);
    EXPECT_EQ (table[255], 255);
    makeBrightnessTable (table, -0.5f);
    EXPECT_EQ (table[255], 127);

    // Contrast at 1 in the image forms acts as 0.99.
    SxImageAlphaByte steep (2, 1);
    // The two values beside the middle end at 86 and 168, a gap of 82, instead of the jump from 0
    // to 255 that a full step would give.
    steep.pixels[0] = 127;
    steep.pixels[1] = 128;
    adjustBrightnessContrastAlpha (steep, steep, 0.0f, 1.0f);
    EXPECT_EQ (steep.pixels[0], 86);
    EXPECT_EQ (steep.pixels[1], 168);

    // The value form takes contrast 1 as it stands, so 0.4 and 0.6 land almost exactly on 0 and 1.
    EXPECT_LT (adjustBrightnessContrastValue (0.4f, 0.0f, 1.0f), 1.0e-6f);
    EXPECT_GT (adjustBrightnessContrastValue (0.6f, 0.0f, 1.0f), 1.0f - 1.0e-6f);
    EXPECT_FLOAT_EQ (adjustBrightnessContrastValue (0.3f, 0.0f, 0.0f), 0.3f);

    // Pixel and byte forms agree with the tables (contrast 0 is the identity curve).
    uint8_t b = 100;
    adjustBrightnessContrastByte (b, 0.0f, 0.5f);
    EXPECT_EQ (b, 78);
    uint32_t px = makePixel (5, 100, 160, 0);
    adjustBrightnessContrastPixel (px, 0.0f, 0.5f);
    EXPECT_EQ (px, makePixel (5, 78, 184, 0));
    adjustBrightnessContrastPixel (px, 0.0f, 0.0f);
    EXPECT_EQ (px, makePixel (5, 78, 184, 0));
    uint8_t wild = 200;
    adjustBrightnessContrastByte (wild, 3.0f, 7.0f);   // out of range: defined, no crash

    // Levels: black 0, white 255, gamma 0.5 is the identity (up to truncation); amount 0 always.
    makeLevelsTable (table, 0, 255, 0.5f, 1.0f);
    for (int i = 0; i < 256; ++i)
        EXPECT_NEAR (table[i], i, 1);
    // With amount 0 the narrow range 80 to 90 and gamma 3 must have no influence, and the match is
    // exact instead of within one step.
    makeLevelsTable (table, 80, 90, 3.0f, 0.0f);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ (table[i], i);

    // Pixel 0 is never set, so the check for 0 relies on a new plane starting zeroed. The 50 lies
    // above the white point 40 and must saturate at 255.
    SxImageAlphaByte zeros (3, 1);
    zeros.pixels[1] = 50;
    applyLevelsAlpha (zeros, 0, 40, 0.5f, 1.0f);
    EXPECT_EQ (zeros.pixels[0], 0);
    EXPECT_EQ (zeros.pixels[1], 255);
    const SxBounds outside { -5.0f, -5.0f, 100.0f, 100.0f };
    applyLevelsAlpha (zeros, 0, 40, 0.5f, 1.0f, &outside);   // limited to the image
}

TEST (ToneAdjust, AutoLevelsPicksTheHistogramEnds)
{
    SxImageRgbaBytes image (100, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            image.setPixel (x < 50 ? makePixel (255, 0, 0, 0) : makePixel (255, 255, 255, 255), x, y);

    // Fifty of the 100 columns are black, so each end holds 50 x 100 = 5000 pixels and the levels
    // have nothing to stretch.
    const auto counts = greyHistogram (image);
    EXPECT_EQ (counts[0], 5000);
    EXPECT_EQ (counts[255], 5000);

    auto levelled = image.clone();
    autoLevels (*levelled, 1.0f);
    EXPECT_TRUE (levelled->isEqualTo (image));   // black 0, white 255, gamma 0.5: identity
}

TEST (SharpenMix, SharpenRules)
{
    auto src = makeGradient (30, 20);
    auto out = src->clone();
    // Amount 0 must return the source exactly, whatever the radius.
    sharpen (*out, *src, 0.0f, 2.25f);
    EXPECT_TRUE (out->isEqualTo (*src));

    SxImageRgbaBytes flat (16, 16);
    flat.fill (makePixel (255, 90, 120, 150));
    auto flatOut = flat.clone();
    // A blur of one colour is that colour, so the difference that gets amplified is 0. This also
    // holds at the borders if the blur does not mix in anything from outside.
    sharpen (*flatOut, flat, 3.0f, 2.5f);
    EXPECT_TRUE (flatOut->isEqualTo (flat));

    // Alpha form: radius 2.25 blends the r2 and r3 blurs 3 : 1 before the mask is applied.
    auto a = makeAlphaPattern (25, 18);
    SxImageAlphaByte b2 (25, 18), b3 (25, 18), sharpened (25, 18);
    boxBlurAlpha (*a, b2, 2.0f);
    boxBlurAlpha (*a, b3, 3.0f);
    sharpen (sharpened, *a, 0.5f, 2.25f);
    for (int i = 0; i < 25 * 18; ++i)
    {
        // The weights 192 and 64 of 256 are the 0.75 and 0.25 of a radius a quarter of the way
        // from 2 to 3. Blurs of 100 and 104 give (19200 + 6656 + 127) >> 8 = 101; a source of 120
        // then becomes 120 + 19 x 0.5 = 129.5.
        const int blur = (b2.pixels[i] * 192 + b3.pixels[i] * 64 + 127) >> 8;
        const float v = (float) a->pixels[i] + ((float) a->pixels[i] - (float) blur) * 0.5f;
        ASSERT_EQ (sharpened.pixels[i], (uint8_t) truncToByte (v)) << i;
    }

    // In place equals out of place; radius 2 uses the radius-2 blur alone.
    auto inPlace = a->clone();
    // The blur has to be finished before the first target pixel is written, or it would read
    // sharpened values.
    sharpen (*inPlace, *inPlace, 0.5f, 2.25f);
    EXPECT_EQ (bytes (*inPlace), bytes (sharpened));
    sharpen (sharpened, *a, 1.0f, 2.0f);
    // At amount 1, a + (a - blur) is 2a - blur, and a whole radius needs no mixing of two blurs.
    for (int i = 0; i < 25 * 18; ++i)
        ASSERT_EQ (sharpened.pixels[i], (uint8_t) truncToByte ((float) a->pixels[i] * 2.0f - (float) b2.pixels[i]));

    sharpen (sharpened, *a, 1.0f, std::numeric_limits<float>::quiet_NaN());   // defined
    sharpen (sharpened, *a, 1.0f, 1.0e30f);
}

TEST (SharpenMix, MixToMonochrome)
{
    auto src = makeGradient (12, 9);
    SxImageRgbaBytes out (12, 9);
    // Amount 0 copies the source, so the three weights do not matter.
    mixToMonochrome (out, *src, 0.33f, 0.34f, 0.33f, 0.0f);
    EXPECT_TRUE (out.isEqualTo (*src));

    mixToMonochrome (out, *src, 0.33f, 0.34f, 0.33f, 1.0f);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
        {
            const uint32_t p = out.getPixel (x, y);
            EXPECT_EQ (pixelRed (p), pixelGreen (p));
            EXPECT_EQ (pixelGreen (p), pixelBlue (p));
            EXPECT_EQ (pixelAlpha (p), pixelAlpha (src->getPixel (x, y)));
        }

    // A smaller source reads as transparent black outside itself.
    SxImageRgbaBytes small (2, 2), big (4, 4);
    small.fill (makePixel (255, 90, 90, 90));
    big.fill (makePixel (255, 1, 1, 1));
    // The target starts filled with 1, so a 0 at (3, 3) shows that pixels beyond the source are
    // overwritten and not skipped.
    mixToMonochrome (big, small, 1.0f, 0.0f, 0.0f, 0.5f);
    EXPECT_EQ (big.getPixel (3, 3), 0u);
}


TEST (SharpenMix, MixToMonochromeWeighsEachChannel)
{
    // Weights and amount exact in binary, worked by hand:
    // grey = trunc (r x 0.25 + g x 0.625 + b x 0.125); channel = trunc (c x 0.5 + grey x 0.5).
    struct Case { uint32_t in, out; };
    // First case: 62.5 + 6.25 + 12.5 = 81.25 gives grey 81, then red is 125 + 40.5 = 165. The
    // weights differ, so exchanging red and green would give grey 171. They add up to 1, which
    // keeps white white.
    const Case cases[] = {
        { makePixel (200, 250, 10, 100), makePixel (200, 165, 45, 90) },    // grey 81
        { makePixel (255, 0, 200, 40), makePixel (255, 65, 165, 85) },      // grey 130
        { makePixel (17, 255, 255, 255), makePixel (17, 255, 255, 255) },   // grey 255
    };

    for (const auto& c : cases)
    {
        SxImageRgbaBytes src (1, 1), out (1, 1);
        src.fill (c.in);
        mixToMonochrome (out, src, 0.25f, 0.625f, 0.125f, 0.5f);
        EXPECT_EQ (out.getPixel (0, 0), c.out) << std::hex << c.in;
    }
}

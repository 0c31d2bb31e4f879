/*
 * Checks the blend, drawing, glow, median, blur-difference and emboss-light routines against slow,
 * plain integer and float formulas written out here. Most tests run the routine on random input,
 * recompute each pixel from an untouched copy and require exact equality, so truncation and the
 * order of float operations are part of what is fixed. Routines that change their image in place
 * therefore need the clone taken before the call. Pixels are packed with alpha in the low byte and
 * the colour channels at shifts 8, 16 and 24, which is why the channel loops start at 8. Other
 * cases cover hostile arguments and check that the median does not depend on the thread count.
 */
#include "SxArtisticTestSupport.h"
#include "artistic/tone/SxBlends.h"

#include "core/geometry/SxCompositing.h"
#include "filters/SxBoxBlur.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace artistictest;

namespace
{
// Divides a product of two bytes by 255 with rounding and without a division: 128 * 128 gives t =
// 16512, then (16512 + 64) >> 8 = 64, where 16384 / 255 is 64.25.
int mul (int x, int y)
{
    const int t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

int softLight (int a, int b)
{
    // Weighs multiply by 255 - a and screen by a. For a = 100, b = 128: multiply is 50 and weighs
    // in as 30, screen is 178 and weighs in as 70, sum 100, so 128 is the neutral blend value.
    // Each mul rounds on its own, so merging the terms would change bytes.
    return mul (mul (a, b), 255 - a) + mul (255 - mul (255 - a, 255 - b), a);
}

int triple (int a, int b)
{
    // The result goes back in as a, with the same b each time; the rounding of the inner steps
    // carries through to the final value.
    return softLight (softLight (softLight (a, b), b), b);
}

/** The over rule as stated, integer division. */
uint32_t over (uint32_t D, uint32_t C, int d)
{
    // Besides leaving D untouched, this keeps d + e above zero in the division below, which would
    // otherwise fail for a fully transparent D.
    if (d == 0)
        return D;
    if (d == 255)
        return C;
    // e is the part of D's alpha that stays visible under coverage d. With D's alpha 100 and d =
    // 100, e is 61 and the new alpha 161; channels 200 under 50 then give (200 * 61 + 50 * 100) /
    // 161 = 106. Dividing by the new alpha keeps the colours unpremultiplied.
    const int t = (255 - d) * (int) pixelAlpha (D) + 128;
    const int e = (t + (t >> 8)) >> 8;
    uint32_t out = (uint32_t) (d + e);
    for (int shift = 8; shift < 32; shift += 8)
        out |= (uint32_t) (((int) ((D >> shift) & 255u) * e + (int) ((C >> shift) & 255u) * d) / (d + e)) << shift;
    return out;
}

/** The histogram median as stated: a (2r + 1)^2 window, coordinates clamped, the
    first bin whose running count reaches ceil (n / 2). */
uint32_t referenceMedian (const SxImageRgbaBytes& src, int x, int y, int r)
{
    // Alpha bypasses the median: it is taken from the centre pixel, and only the three colour
    // channels are filtered.
    uint32_t out = pixelAlpha (src.getPixel (x, y));
    const int n = (2 * r + 1) * (2 * r + 1);
    for (int shift = 8; shift < 32; shift += 8)
    {
        int histogram[256] {};
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                ++histogram[(src.getPixel (std::clamp (x + dx, 0, src.width - 1), std::clamp (y + dy, 0, src.height - 1)) >> shift) & 255u];
        int count = 0, v = 0;
        // The counts add up to n, so the loop breaks before v reaches 256. At r = 1, n is 9 and
        // the fifth smallest value wins.
        for (; v < 256; ++v)
            if ((count += histogram[v]) >= (n + 1) / 2)
                break;
        out |= (uint32_t) v << shift;
    }
    return out;
}
} // namespace

TEST (Blends, SoftLight)
{
    for (int a = 0; a < 256; ++a)
    {
        // This tests the reference formula itself, so that a mistake in it does not pass unnoticed
        // as agreement with the routine.
        EXPECT_NEAR (softLight (a, 128), a, 1);   // neutral grey within rounding
        for (int b = 0; b < 256; ++b)
            ASSERT_EQ (softLightTripleValue ((uint8_t) a, (uint8_t) b), clampByte (triple (a, b)));
    }

    for (const auto& [w, h] : referenceSizes())
    {
        auto base = randomImage (w, h, 1), blend = randomImage (w, h, 2);
        SxImageRgbaBytes dst (w, h);
        softLightTriple (dst, *base, *blend);
        for (int i = 0; i < w * h; ++i)
        {
            const uint32_t p = base->pixels[i], q = blend->pixels[i];
            // The result takes its alpha from the blend image, unlike the masked colour version
            // below, which keeps the alpha of the base.
            ASSERT_EQ (dst.pixels[i], makePixel (pixelAlpha (q), (uint32_t) triple ((int) pixelRed (p), (int) pixelRed (q)),
                                                 (uint32_t) triple ((int) pixelGreen (p), (int) pixelGreen (q)), (uint32_t) triple ((int) pixelBlue (p), (int) pixelBlue (q))));
        }

        auto mask = randomPlane (w, h, 3);
        SxImageRgbaBytes tinted (w, h);
        const uint32_t colour = makePixel (200, 250, 40, 90);
        softLightColourThroughMask (tinted, *base, *mask, colour);
        for (int i = 0; i < w * h; ++i)
        {
            // The shift divides by 256, not 255, so a full mask gives e = 199 rather than 200.
            // blendValue then moves from neutral 128 towards the colour: for c = 250, (128 * 56 +
            // 250 * 199) / 255 = 223. A mask of 0 still runs the blend with 128, which can shift a
            // channel by rounding.
            const int e = (mask->pixels[i] * 200) >> 8;
            auto blendValue = [e] (int c)
            { return e == 0 ? 128 : (128 * (255 - e) + c * e) / 255; };
            const uint32_t p = base->pixels[i];
            ASSERT_EQ (tinted.pixels[i], makePixel (pixelAlpha (p), (uint32_t) triple ((int) pixelRed (p), blendValue (250)),
                                                    (uint32_t) triple ((int) pixelGreen (p), blendValue (40)), (uint32_t) triple ((int) pixelBlue (p), blendValue (90))));
        }
    }
}

TEST (Blends, DrawingOver)
{
    // An opaque image replaces the covered pixels; a transparent one leaves dst; the
    // rest lands only inside.
    auto dst = randomImage (20, 15, 4);
    const auto before = dst->clone();
    SxImageRgbaBytes opaque (5, 4);
    opaque.fill (0x11223344u | 0xffu);
    // The 5 x 4 image reaches past the right and top edges; only columns 17 to 19 and rows 0 and 1
    // fall inside the target.
    const float at[2] = { 17.0f, -2.0f };
    drawImageOver (*dst, opaque, 5, 4, at);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ (dst->getPixel (x, y), (x >= 17 && y < 2) ? (0x11223344u | 0xffu) : before->getPixel (x, y));

    // Nothing fills this image, so the check below relies on new images starting out with alpha 0.
    SxImageRgbaBytes clear (5, 4);
    drawImageOver (*dst, clear, 5, 4, at);
    EXPECT_EQ (dst->getPixel (18, 1), 0x11223344u | 0xffu);

    for (const auto& [w, h] : referenceSizes())
    {
        auto image = randomImage (w, h, 5);
        auto target = randomImage (23, 17, 6);
        auto expected = target->clone();
        const float position[2] = { 2.5f, -1.25f };
        drawImageOver (*target, *image, w, h, position);

        // The casts truncate towards zero, so rows start at -1 and columns at 2. Column 2 maps to
        // (int) -0.5 = 0 and column 3 to (int) 0.5 = 0: the first source column is drawn twice,
        // and w + 1 columns are covered. Starting from floor or ceil would give other pixels.
        for (int row = (int) position[1]; (float) row < position[1] + (float) h; ++row)
            for (int column = (int) position[0]; (float) column < position[0] + (float) w; ++column)
                if (expected->isInside (column, row))
                {
                    const uint32_t p = image->getPixel ((int) ((float) column - position[0]), (int) ((float) row - position[1]));
                    expected->setPixel (over (expected->getPixel (column, row), p, (int) pixelAlpha (p)), column, row);
                }

        EXPECT_TRUE (samePixels (*target, *expected)) << w << " x " << h;

        // Through a mask, scaled to twice its size with the area average.
        auto mask = randomPlane (w, h, 7);
        auto masked = randomImage (23, 17, 8);
        auto expectedMasked = masked->clone();
        const uint32_t colour = makePixel (180, 10, 200, 30);
        drawColourThroughMask (*masked, *mask, colour, 2 * w, 2 * h, position);
        // The reference scales a copy first and then samples it by position, while the routine
        // receives the unscaled mask and the doubled size.
        auto scaled = mask->clone();
        scaled->resize (2 * w, 2 * h, 3);

        for (int row = (int) position[1]; (float) row < position[1] + (float) (2 * h); ++row)
            for (int column = (int) position[0]; (float) column < position[0] + (float) (2 * w); ++column)
                if (expectedMasked->isInside (column, row))
                {
                    // The colour's alpha is already worked into d, truncated: a mask value of 128
                    // gives 90. That is why the colour itself is passed on as opaque; using its
                    // alpha again would fade it twice.
                    const int d = (int) (180.0f / 255.0f * (float) scaled->getPixel ((int) ((float) column - position[0]), (int) ((float) row - position[1])));
                    expectedMasked->setPixel (over (expectedMasked->getPixel (column, row), colour | 255u, d), column, row);
                }

        EXPECT_TRUE (samePixels (*masked, *expectedMasked)) << w << " x " << h;
    }

    // Sizes <= 0, beyond the bound or a position that is not finite draw nothing.
    auto target = randomImage (10, 10, 9);
    const auto untouched = target->clone();
    const float origin[2] = { 0.0f, 0.0f }, bad[2] = { NAN, 0.0f };
    SxImageAlphaByte mask (4, 4);
    std::fill (mask.pixels, mask.pixels + 16, (uint8_t) 255);
    for (const auto& [w, h] : { std::pair { 0, 5 }, std::pair { 5, -1 }, std::pair { 1 << 20, 1 << 20 } })
    {
        drawImageOver (*target, opaque, w, h, origin);
        drawColourThroughMask (*target, mask, 0xffffffffu, w, h, origin);
    }
    drawImageOver (*target, opaque, 5, 4, bad);
    drawColourThroughMask (*target, mask, 0xffffffffu, 4, 4, bad);
    // These values are finite, so a test for NaN or infinity lets them through, yet they lie far
    // outside int, where the conversion from float is undefined. The position has to be ruled out
    // before any such cast.
    const float far[2] = { 1.0e30f, -1.0e30f };
    drawImageOver (*target, opaque, 5, 4, far);
    EXPECT_TRUE (samePixels (*target, *untouched));
}

TEST (Blends, FourLevelsAndMultiply)
{
    auto image = randomImage (40, 30, 10);
    auto top = randomImage (40, 30, 11), upper = randomImage (40, 30, 12), lower = randomImage (40, 30, 13);
    auto mask = randomPlane (40, 30, 14);
    auto expected = image->clone();
    blendFourLevels (*image, *top, *upper, *lower, *mask);

    for (int i = 0; i < 1200; ++i)
    {
        // The mask runs through four levels: the image at 0, lower at 0.25, upper at 0.5 and top
        // at 1. Mask 96 gives a = 0.376, so upper goes over lower with t = 0.506, and a source
        // alpha of 200 becomes d = 101. From mask byte 64 upwards the image's own pixel no longer
        // contributes.
        const float a = (float) mask->pixels[i] / 255.0f;
        uint32_t base, source;
        float t;
        if (a >= 0.5f)
            base = upper->pixels[i], source = top->pixels[i], t = (a - 0.5f) * 2.0f;
        else if (a >= 0.25f)
            base = lower->pixels[i], source = upper->pixels[i], t = (a - 0.25f) * 4.0f;
        else
            base = expected->pixels[i], source = lower->pixels[i], t = a * 4.0f;
        ASSERT_EQ (image->pixels[i], over (base, source, (int) ((float) pixelAlpha (source) * t))) << i;
    }

    // Mask 255 gives top for opaque images; 0 leaves the image.
    SxImageRgbaBytes one (1, 1), opaqueTop (1, 1), any (1, 1);
    one.pixels[0] = 0x01020304u;
    opaqueTop.pixels[0] = 0x0a0b0cffu;
    any.pixels[0] = 0x55555555u;
    SxImageAlphaByte full (1, 1), none (1, 1);
    full.pixels[0] = 255;
    // The zero mask has to come first, because the call with the full mask overwrites the pixel.
    // With d = 0 even the low alpha of 4 must survive unchanged.
    blendFourLevels (one, opaqueTop, any, any, none);
    EXPECT_EQ (one.pixels[0], 0x01020304u);
    blendFourLevels (one, opaqueTop, any, any, full);
    EXPECT_EQ (one.pixels[0], 0x0a0b0cffu);

    auto multiplied = randomImage (40, 30, 15);
    auto original = multiplied->clone();
    const uint32_t colour = makePixel (150, 255, 128, 0);
    multiplyColourThroughMask (*multiplied, *mask, colour);
    for (int i = 0; i < 1200; ++i)
    {
        // Mask and colour alpha combine with a shift, so a full mask gives 149 / 255, not 150 /
        // 255.
        const float k = (float) ((mask->pixels[i] * 150) >> 8) / 255.0f;
        const uint32_t p = original->pixels[i];
        const float A = (float) pixelAlpha (p);
        // Alpha is mixed with itself instead of copied, because rounding in the two float products
        // can alter the truncated value; the reference has to repeat the same expression.
        uint32_t want = (uint32_t) clampByte ((int) (A * k + A * (1.0f - k)));
        for (int shift = 8; shift < 32; shift += 8)
        {
            const int c = (int) ((p >> shift) & 255u);
            // Multiplying by 255 is not neutral under this shift: 200 * 255 >> 8 is 199.
            const int m = (c * (int) ((colour >> shift) & 255u)) >> 8;
            want |= (uint32_t) clampByte ((int) ((float) m * k + (float) c * (1.0f - k))) << shift;
        }
        ASSERT_EQ (multiplied->pixels[i], want);
    }
}

TEST (Blends, HighlightGlow)
{
    auto image = randomImage (40, 30, 16);
    auto expected = image->clone();
    addHighlightGlow (*image, makePixel (200, 255, 240, 100), 0.3f, 6.0f, 0.8f);

    SxImageRgbaBytes layer (40, 30);
    for (int i = 0; i < 1200; ++i)
    {
        const uint32_t p = expected->pixels[i];
        // The brightness is the integer mean of the three channels. The weight f is 1 from 0.7
        // upwards, 0 up to 0.4 and a smoothstep between: g = 0.55 gives t = 0.5 and f = 0.5.
        const float g = (float) ((pixelRed (p) + pixelGreen (p) + pixelBlue (p)) / 3) / 255.0f;
        float f = 0.0f;
        if (g >= 1.0f - 0.3f)
            f = 1.0f;
        else if (g > 1.0f - 2.0f * 0.3f)
        {
            const float t = (1.0f - 0.3f - g) / 0.3f;
            f = 1.0f - t * t * (3.0f - 2.0f * t);
        }
        // Alpha is truncated here and once more after the factor f: 128 becomes 100, then 50 at f
        // = 0.5. Folding both into one product could change the byte.
        const auto a = (uint8_t) (int) ((float) pixelAlpha (p) / 255.0f * 200.0f);
        layer.pixels[i] = makePixel ((uint32_t) (int) ((float) a * f), 255, 240, 100);
    }

    // L serves as the source of each blur and layer as its result, hence the copies between
    // passes. After two passes L holds the layer blurred once and layer holds it blurred twice;
    // the second goes over the first, and that mix is blurred again before it lands on the image
    // at opacity 0.8.
    SxImageRgbaBytes L (40, 30);
    L.copyPixelsFrom (layer);
    boxBlurRgba (L, layer, 4.0f);
    L.copyPixelsFrom (layer);
    boxBlurRgba (L, layer, 4.0f);
    compositeOver (L, layer);
    boxBlurRgba (L, layer, 4.0f);
    compositeOverWithOpacity (*expected, layer, 0.8f);
    EXPECT_TRUE (samePixels (*image, *expected));

    // No result is compared after these calls; they only have to return with NaN, a zero width, a
    // huge radius and an opacity above 1.
    addHighlightGlow (*image, 0xffffffffu, NAN, NAN, NAN);
    addHighlightGlow (*image, 0xffffffffu, 0.0f, 1.0e9f, 2.0f);
}

TEST (Blends, HistogramMedian)
{
    // A spike in a flat area goes at radius 1; radius 0 copies.
    SxImageRgbaBytes flat (9, 9);
    flat.fill (makePixel (200, 50, 60, 70));
    flat.setPixel (makePixel (7, 255, 255, 255), 4, 4);
    SxImageRgbaBytes out (9, 9);
    medianFilterHistogram (flat, out, 1.0f);
    EXPECT_EQ (out.getPixel (4, 4), makePixel (7, 50, 60, 70));   // alpha is the pixel's own
    medianFilterHistogram (flat, out, 0.0f);
    EXPECT_TRUE (samePixels (out, flat));

    for (const auto& [w, h] : referenceSizes())
        for (const float radius : { 0.4f, 0.5f, 1.0f, 2.6f, 4.0f, 20.0f, -1.0f, NAN })
        {
            auto src = randomImage (w, h, 17, radius > 2.0f);
            SxImageRgbaBytes dst (w, h);
            medianFilterHistogram (*src, dst, radius);
            // The negated comparison also catches NaN. The size limit uses the radius before
            // rounding: 2.6 needs sides of at least 7.8 but then filters with r = 3. Radius 0.4
            // passes this test and still copies, since it rounds to 0, while 0.5 rounds up to 1.
            const bool copies = ! (radius > 0.0f) || 3.0f * radius > (float) w || 3.0f * radius > (float) h;
            const int r = copies ? 0 : (int) std::round (radius);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ (dst.getPixel (x, y), r == 0 ? src->getPixel (x, y) : referenceMedian (*src, x, y, r)) << radius;

            // With source and destination the same image, the filter must not read pixels it has
            // already replaced.
            auto inPlace = src->clone();
            medianFilterHistogram (*inPlace, *inPlace, radius);
            EXPECT_TRUE (samePixels (*inPlace, dst));
        }

    auto big = randomImage (900, 700, 18);
    // The first thread count supplies the image that the others must match; the values themselves
    // are checked against the reference in the loop above.
    std::unique_ptr<SxImageRgbaBytes> first;
    for (const int threads : threadCounts())
    {
        ThreadCountScope scope (threads);
        SxImageRgbaBytes filtered (900, 700);
        medianFilterHistogram (*big, filtered, 3.0f);
        if (first == nullptr)
            first = filtered.clone();
        else
            EXPECT_TRUE (samePixels (filtered, *first)) << threads;
    }
}

TEST (Blends, DifferenceOfBlursAndEmbossLight)
{
    // Both blurs of a constant plane are equal, so the largest difference is 0 and there is
    // nothing to scale by.
    SxImageAlphaByte flat (30, 20), out (30, 20);
    std::fill (flat.pixels, flat.pixels + 600, (uint8_t) 90);
    differenceOfBlurs (flat, out, 3.0f);
    EXPECT_TRUE (std::all_of (out.pixels, out.pixels + 600, [] (uint8_t v) { return v == 0; }));

    for (const float radius : { 0.0f, 1.5f, 4.0f, 30.0f, NAN, -3.0f })
    {
        auto src = randomPlane (30, 20, 19);
        SxImageAlphaByte dst (30, 20);
        differenceOfBlurs (*src, dst, radius);
        const float r = std::isnan (radius) ? 0.0f : radius;
        auto wide = src->clone(), narrow = src->clone();
        // The wide radius is the narrow one plus 2, each truncated and held to 1 to 20: 1.5 gives
        // 3 and 1. For 30 both end at 20 and for -3 both at 1, so the expected output is all zero.
        wide->gaussianBlurInPlace (std::clamp ((int) std::fmax (r + 2.0f, 1.0f), 1, 20));
        narrow->gaussianBlurInPlace (std::clamp ((int) std::fmax (r, 1.0f), 1, 20));
        int c = 0;
        for (int i = 0; i < 600; ++i)
            c = std::max (c, (int) narrow->pixels[i] - (int) wide->pixels[i]);
        for (int i = 0; i < 600; ++i)
        {
            const int v = std::max (0, (int) narrow->pixels[i] - (int) wide->pixels[i]);
            // The largest difference is stretched to 255 and the rest in proportion, truncated:
            // with c = 40, v = 10 gives 63. The test on c avoids a division by zero.
            ASSERT_EQ (dst.pixels[i], c > 0 ? (int) ((float) v * (255.0f / (float) c)) : 0) << radius;
        }
    }

    EmbossLight light;
    // At elevation 90 the light points straight down the z axis, so the azimuth has no effect.
    // Width 2 halves the Nz of 1530 that width 1 gives, to 765.
    initEmbossLight (light, 30.0f, 90.0f, 2.0f);
    EXPECT_EQ (light.Lx, 0);
    EXPECT_EQ (light.Ly, 0);
    EXPECT_EQ (light.Lz, 255);
    EXPECT_EQ (light.Nz2, 765 * 765);
    EXPECT_EQ (light.NzLz, 255 * 765);
    EXPECT_EQ (light.table[200], 200);

    // Azimuth 60, elevation 30: cos 60 cos 30 = 0.433 -> 110; sin 60 cos 30 = 0.75 -> 191;
    // sin 30 = 0.5 -> 127; width 0.5 counts as 1: Nz = 1530.
    initEmbossLight (light, 60.0f, 30.0f, 0.5f);
    EXPECT_EQ (light.Lx, 110);
    EXPECT_EQ (light.Ly, 191);
    EXPECT_EQ (light.Lz, 127);
    // The sine is kept apart from the truncated Lz, and this tolerance is too tight for a value
    // that passed through float steps with visible rounding.
    EXPECT_NEAR (light.elevationSine, 0.5, 1e-12);
    EXPECT_EQ (light.Nz2, 1530 * 1530);

    // A NaN converted to int is undefined, so the inputs must be replaced by finite values before
    // Lx is computed.
    initEmbossLight (light, NAN, INFINITY, NAN);
    EXPECT_EQ (light.Lx, 0);
}

/*
 * These tests recompute the tone adjustments with plain scalar code and ask the library for
 * exactly the same bytes, not merely close ones. The reference functions at the top supply the
 * expected gradient table, brightness, contrast and hue shift; the tests run random images through
 * a library call and compare pixel by pixel. Values are truncated to whole bytes, so the order of
 * the steps and the choice of float or double are part of what is checked. Many calls work in
 * place, so a clone taken beforehand provides the input for the expected value.
 */
#include "SxArtisticTestSupport.h"
#include "artistic/tone/SxToneCurves.h"

#include "artistic/SxLuminanceTint.h"
#include "core/base/SxRandom.h"
#include "filters/blurs/SxGaussianBlur.h"
#include "filters/colour/SxColourModels.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace artistictest;

namespace
{
// Alpha sits in the low byte, followed by red, green and blue. The second and fifth colours have
// alphas of 128 and 64, so a map that kept the image's alpha or forced 255 would fail.
const std::vector<uint32_t> fiveColours { 0x000000ffu, 0x0000ff80u, 0x00ff00ffu, 0xff0000ffu, 0xffffff40u };

// Four segments of n steps join neighbouring colours and the last colour closes the table, so the
// size is 4n + 1 and c must hold five colours. Entry s x n + i lies i / n of the way from colour s
// to colour s + 1: with n = 51, entry 102 is exactly the third colour.
std::vector<uint32_t> referenceGradientTable (const std::vector<uint32_t>& c, int n)
{
    std::vector<uint32_t> table;
    for (int s = 0; s < 4; ++s)
        for (int i = 0; i < n; ++i)
        {
            // t stays below 1, so a segment stops short of its end colour and the next segment
            // starts with it. Only the fifth colour has no following segment, hence the push after
            // the loops.
            const float t = (float) i / (float) n;
            uint32_t e = 0;
            // The four bytes, alpha included, are mixed and truncated separately, so nothing
            // carries from one channel into the next.
            for (int shift = 0; shift < 32; shift += 8)
                e |= (uint32_t) clampByte ((int) ((float) ((c[(size_t) s] >> shift) & 255u) * (1.0f - t) + (float) ((c[(size_t) s + 1] >> shift) & 255u) * t)) << shift;
            table.push_back (e);
        }
    table.push_back (c[4]);
    return table;
}

// A negative b scales towards black and a positive b covers that share of the distance to white: v
// = 100 gives 50 at b = -0.5, and 177 (100 + 77.5, truncated) at b = 0.5. Results that leave the
// byte range are clamped. NaN fails both comparisons, so v comes back unchanged.
int referenceBrightness (int v, float b)
{
    if (b < 0)
        return clampByte ((int) ((float) v * (b + 1.0f)));
    if (b > 0)
        return clampByte ((int) ((1.0f - (float) v / 255.0f) * b * 255.0f + (float) v));
    return v;
}

template <typename Real>
int referenceContrast (int v, Real k)
{
    // The limit keeps 1 / (1 - k) finite, at about 100 at most, and 1 + k above zero. std::clamp
    // lets NaN through, so the caller has to replace it first.
    k = std::clamp (k, (Real) -0.99, (Real) 0.99);
    if (k == 0)
        return v;
    const Real e = k < 0 ? 1 + k : 1 / (1 - k);
    const Real x = (Real) v / 255;
    const Real y = v <= 127 ? std::pow (2 * x, e) / 2 : 1 - std::pow (2 * (1 - x), e) / 2;
    return clampByte ((int) (y * 255));
}

// After the conversion the hue occupies the byte that held red, and a shift of 1 moves it by 100
// of its 256 steps. The mask wraps it round in both directions: hue 10 shifted by -0.73 gives -63,
// which becomes 193.
uint32_t referenceHueShift (uint32_t p, float shift)
{
    rgbToHslPixel (p);
    const auto hue = (int) (int64_t) std::trunc ((float) pixelRed (p) + shift * 100.0f);
    p = (p & 0xffff00ffu) | ((uint32_t) (hue & 255) << 8);
    hslToRgbPixel (p);
    return p;
}
} // namespace

TEST (ToneCurves, GradientMaps)
{
    SxImageRgbaBytes ends (2, 1);
    ends.pixels[0] = makePixel (17, 0, 0, 0);
    ends.pixels[1] = 0xffffffffu;
    gradientMap (fiveColours, ends);
    EXPECT_EQ (ends.pixels[0], fiveColours[0]);   // black maps to colour 1
    EXPECT_EQ (ends.pixels[1], fiveColours[4]);   // white to colour 5, alpha from the colours

    // 51 steps per segment give 4 x 51 + 1 = 205 entries, the same 205 that scales the grey value
    // to an index below.
    const auto table = referenceGradientTable (fiveColours, 51);
    ASSERT_EQ (table.size(), 205u);
    for (const auto& [w, h] : referenceSizes())
    {
        auto src = randomImage (w, h, 1);
        auto got = src->clone();
        gradientMap (fiveColours, *got);
        for (int i = 0; i < w * h; ++i)
        {
            const uint32_t p = src->pixels[i];
            const float g = 0.32f * (float) pixelRed (p) + 0.39f * (float) pixelGreen (p) + 0.29f * (float) pixelBlue (p);
            // Grey 128 gives 102.9, so entry 102, the third colour. White would give 205, one past
            // the end, and is held at 204.
            ASSERT_EQ (got->pixels[i], table[(size_t) std::min (clampByte ((int) (g * 205.0f / 255.0f)), 204)]);
        }

        // Sharpened: a grey plane through unsharpMaskAlpha, index g / (253 / 255).
        auto sharp = src->clone();
        gradientMapSharpened (*sharp, fiveColours);
        SxImageAlphaByte grey (*src);
        // The third argument grows with the longer side: 1024 gives 80 and 512 gives 40. The plane
        // is both image arguments, so it is sharpened in place before it is used as an index.
        unsharpMaskAlpha (grey, grey, (double) ((float) std::max (w, h) / 1024.0f * 80.0f), 1.0);
        const auto sharpTable = referenceGradientTable (fiveColours, 63);
        // This table has 4 x 63 + 1 = 253 entries. Grey 128 gives index 129, while 255 would give
        // 257 and is held at 252.
        for (int i = 0; i < w * h; ++i)
            ASSERT_EQ (sharp->pixels[i], sharpTable[(size_t) std::min (252, (int) ((float) grey.pixels[i] / (253.0f / 255.0f)))]);
    }

    auto image = randomImage (5, 5, 2);
    const auto before = image->clone();
    gradientMap ({ 1u, 2u, 3u, 4u }, *image);   // fewer than five colours leave the image
    gradientMapSharpened (*image, {});
    EXPECT_TRUE (samePixels (*image, *before));
}

TEST (ToneCurves, MidtoneShift)
{
    uint8_t r[256], g[256], b[256];
    buildMidtoneShiftTables (1234, 1.0f, -0.8f, 0.5f, r, g, b);
    const float amounts[3] = { 1.0f, -0.8f, 0.5f };
    const uint8_t* tables[3] = { r, g, b };
    for (int c = 0; c < 3; ++c)
    {
        // Each channel has its own draw, picked by its index. A draw of 0.5 means no shift, and a
        // draw of 1 with amount 1 means 44.8; a negative amount turns the direction round.
        const float s = (randomAt (c, 1234) * 0.7f - 0.35f) * amounts[c] * 128.0f;
        EXPECT_EQ (tables[c][0], 0);
        EXPECT_EQ (tables[c][255], 255);
        for (int v = 0; v < 256; ++v)
        {
            // The weight is a raised cosine: 0 at v = 0, 0.5 at 64, almost 1 at 127 and 128, and 0
            // again at 255. That is why black and white stay fixed whatever the draw.
            const float w = v <= 127 ? (1.0f - std::cos ((float) v / 128.0f * 3.14159265f)) / 2.0f
                                     : 1.0f - (1.0f - std::cos ((float) (v - 127) / 128.0f * 3.14159265f)) / 2.0f;
            ASSERT_EQ (tables[c][v], clampByte ((int) ((float) v + s * w))) << c << " " << v;
        }
    }

    auto src = randomImage (40, 30, 3);
    SxImageRgbaBytes dst (40, 30);
    midtoneShiftImage (dst, *src, 1234, 1.0f, -0.8f, 0.5f);
    for (int i = 0; i < 1200; ++i)
    {
        uint32_t p = src->pixels[i];
        const uint32_t want = makePixel (pixelAlpha (p), r[pixelRed (p)], g[pixelGreen (p)], b[pixelBlue (p)]);
        ASSERT_EQ (dst.pixels[i], want);
        // The single-pixel form must agree with the image form for the same seed and amounts; it
        // overwrites p, so the expected value is made first.
        midtoneShiftPixel (p, 1234, 1.0f, -0.8f, 0.5f);
        ASSERT_EQ (p, want);
    }

    // The draws come from a generator of the call: the shared one is left alone.
    setRandomSeed (5);
    const float expectedNext = nextRandomFloat();
    setRandomSeed (5);
    midtoneShiftImage (dst, *src, 99, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ (nextRandomFloat(), expectedNext);
}

TEST (ToneCurves, BrightnessContrastAndCurves)
{
    // Besides zero and ordinary amounts, the pairs go past the contrast limit on both sides, push
    // brightness below -1, and use NaN, which has to act as no change.
    for (const auto& [bright, contrast] : { std::pair { 0.0f, 0.0f }, std::pair { 0.3f, 0.5f }, std::pair { -0.4f, -0.7f },
                                            std::pair { 0.9f, 5.0f }, std::pair { -2.0f, -5.0f }, std::pair { NAN, NAN } })
    {
        auto src = randomImage (13, 11, 4);
        auto direct = src->clone();
        // Two routes to the same curve: the direct one is matched against float arithmetic, the
        // one through curvesAdjust against double. Tint amount and hue shift are zero so that only
        // the curve acts.
        brightnessContrastCurve (*direct, bright, contrast);
        SxImageRgbaBytes tabled (13, 11);
        curvesAdjust (tabled, *src, bright, contrast, 0xff0000ffu, 0.0f, 0.0f);

        for (int i = 0; i < 143; ++i)
        {
            const uint32_t p = src->pixels[i];
            auto one = [&] (uint32_t v, bool useDouble)
            {
                // Brightness comes first and contrast works on its clamped byte. Swapping them
                // would change the result, since both steps truncate.
                const int b = referenceBrightness ((int) v, bright);
                const float k = std::isnan (contrast) ? 0.0f : contrast;
                return (uint32_t) (useDouble ? referenceContrast<double> (b, (double) std::clamp (k, -0.99f, 0.99f))
                                             : referenceContrast<float> (b, k));
            };
            ASSERT_EQ (direct->pixels[i], makePixel (pixelAlpha (p), one (pixelRed (p), false), one (pixelGreen (p), false), one (pixelBlue (p), false)));
            ASSERT_EQ (tabled.pixels[i], makePixel (pixelAlpha (p), one (pixelRed (p), true), one (pixelGreen (p), true), one (pixelBlue (p), true)));
        }
    }

    // Zero curves copy; hue shift and tint follow.
    auto src = randomImage (40, 30, 5);
    SxImageRgbaBytes copy (40, 30);
    curvesAdjust (copy, *src, 0, 0, 0x336699ffu, 0.0f, 0.0f);
    EXPECT_TRUE (samePixels (copy, *src));

    SxImageRgbaBytes shifted (40, 30);
    curvesAdjust (shifted, *src, 0, 0, 0x33669980u, 0.5f, 0.37f);
    for (int i = 0; i < 1200; ++i)
    {
        // The hue is shifted before the tint is applied; the tint reads the already shifted pixel.
        uint32_t p = referenceHueShift (src->pixels[i], 0.37f);
        tintPixelByLuminanceTable (p, 0x33669900u | 64u);   // trunc (128 x 0.5)
        ASSERT_EQ (shifted.pixels[i], p);
    }
}

TEST (ToneCurves, HueSaturationLightnessShifts)
{
    for (int i = 0; i < 2000; ++i)
    {
        // The unsigned product wraps, and the odd multiplier gives 2000 different pixels spread
        // over all four bytes.
        const auto p = (uint32_t) (i * 2654435761u);
        uint32_t q = p;
        // The comparison is with a zero shift rather than with p, so the conversion to HSL and
        // back need not return p exactly.
        shiftHuePixel (q, 2.56f);   // 256 hue steps: the same hue
        uint32_t same = p;
        shiftHuePixel (same, 0.0f);
        ASSERT_EQ (q, same);

        q = p;
        shiftHuePixel (q, -0.73f);
        ASSERT_EQ (q, referenceHueShift (p, -0.73f));

        uint32_t hsl = p;
        rgbToHslPixel (hsl);
        // Saturation is in the top byte and lightness in the one below. Their shifts are shares of
        // 255 and stop at the ends instead of wrapping like hue: saturation 230 + 51 becomes 255,
        // and lightness 200 - 127.5 becomes 72.
        const auto sat = (uint32_t) (int) std::clamp ((float) pixelBlue (hsl) + 0.2f * 255.0f, 0.0f, 255.0f);
        const auto light = (uint32_t) (int) std::clamp ((float) pixelGreen (hsl) - 0.5f * 255.0f, 0.0f, 255.0f);
        uint32_t s = hsl, l = hsl;
        s = (s & 0x00ffffffu) | (sat << 24);
        l = (l & 0xff00ffffu) | (light << 16);
        hslToRgbPixel (s);
        hslToRgbPixel (l);
        q = p;
        shiftHueSaturationPixel (q, 0.0f, 0.2f);
        ASSERT_EQ (q, s);
        q = p;
        shiftHueLightnessPixel (q, 0.0f, -0.5f);
        ASSERT_EQ (q, l);
    }

    auto image = randomImage (40, 30, 6);
    auto original = image->clone();
    SxImageRgbaBytes dst (40, 30);
    shiftHue (*image, dst, 1.0e9f);   // huge shifts wrap without overflow
    for (int i = 0; i < 1200; ++i)
    {
        // shiftHue changes its first image as well as filling the second, so the expected pixels
        // have to come from the earlier clone.
        ASSERT_EQ (image->pixels[i], dst.pixels[i]);
        uint32_t p = original->pixels[i];
        rgbToHslPixel (p);
        p = (p & 0xffff00ffu) | (shiftHueByte (pixelRed (p), 1.0e9f * 100.0f) << 8);
        hslToRgbPixel (p);
        ASSERT_EQ (image->pixels[i], p);
    }
}

TEST (ToneCurves, PosteriseFadeAndRows)
{
    // The pairs fit the index v x levels / 255, truncated and limited to levels - 1, times the
    // whole number 255 / (levels - 1). With 3 levels the step is 127, so 85 gives 127, 170 gives
    // 254, and white ends at 254 rather than 255.
    const struct
    {
        int levels;
        std::vector<std::pair<int, int>> map;
    } cases[] = {
        { 2, { { 0, 0 }, { 127, 0 }, { 128, 255 }, { 255, 255 } } },
        { 3, { { 0, 0 }, { 84, 0 }, { 85, 127 }, { 170, 254 }, { 255, 254 } } },   // index limited to 2
        { 4, { { 0, 0 }, { 64, 85 }, { 128, 170 }, { 255, 255 } } },
        { 256, { { 0, 0 }, { 77, 77 }, { 255, 255 } } },
        { 1000, { { 77, 77 } } },
    };

    for (const auto& c : cases)
        for (const auto& [in, out] : c.map)
        {
            SxImageAlphaByte plane (1, 1);
            plane.pixels[0] = (uint8_t) in;
            posterise (plane, c.levels);
            EXPECT_EQ (plane.pixels[0], out) << c.levels << " levels, " << in;

            SxImageRgbaBytes image (1, 1);
            image.pixels[0] = makePixel (33, (uint32_t) in, (uint32_t) in, 0);
            posterise (image, c.levels);
            EXPECT_EQ (image.pixels[0], makePixel (33, (uint32_t) out, (uint32_t) out, 0));
        }

    auto plane = randomPlane (40, 30, 7);
    const auto before = plane->clone();
    // Fewer than two levels leave the plane alone; a step of 255 / (levels - 1) would divide by
    // zero at 1.
    posterise (*plane, 1);
    posterise (*plane, -5);
    EXPECT_TRUE (samePixels (*plane, *before));

    // The factor is 1 - amount and is not limited beforehand: -1 doubles the values up to 255, and
    // 7 gives a factor of -6, which clamps to 0.
    for (const float amount : { 0.0f, 0.3f, 1.0f, -1.0f, 7.0f })
    {
        auto faded = before->clone();
        fade (*faded, amount);
        for (int i = 0; i < 1200; ++i)
            ASSERT_EQ (faded->pixels[i], clampByte ((int) ((float) before->pixels[i] * (1.0f - amount))));
    }

    // An inverting table makes the grey value readable from the result: grey = 255 - output.
    uint8_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = (uint8_t) (255 - i);

    uint8_t grey[4] = { 0, 10, 200, 255 };
    rowToGreyThroughTable (grey, 4, 1, false, table);
    EXPECT_EQ (std::vector<uint8_t> (grey, grey + 4), (std::vector<uint8_t> { 255, 245, 55, 0 }));

    uint8_t pairs[4] = { 200, 128, 255, 255 };   // 200 x 128 / 255 = 100
    // The results are packed one byte per pixel at the front of the same row, so the second
    // pixel's grey lands in byte 1, over the first pixel's alpha.
    rowToGreyThroughTable (pairs, 2, 2, true, table);
    EXPECT_EQ (pairs[0], 155);
    EXPECT_EQ (pairs[1], 0);

    uint8_t rgb[6] = { 255, 0, 0, 10, 20, 30 };   // 54.2 + 0.5 -> 54; 2.126 + 14.304 + 2.166 + 0.5 -> 19
    rowToGreyThroughTable (rgb, 2, 3, false, table);
    EXPECT_EQ (rgb[0], 201);
    EXPECT_EQ (rgb[1], 236);

    uint8_t rgba[8] = { 255, 255, 255, 128, 0, 255, 0, 255 };   // 255 x 128 / 255 = 128; 182.376 + 0.5 -> 182
    rowToGreyThroughTable (rgba, 2, 4, true, table);
    EXPECT_EQ (rgba[0], 127);
    EXPECT_EQ (rgba[1], 73);

    rowToGreyThroughTable (rgba, 0, 4, true, table);
    rowToGreyThroughTable (nullptr, 5, 4, true, table);
}

TEST (ToneCurves, SoftGlow)
{
    // The blend step, per channel as stated.
    auto blurred = randomImage (13, 11, 8);
    auto base = randomImage (13, 11, 9);
    auto blurredBefore = blurred->clone();
    auto baseBefore = base->clone();
    // base is passed as two of the three images and both buffers are overwritten, so the expected
    // values need the two clones.
    softGlowBlend (*blurred, *base, *base, 0.3f, 0x2040c0ffu, 0.4f);

    for (int i = 0; i < 143; ++i)
    {
        const uint32_t B = blurredBefore->pixels[i], A = baseBefore->pixels[i];
        // The blurred pixel's alpha sets its weight, at most one half for an opaque pixel.
        const float J = (float) pixelAlpha (B) / 255.0f * 0.5f;
        uint32_t mixed = (uint32_t) clampByte ((int) ((float) pixelAlpha (A) * (1.0f - J) + (float) pixelAlpha (B) * J));
        uint32_t result = (uint32_t) clampByte ((int) ((float) pixelAlpha (A) * 0.3f + (float) pixelAlpha (B) * 0.7f));
        for (int shift = 8; shift < 32; shift += 8)
        {
            const float h = (float) ((A >> shift) & 255u), g = (float) ((B >> shift) & 255u) / 255.0f;
            // The blurred value g lightens or darkens the base h, and g = 0.5 leaves it as it is.
            // With h = 100, g = 0.25 gives 100 - 155 x 0.5 = 22.5, so 22; h = 200 with g = 1 gives
            // 300 and is clamped.
            const float l = g > 0.5f ? h + (g - 0.5f) * h : h - (255.0f - h) * (1.0f - 2.0f * g);
            const float m = (float) clampByte ((int) l);
            const float o = m / 255.0f;
            // The second pass lets the value act on itself and so steepens the contrast: 150
            // becomes 163 and 120 becomes 112.
            const float t = o > 0.5f ? m + (o - 0.5f) * m : m - (1.0f - 2.0f * o) * (1.0f - o) * 255.0f;
            const float s = (float) clampByte ((int) t);
            const int mc = clampByte ((int) (s * J + h * (1.0f - J)));
            mixed |= (uint32_t) mc << shift;
            // Colour blends the base with the mixed channel, whereas alpha above blends it with
            // the blurred alpha directly.
            result |= (uint32_t) clampByte ((int) (h * 0.3f + (float) mc * 0.7f)) << shift;
        }
        // Only the final result is tinted; the mixed image stored in base stays untinted.
        tintPixelByLuminance (result, 0x2040c0ffu, 0.4f);
        ASSERT_EQ (base->pixels[i], mixed);
        ASSERT_EQ (blurred->pixels[i], result);
    }

    auto image = randomImage (40, 30, 10);
    // No pixels are compared here: the calls only have to return with an amount above 1 and with
    // NaN throughout.
    softGlowTint (*image, 0x808080ffu, 0.5f, 3.0f, 0.5f, 0.2f);
    softGlowTint (*image, 0x808080ffu, NAN, NAN, NAN, NAN);
}

TEST (ToneCurves, ThreadCountsAndUnequalSizes)
{
    auto big = randomImage (900, 700, 11);
    std::unique_ptr<SxImageRgbaBytes> first[3];
    for (const int threads : threadCounts())
    {
        ThreadCountScope scope (threads);
        SxImageRgbaBytes curves (900, 700), midtone (900, 700);
        curvesAdjust (curves, *big, 0.2f, 0.4f, 0x11223380u, 0.7f, 0.3f);
        midtoneShiftImage (midtone, *big, 3, 0.5f, 0.5f, 0.5f);
        auto mapped = big->clone();
        gradientMap (fiveColours, *mapped);
        const SxImageRgbaBytes* made[3] = { &curves, &midtone, mapped.get() };
        for (int k = 0; k < 3; ++k)
        {
            // The first thread count supplies the images that the later ones must match exactly.
            if (first[k] == nullptr)
                first[k] = made[k]->clone();
            else
                EXPECT_TRUE (samePixels (*made[k], *first[k])) << threads;
        }
    }

    auto src = randomImage (10, 10, 12);
    // Each target is larger than the source in one direction and smaller in the other, so neither
    // size can stand for both. The calls only have to stay within the images.
    SxImageRgbaBytes wide (30, 3), tall (3, 30);
    curvesAdjust (wide, *src, 0.1f, 0.1f, 0, 0, 0.1f);
    midtoneShiftImage (tall, *src, 1, 1, 1, 1);
    shiftHue (*src, tall, 0.5f);
    softGlowBlend (wide, tall, tall, 0.5f, 0, 0);
}

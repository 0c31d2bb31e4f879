/*
 * Checks the pencil, overlay and midtone shading effects by computing each one again with a plain
 * reference and comparing the pixels exactly. The per-pixel references take a colour and the
 * values of a few grey planes at that pixel; refPencilShade builds those planes from the source's
 * lightness, blurs them with radii that follow the picture size, and chains two of the pixel
 * rules. The tests climb from tone masks to single pixels, then whole pictures, then destination
 * sizes and thread counts. As the pixel comparisons allow no tolerance, the references depend on
 * their exact order of float operations, truncations and colour conversions.
 */
#include "SxArtisticTestSupport.h"
#include "artistic/tone/SxSketchTones.h"

#include "artistic/SxBlendModes.h"
#include "artistic/SxSharpenMix.h"
#include "artistic/tone/SxMaskedToneBlends.h"
#include "core/geometry/SxCompositing.h"
#include "filters/SxBoxBlur.h"
#include "filters/blurs/SxGaussianBlur.h"
#include "filters/colour/SxColourModels.h"
#include "filters/colour/SxToneAdjust.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace artistictest;

namespace
{
//==============================================================================
// The effects as stated, over the services they name.

float ramp (int v)
{
    // Turns a shade into the overlay strength: 1 below 0.45, 0 from 0.6 on, and a straight fall
    // between them. Shade 114 is 0.447 and gives 1, 115 is 0.451 and gives about 0.993, 204 is 0.8
    // and gives 0.
    const float t = (float) v / 255.0f;
    return t >= 0.6f ? 0.0f : (t >= 0.45f ? 1.0f - (t - 0.45f) / 0.15f : 1.0f);
}

// Limits before the cast and drops the fraction, so 127.5 becomes 127. A NaN fails the first
// comparison and gives 0, so the cast sees only values an int can hold.
int clampTrunc (float v) { return v > 0.0f ? (v < 255.0f ? (int) v : 255) : 0; }

// Dark L is scaled by e / 128; light L is handled the same way measured down from 255. L 64 with e
// 255 gives 127.5, so 127; L 192 with e 128 gives 255 - 127 * 63 / 128 = 192.49, so 192.
int overlayL (int L, int e) { return clampTrunc (L < 128 ? (float) e * (float) L / 128.0f : 255.0f - (float) (255 - e) * (float) (255 - L) / 128.0f); }
// The same overlay with 255 - e in place of e: L 64 gives 0 for e 255 and 127 for e 0.
int inverseL (int L, int e) { return clampTrunc (L < 128 ? (float) (255 - e) * (float) L / 128.0f : 255.0f - (float) e * (float) (255 - L) / 128.0f); }

/** To HSL, lightness through the rule, saturation scaled (the pixel stays in HSL form). */
void toneStep (uint32_t& p, int e, float s, int (*rule) (int, int))
{
    // The HSL form reuses the colour channels, with hue in red, lightness in green and saturation
    // in blue, so the pixel must have gone through rgbToHslPixel first. Hue and alpha pass through
    // unchanged.
    const int h = (int) pixelRed (p), L = (int) pixelGreen (p), S = (int) pixelBlue (p);
    p = makePixel (pixelAlpha (p), (uint32_t) h, (uint32_t) rule (L, e), (uint32_t) clampTrunc ((float) S * s));
}

uint32_t refPencil (uint32_t src, int e, int r, float a, float s)
{
    uint32_t out = src;
    const float d = ramp (r);
    rgbToHslPixel (out);
    toneStep (out, e, s, overlayL);
    // Mixing needs RGB, so below full strength the pixel leaves HSL and returns to it. At d = 1
    // the whole trip is skipped, not only the mix, because each conversion rounds to bytes and an
    // extra one could shift the result.
    if (d < 1.0f)
    {
        hslToRgbPixel (out);
        lerpPixel (out, src, 1.0f - d);
        rgbToHslPixel (out);
    }
    toneStep (out, e, s, overlayL);
    hslToRgbPixel (out);
    // At most half of the overlay survives: d = 1 leaves 50% of src, d = 0.5 leaves 75%, and d = 0
    // gives src back whatever the steps above did.
    lerpPixel (out, src, 1.0f - d / 2.0f);
    if (a < 1.0f)
        lerpPixel (out, src, 1.0f - a);
    return out;
}

uint32_t refInverse (uint32_t src, int e, int q, float a, float s)
{
    uint32_t out = src;
    const float qf = (float) q / 255.0f;
    // The strength x grows with the pixel's own brightness and with q above the middle. A mean of
    // 128 (0.502) with q 191 (0.498 after stretching) gives x = 0.25; q of 127 or less gives 0 and
    // so the source.
    const float x = (float) (pixelRed (src) + pixelGreen (src) + pixelBlue (src)) / 765.0f * (qf < 0.5f ? 0.0f : (qf - 0.5f) * 2.0f);
    // The second pass starts from the first one's mixed result, but both mix back toward the
    // original src.
    for (int i = 0; i < 2; ++i)
    {
        rgbToHslPixel (out);
        toneStep (out, e, s, inverseL);
        hslToRgbPixel (out);
        lerpPixel (out, src, 1.0f - x);
    }
    if (a < 1.0f)
        lerpPixel (out, src, 1.0f - a);
    return out;
}

uint32_t refGrey (uint32_t src, int g, int r, float a)
{
    uint32_t out = src;
    const float t = (float) r / 255.0f;
    float c = 0.0f;
    // The same falling strength as ramp, written out here because each range also treats the pixel
    // differently: no first overlay at 0, overlay and mix on the slope, overlay without a mix at
    // 1.
    if (t >= 0.6f)
        c = 0.0f;
    else if (t >= 0.45f)
    {
        c = 1.0f - (t - 0.45f) / 0.15f;
        if (c > 0.0f)
        {
            overlayGreyOntoPixel (out, src, g);
            lerpPixel (out, src, 1.0f - c);
        }
    }
    else
    {
        c = 1.0f;
        overlayGreyOntoPixel (out, src, g);
    }
    // The second overlay works over the first result, so that value is copied before out is
    // overwritten.
    const uint32_t current = out;
    overlayGreyOntoPixel (out, current, g);
    // As in refPencil, c = 0 brings back src even though the second overlay has run.
    lerpPixel (out, src, 1.0f - c / 2.0f);
    if (a < 1.0f)
        lerpPixel (out, src, 1.0f - a);
    return out;
}

float midtoneK (int v)
{
    // A smooth hump over the tones: 0 at both ends, close to 1 in the middle, with the upper half
    // mirroring the lower. Tone 64 gives c = 0.502 and k of about 0.503.
    const float b = (float) v / 255.0f;
    if (b <= 0.5f)
    {
        const float c = 2.0f * b;
        return (3.0f - 2.0f * c) * c * c;
    }
    const float d = 2.0f - 2.0f * b;
    return (3.0f - 2.0f * d) * d * d;
}

uint32_t refMidtone (uint32_t src, int v, float a)
{
    uint32_t out = src;
    adjustBrightnessContrastPixel (out, -0.05f, 0.55f);
    // k is the share of the source, so midtones keep their colour and the darkest and lightest
    // tones take the adjusted one.
    lerpPixel (out, src, midtoneK (v));
    if (a < 1.0f)
        lerpPixel (out, src, 1.0f - a);
    return out;
}

std::unique_ptr<SxImageAlphaByte> lightness (const SxImageRgbaBytes& image)
{
    auto L = std::make_unique<SxImageAlphaByte> (image.width, image.height);
    // HSL lightness as an integer: half the sum of the largest and smallest channel, rounded down,
    // so (10, 200, 51) gives 105.
    for (int i = 0; i < image.width * image.height; ++i)
        L->pixels[i] = (uint8_t) ((std::max ({ pixelRed (image.pixels[i]), pixelGreen (image.pixels[i]), pixelBlue (image.pixels[i]) })
                                   + std::min ({ pixelRed (image.pixels[i]), pixelGreen (image.pixels[i]), pixelBlue (image.pixels[i]) })) / 2);
    return L;
}

std::unique_ptr<SxImageAlphaByte> invert (const SxImageAlphaByte& p)
{
    auto out = p.clone();
    for (int i = 0; i < p.width * p.height; ++i)
        out->pixels[i] = (uint8_t) (255 - p.pixels[i]);
    return out;
}

std::unique_ptr<SxImageAlphaByte> blendedBlur (const SxImageAlphaByte& p, float radius)
{
    auto out = std::make_unique<SxImageAlphaByte> (p.width, p.height);
    blendedBoxBlurAlpha (p, *out, radius);
    return out;
}

// Scales the blur radii to the longer side, with 1024 as the unit: a 300 x 40 picture gives 0.293,
// so a radius of 142 becomes about 41.6.
float r0 (const SxImageRgbaBytes& image) { return (float) std::max (image.width, image.height) / 1024.0f; }

std::unique_ptr<SxImageRgbaBytes> refPencilShade (const SxImageRgbaBytes& source, float a1, float a2, float s)
{
    auto out = source.clone();
    const auto L = lightness (source);
    const auto Lb = blendedBlur (*L, 142.0f * r0 (source));
    const auto I1 = blendedBlur (*invert (*L), 12.0f * r0 (source));
    // Inverting the second blur turns the plane back to the source's sense: dark areas have low
    // values in D, where ramp is at full strength, and light areas have high values that switch
    // the pencil off.
    const auto D = invert (*blendedBlur (*I1, 2.0f * r0 (source)));
    // The inverse overlay runs first and its result is the source of the pencil step, while the
    // planes all come from the unshaded picture. So a1 = 0 leaves the inverse overlay's result,
    // not the original pixel.
    for (int i = 0; i < source.width * source.height; ++i)
        out->pixels[i] = refPencil (refInverse (out->pixels[i], L->pixels[i], Lb->pixels[i], a2, s), I1->pixels[i], D->pixels[i], a1, s);
    return out;
}

std::unique_ptr<SxImageRgbaBytes> levelled (const SxImageRgbaBytes& source)
{
    auto t = source.clone();
    applyLevels (*t, 0, 255, 0.4f, 1.0f);
    return t;
}

// The mean of the channels with its fraction dropped: (100, 101, 101) gives 100.
int tone (uint32_t p) { return (int) ((float) (pixelRed (p) + pixelGreen (p) + pixelBlue (p)) / 3.0f); }

uint8_t refRange (int e, int a, int b, int c)
{
    float f = 0.0f;
    // Full inside a..b with both ends included, then a straight fall over c greys on each side.
    // For 125..175 with c = 55, grey 100 gives 1 - 25 / 55 = 0.545, so 139, and grey 70 gives 0.
    // With c = 0 neither slope matches any grey, so there is no division by zero.
    if (a <= e && e <= b)
        f = 1.0f;
    else if (a - c < e && e < a)
        f = 1.0f - (float) (a - e) / (float) c;
    else if (b < e && e < b + c)
        f = 1.0f - (float) (e - b) / (float) c;
    return (uint8_t) (int) (255.0f * std::clamp (f, 0.0f, 1.0f));
}

SxImageRgbaBytes greys (const std::vector<int>& values)
{
    SxImageRgbaBytes image ((int) values.size(), 1);
    for (size_t i = 0; i < values.size(); ++i)
        image.pixels[i] = makePixel (255, (uint32_t) values[i], (uint32_t) values[i], (uint32_t) values[i]);
    return image;
}
} // namespace

//==============================================================================
TEST (SketchTones, ToneMasksOfThePartsNumbers)
{
    struct Case
    {
        bool band;
        int low, high, softness;
        std::vector<int> greys;
        std::vector<int> expected;
    };

    // Range rows include the high end, while a band with softness 0 ends before it: 150 is 255 in
    // the range and 0 in the band. With softness 20 the band's upper slope starts at 150 with full
    // strength, and 160 gives 127. A negative softness acts like 0. In the row with the widest
    // range, low - softness and high + softness do not fit in an int, and the last row has low
    // above high, so nothing is selected.
    const Case cases[] = {
        { false, 125, 175, 55, { 150, 125, 175, 100, 200, 70, 60, 230, 250 }, { 255, 255, 255, 139, 139, 0, 0, 0, 0 } },
        { true, 100, 150, 20, { 100, 149, 160, 90, 170, 150, 130 }, { 255, 255, 127, 0, 0, 255, 255 } },
        { false, 100, 150, 0, { 99, 100, 150, 151 }, { 0, 255, 255, 0 } },
        { false, 100, 150, -30, { 80, 100, 160 }, { 0, 255, 0 } },
        { true, 100, 150, -30, { 50, 99, 100, 149, 150, 0 }, { 0, 0, 255, 255, 0, 0 } },   // no ramp below
        { true, 100, 150, 0, { 99, 149, 150 }, { 0, 255, 0 } },
        { false, -2147483647, 2147483647, 2147483647, { 0, 255 }, { 255, 255 } },
        { true, 2147483647, -2147483647, 2147483647, { 0, 255 }, { 0, 0 } },
    };

    for (const auto& c : cases)
    {
        const auto image = greys (c.greys);
        SxImageAlphaByte mask ((int) c.greys.size(), 1);
        if (c.band)
            toneBandMask (image, mask, c.low, c.high, c.softness);
        else
            toneRangeMask (image, mask, c.low, c.high, c.softness);
        for (size_t i = 0; i < c.greys.size(); ++i)
            EXPECT_EQ (mask.pixels[i], c.expected[i]) << (c.band ? "band " : "range ") << c.low << ".." << c.high << " softness "
                                                      << c.softness << " grey " << c.greys[i];
    }

    // Against the rule on random colours, over the overlap with a smaller mask.
    const auto image = randomImage (40, 30, 3);
    // The mask is narrower and taller than the 40 x 30 image, so the two share 30 x 30 pixels. The
    // fill of 7 shows whether the rows from 30 on were left alone.
    SxImageAlphaByte mask (30, 40);
    std::memset (mask.pixels, 7, 1200);
    toneRangeMask (*image, mask, 60, 140, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ (mask.getPixel (x, y), y < 30 ? refRange (tone (image->getPixel (x, y)), 60, 140, 40) : 7);
}

TEST (SketchTones, PixelOperationsFollowTheirRules)
{
    std::mt19937 random (21);
    const auto image = randomImage (40, 30, 5);

    for (int i = 0; i < 40 * 30; ++i)
    {
        const uint32_t p = image->pixels[i];
        const int t = (int) (random() % 256), u = (int) (random() % 256);
        // Amounts are 0, 0.25, 0.5, 0.75 or 1, so the ends that skip or cancel a mix come up along
        // with the values between; saturation factors run from 0.5 to 1.25.
        const float a = (float) (random() % 5) / 4.0f, s = 0.5f + (float) (random() % 4) * 0.25f;
        ASSERT_EQ (pencilShadePixel (p, t, u, a, s), refPencil (p, t, u, a, s));
        ASSERT_EQ (inverseOverlayShadePixel (p, t, u, a, s), refInverse (p, t, u, a, s));
        ASSERT_EQ (greyOverlayShadePixel (p, t, u, a), refGrey (p, t, u, a));
        ASSERT_EQ (contrastMidtonePixel (p, t, a), refMidtone (p, t, a));

        // Amount 0 gives the source back.
        ASSERT_EQ (pencilShadePixel (p, t, u, 0.0f, s), p);
        ASSERT_EQ (inverseOverlayShadePixel (p, t, u, 0.0f, s), p);
        ASSERT_EQ (greyOverlayShadePixel (p, t, u, 0.0f), p);
        ASSERT_EQ (contrastMidtonePixel (p, t, 0.0f), p);

        // Shade 255 (d = 0) returns the source.
        ASSERT_EQ (pencilShadePixel (p, t, 255, 1.0f, s), p);

        // Shade below 115 (d = 1): halfway between the twice-overlaid pixel and the source.
        uint32_t twice = p;
        // Both overlays stay in HSL with no trip through RGB between them, matching the d = 1
        // path.
        rgbToHslPixel (twice);
        toneStep (twice, t, s, overlayL);
        toneStep (twice, t, s, overlayL);
        hslToRgbPixel (twice);
        lerpPixel (twice, p, 0.5f);
        ASSERT_EQ (pencilShadePixel (p, t, 114, 1.0f, s), twice);
    }

    // Tone 127 or 128: k = 0.99995, so each channel ends at the source or one below;
    // tone 0 and 255 (k = 0) give the adjusted colour.
    EXPECT_NEAR (midtoneK (127), 0.99995f, 0.00001f);
    EXPECT_NEAR (midtoneK (128), 0.99995f, 0.00001f);
    for (int i = 0; i < 40 * 30; ++i)
    {
        const uint32_t p = image->pixels[i];
        uint32_t adjusted = p;
        adjustBrightnessContrastPixel (adjusted, -0.05f, 0.55f);
        ASSERT_EQ (contrastMidtonePixel (p, 0, 1.0f), adjusted);
        ASSERT_EQ (contrastMidtonePixel (p, 255, 1.0f), adjusted);
        const uint32_t mid = contrastMidtonePixel (p, 127, 1.0f);
        for (int c = 0; c < 32; c += 8)
        {
            const int got = (int) ((mid >> c) & 255u), was = (int) ((p >> c) & 255u), adj = (int) ((adjusted >> c) & 255u);
            // The remaining 0.00005 of the adjusted colour matters only through truncation: a
            // channel that the adjustment lowered falls just under its old value and loses one,
            // and a raised or equal channel keeps it.
            ASSERT_EQ (got, adj < was ? was - 1 : was);
        }
    }
}

TEST (SketchTones, PictureEffectsFollowTheirRules)
{
    // The sizes move the scaled radii from near zero (142 / 1024 = 0.14 for one pixel) to about
    // 42, and include a single row, where the blurs have no vertical neighbours.
    for (const auto& [w, h] : std::vector<std::pair<int, int>> { { 1, 1 }, { 9, 1 }, { 13, 11 }, { 40, 30 }, { 300, 40 } })
    {
        const auto source = randomImage (w, h, (uint32_t) (w + h));
        // One destination serves every effect in turn, so a pixel that an effect failed to write
        // would still show the previous result.
        SxImageRgbaBytes out (w, h);

        pencilShade (out, *source, 0.8f, 0.6f, 1.1f);
        ASSERT_TRUE (samePixels (out, *refPencilShade (*source, 0.8f, 0.6f, 1.1f))) << w << " x " << h;

        // Both amounts 0 give the source.
        pencilShade (out, *source, 0.0f, 0.0f, 1.1f);
        ASSERT_TRUE (samePixels (out, *source));

        inverseOverlayShade (out, *source, 0.9f);
        {
            const auto L = lightness (*source);
            const auto Lb = blendedBlur (*L, 142.0f * r0 (*source));
            for (int i = 0; i < w * h; ++i)
                ASSERT_EQ (out.pixels[i], refInverse (source->pixels[i], L->pixels[i], Lb->pixels[i], 1.0f, 0.9f));
        }

        for (const float amount : { 0.0f, 0.7f })
        {
            greyOverlayShade (out, *source, amount);
            // The overlay takes the sharp inverted lightness, while the shade is its blur inverted
            // back, so dark surroundings give a low shade and a strong effect.
            const auto I = invert (*lightness (*source));
            SxImageAlphaByte blurred (w, h);
            fractionalBoxBlurAlpha (*I, blurred, 17.0f * r0 (*source));
            for (int i = 0; i < w * h; ++i)
                ASSERT_EQ (out.pixels[i], refGrey (source->pixels[i], I->pixels[i], 255 - blurred.pixels[i], amount));
        }

        pencilShadeLevelled (out, *source, 0.5f, 1.0f, 1.0f);
        ASSERT_TRUE (samePixels (out, *refPencilShade (*levelled (*source), 0.5f, 1.0f, 1.0f)));

        pencilShadeToned (out, *source, 0.5f, 1.0f, 1.0f);
        {
            auto expected = refPencilShade (*levelled (*source), 0.5f, 1.0f, 1.0f);
            // This copy is taken before any blend. Both masks are measured on it and both blends
            // read it, so the first blend cannot shift the tones that the second mask selects.
            const auto r = expected->clone();
            SxImageAlphaByte m (w, h);
            for (int i = 0; i < w * h; ++i)
                m.pixels[i] = refRange (tone (r->pixels[i]), 125, 175, 55);
            blendDodgeBurnGreyMasked (*expected, *expected, *r, m, 0.45f);
            // The mask is reused, which works only because the first blend has already consumed
            // it.
            for (int i = 0; i < w * h; ++i)
                m.pixels[i] = refRange (tone (r->pixels[i]), 0, 75, 25);
            blendMultiplySquaredMasked (*expected, *expected, *r, m, 1.0f);
            ASSERT_TRUE (samePixels (out, *expected)) << w << " x " << h;
        }

        pencilSketchMono (out, *source, 0.9f, 0.4f, 0.6f, 0.3f);
        {
            SxImageRgbaBytes mono (w, h);
            // The fourth amount enters as 1 - 0.3 = 0.7.
            mixToMonochrome (mono, *source, 0.33f, 0.34f, 0.33f, 0.7f);
            const auto q = levelled (mono);
            auto expected = refPencilShade (*q, 0.9f, 0.4f, 1.25f);
            SxImageRgbaBytes r (w, h);
            // The cast of 0.6f keeps the float's rounding; a plain 0.6 is a slightly different
            // double and could break the exact match.
            unsharpMaskRgba (r, *expected, 50.0 * (double) r0 (*source), (double) 0.6f);
            SxImageAlphaByte m (w, h);
            // The mask is measured on the levelled mono picture, not on the shaded result. Tone 0
            // gets none of the sharpened picture, and tones from 25 up get all of it.
            for (int i = 0; i < w * h; ++i)
                m.pixels[i] = refRange (tone (q->pixels[i]), 25, 255, 25);
            compositeOverMasked (*expected, r, m);
            ASSERT_TRUE (samePixels (out, *expected)) << w << " x " << h;
        }
    }
}

TEST (SketchTones, DestinationsOfOtherSizesInPlaceAndThreads)
{
    const auto source = randomImage (300, 200, 8);
    SxImageRgbaBytes full (300, 200);
    pencilShadeToned (full, *source, 0.7f, 0.5f, 1.2f);

    // In place gives the same picture; a destination of another size takes the overlap.
    auto inPlace = source->clone();
    pencilShadeToned (*inPlace, *inPlace, 0.7f, 0.5f, 1.2f);
    EXPECT_TRUE (samePixels (*inPlace, full));

    // The overlap is 300 x 150, yet it must equal the same part of the full picture, so the
    // shading has to use the whole source, including the rows the destination lacks. Columns 300
    // to 309 keep the fill.
    SxImageRgbaBytes other (310, 150);
    other.fill (0x11223344u);
    pencilShadeToned (other, *source, 0.7f, 0.5f, 1.2f);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 310; ++x)
            ASSERT_EQ (other.getPixel (x, y), x < 300 ? full.getPixel (x, y) : 0x11223344u);

    // Only a normal return is asked for here, with an empty destination and with an empty source.
    SxImageRgbaBytes empty;
    pencilSketchMono (empty, *source, 1.0f, 1.0f, 1.0f, 1.0f);
    pencilShade (other, empty, 1.0f, 1.0f, 1.0f);

    std::unique_ptr<SxImageRgbaBytes> first[2];
    for (const int threads : threadCounts())
    {
        const ThreadCountScope scope (threads);
        auto toned = std::make_unique<SxImageRgbaBytes> (300, 200), mono = std::make_unique<SxImageRgbaBytes> (300, 200);
        pencilShadeToned (*toned, *source, 0.7f, 0.5f, 1.2f);
        pencilSketchMono (*mono, *source, 0.7f, 0.5f, 0.8f, 0.2f);
        // The first thread count supplies the reference pictures. The loop must then go on to the
        // next count, as toned and mono are null after the move.
        if (first[0] == nullptr)
        {
            first[0] = std::move (toned);
            first[1] = std::move (mono);
            continue;
        }
        EXPECT_TRUE (samePixels (*toned, *first[0])) << threads;
        EXPECT_TRUE (samePixels (*mono, *first[1])) << threads;
    }
}

/*
 * Checks the blend modes against a second, plain implementation of their rules and against numbers
 * worked by hand. refMode gives the colour of one channel, refPipeline mixes it by the alpha below
 * and composites it, and runMode sends the same pixels through the tested code. Lighten follows a
 * rule of its own and is compared separately. Seeded noise covers the general case, 256 x 256
 * grids cover pairs of value and alpha, and further tests cover unequal sizes, thread counts and
 * single-pixel operations.
 */
#include "artistic/SxBlendModes.h"
#include "core/base/SxUtilities.h"
#include "core/image/SxImageRgbaBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace
{
//==============================================================================
// The rules written out again from their definitions, sharing nothing with the code.
uint32_t px (int a, int r, int g, int b) { return (uint32_t) a | ((uint32_t) r << 8) | ((uint32_t) g << 16) | ((uint32_t) b << 24); }
// Channel 0 is alpha in the lowest byte, followed by red, green and blue, the order in which px
// packs them.
int ch (uint32_t p, int c) { return (int) ((p >> (8 * c)) & 0xffu); }
// Truncates and limits to 0 to 255. NaN fails the first comparison and gives 0, so the cast never
// sees it.
int byteOf (float v) { return v > 0.0f ? (v < 255.0f ? (int) v : 255) : 0; }
// Rounds t / 255 to the nearest whole number without dividing: 383 / 255 = 1.5 gives (511 + 1) >>
// 8 = 2.
uint32_t d255 (uint32_t t) { return ((t + 128) + ((t + 128) >> 8)) >> 8; }

/** trunc (a x (1 - w / 255) + b x w / 255) taken exactly: the quotient of whole numbers. A
    double-precision sum of the two products can land just under a whole number (3 mixed
    with itself by 5 / 255 gives 2.9999999999999996), so the rule is evaluated in rationals. */
int exactMix (int a, int b, int w) { return (a * (255 - w) + b * w) / 255; }

// The base picks the branch. Base 100 with 200 gives 40000 / 255 = 156; base 200 with 200 gives
// 255 - 6050 / 255 = 232.
int refOverlay (int b, int s) { return b >= 128 ? 255 - (2 * (255 - b) * (255 - s)) / 255 : std::min (255, (2 * b * s) / 255); }
// The division by s needs the separate case for 0. Base 100 with 200 gives (1 - 155 / 200) x 255 =
// 57.
int refBurn (int b, int s) { return s == 0 ? 0 : std::min (255, (int) (std::max (0.0f, 1.0f - (1.0f - b / 255.0f) / (s / 255.0f)) * 255.0f)); }
// Dividing by 256 - s, not 255 - s, keeps the divisor at 1 or more, even for s = 255.
int refDodge (int b, int s) { return std::min (255, b * 256 / (256 - s)); }

// Gives one channel of the mode's colour before any alpha mixing; the caller limits it to 0 to
// 255. sA matters for mode 11 alone. Mode 9 is mode 7 with base and blend exchanged, so there the
// blend picks the branch.
int refMode (int mode, int b, int s, int sA)
{
    switch (mode)
    {
        case 1:
            return std::min (b, s);
        case 2:
            return (b * s) >> 8;
        case 3:
            return refBurn (b, s);
        case 5:
            return (int) (255.0f - (float) (255 - b) * (float) (255 - s) / 255.0f);
        case 6:
            return refDodge (b, s);
        case 7:
            return refOverlay (b, s);
        case 8:
            return (int) d255 (d255 ((uint32_t) (b * s)) * (uint32_t) (255 - b)) + (int) d255 ((255 - d255 ((uint32_t) ((255 - b) * (255 - s)))) * (uint32_t) b);
        case 9:
            return refOverlay (s, b);
        case 10:
            // Doubling keeps both strengths within a byte: 2 x 127 = 254 for the burn and 2 x (255
            // - 128) = 254 for the dodge. At s = 128 the dodge strength is 0 and the base stays as
            // it is.
            return s < 128 ? refBurn (b, 2 * s) : refDodge (b, 2 * (s - 128));
        case 11:
        {
            // Both parts are scaled by the blend alpha and truncated before s mixes them. Opaque,
            // 100 with 200 gives burn 66 and dodge 255, then (66 x 55 + 255 x 200) / 255 = 214.
            const float t = sA / 255.0f;
            const int burn = byteOf ((float) byteOf (b - (255 - b) * (1.0f - s / 255.0f)) * t);
            const int dodge = byteOf ((float) refDodge (b, s) * t);
            return exactMix (burn, dodge, s);
        }
        default:
            return s;
    }
}

/** The pipeline: mixed colour, then the over step of straight-alpha compositing, whose
        division goes through the reciprocal of the result alpha. */
uint32_t refPipeline (int mode, uint32_t b, uint32_t s)
{
    const int sA = ch (s, 0), bA = ch (b, 0);

    if (sA == 0)
        return b;

    int mixed[4] = {};

    // The alpha below decides how much of the mode shows: at 0 the mixed colour is the plain blend
    // colour, at 255 it is the mode's result.
    for (int c = 1; c < 4; ++c)
        mixed[c] = exactMix (ch (s, c), std::clamp (refMode (mode, ch (b, c), ch (s, c), sA), 0, 255), bA);

    if (sA == 255)
        return px (255, mixed[1], mixed[2], mixed[3]);

    // The share of the base that still shows through. Alphas 128 over 128 leave 16256 / 255,
    // rounded to 64, for a result alpha of 192. sA is at least 1 here, so the sum below is never
    // 0.
    const int u = (int) d255 ((uint32_t) ((255 - sA) * bA));
    // Rounded to float before it is multiplied, and the product is then truncated. An integer
    // division in its place can differ by one step, so this order belongs to the rule.
    const float inv = (float) (1.0 / (sA + u));
    int out[4] = { sA + u, 0, 0, 0 };

    for (int c = 1; c < 4; ++c)
        out[c] = (int) ((float) (mixed[c] * sA + ch (b, c) * u) * inv);

    return px (out[0], out[1], out[2], out[3]);
}

// The same seed gives the same image on each call. Where i is a multiple of both 7 and 5, the
// second rule wins and the pixel is opaque.
SxImageRgbaBytes noiseImage (int w, int h, unsigned seed)
{
    SxImageRgbaBytes image (w, h);
    std::mt19937 rng (seed);

    for (int i = 0; i < w * h; ++i)
    {
        uint32_t p = rng();
        // Plenty of the alpha ends, where the rules branch.
        if (i % 7 == 0)
            p &= 0xffffff00u;
        if (i % 5 == 0)
            p |= 0xffu;
        image.pixels[i] = p;
    }

    return image;
}

// dst serves as base and as result, so a caller that needs the base afterwards has to keep a
// clone.
void runMode (int mode, SxImageRgbaBytes& dst, const SxImageRgbaBytes& blend)
{
    blendImagesWithMode ((SxBlendMode) mode, dst, blend, nullptr);
}

// Mode 4 is missing because Lighten keeps the alpha below and does not go through refPipeline.
const int pipelineModes[] = { 1, 2, 3, 5, 6, 7, 8, 9, 10, 11 };
} // namespace

//==============================================================================
TEST (BlendModes, NumbersOfOpaquePixels)
{
    // With both pixels opaque, the mix by alpha and the compositing drop out, so expected is the
    // bare number of the mode.
    struct Case
    {
        int mode, base, blend, expected;
    };
    const Case cases[] = {
        { 2, 255, 255, 254 }, // (255 x 255) >> 8
        { 5, 128, 128, 191 },
        { 6, 100, 255, 255 },
        { 3, 200, 0, 0 },
        { 7, 100, 200, 156 },
        { 9, 100, 200, 189 },
        { 1, 100, 200, 100 },
        { 8, 100, 200, 134 }, // 47 + 87
        { 11, 100, 200, 214 }, // 55/255 x 66 + 200/255 x 255
        { 10, 100, 200, 228 }, // dodge by 144: 25600 / 112
        { 10, 100, 100, 57 }, // burn by 200: (1 - 155/200) x 255
    };

    for (const auto& c : cases)
    {
        SxImageRgbaBytes dst (1, 1), blend (1, 1);
        dst.pixels[0] = px (255, c.base, c.base, c.base);
        blend.pixels[0] = px (255, c.blend, c.blend, c.blend);
        runMode (c.mode, dst, blend);
        EXPECT_EQ (dst.pixels[0], px (255, c.expected, c.expected, c.expected)) << "mode " << c.mode;
    }
}

TEST (BlendModes, TransparentBlendKeepsBaseAndTransparentBaseShowsBlend)
{
    for (int mode = 0; mode < sxBlendModeCount; ++mode)
    {
        // Blend alpha 0 must return the base with its alpha of 200 and its colours exact. This
        // holds for every mode, Lighten included.
        SxImageRgbaBytes dst (1, 1), blend (1, 1);
        dst.pixels[0] = px (200, 10, 120, 250);
        blend.pixels[0] = px (0, 90, 30, 60);
        runMode (mode, dst, blend);
        EXPECT_EQ (dst.pixels[0], px (200, 10, 120, 250)) << "mode " << mode;
    }

    // Lighten keeps the destination's alpha by its own rule, so it is not among these.
    for (int mode : { 0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11 })
        for (int alpha : { 255, 180, 77, 1 })
        {
            // The colours below have weight 0, so the blend pixel must come back exactly. At alpha
            // 180, 77 and 1 it is multiplied by its alpha and by the reciprocal, and truncation
            // may not cost a step.
            SxImageRgbaBytes dst (1, 1), blend (1, 1);
            dst.pixels[0] = px (0, 40, 140, 240);
            blend.pixels[0] = px (alpha, 90, 31, 254);
            runMode (mode, dst, blend);
            EXPECT_EQ (dst.pixels[0], blend.pixels[0]) << "mode " << mode << " alpha " << alpha;
        }
}

TEST (BlendModes, EveryPipelineModeFollowsTheRuleOnNoise)
{
    const auto base = noiseImage (61, 17, 1);
    const auto blend = noiseImage (61, 17, 2);

    for (int mode : pipelineModes)
    {
        // Each mode starts from a fresh copy; otherwise it would blend onto the result of the mode
        // before.
        auto dst = base.clone();
        runMode (mode, *dst, blend);

        for (int i = 0; i < base.width * base.height; ++i)
            ASSERT_EQ (dst->pixels[i], refPipeline (mode, base.pixels[i], blend.pixels[i])) << "mode " << mode << " pixel " << i;
    }
}

TEST (BlendModes, LightenMixesTowardTheBrighterByBlendAlpha)
{
    SxImageRgbaBytes dst (1, 1), blend (1, 1);
    dst.pixels[0] = px (90, 100, 200, 0);
    blend.pixels[0] = px (51, 150, 150, 150); // t = 0.2
    blendLighten (dst, dst, blend, 1.0f);
    // m = (150, 200, 150): 100 x 0.8 + 150 x 0.2 = 110; 200; 0 + 30 = 30; alpha kept
    EXPECT_EQ (dst.pixels[0], px (90, 110, 200, 30));
}

TEST (BlendModes, LightenOfAValueWithItselfKeepsItAtEveryAlpha)
{
    // Where the layer's pixel is no brighter than what is below, m equals the destination:
    // every blend alpha must leave it as it was.
    SxImageRgbaBytes dst (256, 256), blend (256, 256);

    // Lays out all 65536 pairs, the value by row and the blend alpha by column. Red meets an equal
    // value, green one half as bright and blue meets 0, so none of the three may move.
    for (int d = 0; d < 256; ++d)
        for (int sA = 0; sA < 256; ++sA)
        {
            dst.pixels[d * 256 + sA] = px (47, d, d, d);
            blend.pixels[d * 256 + sA] = px (sA, d, d / 2, 0);
        }

    const auto before = dst.clone();
    blendLighten (dst, dst, blend, 1.0f);

    for (int i = 0; i < 256 * 256; ++i)
        ASSERT_EQ (dst.pixels[i], before->pixels[i]) << "d " << i / 256 << " alpha " << i % 256;
}

TEST (BlendModes, LightenFollowsTheRuleOnPhotoLikePairs)
{
    // The case that was seen: below alpha 47 red 213, the layer alpha 67 red 135.
    SxImageRgbaBytes dst (1, 1), blend (1, 1);
    dst.pixels[0] = px (47, 213, 10, 0);
    blend.pixels[0] = px (67, 135, 200, 255);
    blendLighten (dst, dst, blend, 1.0f);
    // red: m = 213, stays 213; green: (10 x 188 + 200 x 67) / 255 = 59; blue: 255 x 67 / 255 = 67
    EXPECT_EQ (dst.pixels[0], px (47, 213, 59, 67));

    for (float strength : { 1.0f, 0.6f })
    {
        const auto base = noiseImage (97, 61, 7), layer = noiseImage (97, 61, 8);
        auto out = base.clone();
        blendLighten (*out, base, layer, strength);

        for (int i = 0; i < 97 * 61; ++i)
        {
            const uint32_t d = base.pixels[i], s = layer.pixels[i];
            uint32_t expected = d & 0xffu;

            for (int c = 1; c < 4; ++c)
            {
                // Strength scales the layer's colour, truncated, before the maximum is taken; the
                // alpha weight is not scaled. With d = 100, s = 201, strength 0.6 and alpha 51, m
                // is 120 and the result (100 x 204 + 120 x 51) / 255 = 104.
                const int m = std::max (ch (d, c), (int) ((float) ch (s, c) * strength));
                expected |= (uint32_t) exactMix (ch (d, c), m, ch (s, 0)) << (8 * c);
            }

            ASSERT_EQ (out->pixels[i], expected) << "pixel " << i << " strength " << strength;
        }
    }
}

TEST (BlendModes, PipelineMixOfAColourWithItselfKeepsIt)
{
    // Darken of a darker layer pixel: m = s, so the mixed colour is s whatever the alpha
    // below; opaque, the result is s itself.
    SxImageRgbaBytes dst (256, 256), blend (256, 256);

    // The base is white, so the darker value is always v, and each v meets each alpha below.
    for (int v = 0; v < 256; ++v)
        for (int bA = 0; bA < 256; ++bA)
        {
            dst.pixels[v * 256 + bA] = px (bA, 255, 255, 255);
            blend.pixels[v * 256 + bA] = px (255, v, v, v);
        }

    blendDarken (dst, dst, blend);

    for (int i = 0; i < 256 * 256; ++i)
        ASSERT_EQ (dst.pixels[i], blend.pixels[i]) << "value " << i / 256 << " alpha below " << i % 256;
}

TEST (BlendModes, SmallerBlendImageIsNeverReadOutside)
{
    const auto blend = noiseImage (3, 2, 3);

    for (int mode = 0; mode < sxBlendModeCount; ++mode)
    {
        auto dst = noiseImage (9, 7, 4);
        const auto before = dst.clone();
        // Mode 7 runs as well, although its pixels are not compared.
        runMode (mode, dst, blend);

        // Beyond the 3 x 2 blend image every mode but Overlay (which scales the blend
        // image) leaves the base alone.
        if (mode == 7)
            continue;

        // 57 of the 63 pixels lie beyond the blend image and must keep their alpha and colours.
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x)
            {
                if (x >= 3 || y >= 2)
                {
                    ASSERT_EQ (dst.getPixel (x, y), before->getPixel (x, y)) << "mode " << mode;
                }
            }
    }
}

TEST (BlendModes, OverlaySamplesAnotherSizeByScaling)
{
    SxImageRgbaBytes base (4, 4), blend (2, 2);
    base.fill (px (255, 100, 100, 100));
    blend.pixels[0] = px (255, 200, 200, 200);
    blend.pixels[1] = px (255, 0, 0, 0);
    blend.pixels[2] = px (255, 0, 0, 0);
    blend.pixels[3] = px (255, 0, 0, 0);
    // The coordinates are halved, 4 to 2. Without scaling, base (1, 1) would read the black at
    // blend (1, 1) and become 0 instead of 156.
    blendOverlay (base, base, blend);
    EXPECT_EQ (base.getPixel (1, 1), px (255, 156, 156, 156)); // reads blend (0, 0)
    EXPECT_EQ (base.getPixel (2, 0), px (255, 0, 0, 0)); // reads blend (1, 0)
}

TEST (BlendModes, SameResultForAnyThreadCount)
{
    const auto base = noiseImage (257, 301, 5);
    const auto blend = noiseImage (257, 301, 6);
    // Kept to restore the count after each single-threaded run, so the next mode's first run uses
    // the full number again.
    const int cpus = getNumCpusCached();

    for (int mode = 0; mode < sxBlendModeCount; ++mode)
    {
        auto many = base.clone();
        runMode (mode, *many, blend);
        setNumCpusCached (1);
        auto one = base.clone();
        runMode (mode, *one, blend);
        setNumCpusCached (cpus);
        EXPECT_TRUE (one->isEqualTo (*many)) << "mode " << mode;
    }
}

//==============================================================================
TEST (BlendModes, PixelOperations)
{
    uint32_t out = 0;
    // The result comes first, then base and blend. 100 by 255 saturates, 0 stays 0 at any
    // strength, and 255 by 0 is unchanged.
    colorDodgePixel (out, px (255, 100, 0, 255), px (255, 255, 128, 0));
    EXPECT_EQ (out, px (255, 255, 0, 255));

    out = 0;
    // This burn subtracts, like the burn part of mode 11, where mode 3 divides. Base 200 with
    // blend 0 gives 145 here and would give 0 in mode 3.
    colorBurnPixel (out, px (255, 100, 200, 0), px (255, 255, 0, 0));
    // 100 - 155 x 0 = 100; 200 - 55 x 1 = 145; 0 - 255 = clamped 0
    EXPECT_EQ (out, px (255, 100, 145, 0));

    uint32_t pixel = px (255, 0, 0, 0);
    // The grey 200 acts on all three colours: 100 becomes 156, 200 becomes 232 and 0 stays 0.
    overlayGreyOntoPixel (pixel, px (255, 100, 200, 0), 200);
    EXPECT_EQ (pixel, px (255, 156, refOverlay (200, 200), 0));

    // 100 x 256 / (256 - 128) = 200, and the alpha 7 comes from the source pixel, not from the
    // earlier content of out.
    colorDodgeByValuePixel (out, px (7, 100, 100, 100), 128);
    EXPECT_EQ (out, px (7, 200, 200, 200));
}

TEST (BlendModes, CompositeTwoIntoTurnsTwoHolesIntoTransparentBlack)
{
    SxImageRgbaBytes dst (1, 1), q (1, 1), r (1, 1);
    // Two transparent layers leave the target as it was, colours included.
    dst.pixels[0] = px (0, 50, 60, 70);
    q.pixels[0] = px (0, 255, 255, 255);
    r.pixels[0] = px (0, 1, 2, 3);
    compositeTwoInto (dst, q, r);
    EXPECT_EQ (dst.pixels[0], px (0, 50, 60, 70)); // moved by weight 0

    // From an empty target, one opaque layer and one transparent layer must give the opaque one
    // exactly.
    dst.pixels[0] = 0;
    q.pixels[0] = px (255, 40, 80, 120);
    compositeTwoInto (dst, q, r);
    EXPECT_EQ (dst.pixels[0], q.pixels[0]);
}

TEST (BlendModes, FamilyOperationsOnSinglePixels)
{
    SxImageRgbaBytes dst (1, 1), q (1, 1), r (1, 1);
    SxImageAlphaByte a (1, 1), b (1, 1), out (1, 1);

    q.pixels[0] = px (255, 200, 100, 255);
    r.pixels[0] = px (255, 100, 200, 255);
    // Adds and takes away 255: 200 + 100 - 255 = 45, and 255 + 255 - 255 = 255.
    blendLinearBurn (dst, q, r);
    EXPECT_EQ (dst.pixels[0], px (255, 45, 45, 255));

    // Divides r x r by 255 - q, so q = 255 needs its own result instead of a division by 0.
    blendReflect (dst, q, r);
    EXPECT_EQ (dst.pixels[0], px (255, 181, 255, 255)); // 10000 / 55; 40000 / 155 clamped; q 255 gives 255

    blendSoftDodge (dst, q, r);
    // q + r >= 256: 255 - 128 x (255 - q) / r, integer: 255 - 7040 / 100 = 185, 255 - 19840 / 200 = 156
    EXPECT_EQ (dst.pixels[0], px (255, 185, 156, 255));

    a.pixels[0] = 200, b.pixels[0] = 100;
    // The shift divides by 256: 20000 >> 8 = 78.
    multiplyAlpha (out, a, b);
    EXPECT_EQ (out.pixels[0], (200 * 100) >> 8);
    softOverlayAlpha (out, a, b);
    // a + b is 300, so the bright branch applies: 8525 / 128 = 66 in whole numbers, which leaves
    // 189.
    EXPECT_EQ (out.pixels[0], 255 - 55 * 155 / 128);
    screenAlpha (out, a, b);
    EXPECT_EQ (out.pixels[0], (int) (255.0f - 55.0f * 155.0f / 255.0f));

    SxImageAlphaByte mask (1, 1);
    mask.pixels[0] = 128;
    q.pixels[0] = px (77, 200, 100, 50);
    multiplyByMask (dst, q, mask, 1.0f);
    // Half a mask gives 100, 50 and 25 after rounding, and the alpha 77 is not multiplied.
    EXPECT_EQ (dst.pixels[0], px (77, (int) d255 (200 * 128), (int) d255 (100 * 128), (int) d255 (50 * 128)));
}

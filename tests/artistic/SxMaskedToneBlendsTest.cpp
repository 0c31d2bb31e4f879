/*
 * Checks the masked tone blends pixel by pixel against plain scalar rules written out here. A
 * table pairs a blend call with the rule that predicts a pixel from base, blend, old destination
 * and mask, and all tests but the hand-worked one loop over it. The rules are compared to the
 * exact byte, so they fix the truncation and the order of the float operations as well as the
 * formulas. Because a run overwrites its destination, the tests that need the old pixels clone it
 * first.
 */
#include "SxArtisticTestSupport.h"
#include "artistic/tone/SxMaskedToneBlends.h"

#include "filters/colour/SxColourModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace artistictest;

namespace
{
//==============================================================================
// The blends as stated.

int ch (uint32_t p, int c) { return (int) ((p >> (8 * c)) & 255u); }
// Truncates rather than rounds, and the order of the comparisons sends NaN and negative values to
// 0: 197.9 gives 197 and 300 gives 255.
int byteOf (float v) { return v > 0.0f ? (v < 255.0f ? (int) v : 255) : 0; }

// Channel 0, the lowest byte, is alpha; 1 to 3 are red, green and blue, the numbering that ch uses
// to read them back.
uint32_t pack (int a, int r, int g, int b) { return makePixel ((uint32_t) a, (uint32_t) r, (uint32_t) g, (uint32_t) b); }

/** A per-channel value and the base's alpha, moved from 0 by the blend's alpha / 255. */
template <typename Channel>
uint32_t intoZero (uint32_t base, uint32_t blend, Channel value)
{
    // A blend alpha of 255 passes the values unscaled, and 0 makes the whole result 0, its alpha
    // byte included.
    const float t = (float) ch (blend, 0) / 255.0f;
    uint32_t out = (uint32_t) byteOf ((float) ch (base, 0) * t);
    for (int c = 1; c < 4; ++c)
        out |= (uint32_t) byteOf ((float) value (ch (base, c), ch (blend, c)) * t) << (8 * c);
    return out;
}

// For a byte y the divisor 256 - y is at least 1. With x = 100 and y = 128 the result is 25600 /
// 128 = 200; larger quotients are cut off at 255.
uint32_t dodge (uint32_t s, uint32_t b)
{
    return intoZero (s, b, [] (int x, int y) { return std::min (255, x * 256 / (256 - y)); });
}

// Subtracts the base's distance from white, scaled by how dark the blend is: x = 200 and y = 128
// give 200 - 55 x 0.498 = 172.6, stored as 172. A blend of 255 leaves x as it is, and results
// below 0 become 0.
uint32_t burn (uint32_t s, uint32_t b)
{
    return intoZero (s, b, [] (int x, int y) { return byteOf ((float) x - (1.0f - (float) x / 255.0f) * 255.0f * (1.0f - (float) y / 255.0f)); });
}

// The blend channel sets the shares: at 0 the burn alone counts, at 255 the dodge alone. The alpha
// byte stays 0, which is enough because tableRule reads just channels 1 to 3 of a mode's result.
uint32_t mix (uint32_t s, uint32_t b)
{
    const uint32_t bu = burn (s, b), d = dodge (s, b);
    uint32_t out = 0;
    for (int c = 1; c < 4; ++c)
    {
        const float bc = (float) ch (b, c);
        out |= (uint32_t) byteOf ((1.0f - bc / 255.0f) * (float) ch (bu, c) + (float) ch (d, c) * bc / 255.0f) << (8 * c);
    }
    return out;
}

// Integer mean, so 10, 20 and 31 give 20. Alpha is carried over because the modes and tableRule
// still take their weights from it.
uint32_t grey (uint32_t p)
{
    const int g = (ch (p, 1) + ch (p, 2) + ch (p, 3)) / 3;
    return pack (ch (p, 0), g, g, g);
}

/** Colour (its own alpha ignored) over a pixel with weight a, single-precision division. */
uint32_t overRule (uint32_t under, uint32_t colour, int a)
{
    // Weight 0 must hand back the lower pixel unchanged, alpha included. It also keeps a + t above
    // 0 for the division further down.
    if (a == 0)
        return under;
    if (a == 255)
        return (colour & 0xffffff00u) | 255u;
    // Rounded division by 255 done with shifts: a = 128 over alpha 255 gives 127 x 255 + 128 =
    // 32513, then (32513 + 127) >> 8 = 127, so the new alpha is 128 + 127 = 255.
    int t = (255 - a) * ch (under, 0) + 128;
    t = (t + (t >> 8)) >> 8;
    uint32_t out = (uint32_t) (a + t);
    for (int c = 1; c < 4; ++c)
        out |= (uint32_t) (int) ((float) (t * ch (under, c) + a * ch (colour, c)) / (float) (a + t)) << (8 * c);
    return out;
}

using Mode = std::function<uint32_t (uint32_t, uint32_t)>;

// Shared frame of the dodge and burn members. The mode's colour is mixed into the destination's
// colour by the blend's alpha, and that mix is laid over the base with a weight from mask,
// strength and destination alpha. The base therefore shows wherever the mask or the destination
// alpha is 0. The blend's alpha counts twice, once inside the mode and once in w.
uint32_t tableRule (uint32_t S, uint32_t B, uint32_t D, int m, bool greyBlend, float strength, const Mode& mode)
{
    if (greyBlend)
        B = grey (B);
    const uint32_t M = mode (S, B);
    const float w = (float) ch (B, 0) / 255.0f;
    // Mask 255, strength 0.45 and destination alpha 255 give 114.75, which truncates to 114.
    const int a = byteOf ((float) m * strength * (float) ch (D, 0) / 255.0f);
    uint32_t moved = 0;
    for (int c = 1; c < 4; ++c)
        moved |= (uint32_t) byteOf ((float) ch (D, c) * (1.0f - w) + (float) ch (M, c) * w) << (8 * c);
    return overRule (S, moved, a);
}

// The green byte has to be saved before rgbToHslPixel, which converts the pixel in place. It then
// replaces bits 16 to 23 of the converted pixel before the way back to RGB.
uint32_t lightnessMode (uint32_t S, uint32_t B)
{
    uint32_t m = mix (S, B);
    const int g = ch (m, 2);
    rgbToHslPixel (m);
    m = (m & 0xff00ffffu) | ((uint32_t) g << 16);
    hslToRgbPixel (m);
    return m;
}

// Lays the overlay colour over the destination, then moves from the base to that result by the
// mask, alpha included. A mask of 0 gives the base, but a transparent destination does not,
// because its alpha has no part in the weight.
uint32_t overlayGreyRule (uint32_t S, uint32_t B, uint32_t D, int mask)
{
    const int g = (int) (0.7f * (float) ch (B, 2) + 0.15f * (float) ch (B, 1) + 0.15f * (float) ch (B, 3)) & 255;
    uint32_t o = 0;
    for (int c = 1; c < 4; ++c)
    {
        // With g = 100, a dark s = 100 gives 10000 >> 7 = 78, and a light s = 200 gives 255 - 55 x
        // 155 / 128 = 189.
        const int s = ch (S, c);
        o |= (uint32_t) (s >= 128 ? std::max (0, 255 - (255 - s) * (255 - g) / 128) : std::min (255, (s * g) >> 7)) << (8 * c);
    }
    const uint32_t r = overRule (D, o, ch (B, 0) * ch (S, 0) / 255);
    const float m = (float) mask / 255.0f;
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c)
        out |= (uint32_t) byteOf ((float) ch (S, c) * (1.0f - m) + (float) ch (r, c) * m) << (8 * c);
    return out;
}

// Unlike the rules above, this one starts from the destination, so a weight of 0 keeps it. Alpha
// moves towards the base's alpha by the same weight.
uint32_t multiplyRule (uint32_t S, uint32_t B, uint32_t D, int mask, float strength, bool squared)
{
    const float t = (float) mask * ((float) ch (B, 0) * strength) / 65535.0f;
    uint32_t out = (uint32_t) byteOf ((float) ch (D, 0) * (1.0f - t) + (float) ch (S, 0) * t);
    for (int c = 1; c < 4; ++c)
    {
        // The shift divides by 256, so white times white is 65025 >> 8 = 254, and squaring that
        // gives 64516 >> 8 = 252.
        int m = (ch (B, c) * ch (S, c)) >> 8;
        if (squared)
            m = (m * m) >> 8;
        out |= (uint32_t) byteOf ((float) m * t + (float) ch (D, c) * (1.0f - t)) << (8 * c);
    }
    return out;
}

// Uses neither mask nor old destination and takes its alpha from the blend. A first stage v is
// computed from the base and a second stage u from v; amount 0 stores v and amount 1 stores u.
uint32_t softContrastRule (uint32_t S, uint32_t B, float amount)
{
    const float lum = (float) (ch (S, 1) + ch (S, 2) + ch (S, 3)) / 765.0f;
    uint32_t out = (uint32_t) ch (B, 0);
    for (int c = 1; c < 4; ++c)
    {
        const float b = (float) ch (B, c) / 255.0f, s = (float) ch (S, c);
        float v = b > 0.5f ? s + ((b - 0.5f) * 1.75f) * ((b - 0.5f) * 1.75f) * (2.0f - lum) * s : s - (1.0f - 2.0f * b) * (1.0f - s / 255.0f) * 255.0f;
        // The second stage treats v as a channel value, so it has to be limited to 0 to 255 first.
        v = std::clamp (v, 0.0f, 255.0f);
        // With b = 1 and v = 213.1, u is 319.6, cut to 255; amount 0.6 then stores 255 x 0.6 +
        // 213.1 x 0.4 = 238.2 as 238.
        float u = b > 0.5f ? (b - 0.5f) * v + v : v - (1.0f - 2.0f * b) * (1.0f - v / 255.0f) * 255.0f;
        u = std::clamp (u, 0.0f, 255.0f);
        out |= (uint32_t) byteOf (u * amount + v * (1.0f - amount)) << (8 * c);
    }
    return out;
}

struct Images
{
    std::unique_ptr<SxImageRgbaBytes> base, blend, destination;
    std::unique_ptr<SxImageAlphaByte> mask;
};

Images randomImages (int w, int h, uint32_t seed)
{
    // The four images take consecutive seeds, so one number fixes a whole case. Its parity and
    // divisibility by 3 also select the extra arguments for destination and mask.
    return { randomImage (w, h, seed), randomImage (w, h, seed + 1), randomImage (w, h, seed + 2, seed % 2 == 0),
             randomPlane (w, h, seed + 3, seed % 3 == 0 ? 3 : 256) };
}

/** Every member with the expected rule per pixel (destination as read before the call). */
struct Member
{
    // Printed on failure, and also compared by the test that skips some members, so a new name can
    // change what is skipped.
    const char* name;
    // Entries with takesArea false ignore the bounds pointer; the others pass it on, null
    // included.
    std::function<void (Images&, const SxBounds*)> run;
    std::function<uint32_t (uint32_t S, uint32_t B, uint32_t D, int m)> rule;
    bool takesArea;
};

// The constants in a run and in its rule have to agree, such as 0.45 for DodgeBurnGrey, 0.7 for
// Multiply and 0.6 for SoftContrast. One entry here brings a blend into the looping tests.
std::vector<Member> members()
{
    return {
        { "DodgeBurn", [] (Images& i, const SxBounds*) { blendDodgeBurnMasked (*i.destination, *i.base, *i.blend, *i.mask); },
          [] (uint32_t S, uint32_t B, uint32_t D, int m) { return tableRule (S, B, D, m, false, 1.0f, mix); }, false },
        { "DodgeBurnGrey", [] (Images& i, const SxBounds*) { blendDodgeBurnGreyMasked (*i.destination, *i.base, *i.blend, *i.mask, 0.45f); },
          [] (uint32_t S, uint32_t B, uint32_t D, int m) { return tableRule (S, B, D, m, true, 0.45f, mix); }, false },
        { "DodgeBurnLightness", [] (Images& i, const SxBounds*) { blendDodgeBurnLightnessMasked (*i.destination, *i.base, *i.blend, *i.mask); },
          [] (uint32_t S, uint32_t B, uint32_t D, int m) { return tableRule (S, B, D, m, true, 1.0f, lightnessMode); }, false },
        { "BurnGrey", [] (Images& i, const SxBounds*) { blendBurnGreyMasked (*i.destination, *i.base, *i.blend, *i.mask); },
          [] (uint32_t S, uint32_t B, uint32_t D, int m) { return tableRule (S, B, D, m, true, 1.0f, burn); }, false },
        { "DodgeGrey", [] (Images& i, const SxBounds*) { blendDodgeGreyMasked (*i.destination, *i.base, *i.blend, *i.mask); },
          [] (uint32_t S, uint32_t B, uint32_t D, int m) { return tableRule (S, B, D, m, true, 1.0f, dodge); }, false },
        { "OverlayGrey", [] (Images& i, const SxBounds* area) { blendOverlayGreyMasked (*i.destination, *i.base, *i.blend, *i.mask, area); },
          overlayGreyRule, true },
        { "Multiply", [] (Images& i, const SxBounds* area) { blendMultiplyMasked (*i.destination, *i.base, *i.blend, *i.mask, 0.7f, area); },
          [] (uint32_t S, uint32_t B, uint32_t D, int m) { return multiplyRule (S, B, D, m, 0.7f, false); }, true },
        { "MultiplySquared", [] (Images& i, const SxBounds* area) { blendMultiplySquaredMasked (*i.destination, *i.base, *i.blend, *i.mask, 1.0f, area); },
          [] (uint32_t S, uint32_t B, uint32_t D, int m) { return multiplyRule (S, B, D, m, 1.0f, true); }, true },
        { "SoftContrast", [] (Images& i, const SxBounds*) { blendSoftContrast (*i.destination, *i.base, *i.blend, 0.6f); },
          [] (uint32_t S, uint32_t B, uint32_t, int) { return softContrastRule (S, B, 0.6f); }, false },
    };
}
} // namespace

//==============================================================================
TEST (MaskedToneBlends, EveryMemberFollowsItsRule)
{
    for (const auto& member : members())
        for (const auto& [w, h] : referenceSizes())
        {
            auto images = randomImages (w, h, (uint32_t) (w * 13 + h));
            const auto before = images.destination->clone();
            member.run (images, nullptr);

            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ (images.destination->getPixel (x, y),
                               member.rule (images.base->getPixel (x, y), images.blend->getPixel (x, y), before->getPixel (x, y),
                                            images.mask->getPixel (x, y)))
                        << member.name << " " << w << " x " << h << " at " << x << ", " << y;
        }
}

TEST (MaskedToneBlends, ZeroMasksAndTransparentDestinationsGiveTheBase)
{
    for (const auto& member : members())
    {
        // SoftContrast has no mask, and the two Multiply members keep the destination at weight 0
        // instead of giving the base. The rfind call tests for a prefix, so it catches
        // MultiplySquared too.
        if (std::string (member.name) == "SoftContrast" || std::string (member.name).rfind ("Multiply", 0) == 0)
            continue;

        auto images = randomImages (31, 20, 4);
        std::memset (images.mask->pixels, 0, 31 * 20);
        member.run (images, nullptr);
        EXPECT_TRUE (samePixels (*images.destination, *images.base)) << member.name;

        // With destination alpha 0 this member still shows its overlay, so just the mask half of
        // the test applies to it.
        if (std::string (member.name) == "OverlayGrey")
            continue;

        images = randomImages (31, 20, 5);
        // Clears alpha but keeps the random colours, so any of them leaking into the result would
        // be noticed.
        for (int i = 0; i < 31 * 20; ++i)
            images.destination->pixels[i] &= 0xffffff00u;
        member.run (images, nullptr);
        EXPECT_TRUE (samePixels (*images.destination, *images.base)) << member.name;
    }
}

TEST (MaskedToneBlends, MultiplyWeightAndSoftContrastByHand)
{
    // A white opaque blend, mask 255, strength 1: M = S 255 / 256 and t = 65025 / 65535.
    SxImageRgbaBytes base (1, 1), blend (1, 1), dst (1, 1);
    SxImageAlphaByte mask (1, 1);
    base.fill (pack (255, 200, 100, 3));
    blend.fill (0xffffffffu);
    // A zero destination removes its term from the sum, which leaves the product times t.
    dst.fill (pack (0, 0, 0, 0));
    mask.pixels[0] = 255;
    blendMultiplyMasked (dst, base, blend, mask, 1.0f);
    // t = 0.99222; R: 199 t = 197.45; G: 99 t = 98.2; B: 2 t = 1.98; alpha 255 t = 253.0.
    EXPECT_EQ (dst.getPixel (0, 0), pack (253, 197, 98, 1));

    // Soft contrast with mid grey (b = 128 / 255, just above 0.5) moves the base only a
    // little; with amount 0 the first stage alone is stored.
    blend.fill (pack (77, 128, 128, 128));
    base.fill (pack (255, 10, 128, 250));
    blendSoftContrast (dst, base, blend, 1.0f);
    // At b = 0.50196 the first stage adds almost nothing and the second adds 0.00196 v: 250
    // becomes 250.49 and is stored as 250.
    for (int c = 1; c < 4; ++c)
        EXPECT_NEAR (ch (dst.getPixel (0, 0), c), ch (base.getPixel (0, 0), c), 2);
    EXPECT_EQ (ch (dst.getPixel (0, 0), 0), 77);

    blend.fill (pack (255, 0, 255, 64));   // b = 0: v = S - (1 - S / 255) 255 = 2 S - 255 -> 0; b = 1: v = S + 0.765625 (2 - lum) S
    base.fill (pack (255, 100, 100, 200));
    blendSoftContrast (dst, base, blend, 0.0f);
    // lum = 400 / 765; G: 100 + 0.765625 x 1.47712 x 100 = 213.1; B: b = 64/255, 200 - (1 - 2b)(1 - 200/255) 255 = 172.2.
    EXPECT_EQ (dst.getPixel (0, 0), pack (255, 0, 213, 172));
}

TEST (MaskedToneBlends, AreasAndSizesAreClippedToEveryImage)
{
    for (const auto& member : members())
    {
        // Destination, blend and mask each smaller than the base in one direction.
        Images images { randomImage (30, 20, 1), randomImage (25, 20, 2), randomImage (30, 17, 3), randomPlane (28, 19, 4) };
        const auto before = images.destination->clone();
        // Starts inside the images and reaches far beyond them, so the area limits the left and
        // top while the image sizes limit the right and bottom.
        const SxBounds area { 3.0f, 2.0f, 1000.0f, 1000.0f };
        member.run (images, member.takesArea ? &area : nullptr);

        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 30; ++x)
            {
                // The walk covers 25 x 17, what the blend and the destination hold.
                const bool inside = x < 25 && y < 17 && (! member.takesArea || (x >= 3 && y >= 2));
                // The rule is evaluated for covered pixels alone, which matters because the blend
                // has no columns from 25 on.
                const uint32_t expected = inside ? member.rule (images.base->getPixel (x, y), images.blend->getPixel (x, y),
                                                                before->getPixel (x, y), images.mask->getPixel (x, y))
                                                 : before->getPixel (x, y);
                ASSERT_EQ (images.destination->getPixel (x, y), expected) << member.name << " at " << x << ", " << y;
            }

        const float nan = std::numeric_limits<float>::quiet_NaN();
        const SxBounds bad { nan, 0.0f, 5.0f, 5.0f }, outside { 100.0f, 100.0f, 200.0f, 200.0f };
        // Cloned after the first run, so it shows whether the two unusable areas change anything
        // further.
        const auto kept = images.destination->clone();
        if (member.takesArea)
        {
            member.run (images, &bad);
            member.run (images, &outside);
            EXPECT_TRUE (samePixels (*images.destination, *kept)) << member.name;
        }

        // Nothing is asserted here; the call just has to return when the destination has no
        // pixels.
        Images empty { std::make_unique<SxImageRgbaBytes>(), randomImage (3, 3, 1), randomImage (3, 3, 2), randomPlane (3, 3, 3) };
        member.run (empty, nullptr);
    }
}

TEST (MaskedToneBlends, SameBytesForEveryThreadCountAndInPlace)
{
    for (const auto& member : members())
    {
        // Starts empty for each member; the first thread count supplies the picture that the later
        // ones must equal.
        std::unique_ptr<SxImageRgbaBytes> first;

        for (const int threads : threadCounts())
        {
            const ThreadCountScope scope (threads);
            auto images = randomImages (300, 200, 6);
            member.run (images, nullptr);

            if (first == nullptr)
                first = std::move (images.destination);
            else
                EXPECT_TRUE (samePixels (*images.destination, *first)) << member.name << " " << threads;
        }
    }

    // Destination, base and blend may be one image.
    auto image = randomImage (40, 30, 9), expected = image->clone();
    const auto mask = randomPlane (40, 30, 10);
    blendMultiplyMasked (*image, *image, *image, *mask, 0.8f);
    // The arguments are read before the pixel is stored, so the rule sees the old value in all
    // three roles.
    for (int i = 0; i < 40 * 30; ++i)
        expected->pixels[i] = multiplyRule (expected->pixels[i], expected->pixels[i], expected->pixels[i], mask->pixels[i], 0.8f, false);
    EXPECT_TRUE (samePixels (*image, *expected));
}

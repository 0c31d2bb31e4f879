/*
 * Blends a base and a blend image into a destination, pixel by pixel, with most variants weighted
 * by a mask. The public functions choose a formula and hand it to a shared family, or run their
 * own body, and walkOver limits the work to the pixels that every image involved holds. The
 * destination is often an input too: its old colours or alpha enter the dodge and burn, multiply
 * and overlay results, so running those twice is not the same as running them once. Each pixel
 * depends only on the same position in the other images, which allows rows to run in parallel.
 */
#include "artistic/tone/SxMaskedToneBlends.h"

#include "artistic/SxBlendModes.h"
#include "artistic/SxStraightOver.h"
#include "core/base/SxParallel.h"
#include "core/geometry/SxRaster.h"
#include "core/image/SxPixelOps.h"
#include "filters/colour/SxColourModels.h"

#include <algorithm>
#include <cmath>

namespace
{
// Index 0 is alpha and 1 to 3 are R, G and B, which is why the colour loops here start at 1.
inline int channelOf (uint32_t p, int c) noexcept { return (int) ((p >> (8 * c)) & 0xffu); }

/** The columns x0 .. x1 - 1 and rows y0 .. y1 - 1 every image and the mask hold, limited
    to an inclusive area (null: no further limit; an edge that is not finite: nothing). */
struct Walk
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    Walk (int width, int height, const SxBounds* area) noexcept
    {
        // Negative sizes count as empty.
        x1 = std::max (width, 0);
        y1 = std::max (height, 0);

        if (area == nullptr)
            return;

        // Checked before the edges are converted to integers, as NaN or infinity has no integer
        // value.
        if (! (std::isfinite (area->left) && std::isfinite (area->top) && std::isfinite (area->right) && std::isfinite (area->bottom)))
        {
            x1 = y1 = 0;
            return;
        }

        x0 = std::max (0, truncCoordinate (area->left));
        y0 = std::max (0, truncCoordinate (area->top));
        // The area includes its right and bottom edges while the loops exclude their end, hence
        // the + 1: a right edge of 5 gives x1 = 6. An area wholly outside the images leaves x1 <=
        // x0 or y1 <= y0, and run does nothing.
        x1 = std::min (x1, truncCoordinate (area->right) + 1);
        y1 = std::min (y1, truncCoordinate (area->bottom) + 1);
    }

    /** Runs body (x, y) over the walk, rows split over the shared pool. */
    template <typename Body>
    void run (Body&& body) const
    {
        if (x1 <= x0 || y1 <= y0)
            return;

        parallelForRows (y1 - y0, (int64_t) (x1 - x0) * 4, [&] (int rowBegin, int rowEnd)
                         {
            // The bands count from 0, so y0 is added back to reach image rows.
            for (int y = y0 + rowBegin; y < y0 + rowEnd; ++y)
                for (int x = x0; x < x1; ++x)
                    body (x, y); });
    }
};

template <typename... Images>
Walk walkOver (const SxBounds* area, const Images&... images) noexcept
{
    // Taking the smallest width and height keeps each access inside every image passed in; one
    // empty image makes the walk empty.
    return Walk (std::min ({ images.width... }), std::min ({ images.height... }), area);
}

inline uint32_t greyOf (uint32_t p) noexcept
{
    // The integer mean drops its fraction, so 10, 20 and 31 give 20. Alpha is kept because the
    // callers still use it as the blend's weight.
    const uint32_t grey = (pixelRed (p) + pixelGreen (p) + pixelBlue (p)) / 3;
    return makePixel (pixelAlpha (p), grey, grey, grey);
}

/** A colour (its alpha ignored) with weight a over a pixel; full weight makes it opaque. */
inline uint32_t over (uint32_t under, uint32_t colour, int a) noexcept
{
    return straightOver (under, colour | 0xffu, (uint32_t) std::clamp (a, 0, 255));
}

inline uint32_t burnOf (uint32_t base, uint32_t blend) noexcept
{
    // Returns the result by value, so that this and dodgeOf can be passed as the mode of
    // dodgeBurnFamily, with the base first and the blend second.
    uint32_t out = 0;
    colorBurnPixel (out, base, blend);
    return out;
}

inline uint32_t dodgeOf (uint32_t base, uint32_t blend) noexcept
{
    uint32_t out = 0;
    colorDodgePixel (out, base, blend);
    return out;
}

/** The dodge and burn mix by the blend's channels. */
uint32_t dodgeBurnMix (uint32_t base, uint32_t blend) noexcept
{
    const uint32_t burn = burnOf (base, blend), dodge = dodgeOf (base, blend);
    uint32_t out = 0;

    for (int c = 1; c < 4; ++c)
    {
        // Each blend channel sets its own mix: 0 gives pure burn, 255 pure dodge, and 51 takes 0.8
        // of burn and 0.2 of dodge. The alpha byte of the result stays 0, and the caller does not
        // read it.
        const auto b = (float) channelOf (blend, c);
        const float m = (1.0f - b / 255.0f) * (float) channelOf (burn, c) + (float) channelOf (dodge, c) * b / 255.0f;
        out |= (uint32_t) truncToByte (m) << (8 * c);
    }

    return out;
}

/** The shared rule of the five dodge and burn members. */
template <typename Mode>
void dodgeBurnFamily (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                      const SxImageAlphaByte& mask, bool greyBlend, float strength, Mode mode)
{
    walkOver (nullptr, destination, base, blend, mask).run ([&] (int x, int y)
                                                           {
        const uint32_t B = greyBlend ? greyOf (blend.getLinePointer (y)[x]) : blend.getLinePointer (y)[x];
        // S and B are copies and D is a reference, so everything needed from the old destination
        // must be read before D is assigned at the end.
        const uint32_t S = base.getLinePointer (y)[x];
        uint32_t& D = destination.getLinePointer (y)[x];

        const uint32_t M = mode (S, B);
        // An opaque blend pixel makes moved equal to the mode's result; a transparent one makes it
        // the destination's old colours.
        const float w = (float) pixelAlpha (B) / 255.0f;
        // The destination's old alpha scales the coverage, so a fully transparent destination
        // pixel gives a = 0. With mask 128, strength 1 and alpha 255, a is 128.
        const int a = truncToByte ((float) mask.getLinePointer (y)[x] * strength * (float) pixelAlpha (D) / 255.0f);
        uint32_t moved = 0;

        for (int c = 1; c < 4; ++c)
            moved |= (uint32_t) truncToByte ((float) channelOf (D, c) * (1.0f - w) + (float) channelOf (M, c) * w) << (8 * c);

        // The mixed colour goes over the base, not over the old destination, whose colours count
        // only through moved.
        D = over (S, moved, a); });
}

/** The multiply members: product is M per channel from the blend and base channels. */
template <typename Product>
void multiplyFamily (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                     const SxImageAlphaByte& mask, float strength, const SxBounds* area, Product product)
{
    walkOver (area, destination, base, blend, mask).run ([&] (int x, int y)
                                                        {
        const uint32_t B = blend.getLinePointer (y)[x], S = base.getLinePointer (y)[x];
        uint32_t& D = destination.getLinePointer (y)[x];
        // Mask 255, blend alpha 255 and strength 1 give t = 65025 / 65535, about 0.992. A product
        // of 100 over a destination of 200 then yields 100.78, stored as 100.
        const float t = (float) mask.getLinePointer (y)[x] * ((float) pixelAlpha (B) * strength) / 65535.0f;
        uint32_t out = (uint32_t) truncToByte ((float) pixelAlpha (D) * (1.0f - t) + (float) pixelAlpha (S) * t);

        for (int c = 1; c < 4; ++c)
        {
            const int m = product (channelOf (B, c), channelOf (S, c));
            out |= (uint32_t) truncToByte ((float) m * t + (float) channelOf (D, c) * (1.0f - t)) << (8 * c);
        }

        D = out; });
}

inline float softContrastStage (float s, float b, float lum, bool first) noexcept
{
    float v;

    // A blend level of 0.5 leaves s unchanged, and both branches meet there. Above it the first
    // stage brightens by a squared term that is stronger for dark pixels (low lum), while the
    // second adds at most half of s. Below it s loses a share of its distance from 255: s = 200
    // with b = 0.25 gives 200 - 0.5 * 55 = 172.5.
    if (b > 0.5f)
        v = first ? s + ((b - 0.5f) * 1.75f) * ((b - 0.5f) * 1.75f) * (2.0f - lum) * s : (b - 0.5f) * s + s;
    else
        v = s - (1.0f - 2.0f * b) * (1.0f - s / 255.0f) * 255.0f;

    return std::clamp (v, 0.0f, 255.0f);
}
} // namespace

//==============================================================================
void blendDodgeBurnMasked (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                           const SxImageAlphaByte& mask)
{
    // The only member of the family that keeps the blend's colours; the others turn it grey first,
    // so all three channels get the same mix of dodge and burn.
    dodgeBurnFamily (destination, base, blend, mask, false, 1.0f, dodgeBurnMix);
}

void blendDodgeBurnGreyMasked (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                               const SxImageAlphaByte& mask, float strength)
{
    dodgeBurnFamily (destination, base, blend, mask, true, strength, dodgeBurnMix);
}

void blendDodgeBurnLightnessMasked (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base,
                                    const SxImageRgbaBytes& blend, const SxImageAlphaByte& mask)
{
    dodgeBurnFamily (destination, base, blend, mask, true, 1.0f, [] (uint32_t S, uint32_t B)
                     {
        uint32_t m = dodgeBurnMix (S, B);
        // Green is saved first because the conversion overwrites m in place. It then replaces bits
        // 16 to 23 of the converted pixel before the conversion back.
        const uint32_t green = pixelGreen (m);
        rgbToHslPixel (m);
        m = (m & ~(0xffu << 16)) | (green << 16);
        hslToRgbPixel (m);
        return m; });
}

void blendBurnGreyMasked (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                          const SxImageAlphaByte& mask)
{
    // burnOf serves directly as the mode, so the grey level drives the burn alone and no dodge is
    // mixed in.
    dodgeBurnFamily (destination, base, blend, mask, true, 1.0f, burnOf);
}

void blendDodgeGreyMasked (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                           const SxImageAlphaByte& mask)
{
    dodgeBurnFamily (destination, base, blend, mask, true, 1.0f, dodgeOf);
}

void blendOverlayGreyMasked (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                             const SxImageAlphaByte& mask, const SxBounds* area)
{
    walkOver (area, destination, base, blend, mask).run ([&] (int x, int y)
                                                        {
        const uint32_t B = blend.getLinePointer (y)[x], S = base.getLinePointer (y)[x];
        uint32_t& D = destination.getLinePointer (y)[x];
        // The three weights add up to 1, with green dominant, so g stays within a byte.
        const int g = (int) (0.7f * (float) pixelGreen (B) + 0.15f * (float) pixelRed (B) + 0.15f * (float) pixelBlue (B)) & 0xff;
        uint32_t overlay = 0;

        for (int c = 1; c < 4; ++c)
        {
            const int s = channelOf (S, c);
            // The base channel picks the branch. s = 200 with g = 100 gives 255 - 55 * 155 / 128 =
            // 189, and s = 64 with g = 200 gives 12800 >> 7 = 100.
            const int v = s >= 128 ? std::max (0, 255 - (255 - s) * (255 - g) / 128) : std::min (255, (s * g) >> 7);
            overlay |= (uint32_t) v << (8 * c);
        }

        // The product of both alphas, so the overlay counts fully only where blend and base are
        // both opaque.
        const int t = (int) (pixelAlpha (B) * pixelAlpha (S) / 255);
        uint32_t result = over (D, overlay, t);
        // The overlay is laid over the old destination, but the mask then mixes that result with
        // the base, so the base is the starting point of the mix.
        uint32_t stored = S;
        lerpPixel (stored, result, (float) mask.getLinePointer (y)[x] / 255.0f);
        D = stored; });
}

void blendMultiplyMasked (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                          const SxImageAlphaByte& mask, float strength, const SxBounds* area)
{
    // The shift divides by 256, so two channels of 255 give 254.
    multiplyFamily (destination, base, blend, mask, strength, area, [] (int b, int s) { return (b * s) >> 8; });
}

void blendMultiplySquaredMasked (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base,
                                 const SxImageRgbaBytes& blend, const SxImageAlphaByte& mask, float strength,
                                 const SxBounds* area)
{
    multiplyFamily (destination, base, blend, mask, strength, area, [] (int b, int s)
                    {
        // Darkens further by multiplying the product with itself: b = 128 and s = 200 give 100,
        // then 10000 >> 8 = 39.
        const int m = (b * s) >> 8;
        return (m * m) >> 8; });
}

void blendSoftContrast (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                        float amount)
{
    walkOver (nullptr, destination, base, blend).run ([&] (int x, int y)
                                                     {
        const uint32_t B = blend.getLinePointer (y)[x], S = base.getLinePointer (y)[x];
        // Measured once from the unchanged base, 0 for black and 1 for white, so all three
        // channels share one brightness.
        const float lum = (float) (pixelRed (S) + pixelGreen (S) + pixelBlue (S)) / 765.0f;
        uint32_t out = pixelAlpha (B);

        for (int c = 1; c < 4; ++c)
        {
            const float b = (float) channelOf (B, c) / 255.0f;
            const float v = softContrastStage ((float) channelOf (S, c), b, lum, true);
            // The second stage works on the first one's result, and amount mixes the two: 0 keeps
            // v, 1 takes u. For a grey base of 100 under a white blend, v is about 223 and u is
            // limited to 255, so amount 0.5 stores 239.
            const float u = softContrastStage (v, b, lum, false);
            out |= (uint32_t) truncToByte (u * amount + v * (1.0f - amount)) << (8 * c);
        }

        // The old destination pixel is never read here; the alpha comes from the blend.
        destination.getLinePointer (y)[x] = out; });
}

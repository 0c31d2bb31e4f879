/*
 * Mixes RGBA pixels and single-byte alpha images by blend-mode formulas. A pixel is one 32-bit
 * word with alpha in the low byte and three colour bytes above it; small integer channel functions
 * do the arithmetic, and both the single-pixel functions and the image loops call them. The image
 * loops clip to the pixels their images share, split the rows over workers and write one
 * destination pixel per step. Because a pixel is read before it is written at the same place,
 * blendImagesWithMode can pass its destination as the base too.
 */
#include "artistic/SxBlendModes.h"

#include "artistic/SxSharpenMix.h"
#include "core/base/SxParallel.h"
#include "core/geometry/SxCompositing.h"
#include "core/image/SxPixelOps.h"
#include "filters/colour/SxColourModels.h"
#include "filters/SxBoxBlur.h"

#include <algorithm>
#include <cmath>

namespace
{
/** A pixel rectangle with exclusive ends. */
struct PixelSpan
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool isEmpty() const noexcept { return x1 <= x0 || y1 <= y0; }
};

/** width x height clipped to an inclusive area (null or empty: all of it). An area
        with an edge that is not finite covers nothing. */
PixelSpan spanOf (int width, int height, const SxBounds* area) noexcept
{
    // Tested before the area, since a zero width would make the clip box end at -1.
    if (width <= 0 || height <= 0)
        return {};

    if (area == nullptr)
        return { 0, 0, width, height };

    // Converting a NaN or an infinite float to int is undefined, so such an area has to stop here.
    if (! (std::isfinite (area->left) && std::isfinite (area->top) && std::isfinite (area->right) && std::isfinite (area->bottom)))
        return {};

    SxBounds box = *area;
    box.clipTo ({ 0.0f, 0.0f, (float) (width - 1), (float) (height - 1) });
    // The inclusive right and bottom gain 1 to become exclusive ends: an area from 2 to 5 gives x0
    // 2 and x1 6, which is four columns.
    return { (int) box.left, (int) box.top, (int) box.right + 1, (int) box.bottom + 1 };
}

template <typename... Images>
int commonWidth (const Images&... images) noexcept
{
    // The initialiser list lets RGBA and alpha images be mixed in one call, since only their int
    // widths are compared.
    return std::min ({ images.width... });
}

template <typename... Images>
int commonHeight (const Images&... images) noexcept
{
    return std::min ({ images.height... });
}

/** Runs body (x, y) over the span, rows split over the shared workers. */
template <typename Body>
void forEachPixel (const PixelSpan& span, Body&& body)
{
    if (span.isEmpty())
        return;

    // Row ranges count from 0, so span.y0 is added back in the loop. Bodies run at the same time
    // on different rows and must therefore write nothing but their own pixel.
    parallelForRows (span.y1 - span.y0, span.x1 - span.x0, [&] (int rowBegin, int rowEnd)
                     {
            for (int y = span.y0 + rowBegin; y < span.y0 + rowEnd; ++y)
                for (int x = span.x0; x < span.x1; ++x)
                    body (x, y); });
}

// Channel 0 is alpha and 1 to 3 are the colours, which is why the colour loops in this code start
// at 1.
inline int channelOf (uint32_t p, int c) noexcept { return (int) ((p >> (8 * c)) & 0xffu); }

inline uint32_t clampByte (int v) noexcept { return (uint32_t) std::clamp (v, 0, 255); }

inline int weightByte (float w) noexcept { return truncToByte (w); }

/** Lays colour (its alpha ignored) over pixel with weight w (0..255): the over step. */
inline uint32_t layOver (uint32_t pixel, uint32_t colour, int w) noexcept
{
    if (w <= 0)
        return pixel;

    // The colour's own alpha is replaced by 255, so w alone decides its share. At w 255 the pixel
    // is replaced whole and becomes opaque.
    const uint32_t opaque = (colour & 0xffffff00u) | 0xffu;
    return w >= 255 ? opaque : overStep (pixel, opaque, (uint32_t) w);
}

/** The byte weight of a float "into dst by w" step. */
inline void intoBy (uint32_t& dst, uint32_t value, float w) noexcept { lerpPixel (dst, value, w); }

/** trunc (a x (1 - w / 255) + b x w / 255) for bytes a, b and a weight w of 0..255, taken
    exactly. In floating point the two products can sum to just under a whole number, so
    mixing a value with itself would lose a level (213 with weight 67 came out as 212). */
inline int mixByWeight (int a, int b, int w) noexcept
{
    // The weights add up to 255, so equal inputs come back unchanged, w 0 gives a and w 255 gives
    // b. With a 200, b 100 and w 51 it is (40800 + 5100) / 255 = 180.
    return (a * (255 - w) + b * w) / 255;
}

//==============================================================================
inline int burnChannel (int b, int s) noexcept
{
    // A zero blend channel would divide by zero below; it gives black even for a white base.
    if (s == 0)
        return 0;

    // Base 200 and blend 128 give 1 - 55 / 128 = 0.570, times 255 is 145.4, cut to 145. The max
    // stops a dark base from going negative.
    const float v = std::max (0.0f, 1.0f - (1.0f - (float) b / 255.0f) / ((float) s / 255.0f)) * 255.0f;
    return std::min (255, (int) v);
}

// The divisor is 256 - s, so it is at least 1 for a byte. Base 100 and blend 128 give 25600 / 128
// = 200; a base of 0 stays 0 even at blend 255.
inline int dodgeChannel (int b, int s) noexcept { return std::min (255, (b * 256) / (256 - s)); }

inline int screenChannel (int b, int s) noexcept
{
    // Multiplies the two distances from white: 100 and 100 give 255 - 155 * 155 / 255 = 160.8, cut
    // to 160.
    return (int) (255.0f - (float) (255 - b) * (float) (255 - s) / 255.0f);
}

inline int softLightChannel (int b, int s) noexcept
{
    // The base itself weighs the product of the two channels against their screen: a dark base
    // leans on the product, and at base 255 the product term drops out.
    const int screenR = 255 - (int) div255 ((uint32_t) ((255 - b) * (255 - s)));
    return (int) div255 (div255 ((uint32_t) (b * s)) * (uint32_t) (255 - b)) + (int) div255 ((uint32_t) (screenR * b));
}

/** A byte of colorBurnPixel / colorDodgePixel computed into transparent black: the
        value moved from 0 by t. */
inline int fromBlack (int value, int sA) noexcept { return truncToByte ((float) value * ((float) sA / 255.0f)); }

inline int burnPixelChannel (int b, int s) noexcept
{
    // Subtracts instead of dividing as burnChannel does, so blend 0 needs no special case. Blend
    // 255 returns the base; base 200 and blend 128 give about 172.6 before the byte is taken.
    return truncToByte ((float) b - (float) (255 - b) * (1.0f - (float) s / 255.0f));
}

inline int linearLightChannel (int b, int s, int sA) noexcept
{
    // Burn and dodge are both scaled by the blend alpha and then mixed by the blend channel: s 0
    // takes the burn alone, s 255 the dodge alone.
    return mixByWeight (fromBlack (burnPixelChannel (b, s), sA), fromBlack (dodgeChannel (b, s), sA), s);
}

inline int vividLightChannel (int b, int s) noexcept
{
    // Each half of the blend range is stretched to 0 to 254. At s 128 the dodge gets 0 and returns
    // the base, so the two halves meet there almost without a step.
    return s < 128 ? burnChannel (b, 2 * s) : dodgeChannel (b, 2 * (s - 128));
}

/** The pipeline of the mode kernels for one pixel. */
template <typename Channel>
inline uint32_t pipelinePixel (uint32_t b, uint32_t s, Channel&& channel) noexcept
{
    const uint32_t sA = s & 0xffu;

    // A fully transparent blend pixel leaves the base as it is, alpha included, whatever the mode.
    if (sA == 0)
        return b;

    // The base alpha decides how much of the mode result counts: over an empty base the blend's
    // plain colour is taken, over an opaque one the mode result.
    const int kept = (int) (b & 0xffu);
    uint32_t mixed = 0xffu;

    for (int c = 1; c < 4; ++c)
    {
        const int bc = channelOf (b, c), sc = channelOf (s, c);
        // The clamp keeps a result out of its neighbour's byte when the channels are packed.
        const int m = std::clamp (channel (bc, sc, (int) sA), 0, 255);
        // Multiply with base 200 and blend 100 gives m 78; at base alpha 128 the channel is (100 *
        // 127 + 78 * 128) / 255 = 88.
        mixed |= (uint32_t) mixByWeight (sc, m, kept) << (8 * c);
    }

    // The mixed pixel is opaque, and the blend alpha comes in here as the weight of the over step;
    // at 255 that step would have nothing to keep, so it is skipped.
    return sA == 255 ? mixed : overStep (b, mixed, sA);
}

template <typename Channel>
void pipelineKernel (SxImageRgbaBytes& dst, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend, const SxBounds* area, Channel channel)
{
    // Pixels outside the smallest of the three images are left untouched in dst.
    const auto span = spanOf (commonWidth (dst, base, blend), commonHeight (dst, base, blend), area);
    forEachPixel (span, [&] (int x, int y)
                  { dst.getLinePointer (y)[x] = pipelinePixel (base.getLinePointer (y)[x], blend.getLinePointer (y)[x], channel); });
}

/** Where a base coordinate reads a blend image of another size. */
inline int scaledCoordinate (int v, int blendSize, int baseSize) noexcept
{
    // The product is taken in 64 bits because two large sizes can overflow an int. Any v below
    // baseSize lands below blendSize: v 999 in a base of 1000 reads pixel 249 of a blend of 250.
    return (int) ((int64_t) v * blendSize / baseSize);
}

template <typename Fn>
uint32_t perChannel (uint32_t alpha, Fn&& fn) noexcept
{
    // Just the low byte of alpha is used, so callers may pass a whole pixel to keep its alpha.
    // Results of fn are clamped before packing.
    uint32_t result = alpha & 0xffu;

    for (int c = 1; c < 4; ++c)
        result |= clampByte (fn (c)) << (8 * c);

    return result;
}
} // namespace

//==============================================================================
int overlayChannel (int b, int s) noexcept
{
    // The base picks the branch: 200 with blend 100 gives 255 - 17050 / 255 = 189, while 100 with
    // blend 100 gives 20000 / 255 = 78.
    if (b >= 128)
        return 255 - (2 * (255 - b) * (255 - s)) / 255;

    return std::min (255, (2 * b * s) / 255);
}

int blendModeChannel (SxBlendMode mode, int b, int s, int sA) noexcept
{
    switch (mode)
    {
        case SxBlendMode::darken:
            return std::min (b, s);
        case SxBlendMode::multiply:
            // The shift divides by 256, not 255, so white times white gives 254.
            return (b * s) >> 8;
        case SxBlendMode::colorBurn:
            return burnChannel (b, s);
        case SxBlendMode::screen:
            return screenChannel (b, s);
        case SxBlendMode::colorDodge:
            return dodgeChannel (b, s);
        case SxBlendMode::overlay:
            return overlayChannel (b, s);
        case SxBlendMode::softLight:
            return softLightChannel (b, s);
        case SxBlendMode::hardLight:
            // Hard light is overlay with the arguments swapped, so the blend channel picks the
            // branch instead of the base.
            return overlayChannel (s, b);
        case SxBlendMode::vividLight:
            return vividLightChannel (b, s);
        case SxBlendMode::linearLight:
            return linearLightChannel (b, s, sA);
        case SxBlendMode::normal:
        case SxBlendMode::lighten:
        default:
            // Returning the blend channel turns pipelinePixel into a plain over step. The maximum
            // that lighten needs is taken in blendLighten, not here.
            return s;
    }
}

uint32_t blendModePixel (SxBlendMode mode, uint32_t base, uint32_t blend) noexcept
{
    // The mode is looked up again for each channel; the image functions below pass a fixed formula
    // instead, which keeps the switch out of their loops.
    return pipelinePixel (base, blend, [mode] (int b, int s, int sA)
                          { return blendModeChannel (mode, b, s, sA); });
}

//==============================================================================
void blendDarken (SxImageRgbaBytes& dst, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend)
{
    pipelineKernel (dst, base, blend, nullptr, [] (int b, int s, int)
                    { return std::min (b, s); });
}

void blendMultiply (SxImageRgbaBytes& dst, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend, const SxBounds* area)
{
    pipelineKernel (dst, base, blend, area, [] (int b, int s, int)
                    { return (b * s) >> 8; });
}

void blendColorBurn (SxImageRgbaBytes& dst, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend)
{
    pipelineKernel (dst, base, blend, nullptr, [] (int b, int s, int)
                    { return burnChannel (b, s); });
}

void blendScreen (SxImageRgbaBytes& dst, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend)
{
    pipelineKernel (dst, base, blend, nullptr, [] (int b, int s, int)
                    { return screenChannel (b, s); });
}

void blendColorDodge (SxImageRgbaBytes& dst, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend)
{
    pipelineKernel (dst, base, blend, nullptr, [] (int b, int s, int)
                    { return dodgeChannel (b, s); });
}

void blendSoftLight (SxImageRgbaBytes& dst, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend, const SxBounds* area)
{
    pipelineKernel (dst, base, blend, area, [] (int b, int s, int)
                    { return softLightChannel (b, s); });
}

void blendHardLight (SxImageRgbaBytes& dst, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend)
{
    pipelineKernel (dst, base, blend, nullptr, [] (int b, int s, int)
                    { return overlayChannel (s, b); });
}

void blendLinearLight (SxImageRgbaBytes& dst, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend)
{
    // The one mode kernel that uses the blend alpha inside its channel formula; the pipeline then
    // applies that alpha again as the over weight.
    pipelineKernel (dst, base, blend, nullptr, [] (int b, int s, int sA)
                    { return linearLightChannel (b, s, sA); });
}

void blendVividLight (SxImageRgbaBytes& dst, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend)
{
    pipelineKernel (dst, base, blend, nullptr, [] (int b, int s, int)
                    { return vividLightChannel (b, s); });
}

void blendOverlay (SxImageRgbaBytes& dst, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend, const SxBounds* area)
{
    // scaledCoordinate divides by the base size, and an empty blend has no pixel to read.
    if (blend.isEmpty() || base.isEmpty())
        return;

    const auto overlay = [] (int b, int s, int)
    { return overlayChannel (b, s); };
    // The blend is left out of the common size because it is stretched over the base: its pixels
    // are found by scaled coordinates, and area is in base coordinates.
    const auto span = spanOf (commonWidth (dst, base), commonHeight (dst, base), area);

    forEachPixel (span, [&] (int x, int y)
                  {
        const int bx = scaledCoordinate (x, blend.width, base.width);
        const int by = scaledCoordinate (y, blend.height, base.height);
        dst.getLinePointer (y)[x] = pipelinePixel (base.getLinePointer (y)[x], blend.getLinePointer (by)[bx], overlay); });
}

void blendLighten (SxImageRgbaBytes& dst, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend, float strength)
{
    // Does not go through pipelinePixel: the old dst pixel is what gets mixed, and its alpha
    // stays.
    const auto span = spanOf (commonWidth (dst, base, blend), commonHeight (dst, base, blend), nullptr);

    forEachPixel (span, [&] (int x, int y)
                  {
        uint32_t& d = dst.getLinePointer (y)[x];
        const uint32_t b = base.getLinePointer (y)[x], s = blend.getLinePointer (y)[x];
        const int sA = (int) (s & 0xffu);

        // perChannel returns a finished value before d is assigned, so each channel still reads
        // the old d.
        d = perChannel (d, [&] (int c)
        {
            // strength scales the blend before the comparison, so a low strength lets the base win
            // more often. With strength 1, base and d 100, blend 200 and alpha 51, m is 200 and d
            // becomes 120.
            const int m = std::max (channelOf (b, c), truncToByte ((float) channelOf (s, c) * strength));
            return mixByWeight (channelOf (d, c), m, sA);
        }); });
}

void blendImagesWithMode (SxBlendMode mode, SxImageRgbaBytes& dst, const SxImageRgbaBytes& blend, const SxBounds* area)
{
    // dst serves as base and target in each branch. The area reaches normal, multiply, overlay and
    // soft light; the other modes work on the whole common rectangle.
    switch (mode)
    {
        case SxBlendMode::normal:
        {
            // compositeOver reads both images at the destination's coordinates: keep its box
            // inside the pixels both hold.
            const auto span = spanOf (commonWidth (dst, blend), commonHeight (dst, blend), area);
            // With an empty span the box below would have its right or bottom edge before its left
            // or top one.
            if (span.isEmpty())
                return;

            // The exclusive ends go back to inclusive ones here, the reverse of the step in
            // spanOf.
            const SxBounds box { (float) span.x0, (float) span.y0, (float) (span.x1 - 1), (float) (span.y1 - 1) };
            compositeOver (dst, blend, &box);
            return;
        }
        case SxBlendMode::darken:
            blendDarken (dst, dst, blend);
            return;
        case SxBlendMode::multiply:
            blendMultiply (dst, dst, blend, area);
            return;
        case SxBlendMode::colorBurn:
            blendColorBurn (dst, dst, blend);
            return;
        case SxBlendMode::lighten:
            blendLighten (dst, dst, blend, 1.0f);
            return;
        case SxBlendMode::screen:
            blendScreen (dst, dst, blend);
            return;
        case SxBlendMode::colorDodge:
            blendColorDodge (dst, dst, blend);
            return;
        case SxBlendMode::overlay:
            blendOverlay (dst, dst, blend, area);
            return;
        case SxBlendMode::softLight:
            blendSoftLight (dst, dst, blend, area);
            return;
        case SxBlendMode::hardLight:
            blendHardLight (dst, dst, blend);
            return;
        case SxBlendMode::vividLight:
            blendVividLight (dst, dst, blend);
            return;
        case SxBlendMode::linearLight:
            blendLinearLight (dst, dst, blend);
            return;
        default:
            return;
    }
}

//==============================================================================
void colorDodgePixel (uint32_t& out, uint32_t base, uint32_t blend) noexcept
{
    // The dodge result carries the base alpha. It is then moved into out by the blend alpha, so
    // what out held before the call still counts unless the blend is opaque.
    const uint32_t value = perChannel (base, [&] (int c)
                                       { return dodgeChannel (channelOf (base, c), channelOf (blend, c)); });
    intoBy (out, value, (float) (blend & 0xffu) / 255.0f);
}

void colorBurnPixel (uint32_t& out, uint32_t base, uint32_t blend) noexcept
{
    // Uses the subtracting burn, not burnChannel, so its results differ from those of
    // blendColorBurn.
    const uint32_t value = perChannel (base, [&] (int c)
                                       { return burnPixelChannel (channelOf (base, c), channelOf (blend, c)); });
    intoBy (out, value, (float) (blend & 0xffu) / 255.0f);
}

void overlayGreyOntoPixel (uint32_t& pixel, uint32_t colour, int grey) noexcept
{
    // overlayChannel expects bytes; the clamp keeps a grey outside 0 to 255 from upsetting its
    // arithmetic.
    const int g = std::clamp (grey, 0, 255);
    // The colour acts as the base and picks the overlay branch; the result keeps the colour's
    // alpha for the step onto pixel.
    blendPixelOver (pixel, perChannel (colour, [&] (int c)
                                       { return overlayChannel (channelOf (colour, c), g); }));
}

void hardLightColorOntoPixel (uint32_t& pixel, uint32_t colour, uint32_t other) noexcept
{
    // Both alphas limit the effect: 128 and 128 give 16384 / 255 = 64.
    const uint32_t alpha = (uint32_t) ((float) (other & 0xffu) * (float) (colour & 0xffu) / 255.0f);
    // The branch follows colour, not other, so swapping the two arguments changes the result.
    blendPixelOver (pixel, perChannel (alpha, [&] (int c)
                                       { return overlayChannel (channelOf (colour, c), channelOf (other, c)); }));
}

void colorDodgeByColorPixel (uint32_t& out, uint32_t pixel, uint32_t colour) noexcept
{
    // Replaces out whole and keeps the pixel's alpha; unlike in colorDodgePixel, the alpha of
    // colour plays no part.
    out = perChannel (pixel, [&] (int c)
                      { return dodgeChannel (channelOf (pixel, c), channelOf (colour, c)); });
}

void colorDodgeByValuePixel (uint32_t& out, uint32_t pixel, int value) noexcept
{
    // Keeps the divisor 256 - v in dodgeChannel between 1 and 256.
    const int v = std::clamp (value, 0, 255);
    out = perChannel (pixel, [&] (int c)
                      { return dodgeChannel (channelOf (pixel, c), v); });
}

//==============================================================================
namespace
{
/** Hue and saturation from one HSL pixel, lightness from another (or hue alone). */
uint32_t mixHsl (uint32_t hueSource, uint32_t otherSource, bool takeSaturation) noexcept
{
    // The conversions work in place, so they get copies and the callers' pixels stay RGB.
    uint32_t q = hueSource, r = otherSource;
    rgbToHslPixel (q);
    rgbToHslPixel (r);
    uint32_t mixed = (r & 0xffff00ffu) | (q & 0x0000ff00u); // q's hue, r's lightness and saturation

    // Saturation sits in the top byte. Without this step only the hue moves and the other source
    // keeps its own saturation.
    if (takeSaturation)
        mixed = (mixed & 0x00ffffffu) | (q & 0xff000000u);

    hslToRgbPixel (mixed);
    return mixed;
}
} // namespace

void blendHslColorOver (SxImageRgbaBytes& dst, const SxImageRgbaBytes& q, const SxImageRgbaBytes& r)
{
    forEachPixel (spanOf (commonWidth (dst, q, r), commonHeight (dst, q, r), nullptr), [&] (int x, int y)
                  {
        const uint32_t qp = q.getLinePointer (y)[x], rp = r.getLinePointer (y)[x];
        // Starts from r and moves towards the recoloured pixel by q's alpha, so r shows unchanged
        // where q is transparent.
        uint32_t out = rp;
        intoBy (out, mixHsl (qp, rp, true), (float) (qp & 0xffu) / 255.0f);
        // Puts r's alpha back, since the mixing step may have changed the low byte.
        dst.getLinePointer (y)[x] = (out & 0xffffff00u) | (rp & 0xffu); });
}

void blendHslColorMasked (SxImageRgbaBytes& dst, const SxImageRgbaBytes& q, const SxImageRgbaBytes& r)
{
    forEachPixel (spanOf (commonWidth (dst, q, r), commonHeight (dst, q, r), nullptr), [&] (int x, int y)
                  {
        const uint32_t qp = q.getLinePointer (y)[x], rp = r.getLinePointer (y)[x];
        // The two alphas have different jobs here: q's becomes the alpha of the new value, r's is
        // the weight with which that value enters dst.
        const uint32_t value = (mixHsl (qp, rp, true) & 0xffffff00u) | (qp & 0xffu);
        intoBy (dst.getLinePointer (y)[x], value, (float) (rp & 0xffu) / 255.0f); });
}

void blendHslHueMasked (SxImageRgbaBytes& dst, const SxImageRgbaBytes& q, const SxImageRgbaBytes& r)
{
    forEachPixel (spanOf (commonWidth (dst, q, r), commonHeight (dst, q, r), nullptr), [&] (int x, int y)
                  {
        const uint32_t qp = q.getLinePointer (y)[x], rp = r.getLinePointer (y)[x];
        // Same roles of the alphas as in blendHslColorMasked, but with hue alone taken from q.
        const uint32_t value = (mixHsl (qp, rp, false) & 0xffffff00u) | (qp & 0xffu);
        intoBy (dst.getLinePointer (y)[x], value, (float) (rp & 0xffu) / 255.0f); });
}

void screenColor (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, uint32_t colour)
{
    // The weight depends on the colour alone, so it is worked out once for the whole image.
    const float w = (float) (colour & 0xffu) / 255.0f;

    forEachPixel (spanOf (commonWidth (dst, src), commonHeight (dst, src), nullptr), [&] (int x, int y)
                  {
        const uint32_t s = src.getLinePointer (y)[x];
        // The value also carries the colour's alpha, so dst's alpha is mixed towards it along with
        // the colours.
        intoBy (dst.getLinePointer (y)[x], perChannel (colour, [&] (int c) { return screenChannel (channelOf (colour, c), channelOf (s, c)); }), w); });
}

namespace
{
template <typename Fn>
void alphaKernel (SxImageAlphaByte& out, const SxImageAlphaByte& a, const SxImageAlphaByte& b, const SxBounds* area, Fn fn)
{
    // fn also receives the old out byte, which lightenAlpha mixes with; it is read before the
    // write, so out may be one of the inputs.
    forEachPixel (spanOf (commonWidth (out, a, b), commonHeight (out, a, b), area), [&] (int x, int y)
                  { out.getLinePointer (y)[x] = (uint8_t) clampByte (fn ((int) a.getLinePointer (y)[x], (int) b.getLinePointer (y)[x], (int) out.getLinePointer (y)[x])); });
}

inline int softOverlayChannel (int a, int b) noexcept
{
    // Bytes up to 127 take the product branch and 128 upwards the screen branch. With b 100, a 100
    // gives 10000 >> 7 = 78 and a 200 gives 255 - 8525 / 128 = 189.
    if ((float) a / 255.0f < 0.5f)
        return std::min (255, (a * b) >> 7);

    return std::max (0, 255 - (255 - a) * (255 - b) / 128);
}
} // namespace

void screenAlpha (SxImageAlphaByte& out, const SxImageAlphaByte& a, const SxImageAlphaByte& b)
{
    alphaKernel (out, a, b, nullptr, [] (int p, int q, int)
                 { return screenChannel (p, q); });
}

void hardLightAlpha (SxImageAlphaByte& out, const SxImageAlphaByte& base, const SxImageAlphaByte& blend)
{
    // Swapped arguments again: the blend byte, not the base, picks the branch.
    alphaKernel (out, base, blend, nullptr, [] (int b, int s, int)
                 { return overlayChannel (s, b); });
}

void lightenAlpha (SxImageAlphaByte& image, const SxImageAlphaByte& base, const SxImageAlphaByte& blend, float strength)
{
    alphaKernel (image, base, blend, nullptr, [strength] (int b, int s, int self)
                 {
        const int m = std::max (b, truncToByte ((float) s * strength));
        // The blend byte is its own weight, stretched to 0 to 256 so that 255 replaces the old
        // value fully and 0 keeps it.
        const int w = (int) ((float) s / 255.0f * 256.0f);
        // Adding 127 rounds to nearest before the shift. With base and old value 0, strength 1 and
        // s 128, m and w are both 128 and the result is 16511 >> 8 = 64.
        return (w * m + (256 - w) * self + 127) >> 8; });
}

void multiplyAlpha (SxImageAlphaByte& out, const SxImageAlphaByte& a, const SxImageAlphaByte& b)
{
    // Divides by 256, so two full bytes give 254 and repeated calls darken a little each time.
    alphaKernel (out, a, b, nullptr, [] (int p, int q, int)
                 { return (p * q) >> 8; });
}

void softOverlayAlpha (SxImageAlphaByte& out, const SxImageAlphaByte& a, const SxImageAlphaByte& b, const SxBounds* area)
{
    // The first image picks the branch in softOverlayChannel, so a and b are not interchangeable.
    alphaKernel (out, a, b, area, [] (int p, int q, int)
                 { return softOverlayChannel (p, q); });
}

void compositeTwoInto (SxImageRgbaBytes& dst, const SxImageRgbaBytes& q, const SxImageRgbaBytes& r)
{
    forEachPixel (spanOf (commonWidth (dst, q, r), commonHeight (dst, q, r), nullptr), [&] (int x, int y)
                  {
        const uint32_t qp = q.getLinePointer (y)[x], rp = r.getLinePointer (y)[x];
        const float qA = (float) (qp & 0xffu), rA = (float) (rp & 0xffu);
        // The joint coverage of both pixels: alphas 128 and 128 give 128 + 128 * 127 / 255 =
        // 191.7, and the cast below cuts it to 191.
        const float a = qA + rA * (255.0f - qA) / 255.0f;
        uint32_t& d = dst.getLinePointer (y)[x];

        if (! (a > 0.0f))
        {
            // Two holes make a hole: transparent black, not a division by zero.
            intoBy (d, 0u, 0.0f);
            return;
        }

        const int alpha = (int) a;
        const uint32_t value = perChannel ((uint32_t) alpha, [&] (int c)
        {
            return truncToByte ((float) channelOf (rp, c) * (rA / a) + (float) channelOf (qp, c) * (qA / a));
        });
        // The joint alpha is both the alpha of the value and its weight into the old dst pixel.
        intoBy (d, value, (float) alpha / 255.0f); });
}

void colorBurnByAlpha (SxImageRgbaBytes& dst, const SxImageRgbaBytes& image, const SxImageAlphaByte& grey, float strength, const SxBounds* area)
{
    forEachPixel (spanOf (commonWidth (dst, image, grey), commonHeight (dst, image, grey), area), [&] (int x, int y)
                  {
        const uint32_t p = image.getLinePointer (y)[x];
        const int g = grey.getLinePointer (y)[x];
        // One grey byte burns all three channels, and grey 0 turns them black. The image's alpha
        // goes along in the value but does not weigh it; strength alone does.
        intoBy (dst.getLinePointer (y)[x], perChannel (p, [&] (int c) { return burnChannel (channelOf (p, c), g); }), strength); });
}

void blendLinearBurn (SxImageRgbaBytes& dst, const SxImageRgbaBytes& q, const SxImageRgbaBytes& r)
{
    forEachPixel (spanOf (commonWidth (dst, q, r), commonHeight (dst, q, r), nullptr), [&] (int x, int y)
                  {
        const uint32_t qp = q.getLinePointer (y)[x], rp = r.getLinePointer (y)[x];
        const uint32_t value = perChannel (qp, [&] (int c)
        {
            const int sum = channelOf (qp, c) + channelOf (rp, c);
            // Adds the channels and takes off 255, with a floor at 0: 200 and 100 give 45, while
            // 100 and 100 give 0.
            return sum <= 255 ? 0 : sum - 255;
        });
        // The value has q's alpha, while r's alpha sets how far dst moves towards it.
        intoBy (dst.getLinePointer (y)[x], value, (float) (rp & 0xffu) / 255.0f); });
}

void multiplyByColorMasked (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, const SxImageAlphaByte& mask, uint32_t colour)
{
    forEachPixel (spanOf (commonWidth (dst, src, mask), commonHeight (dst, src, mask), nullptr), [&] (int x, int y)
                  {
        const uint32_t s = src.getLinePointer (y)[x];
        const uint32_t m = mask.getLinePointer (y)[x];
        const uint32_t value = perChannel (s, [&] (int c) { return (int) div255 ((uint32_t) channelOf (colour, c) * (uint32_t) channelOf (s, c)); });
        // Colour alpha and mask are multiplied into one byte weight, so a zero in either leaves
        // dst out of the change.
        intoBy (dst.getLinePointer (y)[x], value, (float) div255 ((colour & 0xffu) * m) / 255.0f); });
}

void multiplyByMask (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, const SxImageAlphaByte& mask, float strength)
{
    forEachPixel (spanOf (commonWidth (dst, src, mask), commonHeight (dst, src, mask), nullptr), [&] (int x, int y)
                  {
        const uint32_t s = src.getLinePointer (y)[x];
        const uint32_t m = mask.getLinePointer (y)[x];
        // The mask acts as a grey factor on the colours, not as a coverage: mask 0 gives black,
        // and the source alpha is kept.
        uint32_t value = perChannel (s, [&] (int c) { return (int) div255 ((uint32_t) channelOf (s, c) * m); });

        // At full strength the product is already the answer; otherwise the mix starts from the
        // source, so strength 0 gives the source back.
        if (strength != 1.0f)
        {
            uint32_t mixed = s;
            intoBy (mixed, value, strength);
            value = mixed;
        }

        dst.getLinePointer (y)[x] = value; });
}

void multiplyByMaskWithCoverage (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, const SxImageAlphaByte& mask, const SxImageAlphaByte* coverage, float strength)
{
    int width = commonWidth (dst, src, mask), height = commonHeight (dst, src, mask);

    if (coverage != nullptr)
    {
        // A coverage smaller than the other images shrinks the worked area, so it is never read
        // outside its pixels.
        width = std::min (width, coverage->width);
        height = std::min (height, coverage->height);
    }

    forEachPixel (spanOf (width, height, nullptr), [&] (int x, int y)
                  {
        const uint32_t cover = coverage != nullptr ? coverage->getLinePointer (y)[x] : 255u;

        // Uncovered pixels are skipped, not copied: when dst and src are different images, dst
        // keeps its old content there.
        if (cover == 0)
            return;

        const uint32_t s = src.getLinePointer (y)[x];
        const uint32_t m = mask.getLinePointer (y)[x];
        uint32_t value = perChannel (s, [&] (int c) { return (int) div255 ((uint32_t) channelOf (s, c) * m); });

        // Coverage and strength form one weight between source and product. Without a coverage
        // image cover is 255, and the result is that of multiplyByMask.
        if (strength != 1.0f || cover < 255)
        {
            uint32_t mixed = s;
            intoBy (mixed, value, (float) cover / 255.0f * strength);
            value = mixed;
        }

        dst.getLinePointer (y)[x] = value; });
}

void multiplyInPlaceMasked (SxImageRgbaBytes& image, const SxImageRgbaBytes& other, const SxImageAlphaByte& mask, float strength)
{
    forEachPixel (spanOf (commonWidth (image, other, mask), commonHeight (image, other, mask), nullptr), [&] (int x, int y)
                  {
        const uint32_t m = mask.getLinePointer (y)[x];

        // Mask 0 means no change, so the pixel is left before the other image is read.
        if (m == 0)
            return;

        uint32_t& p = image.getLinePointer (y)[x];
        const uint32_t o = other.getLinePointer (y)[x];
        // The old pixel is copied because it is needed three times: for the product, for the mix
        // back and for its alpha.
        const uint32_t self = p;
        uint32_t product = perChannel (self, [&] (int c) { return (int) div255 ((uint32_t) channelOf (self, c) * (uint32_t) channelOf (o, c)); });
        const uint32_t w = div255 (m * (o & 0xffu));

        if (strength != 1.0f || w < 255)
        {
            // v is the share of the old pixel that goes back into the product, the reverse of a
            // usual weight: w 128 at strength 0.5 gives 1 - 0.251 = 0.749.
            const float v = 1.0f - (float) w / 255.0f * strength;
            intoBy (product, self, v);
        }

        // The image's own alpha is put back, so this step changes colours only.
        p = (product & 0xffffff00u) | (self & 0xffu); });
}

void blendGreyLight (SxImageRgbaBytes& dst, const SxImageRgbaBytes& q, const SxImageRgbaBytes& r, float strength)
{
    forEachPixel (spanOf (commonWidth (dst, q, r), commonHeight (dst, q, r), nullptr), [&] (int x, int y)
                  {
        const uint32_t qp = q.getLinePointer (y)[x], rp = r.getLinePointer (y)[x];
        // The plain mean of r's three colours, which drives each later stage for this pixel.
        const int g = (int) ((float) (channelOf (rp, 1) + channelOf (rp, 2) + channelOf (rp, 3)) / 3.0f);
        const uint32_t grey = makePixel (rp & 0xffu, (uint32_t) g, (uint32_t) g, (uint32_t) g);
        // Both start as transparent black, because the two pixel functions mix into what their
        // target holds; r's alpha therefore scales burn and dodge down.
        uint32_t burn = 0, dodge = 0;
        colorBurnPixel (burn, qp, grey);
        colorDodgePixel (dodge, qp, grey);

        dst.getLinePointer (y)[x] = perChannel (qp, [&] (int c)
        {
            // A dark grey leans on the burn and a light one on the dodge; half of q is then mixed
            // back in to soften the result.
            const int k = mixByWeight (channelOf (burn, c), channelOf (dodge, c), g);
            const int a = truncToByte ((float) k * 0.5f + (float) channelOf (qp, c) * 0.5f);
            // The same formula as softOverlayChannel with a as first argument and g as second.
            const int e = (float) a / 255.0f < 0.5f ? std::min (255, (g * a) >> 7) : std::max (0, 255 - (255 - g) * (255 - a) / 128);
            // Screening with the grey once more lightens the result: g 128 and a 105 give e 105
            // and then 255 - 150 * 127 / 255 = 180.
            const int screened = (int) (255.0f - (float) (255 - e) * (float) (255 - g) / 255.0f);
            return truncToByte ((float) screened * strength + (float) channelOf (qp, c) * (1.0f - strength));
        }); });
}

void blendSoftDodge (SxImageRgbaBytes& dst, const SxImageRgbaBytes& q, const SxImageRgbaBytes& r)
{
    forEachPixel (spanOf (commonWidth (dst, q, r), commonHeight (dst, q, r), nullptr), [&] (int x, int y)
                  {
        const uint32_t qp = q.getLinePointer (y)[x], rp = r.getLinePointer (y)[x];
        dst.getLinePointer (y)[x] = perChannel (rp, [&] (int c)
        {
            const int qc = channelOf (qp, c), rc = channelOf (rp, c);

            // A sum of 256 or more means that r is at least 1, so the division is sound. For q 200
            // and r 100 it gives 255 - 7040 / 100 = 185.
            if (qc + rc >= 256)
                return 255 - 128 * (255 - qc) / rc;

            // q 255 gets here only with r 0 and would divide by zero. For q 100 and r 100 the
            // result is 12800 / 155 = 82.
            return qc == 255 ? 255 : 128 * rc / (255 - qc);
        }); });
}

void overlayOnto (SxImageRgbaBytes& dst, const SxImageRgbaBytes& q, const SxImageRgbaBytes& r, float strength, const SxBounds* area)
{
    // q's size is the divisor of the scaled coordinates, and r needs at least one pixel to read.
    if (r.isEmpty() || q.isEmpty())
        return;

    forEachPixel (spanOf (commonWidth (dst, q), commonHeight (dst, q), area), [&] (int x, int y)
                  {
        const uint32_t qp = q.getLinePointer (y)[x];
        // r is stretched over q, so it may have another size; only dst and q set the common
        // rectangle.
        const uint32_t rp = r.getLinePointer (scaledCoordinate (y, r.height, q.height))[scaledCoordinate (x, r.width, q.width)];
        // Alpha 0 is passed because layOver ignores the alpha of the colour it lays.
        const uint32_t colour = perChannel (0, [&] (int c) { return overlayChannel (channelOf (qp, c), channelOf (rp, c)); });
        // The product of the alphas is cut to a whole number before strength scales it: 128 and
        // 128 give 64, and 32 at strength 0.5.
        const float w = (float) (int) ((float) ((rp & 0xffu) * (qp & 0xffu)) / 255.0f) * strength;
        uint32_t& d = dst.getLinePointer (y)[x];
        d = layOver (d, colour, weightByte (w)); });
}

void overlayOntoMasked (SxImageRgbaBytes& dst, const SxImageRgbaBytes& q, const SxImageRgbaBytes& r, const SxImageAlphaByte& mask, const SxBounds* area)
{
    forEachPixel (spanOf (commonWidth (dst, q, r, mask), commonHeight (dst, q, r, mask), area), [&] (int x, int y)
                  {
        const uint32_t qp = q.getLinePointer (y)[x], rp = r.getLinePointer (y)[x];
        const uint32_t colour = perChannel (0, [&] (int c) { return overlayChannel (channelOf (qp, c), channelOf (rp, c)); });
        // The alpha product is brought back to a byte before the mask multiplies it, so the result
        // is again a weight of 0 to 255.
        const uint32_t w = div255 (div255 ((rp & 0xffu) * (qp & 0xffu)) * mask.getLinePointer (y)[x]);
        uint32_t& d = dst.getLinePointer (y)[x];
        d = layOver (d, colour, (int) w); });
}

void overlayColorOntoMasked (SxImageRgbaBytes& dst, const SxImageRgbaBytes& q, const SxImageAlphaByte& mask, uint32_t colour, const SxBounds* area)
{
    forEachPixel (spanOf (commonWidth (dst, q, mask), commonHeight (dst, q, mask), area), [&] (int x, int y)
                  {
        const uint32_t qp = q.getLinePointer (y)[x];
        const uint32_t value = perChannel (0, [&] (int c) { return overlayChannel (channelOf (qp, c), channelOf (colour, c)); });
        // Colour alpha, mask and q's alpha all scale the weight, so a zero in one of them leaves
        // dst as it was.
        const float w = (float) div255 ((colour & 0xffu) * mask.getLinePointer (y)[x]) * (float) (qp & 0xffu) / 255.0f;
        uint32_t& d = dst.getLinePointer (y)[x];
        d = layOver (d, value, weightByte (w)); });
}

void overlayByGreyDistance (SxImageRgbaBytes& image, const SxImageRgbaBytes& p, const SxImageRgbaBytes& q, float strength, int level)
{
    forEachPixel (spanOf (commonWidth (image, p, q), commonHeight (image, p, q), nullptr), [&] (int x, int y)
                  {
        const uint32_t pp = p.getLinePointer (y)[x], qp = q.getLinePointer (y)[x];
        const uint32_t colour = perChannel (0, [&] (int c) { return softOverlayChannel (channelOf (pp, c), channelOf (qp, c)); });
        const int grey = (channelOf (qp, 1) + channelOf (qp, 2) + channelOf (qp, 3)) / 3;
        // The further q's grey lies from level, the stronger the overlay; at level itself nothing
        // is laid. Grey 200 with level 128, both pixels opaque and strength 1, gives weight 72.
        const float w = (float) std::abs (grey - level) / 255.0f * (float) ((qp & 0xffu) * (pp & 0xffu)) * strength / 255.0f;
        uint32_t& d = image.getLinePointer (y)[x];
        d = layOver (d, colour, weightByte (w)); });
}

void darkenWithStrength (SxImageRgbaBytes& image, const SxImageRgbaBytes& p, const SxImageRgbaBytes& q, float strength)
{
    forEachPixel (spanOf (commonWidth (image, p, q), commonHeight (image, p, q), nullptr), [&] (int x, int y)
                  {
        const uint32_t pp = p.getLinePointer (y)[x], qp = q.getLinePointer (y)[x];
        image.getLinePointer (y)[x] = perChannel (pp, [&] (int c)
        {
            const int b = channelOf (pp, c);
            // Strength 0 returns p and 1 the full minimum: 200 against 100 at strength 0.5 gives
            // 150. The alpha is p's throughout.
            return truncToByte ((float) std::min (b, channelOf (qp, c)) * strength + (float) b * (1.0f - strength));
        }); });
}

void blendReflect (SxImageRgbaBytes& dst, const SxImageRgbaBytes& q, const SxImageRgbaBytes& r)
{
    forEachPixel (spanOf (commonWidth (dst, q, r), commonHeight (dst, q, r), nullptr), [&] (int x, int y)
                  {
        const uint32_t qp = q.getLinePointer (y)[x], rp = r.getLinePointer (y)[x];
        dst.getLinePointer (y)[x] = perChannel (rp, [&] (int c)
        {
            const int qc = channelOf (qp, c), rc = channelOf (rp, c);
            // Squares r over q's distance from white: q 155 and r 50 give 2500 / 100 = 25. A q of
            // 255 would divide by zero and counts as white, even for r 0.
            return qc == 255 ? 255 : std::min (255, rc * rc / (255 - qc));
        }); });
}

void softLightInvertedBlur (SxImageRgbaBytes& p, const SxImageRgbaBytes& q)
{
    // An empty image would give the common box a right or bottom edge of -1.
    if (p.isEmpty() || q.isEmpty())
        return;

    // The monochrome step reads q at p's coordinates: only where both hold pixels.
    const SxBounds common { 0.0f, 0.0f, (float) (commonWidth (p, q) - 1), (float) (commonHeight (p, q) - 1) };
    // From here p is working space: its earlier colours give way to the grey of q, which the next
    // two steps invert and blur.
    mixToMonochrome (p, q, 0.33f, 0.34f, 0.33f, 1.0f, &common);
    p.invertColours();
    // The blur grows with the longer side, so the look keeps its scale: 10 at 1024 pixels, 20 at
    // 2048.
    boxBlurRgba (p, p, (float) std::max (p.width, p.height) / 1024.0f * 10.0f);
    // q is the base and the blurred negative in p the blend; p is also the target, which works
    // because the pipeline reads both pixels before it writes.
    blendSoftLight (p, q, p);
}

#pragma once

#include "core/geometry/SxGeometry.h"
#include "core/image/SxPixelOps.h"

#include <array>
#include <cstddef>
#include <cstdint>

class SxImageRgbaBytes;
class SxImageAlphaByte;

//==============================================================================
// Straight-alpha compositing of one image, a mask or a colour over another.
//
// Pixels and packed colours hold alpha in bits 0-7, red 8-15, green 16-23 and blue
// 24-31. A box is inclusive (rows from (int) top while row <= bottom, likewise the
// columns) or null for the whole destination; the second image and the mask are
// read at the destination's coordinates. A box reaching beyond any image involved is
// a caller mistake: it asserts in debug builds and is limited to the pixels every
// image holds, so nothing outside an image is ever read or written.
//
// Pure functions of their arguments: any thread, on images no other thread writes
// (or on disjoint boxes of one image).

/** v / 255 to the nearest whole number, for 0 <= v <= 255 * 255. */
inline constexpr uint32_t div255 (uint32_t v) noexcept
{
    return ((v + 128) + ((v + 128) >> 8)) >> 8;
}

/** (float) (1.0 / n) for n = 0..255 (entry 0 unused): one multiply per channel in
    place of three divisions. */
inline constexpr std::array<float, 256> overReciprocals = []
{
    std::array<float, 256> table {};

    for (int n = 1; n < 256; ++n)
        table[(size_t) n] = (float) (1.0 / n);

    return table;
}();

/** The over step: colour src with weight a (1..254) over dst. The destination keeps
    d' = div255 ((255 - a) * dst alpha); the result has alpha a + d' and colours
    trunc ((float) (src * a + dst * d') * (float) (1 / (a + d'))). */
inline uint32_t overStep (uint32_t dst, uint32_t src, uint32_t a) noexcept
{
    const uint32_t kept = div255 ((255 - a) * (dst & 0xffu));
    const uint32_t outA = a + kept;
    const float inv = overReciprocals[outA];

    auto channel = [&] (int shift)
    {
        const uint32_t s = (src >> shift) & 0xffu;
        const uint32_t d = (dst >> shift) & 0xffu;
        return (uint32_t) (int) ((float) (int) (s * a + d * kept) * inv) << shift;
    };

    return outA | channel (8) | channel (16) | channel (24);
}

/** Composites one colour over one pixel with the colour's own alpha s: s = 0 leaves
    the pixel, s = 255 replaces it with the colour, otherwise the over step. */
inline void blendPixelOver (uint32_t& pixel, uint32_t colour) noexcept
{
    const uint32_t s = colour & 0xffu;

    if (s == 0)
        return;

    pixel = s == 255 ? colour : overStep (pixel, colour, s);
}

/** Source-over of a colour onto one pixel with an opacity: b = trunc (colour alpha
    * opacity); b <= 0 (or NaN) leaves the pixel; b >= 255 replaces it with the colour
    (all four bytes); otherwise the over step with weight b. At opacity 1 it equals
    blendPixelOver (pixel, colour).
*/
inline void blendPixelOver (uint32_t& pixel, uint32_t colour, float opacity) noexcept
{
    const float weight = (float) pixelAlpha (colour) * opacity;

    if (! (weight >= 1.0f))
        return;

    if (weight >= 255.0f)
        pixel = colour;
    else
        pixel = overStep (pixel, colour, (uint32_t) weight);
}

//==============================================================================
/** Composites src over dst: transparent source pixels leave dst, opaque ones
    replace it bit for bit, the rest take the over step. */
void compositeOver (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, const SxBounds* box = nullptr) noexcept;

/** As compositeOver for a source with premultiplied colours:
    colour = (dst * d' + src * 255) / outA, clamped to 255. */
void compositePremultipliedOver (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, const SxBounds* box = nullptr) noexcept;

/** compositeOver with the source alpha scaled by opacity (0..1, taken as the low
    byte of (int) (opacity * 255)). */
void compositeOverWithOpacity (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, float opacity, const SxBounds* box = nullptr) noexcept;

/** Composites src over dst with weight mask * src alpha / 255 (double-precision
    colours, rounded). */
void compositeOverMasked (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, const SxImageAlphaByte& mask, const SxBounds* box = nullptr) noexcept;

/** As compositeOverMasked with weight (255 - mask) * src alpha / 255. */
void compositeOverInverseMasked (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, const SxImageAlphaByte& mask, const SxBounds* box = nullptr) noexcept;

/** As compositeOverMasked with weight trunc (mask * opacity * src alpha / 255); the
    box is clipped to src (SxBounds::clipTo, null meaning all of src). */
void compositeOverMaskedWithOpacity (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, const SxImageAlphaByte& mask, float opacity, const SxBounds* box = nullptr) noexcept;

/** Composites the colour over dst with alpha trunc (colour alpha / 255 * mask). */
void fillColourThroughMask (SxImageRgbaBytes& dst, uint32_t colour, const SxImageAlphaByte& mask, const SxBounds* box = nullptr) noexcept;

/** Puts image under other: each pixel p of image becomes other's pixel q with p
    (its alpha scaled by opacity) composited over it. */
void compositeOntoOther (SxImageRgbaBytes& image, const SxImageRgbaBytes& other, float opacity, const SxBounds* box = nullptr) noexcept;

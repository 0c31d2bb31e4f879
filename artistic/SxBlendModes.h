#pragma once

#include "core/geometry/SxGeometry.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

#include <cstdint>

//==============================================================================
/*
    The blend modes of a layer and the family of two-image combine operations kept
    beside them. Pixels hold alpha in bits 0-7, red 8-15, green 16-23 and blue 24-31,
    straight (not premultiplied). div255r (t) is t / 255 to the nearest integer.

    The mode kernels take (dst, base, blend) and write dst; dst may be base. They run
    one pipeline per pixel: per colour channel m = mode (b, s) and
    mixed = clamp (trunc (s (1 - bA / 255) + m bA / 255)), so a transparent base shows
    the blend colour unchanged; then the blend pixel's alpha lays mixed over the base
    with the over step of compositeOver (sA 0 keeps the base, 255 replaces it).

    Images are read at equal coordinates; every operation works over the pixels all of
    its images hold (their intersection), clipped further to an area when one is given
    (inclusive edges, null for everything), so a smaller image is never read outside.
    Rows are split over the shared workers; results are identical for any thread count.
    Pure functions of their images: any thread, on images no other thread writes.
*/

/** The blend modes by the number a layer stores. */
enum class SxBlendMode : int
{
    normal = 0,
    darken,
    multiply,
    colorBurn,
    lighten,
    screen,
    colorDodge,
    overlay,
    softLight,
    hardLight,
    vividLight,
    linearLight
};

constexpr int sxBlendModeCount = 12;

/** The mode function of one colour channel (b the base, s the blend channel, sA the
    blend alpha, which only Linear Light reads). Modes without a channel function
    (Normal, Lighten, out of range) return s.
*/
int blendModeChannel (SxBlendMode mode, int b, int s, int sA) noexcept;

/** One pixel of the pipeline of a mode (see above). */
uint32_t blendModePixel (SxBlendMode mode, uint32_t base, uint32_t blend) noexcept;

//==============================================================================
// The mode kernels
void blendDarken (SxImageRgbaBytes& dst, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend);
void blendMultiply (SxImageRgbaBytes& dst, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend, const SxBounds* area = nullptr);
void blendColorBurn (SxImageRgbaBytes& dst, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend);
void blendScreen (SxImageRgbaBytes& dst, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend);
void blendColorDodge (SxImageRgbaBytes& dst, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend);
void blendSoftLight (SxImageRgbaBytes& dst, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend, const SxBounds* area = nullptr);
void blendHardLight (SxImageRgbaBytes& dst, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend);
void blendLinearLight (SxImageRgbaBytes& dst, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend);

/** Colour burn by 2s below 128 and colour dodge by 2 (s - 128) from 128, through the
    pipeline's over step. */
void blendVividLight (SxImageRgbaBytes& dst, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend);

/** Overlay; a blend image of another size is sampled at
    (trunc (x blendWidth / baseWidth), trunc (y blendHeight / baseHeight)). */
void blendOverlay (SxImageRgbaBytes& dst, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend, const SxBounds* area = nullptr);

/** Per channel m = max (b, trunc (s strength)); dst = clamp (trunc (d (1 - sA / 255) +
    m sA / 255)) with d dst's own pixel; dst's alpha stays. */
void blendLighten (SxImageRgbaBytes& dst, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend, float strength);

/** Runs the kernel of a mode (Normal is compositeOver, Lighten uses strength 1) over
    the area (null: the whole image; Darken, Burn, Lighten, Screen, Dodge, Hard, Vivid
    and Linear Light always run over the whole image). A mode outside 0..11 does nothing. */
void blendImagesWithMode (SxBlendMode mode, SxImageRgbaBytes& dst, const SxImageRgbaBytes& blend, const SxBounds* area);

//==============================================================================
// Pixel operations
/** min (255, b 256 / (256 - s)) per channel, alpha of base; out moves toward it by
    blend alpha / 255 (lerpPixel). */
void colorDodgePixel (uint32_t& out, uint32_t base, uint32_t blend) noexcept;

/** clamp (trunc (b - (255 - b) (1 - s / 255))) per channel, alpha of base; out moves
    toward it by blend alpha / 255. */
void colorBurnPixel (uint32_t& out, uint32_t base, uint32_t blend) noexcept;

/** Overlay of each channel of colour with the grey g, alpha of colour, laid over the
    pixel with blendPixelOver. */
void overlayGreyOntoPixel (uint32_t& pixel, uint32_t colour, int grey) noexcept;

/** Overlay (k, p) per channel, alpha trunc (pA kA / 255), laid over the pixel. */
void hardLightColorOntoPixel (uint32_t& pixel, uint32_t colour, uint32_t other) noexcept;

/** Per channel min (255, pixel 256 / (256 - colour channel)), alpha of the pixel. */
void colorDodgeByColorPixel (uint32_t& out, uint32_t pixel, uint32_t colour) noexcept;

/** The same with one value v (0..255) for every channel. */
void colorDodgeByValuePixel (uint32_t& out, uint32_t pixel, int value) noexcept;

/** The Overlay channel function: b >= 128: 255 - floor (2 (255 - b) (255 - s) / 255),
    else min (255, floor (2 b s / 255)). */
int overlayChannel (int b, int s) noexcept;

//==============================================================================
// The rest of the family ("into dst by w": every byte of dst, alpha included unless
// said otherwise, becomes clamp (trunc (dst (1 - w) + value w)))
/** Hue and saturation of q with the lightness of r, into r's pixel by q alpha / 255;
    alpha r's; written to dst. */
void blendHslColorOver (SxImageRgbaBytes& dst, const SxImageRgbaBytes& q, const SxImageRgbaBytes& r);
/** Hue and saturation of q, lightness of r, alpha of q; into dst by r alpha / 255. */
void blendHslColorMasked (SxImageRgbaBytes& dst, const SxImageRgbaBytes& q, const SxImageRgbaBytes& r);
/** Hue of q, lightness and saturation of r, alpha of q; into dst by r alpha / 255. */
void blendHslHueMasked (SxImageRgbaBytes& dst, const SxImageRgbaBytes& q, const SxImageRgbaBytes& r);
/** Screen of the colour and src per channel, into dst by the colour's alpha / 255. */
void screenColor (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, uint32_t colour);
void screenAlpha (SxImageAlphaByte& out, const SxImageAlphaByte& a, const SxImageAlphaByte& b);
void hardLightAlpha (SxImageAlphaByte& out, const SxImageAlphaByte& base, const SxImageAlphaByte& blend);
/** m = max (base, trunc (blend x)); w = trunc (blend / 255 x 256);
    image = (w m + (256 - w) image + 127) >> 8. */
void lightenAlpha (SxImageAlphaByte& image, const SxImageAlphaByte& base, const SxImageAlphaByte& blend, float strength);
/** q over r in float; both alphas 0 give transparent black; the pixel goes into dst by
    its alpha / 255. */
void compositeTwoInto (SxImageRgbaBytes& dst, const SxImageRgbaBytes& q, const SxImageRgbaBytes& r);
void colorBurnByAlpha (SxImageRgbaBytes& dst, const SxImageRgbaBytes& image, const SxImageAlphaByte& grey, float strength, const SxBounds* area = nullptr);
void blendLinearBurn (SxImageRgbaBytes& dst, const SxImageRgbaBytes& q, const SxImageRgbaBytes& r);
void multiplyByColorMasked (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, const SxImageAlphaByte& mask, uint32_t colour);
void multiplyAlpha (SxImageAlphaByte& out, const SxImageAlphaByte& a, const SxImageAlphaByte& b);
void multiplyByMask (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, const SxImageAlphaByte& mask, float strength);
void multiplyByMaskWithCoverage (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, const SxImageAlphaByte& mask, const SxImageAlphaByte* coverage, float strength);
void multiplyInPlaceMasked (SxImageRgbaBytes& image, const SxImageRgbaBytes& other, const SxImageAlphaByte& mask, float strength);
void blendGreyLight (SxImageRgbaBytes& dst, const SxImageRgbaBytes& q, const SxImageRgbaBytes& r, float strength);
void blendSoftDodge (SxImageRgbaBytes& dst, const SxImageRgbaBytes& q, const SxImageRgbaBytes& r);
void overlayOnto (SxImageRgbaBytes& dst, const SxImageRgbaBytes& q, const SxImageRgbaBytes& r, float strength, const SxBounds* area = nullptr);
void overlayOntoMasked (SxImageRgbaBytes& dst, const SxImageRgbaBytes& q, const SxImageRgbaBytes& r, const SxImageAlphaByte& mask, const SxBounds* area = nullptr);
void overlayColorOntoMasked (SxImageRgbaBytes& dst, const SxImageRgbaBytes& q, const SxImageAlphaByte& mask, uint32_t colour, const SxBounds* area = nullptr);
void softOverlayAlpha (SxImageAlphaByte& out, const SxImageAlphaByte& a, const SxImageAlphaByte& b, const SxBounds* area = nullptr);
void overlayByGreyDistance (SxImageRgbaBytes& image, const SxImageRgbaBytes& p, const SxImageRgbaBytes& q, float strength, int level);
void darkenWithStrength (SxImageRgbaBytes& image, const SxImageRgbaBytes& p, const SxImageRgbaBytes& q, float strength);
void blendReflect (SxImageRgbaBytes& dst, const SxImageRgbaBytes& q, const SxImageRgbaBytes& r);
/** p = inverted, box-blurred monochrome of q (radius max (w, h) / 1024 x 10), then
    blendSoftLight (p, q, p). */
void softLightInvertedBlur (SxImageRgbaBytes& p, const SxImageRgbaBytes& q);

#pragma once

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

#include <cstdint>

//==============================================================================
/*
    Compositing and local filters: a triple soft-light blend, drawing an image or a
    colour through a mask with the straight-alpha "over" rule, a four-level blend
    steered by a mask, a colour multiply through a mask, a highlight glow, a histogram
    median, a difference of blurs and the parameters of an emboss light.

    Colours are packed like pixels (alpha in the lowest byte, then R, G, B); "clamp" is
    truncation toward zero, then limiting to 0..255.

    The "over" rule of a source colour C with coverage d (0..255) onto a pixel D:
    d = 0 leaves D; d = 255 replaces D with C (alpha 255 for a plain colour, the source
    alpha for an image pixel); otherwise t = (255 - d) x D alpha + 128,
    e = (t + (t >> 8)) >> 8, alpha d + e and each channel (D e + C d) / (d + e) in
    integers (truncated).

    Soft light in integers: mul (x, y) = (t + (t >> 8)) >> 8 with t = x y + 128,
    screen (a, b) = 255 - mul (255 - a, 255 - b),
    softLight (a, b) = mul (mul (a, b), 255 - a) + mul (screen (a, b), a), a the base.

    Operations on several images work over the overlap of their sizes and never read
    outside any of them. Whole-image loops run in row bands on the shared pool with
    identical bytes for any thread count. Any thread, one writer per image.
*/

/** The most pixels drawImageOver and drawColourThroughMask scale their source to; a
    larger target size is refused (nothing is drawn). */
constexpr int64_t maxScaledDrawPixels = (int64_t) 1 << 28;

/** softLight applied three times: softLight (softLight (softLight (a, b), b), b). */
uint8_t softLightTripleValue (uint8_t base, uint8_t blend) noexcept;

/** Over the base's size (limited to the others): dst gets R, G, B of base soft-lit
    three times with blend's, and blend's alpha. dst may be base or blend. */
void softLightTriple (SxImageRgbaBytes& dst, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend);

/** dst gets src soft-lit three times with the colour, weighted by the mask:
    e = (mask x colour alpha) >> 8; the blend value is grey 128 for e = 0, else per
    channel (128 (255 - e) + colour channel e) / 255; alpha is src's. dst may be src. */
void softLightColourThroughMask (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, const SxImageAlphaByte& mask, uint32_t colour);

/** Draws image, scaled to width x height with the area average when its size differs,
    over dst with its top-left at position (x, y): rows from trunc (y) while row < y +
    height, columns likewise, each taking the image pixel at (column - x, row - y)
    (truncated; transparent outside) with its alpha as coverage. Positions outside
    dst are skipped. A size of 0 or less, above maxScaledDrawPixels, or a position
    that is not finite draws nothing. */
void drawImageOver (SxImageRgbaBytes& dst, const SxImageRgbaBytes& image, int width, int height, const float position[2]);

/** The colour drawn over dst through the mask (scaled the same way), with coverage
    trunc (colour alpha / 255 x mask byte) at each covered pixel. */
void drawColourThroughMask (SxImageRgbaBytes& dst, const SxImageAlphaByte& mask, uint32_t colour, int width, int height,
                            const float position[2]);

/** With a = mask / 255, each pixel of image becomes, by the over rule with coverage
    trunc (source alpha x t): a >= 0.5: top over upperMiddle, t = (a - 0.5) x 2;
    0.25 <= a < 0.5: upperMiddle over lowerMiddle, t = (a - 0.25) x 4; below:
    lowerMiddle over image, t = a x 4. So the mask steps through image (0), lowerMiddle
    (0.25), upperMiddle (0.5) and top (1). */
void blendFourLevels (SxImageRgbaBytes& image, const SxImageRgbaBytes& top, const SxImageRgbaBytes& upperMiddle,
                      const SxImageRgbaBytes& lowerMiddle, const SxImageAlphaByte& mask);

/** k = ((mask x colour alpha) >> 8) / 255: R, G, B become
    clamp (((c x colour c) >> 8) x k + c x (1 - k)), alpha clamp (A k + A (1 - k)). */
void multiplyColourThroughMask (SxImageRgbaBytes& image, const SxImageAlphaByte& mask, uint32_t colour);

/** A glow of the highlights: a layer of the glow colour whose alpha follows the
    pixels' grey level (full from 1 - width, none at or below 1 - 2 width, smoothstep
    between, times the pixel's and the colour's alpha), blurred three times with box
    blurs of radius size x 0.5 + 1 (composited over itself after the second), then
    composited over the image with the opacity. */
void addHighlightGlow (SxImageRgbaBytes& image, uint32_t glowColour, float width, float size, float opacity);

/** Median of R, G and B over the (2r + 1)^2 square around each pixel, r = radius
    rounded half away from zero, the window's coordinates clamped to the image (rank
    ceil ((2r + 1)^2 / 2)); alpha is src's own. A radius of 0, below 0 or NaN, or with
    3 x radius beyond src's width or height, copies. src may be dst. Time per pixel
    independent of the radius. Throws std::bad_alloc when scratch memory runs out. */
void medianFilterHistogram (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, float radius);

/** dst = max (narrow - wide, 0) of two integer Gaussian blurs of src (radius trunc
    (radius) and trunc (radius + 2), each limited to 1..20; NaN counts as 0), then
    scaled so that the largest value c becomes 255 (v becomes trunc (v x (255 / c)));
    all zero stays zero. src may be dst. */
void differenceOfBlurs (const SxImageAlphaByte& src, SxImageAlphaByte& dst, float radius);

/** The parameters of a bump-map light, integer scale 255. */
struct EmbossLight
{
    int Lx = 0, Ly = 0, Nz2 = 0, NzLz = 0, Lz = 0;
    double elevationSine = 0.0;
    uint8_t table[256] {};
};

/** Angles in degrees: Lx = trunc (cos az cos el x 255), Ly = trunc (sin az cos el x 255),
    Lz = trunc (sin el x 255), Nz = trunc (1530 / max (width, 1)), Nz2 = Nz^2,
    NzLz = Lz Nz, table[i] = i. Values that are not finite give 0. */
void initEmbossLight (EmbossLight& light, float azimuth, float elevation, float width) noexcept;

#pragma once

#include "core/geometry/SxGeometry.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

//==============================================================================
/*
    Masked tone blends: a blend image laid over a base with a tone mode (dodge and burn,
    overlay, multiply, a soft contrast), in all but one through a mask. The sketch tone
    effects deepen shadows and lift highlights with them.

    Every member writes the destination; destination, base and blend may be the same
    image (each position reads only itself). The walk covers the pixels that every
    image and the mask hold, limited further to the area where one is taken (inclusive
    edges, null for everything); nothing outside any of them is read or written.
    "The grey blend" is the blend pixel with R, G and B replaced by (R + G + B) / 3.

    The five dodge and burn members share one rule per pixel, with S the base, B the
    blend and D the destination pixel: M = the mode per channel (truncated); D' takes
    R, G, B = clamp (trunc (D (1 - w) + M w)) and the layer alpha a; then D' (alpha a)
    goes over S with the straight-alpha over: a = 0 gives S, a = 255 gives D', otherwise
    t = (255 - a) S alpha + 128, t = (t + (t >> 8)) >> 8, alpha a + t and each channel
    trunc ((t S + a D') / (a + t)). dodge = colorDodgePixel (S, B) and burn =
    colorBurnPixel (S, B), each into a pixel of 0 (so scaled by B's alpha).

    Rows are split over the shared pool; the bytes are the same for any thread count.
    Any thread, one writer per image.
*/

/** M = (1 - B / 255) burn + dodge B / 255 per channel, w = B alpha / 255, a = trunc
    (mask D alpha / 255). */
void blendDodgeBurnMasked (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                           const SxImageAlphaByte& mask);

/** The same with the grey blend, a = trunc (mask strength D alpha / 255). */
void blendDodgeBurnGreyMasked (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                               const SxImageAlphaByte& mask, float strength);

/** The grey-blend mix of blendDodgeBurnGreyMasked, turned to HSL with its lightness
    replaced by its own green value and back; a = trunc (mask D alpha / 255). */
void blendDodgeBurnLightnessMasked (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base,
                                    const SxImageRgbaBytes& blend, const SxImageAlphaByte& mask);

/** M = colour burn of S by the grey blend; w = grey blend alpha / 255, a = trunc
    (mask D alpha / 255). */
void blendBurnGreyMasked (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                          const SxImageAlphaByte& mask);

/** M = colour dodge of S by the grey blend; weights as blendBurnGreyMasked. */
void blendDodgeGreyMasked (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                           const SxImageAlphaByte& mask);

/**
    g = trunc (0.7 G + 0.15 R + 0.15 B) of the blend; the overlay of each base channel
    with g (S >= 128: max (0, 255 - (255 - S) (255 - g) / 128), else min (255, (S g) >> 7));
    t = B alpha S alpha / 255: t = 0 keeps D, t = 255 gives the overlay colour (opaque),
    otherwise the overlay colour with alpha t goes over D. The stored pixel is
    S (1 - m) + that m per byte (alpha included), m = mask / 255.
*/
void blendOverlayGreyMasked (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                             const SxImageAlphaByte& mask, const SxBounds* area = nullptr);

/** M = (B S) >> 8 per channel; t = mask (B alpha strength) / 65535; R, G, B become
    clamp (trunc (M t + D (1 - t))) and alpha clamp (trunc (D alpha (1 - t) + S alpha t)). */
void blendMultiplyMasked (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                          const SxImageAlphaByte& mask, float strength, const SxBounds* area = nullptr);

/** blendMultiplyMasked with M = (m m) >> 8, m = (B S) >> 8. */
void blendMultiplySquaredMasked (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base,
                                 const SxImageRgbaBytes& blend, const SxImageAlphaByte& mask, float strength,
                                 const SxBounds* area = nullptr);

/**
    Per channel with b = B / 255 and lum = (S.R + S.G + S.B) / 765: v = S + ((b - 0.5)
    1.75)^2 (2 - lum) S for b > 0.5, else S - (1 - 2b)(1 - S / 255) 255, limited to
    0..255; u from v the same way with (b - 0.5) v + v for b > 0.5, else
    v - (1 - 2b)(1 - v / 255) 255, limited; stored clamp (trunc (u amount + v (1 - amount))).
    Alpha is the blend's.
*/
void blendSoftContrast (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                        float amount);

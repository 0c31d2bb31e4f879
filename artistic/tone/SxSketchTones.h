#pragma once

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

#include <cstdint>

//==============================================================================
/*
    Pencil and sketch tone effects: they redraw a picture's shading from its lightness
    map L ((max + min) / 2 of R, G, B) and box-blurred copies of it, through per-pixel
    steps in byte HSL (rgbToHslPixel) that overlay a tone on the lightness, scale the
    saturation and move back toward the source as the neighbourhood lightens; the larger
    effects chain them with levels, a monochrome mix, an unsharp mask, tone masks and the
    masked tone blends.

    Single precision, results truncated; "toward the source by t" is lerpPixel (out,
    source, t). Blur radii scale with r0 = max (width, height) / 1024.
    - shade ramp of a byte v, t = v / 255: 0 for t >= 0.6, 1 - (t - 0.45) / 0.15 for
      0.45 <= t < 0.6, 1 below;
    - overlay (L, e) = L < 128 ? e L / 128 : 255 - (255 - e)(255 - L) / 128;
    - inverse overlay (L, e) = L < 128 ? (255 - e) L / 128 : 255 - e (255 - L) / 128.

    The whole-picture effects write the destination over the pixels it shares with the
    source (a destination of another size keeps its other pixels); the destination may
    be the source. Per-pixel work is split over the shared pool with the same bytes for
    any thread count. Any thread, one writer per image.
*/

/** out = source; d = shade ramp of shade; to HSL, L = overlay (L, tone), S = clamp (S x
    saturation); when d < 1 back to RGB, toward the source by 1 - d, to HSL again; then
    L = overlay (L, tone), S = clamp (S x saturation), back to RGB, toward the source by
    1 - d / 2; when amount < 1, toward the source by 1 - amount. */
uint32_t pencilShadePixel (uint32_t source, int tone, int shade, float amount, float saturation) noexcept;

/** x = (R + G + B) / 765 x (weight / 255 < 0.5 ? 0 : (weight / 255 - 0.5) x 2) of the
    source; twice: to HSL, L = inverse overlay (L, tone), S = clamp (S x saturation),
    back, toward the source by 1 - x; then toward the source by 1 - amount when
    amount < 1. */
uint32_t inverseOverlayShadePixel (uint32_t source, int tone, int weight, float amount, float saturation) noexcept;

/** c from the shade ramp of shade (0 from 0.6 up, applying overlayGreyOntoPixel (grey)
    and moving toward the source by 1 - c in the ramp, 1 below 0.45 with the overlay);
    then overlayGreyOntoPixel of the current colour and toward the source by 1 - c / 2;
    then toward the source by 1 - amount when amount < 1. */
uint32_t greyOverlayShadePixel (uint32_t source, int grey, int shade, float amount) noexcept;

/** adjustBrightnessContrastPixel (-0.05, 0.55), then toward the source by
    k = (3 - 2c) c^2 with c = 2b for b = tone / 255 <= 0.5, else (3 - 2d) d^2 with
    d = 2 - 2b (1 at mid-grey, 0 at black and white); then by 1 - amount when amount < 1. */
uint32_t contrastMidtonePixel (uint32_t source, int tone, float amount) noexcept;

/** destination = source; Lb = blendedBoxBlurAlpha (L, 142 r0); I = 255 - L,
    I1 = blendedBoxBlurAlpha (I, 12 r0), D = 255 - blendedBoxBlurAlpha (I1, 2 r0); each
    pixel = pencilShadePixel (inverseOverlayShadePixel (pixel, L, Lb, amount2, s), I1, D,
    amount1, s). */
void pencilShade (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, float amount1, float amount2,
                  float saturation);

/** Each pixel = inverseOverlayShadePixel (pixel, L, blendedBoxBlurAlpha (L, 142 r0), 1, s). */
void inverseOverlayShade (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, float saturation);

/** I = 255 - L; each pixel = greyOverlayShadePixel (pixel, I, 255 - fractionalBoxBlurAlpha
    (I, 17 r0), amount). */
void greyOverlayShade (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, float amount);

/** pencilShade of the source after applyLevels (0, 255, 0.4, 1). */
void pencilShadeLevelled (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, float amount1, float amount2,
                          float saturation);

/** pencilShadeLevelled; then with r a copy of the result: toneRangeMask (r, 125, 175, 55)
    through blendDodgeBurnGreyMasked (strength 0.45), and toneRangeMask (r, 0, 75, 25)
    through blendMultiplySquaredMasked (strength 1), each onto the destination itself. */
void pencilShadeToned (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, float amount1, float amount2,
                       float saturation);

/** mixToMonochrome (0.33, 0.34, 0.33, amount 1 - colour); q = that after applyLevels
    (0, 255, 0.4, 1); pencilShade (q, amount1, amount2, saturation 1.25); r = the result
    unsharp-masked (radius 50 f, amount sharpen, f = max (width, height) / 1024);
    r goes over the result through toneRangeMask (q, 25, 255, 25). */
void pencilSketchMono (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, float amount1, float amount2,
                       float sharpen, float colour);

/** Over the pixels image and mask share, with e = trunc ((R + G + B) / 3): 255 for
    low <= e <= high; 255 (1 - (low - e) / softness) for low - softness < e < low;
    255 (1 - (e - high) / softness) for high < e < high + softness; else 0 (factor
    limited to 0..1, result truncated). Softness <= 0 gives the hard band. */
void toneRangeMask (const SxImageRgbaBytes& image, SxImageAlphaByte& mask, int low, int high, int softness);

/** 255 for low <= e < high; otherwise, when e < high + softness,
    255 clamp (1 - |e - high| / softness, 0, 1); else 0. Softness <= 0 gives the hard band
    (255 for low <= e < high, else 0). */
void toneBandMask (const SxImageRgbaBytes& image, SxImageAlphaByte& mask, int low, int high, int softness);

#pragma once

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "filters/cimg/SxCImg.h"

//==============================================================================
/*
    Converters between the program's images and CImg planes, and the in-place CImg
    filters on the colour planes of an SxImageRgbaBytes.

    CImg layout: one whole plane per channel, value (x, y, c) at
    x + y x width + c x width x height, depth 1. Colour images convert to planes R, G,
    B (bytes 1, 2, 3 of each stored pixel); where four planes are used, plane 3 is A.
    Float planes hold byte / 255.

    The converters back into an image write the overlap of the two sizes and leave
    alpha as it was unless stated; float values are scaled by 255 and clamped to
    0..255 (NaN gives 0). Planes with too few channels are not read.

    The filters catch every CImg failure (bad argument, std::bad_alloc) and leave the
    image exactly as it was. All of them run on the caller's thread.
*/

/** Plane (w, h, 1, 1) of the grey bytes. */
SxCImgBytes alphaToCImgBytes (const SxImageAlphaByte& image);

/** The bytes of plane 0 at the same positions. */
void cimgBytesToAlpha (const SxCImgBytes& source, SxImageAlphaByte& destination) noexcept;

/** Plane (w, h, 1, 1) of byte / 255. */
SxCImgFloat alphaToCImgFloat (const SxImageAlphaByte& image);

/** byte = trunc (value x 255), clamped (NaN gives 0). */
void cimgFloatToAlpha (const SxCImgFloat& source, SxImageAlphaByte& destination) noexcept;

/** Planes (w, h, 1, 3): R, G, B. */
SxCImgBytes rgbaToCImgBytes (const SxImageRgbaBytes& image);

/** R, G, B = planes 0, 1, 2; alpha kept. */
void cimgBytesToRgba (const SxCImgBytes& planes, SxImageRgbaBytes& destination) noexcept;

/** R, G, B = trunc (plane value x 255), clamped; alpha = 255. */
void cimgFloatToRgbaOpaque (const SxCImgFloat& planes, SxImageRgbaBytes& destination) noexcept;

/** R, G, B = trunc (plane value x 255), clamped; alpha kept. */
void cimgFloatToRgba (const SxCImgFloat& planes, SxImageRgbaBytes& destination) noexcept;

/** Planes R, G, B through float (byte / 255) and back (x 255, truncated): the same
    bytes as rgbaToCImgBytes. */
SxCImgBytes rgbaToCImgBytesViaFloat (const SxImageRgbaBytes& image);

//==============================================================================
/** CImg's recursive Deriche Gaussian of R, G, B with Neumann edges; a negative sigma
    is that percentage of the larger side. A non-finite sigma changes nothing. */
void blurRgbaCImg (SxImageRgbaBytes& image, float sigma);

/** CImg quantize of R, G, B to levels (keeping the value range); 0 levels change
    nothing. */
void quantizeRgbaCImg (SxImageRgbaBytes& image, unsigned levels);

/** passes times CImg's bilateral blur of R, G, B guided by themselves: spatial sigma
    (negative: percent of the larger side), range sigma, and a grid of cells that is
    grid percent of each side when grid > 0 (trunc (-grid) cells when grid < 0; at least
    one cell), with 32 cells over the value range. passes <= 0 or non-finite values change
    nothing. */
void bilateralBlurRgbaCImg (SxImageRgbaBytes& image, float spatialSigma, float rangeSigma, float grid, int passes);

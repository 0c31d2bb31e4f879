#pragma once

#include "core/geometry/SxGeometry.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

//==============================================================================
/*
    Fractional-radius sharpening, a mix toward weighted grey and tiled scaling of a
    mask. Plain functions without shared state: any thread, distinct destinations.
*/

/** destination = source + (source - blur) x amount per R, G, B (alpha from the source),
    where blur blends the box blurs at trunc (radius) and ceil (radius) by the fraction
    (a radius below 1 uses the source itself for the lower blur). Over the overlap of
    the two sizes; the destination may be the source.
*/
void sharpen (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, float amount, float radius);

/** The same for a grey plane, blending the two blurs in 8-bit fixed point. */
void sharpen (SxImageAlphaByte& destination, const SxImageAlphaByte& source, float amount, float radius);

/** Inside the area (clipped to the destination; null: everywhere): grey = the weighted
    sum of the source's R, G, B (clamped), and each channel moves toward it by amount;
    alpha is kept. Source pixels outside the source read as transparent black.
*/
void mixToMonochrome (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source,
                      float redWeight, float greenWeight, float blueWeight, float amount,
                      const SxBounds* area = nullptr);

/** Fills every byte of the destination with the source scaled by scale and shifted by
    the offset, wrapping around at the source's edges. Below scale 0.5 a reduced copy
    (at least 1 x 1) is tiled; from 0.5 on the source is sampled bilinearly. Negative,
    huge or non-finite offsets wrap correctly and never read outside the source; a
    scale of 0 or below tiles the 1 x 1 reduction; an empty source gives zeros.
*/
void tileScaledAlpha (SxImageAlphaByte& destination, const SxImageAlphaByte& source, float scale, const SxStrokePoint& offset);

#pragma once

#include "core/geometry/SxGeometry.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

//==============================================================================
/*
    Fractional-radius sharpening and a mix toward weighted grey. Plain functions without
    shared state: any thread, distinct destinations.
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

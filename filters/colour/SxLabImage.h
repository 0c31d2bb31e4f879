#pragma once

#include "core/image/SxImageRgbaBytes.h"
#include "core/image/SxImageRgbaFloat.h"

//==============================================================================
/*
    Whole-image Lab conversions (the per-colour rules of filters/colour/SxColourSpaces.h).

    Lab float layout (SxImageRgbaFloat): per pixel alpha (the byte value 0..255 as a
    float), L* (0..100), a*, b*.
    Lab byte layout (SxImageRgbaBytes): A = alpha, R = L* x 2.55, G = a* + 128,
    B = b* + 128, each truncated and clamped to 0..255 (NaN stores 0).

    SxImageRgbaBytes::convertToLabFloat and SxImageRgbaBytes::convertToLabBytes are
    declared with the image and defined in filters/colour/SxLabImage.cpp.

    Each operation covers the source's size; a larger destination is written in its
    top-left corner, and a smaller one only where it overlaps the source. Rows are
    split over threads with identical results. Any thread, one writer per image.
*/

/** dst = RGB of the Lab floats of src: labToXyz, xyzToRgb, each channel
    trunc (clamp (value x 255, 0, 255)); alpha = the clamped, truncated float 0.
*/
void labFloatToRgbaBytes (SxImageRgbaBytes& dst, const SxImageRgbaFloat& src);

/** dst = RGB of the Lab bytes of src (L = R / 2.55, a = G - 128, b = B - 128), as
    labFloatToRgbaBytes; alpha copied. src and dst may be the same image.
*/
void labBytesToRgbaBytes (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src);

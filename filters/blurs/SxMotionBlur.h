#pragma once

#include "core/image/SxImageRgbaBytes.h"

//==============================================================================
/**
    Alpha-weighted average along a straight line from every pixel: n = trunc (length)
    samples are taken from the pixel on, one per step of a Bresenham walk toward
    (trunc (cos (angle) n), trunc (sin (angle) n)), and with bothDirections n more in
    the opposite direction (the pixel itself counts in both walks). A walk ends where
    it leaves the image. Output alpha is the mean alpha; colours are the alpha-weighted
    means (integer division). Where the mean alpha is 0 the destination's colour bytes
    keep their values (alpha becomes 0); with n < 1 (or a NaN length) the destination
    is left as it was.

    src and dst may be the same image; only the overlap of their sizes is written.
    Rows are split over threads with identical results. Any thread.
*/
void motionBlurRgba (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, float length, float angle, bool bothDirections);

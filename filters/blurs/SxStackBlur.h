#pragma once

#include "core/image/SxImageRgbaBytes.h"

//==============================================================================
/** The largest whole radius stackBlurRgba honours; a larger radius acts as this one.
    It bounds the integer sums (below 2^48); nothing the blur allocates grows with
    the radius.
*/
constexpr int maxStackBlurRadius = 1 << 20;

/**
    Stack Blur of all four bytes (A, R, G, B alike; colour is not weighted by alpha).
    Each direction weighs offset i by r + 1 - |i| for |i| <= r (a triangle summing to
    (r + 1)^2) with the end pixels repeated beyond the image, and each pass truncates
    its sums divided by (r + 1)^2; rows first, then columns.

    r = trunc (radius); below 1 (or NaN) dst receives a copy of src. Source and
    destination must have the same size (otherwise nothing is written); they may be
    the same image. Rows are split over threads with identical results. Any thread.
*/
void stackBlurRgba (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, float radius);

#pragma once

#include "core/image/SxImageRgbaBytes.h"

//==============================================================================
/**
    A grey map of how far each (box-blurred) pixel's colour lies from the image's mean
    colour, measured on Lab bytes (SxImageRgbaBytes::convertToLabBytes) and stretched
    so that the farthest pixel becomes 255 (or 254: the stretch factor is single
    precision). dst's R, G and B bytes all hold the map; its alpha is the source's
    alpha after the same fractional box blur. An image of one colour gives 0
    everywhere.

    src and dst must have the same size (otherwise nothing is written) and may be the
    same image. Any thread.
*/
void colorDistanceMapRgba (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, float radius);

#pragma once

#include "core/geometry/SxGeometry.h"
#include "core/image/SxImageAlphaByte.h"

//==============================================================================
/*
    Tiled scaling of a mask: the height images of the shading and the brush textures
    repeat a small source over a larger destination. Without shared state: any thread,
    distinct destinations.
*/

/** Fills every byte of the destination with the source scaled by scale and shifted by
    the offset, wrapping around at the source's edges. Below scale 0.5 a reduced copy
    (at least 1 x 1) is tiled; from 0.5 on the source is sampled bilinearly. Negative,
    huge or non-finite offsets wrap correctly and never read outside the source; a
    scale of 0 or below tiles the 1 x 1 reduction; an empty source gives zeros.
*/
void tileScaledAlpha (SxImageAlphaByte& destination, const SxImageAlphaByte& source, float scale, const SxStrokePoint& offset);

#pragma once

#include "core/image/SxImageAlphaByte.h"

#include <cstdint>

//==============================================================================
// Drawing helpers beside the drawing members of SxImageRgbaBytes and
// SxImageAlphaByte (fills, lines, circles, thick lines, rectangles).

/** The pixel rule of SxImageAlphaByte::drawThickLine: sets the byte at (x, y) to value
    unless intensity is 255 or (x, y) lies outside the mask. Any thread, one writer
    per mask.
*/
inline void plotLinePixel (SxImageAlphaByte& mask, uint8_t value, int x, int y, int intensity) noexcept
{
    if (intensity != 255 && mask.isInside (x, y) && mask.pixels != nullptr)
        mask.getLinePointer (y)[x] = value;
}

#pragma once

#include "core/image/SxPixelOps.h"

#include <algorithm>
#include <cstdint>

//==============================================================================
/**
    The straight-alpha "over" of the artistic effects: a colour with coverage d (0..255)
    onto a pixel. d = 0 leaves the pixel; d = 255 gives the colour as it is; otherwise
    t = (255 - d) x pixel alpha + 128, e = (t + (t >> 8)) >> 8, the alpha becomes d + e
    and each channel (pixel e + colour d) / (d + e), divided exactly (truncated).

    The quotient is taken in integers on purpose: a multiply by a single-precision
    reciprocal of d + e, as the core over step does, comes out one level low for some
    whole quotients (41 / 41 gives 0). Any thread.
*/
inline uint32_t straightOver (uint32_t pixel, uint32_t colour, uint32_t d) noexcept
{
    if (d == 0)
        return pixel;

    if (d >= 255)
        return colour;

    const uint32_t t = (255 - d) * pixelAlpha (pixel) + 128;
    const uint32_t e = (t + (t >> 8)) >> 8;
    const uint32_t sum = d + e;
    auto channel = [&] (int shift)
    { return ((((pixel >> shift) & 0xffu) * e + ((colour >> shift) & 0xffu) * d) / sum) << shift; };

    return std::min (sum, 255u) | channel (8) | channel (16) | channel (24);
}

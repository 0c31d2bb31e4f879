/*
 * Fills alpha and RGBA images either with one constant byte or from a seed whose state passes by
 * reference, so successive calls walk along one sequence.
 */
#pragma once

// Small deterministic inputs for the filter tests.

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace filtertest
{
/** A linear congruential step; the high bits are returned. */
inline uint32_t nextValue (uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

inline std::unique_ptr<SxImageAlphaByte> noiseAlpha (int w, int h, uint32_t seed)
{
    auto image = std::make_unique<SxImageAlphaByte> (w, h);
    for (int i = 0; i < w * h; ++i)
        image->pixels[i] = (uint8_t) nextValue (seed);
    return image;
}

inline std::unique_ptr<SxImageRgbaBytes> noiseRgba (int w, int h, uint32_t seed)
{
    auto image = std::make_unique<SxImageRgbaBytes> (w, h);
    // One step yields no more than 24 bits, so a second one, shifted up by 16, is mixed in to
    // reach the pixel's top byte.
    for (int i = 0; i < w * h; ++i)
        image->pixels[i] = nextValue (seed) ^ (nextValue (seed) << 16);
    return image;
}

inline std::unique_ptr<SxImageAlphaByte> filledAlpha (int w, int h, uint8_t v)
{
    auto image = std::make_unique<SxImageAlphaByte> (w, h);
    std::memset (image->pixels, v, (size_t) w * (size_t) h);
    return image;
}
} // namespace filtertest
